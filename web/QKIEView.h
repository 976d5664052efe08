#pragma once
// CQKIEView: one browser tab of the browser manager page. Before the browser
// follows an address the view filters it: blocked addresses are dropped,
// stock links open the stock's page, "LOCAL:POPOOL", "CLOSEWINDOW" and the
// information-service words are commands; anything else loads. Pages that
// ask for a new window open in a new tab of the manager, pages that cannot
// be reached show the local error page, and the title names the tab.

#include "web/MoreHtmlView.h"
#include "web/QKHtmlLink.h"

class CQKHtmlManView;

struct IEAddressRule {
    enum Kind {
        Navigate,     // loads
        Blocked,      // listed under "过滤地址": never loaded
        Stock,        // "STOCK:": the stock's page
        StockPool,    // "LOCAL:POPOOL": command 40625 to the main window
        CloseTab,     // "CLOSEWINDOW" inside a manager: the tab closes
        InfoText,     // "QUENLORQKURL": an information-service text file
        InfoCommand,  // "QUENLORATTATCH", "QUENLORQUICKUPDATE", "QUENLORRESERVATION"
    };
    Kind kind = Navigate;
    StockCode code{};
};

// `blocked` is the profile's value under "过滤地址" for the address.
IEAddressRule ClassifyIEAddress(const CString& address, int blocked, bool inManager);

// The statuses of a page that cannot be reached (the INET_E_ range): they
// show the local error page.
inline bool IsUnreachableStatus(DWORD status) { return status >= 0x800C0002u && status <= 0x800C0300u; }
// A tab's text: the title cut to 20 GBK bytes on a character boundary,
// followed by "..." when it was longer.
CString TabTextOfTitle(const CString& title);

class CQKIEView : public CMoreHtmlView {
    DECLARE_DYNCREATE(CQKIEView)
public:
    CQKIEView() = default;

    void Navigate(const char* address) { Navigate2(address); }
    CString GetPageTitle() const { return m_strTitle; }
    const CString& GetStatusText() const { return m_strStatus; }
    bool CanGoBack() const { return m_bCanGoBack != 0; }
    bool CanGoForward() const { return m_bCanGoForward != 0; }
    // Prints the page: the platform prints to a PDF file, which goes to the
    // temporary folder (there is no printer dialog).
    CString PrintPage();

    // The address of an Internet shortcut file ("BASEURL" of "DEFAULT", else
    // "URL" of "InternetShortcut").
    static CString ReadUrlFile(const char* path);
    // The local error page: "default.htm" of the settings folder.
    static CString ErrorPagePath();

    CQKHtmlManView* GetManager() const;
    CWnd* GetHostDialog() const;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnDraw(CDC* pDC) override { CHtmlView::OnDraw(pDC); }
    // Sets the browser's offline property.
    void OnInitialUpdate() override;
    void OnBeforeNavigate2(LPCSTR lpszURL, DWORD nFlags, LPCSTR lpszTargetFrameName, CByteArray& baPostedData,
                           LPCSTR lpszHeaders, BOOL* pbCancel) override;
    void OnNavigateComplete2(LPCSTR strURL) override;
    void OnStatusTextChange(LPCSTR lpszText) override;
    void OnCommandStateChange(long nCommand, BOOL bEnable) override;
    void OnTitleChange(LPCSTR lpszText) override;
    void OnNewWindow2(LPDISPATCH* ppDisp, BOOL* Cancel) override;
    void OnNavigateError(LPCSTR lpszURL, LPCSTR lpszFrame, DWORD dwError, BOOL* pbCancel) override;

protected:
    afx_msg LRESULT OnRunRule(WPARAM, LPARAM);
    afx_msg LRESULT OnShowErrorPage(WPARAM, LPARAM);
    afx_msg void OnBack() { GoBack(); }
    afx_msg void OnForward() { GoForward(); }
    afx_msg void OnStop() { Stop(); }
    afx_msg void OnRefresh() { Refresh(); }
    afx_msg void OnNothing() {}
    afx_msg void OnUpdateBack(CCmdUI* pCmdUI);
    afx_msg void OnUpdateForward(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    // Acts on a rule once the browser has returned (the tab may close).
    void RunRule(const IEAddressRule& rule, const CString& address);
    // The page shown goes into the browser's history.
    void RecordVisit();
    // Ctrl+N: a new tab, always activated, showing this tab's page.
    void OpenInNewTab();

    IEAddressRule m_pending;
    CString m_pendingAddress;
    CString m_strTitle;
    CString m_strStatus;
    BYTE m_bCanGoBack = 0;
    BYTE m_bCanGoForward = 0;
};
