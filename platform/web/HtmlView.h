#pragma once
// CHtmlView: a view that shows web pages through the browser control
// (WebBrowser.h), which fills its client area as its child window with id
// AFX_IDW_PANE_FIRST. The control's events arrive as the virtual On...
// operations below; a class that hosts the control in a window object of
// its own (CreateControl on that object) may catch them there first.

#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/frame/View.h"
#include "platform/web/HtmlDocument.h"
#include "platform/web/WebBrowser.h"
#include "platform/window/ControlSite.h"

class CHtmlView : public CView {
    DECLARE_DYNCREATE(CHtmlView)
public:
    CHtmlView();
    ~CHtmlView() override;

    // The view window, then the browser control in it. FALSE (and no
    // window) when the control cannot be made.
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, CCreateContext* pContext = nullptr) override;

    // Navigation. An address, a local file path or "about:blank"; posted
    // data makes it a POST. Each one is reported through OnBeforeNavigate2 first.
    void Navigate(LPCSTR lpszURL, DWORD dwFlags = 0, LPCSTR lpszTargetFrameName = nullptr,
                  LPCSTR lpszHeaders = nullptr, LPVOID lpvPostData = nullptr, DWORD dwPostDataLen = 0);
    void Navigate2(LPCSTR lpszURL, DWORD dwFlags = 0, LPCSTR lpszTargetFrameName = nullptr,
                   LPCSTR lpszHeaders = nullptr, LPVOID lpvPostData = nullptr, DWORD dwPostDataLen = 0);
    void Navigate2(LPCSTR lpszURL, DWORD dwFlags, CByteArray& baPostedData, LPCSTR lpszTargetFrameName = nullptr,
                   LPCSTR lpszHeader = nullptr);
    // HTML text (UTF-8), reported as a navigation to "about:blank".
    BOOL LoadFromString(LPCSTR lpszHtml, LPCSTR lpszBaseUrl = nullptr);
    void GoBack();
    void GoForward();
    void GoHome();
    void Refresh();
    void Refresh2(int nLevel);
    void Stop();
    void ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut);

    CString GetLocationURL() const;
    CString GetLocationName() const;
    BOOL GetBusy() const;
    READYSTATE GetReadyState() const;
    // The document (an IHTMLDocument2; the caller releases it), or null.
    LPDISPATCH GetHtmlDocument() const;
    BOOL GetSilent() const;
    void SetSilent(BOOL bSilent);
    BOOL GetOffline() const;
    void SetOffline(BOOL bOffline);

    // Events of the control.
    virtual void OnBeforeNavigate2(LPCSTR lpszURL, DWORD nFlags, LPCSTR lpszTargetFrameName,
                                   CByteArray& baPostedData, LPCSTR lpszHeaders, BOOL* pbCancel);
    virtual void OnNavigateComplete2(LPCSTR strURL);
    virtual void OnDocumentComplete(LPCSTR lpszURL);
    virtual void OnNewWindow2(LPDISPATCH* ppDisp, BOOL* Cancel);
    virtual void OnNavigateError(LPCSTR lpszURL, LPCSTR lpszFrame, DWORD dwError, BOOL* pbCancel);
    virtual void OnTitleChange(LPCSTR lpszText);
    virtual void OnStatusTextChange(LPCSTR lpszText);
    virtual void OnProgressChange(long nProgress, long nProgressMax);
    virtual void OnCommandStateChange(long nCommand, BOOL bEnable);
    virtual void OnDownloadBegin();
    virtual void OnDownloadComplete();

    void OnDraw(CDC* pDC) override;

    IWebBrowser2* m_pBrowserApp = nullptr;
    CWnd m_wndBrowser;

protected:
    // The event sink: turns the control's arguments into the operations above.
    void BeforeNavigate2(LPDISPATCH pDisp, VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName,
                         VARIANT* PostData, VARIANT* Headers, BOOL* Cancel);
    void NavigateComplete2(LPDISPATCH pDisp, VARIANT* URL);
    void DocumentComplete(LPDISPATCH pDisp, VARIANT* URL);
    void NewWindow2(LPDISPATCH* ppDisp, BOOL* Cancel);
    void NavigateError(LPDISPATCH pDisp, VARIANT* URL, VARIANT* Frame, VARIANT* StatusCode, BOOL* Cancel);
    void TitleChange(LPCSTR lpszText);
    void StatusTextChange(LPCSTR lpszText);
    void ProgressChange(long nProgress, long nProgressMax);
    void CommandStateChange(long nCommand, BOOL bEnable);
    void DownloadBegin();
    void DownloadComplete();

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()
};
