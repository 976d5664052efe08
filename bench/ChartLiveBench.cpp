// The technical-analysis pane under live quotes: a pushed quote applied to
// a 2,000-bar day chart with MA, VOL and MACD (the system formulas of a new
// data root, compiled with the real built-ins) and the pane repainted, against
// updating only the last bar and its MA, VOL and MACD values by hand;
// scrolling the pane's figures by one bar with the repaint; and opening a
// chart against its first pushed quote.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/datagen/SystemFormulas.h"
#include "core/HostAlloc.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/CutTechAnalysis.h"
#include "formula/builtins/BuiltinRegistry.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"
#include "bench/ChartBenchFixture.h"
#include "tests/draw/panes/PaneFixtures.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 900;
constexpr int kBars = 2000;
constexpr RECT kPaneRect{0, 0, kWidth, kHeight};

// The engine's tables holding the built-ins and the system formulas while they live.
struct FormulaTables {
    CSymbolMap formulas;
    CSymbolMap shared;
    CSymbolMap* builtins = nullptr;

    FormulaTables()
    {
        SetHostHooks(HostAllocHook, ReleaseTyped);
        // The built-ins go into a table of their own, which the engine is
        // given: without it the formulas would find no functions.
        builtins = new CSymbolMap;
        SetEngineTables(&formulas, &shared, builtins);
        RegisterBuiltinFunctions(&builtins);
        for (FormulaPackageRecord& record : SystemFormulaRecords()) {
            if (!record.owned)
                continue;
            const CString key = record.owned->GetKey();
            formulas.AddFormula(key, record.owned.release());
        }
    }
    ~FormulaTables()
    {
        CSymbolMap::DeleteAll(&formulas, false);
        CSymbolMap::DeleteAll(builtins, true);
        SetEngineTables(nullptr, nullptr, nullptr);
    }
};

// The day chart of 600000 (KLINE with MA, VOL, MACD) with its history answered.
struct LivePane {
    std::optional<FormulaTables> tables;
    CStockInfo stock;
    std::vector<KLineRecord> bars;
    std::unique_ptr<CCutTechAnalysis> pane;

    // Without the formula tables the pane draws MA, VOL and MACD from the
    // lines it computes itself.
    // Without answer the history comes with Answer().
    explicit LivePane(int count = kBars, bool formulas = true,
                      const std::vector<std::vector<std::string>>* groups = nullptr, bool answer = true)
        : bars(pane_fixtures::DayBars(count, count > kBars ? 1940 : 2016, 1, 4)),
          nextDate(pane_fixtures::DayBars(count + 1, count > kBars ? 1940 : 2016, 1, 4).back().m_nDate)
    {
        if (formulas)
            tables.emplace();
        GetPublicData()->InitDefaults();
        SetRequestPacketSender([](const uint8_t*, int, UINT, int) {});
        stock.m_code = pane_fixtures::Code600000();
        stock.SetName("浦发银行");
        pane = std::make_unique<CCutTechAnalysis>(&kPaneRect, nullptr, &stock, 3, bar_time::kDay);
        if (groups != nullptr)
            pane->LoadIndicatorSet(*groups);
        history = pane_fixtures::HistoryAnswer(stock.m_code, NextRequestSerial(1), pane->GetOwnerKey(), bars);
        if (answer)
            Answer();
    }
    // The history answered: the figures compute every line over all bars.
    void Answer() { pane->OnAnswer(history.data(), static_cast<int>(history.size())); }
    ~LivePane() { SetRequestPacketSender(nullptr); }

    // The market's index overlaid, its history lacking every tenth day.
    void Overlay()
    {
        index.m_code.Set(0x1100, "1A0001");
        pane->AddOverlayStock(&index);
        std::vector<KLineRecord> indexBars;
        for (size_t i = 0; i < bars.size(); ++i)
            if (i % 10 != 5)
                indexBars.push_back(bars[i]);
        std::vector<uint8_t> answer =
            pane_fixtures::HistoryAnswer(index.m_code, NextRequestSerial(1), pane->GetOwnerKey(), indexBars);
        pane->OnAnswer(answer.data(), static_cast<int>(answer.size()));
    }

    CStockInfo index;
    // The date of the trading day after the last bar.
    int32_t nextDate = 0;
    std::vector<uint8_t> history;

    void Paint(CDC* dc) { pane->Draw(dc, &kPaneRect); }
};

// Quotes of the last bar's day pushed one after another, the price moving
// a little and the volume growing each time.
class QuotePusher {
public:
    explicit QuotePusher(LivePane& live) : m_live(live), m_last(live.bars.back())
    {
        m_quote.open = m_last.m_nOpen;
        m_quote.high = m_last.m_nHigh;
        m_quote.low = m_last.m_nLow;
        m_quote.lotSize = 100;
    }

    void PushNext()
    {
        m_quote.price = m_last.m_nLow + (m_step % 7) * 10;
        m_quote.volume = m_last.m_nVolume * 100 + ++m_step * 100;
        m_quote.amount = 0;
        m_live.pane->ApplyQuote(m_quote, m_last.m_nDate, 14 * 60);
    }

    // The first quote of the next trading day: it opens a new bar.
    void PushNewBar()
    {
        bar_time::LiveQuote quote = m_quote;
        quote.open = quote.high = quote.low = quote.price = m_last.m_nClose;
        quote.volume = m_last.m_nVolume * 100 + 1000;
        m_live.pane->ApplyQuote(quote, m_live.nextDate, 10 * 60);
    }

private:
    LivePane& m_live;
    const KLineRecord m_last;
    bar_time::LiveQuote m_quote;
    int m_step = 0;
};

// A quote of the last bar's day, its price moving a little each time.
void BM_PushedQuoteApplied(benchmark::State& state)
{
    LivePane live;
    chart_bench::MemoryDC memory(kWidth, kHeight);
    QuotePusher pusher(live);
    for (auto _ : state) {
        pusher.PushNext();
        live.Paint(memory.dc());
        memory.Touch();
    }
}
BENCHMARK(BM_PushedQuoteApplied)->Unit(benchmark::kMillisecond);

// A pushed quote alone (no repaint) at 2,000 and 20,000 bars: the figures
// compute their lines again only from the changed bar, so the cost follows
// the bars a quote changes, not the bars on the chart. Argument 1: the
// lines are the system formulas (1) or the pane's own (0).
void BM_PushAtBars(benchmark::State& state)
{
    LivePane live(static_cast<int>(state.range(0)), state.range(1) != 0);
    QuotePusher pusher(live);
    for (auto _ : state)
        pusher.PushNext();
}
BENCHMARK(BM_PushAtBars)->ArgsProduct({{2000, 20000}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The same with the indicators of the default charts and the common ones
// (KDJ, RSI, BOLL, WR, BIAS beside MA, VOL, MACD) and an overlaid index.
void BM_PushAtBarsEveryIndicator(benchmark::State& state)
{
    static const std::vector<std::vector<std::string>> groups{
        {"KLINE", "MA"}, {"VOL"}, {"MACD"}, {"KDJ"}, {"RSI"}, {"BOLL"}, {"WR"}, {"BIAS"}};
    LivePane live(static_cast<int>(state.range(0)), true, &groups);
    live.Overlay();
    QuotePusher pusher(live);
    // The pushes timed are those after the first.
    pusher.PushNext();
    for (auto _ : state)
        pusher.PushNext();
}
BENCHMARK(BM_PushAtBarsEveryIndicator)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// A push under mean deviations of windows longer than 16 bars (60, and 600
// beyond a run of bars of its own): each resumes from the run holding the
// changed bar, so the cost follows the windows' length, not the bars.
void BM_PushAtBarsLongDeviation(benchmark::State& state)
{
    static const std::vector<std::vector<std::string>> groups{{"KLINE", "MA"}, {"LDEV"}};
    LivePane live(static_cast<int>(state.range(0)), true, nullptr, false);
    auto* formula = new CExpression;
    formula->SetName("LDEV");
    formula->SetType(1);
    formula->SetSource("D:AVEDEV(CLOSE,60);E:AVEDEV(VOL,600);");
    auto* entry = new CExpValue;
    entry->SetData(formula);
    live.tables->formulas.AddFormula(formula->GetKey(), entry);
    live.pane->LoadIndicatorSet(groups);
    live.Answer();
    QuotePusher pusher(live);
    pusher.PushNext();
    for (auto _ : state)
        pusher.PushNext();
}
BENCHMARK(BM_PushAtBarsLongDeviation)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The first push after the chart opened (MA to BIAS).
void BM_FirstPushEveryIndicator(benchmark::State& state)
{
    static const std::vector<std::vector<std::string>> groups{
        {"KLINE", "MA"}, {"VOL"}, {"MACD"}, {"KDJ"}, {"RSI"}, {"BOLL"}, {"WR"}, {"BIAS"}};
    for (auto _ : state) {
        state.PauseTiming();
        auto live = std::make_unique<LivePane>(static_cast<int>(state.range(0)), true, &groups);
        QuotePusher pusher(*live);
        state.ResumeTiming();
        pusher.PushNext();
        state.PauseTiming();
        live.reset();
        state.ResumeTiming();
    }
}
// Each iteration opens a chart untimed: a few are enough.
BENCHMARK(BM_FirstPushEveryIndicator)->Arg(2000)->Arg(20000)->Iterations(10)->Unit(benchmark::kMillisecond);

// The indicators of the default charts and the common ones, with OBV and
// CCI, for the first pushes after the chart opened.
const std::vector<std::vector<std::string>>& EveryIndicator()
{
    static const std::vector<std::vector<std::string>> groups{{"KLINE", "MA"}, {"VOL"}, {"MACD"}, {"KDJ"},
                                                              {"RSI"},         {"BOLL"}, {"WR"},  {"BIAS"},
                                                              {"OBV"},         {"CCI"}};
    return groups;
}

// The first push after the chart opened, changing the last bar (0) or
// opening a new one (1): the opening left every line's state and arrays
// ready, so it costs what the later pushes do.
void BM_FirstPushAfterOpening(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto live = std::make_unique<LivePane>(static_cast<int>(state.range(0)), true, &EveryIndicator());
        QuotePusher pusher(*live);
        state.ResumeTiming();
        if (state.range(1) != 0)
            pusher.PushNewBar();
        else
            pusher.PushNext();
        state.PauseTiming();
        live.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPushAfterOpening)->ArgsProduct({{2000, 20000}, {0, 1}})->Iterations(10)->Unit(benchmark::kMicrosecond);

// Opening the chart: the history answered and every line computed over all bars.
void BM_OpenEveryIndicator(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto live = std::make_unique<LivePane>(static_cast<int>(state.range(0)), true, &EveryIndicator(), false);
        state.ResumeTiming();
        live->Answer();
        state.PauseTiming();
        live.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenEveryIndicator)->Arg(2000)->Arg(20000)->Iterations(10)->Unit(benchmark::kMillisecond);

// The floor: the last bar changed by hand and only its MA, VOL and MACD
// values computed again (from the values of the bar before), then the
// same repaint.
void BM_LastBarByHand(benchmark::State& state)
{
    LivePane live;
    chart_bench::MemoryDC memory(kWidth, kHeight);
    std::vector<KLineRecord> bars = live.bars;
    std::vector<double> e12(bars.size()), e26(bars.size()), dea(bars.size());
    for (size_t i = 0; i < bars.size(); ++i) {
        const double c = bars[i].m_nClose;
        e12[i] = i == 0 ? c : (2 * c + 11 * e12[i - 1]) / 13;
        e26[i] = i == 0 ? c : (2 * c + 25 * e26[i - 1]) / 27;
        dea[i] = i == 0 ? e12[i] - e26[i] : (2 * (e12[i] - e26[i]) + 8 * dea[i - 1]) / 10;
    }
    int step = 0;
    const size_t n = bars.size() - 1;
    for (auto _ : state) {
        bars[n].m_nClose = bars[n].m_nLow + (++step % 7) * 10;
        bars[n].m_nVolume += 100;
        double sums[4] = {};
        const int periods[4] = {5, 10, 20, 60};
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < periods[k]; ++i)
                sums[k] += bars[n - static_cast<size_t>(i)].m_nClose;
        double volumes[2] = {};
        for (int i = 0; i < 10; ++i)
            volumes[i < 5 ? 0 : 1] += bars[n - static_cast<size_t>(i)].m_nVolume;
        const double c = bars[n].m_nClose;
        e12[n] = (2 * c + 11 * e12[n - 1]) / 13;
        e26[n] = (2 * c + 25 * e26[n - 1]) / 27;
        dea[n] = (2 * (e12[n] - e26[n]) + 8 * dea[n - 1]) / 10;
        benchmark::DoNotOptimize(sums);
        benchmark::DoNotOptimize(volumes);
        benchmark::DoNotOptimize(dea[n]);
        live.Paint(memory.dc());
        memory.Touch();
    }
}
BENCHMARK(BM_LastBarByHand)->Unit(benchmark::kMillisecond);

// One bar further back over the whole history, then the repaint.
void BM_PaneScrollOneBar(benchmark::State& state)
{
    LivePane live;
    chart_bench::MemoryDC memory(kWidth, kHeight);
    const CDrawTechKLine* main = live.pane->MainFigure();
    const int newest = kBars - main->VisibleBars();
    int first = newest;
    for (auto _ : state) {
        first = first <= 0 ? newest : first - 1;
        live.pane->ScrollFigures(first, 0);
        live.Paint(memory.dc());
        memory.Touch();
    }
}
BENCHMARK(BM_PaneScrollOneBar)->Unit(benchmark::kMillisecond);

}  // namespace
