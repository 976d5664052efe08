// The linked side of the browser control: the control class, what the
// engine needs settled before the application object exists, and the
// functions of WebBrowser.h and HtmlEditing.h. The engine itself (Qt
// WebEngine and what it pulls in, a hundred megabytes of libraries to map
// and relocate) is a library of its own, loaded when the first control is
// made, so a program that shows no page neither loads nor starts it.

#include "platform/base/CompanionLibrary.h"
#include "platform/web/HtmlDocument.h"
#include "platform/web/HtmlEditing.h"
#include "platform/web/WebBrowser.h"
#include "platform/web/detail/EngineInterfaces.h"
#include "platform/window/ControlSite.h"

// After the layer's headers, whose APIENTRY the GL header then leaves alone.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

// Qt's setter of the context every other shares; exported, though not in its public headers.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace tidemark::web {
namespace {
int g_timeout = 10000;
}
void SetScriptTimeout(int milliseconds) { g_timeout = milliseconds > 0 ? milliseconds : 10000; }
int ScriptTimeout() { return g_timeout; }
}  // namespace tidemark::web

namespace tidemark::web::detail {
namespace {

// Loaded once, by the first control, from beside the platform layer (the
// build's folder, or an installation's lib/); null (said once on the error
// stream) when the library or the engine's own libraries are missing.
EngineEntry Engine()
{
    static const auto entry = reinterpret_cast<EngineEntry>(tidemark::base::CompanionEntry(kEngineFile, kEngineEntry));
    return entry;
}

HWND CreateBrowserWindow(const CREATESTRUCTA& cs, IUnknown** control)
{
    // Views need the application object; without one the engine stays unloaded.
    if (!QCoreApplication::instance())
        return nullptr;
    const EngineEntry create = Engine();
    return create ? create(&cs, control) : nullptr;
}

// The engine shares one graphics context among its views, and wants it set
// before the application object exists, which a library linked into the
// program precedes. Made there, it would load the system's GL driver (often
// a software rasteriser, slow to load) for a program that may never show a
// page: one set in its place but not yet made lets the application skip
// making its own, and the first view makes it. Only a GUI application has
// contexts.
void PlaceShareContext()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || QOpenGLContext::globalShareContext())
        return;
    static QOpenGLContext* placed = nullptr;
    placed = new QOpenGLContext;
    placed->setFormat(QSurfaceFormat::defaultFormat());
    qt_gl_set_global_share_context(placed);
    qAddPostRoutine([] {
        qt_gl_set_global_share_context(nullptr);
        delete placed;
        placed = nullptr;
    });
}

const bool g_registered = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qAddPreRoutine(&PlaceShareContext);
    tidemark::com::RegisterControlClass(CLSID_WebBrowser, &CreateBrowserWindow);
    return true;
}();

// The control's own side, when the object is one of this library's controls.
template <typename Call>
auto WithControl(IWebBrowser2* browser, Call call, decltype(call(nullptr)) otherwise)
{
    IBrowserControlOwn* own = nullptr;
    if (!browser || FAILED(browser->QueryInterface(IID_IBrowserControlOwn, reinterpret_cast<void**>(&own))) || !own)
        return otherwise;
    const auto result = call(own);
    own->Release();
    return result;
}

template <typename T>
HRESULT QueryDocument(IHTMLDocument2* document, REFIID iid, T** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!document)
        return E_INVALIDARG;
    return document->QueryInterface(iid, reinterpret_cast<void**>(out));
}

}  // namespace
}  // namespace tidemark::web::detail

namespace tidemark::web {

HRESULT LoadHtml(IWebBrowser2* browser, const char* html, const char* baseUrl)
{
    if (!html)
        return E_INVALIDARG;
    return detail::WithControl(
        browser, [&](detail::IBrowserControlOwn* own) { return own->LoadHtml(html, baseUrl); }, E_INVALIDARG);
}

bool IsTextFieldFocused(IWebBrowser2* browser)
{
    return detail::WithControl(browser, [](detail::IBrowserControlOwn* own) { return own->IsTextFieldFocused(); }, false);
}

HRESULT SetPageScripts(IWebBrowser2* browser, bool enabled)
{
    return detail::WithControl(
        browser, [enabled](detail::IBrowserControlOwn* own) { return own->SetPageScripts(enabled); }, E_INVALIDARG);
}

HRESULT GetSelection(IHTMLDocument2* document, IHTMLSelectionObject** selection)
{
    return detail::QueryDocument(document, detail::IID_SelectionOfDocument, selection);
}

HRESULT GetStyleSheets(IHTMLDocument2* document, IHTMLStyleSheetsCollection** sheets)
{
    return detail::QueryDocument(document, detail::IID_SheetsOfDocument, sheets);
}

HRESULT CreateBodyRange(IHTMLDocument2* document, IHTMLTxtRange** range)
{
    return detail::QueryDocument(document, detail::IID_BodyRangeOfDocument, range);
}

}  // namespace tidemark::web
