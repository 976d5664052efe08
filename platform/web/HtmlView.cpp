/*
 * Hosts a web browser control inside a view and passes calls and events between the program and
 * that control. Create makes the view window, then the control in it, and keeps one IWebBrowser2
 * reference that the commands and property getters go through; until it succeeds they do nothing
 * or return a default. Events travel the other way: the sink map routes each dispatch id to a
 * protected handler, which unpacks the variants and calls the matching virtual On... operation for
 * a derived class to override. The window messages keep the control sized to the view and give it
 * the focus.
 */
#include "platform/web/HtmlView.h"

#include <cstring>

#include "platform/gdi/DC.h"

#include "platform/base/BStr.h"
#include "platform/base/OleVariant.h"
#include "platform/frame/FrameDefs.h"

IMPLEMENT_DYNCREATE(CHtmlView, CView)

BEGIN_MESSAGE_MAP(CHtmlView, CView)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CHtmlView, CView)
    ON_EVENT(CHtmlView, AFX_IDW_PANE_FIRST, DISPID_BEFORENAVIGATE2, BeforeNavigate2,
             VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
    ON_EVENT(CHtmlView, AFX_IDW_PANE_FIRST, DISPID_NAVIGATECOMPLETE2, NavigateComplete2, VTS_DISPATCH VTS_PVARIANT)
    ON_EVENT(CHtmlView, AFX_IDW_PANE_FIRST, DISPID_DOCUMENTCOMPLETE, DocumentComplete, VTS_DISPATCH VTS_PVARIANT)
    ON_EVENT(CHtmlView, AFX_IDW_PANE_FIRST, DISPID_NEWWINDOW2, NewWindow2, VTS_PDISPATCH VTS_PBOOL)
    ON_EVENT(CHtmlView, AFX_IDW_PANE_FIRST, DISPID_NAVIGATEERROR, NavigateError,
             VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
    ON_EVENT(CHtmlView, AFX_IDW_PANE_FIRST, DISPID_TITLECHANGE, TitleChange, VTS_BSTR)
    ON_EVENT(CHtmlView, AFX_IDW_PANE_FIRST, DISPID_STATUSTEXTCHANGE, StatusTextChange, VTS_BSTR)
    ON_EVENT(CHtmlView, AFX_IDW_PANE_FIRST, DISPID_PROGRESSCHANGE, ProgressChange, VTS_I4 VTS_I4)
    ON_EVENT(CHtmlView, AFX_IDW_PANE_FIRST, DISPID_COMMANDSTATECHANGE, CommandStateChange, VTS_I4 VTS_BOOL)
    ON_EVENT(CHtmlView, AFX_IDW_PANE_FIRST, DISPID_DOWNLOADBEGIN, DownloadBegin, VTS_NONE)
    ON_EVENT(CHtmlView, AFX_IDW_PANE_FIRST, DISPID_DOWNLOADCOMPLETE, DownloadComplete, VTS_NONE)
END_EVENTSINK_MAP()

namespace {

// A null variant gives an empty string. The conversion works on a temporary built from the
// argument, so the event's own variant keeps its type.
CString TextOf(const VARIANT* value)
{
    if (!value)
        return CString();
    return COleVariant(*value).ToString();
}

// Navigate2's variants: the address, flags, frame, posted bytes and headers.
void NavigateBrowser(IWebBrowser2* browser, LPCSTR url, DWORD flags, LPCSTR frame, LPCSTR headers, const void* post,
                     size_t postBytes)
{
    // Without a browser or an address the request is dropped silently, and the caller gets no sign
    // of it.
    if (!browser || !url)
        return;
    COleVariant address(url);
    COleVariant flagValue(static_cast<long>(flags));
    // A null frame name or header text is sent as an empty string, so the control receives a
    // string variant in both cases.
    COleVariant frameValue(frame ? frame : "");
    COleVariant headerValue(headers ? headers : "");
    // Stays an empty variant unless there are both a pointer and a length, because a byte array
    // here turns the request into a POST. A non-null pointer with length 0 therefore sends no
    // posted data.
    COleVariant postValue;
    if (post && postBytes)
        postValue = COleVariant(post, postBytes);
    browser->Navigate2(address, flagValue, frameValue, postValue, headerValue);
}

}  // namespace

CHtmlView::CHtmlView() = default;

CHtmlView::~CHtmlView()
{
    // Gives back the reference that QueryInterface added in Create; the pointer is still null if
    // Create failed or was not called.
    if (m_pBrowserApp)
        m_pBrowserApp->Release();
}

BOOL CHtmlView::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    // The view window has to exist first, as it is the control's parent and its client area gives
    // the control's starting size.
    if (!CView::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext))
        return FALSE;
    CRect client;
    GetClientRect(&client);
    // The id ties the parts together: the event sink map, OnSize and OnSetFocus all find the
    // control by AFX_IDW_PANE_FIRST, so a different id here would cut off events, sizing and
    // focus.
    if (!m_wndBrowser.CreateControl(CLSID_WebBrowser, lpszWindowName, WS_VISIBLE | WS_CHILD, client, this,
                                    AFX_IDW_PANE_FIRST)) {
        DestroyWindow();
        return FALSE;
    }
    IUnknown* control = m_wndBrowser.GetControlUnknown();
    if (!control || FAILED(control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_pBrowserApp)))) {
        // Back to null, since the null tests in the other methods and in the destructor rely on a
        // non-null pointer being a held reference.
        m_pBrowserApp = nullptr;
        m_wndBrowser.DestroyWindow();
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

void CHtmlView::Navigate(LPCSTR lpszURL, DWORD dwFlags, LPCSTR lpszTargetFrameName, LPCSTR lpszHeaders,
                         LPVOID lpvPostData, DWORD dwPostDataLen)
{
    NavigateBrowser(m_pBrowserApp, lpszURL, dwFlags, lpszTargetFrameName, lpszHeaders, lpvPostData, dwPostDataLen);
}

void CHtmlView::Navigate2(LPCSTR lpszURL, DWORD dwFlags, LPCSTR lpszTargetFrameName, LPCSTR lpszHeaders,
                          LPVOID lpvPostData, DWORD dwPostDataLen)
{
    NavigateBrowser(m_pBrowserApp, lpszURL, dwFlags, lpszTargetFrameName, lpszHeaders, lpvPostData, dwPostDataLen);
}

void CHtmlView::Navigate2(LPCSTR lpszURL, DWORD dwFlags, CByteArray& baPostedData, LPCSTR lpszTargetFrameName,
                          LPCSTR lpszHeader)
{
    // An empty array has size 0, so it goes out as a request without posted data.
    NavigateBrowser(m_pBrowserApp, lpszURL, dwFlags, lpszTargetFrameName, lpszHeader, baPostedData.GetData(),
                    static_cast<size_t>(baPostedData.GetSize()));
}

BOOL CHtmlView::LoadFromString(LPCSTR lpszHtml, LPCSTR lpszBaseUrl)
{
    // FALSE covers both a missing browser and a failed load, such as the E_INVALIDARG that
    // LoadHtml returns for an object that is not a browser control of this layer.
    return m_pBrowserApp && SUCCEEDED(tidemark::web::LoadHtml(m_pBrowserApp, lpszHtml, lpszBaseUrl));
}

void CHtmlView::GoBack()
{
    if (m_pBrowserApp)
        m_pBrowserApp->GoBack();
}

void CHtmlView::GoForward()
{
    if (m_pBrowserApp)
        m_pBrowserApp->GoForward();
}

void CHtmlView::GoHome()
{
    if (m_pBrowserApp)
        m_pBrowserApp->GoHome();
}

void CHtmlView::Refresh()
{
    if (m_pBrowserApp)
        m_pBrowserApp->Refresh();
}

void CHtmlView::Refresh2(int nLevel)
{
    if (!m_pBrowserApp)
        return;
    COleVariant level(static_cast<long>(nLevel));
    m_pBrowserApp->Refresh2(level);
}

void CHtmlView::Stop()
{
    if (m_pBrowserApp)
        m_pBrowserApp->Stop();
}

void CHtmlView::ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut)
{
    if (m_pBrowserApp)
        m_pBrowserApp->ExecWB(cmdID, cmdexecopt, pvaIn, pvaOut);
}

CString CHtmlView::GetLocationURL() const
{
    // The wrapper owns the string the control writes through GetAddress and frees it on return.
    _bstr_t url;
    if (m_pBrowserApp)
        m_pBrowserApp->get_LocationURL(url.GetAddress());
    return CString(static_cast<const char*>(url));
}

CString CHtmlView::GetLocationName() const
{
    _bstr_t name;
    if (m_pBrowserApp)
        m_pBrowserApp->get_LocationName(name.GetAddress());
    return CString(static_cast<const char*>(name));
}

BOOL CHtmlView::GetBusy() const
{
    VARIANT_BOOL busy = VARIANT_FALSE;
    if (m_pBrowserApp)
        m_pBrowserApp->get_Busy(&busy);
    // VARIANT_TRUE is -1, not 1, so the value is mapped to TRUE for callers that compare with it.
    return busy ? TRUE : FALSE;
}

READYSTATE CHtmlView::GetReadyState() const
{
    READYSTATE state = READYSTATE_UNINITIALIZED;
    if (m_pBrowserApp)
        m_pBrowserApp->get_ReadyState(&state);
    return state;
}

LPDISPATCH CHtmlView::GetHtmlDocument() const
{
    IDispatch* document = nullptr;
    if (m_pBrowserApp)
        m_pBrowserApp->get_Document(&document);
    return document;
}

BOOL CHtmlView::GetSilent() const
{
    VARIANT_BOOL silent = VARIANT_FALSE;
    if (m_pBrowserApp)
        m_pBrowserApp->get_Silent(&silent);
    return silent ? TRUE : FALSE;
}

void CHtmlView::SetSilent(BOOL bSilent)
{
    // Any nonzero BOOL becomes VARIANT_TRUE (-1), the form COM expects.
    if (m_pBrowserApp)
        m_pBrowserApp->put_Silent(bSilent ? VARIANT_TRUE : VARIANT_FALSE);
}

BOOL CHtmlView::GetOffline() const
{
    VARIANT_BOOL offline = VARIANT_FALSE;
    if (m_pBrowserApp)
        m_pBrowserApp->get_Offline(&offline);
    return offline ? TRUE : FALSE;
}

void CHtmlView::SetOffline(BOOL bOffline)
{
    if (m_pBrowserApp)
        m_pBrowserApp->put_Offline(bOffline ? VARIANT_TRUE : VARIANT_FALSE);
}

// The default lets the navigation go on. An override sets *pbCancel to TRUE to stop it before it
// starts.
void CHtmlView::OnBeforeNavigate2(LPCSTR, DWORD, LPCSTR, CByteArray&, LPCSTR, BOOL* pbCancel)
{
    if (pbCancel)
        *pbCancel = FALSE;
}
void CHtmlView::OnNavigateComplete2(LPCSTR) {}
void CHtmlView::OnDocumentComplete(LPCSTR) {}
// Neither cancels nor supplies a browser, so by default the page opens in this same control.
void CHtmlView::OnNewWindow2(LPDISPATCH*, BOOL* Cancel)
{
    if (Cancel)
        *Cancel = FALSE;
}
void CHtmlView::OnNavigateError(LPCSTR, LPCSTR, DWORD, BOOL* pbCancel)
{
    if (pbCancel)
        *pbCancel = FALSE;
}
void CHtmlView::OnTitleChange(LPCSTR) {}
void CHtmlView::OnStatusTextChange(LPCSTR) {}
void CHtmlView::OnProgressChange(long, long) {}
void CHtmlView::OnCommandStateChange(long, BOOL) {}
void CHtmlView::OnDownloadBegin() {}
void CHtmlView::OnDownloadComplete() {}
// Nothing to paint, as the control covers the client area.
void CHtmlView::OnDraw(CDC*) {}

void CHtmlView::BeforeNavigate2(LPDISPATCH, VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                                VARIANT* Headers, BOOL* Cancel)
{
    // A local copy: an override may change the bytes without affecting what the control posts, and
    // finds the array empty when nothing was posted.
    CByteArray posted;
    if (PostData && (PostData->vt & VT_ARRAY) && PostData->parray) {
        LONG low = 0;
        // With these starting values a failed bounds call leaves an empty range, and the copy is
        // skipped. Bounds of 0 and 4 give 4 - 0 + 1 = 5 bytes.
        LONG high = -1;
        SafeArrayGetLBound(PostData->parray, 1, &low);
        SafeArrayGetUBound(PostData->parray, 1, &high);
        void* data = nullptr;
        if (high >= low && SUCCEEDED(SafeArrayAccessData(PostData->parray, &data))) {
            posted.SetSize(high - low + 1);
            std::memcpy(posted.GetData(), data, static_cast<size_t>(high - low + 1));
            // Must pair with the successful SafeArrayAccessData above, which locks the array.
            SafeArrayUnaccessData(PostData->parray);
        }
    }
    COleVariant flags(Flags ? *Flags : COleVariant());
    // Flags that are absent or do not end up as VT_I4 are passed on as 0. The strings in the call
    // below are temporaries, so an override that wants to keep them must copy them before it
    // returns.
    flags.ChangeType(VT_I4);
    OnBeforeNavigate2(TextOf(URL), static_cast<DWORD>(flags.vt == VT_I4 ? flags.lVal : 0), TextOf(TargetFrameName),
                      posted, TextOf(Headers), Cancel);
}

void CHtmlView::NavigateComplete2(LPDISPATCH, VARIANT* URL) { OnNavigateComplete2(TextOf(URL)); }
void CHtmlView::DocumentComplete(LPDISPATCH, VARIANT* URL) { OnDocumentComplete(TextOf(URL)); }
void CHtmlView::NewWindow2(LPDISPATCH* ppDisp, BOOL* Cancel) { OnNewWindow2(ppDisp, Cancel); }

void CHtmlView::NavigateError(LPDISPATCH, VARIANT* URL, VARIANT* Frame, VARIANT* StatusCode, BOOL* Cancel)
{
    COleVariant status(StatusCode ? *StatusCode : COleVariant());
    status.ChangeType(VT_I4);
    // The cast keeps the bits of a failure code: INET_E_RESOURCE_NOT_FOUND is negative as a long
    // and reaches the handler as 0x800C0005, while an HTTP status such as 404 arrives unchanged.
    OnNavigateError(TextOf(URL), TextOf(Frame), static_cast<DWORD>(status.vt == VT_I4 ? status.lVal : 0), Cancel);
}

void CHtmlView::TitleChange(LPCSTR lpszText) { OnTitleChange(lpszText); }
void CHtmlView::StatusTextChange(LPCSTR lpszText) { OnStatusTextChange(lpszText); }
void CHtmlView::ProgressChange(long nProgress, long nProgressMax) { OnProgressChange(nProgress, nProgressMax); }
void CHtmlView::CommandStateChange(long nCommand, BOOL bEnable) { OnCommandStateChange(nCommand, bEnable); }
void CHtmlView::DownloadBegin() { OnDownloadBegin(); }
void CHtmlView::DownloadComplete() { OnDownloadComplete(); }

// A size message may come before the control exists; the lookup then finds no child, and Create
// later sizes the control from the client area. SWP_NOZORDER makes the null insert-after argument
// irrelevant.
void CHtmlView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    // The control fills the view, whichever window object hosts it.
    if (HWND control = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST))
        ::SetWindowPos(control, nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// TRUE tells Windows the background is done, which avoids flicker from painting beneath the
// control.
BOOL CHtmlView::OnEraseBkgnd(CDC*) { return TRUE; }

// Hands the focus on to the control, so that keystrokes reach the page and not the view.
void CHtmlView::OnSetFocus(CWnd*)
{
    if (HWND control = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST))
        ::SetFocus(control);
}
