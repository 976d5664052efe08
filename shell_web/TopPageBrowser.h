#pragma once
// The browser page of the main dialog bar: "top.htm" of the program's first
// face folder in the browser control. Installed as the bar's page maker.
// Until its page has loaded it shows the face's loading picture and
// "数据装载中..." instead of a blank browser; keys typed on it reach the page
// the user works in as well.

#include <string>
#include <vector>

#include "platform/web/HtmlView.h"
#include "shell/MainFrmTopTitle.h"

class CTopPageBrowser : public CHtmlView {
public:
    explicit CTopPageBrowser(CWnd** ownerSlot) : m_ownerSlot(ownerSlot) {}
    // The page's address: the first face folder followed by the page name.
    static CString PagePath(const char* page);
    // What the browser is sent to: a web address with "%username%" and
    // "%password%" replaced by the login's (of the quotes channel), any
    // other text the page of that name in the first face folder.
    static std::string PageAddress(const char* page);
    static std::string PageAddress(const char* page, const CString& user, const CString& password);
    // Once made, the window deletes its object when it goes; while it is
    // being made a failure leaves the object to its maker.
    void DeleteWithWindow() { m_deleteWithWindow = true; }

    // The link's text in the page's address: the text after the last "/",
    // percent escapes undone.
    static CString LinkText(const char* address);
    // Whether the address is a command link: its text has at least three
    // "&"-separated fields (or two, the second hexadecimal). For a tool-bar
    // link (second field "工具条") the kind and value are the third and
    // fourth fields, else both are empty. FALSE for any other address.
    static BOOL ParseCommandLink(const char* address, CString* kind, CString* value);

    // Whether the browser has shown its first page; before that the
    // loading picture stands in its place.
    bool IsLoaded() const { return m_loaded; }

    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, CCreateContext* pContext = nullptr) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void PostNcDestroy() override;
    void OnDraw(CDC* pDC) override;
    void OnDocumentComplete(LPCSTR lpszURL) override;
    // Command links go to the page's host window instead of the browser.
    void OnBeforeNavigate2(LPCSTR lpszURL, DWORD nFlags, LPCSTR lpszTargetFrameName, CByteArray& baPostedData,
                           LPCSTR lpszHeaders, BOOL* pbCancel) override;

    // The links taken from the page run once the browser has returned:
    // a command may open a modal dialog or close the window.
    afx_msg LRESULT OnRunLinks(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CWnd** m_ownerSlot;
    bool m_deleteWithWindow = false;
    bool m_loaded = false;
    std::vector<TopTitleLink> m_pendingLinks;
};

// Makes the main dialog bar's pages with the browser from now on.
void InstallTopPageBrowser();
