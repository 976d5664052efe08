#pragma once
// CDlgQuenlorDataBrowse: the information-mine browser ("信息地雷"). A list
// of item titles above a content pane that shows the chosen item, with a
// title line and a small tool bar (favourites, save as, clear, find). The
// program keeps one stand-alone browser (template 10034), opened through
// OpenInfoItem by the ticker, the information marks and the trees; pages
// may embed one (template 30872). Items come from list answers, day
// groups or favourites files; the shown item's content is asked for with
// request 0x0503 through the active page frame, and its attachments with
// 0x0507 through the download dialog.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/StockCode.h"
#include "info/InfoItemText.h"
#include "info/InfoReadMarks.h"
#include "info/InfoRecordFile.h"
#include "platform/controls/Static.h"
#include "controls/PymBaseDialog.h"
#include "controls/PymListCtrlBase.h"
#include "pages/SplitDragTracker.h"

class CDlgDownloadAttachFile;
class CStockInfo;
class CToolBarEx2;
class CViewInfo;
struct CommEvent;

inline constexpr UINT IDD_INFO_MINE_BROWSER = 10034;
inline constexpr UINT IDD_INFO_MINE_PAGE = 30872;
inline constexpr UINT IDC_INFO_MINE_LIST = 10158;
inline constexpr UINT IDC_INFO_MINE_TITLE = 10283;
inline constexpr UINT IDC_INFO_MINE_CONTENT = 256;
inline constexpr UINT IDR_INFO_MINE_TOOLS = 10125;
inline constexpr UINT IDB_INFO_MINE_ITEMS = 10291;

// Tool-bar commands.
inline constexpr UINT ID_INFO_MINE_FAVORITE = 32881;
inline constexpr UINT ID_INFO_MINE_SAVE_AS = 32882;
inline constexpr UINT ID_INFO_MINE_OPEN_BROWSER = 32883;
inline constexpr UINT ID_INFO_MINE_CLEAR = 32884;
inline constexpr UINT ID_INFO_MINE_FIND = 32885;
// Runs the user-grade wizard as the link "QUENLORQUICKUPDATE" does.
inline constexpr UINT ID_INFO_MINE_UPGRADE = 34485;

// One listed record: an item's title record, or a favourite's whole
// record (image 1). The list's item data point at it; the title record
// comes first, so the pointer is also the item's title record.
struct InfoMineRecord {
    InfoRecord record{};
    bool favourite = false;

    const InfoTitleRecord& Title() const { return record.title; }
};

// Where an OpenInfoItem call takes its items from; any may be empty.
struct InfoMineSource {
    CString caption;
    const InfoTitleRecord* current = nullptr;  // the record to preselect
    const StockCode* stock = nullptr;
    const std::vector<InfoDateGroup>* groups = nullptr;
    const std::vector<const InfoTitleRecord*>* items = nullptr;
    std::array<CString, 4> texts;  // the list's tree line (a favourites file: its path second)
    const InfoRecord* favourites = nullptr;
    int count = 0;
};

// The record of "Info Module Operate Message": the sender, 1, the
// operation, 1, the message's id, 2 and the entry it is about. (Window and
// entry travel as whole pointers: a 64-bit program's do not fit 32 bits.)
struct InfoModuleEntry {
    CString folder;
    CString name;
    int kind = 0;
    CString path;
    int a = 0;
    int b = 0;
};
struct InfoModuleOperateRecord {
    HWND sender = nullptr;
    int32_t request = 1;
    int32_t operation = 0;
    int32_t parameter = 1;
    UINT messageId = 0;
    int32_t kind = 2;
    const InfoModuleEntry* entry = nullptr;
};
// Tells the active page frame's information lists of an entry that came or
// went (kind as the record carries it); sender is the window that changed it.
void TellInformationLists(CWnd* sender, const InfoModuleEntry& entry, int kind = 2);

class CDlgQuenlorDataBrowse : public CPymBaseDialog {
public:
    CDlgQuenlorDataBrowse(CWnd* parent, CDlgQuenlorDataBrowse** slot, const InfoTitleRecord* current, UINT templateId,
                          int listShown);
    ~CDlgQuenlorDataBrowse() override;

    // Fills the list (focus mode 1 or 2 puts the focus on it; 2 keeps the
    // request texts and the record to preselect).
    void LoadItems(const InfoMineSource& source, char focusMode);
    void SortAndFillList(int column, int descending, int dropSelection);
    // Shows a record (NULL clears the content) and asks for its content.
    void ShowItem(const InfoTitleRecord* record);
    void RecalcLayout();
    // 1 when the download dialog was opened for attachment n.
    int RequestAttachment(int unused, int n);
    void ShowUpgradePage(int show);
    // A link of the content: 0 when a keyword link lacks its number, else 1.
    LRESULT OnClickUrl(WPARAM wParam, LPARAM lParam);
    // The appointment dialog of the information service, run for an
    // appointment link with the offer's number (its library installs it).
    using AppointmentRunner = void (*)(int number);
    static void SetAppointmentRunner(AppointmentRunner runner);

    // What the windows that embed the browser set directly.
    void SetContentShown(int shown) { m_contentShown = shown; }
    void SetListShown(int shown) { m_listShown = shown; }
    void SetMayRead(int mayRead) { m_mayRead = mayRead; }
    void SetTitleSuffix(const CString& suffix) { m_titleSuffix = suffix; }
    void SetFirstLayout(int first) { m_firstLayout = first; }
    // The page the browser is embedded in, which takes its Escape.
    void SetOwnerView(CWnd* view) { m_pOwnerView = view; }
    InfoReadMarks& ReadMarks() { return m_readMarks; }

    // --- state, for the program's windows and its tests -------------------------
    UINT TemplateId() const { return m_templateId; }
    int IsListShown() const { return m_listShown; }
    int IsContentShown() const { return m_contentShown; }
    CPymListCtrlBase& List() { return m_list; }
    CViewInfo* ContentPane() const { return m_pContent; }
    const InfoTitleRecord* CurrentItem() const { return m_pCurrentItem; }
    const std::vector<InfoAttachment>& Attachments() const { return m_attachments; }
    const std::array<CString, 4>& RequestTexts() const { return m_texts; }
    uint32_t OwnerKey() const { return m_ownerKey; }
    CString TitleLine() const;

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override {}
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg LRESULT OnListMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGapMoved(WPARAM wParam, LPARAM lParam);
    afx_msg void OnColumnClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    // Commands, links and attachments.
    void OnToolCommand(UINT id);
    void AddToFavorites();
    void SaveItemAs();
    void ClearData();
    void RunUpgradeWizard();
    void OpenAttachmentData(const uint8_t* data, uint32_t length);
    void TakeContent(const uint8_t* data, uint32_t length);

    // Filling.
    void ClearList();
    void SetUpColumns(bool serviceList);
    void FillFavourites(const InfoRecord* favourites, int count);
    void FillItems(const std::vector<const InfoTitleRecord*>& items, bool specialList, bool* dropSelection);
    void FillGroups(const std::vector<InfoDateGroup>& groups);
    void SelectItem(int index);
    bool IsServiceList() const;
    int RowHeight();
    InfoMineRecord* RecordAt(int index) const;
    int SelectedIndex() const;
    CString FavoritesPath() const;
    void EnableTool(UINT id, bool enable);
    void LoadSavedLayout();
    void SaveLayout();
    CString LoggedInUser() const;

    CSplitDragTracker m_tracker;
    CPymListCtrlBase m_list;
    const InfoTitleRecord* m_pPreselect = nullptr;
    InfoTitleRecord m_preselectCopy{};
    CViewInfo* m_pContent = nullptr;  // a view: deletes itself when its window goes
    const InfoTitleRecord* m_pCurrentItem = nullptr;
    std::vector<InfoAttachment> m_attachments;
    int m_attachmentIndex = -1;
    std::vector<uint8_t> m_sortFlags;
    std::map<const void*, int> m_recordIndex;
    int m_selectedByProgram = 0;
    InfoReadMarks m_readMarks;
    CString m_titleSuffix;
    CStatic m_title;
    CWnd* m_pOwnerView = nullptr;
    std::vector<std::unique_ptr<InfoMineRecord>> m_records;
    CStockInfo* m_pStock = nullptr;
    StockCode m_stockCode{};
    std::array<CString, 4> m_texts;
    std::unique_ptr<CToolBarEx2> m_toolBar;
    UINT m_templateId;
    std::array<int, 8> m_savedLayout;
    int m_firstLayout = 0;
    int m_starsColumn = 0;
    int m_contentShown = 1;
    int m_listShown = 1;
    int m_mayRead = 1;
    CDlgQuenlorDataBrowse** m_pSlot;
    uint32_t m_ownerKey = 0;
    CString m_titleText;
    int m_columns = 0;
};

// Shows information items in the program's one stand-alone browser,
// created on first use (mode 4: a single item, without list and tool bar);
// a minimized browser is shown again. Returns the browser, NULL when it
// cannot be made. Mode 1 with a page frame as parent lists the items in
// the frame's active information view instead (NULL then).
CDlgQuenlorDataBrowse* OpenInfoItem(CWnd* parent, const InfoMineSource& source, int extra, char mode);
// The stand-alone browser while it exists.
CDlgQuenlorDataBrowse* GetInfoMineBrowser();

// The server's file name of attachment n of an item (0x0507): the base
// number and the 1-based number as "%d%3d" with blanks as "0" when the item
// has a base number, else the directory of its path and the attachment id.
CString AttachmentServerName(const InfoTitleRecord& item, int index);
// The lines of a settings text file (GBK or UTF-8) without its comment
// lines (";" or "；" first); false when none is left.
bool ReadCommentedLines(CStringArray& lines, const CString& path);
// The upgrade page's text from the source lines (NULL: the built-in line).
CString BuildUpgradePage(const CStringArray* lines);
