#pragma once
// CQKHtmlView: the web view pages, side panels and the web dialog embed.
// Its pages drive the program through links: before the browser follows a
// link the view reads it as a command (QKHtmlLink.h) and carries that out
// instead. As the main-menu page (template 30331) it shows the user's home
// page and passes typed characters to the keyboard wizard.

#include <vector>

#include "platform/web/HtmlView.h"
#include "web/QKHtmlLink.h"

// The web dialog that hosts a view: it hears of clicked links and document
// completion ("HTML_MSG_CLICKURL") and runs the server commands of its pages.
class IHtmlViewHost {
public:
    virtual ~IHtmlViewHost() = default;
    virtual CWnd* GetHostWindow() = 0;
    virtual void OnExpressCommand(const CString& text) = 0;
    virtual void OnAddUserCommand(const CString& text) = 0;
};

class CQKHtmlView : public CHtmlView {
    DECLARE_DYNCREATE(CQKHtmlView)
public:
    CQKHtmlView() = default;

    // The profile's home page ("首页超文本"), else "webmenu.htm" of the user
    // menu folder.
    static CString HomeAddress();

    void SetHostDialog(IHtmlViewHost* host) { m_pHostDlg = host; }
    IHtmlViewHost* GetHostDialog() const { return m_pHostDlg; }
    // F1 to F12 go to the active page instead (a page's side panel).
    void SetForwardFunctionKeys(bool on) { m_bForwardFunctionKeys = on ? 1 : 0; }
    void SetStartUrl(const CString& url) { m_strStartUrl = url; }
    const CString& GetStartUrl() const { return m_strStartUrl; }
    const CString& GetTitle() const { return m_strTitle; }
    BOOL IsHomeShown() const { return m_bHomeShown; }

    // A command of the page's range: 30219 brings the next page forward,
    // any other goes to the technical-analysis page.
    void OnPageCommand(UINT id);
    // A main-menu command: a decimal code, then optionally ";" and an argument.
    void RunMenuCommand(const CString& command);
    void SetMainMenuTitle();
    void FocusBrowser();
    // Shows a file or address (a local path in the program's form too).
    void ShowAddress(const CString& address);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnInitialUpdate() override;
    void OnBeforeNavigate2(LPCSTR lpszURL, DWORD nFlags, LPCSTR lpszTargetFrameName, CByteArray& baPostedData,
                           LPCSTR lpszHeaders, BOOL* pbCancel) override;
    void OnTitleChange(LPCSTR lpszText) override;
    void OnDocumentComplete(LPCSTR lpszURL) override;
    void OnCommandStateChange(long nCommand, BOOL bEnable) override;

    // The view's window without a border, the browser filling it.
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, CCreateContext* pContext = nullptr) override;

protected:
    afx_msg void OnPageCommandRange(UINT id) { OnPageCommand(id); }
    afx_msg LRESULT OnRunLinks(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    // Esc: the browser's previous page, else back as on any page.
    void HandleEscape();
    void RunLink(const HtmlLinkCommand& link);

    int m_bHomeShown = 0;
    PageStockRecord m_linkInfo{};
    IHtmlViewHost* m_pHostDlg = nullptr;
    uint8_t m_bForwardFunctionKeys = 0;
    CString m_strStartUrl;
    CString m_strTitle;
    bool m_bCanGoBack = false;
    std::vector<HtmlLinkCommand> m_pendingLinks;
};

// The page of a template (-1 the technical-analysis page), opened or
// brought forward, showing the record's stock or board.
void OpenRecordOnPage(int templateId, const PageStockRecord& record);

// The main-menu page (template 30331) is this view where the program has a
// home page for it, and the pages its links name are shown in it.
void InstallMainMenuWebPage();
