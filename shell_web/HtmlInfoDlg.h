#pragma once
// CHtmlInfoDlg: a borderless child dialog carrying one web view whose page's
// links are program commands (open a page, a web address, a menu command of
// the main window, a menu, an information column's titles). The main dialog
// bar shows "top.htm" in one, the hypertext strip over the status window the
// page of its option, and the information tree bar the information menu page
// ("leftInfo.htm"). Until the page has loaded the panel shows the face's
// loading picture and "数据装载中...".

#include <vector>

#include "formula/engine/SharedRecords.h"
#include "controls/PymBaseDialog.h"
#include "web/QKHtmlView.h"

class CHtmlInfoDlg : public CPymBaseDialog, public IHtmlViewHost {
    DECLARE_DYNAMIC(CHtmlInfoDlg)
public:
    static constexpr UINT IDD = 10275;
    static constexpr UINT kViewId = 10163;

    // Makes the panel's window as a child of parent and shows it; the
    // panel deletes itself when its window goes and clears *ownerSlot then.
    // Without a window (IsMade() false) the object stays the caller's.
    CHtmlInfoDlg(CWnd* parent, CWnd** ownerSlot, const CString& page);
    bool IsMade() const { return m_hWnd != nullptr; }

    // The file of a page name: the first face folder followed by the name.
    static CString PagePath(const CString& page);
    // The address of a page text: a web address (beginning "http://",
    // "https://" or "www.", in any case; "www." gets "http://" in front) with
    // "%username%" and "%password%" replaced by the login's, each value
    // percent-encoded; any other text names a file of the first face folder.
    static CString PageAddress(const CString& page, const CString& user, const CString& password);
    // The same with the login of the quotes channel.
    static CString PageAddress(const CString& page);

    // The link's text in an address the browser was sent to: what follows
    // the last "/" (the page's own folder goes before it), escapes undone.
    // Pages write "//" inside a link as "||" for that reason.
    static CString LinkText(const char* address);
    // Whether the address is a command link: its text has at least three
    // "&"-separated fields (or two, the second hexadecimal). For a tool-bar
    // link (second field "工具条") the kind and value are the third and
    // fourth fields, else both are empty.
    static BOOL ParseCommandLink(const char* address, CString* kind, CString* value);
    // A bar that runs the page's command links itself gets them as link
    // records ("HTML_MSG_CLICKURL", lParam a TopTitleLink) instead.
    void SetLinkHost(CWnd* host) { m_linkHost = host; }
    // Shows the page of the text (the address rule above), the browser
    // asked to refresh what has expired first.
    void Navigate(const CString& page);
    // The view, made on first call.
    CQKHtmlView* GetHtmlView();
    const CString& GetAddress() const { return m_strUrl; }
    bool IsLoaded() const { return m_bLoaded != 0; }

    CWnd* GetHostWindow() override { return this; }
    void OnExpressCommand(const CString&) override {}
    void OnAddUserCommand(const CString&) override {}

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Closing the panel: its view goes first, then the panel's window (and
    // with it the object, clearing the owner's slot).
    void ClosePanel();

protected:
    // A panel is no dialog to be ended by Enter or Esc (its view hands Esc
    // over as Cancel): it closes on WM_CLOSE, which its host sends as the
    // host goes.
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnClose();
    afx_msg LRESULT OnClickUrl(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRunLinks(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void SetAddress(const CString& page);

    CQKHtmlView* m_pView = nullptr;  // deletes itself when its window goes
    CString m_strUrl;
    DragDataRecord m_dragData{};
    int m_bLoaded = 0;
    CWnd* m_linkHost = nullptr;
    std::vector<CString> m_pendingLinks;
};

// The information tree bar's page panel is this dialog from now on.
void InstallHtmlInfoPanel();
// The main dialog bar's "top.htm" and the hypertext strip's page are shown
// in this dialog from now on.
void InstallTopPagePanel();
