// The trading-system back-test engine against plain C++ loops of the same
// rules (buy when CLOSE - MA(CLOSE, N) + M / 100 crosses above 0, all funds,
// close after 20 bars, fee 0.0035), over generated day bars. Target: each
// within 2x of its plain loop.
// - BM_EngineOptimisation: 10,000 combinations (N 1..100 x M 0..99) x 50
//   stocks x 1,000 bars, single-stock test. /0: an evaluation that may run
//   on any thread, so whole combinations are evaluated and walked on every
//   core; /1: the program's way, the engine as it stands with a host window
//   that answers 73 with lanes, each thread evaluating through its own (the
//   request and the host's series buffers included, the walk reading the
//   host's answer where it lies); /2: a
//   host without lanes, the engine's worker evaluating one stock after the
//   other and its walk pool on the other cores.
// - BM_PlainOptimisation: the same combinations in a loop on every core.
// - BM_HostEvaluationAlone: only the lines of those combinations, on one
//   thread, as the host computes them one after the other: the floor of
//   /1's time, whatever its walks cost.
// - BM_EngineWholeMarket: one whole-market test of 3,000 stocks x 1,000 bars
//   (one pool, at most 30 held).
// - BM_PlainWholeMarket: the same walk in a loop.
// The line is computed by the engine's evaluation hook (in the program the
// host answers "Compile Data" 66), the same computation in both.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "core/KLineRecord.h"
#include "core/StockInfo.h"
#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formula/engine/CalcValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/ScreeningRecords.h"
#include "formula/engine/SymbolMap.h"
#include "platform/base/Thread.h"
#include "platform/window/WinApp.h"
#include "platform/window/Window.h"

namespace {

constexpr double kFee = 0.0035;
constexpr int kTarget = 20;
constexpr int32_t kDivisor = 100;

struct Market {
    std::vector<std::unique_ptr<CStockInfo>> stocks;
    std::vector<std::shared_ptr<const std::vector<KLineRecord>>> bars;
};

Market MakeMarket(int count, int length)
{
    Market market;
    for (int s = 0; s < count; ++s) {
        char code[16];
        std::snprintf(code, sizeof code, "%06d", 600000 + s);
        market.stocks.push_back(std::make_unique<CStockInfo>());
        market.stocks.back()->m_code.Set(0x1101, code);
        auto bars = std::make_shared<std::vector<KLineRecord>>();
        // Around a level of its own: waves and noise, never running away.
        uint32_t seed = 12345u + static_cast<uint32_t>(s) * 7919u;
        const double level = 1000 + s % 50 * 20;
        double noise = 0;
        for (int i = 0; i < length; ++i) {
            seed = seed * 1664525u + 1013904223u;
            noise = 0.9 * noise + (static_cast<int>((seed >> 8) % 2001) - 1000) / 50.0;
            const double price = level * (1 + 0.15 * std::sin((i + s * 3) / 9.0)) + noise;
            KLineRecord bar{};
            bar.m_nDate = 20000101 + i;  // only ordered and in range
            bar.m_nClose = static_cast<int32_t>(std::max(100.0, price));
            bar.m_nHigh = bar.m_nClose + 10;
            bar.m_nLow = bar.m_nClose - 10;
            bars->push_back(bar);
        }
        market.bars.push_back(std::move(bars));
    }
    return market;
}

const Market& OptimisationMarket()
{
    static const Market market = MakeMarket(50, 1000);
    return market;
}

const Market& WholeMarket()
{
    static const Market market = MakeMarket(3000, 1000);
    return market;
}

// CLOSE - MA(CLOSE, N) + M / 100, in yuan; invalid before N bars.
void Line(const std::vector<KLineRecord>& bars, int n, double m, std::vector<double>& out)
{
    out.resize(bars.size());
    double sum = 0;
    for (size_t j = 0; j < bars.size(); ++j) {
        sum += bars[j].m_nClose;
        if (j >= static_cast<size_t>(n))
            sum -= bars[j - static_cast<size_t>(n)].m_nClose;
        out[j] = j + 1 >= static_cast<size_t>(n) ? (bars[j].m_nClose - sum / n) / kDivisor + m / 100 : kInvalidValue;
    }
}

// The engine with the line computed where the host would compute it: by
// default, as an evaluation of the stock and the combination's values alone,
// on every core; `oneThread` keeps it on the engine's worker, one stock after
// the other, as the host's window evaluates.
class BenchEngine : public CExchCalcMain {
public:
    explicit BenchEngine(const Market& market, bool oneThread = false) : m_market(market), m_oneThread(oneThread) {}

protected:
    int Evaluate(const StockCode& code, ExchStockData& data) override
    {
        const size_t s = static_cast<size_t>(std::atoi(code.GetCode().GetString()) - 600000);
        data.divisor = kDivisor;
        if (data.bars != m_market.bars[s])
            data.bars = m_market.bars[s];
        Line(*data.bars, static_cast<int>(data.params[0]), data.params[1], data.line);
        return 0;
    }
    bool EvaluatesOnAnyThread() const override { return !m_oneThread; }

private:
    const Market& m_market;
    bool m_oneThread;
};

// The program's host as the engine meets it: code 73 answered with lanes
// that evaluate the same line on the calling thread, 68 with the divisor.
struct HostLane {
    std::vector<double> line;
};

const Market*& LaneMarket()
{
    static const Market* market = nullptr;
    return market;
}

int RunLane(void* opened, TradingTestRequest* request)
{
    auto& lane = *static_cast<HostLane*>(opened);
    const Market& market = *LaneMarket();
    const size_t s = static_cast<size_t>(std::atoi(request->stock->GetCode().GetString()) - 600000);
    const std::vector<KLineRecord>& bars = *market.bars[s];
    Line(bars, static_cast<int>(request->params[0]), request->params[1], lane.line);
    TradingTestResults& results = *request->results;
    const auto n = static_cast<int32_t>(lane.line.size());
    if (results.mainRecord[2] < n)
        return 1;
    // Copied into the caller's buffer as the program copies the formula's line.
    for (int32_t i = 0; i < n; ++i)
        results.main[i].value = lane.line[static_cast<size_t>(i)];
    results.mainRecord[2] = n;
    request->firstBar = bars.data();
    return 0;
}

const TradingTestLanes kLanes{[](const TradingTestRequest*) -> void* { return new HostLane; }, &RunLane,
                              [](void* lane) { delete static_cast<HostLane*>(lane); }};

class LaneHost : public CWnd {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != GetFormulaMessages().compileData)
            return CWnd::WindowProc(message, wParam, lParam);
        if (wParam == COMPILE_DATA_EXCH_CALC_LANES)
            return reinterpret_cast<LRESULT>(&kLanes);
        return wParam == COMPILE_DATA_MARKET_PRICE_UNIT ? kDivisor : 0;
    }
};

CNumericValue* Param(double value, double min, double max)
{
    auto* param = new CNumericValue;
    param->SetValue(value);
    param->SetMinimum(min);
    param->SetMaximum(max);
    param->SetStep(1);
    return param;
}

void SetUp(CExchCalcMain& engine, CExpression& formula, const Market& market, bool single, bool optimise)
{
    engine.SetFormula(&formula);
    ExchShared().feeRate = kFee;
    ExchBuySet buy;
    buy.testDays = 1500;
    buy.line = "L";
    buy.condition.op = kExchCrossUp;
    buy.condition.first = "0";
    engine.ApplySettings(buy);
    ExchCloseSet close;
    close.targetPeriods = kTarget;
    engine.ApplySettings(close);
    ExchMarketSet model;
    model.singleStock = single ? 1 : 0;
    for (const auto& stock : market.stocks)
        model.stocks.push_back(stock.get());
    engine.ApplySettings(model);
    ExchOptimizeSet optimize;
    if (optimise) {
        optimize.FillFromFormula(&formula, true);
        optimize.entries[0] = {{'N'}, 1, 100, 1};
        optimize.entries[1] = {{'M'}, 0, 99, 1};
    }
    engine.ApplySettings(optimize);
}

void RunEngine(CExchCalcMain& engine)
{
    StartExchTest(&engine);
    while (engine.State() != kExchIdle) {
        // The host's answers are sent to this thread, which answers them at
        // once as a window thread would.
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        ::Sleep(1);  // the waiting costs the engine no processor time
    }
}

void BM_EngineOptimisation(benchmark::State& state)
{
    const Market& market = OptimisationMarket();
    CExpression formula;
    formula.AddParameter("N", Param(10, 1, 100));
    formula.AddParameter("M", Param(0, 0, 99));
    const int64_t way = state.range(0);
    LaneHost host;
    if (way == 1) {
        AfxWinInit();
        LaneMarket() = &market;
        host.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        SetFormgateHostWindow(host.m_hWnd);
    }
    double profit = 0;
    for (auto _ : state) {
        std::unique_ptr<CExchCalcMain> engine;
        if (way == 1)
            engine = std::make_unique<CExchCalcMain>();
        else
            engine = std::make_unique<BenchEngine>(market, way == 2);
        SetUp(*engine, formula, market, true, true);
        RunEngine(*engine);
        profit = 0;
        for (int i = 0; i < engine->RunCount(); ++i)
            profit += engine->RunAt(i)->total.netProfit;
        state.counters["runs"] = engine->RunCount();
    }
    state.counters["profit"] = profit;
    if (way == 1) {
        SetFormgateHostWindow(nullptr);
        host.DestroyWindow();
    }
}

// One stock by the same rules, single-stock: the plain form.
double PlainStock(const std::vector<KLineRecord>& bars, const std::vector<double>& line)
{
    double cash = 100000;
    int shares = 0;
    double bought = 0;
    int held = -1;
    double profit = 0;
    const auto close = [&](size_t j) {
        const double amount = shares * (bars[j].m_nClose / static_cast<double>(kDivisor));
        profit += amount * (1 - kFee) - bought * (1 + kFee);
        cash += amount * (1 - kFee);
        shares = 0;
        bought = 0;
        held = -1;
    };
    for (size_t j = 0; j < bars.size(); ++j) {
        if (held >= 0)
            ++held;
        const double price = bars[j].m_nClose / static_cast<double>(kDivisor);
        if (j >= 1 && line[j] != kInvalidValue && line[j - 1] != kInvalidValue && line[j] > 0 && line[j - 1] < 0 &&
            held < 0 && (1 - kFee) * cash >= 100 * price) {
            const int q = static_cast<int>(static_cast<int64_t>((1 - kFee) * cash / price) / 100 * 100);
            if (q > 0) {
                cash -= q * price * (1 + kFee);
                shares = q;
                bought = q * price;
                held = 0;
            }
        }
        if (held >= kTarget)
            close(j);
    }
    if (held >= 0)
        close(bars.size() - 1);
    return profit;
}

void BM_PlainOptimisation(benchmark::State& state)
{
    const Market& market = OptimisationMarket();
    double profit = 0;
    for (auto _ : state) {
        const int threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
        std::atomic<int> next{0};
        std::vector<double> sums(static_cast<size_t>(threads));
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                std::vector<double> line;
                for (int c = next++; c < 10000; c = next++) {
                    for (const auto& bars : market.bars) {
                        Line(*bars, c / 100 + 1, c % 100, line);
                        sums[static_cast<size_t>(t)] += PlainStock(*bars, line);
                    }
                }
            });
        }
        for (std::thread& thread : pool)
            thread.join();
        profit = 0;
        for (double sum : sums)
            profit += sum;
    }
    state.counters["profit"] = profit;
}

void BM_HostEvaluationAlone(benchmark::State& state)
{
    const Market& market = OptimisationMarket();
    std::vector<double> line;
    double sink = 0;
    for (auto _ : state) {
        for (int c = 0; c < 10000; ++c) {
            for (const auto& bars : market.bars) {
                Line(*bars, c / 100 + 1, c % 100, line);
                sink += line.back();
            }
        }
    }
    benchmark::DoNotOptimize(sink);
}

void BM_EngineWholeMarket(benchmark::State& state)
{
    const Market& market = WholeMarket();
    CExpression formula;
    formula.AddParameter("N", Param(10, 1, 100));
    formula.AddParameter("M", Param(0, 0, 99));
    double profit = 0;
    for (auto _ : state) {
        BenchEngine engine(market);
        SetUp(engine, formula, market, false, false);
        RunEngine(engine);
        profit = engine.RunCount() ? engine.CurrentRun()->total.netProfit : 0;
    }
    state.counters["profit"] = profit;
}

void BM_PlainWholeMarket(benchmark::State& state)
{
    const Market& market = WholeMarket();
    const size_t m = market.bars.size();
    double profit = 0;
    for (auto _ : state) {
        std::vector<std::vector<double>> lines(m);
        for (size_t s = 0; s < m; ++s)
            Line(*market.bars[s], 10, 0, lines[s]);
        double pool = 100000;
        const int slots = 30;
        std::vector<int> shares(m), held(m, -1);
        std::vector<double> bought(m);
        int holding = 0;
        profit = 0;
        const auto close = [&](size_t s, size_t j) {
            const double amount = shares[s] * ((*market.bars[s])[j].m_nClose / static_cast<double>(kDivisor));
            profit += amount * (1 - kFee) - bought[s] * (1 + kFee);
            pool += amount * (1 - kFee);
            shares[s] = 0;
            bought[s] = 0;
            held[s] = -1;
            --holding;
        };
        for (size_t j = 0; j < 1000; ++j) {
            for (size_t s = 0; s < m; ++s) {
                const auto& bars = *market.bars[s];
                const std::vector<double>& line = lines[s];
                if (held[s] >= 0)
                    ++held[s];
                const double price = bars[j].m_nClose / static_cast<double>(kDivisor);
                const bool buy = j >= 1 && line[j] != kInvalidValue && line[j - 1] != kInvalidValue && line[j] > 0 &&
                                 line[j - 1] < 0 && (1 - kFee) * pool >= price;
                if (buy) {
                    if (held[s] < 0 && holding < slots) {
                        const int q = static_cast<int>(static_cast<int64_t>((1 - kFee) * pool / price) / slots / 100 * 100);
                        if (q > 0) {
                            pool -= q * price * (1 + kFee);
                            shares[s] = q;
                            bought[s] = q * price;
                            held[s] = 0;
                            ++holding;
                        }
                    }
                } else if (held[s] >= kTarget) {
                    close(s, j);
                }
            }
        }
        for (size_t s = 0; s < m; ++s)
            if (held[s] >= 0)
                close(s, 999);
    }
    state.counters["profit"] = profit;
}

BENCHMARK(BM_EngineOptimisation)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PlainOptimisation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_HostEvaluationAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_EngineWholeMarket)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWholeMarket)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
