// The web browser control of WebBrowser.h: a child window hosting a
// QWebEngineView, an IWebBrowser2 object, and the events it fires. This
// library is loaded by the first control made (BrowserEngine.cpp); its
// export makes the control's window.

#include <QApplication>
#include <QEventLoop>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QJsonArray>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <atomic>
#include <map>
#include <utility>
#include <vector>

#include "platform/base/FileReplace.h"
#include "platform/base/PathMap.h"
#include "platform/controls/WinDialogs.h"
#include "platform/controls/WinControls.h"
#include "platform/controls/WinMenu.h"
#include "platform/web/HtmlDocument.h"
#include "platform/web/WebBrowser.h"
#include "platform/web/detail/EngineInterfaces.h"
#include "platform/web/detail/ScriptBridge.h"
#include "platform/web/HtmlEditing.h"
#include "platform/window/ControlSite.h"
#include "platform/window/Display.h"

namespace tidemark::web::detail {
namespace {

constexpr char kWindowClass[] = "TidemarkWebBrowser";
// Link words of the program's own pages. Pages link to them as commands for
// the program; registered as schemes, so following one is a navigation that
// BeforeNavigate2 reports (an unknown scheme would go nowhere unreported).
constexpr const char* kLinkSchemes[] = {"app", "local", "stock"};

// A link word nobody took: the navigation fails as a missing page would.
class LinkSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::UrlNotFound); }
};
constexpr double kZoomLevels[] = {0.75, 0.9, 1.0, 1.2, 1.5};  // OLECMDID_ZOOM 0..4

class BrowserControl;
QUrl AddressToUrl(const QString& address);

// The page: navigation requests, new windows and the page's dialogs go to
// the control.
class BrowserPage final : public QWebEnginePage {
public:
    BrowserPage(BrowserControl* owner, QObject* parent) : QWebEnginePage(parent), m_owner(owner) {}
    void Disown() { m_owner = nullptr; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;
    void javaScriptAlert(const QUrl& origin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& value, QString* result) override;

private:
    BrowserControl* m_owner;
};

// A variant argument of an event, passed by reference as the events pass them.
struct EventArgs {
    std::vector<VARIANT> values;  // the values the by-reference arguments point to
    std::vector<VARIANT> args;    // first argument first; reversed when fired

    explicit EventArgs(size_t count) : values(count), args(count)
    {
        for (size_t i = 0; i < count; ++i) {
            VariantInit(&values[i]);
            VariantInit(&args[i]);
        }
    }
    ~EventArgs()
    {
        for (VARIANT& v : values)
            VariantClear(&v);
    }
    // Argument i as a VARIANT* pointing to `value` (taken over).
    void ByRef(size_t i, const VARIANT& value)
    {
        values[i] = value;
        args[i].vt = VT_BYREF | VT_VARIANT;
        args[i].pvarVal = &values[i];
    }
    void Text(size_t i, const QString& text)
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = ToBstr(text);
        ByRef(i, v);
    }
    void Plain(size_t i, const VARIANT& value) { args[i] = value; }
};

class BrowserControl final : public IWebBrowser2, public IBrowserControlOwn, private tidemark::com::RefCounted {
public:
    // Holds the control while its code runs: a handler of an event it fires
    // may let go of the last reference (closing the window that held it).
    struct KeepAlive {
        explicit KeepAlive(BrowserControl* c) : control(c) { control->AddRef(); }
        ~KeepAlive() { control->Release(); }
        KeepAlive(const KeepAlive&) = delete;
        KeepAlive& operator=(const KeepAlive&) = delete;
        BrowserControl* control;
    };

    BrowserControl() : m_postToken(QStringLiteral("tidemark-post:%1:").arg(QRandomGenerator::global()->generate64(), 0, 36)) {}

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IWebBrowser2) {
            *ppv = static_cast<IWebBrowser2*>(this);
            AddRef();
            return S_OK;
        }
        if (riid == IID_IBrowserControlOwn) {
            *ppv = static_cast<IBrowserControlOwn*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return AddRefCount(); }
    ULONG Release() override { return ReleaseCount(); }

    // IDispatch: the Parts call the browser through its own methods.
    HRESULT GetTypeInfoCount(UINT* pctinfo) override
    {
        if (pctinfo)
            *pctinfo = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

    // IWebBrowser2
    HRESULT GoBack() override { return History(true); }
    HRESULT GoForward() override { return History(false); }
    HRESULT GoHome() override
    {
        VARIANT url;
        VariantInit(&url);
        url.vt = VT_BSTR;
        url.bstrVal = SysAllocString(u"about:blank");
        const HRESULT hr = Navigate2(&url, nullptr, nullptr, nullptr, nullptr);
        VariantClear(&url);
        return hr;
    }
    HRESULT Refresh() override
    {
        if (!m_page)
            return RPC_E_DISCONNECTED;
        m_page->triggerAction(QWebEnginePage::Reload);
        return S_OK;
    }
    HRESULT Refresh2(VARIANT* level) override
    {
        if (!m_page)
            return RPC_E_DISCONNECTED;
        VARIANT number;
        VariantInit(&number);
        const bool completely = level && SUCCEEDED(VariantChangeType(&number, level, 0, VT_I4)) &&
                                number.lVal == REFRESH_COMPLETELY;
        m_page->triggerAction(completely ? QWebEnginePage::ReloadAndBypassCache : QWebEnginePage::Reload);
        return S_OK;
    }
    HRESULT Stop() override
    {
        if (!m_page)
            return RPC_E_DISCONNECTED;
        m_page->triggerAction(QWebEnginePage::Stop);
        return S_OK;
    }
    HRESULT Navigate(BSTR URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData, VARIANT* Headers) override
    {
        return Go(ToQString(URL), Flags, PostData, Headers);
    }
    HRESULT Navigate2(VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                      VARIANT* Headers) override
    {
        if (!URL)
            return E_INVALIDARG;
        VARIANT text;
        VariantInit(&text);
        if (FAILED(VariantCopyInd(&text, URL)) || text.vt != VT_BSTR) {
            VariantClear(&text);
            return E_INVALIDARG;
        }
        const QString address = ToQString(text.bstrVal);
        VariantClear(&text);
        return Go(address, Flags, PostData, Headers);
    }
    HRESULT get_Document(IDispatch** ppDisp) override
    {
        if (!ppDisp)
            return E_POINTER;
        *ppDisp = nullptr;
        if (!m_page)
            return RPC_E_DISCONNECTED;
        *ppDisp = MakeDocument(m_page);
        return *ppDisp ? S_OK : E_FAIL;
    }
    HRESULT get_LocationURL(BSTR* out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!m_page)
            return RPC_E_DISCONNECTED;
        *out = ToBstr(m_location.isEmpty() ? m_page->url().toString() : m_location);
        return S_OK;
    }
    HRESULT get_LocationName(BSTR* out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!m_page)
            return RPC_E_DISCONNECTED;
        const QString title = m_page->title();
        *out = ToBstr(title.isEmpty() ? m_page->url().toString() : title);
        return S_OK;
    }
    HRESULT get_Busy(VARIANT_BOOL* pBool) override
    {
        if (!pBool)
            return E_POINTER;
        *pBool = m_busy ? VARIANT_TRUE : VARIANT_FALSE;
        return m_page ? S_OK : RPC_E_DISCONNECTED;
    }
    HRESULT get_ReadyState(READYSTATE* state) override
    {
        if (!state)
            return E_POINTER;
        *state = !m_page ? READYSTATE_UNINITIALIZED : m_busy ? READYSTATE_LOADING : READYSTATE_COMPLETE;
        return m_page ? S_OK : RPC_E_DISCONNECTED;
    }
    HRESULT ExecWB(OLECMDID cmdID, OLECMDEXECOPT option, VARIANT* pvaIn, VARIANT* pvaOut) override;
    HRESULT QueryStatusWB(OLECMDID cmdID, OLECMDF* pcmdf) override
    {
        if (!pcmdf)
            return E_POINTER;
        *pcmdf = Supported(cmdID) ? static_cast<OLECMDF>(OLECMDF_SUPPORTED | (m_page ? OLECMDF_ENABLED : 0))
                                  : static_cast<OLECMDF>(0);
        return S_OK;
    }
    HRESULT get_Silent(VARIANT_BOOL* pbSilent) override
    {
        if (!pbSilent)
            return E_POINTER;
        *pbSilent = m_silent ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_Silent(VARIANT_BOOL bSilent) override
    {
        m_silent = bSilent != 0;
        return S_OK;
    }
    HRESULT get_Offline(VARIANT_BOOL* pbOffline) override
    {
        if (!pbOffline)
            return E_POINTER;
        *pbOffline = m_offline ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_Offline(VARIANT_BOOL bOffline) override
    {
        m_offline = bOffline != 0;
        return S_OK;
    }
    HRESULT get_HWND(LONG_PTR* pHWND) override
    {
        if (!pHWND)
            return E_POINTER;
        *pHWND = reinterpret_cast<LONG_PTR>(m_hwnd);
        return S_OK;
    }

    // The window is made: the view and its page come with it.
    void Attach(HWND hWnd);
    // The window goes: the page no longer reaches this object.
    void Detach();

    // IBrowserControlOwn
    HRESULT LoadHtml(const char* html, const char* baseUrl) override
    {
        if (!html)
            return E_INVALIDARG;
        return LoadHtml(QString::fromUtf8(html), baseUrl ? AddressToUrl(QString::fromUtf8(baseUrl)) : QUrl());
    }
    bool IsTextFieldFocused() override;
    HRESULT SetPageScripts(bool enabled) override;

    // Shows HTML text (LoadHtml of WebBrowser.h).
    HRESULT LoadHtml(const QString& html, const QUrl& base)
    {
        KeepAlive alive(this);
        if (!m_page)
            return RPC_E_DISCONNECTED;
        if (FireBeforeNavigate(QStringLiteral("about:blank"), QString(), {}, QString()))
            return S_OK;
        if (!m_page)
            return RPC_E_DISCONNECTED;  // a handler closed the window
        m_programNavigation = true;
        m_location = QStringLiteral("about:blank");
        m_page->setHtml(html, base.isValid() ? base : QUrl(QStringLiteral("about:blank")));
        return S_OK;
    }
    QWebEnginePage* Page() const { return m_page; }
    QWebEngineView* View() const { return m_view; }

    // A right-button press that reached the window: its release asks for the menu.
    void RightPressed() { m_rightPressed = true; }
    bool TakeRightPress() { return std::exchange(m_rightPressed, false); }
    // The browser's own menu at the screen point: history, copying, reloading.
    void ShowOwnMenu(POINT at)
    {
        KeepAlive alive(this);
        if (!m_page || !m_hwnd)
            return;
        enum : UINT { kBack = 1, kForward, kCopy, kSelectAll, kRefresh };
        QWebEngineHistory* history = m_page->history();
        HMENU menu = ::CreatePopupMenu();
        if (!menu)
            return;
        auto add = [menu](UINT id, const char* text, bool enabled) {
            ::AppendMenuA(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), id, text);
        };
        add(kBack, "后退", history->canGoBack());
        add(kForward, "前进", history->canGoForward());
        ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        add(kCopy, "复制", m_page->hasSelection());
        add(kSelectAll, "全选", true);
        ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        add(kRefresh, "刷新", true);
        const UINT chosen = static_cast<UINT>(
            ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hwnd, nullptr));
        ::DestroyMenu(menu);
        if (!m_page)
            return;  // the window went while the menu was open
        switch (chosen) {
        case kBack: History(true); break;
        case kForward: History(false); break;
        case kCopy: m_page->triggerAction(QWebEnginePage::Copy); break;
        case kSelectAll: m_page->triggerAction(QWebEnginePage::SelectAll); break;
        case kRefresh: m_page->triggerAction(QWebEnginePage::Reload); break;
        default: break;
        }
    }

    // From the page.
    bool OnNavigationRequest(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);
    void OnNewWindow(QWebEngineNewWindowRequest& request);
    void OnConsoleMessage(const QString& message);
    void ShowPageMessage(const QString& text) const
    {
        if (!m_silent && m_hwnd)
            ::MessageBoxA(m_hwnd, text.toUtf8().constData(), "网页消息", MB_OK | MB_ICONWARNING);
    }

private:
    ~BrowserControl() override = default;

    HRESULT Go(const QString& address, VARIANT* flags, VARIANT* postData, VARIANT* headers);
    HRESULT History(bool back)
    {
        if (!m_page)
            return RPC_E_DISCONNECTED;
        QWebEngineHistory* history = m_page->history();
        if (back ? !history->canGoBack() : !history->canGoForward())
            return E_FAIL;
        m_page->triggerAction(back ? QWebEnginePage::Back : QWebEnginePage::Forward);
        return S_OK;
    }
    static bool Supported(OLECMDID cmdID)
    {
        switch (cmdID) {
        case OLECMDID_SAVEAS:
        case OLECMDID_PRINT:
        case OLECMDID_CUT:
        case OLECMDID_COPY:
        case OLECMDID_PASTE:
        case OLECMDID_UNDO:
        case OLECMDID_REDO:
        case OLECMDID_SELECTALL:
        case OLECMDID_CLEARSELECTION:
        case OLECMDID_ZOOM:
        case OLECMDID_GETZOOMRANGE:
        case OLECMDID_REFRESH:
        case OLECMDID_STOP:
        case OLECMDID_OPTICAL_ZOOM:
            return true;
        default:
            return false;
        }
    }

    // Fires an event with the arguments (first argument first); the
    // control stays alive across the handlers, which may destroy the window.
    void Fire(DISPID dispid, EventArgs& args)
    {
        if (!m_hwnd)
            return;
        AddRef();
        std::vector<VARIANT> reversed(args.args.rbegin(), args.args.rend());
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        tidemark::com::FireControlEvent(m_hwnd, dispid, &params);
        Release();
    }
    VARIANT Self()
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_DISPATCH;
        v.pdispVal = static_cast<IWebBrowser2*>(this);  // borrowed for the event
        return v;
    }
    // BeforeNavigate2; true when a handler cancelled the navigation.
    bool FireBeforeNavigate(const QString& url, const QString& target, const QByteArray& post, const QString& headers);
    void FireText(DISPID dispid, const QString& text)
    {
        EventArgs args(1);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = ToBstr(text);
        args.values[0] = v;  // owned, cleared with the arguments
        args.Plain(0, v);
        Fire(dispid, args);
    }
    void FireUrlEvent(DISPID dispid, const QString& url)
    {
        EventArgs args(2);
        args.Plain(0, Self());
        args.Text(1, url);
        Fire(dispid, args);
    }
    void FireCommandState(long command, bool enabled)
    {
        EventArgs args(2);
        VARIANT c;
        VariantInit(&c);
        c.vt = VT_I4;
        c.lVal = command;
        VARIANT e;
        VariantInit(&e);
        e.vt = VT_BOOL;
        e.boolVal = enabled ? VARIANT_TRUE : VARIANT_FALSE;
        args.Plain(0, c);
        args.Plain(1, e);
        Fire(DISPID_COMMANDSTATECHANGE, args);
    }
    void OnLoading(const QWebEngineLoadingInfo& info);
    HRESULT SaveAs(const QString& path);
    HRESULT PrintToFile(const QString& path);

    HWND m_hwnd = nullptr;
    QPointer<QWebEngineView> m_view;
    QPointer<BrowserPage> m_page;
    bool m_busy = false;
    bool m_silent = false;
    bool m_offline = false;
    // The next main-frame navigation is one the program asked for and
    // reported itself.
    bool m_programNavigation = false;
    // The address the program asked for until the page reports its own.
    QString m_location;
    int m_zoomLevel = 2;
    bool m_rightPressed = false;
    const QString m_postToken;
};

// ---------------------------------------------------------------------------
// The page

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    return m_owner ? m_owner->OnNavigationRequest(url, type, isMainFrame) : false;
}

// New windows are decided when they are requested (OnNewWindow); a request
// left unanswered there opens nothing.
QWebEnginePage* BrowserPage::createWindow(WebWindowType) { return nullptr; }

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&)
{
    // Script errors of the page end here too: they are the page's business.
    if (m_owner)
        m_owner->OnConsoleMessage(message);
}

void BrowserPage::javaScriptAlert(const QUrl&, const QString& message)
{
    if (m_owner)
        m_owner->ShowPageMessage(message);
}

bool BrowserPage::javaScriptConfirm(const QUrl&, const QString&) { return false; }

bool BrowserPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) { return false; }

// ---------------------------------------------------------------------------
// Navigation

// A local file whose name the engine does not know as a page (a notice
// kept as "Notice.cfg", say) is shown as a page when its content is HTML,
// as the system's own browser placed such files by their content; true
// when it was loaded so.
static bool LoadLocalHtmlByContent(QWebEnginePage* page, const QUrl& url)
{
    if (!url.isLocalFile())
        return false;
    static const QStringList known = {
        QStringLiteral("htm"), QStringLiteral("html"), QStringLiteral("xhtml"), QStringLiteral("shtml"),
        QStringLiteral("mht"), QStringLiteral("mhtml"), QStringLiteral("txt"), QStringLiteral("xml"),
        QStringLiteral("svg"), QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("pdf"), QStringLiteral("css"),
        QStringLiteral("js"), QStringLiteral("json")};
    const QFileInfo info(url.toLocalFile());
    // The engine takes at most 2 MB of content this way.
    if (!info.isFile() || info.size() > 2 * 1024 * 1024 || known.contains(info.suffix().toLower()))
        return false;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const QByteArray head = bytes.left(1024).toLower();
    if (!head.contains("<html") && !head.contains("<!doctype html") && !head.contains("<body"))
        return false;
    page->setContent(bytes, QStringLiteral("text/html"), url);
    return true;
}

// Windows and Linux paths become file addresses; "about:" and addresses
// with a scheme stay; a bare host name is taken as an http address.
QUrl AddressToUrl(const QString& address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    const bool drivePath = text.size() > 2 && text[1] == QLatin1Char(':') && text[0].isLetter() &&
                           (text[2] == QLatin1Char('\\') || text[2] == QLatin1Char('/'));
    if (drivePath || text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1String("\\\\")))
        return QUrl::fromLocalFile(QString::fromStdString(ToNativePath(text.toStdString())));
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1)
        return url;
    if (!text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char(':'))) {
        const QUrl web(QStringLiteral("http://") + text, QUrl::StrictMode);
        if (web.isValid() && !web.host().isEmpty())
            return web;
    }
    return {};
}

// A variant that may be passed by reference, as a plain copy.
bool Plain(const VARIANT* in, VARIANT& out)
{
    VariantInit(&out);
    return in && SUCCEEDED(VariantCopyInd(&out, in)) && out.vt != VT_EMPTY && out.vt != VT_NULL;
}

HRESULT BrowserControl::Go(const QString& address, VARIANT* flags, VARIANT* postData, VARIANT* headers)
{
    KeepAlive alive(this);
    if (!m_page)
        return RPC_E_DISCONNECTED;
    QByteArray post;
    VARIANT value;
    if (Plain(postData, value)) {
        if (value.vt == (VT_ARRAY | VT_UI1) && value.parray) {
            LONG low = 0;
            LONG high = -1;
            SafeArrayGetLBound(value.parray, 1, &low);
            SafeArrayGetUBound(value.parray, 1, &high);
            void* data = nullptr;
            SafeArrayAccessData(value.parray, &data);
            post = QByteArray(static_cast<const char*>(data), high - low + 1);
            SafeArrayUnaccessData(value.parray);
        } else if (value.vt == VT_BSTR) {
            post = ToQString(value.bstrVal).toUtf8();
        }
    }
    VariantClear(&value);
    QString headerText;
    if (Plain(headers, value) && value.vt == VT_BSTR)
        headerText = ToQString(value.bstrVal);
    VariantClear(&value);
    Plain(flags, value);  // history and cache flags: the engine keeps its own
    VariantClear(&value);

    if (FireBeforeNavigate(address, QString(), post, headerText))
        return S_OK;
    if (!m_page)
        return RPC_E_DISCONNECTED;  // a handler closed the window
    const QUrl url = AddressToUrl(address);
    if (!url.isValid()) {
        EventArgs args(5);
        args.Plain(0, Self());
        args.Text(1, address);
        args.Text(2, QString());
        VARIANT status;
        VariantInit(&status);
        status.vt = VT_I4;
        status.lVal = INET_E_INVALID_URL;
        args.ByRef(3, status);
        VARIANT cancel;
        VariantInit(&cancel);
        VARIANT_BOOL cancelled = VARIANT_FALSE;
        cancel.vt = VT_BYREF | VT_BOOL;
        cancel.pboolVal = &cancelled;
        args.Plain(4, cancel);
        Fire(DISPID_NAVIGATEERROR, args);
        return E_INVALIDARG;
    }
    m_programNavigation = true;
    m_location = url.toString();
    if (post.isEmpty() && headerText.isEmpty()) {
        if (!LoadLocalHtmlByContent(m_page, url))
            m_page->load(url);
        return S_OK;
    }
    QWebEngineHttpRequest request(url, post.isEmpty() ? QWebEngineHttpRequest::Get : QWebEngineHttpRequest::Post);
    if (!post.isEmpty())
        request.setPostData(post);
    for (const QString& line : headerText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            request.setHeader(line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toUtf8());
    }
    if (!post.isEmpty() && !request.hasHeader("Content-Type"))
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    m_page->load(request);
    return S_OK;
}

bool BrowserControl::FireBeforeNavigate(const QString& url, const QString& target, const QByteArray& post,
                                        const QString& headers)
{
    EventArgs args(7);
    args.Plain(0, Self());
    args.Text(1, url);
    VARIANT flags;
    VariantInit(&flags);
    flags.vt = VT_I4;
    args.ByRef(2, flags);
    args.Text(3, target);
    VARIANT data;
    VariantInit(&data);
    if (!post.isEmpty()) {
        data.vt = VT_ARRAY | VT_UI1;
        data.parray = tidemark::com::ByteArray(post.constData(), static_cast<size_t>(post.size()));
    }
    args.ByRef(4, data);
    args.Text(5, headers);
    VARIANT_BOOL cancelled = VARIANT_FALSE;
    VARIANT cancel;
    VariantInit(&cancel);
    cancel.vt = VT_BYREF | VT_BOOL;
    cancel.pboolVal = &cancelled;
    args.Plain(6, cancel);
    Fire(DISPID_BEFORENAVIGATE2, args);
    return cancelled != VARIANT_FALSE;
}

bool BrowserControl::OnNavigationRequest(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    KeepAlive alive(this);
    if (type == QWebEnginePage::NavigationTypeRedirect)
        return true;  // the server's answer to a navigation already reported
    if (isMainFrame && m_programNavigation && type == QWebEnginePage::NavigationTypeTyped) {
        m_programNavigation = false;
        return true;
    }
    const bool cancelled = FireBeforeNavigate(url.toString(), isMainFrame ? QString() : QStringLiteral("_frame"), {}, {});
    if (!cancelled && isMainFrame)
        m_location.clear();
    return !cancelled;
}

void BrowserControl::OnNewWindow(QWebEngineNewWindowRequest& request)
{
    KeepAlive alive(this);
    EventArgs args(2);
    IDispatch* target = nullptr;
    VARIANT where;
    VariantInit(&where);
    where.vt = VT_BYREF | VT_DISPATCH;
    where.ppdispVal = &target;
    args.Plain(0, where);
    VARIANT_BOOL cancelled = VARIANT_FALSE;
    VARIANT cancel;
    VariantInit(&cancel);
    cancel.vt = VT_BYREF | VT_BOOL;
    cancel.pboolVal = &cancelled;
    args.Plain(1, cancel);
    Fire(DISPID_NEWWINDOW2, args);
    QWebEnginePage* other = nullptr;
    if (target) {
        // The handler named another browser control to open the page in.
        IWebBrowser2* browser = nullptr;
        if (SUCCEEDED(target->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)))) {
            if (auto* control = dynamic_cast<BrowserControl*>(browser); control && control != this)
                other = control->Page();
            browser->Release();
        }
        target->Release();
    }
    if (cancelled || !m_page)
        return;
    if (other)
        request.openIn(other);
    else
        m_page->load(request.requestedUrl());  // no other window: the page opens here, reported as it goes
}

void BrowserControl::OnConsoleMessage(const QString& message)
{
    if (!message.startsWith(m_postToken))
        return;
    KeepAlive alive(this);
    // A form posted by the page: reported with its data, then sent by us.
    const QJsonObject form = QJsonDocument::fromJson(message.mid(m_postToken.size()).toUtf8()).object();
    const QUrl url = m_page ? m_page->url().resolved(QUrl(form.value(QStringLiteral("url")).toString())) : QUrl();
    const QByteArray post = form.value(QStringLiteral("data")).toString().toUtf8();
    const QString headers = QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n");
    if (!m_page || !url.isValid())
        return;
    if (FireBeforeNavigate(url.toString(), form.value(QStringLiteral("target")).toString(), post, headers))
        return;
    if (!m_page)
        return;
    QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
    request.setPostData(post);
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    m_programNavigation = true;
    m_page->load(request);
}

void BrowserControl::OnLoading(const QWebEngineLoadingInfo& info)
{
    KeepAlive alive(this);
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_busy = true;
        {
            EventArgs none(0);
            Fire(DISPID_DOWNLOADBEGIN, none);
        }
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus: {
        m_busy = false;
        EventArgs none(0);
        Fire(DISPID_DOWNLOADCOMPLETE, none);
        return;
    }
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        if (info.isErrorPage())
            return;
        m_busy = false;
        m_location.clear();
        {
            EventArgs none(0);
            Fire(DISPID_DOWNLOADCOMPLETE, none);
        }
        FireUrlEvent(DISPID_NAVIGATECOMPLETE2, info.url().toString());
        FireUrlEvent(DISPID_DOCUMENTCOMPLETE, info.url().toString());
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus: {
        m_busy = false;
        {
            EventArgs none(0);
            Fire(DISPID_DOWNLOADCOMPLETE, none);
        }
        LONG status = INET_E_DOWNLOAD_FAILURE;
        switch (info.errorDomain()) {
        case QWebEngineLoadingInfo::HttpStatusCodeDomain:
            status = info.errorCode();
            break;
        case QWebEngineLoadingInfo::ConnectionErrorDomain:
            status = INET_E_CANNOT_CONNECT;
            break;
        case QWebEngineLoadingInfo::CertificateErrorDomain:
            status = INET_E_INVALID_CERTIFICATE;
            break;
        default:
            break;
        }
        EventArgs args(5);
        args.Plain(0, Self());
        args.Text(1, info.url().toString());
        args.Text(2, QString());
        VARIANT code;
        VariantInit(&code);
        code.vt = VT_I4;
        code.lVal = status;
        args.ByRef(3, code);
        VARIANT_BOOL cancelled = VARIANT_FALSE;
        VARIANT cancel;
        VariantInit(&cancel);
        cancel.vt = VT_BYREF | VT_BOOL;
        cancel.pboolVal = &cancelled;
        args.Plain(4, cancel);
        Fire(DISPID_NAVIGATEERROR, args);
        FireUrlEvent(DISPID_DOCUMENTCOMPLETE, info.url().toString());
        break;
    }
    }
    if (m_page) {
        FireCommandState(CSC_NAVIGATEBACK, m_page && m_page->history()->canGoBack());
        FireCommandState(CSC_NAVIGATEFORWARD, m_page && m_page->history()->canGoForward());
    }
}

// ---------------------------------------------------------------------------
// Commands

HRESULT BrowserControl::ExecWB(OLECMDID cmdID, OLECMDEXECOPT, VARIANT* pvaIn, VARIANT* pvaOut)
{
    KeepAlive alive(this);
    if (!m_page)
        return RPC_E_DISCONNECTED;
    VARIANT in;
    const bool hasIn = Plain(pvaIn, in);
    auto number = [&](LONG& out) {
        VARIANT n;
        VariantInit(&n);
        if (!hasIn || FAILED(VariantChangeType(&n, &in, 0, VT_I4)))
            return false;
        out = n.lVal;
        return true;
    };
    auto text = [&]() { return hasIn && in.vt == VT_BSTR ? ToQString(in.bstrVal) : QString(); };
    auto answer = [&](LONG value) {
        if (pvaOut) {
            VariantClear(pvaOut);
            pvaOut->vt = VT_I4;
            pvaOut->lVal = value;
        }
    };
    HRESULT hr = S_OK;
    LONG value = 0;
    switch (cmdID) {
    case OLECMDID_ZOOM:
        if (hasIn) {
            if (!number(value) || value < 0 || value > 4) {
                hr = E_INVALIDARG;
                break;
            }
            m_zoomLevel = value;
            m_page->setZoomFactor(kZoomLevels[value]);
        }
        answer(m_zoomLevel);
        break;
    case OLECMDID_OPTICAL_ZOOM:
        if (hasIn) {
            if (!number(value) || value < 10 || value > 1000) {
                hr = E_INVALIDARG;
                break;
            }
            m_page->setZoomFactor(value / 100.0);
        }
        answer(static_cast<LONG>(m_page->zoomFactor() * 100 + 0.5));
        break;
    case OLECMDID_GETZOOMRANGE:
        answer(MAKELONG(0, 4));
        break;
    case OLECMDID_SAVEAS:
        hr = text().isEmpty() ? E_INVALIDARG : SaveAs(text());
        break;
    case OLECMDID_PRINT:
        hr = text().isEmpty() ? E_INVALIDARG : PrintToFile(text());
        break;
    case OLECMDID_REFRESH: m_page->triggerAction(QWebEnginePage::Reload); break;
    case OLECMDID_STOP: m_page->triggerAction(QWebEnginePage::Stop); break;
    case OLECMDID_CUT: m_page->triggerAction(QWebEnginePage::Cut); break;
    case OLECMDID_COPY: m_page->triggerAction(QWebEnginePage::Copy); break;
    case OLECMDID_PASTE: m_page->triggerAction(QWebEnginePage::Paste); break;
    case OLECMDID_UNDO: m_page->triggerAction(QWebEnginePage::Undo); break;
    case OLECMDID_REDO: m_page->triggerAction(QWebEnginePage::Redo); break;
    case OLECMDID_SELECTALL: m_page->triggerAction(QWebEnginePage::SelectAll); break;
    case OLECMDID_CLEARSELECTION: m_page->triggerAction(QWebEnginePage::Unselect); break;
    default: hr = OLECMDERR_E_NOTSUPPORTED; break;
    }
    VariantClear(&in);
    return hr;
}

// The page as it is now (its markup, scripts' changes included), UTF-8.
HRESULT BrowserControl::SaveAs(const QString& path)
{
    const ScriptAnswer answer = RunScript(
        m_page, QStringLiteral("(document.doctype ? '<!DOCTYPE ' + document.doctype.name + '>\\n' : '') + "
                               "document.documentElement.outerHTML"));
    if (FAILED(answer.hr))
        return answer.hr;
    const QByteArray bytes = answer.value.toString().toUtf8();
    if (!ReplaceFileContent(path.toStdString().c_str(), bytes.constData(), static_cast<size_t>(bytes.size())))
        return ::GetLastError() == ERROR_DISK_FULL ? STG_E_WRITEFAULT : STG_E_ACCESSDENIED;
    return S_OK;
}

// Printing goes to a PDF file named by the caller; the wait for it is bounded.
HRESULT BrowserControl::PrintToFile(const QString& path)
{
    struct State {
        bool done = false;
        bool ok = false;
        QPointer<QEventLoop> loop;
    };
    auto state = std::make_shared<State>();
    const QString file = QString::fromStdString(ToNativePath(path.toStdString()));
    QEventLoop loop;
    state->loop = &loop;
    QPointer<QWebEnginePage> page(m_page.data());
    QObject::connect(page, &QWebEnginePage::pdfPrintingFinished, &loop, [state](const QString&, bool ok) {
        state->done = true;
        state->ok = ok;
        if (state->loop)
            state->loop->quit();
    });
    QObject::connect(page, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(ScriptTimeout());
    page->printToPdf(file);
    if (!state->done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    state->loop = nullptr;
    if (!state->done)
        return page ? RPC_E_TIMEOUT : RPC_E_DISCONNECTED;
    return state->ok ? S_OK : STG_E_WRITEFAULT;
}

// ---------------------------------------------------------------------------
// The window

std::map<HWND, BrowserControl*>& Controls()
{
    static auto* controls = new std::map<HWND, BrowserControl*>;  // GUI thread only
    return *controls;
}

// Forms that post are reported before they go (with their data), and then
// sent by the control; the page's own submit handlers run first.
QString PostWatcherScript(const QString& token)
{
    const QString tokenJson = QString::fromUtf8(QJsonDocument(QJsonArray{token}).toJson(QJsonDocument::Compact));
    return QStringLiteral(R"((function () {
  var token = %1[0];
  window.addEventListener('submit', function (ev) {
    var form = ev.target;
    if (ev.defaultPrevented || !form || String(form.method).toLowerCase() !== 'post') return;
    ev.preventDefault();
    var data = new URLSearchParams(new FormData(form));
    if (ev.submitter && ev.submitter.name) data.append(ev.submitter.name, ev.submitter.value);
    console.log(token + JSON.stringify({url: form.action, target: form.target, data: data.toString()}));
  }, false);
})();)")
        .arg(tokenJson);
}

// Whether the context draws on the processor: a software rasteriser
// ("llvmpipe", "softpipe", "swrast", "Software Rasterizer").
bool IsSoftwareRasteriser(QOpenGLContext& shared)
{
    QOpenGLContext context;
    context.setShareContext(&shared);
    context.setFormat(shared.format());
    QOffscreenSurface surface;
    surface.setFormat(shared.format());
    surface.create();
    if (!context.create() || !surface.isValid() || !context.makeCurrent(&surface))
        return false;
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray renderer = QByteArray(name ? name : "").toLower();
    context.doneCurrent();
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "software"})
        if (renderer.contains(software))
            return true;
    return false;
}

// The view draws through Qt Quick, which by default composes the whole
// window with OpenGL; where the display has none (Qt then makes no shared
// context) that composition fails and the next paint of the window crashes
// inside Qt. Quick's software renderer draws into the window's own image
// instead, and the engine renders without the graphics processor. Where the
// OpenGL is itself a software rasteriser the composition costs the whole
// window on the processor at every screen update of the main window (a
// live board repaints all the time), so the software renderer, which
// updates only what changed, is taken there too. Decided once, before the
// first view.
void ChooseRenderer()
{
    static const bool chosen = [] {
        QOpenGLContext* shared = QOpenGLContext::globalShareContext();
        // Made here, not at start-up (see PlaceShareContext).
        if (shared && !shared->isValid())
            shared->create();
        if (!shared || !shared->isValid() || IsSoftwareRasteriser(*shared))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    (void)chosen;
}

void BrowserControl::Attach(HWND hWnd)
{
    m_hwnd = hWnd;
    ChooseRenderer();
    static const bool handlersInstalled = [] {
        static auto* handler = new LinkSchemeHandler;  // lives as long as the profile
        for (const char* scheme : kLinkSchemes)
            QWebEngineProfile::defaultProfile()->installUrlSchemeHandler(scheme, handler);
        return true;
    }();
    (void)handlersInstalled;
    auto* view = new QWebEngineView;
    auto* page = new BrowserPage(this, view);
    QWebEngineScript watcher;
    watcher.setName(QStringLiteral("tidemark-post-watcher"));
    watcher.setInjectionPoint(QWebEngineScript::DocumentCreation);
    watcher.setWorldId(kFacadeWorld);
    watcher.setRunsOnSubFrames(true);
    watcher.setSourceCode(PostWatcherScript(m_postToken));
    page->scripts().insert(watcher);
    view->setPage(page);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view = view;
    m_page = page;
    QObject::connect(page, &QWebEnginePage::loadingChanged, view, [this](const QWebEngineLoadingInfo& info) { OnLoading(info); });
    QObject::connect(page, &QWebEnginePage::newWindowRequested, view,
                     [this](QWebEngineNewWindowRequest& request) { OnNewWindow(request); });
    QObject::connect(page, &QWebEnginePage::titleChanged, view, [this](const QString& title) { FireText(DISPID_TITLECHANGE, title); });
    QObject::connect(page, &QWebEnginePage::linkHovered, view, [this](const QString& url) { FireText(DISPID_STATUSTEXTCHANGE, url); });
    // A changed selection changes what the editing commands show (an editor's tool bar follows it).
    QObject::connect(page, &QWebEnginePage::selectionChanged, view, [this] { FireCommandState(CSC_UPDATECOMMANDS, true); });
    QObject::connect(page, &QWebEnginePage::loadProgress, view, [this](int progress) {
        EventArgs args(2);
        VARIANT now;
        VariantInit(&now);
        now.vt = VT_I4;
        now.lVal = progress;
        VARIANT most = now;
        most.lVal = 100;
        args.Plain(0, now);
        args.Plain(1, most);
        Fire(DISPID_PROGRESSCHANGE, args);
    });
    tidemark::window::HostWidget(hWnd, view);
}

void BrowserControl::Detach()
{
    // The view goes later (deleteLater); nothing of it reaches this object again.
    if (m_page && m_view)
        QObject::disconnect(m_page, nullptr, m_view, nullptr);
    if (m_page)
        m_page->Disown();
    m_page = nullptr;
    m_view = nullptr;  // the display deletes the widget with the window
    m_hwnd = nullptr;
}

LRESULT CALLBACK BrowserWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* control = static_cast<BrowserControl*>(cs->lpCreateParams);
        if (!control)
            return FALSE;
        Controls()[hWnd] = control;
        control->Attach(hWnd);
        break;
    }
    case WM_ERASEBKGND:
        return 1;  // the page covers the whole client area
    case WM_GETDLGCODE: {
        // In a dialog the page takes the arrows, the characters and Enter (a
        // new line of an editor or a text area); Tab and Esc stay the dialog's.
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        const bool enter = msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
                           (msg->wParam == VK_RETURN || msg->wParam == '\r');
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (enter ? DLGC_WANTALLKEYS : 0);
    }
    // A right click that its window did not keep for itself asks for the
    // context menu, and the menu asked for is the browser's own.
    case WM_RBUTTONDOWN:
        if (auto it = Controls().find(hWnd); it != Controls().end())
            it->second->RightPressed();
        return 0;
    case WM_RBUTTONUP:
        if (auto it = Controls().find(hWnd); it != Controls().end() && it->second->TakeRightPress()) {
            POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ::ClientToScreen(hWnd, &at);
            ::SendMessageA(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(at.x, at.y));
        }
        return 0;
    case WM_CONTEXTMENU:
        if (auto it = Controls().find(hWnd); it != Controls().end()) {
            POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            it->second->ShowOwnMenu(at);
        }
        return 0;
    case WM_NCDESTROY: {
        auto it = Controls().find(hWnd);
        if (it != Controls().end()) {
            it->second->Detach();
            Controls().erase(it);
        }
        break;  // the control site lets the object go after this
    }
    default:
        break;
    }
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

HWND CreateBrowserWindow(const CREATESTRUCTA& cs, IUnknown** control)
{
    if (!QCoreApplication::instance())
        return nullptr;
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = BrowserWindowProc;
        wc.lpszClassName = kWindowClass;
        return ::RegisterClassA(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    auto* browser = new BrowserControl;
    HWND hWnd = ::CreateWindowExA(cs.dwExStyle, kWindowClass, cs.lpszName, static_cast<DWORD>(cs.style) | WS_CHILD,
                                  cs.x, cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, nullptr, browser);
    if (!hWnd) {
        browser->Release();
        return nullptr;
    }
    *control = static_cast<IWebBrowser2*>(browser);
    return hWnd;
}

// The link words are registered as the library loads, before any engine
// object exists (the engine takes no schemes after its first profile).
const bool g_registered = [] {
    for (const char* name : kLinkSchemes) {
        QWebEngineUrlScheme scheme(name);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
    return true;
}();

}  // namespace
}  // namespace tidemark::web::detail

namespace tidemark::web::detail {
namespace {

bool BrowserControl::IsTextFieldFocused()
{
    QWidget* content = m_view ? m_view->focusProxy() : nullptr;
    if (!content)
        return false;
    // The engine opens its input method for an editable focus; a password
    // field keeps it closed but says that it hides its text.
    if (content->inputMethodQuery(Qt::ImEnabled).toBool())
        return true;
    return (content->inputMethodQuery(Qt::ImHints).toInt() & Qt::ImhHiddenText) != 0;
}

HRESULT BrowserControl::SetPageScripts(bool enabled)
{
    QWebEnginePage* page = m_page;
    if (!page)
        return RPC_E_DISCONNECTED;
    // The page's scripts stay on for the document facade, whose world needs
    // them; what makes markup live is disarmed instead: incoming markup
    // loses its handlers and script addresses (the facade's clean), in
    // every document the page shows from now on.
    const QString name = QStringLiteral("tidemark-inert");
    for (const QWebEngineScript& script : page->scripts().find(name))
        page->scripts().remove(script);
    const QString source = enabled ? QStringLiteral("window.__tidemarkInert = false;") : QStringLiteral("window.__tidemarkInert = true;");
    if (!enabled) {
        QWebEngineScript inert;
        inert.setName(name);
        inert.setInjectionPoint(QWebEngineScript::DocumentCreation);
        inert.setWorldId(kFacadeWorld);
        inert.setRunsOnSubFrames(true);
        inert.setSourceCode(source);
        page->scripts().insert(inert);
    }
    RunScript(page, source);
    return S_OK;
}

}  // namespace
}  // namespace tidemark::web::detail

extern "C" __attribute__((visibility("default"))) HWND TidemarkCreateBrowserWindow(const CREATESTRUCTA* cs,
                                                                                    IUnknown** control)
{
    static_assert(std::is_same_v<decltype(&TidemarkCreateBrowserWindow), tidemark::web::detail::EngineEntry>);
    if (!cs || !control)
        return nullptr;
    return tidemark::web::detail::CreateBrowserWindow(*cs, control);
}
