#pragma once
// The web browser control: a child window showing web pages, made with
// CWnd::CreateControl(CLSID_WebBrowser, ...) (or by CHtmlView), driven through
// IWebBrowser2 and reporting through events to the sink maps of its window
// object and its parent (ControlSite.h). The engine is Qt WebEngine; it starts
// with the first control.
//
// Every navigation the control makes, the first one and those the program
// asks for included, is reported with BeforeNavigate2 before it starts; a
// cancelled one does not happen. Posted form data arrives in the event as a
// one-dimensional byte array. A page that fails to load is reported with
// NavigateError and then DocumentComplete. Pages that ask for a new window
// are reported with NewWindow2; unless the handler cancels it or gives a
// browser to open it in, the page opens in this control.

#include "platform/base/Com.h"

// {8856F961-340A-11D0-A96B-00C04FD705A2}
inline constexpr CLSID CLSID_WebBrowser = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
// {D30C1661-CDAF-11D0-8A3E-00C04FC9E26E}
inline constexpr IID IID_IWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};

// Events of the control (dispatch ids).
#define DISPID_STATUSTEXTCHANGE 102
#define DISPID_DOWNLOADCOMPLETE 104
#define DISPID_COMMANDSTATECHANGE 105
#define DISPID_DOWNLOADBEGIN 106
#define DISPID_PROGRESSCHANGE 108
#define DISPID_TITLECHANGE 113
#define DISPID_BEFORENAVIGATE2 250
#define DISPID_NEWWINDOW2 251
#define DISPID_NAVIGATECOMPLETE2 252
#define DISPID_DOCUMENTCOMPLETE 259
#define DISPID_NAVIGATEERROR 271

// CommandStateChange commands.
#define CSC_UPDATECOMMANDS (-1)
#define CSC_NAVIGATEFORWARD 1
#define CSC_NAVIGATEBACK 2

// Navigate flags.
#define navOpenInNewWindow 0x1
#define navNoHistory 0x2
#define navNoReadFromCache 0x4
#define navNoWriteToCache 0x8

enum OLECMDID {
    OLECMDID_OPEN = 1,
    OLECMDID_NEW = 2,
    OLECMDID_SAVE = 3,
    OLECMDID_SAVEAS = 4,
    OLECMDID_PRINT = 6,
    OLECMDID_PRINTPREVIEW = 7,
    OLECMDID_PAGESETUP = 8,
    OLECMDID_PROPERTIES = 10,
    OLECMDID_CUT = 11,
    OLECMDID_COPY = 12,
    OLECMDID_PASTE = 13,
    OLECMDID_UNDO = 15,
    OLECMDID_REDO = 16,
    OLECMDID_SELECTALL = 17,
    OLECMDID_CLEARSELECTION = 18,
    OLECMDID_ZOOM = 19,
    OLECMDID_GETZOOMRANGE = 20,
    OLECMDID_REFRESH = 22,
    OLECMDID_STOP = 23,
    OLECMDID_FIND = 32,
    OLECMDID_OPTICAL_ZOOM = 63,
};

enum OLECMDEXECOPT {
    OLECMDEXECOPT_DODEFAULT = 0,
    OLECMDEXECOPT_PROMPTUSER = 1,
    OLECMDEXECOPT_DONTPROMPTUSER = 2,
    OLECMDEXECOPT_SHOWHELP = 3,
};

enum OLECMDF {
    OLECMDF_SUPPORTED = 0x1,
    OLECMDF_ENABLED = 0x2,
    OLECMDF_LATCHED = 0x4,
    OLECMDF_NINCHED = 0x8,
};

enum READYSTATE {
    READYSTATE_UNINITIALIZED = 0,
    READYSTATE_LOADING = 1,
    READYSTATE_LOADED = 2,
    READYSTATE_INTERACTIVE = 3,
    READYSTATE_COMPLETE = 4,
};

// Status codes of NavigateError other than HTTP statuses.
#define INET_E_INVALID_URL static_cast<HRESULT>(0x800C0002)
#define INET_E_CANNOT_CONNECT static_cast<HRESULT>(0x800C0004)
#define INET_E_RESOURCE_NOT_FOUND static_cast<HRESULT>(0x800C0005)
#define INET_E_DOWNLOAD_FAILURE static_cast<HRESULT>(0x800C0008)
#define INET_E_INVALID_CERTIFICATE static_cast<HRESULT>(0x800C0019)
#define OLECMDERR_E_NOTSUPPORTED static_cast<HRESULT>(0x80040100)

// Refresh2 levels.
#define REFRESH_NORMAL 0
#define REFRESH_COMPLETELY 3

// The browser's own interface. Methods of a control whose window is gone
// answer RPC_E_DISCONNECTED.
struct IWebBrowser2 : IDispatch {
    virtual HRESULT GoBack() = 0;
    virtual HRESULT GoForward() = 0;
    virtual HRESULT GoHome() = 0;
    virtual HRESULT Refresh() = 0;
    virtual HRESULT Refresh2(VARIANT* Level) = 0;
    virtual HRESULT Stop() = 0;
    // URL: an address, a local file path (Windows or Linux form) or
    // "about:blank". PostData: a byte array (VT_ARRAY|VT_UI1) makes it a POST.
    // Headers: extra request headers, "Name: value" lines.
    virtual HRESULT Navigate(BSTR URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                             VARIANT* Headers) = 0;
    virtual HRESULT Navigate2(VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                              VARIANT* Headers) = 0;
    // The page's document: an IHTMLDocument2 (HtmlDocument.h).
    virtual HRESULT get_Document(IDispatch** ppDisp) = 0;
    virtual HRESULT get_LocationURL(BSTR* LocationURL) = 0;
    virtual HRESULT get_LocationName(BSTR* LocationName) = 0;
    virtual HRESULT get_Busy(VARIANT_BOOL* pBool) = 0;
    virtual HRESULT get_ReadyState(READYSTATE* plReadyState) = 0;
    // OLECMDID_ZOOM (0..4, smallest to largest; 2 is normal), OLECMDID_OPTICAL_ZOOM
    // (percent), OLECMDID_SAVEAS (the page's markup as it is now, UTF-8, to the
    // file named in pvaIn), OLECMDID_PRINT (a PDF file named in pvaIn; there
    // is no printer dialog), OLECMDID_REFRESH, OLECMDID_STOP, the clipboard
    // and selection commands. The waits of SAVEAS and PRINT are bounded.
    virtual HRESULT ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut) = 0;
    virtual HRESULT QueryStatusWB(OLECMDID cmdID, OLECMDF* pcmdf) = 0;
    virtual HRESULT get_Silent(VARIANT_BOOL* pbSilent) = 0;
    virtual HRESULT put_Silent(VARIANT_BOOL bSilent) = 0;
    virtual HRESULT get_HWND(LONG_PTR* pHWND) = 0;
    // The offline property. This control keeps no store of pages apart from
    // the engine's HTTP cache, which answers what it holds either way, so
    // pages load alike online and offline; the property is the host's to set
    // and read.
    virtual HRESULT get_Offline(VARIANT_BOOL* pbOffline) = 0;
    virtual HRESULT put_Offline(VARIANT_BOOL bOffline) = 0;

protected:
    ~IWebBrowser2() = default;
};
using IWebBrowserApp = IWebBrowser2;

namespace tidemark::web {

// Shows HTML text in a browser control of this layer (reported as a
// navigation to "about:blank"); relative addresses in it resolve against
// baseUrl when given. E_INVALIDARG for another object.
HRESULT LoadHtml(IWebBrowser2* browser, const char* html, const char* baseUrl = nullptr);

// Whether the page's focus is in a field that takes typed text (a text or
// password input, a text area, an editable element). False for another
// object or a control whose window is gone.
bool IsTextFieldFocused(IWebBrowser2* browser);

}  // namespace tidemark::web
