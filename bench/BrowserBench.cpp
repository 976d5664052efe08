// The HTML document facade's synchronous calls: each one runs a script in
// the page and waits for it in a nested loop. One property read, and taking
// a collection of a page with many elements (the handles the facade keeps).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/base/BStr.h"
#include "platform/frame/FrameWnd.h"
#include "platform/web/HtmlView.h"
#include "platform/window/WinApp.h"

namespace {

const bool g_sandboxDecided = [] {
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

class CBenchApp : public CWinApp {
public:
    CBenchApp() : CWinApp("BrowserBench") {}
};

class CLoadedView : public CHtmlView {
public:
    bool complete = false;
    void OnDocumentComplete(LPCSTR) override { complete = true; }
};

// A frame with a view showing the page; null when the page did not load.
IHTMLDocument3* LoadPage(const std::string& html)
{
    static CBenchApp app;
    AfxWinInit();
    static CFrameWnd* frame = nullptr;
    if (frame)
        frame->DestroyWindow();
    frame = new CFrameWnd;
    frame->Create(nullptr, "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 480), nullptr, nullptr);
    auto* view = new CLoadedView;
    view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), frame, AFX_IDW_PANE_FIRST);
    view->LoadFromString(html.c_str());
    // The page completes through the engine's events: a timer wakes the
    // loop to look (bounded: a minute).
    const UINT_PTR tick = ::SetTimer(nullptr, 0, 5, nullptr);
    MSG msg;
    for (int i = 0; i < 12000 && !view->complete && ::GetMessageA(&msg, nullptr, 0, 0); ++i) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    ::KillTimer(nullptr, tick);
    IDispatch* disp = view->GetHtmlDocument();
    IHTMLDocument3* doc = nullptr;
    if (disp) {
        disp->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&doc));
        disp->Release();
    }
    return doc;
}

void BM_FacadePropertyRead(benchmark::State& state)
{
    IHTMLDocument3* doc = LoadPage("<html><body><p id=price>10.50</p></body></html>");
    IHTMLElement* price = nullptr;
    if (!doc || FAILED(doc->getElementById(_bstr_t("price").GetBSTR(), &price)) || !price) {
        state.SkipWithError("the page did not load");
        return;
    }
    for (auto _ : state) {
        BSTR text = nullptr;
        price->get_innerText(&text);
        benchmark::DoNotOptimize(text);
        SysFreeString(text);
    }
    price->Release();
    doc->Release();
}
BENCHMARK(BM_FacadePropertyRead)->Unit(benchmark::kMicrosecond);

void BM_FacadeCollection(benchmark::State& state)
{
    std::string html = "<html><body><table>";
    for (int i = 0; i < state.range(0); ++i)
        html += "<tr><td>" + std::to_string(i) + "</td></tr>";
    html += "</table></body></html>";
    IHTMLDocument3* doc = LoadPage(html);
    if (!doc) {
        state.SkipWithError("the page did not load");
        return;
    }
    for (auto _ : state) {
        IHTMLElementCollection* cells = nullptr;
        doc->getElementsByTagName(_bstr_t("td").GetBSTR(), &cells);
        LONG count = 0;
        if (cells) {
            cells->get_length(&count);
            cells->Release();
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    doc->Release();
}
BENCHMARK(BM_FacadeCollection)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
