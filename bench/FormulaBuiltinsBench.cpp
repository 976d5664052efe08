// Built-in routines over 100,000 bars, each next to the best hand-written
// loop that computes the same values from plain arrays (compare the two
// times for the ratio): MA, EMA, SMA, HHV, STD, CROSS, a MACD formula, and
// the other built-ins with a window (BM_Window_*: SUM, COUNT, LLV, REF,
// WMA, SLOPE, FORCAST, SUMBARS, VOLKX; each within 2x of its loop).
// Each pair's values are checked equal once before the timing; the loops
// keep their buffers, so allocation stays out of their times. Targets:
// MACD within 1.5x of its loop, MA, EMA, HHV, STD and VAR within 1.2x.
// The *_Walk pairs run over a random walk of two-decimal prices between
// 9 and 34, as stocks trade, beside the sawtooth of the others.

#include <benchmark/benchmark.h>

#include <algorithm>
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

enum class Prices { Sawtooth, Walk };

std::array<int32_t, 8> SawtoothBar(int i)
{
    const int32_t close = 1000 + (i * 37) % 200 + (i / 1000) % 50;
    return {20000101, close - 5 + (i % 11), close + 10, close - 12, close, 100000, 5000, 1000};
}

// The engine's source holds one series of bars at a time; Use loads the
// other one when a bench needs it.
struct World {
    BuiltinBenchTables tables{kBars, SawtoothBar};
    std::vector<int32_t> walkCents = RandomWalkCents(kBars);
    Prices loaded = Prices::Sawtooth;
    std::vector<double> close;
    std::vector<double> open;

    World() { Use(Prices::Sawtooth); }
    World& Use(Prices prices)
    {
        if (prices != loaded || close.empty()) {
            if (prices == Prices::Walk)
                tables.Load(kBars, [this](int i) { return RandomWalkBar(walkCents, i); });
            else
                tables.Load(kBars, SawtoothBar);
            loaded = prices;
            close = tables.Field(kFieldClose);
            open = tables.Field(kFieldOpen);
        }
        return *this;
    }
};

World& TheWorld(Prices prices = Prices::Sawtooth)
{
    static World world;
    return world.Use(prices);
}

void RunFormula(benchmark::State& state, const char* text, const std::vector<double>* expected = nullptr,
                Prices prices = Prices::Sawtooth)
{
    TheWorld(prices);
    RunFormulaRoot(state, text, kBars, expected);
}

// Calculates every line of a multi-statement formula into fresh lines each
// time, in definition order, as a chart does; the last line is checked
// against the expected values once before the timing.
void RunFormulaLines(benchmark::State& state, const char* text, const std::vector<double>& expected)
{
    TheWorld();
    CExpression formula;
    formula.ParseFormula(CString(text));
    CSymbolMap* locals = formula.GetLocals();
    if (GetCompileErrorCount() > 0 || !locals) {
        state.SkipWithError("the formula does not compile");
        return;
    }
    auto calculate = [locals] {
        std::vector<std::unique_ptr<IndicatorLine>> lines;
        for (int32_t i = 0; i < locals->GetOrderSize(); ++i) {
            lines.push_back(std::make_unique<IndicatorLine>());
            locals->GetOrderAt(i)->CalculateLine(lines.back().get(), 0, 0, nullptr, nullptr);
        }
        for (int32_t i = 0; i < locals->GetOrderSize(); ++i) {
            if (auto* value = DYNAMIC_DOWNCAST(CExpValue, locals->GetOrderAt(i)))
                value->GetRange() = LineRange{};
        }
        return lines;
    };
    {
        const auto lines = calculate();
        if (!SameValues(lines.back()->series, lines.back()->count, expected)) {
            state.SkipWithError("the formula's values differ from the hand-written loop's");
            return;
        }
    }
    for (auto _ : state) {
        const auto lines = calculate();
        benchmark::DoNotOptimize(lines.back()->series);
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}

// ---- the hand-written loops ----
// Each is the best plain loop for its values (running totals, a queue of
// candidates) and writes into buffers it keeps, so the allocator stays out
// of the timing.

void HandMa(const std::vector<double>& x, int n, std::vector<double>& out)
{
    out.assign(x.size(), kInvalid);
    double sum = 0.0;
    int valid = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i] != kInvalid) {
            sum += x[i];
            ++valid;
        }
        if (i >= static_cast<size_t>(n) && x[i - n] != kInvalid) {
            sum -= x[i - n];
            --valid;
        }
        if (i + 1 >= static_cast<size_t>(n) && valid > 0)
            out[i] = sum / n;
    }
}

void HandEma(const std::vector<double>& x, int n, std::vector<double>& out)
{
    out.assign(x.size(), kInvalid);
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
}

// The running sums are of the members less the first one: sums of raw
// squared prices lose a narrow window's spread to rounding over a long
// series. Prices are positive, so no window has the zero sums the engine
// leaves without a value.
template <bool Root>
void HandSpread(const std::vector<double>& x, int n, std::vector<double>& out)
{
    out.assign(x.size(), kInvalid);
    const double k = x.empty() ? 0.0 : x[0];
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double d = x[i] - k;
        s1 += d;
        s2 += d * d;
        if (i >= static_cast<size_t>(n)) {
            const double e = x[i - n] - k;
            s1 -= e;
            s2 -= e * e;
        }
        if (i + 1 >= static_cast<size_t>(n)) {
            const double v = std::max(n * s2 - s1 * s1, 0.0) / (n * (n - 1.0));
            out[i] = Root ? std::sqrt(v) : v;
        }
    }
}

void HandStd(const std::vector<double>& x, int n, std::vector<double>& out) { HandSpread<true>(x, n, out); }

void HandVar(const std::vector<double>& x, int n, std::vector<double>& out) { HandSpread<false>(x, n, out); }

// The mean absolute deviation of each window of n from its mean; none for a
// window summing to 0 or without deviation.
void HandAveDev(const std::vector<double>& x, int n, std::vector<double>& out)
{
    out.assign(x.size(), kInvalid);
    for (size_t i = static_cast<size_t>(n) - 1; i < x.size(); ++i) {
        const double* w = x.data() + i + 1 - n;
        double sum = 0.0;
        for (int k = 0; k < n; ++k)
            sum += w[k];
        const double mean = sum / n;
        double d = 0.0;
        for (int k = 0; k < n; ++k)
            d += std::fabs(w[k] - mean);
        if (sum != 0.0 && d != 0.0)
            out[i] = d / n;
    }
}

void HandCross(const std::vector<double>& a, const std::vector<double>& b, std::vector<double>& out)
{
    out.assign(a.size(), kInvalid);
    for (size_t i = 1; i < a.size(); ++i) {
        if (a[i - 1] != kInvalid && b[i - 1] != kInvalid && a[i] != kInvalid && b[i] != kInvalid)
            out[i] = (a[i - 1] < b[i - 1] && a[i] > b[i]) ? 1.0 : 0.0;
    }
}

struct MacdBuffers {
    std::vector<double> fast, slow, dif, dea, macd;
};

void HandMacd(const std::vector<double>& x, MacdBuffers& b)
{
    HandEma(x, 12, b.fast);
    HandEma(x, 26, b.slow);
    b.dif.assign(x.size(), kInvalid);
    for (size_t i = 0; i < x.size(); ++i) {
        if (b.fast[i] != kInvalid && b.slow[i] != kInvalid)
            b.dif[i] = b.fast[i] - b.slow[i];
    }
    HandEma(b.dif, 9, b.dea);
    b.macd.assign(x.size(), kInvalid);
    for (size_t i = 0; i < x.size(); ++i) {
        if (b.dif[i] != kInvalid && b.dea[i] != kInvalid)
            b.macd[i] = (b.dif[i] - b.dea[i]) * 2;
    }
}

// ---- the other built-ins with a window, each beside its loop ----

void HandSum(const std::vector<double>& x, int n, std::vector<double>& out)
{
    out.assign(x.size(), kInvalid);
    double sum = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        sum += x[i];
        if (i >= static_cast<size_t>(n))
            sum -= x[i - n];
        if (i + 1 >= static_cast<size_t>(n))
            out[i] = sum;
    }
}

// COUNT(C>O,n): the bars of the window whose close is above the open.
void HandCount(const std::vector<double>& c, const std::vector<double>& o, int n, std::vector<double>& out)
{
    out.assign(c.size(), kInvalid);
    int count = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        count += c[i] > o[i] ? 1 : 0;
        if (i >= static_cast<size_t>(n))
            count -= c[i - n] > o[i - n] ? 1 : 0;
        if (i + 1 >= static_cast<size_t>(n))
            out[i] = count;
    }
}

void HandRef(const std::vector<double>& x, int n, std::vector<double>& out)
{
    out.assign(x.size(), kInvalid);
    for (size_t i = static_cast<size_t>(n); i < x.size(); ++i)
        out[i] = x[i - n];
}

// Sliding sums of real prices drift by their roundings: the loops below
// make theirs afresh from the window every kRefresh bars.
constexpr size_t kRefresh = 128;

// The weights 1 (oldest) to n: the weighted sum slides by the plain sum.
void HandWma(const std::vector<double>& x, int n, std::vector<double>& out)
{
    out.assign(x.size(), kInvalid);
    const double weights = n * (n + 1) / 2.0;
    double sum = 0.0, weighted = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        if (i < static_cast<size_t>(n)) {
            sum += x[i];
            weighted += x[i] * static_cast<double>(i + 1);
        } else if (i % kRefresh == 0) {
            sum = weighted = 0.0;
            for (int k = 0; k < n; ++k) {
                sum += x[i + 1 - n + k];
                weighted += x[i + 1 - n + k] * (k + 1);
            }
        } else {
            weighted += n * x[i] - sum;
            sum += x[i] - x[i - n];
        }
        if (i + 1 >= static_cast<size_t>(n))
            out[i] = weighted / weights;
    }
}

// The least-squares line of each window, the abscissa counted from the
// window's first bar: SLOPE its slope, FORCAST its value at the bar.
template <bool Forecast>
void HandLine(const std::vector<double>& x, int n, std::vector<double>& out)
{
    out.assign(x.size(), kInvalid);
    const double m = n;
    const double sj = (m - 1.0) * m / 2.0;
    const double sjj = (m - 1.0) * m * (2.0 * m - 1.0) / 6.0;
    const double spread = m * sjj - sj * sj;
    double sy = 0.0, sjy = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        if (i < static_cast<size_t>(n)) {
            sy += x[i];
            sjy += x[i] * static_cast<double>(i);
        } else if (i % kRefresh == 0) {
            sy = sjy = 0.0;
            for (int k = 0; k < n; ++k) {
                sy += x[i + 1 - n + k];
                sjy += x[i + 1 - n + k] * k;
            }
        } else {
            sjy += (m - 1.0) * x[i] - (sy - x[i - n]);
            sy += x[i] - x[i - n];
        }
        if (i + 1 >= static_cast<size_t>(n)) {
            const double b = (m * sjy - sj * sy) / spread;
            out[i] = Forecast ? sy / m - b * (sj / m) + b * (m - 1.0) : b;
        }
    }
}

// SUMBARS(C-REF(C,1),threshold): from each bar back, the valid members
// taken when their sum first reaches the threshold. With P[k] the sum of
// the members before bar k, the candidates are a stack of rising P; the
// latest that reaches is found by halving it (the ends looked at first).
struct SumBarsBuffers {
    std::vector<double> prefix;
    std::vector<int32_t> valid;
    std::vector<int32_t> stack;
};

void HandSumBars(const std::vector<double>& c, double threshold, SumBarsBuffers& b, std::vector<double>& out)
{
    const size_t n = c.size();
    out.assign(n, kInvalid);
    b.prefix.assign(n + 1, 0.0);
    b.valid.assign(n + 1, 0);
    b.stack.clear();
    for (size_t i = 0; i < n; ++i) {
        const bool member = i > 0;
        b.prefix[i + 1] = b.prefix[i] + (member ? c[i] - c[i - 1] : 0.0);
        b.valid[i + 1] = b.valid[i] + (member ? 1 : 0);
        if (!member)
            continue;
        while (!b.stack.empty() && b.prefix[static_cast<size_t>(b.stack.back())] >= b.prefix[i])
            b.stack.pop_back();
        b.stack.push_back(static_cast<int32_t>(i));
        const double total = b.prefix[i + 1];
        auto reaches = [&](int32_t k) { return total - b.prefix[static_cast<size_t>(k)] >= threshold; };
        if (!reaches(b.stack.front()))
            continue;
        const auto past = reaches(b.stack.back()) ? b.stack.end()
                                                  : std::partition_point(b.stack.begin(), b.stack.end(), reaches);
        out[i] = b.valid[i + 1] - b.valid[static_cast<size_t>(*(past - 1))];
    }
}

// VOLKX(2·n1+1, 2·n2+1): the least-squares line through n2 bars of the
// closes' exponential average (seeded with the first close), read at the bar.
void HandVolkX(const std::vector<double>& c, int n1, int n2, std::vector<double>& e, std::vector<double>& out)
{
    e.assign(c.size(), kInvalid);
    double state = 0.0;
    for (size_t i = 0; i < c.size(); ++i) {
        state = i > 0 ? ((n1 - 1.0) * state + 2.0 * c[i]) / (n1 + 1.0) : c[i];
        e[i] = state;
    }
    HandLine<true>(e, n2, out);
}

// Times loop(world, out) with one output buffer kept across iterations.
template <class Loop>
void RunHand(benchmark::State& state, Loop loop, Prices prices = Prices::Sawtooth)
{
    RunHandLoop(state, TheWorld(prices), loop, kBars);
}

// The loop's values once, to check the formula against.
template <class Loop>
std::vector<double> HandValues(Loop loop, Prices prices = Prices::Sawtooth)
{
    std::vector<double> out;
    loop(TheWorld(prices), out);
    return out;
}

const auto kMa = [](const World& w, std::vector<double>& out) { HandMa(w.close, 20, out); };
const auto kEma = [](const World& w, std::vector<double>& out) { HandEma(w.close, 12, out); };
const auto kSma = [](const World& w, std::vector<double>& out) { HandSma(w.close, 12, 1, out); };
const auto kHhv = [](const World& w, std::vector<double>& out) {
    static std::vector<size_t> queue;
    HandWindow<true>(w.close, 20, out, queue);
};
const auto kStd = [](const World& w, std::vector<double>& out) { HandStd(w.close, 20, out); };
const auto kVar = [](const World& w, std::vector<double>& out) { HandVar(w.close, 20, out); };
const auto kCross = [](const World& w, std::vector<double>& out) { HandCross(w.close, w.open, out); };
const auto kAveDev = [](const World& w, std::vector<double>& out) { HandAveDev(w.close, 5, out); };
const auto kMacd = [](const World& w, std::vector<double>& out) {
    static MacdBuffers buffers;
    HandMacd(w.close, buffers);
    out.swap(buffers.macd);
};

void BM_MA_Formula(benchmark::State& state)
{
    const auto expected = HandValues(kMa);
    RunFormula(state, "MA(C,20)", &expected);
}
void BM_MA_Hand(benchmark::State& state) { RunHand(state, kMa); }
void BM_EMA_Formula(benchmark::State& state)
{
    const auto expected = HandValues(kEma);
    RunFormula(state, "EMA(C,12)", &expected);
}
void BM_EMA_Hand(benchmark::State& state) { RunHand(state, kEma); }
void BM_SMA_Formula(benchmark::State& state)
{
    const auto expected = HandValues(kSma);
    RunFormula(state, "SMA(C,12,1)", &expected);
}
void BM_SMA_Hand(benchmark::State& state) { RunHand(state, kSma); }
void BM_HHV_Formula(benchmark::State& state)
{
    const auto expected = HandValues(kHhv);
    RunFormula(state, "HHV(C,20)", &expected);
}
void BM_HHV_Hand(benchmark::State& state) { RunHand(state, kHhv); }
void BM_STD_Formula(benchmark::State& state)
{
    const auto expected = HandValues(kStd);
    RunFormula(state, "STD(C,20)", &expected);
}
void BM_STD_Hand(benchmark::State& state) { RunHand(state, kStd); }
void BM_CROSS_Formula(benchmark::State& state)
{
    const auto expected = HandValues(kCross);
    RunFormula(state, "CROSS(C,O)", &expected);
}
void BM_CROSS_Hand(benchmark::State& state) { RunHand(state, kCross); }
void BM_MACD_Formula(benchmark::State& state)
{
    RunFormulaLines(state, "DIF:=EMA(C,12)-EMA(C,26);DEA:=EMA(DIF,9);MACD:(DIF-DEA)*2;", HandValues(kMacd));
}
void BM_MACD_Hand(benchmark::State& state) { RunHand(state, kMacd); }

const auto kSum = [](const World& w, std::vector<double>& out) { HandSum(w.close, 20, out); };
const auto kCount = [](const World& w, std::vector<double>& out) { HandCount(w.close, w.open, 20, out); };
const auto kLlv = [](const World& w, std::vector<double>& out) {
    static std::vector<size_t> queue;
    HandWindow<false>(w.close, 20, out, queue);
};
const auto kRef = [](const World& w, std::vector<double>& out) { HandRef(w.close, 5, out); };
const auto kWma = [](const World& w, std::vector<double>& out) { HandWma(w.close, 20, out); };
const auto kSlope = [](const World& w, std::vector<double>& out) { HandLine<false>(w.close, 20, out); };
const auto kForcast = [](const World& w, std::vector<double>& out) { HandLine<true>(w.close, 20, out); };
const auto kSumBars = [](const World& w, std::vector<double>& out) {
    static SumBarsBuffers buffers;
    HandSumBars(w.close, 1000000.0, buffers, out);
};
const auto kVolkX = [](const World& w, std::vector<double>& out) {
    static std::vector<double> average;
    HandVolkX(w.close, 12, 5, average, out);
};

// A built-in with a window beside its loop, over the sawtooth.
template <class Loop>
void BM_Window_Formula(benchmark::State& state, const char* text, Loop loop)
{
    const auto expected = HandValues(loop);
    RunFormula(state, text, &expected);
}
template <class Loop>
void BM_Window_Hand(benchmark::State& state, const char*, Loop loop)
{
    RunHand(state, loop);
}

// The same over the random walk: a formula and the loop computing its values.
template <class Loop>
void BM_Walk_Formula(benchmark::State& state, const char* text, Loop loop)
{
    const auto expected = HandValues(loop, Prices::Walk);
    RunFormula(state, text, &expected, Prices::Walk);
}
template <class Loop>
void BM_Walk_Hand(benchmark::State& state, const char*, Loop loop)
{
    RunHand(state, loop, Prices::Walk);
}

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
BENCHMARK_CAPTURE(BM_Walk_Formula, MA, "MA(C,20)", kMa);
BENCHMARK_CAPTURE(BM_Walk_Hand, MA, "MA(C,20)", kMa);
BENCHMARK_CAPTURE(BM_Walk_Formula, EMA, "EMA(C,12)", kEma);
BENCHMARK_CAPTURE(BM_Walk_Hand, EMA, "EMA(C,12)", kEma);
BENCHMARK_CAPTURE(BM_Walk_Formula, STD, "STD(C,20)", kStd);
BENCHMARK_CAPTURE(BM_Walk_Hand, STD, "STD(C,20)", kStd);
BENCHMARK_CAPTURE(BM_Walk_Formula, VAR, "VAR(C,20)", kVar);
BENCHMARK_CAPTURE(BM_Walk_Hand, VAR, "VAR(C,20)", kVar);
BENCHMARK_CAPTURE(BM_Walk_Formula, AVEDEV, "AVEDEV(C,5)", kAveDev);
BENCHMARK_CAPTURE(BM_Walk_Hand, AVEDEV, "AVEDEV(C,5)", kAveDev);

#define TM_WINDOW_PAIR(name, text, loop)                    \
    BENCHMARK_CAPTURE(BM_Window_Formula, name, text, loop); \
    BENCHMARK_CAPTURE(BM_Window_Hand, name, text, loop)
TM_WINDOW_PAIR(SUM, "SUM(C,20)", kSum);
TM_WINDOW_PAIR(COUNT, "COUNT(C>O,20)", kCount);
TM_WINDOW_PAIR(LLV, "LLV(C,20)", kLlv);
TM_WINDOW_PAIR(REF, "REF(C,5)", kRef);
TM_WINDOW_PAIR(WMA, "WMA(C,20)", kWma);
TM_WINDOW_PAIR(SLOPE, "SLOPE(C,20)", kSlope);
TM_WINDOW_PAIR(FORCAST, "FORCAST(C,20)", kForcast);
TM_WINDOW_PAIR(SUMBARS, "SUMBARS(C-REF(C,1),1000000)", kSumBars);
TM_WINDOW_PAIR(VOLKX, "VOLKX(25,11)", kVolkX);
#undef TM_WINDOW_PAIR

BENCHMARK_MAIN();
