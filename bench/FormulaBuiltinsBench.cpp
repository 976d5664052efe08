// Built-in routines over 100,000 bars, each next to a hand-written loop that
// computes the same values from plain arrays (compare the two times for the
// ratio): MA, EMA, SMA, HHV, STD, CROSS, and a MACD formula.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BuiltinBenchWorld.h"
#include "core/HostAlloc.h"
#include "formula/builtins/BuiltinRegistry.h"
#include "formula/engine/CompileError.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"

namespace {

constexpr int kBars = 100000;
constexpr double kInvalid = 2147483647.0;

struct World {
    BuiltinBenchTables tables{kBars, [](int i) {
        const int32_t close = 1000 + (i * 37) % 200 + (i / 1000) % 50;
        return std::array<int32_t, 8>{20000101, close - 5 + (i % 11), close + 10, close - 12,
                                      close,    100000,               5000,       1000};
    }};
    std::vector<double> close = tables.Field(kFieldClose);
    std::vector<double> open = tables.Field(kFieldOpen);
};

World& TheWorld()
{
    static World world;
    return world;
}

void RunFormula(benchmark::State& state, const char* text)
{
    TheWorld();
    RunFormulaRoot(state, text, kBars);
}

// Calculates every line of a multi-statement formula into fresh lines each
// time, in definition order, as a chart does.
void RunFormulaLines(benchmark::State& state, const char* text)
{
    TheWorld();
    CExpression formula;
    formula.ParseFormula(CString(text));
    CSymbolMap* locals = formula.GetLocals();
    if (GetCompileErrorCount() > 0 || !locals) {
        state.SkipWithError("the formula does not compile");
        return;
    }
    for (auto _ : state) {
        std::vector<std::unique_ptr<IndicatorLine>> lines;
        for (int32_t i = 0; i < locals->GetOrderSize(); ++i) {
            lines.push_back(std::make_unique<IndicatorLine>());
            locals->GetOrderAt(i)->CalculateLine(lines.back().get(), 0, 0, nullptr, nullptr);
        }
        benchmark::DoNotOptimize(lines.back()->series);
        for (int32_t i = 0; i < locals->GetOrderSize(); ++i) {
            if (auto* value = DYNAMIC_DOWNCAST(CExpValue, locals->GetOrderAt(i)))
                value->GetRange() = LineRange{};
        }
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}

// ---- the hand-written loops ----

std::vector<double> HandMa(const std::vector<double>& x, int n)
{
    std::vector<double> out(x.size(), kInvalid);
    for (size_t i = static_cast<size_t>(n - 1); i < x.size(); ++i) {
        double sum = 0.0;
        bool any = false;
        for (size_t k = i + 1 - static_cast<size_t>(n); k <= i; ++k) {
            if (x[k] != kInvalid) {
                sum += x[k];
                any = true;
            }
        }
        if (any)
            out[i] = sum / n;
    }
    return out;
}

std::vector<double> HandEma(const std::vector<double>& x, int n)
{
    std::vector<double> out(x.size(), kInvalid);
    double y = 0.0;
    bool started = false;
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i] == kInvalid)
            continue;
        if (!started) {
            y = x[i];
            started = true;
            continue;
        }
        y = ((n - 1) * y + 2 * x[i]) / (n + 1);
        out[i] = y;
    }
    return out;
}

std::vector<double> HandSma(const std::vector<double>& x, int n, int m)
{
    std::vector<double> out(x.size(), kInvalid);
    double y = 0.0;
    bool started = false;
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i] == kInvalid)
            continue;
        y = started ? (x[i] * m + y * (n - m)) / n : x[i];
        started = true;
        out[i] = y;
    }
    return out;
}

std::vector<double> HandHhv(const std::vector<double>& x, int n)
{
    std::vector<double> out(x.size(), kInvalid);
    for (size_t i = 0; i < x.size(); ++i) {
        const size_t a = i + 1 >= static_cast<size_t>(n) ? i + 1 - static_cast<size_t>(n) : 0;
        double best = x[a];
        for (size_t k = a + 1; k <= i; ++k)
            best = x[k] > best ? x[k] : best;
        out[i] = best;
    }
    return out;
}

std::vector<double> HandStd(const std::vector<double>& x, int n)
{
    std::vector<double> out(x.size(), kInvalid);
    for (size_t i = static_cast<size_t>(n - 1); i < x.size(); ++i) {
        double s1 = 0.0, s2 = 0.0;
        for (size_t k = i + 1 - static_cast<size_t>(n); k <= i; ++k) {
            if (x[k] != kInvalid) {
                s1 += x[k];
                s2 += x[k] * x[k];
            }
        }
        if (s1 != 0.0 && s2 != 0.0)
            out[i] = std::sqrt(std::max(n * s2 - s1 * s1, 0.0) / (n * (n - 1.0)));
    }
    return out;
}

std::vector<double> HandCross(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> out(a.size(), kInvalid);
    for (size_t i = 1; i < a.size(); ++i) {
        if (a[i - 1] != kInvalid && b[i - 1] != kInvalid && a[i] != kInvalid && b[i] != kInvalid)
            out[i] = (a[i - 1] < b[i - 1] && a[i] > b[i]) ? 1.0 : 0.0;
    }
    return out;
}

std::vector<double> HandMacd(const std::vector<double>& x)
{
    const std::vector<double> fast = HandEma(x, 12);
    const std::vector<double> slow = HandEma(x, 26);
    std::vector<double> dif(x.size(), kInvalid);
    for (size_t i = 0; i < x.size(); ++i) {
        if (fast[i] != kInvalid && slow[i] != kInvalid)
            dif[i] = fast[i] - slow[i];
    }
    const std::vector<double> dea = HandEma(dif, 9);
    std::vector<double> macd(x.size(), kInvalid);
    for (size_t i = 0; i < x.size(); ++i) {
        if (dif[i] != kInvalid && dea[i] != kInvalid)
            macd[i] = (dif[i] - dea[i]) * 2;
    }
    return macd;
}

template <class Loop>
void RunHand(benchmark::State& state, Loop loop)
{
    const World& world = TheWorld();
    for (auto _ : state) {
        std::vector<double> out = loop(world);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}

void BM_MA_Formula(benchmark::State& state) { RunFormula(state, "MA(C,20)"); }
void BM_MA_Hand(benchmark::State& state) { RunHand(state, [](const World& w) { return HandMa(w.close, 20); }); }
void BM_EMA_Formula(benchmark::State& state) { RunFormula(state, "EMA(C,12)"); }
void BM_EMA_Hand(benchmark::State& state) { RunHand(state, [](const World& w) { return HandEma(w.close, 12); }); }
void BM_SMA_Formula(benchmark::State& state) { RunFormula(state, "SMA(C,12,1)"); }
void BM_SMA_Hand(benchmark::State& state) { RunHand(state, [](const World& w) { return HandSma(w.close, 12, 1); }); }
void BM_HHV_Formula(benchmark::State& state) { RunFormula(state, "HHV(C,20)"); }
void BM_HHV_Hand(benchmark::State& state) { RunHand(state, [](const World& w) { return HandHhv(w.close, 20); }); }
void BM_STD_Formula(benchmark::State& state) { RunFormula(state, "STD(C,20)"); }
void BM_STD_Hand(benchmark::State& state) { RunHand(state, [](const World& w) { return HandStd(w.close, 20); }); }
void BM_CROSS_Formula(benchmark::State& state) { RunFormula(state, "CROSS(C,O)"); }
void BM_CROSS_Hand(benchmark::State& state)
{
    RunHand(state, [](const World& w) { return HandCross(w.close, w.open); });
}
void BM_MACD_Formula(benchmark::State& state)
{
    RunFormulaLines(state, "DIF:=EMA(C,12)-EMA(C,26);DEA:=EMA(DIF,9);MACD:(DIF-DEA)*2;");
}
void BM_MACD_Hand(benchmark::State& state) { RunHand(state, [](const World& w) { return HandMacd(w.close); }); }

}  // namespace

BENCHMARK(BM_MA_Formula);
BENCHMARK(BM_MA_Hand);
BENCHMARK(BM_EMA_Formula);
BENCHMARK(BM_EMA_Hand);
BENCHMARK(BM_SMA_Formula);
BENCHMARK(BM_SMA_Hand);
BENCHMARK(BM_HHV_Formula);
BENCHMARK(BM_HHV_Hand);
BENCHMARK(BM_STD_Formula);
BENCHMARK(BM_STD_Hand);
BENCHMARK(BM_CROSS_Formula);
BENCHMARK(BM_CROSS_Hand);
BENCHMARK(BM_MACD_Formula);
BENCHMARK(BM_MACD_Hand);

BENCHMARK_MAIN();
