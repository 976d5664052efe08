// From the keystroke that picks a stock to the painted technical-analysis
// page (page frame, local data server, about 2,000 day bars, MA and MACD),
// against the plain read of the same day bars from the data files.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "bench/BenchDayBarRoot.h"
#include "comm/Packet.h"
#include "comm/local/MarketIntradayFile.h"
#include "comm/local/QKDisk.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/CutTechAnalysis.h"
#include "frames/ChildFrame.h"
#include "frames/ProgramData.h"
#include "platform/testing/Window.h"
#include "platform/window/WinApp.h"
#include "pages/PageFrameBase.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "views/ViewQuote.h"

namespace {

namespace tt = tidemark::testing;

// The application object is built on the first call, which ChartPage makes before it creates any
// window.
CWinApp& App()
{
    static CWinApp app("ChartPageBench");
    return app;
}

// Main frame whose handle is given to OpenLocalDataServer. It keeps nothing of a data message
// itself: OnCommData passes it on to the active MDI child and returns that page's result, or 0
// while no page is active.
class CBenchMainWindow : public CMDIFrameWnd {
public:
    LRESULT OnCommData(WPARAM wParam, LPARAM lParam)
    {
        CMDIChildWnd* page = MDIGetActive();
        return page ? page->SendMessage(RWM_PYM_COMM_DATA, wParam, lParam) : 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBenchMainWindow, CMDIFrameWnd)
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
END_MESSAGE_MAP()

// The page, opened once for the program on a data root of eight years of day bars.
CViewQuote* ChartPage()
{
    // The lambda runs on the first call only, so whichever benchmark starts first pays for the
    // set-up, outside its timed loop.
    static CViewQuote* page = [] {
        App();
        bench::GenerateDayBarRoot(6, 8);
        // Intraday files and market tables are dropped after the root is generated and before
        // InitDefaults, so the page does not open on tables held from earlier.
        CloseAllIntradayFiles();
        FreeAllMarkets();
        GetPublicData()->InitDefaults();
        RegisterChartPanes();
        auto* main = new CBenchMainWindow;
        main->Create(nullptr, "Tidemark", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 1000, 700));
        App().m_pMainWnd = main;
        auto* chart = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CChildFrame),
                                              RUNTIME_CLASS(CViewQuote));
        // The id registered here must be the one OpenPageByTemplateId is given below, -1 in both
        // places.
        RegisterTemplateId(-1, chart);
        CPageFrameBase* frame = OpenPageByTemplateId(-1, TRUE);
        if (!frame)
            std::abort();
        if (IsProgramDataInitialised())
            OpenLocalDataServer(main->m_hWnd);
        frame->MDIMaximize();
        // Handles the messages left by opening and maximising the page, so they are not counted in
        // the first timed keystroke.
        tt::DrainMessages();
        return dynamic_cast<CViewQuote*>(frame->GetActiveView());
    }();
    return page;
}

void BM_KeystrokeToPaintedChartPage(benchmark::State& state)
{
    CViewQuote* page = ChartPage();
    static const char* const codes[] = {"600000", "600519"};
    int turn = 0;
    int bars = 0;
    for (auto _ : state) {
        // Alternating the two codes makes each iteration switch stocks: turn 0 asks for 600000,
        // turn 1 for 600519, turn 2 for 600000 again.
        ShortcutCodeText() = codes[turn++ % 2];
        page->HandleKeyDown(VK_RETURN, 1, 0);
        tt::DrainMessages();
        // Paints what is still invalid now, inside the timed iteration, instead of leaving it for
        // a later message.
        page->UpdateWindow();
        // The pane is fetched again after each switch rather than kept across iterations. The
        // counter shows the last iteration's bar count, and 0 means that no chart data was there.
        auto* pane = dynamic_cast<CCutTechAnalysis*>(page->GetCurrentPane());
        bars = pane && pane->MainData() ? pane->MainData()->BarCount() : 0;
    }
    state.counters["bars"] = bars;
}
BENCHMARK(BM_KeystrokeToPaintedChartPage)->Unit(benchmark::kMillisecond);

void BM_PlainReadOfTheSameDayBars(benchmark::State& state)
{
    // Called for its set-up alone: the stock lookup and the disk read below need the generated
    // root.
    ChartPage();
    CStockInfo* stock = FindStock("600000", 0, 1, FALSE);
    RECT rect{0, 0, 1000, 700};
    CCutTechAnalysis pane(&rect, nullptr, stock, 3, 6);
    short length = 0;
    CStockInfo* asked = stock;
    // The request is built once, outside the timing, and its size comes back in length. The loop
    // only reads these same bytes, so the packet is freed after the last iteration.
    auto* request = static_cast<uint8_t*>(pane.MakeRequest(&asked, 1, &length, 0, nullptr, nullptr, nullptr));
    int bars = 0;
    for (auto _ : state) {
        CQKDisk disk;
        KLineBuffer* read = disk.ReadKLine(request, length, 1, 0);
        bars = read ? read->m_nCount : 0;
        benchmark::DoNotOptimize(read);
    }
    FreeRequestPacket(request);
    state.counters["bars"] = bars;
}
BENCHMARK(BM_PlainReadOfTheSameDayBars)->Unit(benchmark::kMillisecond);

}  // namespace
