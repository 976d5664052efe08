#pragma once
// CViewInfo: the page that shows information for the page's current stock:
// the items the current information provider offers for it as tabs, the
// chosen item's text in a text window, and HTML content or web addresses in
// a browser pane (made on first use, where the program has a browser).
// The page's context block carries the view kind first (80 while the page
// shows an address) and the page kind second (96 stock information by
// provider, 101 special information, 104 embedded content, 28490 browser,
// 28513-28690 user-defined pages).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "info/InfoRequests.h"
#include "info/InfoTextCtrl.h"
#include "info/views/InfoTitleList.h"
#include "views/ViewCutPage.h"

class CPymCoolTab;
class CPymListCtrlBase;
class IBrowserPane;

// Control id of the browser pane.
inline constexpr UINT kInfoBrowserId = 1001;
// Fixed items of the item tab strip.
inline constexpr int kInfoTabListItem = 4096;
inline constexpr int kInfoProviderItem = 0x4000;
// Control id of the title list (list mode).
inline constexpr UINT kInfoTitleListId = 1002;

class CViewInfo : public CViewCutPage, public IInfoTextOwner {
    DECLARE_DYNCREATE(CViewInfo)
public:
    CViewInfo();
    ~CViewInfo() override;

    // --- operations for other pages ---------------------------------------------
    void ShowContent(CString& text, int mode, const char* title) override;
    // Shows an address or file in the browser pane; 0 when there is no browser.
    int ShowInfoText(const char* text, int displayMode);
    void SetBrowserMode(int mode);
    void OnItemListAnswer(int viewKind, const CommEvent* answer) override;
    void SetCurrentAddress(const CString& address) { m_strCurrentAddress = address; }
    const CString& GetCurrentAddress() const { return m_strCurrentAddress; }
    void SetInfoPath(const CString& path) { m_strInfoPath = path; }
    const CString& GetInfoPath() const { return m_strInfoPath; }
    void GetContentText(CString& out);
    void SetTabMode(int mode);
    // Takes the item tab strip away: a pane that shows one item at a time
    // (the information-mine browser's) has no items to offer.
    void RemoveItemTabs();
    int GetTabMode() const { return m_nTabMode; }
    // List mode: one line per information title of the sources (the first
    // given), captioned with the title text or "<stock>-资讯信息". A line
    // opened (a double click) asks for its text with the key format and
    // the three request texts, or a stored record with its own path entry.
    void ShowTitleList(const char* title, const InfoTitleRecord* current, const InfoTitleSources& sources,
                       const char* keyFormat, const std::array<CString, 3>& requestTexts, const StockCode* stock);
    bool IsListMode() const { return m_bListMode; }
    bool IsTitleListFocused() const;
    CPymListCtrlBase* GetTitleList() const { return m_pTitleList.get(); }
    const std::vector<InfoTitleLine>& TitleLines() const { return m_titleLines; }

    // --- the text window's owner -------------------------------------------------
    uint32_t GetOwnerKey() const override { return m_ownerKey; }
    bool UsesCompanyPageColors() const override;
    void RunPageKey(UINT key) override { CViewCutPage::HandleKeyDown(key, 1, 0); }
    void SetTabStripStock(const StockCode& code) override;
    void SetTabStripItemText(const CString& text) override;
    void AddWindowMenus(CMenu* popup) override;
    bool RunWindowMenuCommand(UINT id) override;

    // --- state, for the page and its tests ---------------------------------------
    CPymCoolTab* GetItemTabs() const { return m_pTabs.get(); }
    CInfoTextCtrl* GetTextWindow() const { return m_pText; }
    CWnd* GetBrowserWindow() const;
    IBrowserPane* GetBrowserPane() const { return m_pBrowserPane; }
    bool IsHtmlShown() const { return m_bHtmlShown != 0; }
    const CString& GetKeyFormat() const { return m_strKeyFormat; }
    const std::vector<std::unique_ptr<InfoTitleRecord>>& Items() const { return m_items; }
    int PageKind() const { return m_context.m_nParam; }

    // The provider menu's 设置... runs the provider settings dialog, which
    // lives above this library: the program installs it (true for OK).
    using ProviderSettingsRunner = std::function<bool(CWnd* parent)>;
    static void SetProviderSettingsRunner(ProviderSettingsRunner runner);

    // Whether a content text is HTML, an address, or plain text.
    static bool IsHtmlText(const CString& text);
    static bool IsAddressText(const CString& text);
    // The head of a generated page around the content.
    CString BuildHtmlPage(const CString& content, const char* title);

    // --- the page's operations ------------------------------------------------------
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    void RequestData() override;
    int GatherRequests(CStockInfo** stock, BYTE serial, short* count, int c, CPtrArray* extra, CPtrArray* requests,
                       CWordArray* lengths) override;
    int ChangeStock(const PageStockRecord* record, int lookUp, int redraw, int c, int minute) override;
    void SetContextBlock(const PageStockRecord* record) override;
    LRESULT OnCommData(WPARAM wParam, LPARAM lParam) override;
    CString GetPageTitleText() override;
    void GetPageTitle(CString& title) override { title = GetPageTitleText(); }
    void LayoutContent(RECT rect, int flags) override { Layout(); }
    int HandleKeyDown(UINT key, UINT repeat, UINT flags) override;
    // After the page's part: one word, byte 0 HTML shown, byte 1 the tab
    // mode; with HTML shown the browser's own part follows.
    void SerializeLayout(CArchive& ar) override;

    // The request of the current item (or of the item list), empty when none.
    std::vector<uint8_t> BuildRequest(uint8_t serial);

protected:
    void CreateChildren();
    bool CreateBrowser();
    void Layout();
    void ClearItems();
    void FillItemTabs();
    void OpenSelectedItem();
    void ShowProviderMenu();
    CStockInfo* PageStock();
    void CleanUp() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    int OnNotify(WPARAM code, LPARAM param) override;
    void BuildContextMenu(int request, int x, int y) override;
    bool CreateTitleList();
    void ColourTitleList();
    // Switches the focused part between the title list and the content.
    void ToggleListPart();
    LRESULT OpenTitle(size_t line);

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnStripChange(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnInfoModuleOperate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTitleListMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTitleListRightClick(NMHDR* header, LRESULT* result);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<CPymCoolTab> m_pTabs;
    CInfoTextCtrl* m_pText = nullptr;  // a view: deletes itself when its window goes
    CString m_strPageTitle;
    CWnd* m_pBrowser = nullptr;  // owned: destroyed and deleted with the page's contents
    IBrowserPane* m_pBrowserPane = nullptr;
    int m_bHtmlShown = 0;
    int m_nLastItem = -1;
    std::vector<std::unique_ptr<InfoTitleRecord>> m_items;
    CString m_strKeyFormat;
    int m_nBrowserMode = 1;
    int m_nTabMode = 0;
    CString m_strCurrentAddress;
    CString m_strInfoPath;
    uint32_t m_ownerKey = 0;
    // --- list mode ---
    bool m_bListMode = false;
    bool m_bContentFocused = false;  // in list mode: the content, not the list, is shown
    std::unique_ptr<CPymListCtrlBase> m_pTitleList;
    std::optional<InfoTitleRecord> m_currentTitle;
    std::vector<InfoTitleLine> m_titleLines;
    std::optional<StockCode> m_titleStock;
    std::array<CString, 3> m_requestTexts;
};
