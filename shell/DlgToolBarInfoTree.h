#pragma once
// CDlgToolBarInfoTree: the information tree bar, a docking bar on the left
// of the main frame. A tab strip stands above its panels; the information
// tree lists "我的资讯" and the items the information service publishes in
// its tree definition file ("InfoTree.ini"), reloaded when the service says
// the file changed. Resting the pointer on an item that has a preview
// definition shows the preview after 1.5 seconds.

#include <map>
#include <memory>
#include <vector>

#include "platform/controls/TreeCtrl.h"
#include "shell/NewsTreeCtrl.h"
#include "shell/ExtControlBarPym.h"

class CPymCoolTab;
namespace info {
class CDlgPrompt;
}

// An item record of the information tree.
struct InfoTreeItem {
    InfoTreeItem() = default;
    InfoTreeItem(const InfoTreeItem&) = delete;
    InfoTreeItem& operator=(const InfoTreeItem&) = delete;
    ~InfoTreeItem();

    uint8_t kind = 0;  // 4 definition item, 5 own file, 6 address, 7 stock-selection item
    CString text;
    CString path;
    int value = 0;
    CString extra1;
    CString extra2;    // the block a stock list is written to
    int value2 = 0;    // the stock-list request's parameter
    uint32_t ownerKey = 0;  // named in the record's requests, 0 before the first
};

constexpr int IDC_INFO_TREE = 1001;
constexpr UINT INFO_PREVIEW_TIMER = 11111;
constexpr UINT INFO_PREVIEW_DELAY_MS = 1500;
constexpr const char* INFO_TREE_FILE = "InfoTree.ini";
// The information service's answer: a definition file arrived.
constexpr uint16_t PKT_INFO_DEFINITION_FILE = 0x0505;

// Preview definitions by item text ("width,height,rest" or empty), and
// whether previews are on.
std::map<CString, CString>& InfoPreviewDefinitions();
void SetInfoPreviewEnabled(bool on);

class CDlgToolBarInfoTree : public CExtControlBarPym {
    DECLARE_DYNCREATE(CDlgToolBarInfoTree)
public:
    CDlgToolBarInfoTree();
    ~CDlgToolBarInfoTree() override;

    virtual CSize GetDefaultSize() const { return CSize(127, 200); }
    void DoPaint(CDC* pDC) override;
    void LayoutContent() override;

    // The bar's search: the active page frame's information tree command.
    virtual void OnSearchCommand();
    // Shows the panel (others hidden and disabled); NULL does nothing.
    void ShowPanel(CWnd* panel, BOOL show);
    // Selects the tab of the key and shows its panel; 0 without a strip.
    int SelectPanelByKey(WORD key);
    // Rebuilds the tree's definition items from the file in the settings folder.
    void FillTreeFromDefinitions(CTreeCtrl* tree, const CString& fileName);
    // Adds a folder item with the caption and one item per file of the folder.
    void AddFolderFiles(const CString& folder, const CString& caption, HTREEITEM parent);

    // Inserts itemText last under the item whose text is parentText (the
    // root when none has it) with a record {kind, itemText, section}, unless
    // that parent already holds an item of the text; with expand the new
    // item is expanded and selected. The new item, or NULL.
    HTREEITEM InsertInfoItems(const CString& parentText, const CString& itemText, uint8_t kind,
                              const CString& section, BOOL expand);
    // Removes the first item of the text found below the item whose text is
    // folderText (the whole tree when none has it), with its records; FALSE
    // when there is none.
    BOOL RemoveInfoItem(const CString& folderText, const CString& itemText);
    CNewsTreeCtrl* InfoTree() { return m_tree.m_hWnd ? &m_tree : nullptr; }
    // The information menu page's panel, made by the browser's library where
    // it exists (the maker returns NULL otherwise; the panel clears *ownerSlot
    // when it goes), and sent to another page by the navigator.
    using PagePanelMaker = CWnd* (*)(CWnd* bar, CWnd** ownerSlot, const CString& page);
    using PagePanelNavigator = void (*)(CWnd* panel, const CString& page);
    static void SetPagePanel(PagePanelMaker maker, PagePanelNavigator navigator);
    CWnd* PagePanel() const { return m_pagePanel; }
    // The page the panel shows: the information menu page the service list
    // made for the user's grade, else the face's own "leftInfo.htm".
    static CString InfoMenuPageText();
    // The information service's favourites and search folders, whose files
    // the tree lists under "我的收藏" and "我的检索" (the service installs them).
    using FolderSource = CString (*)();
    static void SetMyInfoFolders(FolderSource favourites, FolderSource search);
    // The formula library's indicator tree, NULL without the library.
    CWnd* IndicatorTree() const { return m_indicatorTree; }
    CPymCoolTab* TabStrip() const { return m_strip; }
    // The item waiting for its preview, its text and definition.
    HTREEITEM PendingItem() const { return m_pendingItem; }
    const CString& PendingDefinition() const { return m_pendingDefinition; }
    // The notice window showing the last preview, NULL when none is open.
    info::CDlgPrompt* PreviewWindow() const { return m_preview; }

    // TVN_GETINFOTIP of the tree for the item.
    void OnItemInfoTip(HTREEITEM item);
    // The preview timer's end.
    void OnPreviewTimer();

protected:
    int OnCreateBar(LPCREATESTRUCT lpCreateStruct) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    void AddIndicatorTreeTab();
    void AddInfoTreeTab();
    void AddPagePanelTab();
    void ClearPending();
    HTREEITEM FindChild(HTREEITEM parent, const CString& text) const;
    HTREEITEM FindText(HTREEITEM first, const CString& text) const;
    InfoTreeItem* NewRecord(uint8_t kind, const CString& text, const CString& path);
    void DeleteItemRecords(HTREEITEM item);

    CNewsTreeCtrl m_tree;
    CWnd* m_indicatorTree = nullptr;  // the library's window
    CWnd* m_pagePanel = nullptr;      // deletes itself with its window, clearing this
    CPymCoolTab* m_strip = nullptr;
    CWnd* m_currentPanel = nullptr;
    std::vector<CWnd*> m_panels;
    std::vector<std::unique_ptr<InfoTreeItem>> m_records;
    info::CDlgPrompt* m_preview = nullptr;  // deletes itself when its window goes, clearing this slot
    CString m_pendingDefinition;
    CString m_pendingText;
    UINT_PTR m_previewTimer = static_cast<UINT_PTR>(-1);
    HTREEITEM m_pendingItem = nullptr;
};

// The information tree bar of the main frame at the tab of the key: made and
// shown when missing (0), shown when hidden (1); the bar is asked to
// refresh its panel.
int ShowInfoTreePage(int key);
// The menu command of the information tree bar (Ctrl+F1): made and shown on
// first use, afterwards hidden when visible and shown when hidden; a bar that
// ends up visible refreshes its panel. TRUE when the bar is visible after.
constexpr UINT ID_VIEW_INFO_TREE = 28508;
BOOL ToggleInfoTreeBar();
// TRUE when the main frame has the bar and it is visible.
BOOL IsInfoTreeBarVisible();
// The service sent a new "InfoTree.ini" or page: the main frame's bar, when
// it has one, fills its tree from the file again and refreshes its panel.
// FALSE without the bar.
BOOL ReloadInfoTreeBar();
