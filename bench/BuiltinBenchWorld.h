#pragma once
// What the formula benchmarks share: the engine's tables with the real
// built-in library registered, over a data source of synthetic bars that is
// the host's default source while it lives, and a formula evaluated the way
// a chart evaluates one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/HostAlloc.h"
#include "formula/builtins/BuiltinRegistry.h"
#include "formula/engine/CompileError.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"

class BuiltinBenchTables {
public:
    // fields(i) gives the eight 32-bit fields of bar i.
    template <class Fields>
    BuiltinBenchTables(int bars, Fields fields)
    {
        SetHostHooks(HostAllocHook, ReleaseTyped);
        SetEngineTables(&m_formulas, &m_shared, m_builtins);
        RegisterBuiltinFunctions(&m_builtins);
        Load(bars, fields);
        SetDefaultDataSource(&m_source);
    }
    ~BuiltinBenchTables()
    {
        SetDefaultDataSource(nullptr);
        CSymbolMap::DeleteAll(m_builtins, true);
        SetEngineTables(nullptr, nullptr, nullptr);
    }
    BuiltinBenchTables(const BuiltinBenchTables&) = delete;
    BuiltinBenchTables& operator=(const BuiltinBenchTables&) = delete;

    CQKDataSource& Source() { return m_source; }

    // Makes these bars the source's, in place of those it had.
    template <class Fields>
    void Load(int bars, Fields fields)
    {
        m_bytes.assign(static_cast<size_t>(bars) * kBarRecordSize, 0);
        for (int i = 0; i < bars; ++i) {
            const std::array<int32_t, 8> bar = fields(i);
            std::memcpy(&m_bytes[static_cast<size_t>(i) * kBarRecordSize], bar.data(), sizeof(int32_t) * bar.size());
        }
        m_source.LoadBars(reinterpret_cast<const KLineRecord*>(m_bytes.data()), bars, 1, 1, 0, 100, 2, kFieldAll, 0);
    }
    CSymbolMap* Builtins() const { return m_builtins; }

    // One field's values at every bar, for the hand-written loops.
    std::vector<double> Field(int32_t fieldType)
    {
        std::vector<double> values;
        const CalcValue* series = m_source.GetSeries(fieldType);
        for (int i = 0; series && i < m_source.GetBarCount(); ++i)
            values.push_back(series[i].value);
        return values;
    }

private:
    CSymbolMap m_formulas;
    CSymbolMap m_shared;
    CSymbolMap* m_builtins = new CSymbolMap;
    std::vector<uint8_t> m_bytes;
    CQKDataSource m_source{nullptr, 0};
};

// Closes in cents as a stock trades them: a random walk of up to 30 cents a
// bar that turns back at 9.00 and 34.00. Prices sit far above their windows'
// spread here, which a sawtooth of small integers hides from the sums of
// squares.
inline std::vector<int32_t> RandomWalkCents(int bars, uint32_t seed = 20240611u)
{
    std::vector<int32_t> cents;
    cents.reserve(static_cast<size_t>(bars));
    int32_t price = 2000;
    for (int i = 0; i < bars; ++i) {
        seed = seed * 1664525u + 1013904223u;
        price += static_cast<int32_t>((seed >> 16) % 61) - 30;
        if (price < 900)
            price = 1800 - price;
        if (price > 3400)
            price = 6800 - price;
        cents.push_back(price);
    }
    return cents;
}

// A bar of that walk: the open a few cents off the close, high and low
// around both.
inline std::array<int32_t, 8> RandomWalkBar(const std::vector<int32_t>& cents, int i)
{
    const int32_t close = cents[static_cast<size_t>(i)];
    const int32_t open = i > 0 ? cents[static_cast<size_t>(i) - 1] : close;
    const int32_t high = std::max(open, close) + 7 + i % 5;
    const int32_t low = std::min(open, close) - 6 - i % 3;
    return {20000101, open, high, low, close, 100000 + (i * 7919) % 50000, 5000, 1000};
}

// The values of a series record against the expected ones: invalid where
// they are invalid, else equal to 1e-9 relative. A ratio between a formula
// and a loop computing something else means nothing.
inline bool SameValues(const CalcValue* series, int32_t count, const std::vector<double>& expected)
{
    if (!series || count != static_cast<int32_t>(expected.size()))
        return false;
    for (size_t i = 0; i < expected.size(); ++i) {
        const double a = series[i].value;
        const double b = expected[i];
        if ((a == kInvalidValue) != (b == kInvalidValue))
            return false;
        if (a != kInvalidValue && !(std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b))))
            return false;
    }
    return true;
}

// Evaluates the compiled root into a fresh record each time, as a chart does;
// bars is the count the items processed are reported in. With expected
// values, the result is checked against them once before the timing.
inline void RunFormulaRoot(benchmark::State& state, const char* text, int64_t bars,
                           const std::vector<double>* expected = nullptr)
{
    CExpression formula;
    formula.ParseFormula(CString(text));
    if (GetCompileErrorCount() > 0) {
        state.SkipWithError("the formula does not compile");
        return;
    }
    if (expected) {
        ExprResult result(0u);
        formula.Evaluate(formula.GetRoot(), &result);
        if (!SameValues(result.series, result.count, *expected)) {
            state.SkipWithError("the formula's values differ from the hand-written loop's");
            return;
        }
    }
    for (auto _ : state) {
        ExprResult result(0u);
        benchmark::DoNotOptimize(formula.Evaluate(formula.GetRoot(), &result));
        benchmark::DoNotOptimize(result.series);
    }
    state.SetItemsProcessed(state.iterations() * bars);
}

// Times loop(world, out) with one output buffer kept across iterations, so
// the allocator stays out of the loop's time; bars is the count the items
// processed are reported in.
template <class World, class Loop>
void RunHandLoop(benchmark::State& state, const World& world, Loop loop, int64_t bars)
{
    std::vector<double> out;
    for (auto _ : state) {
        loop(world, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * bars);
}

// ---- hand-written loops the formulas are compared with ----
// Each is the best plain loop for its values and writes into buffers it
// keeps, so the allocator stays out of the timing.

// The highest (or lowest) of the last n bars (fewer at the start) from a
// queue of candidates, each dropped once a later bar is at least as high
// (as low).
template <bool Highest>
void HandWindow(const std::vector<double>& x, int n, std::vector<double>& out, std::vector<size_t>& queue)
{
    out.assign(x.size(), kInvalidValue);
    queue.assign(x.size(), 0);
    size_t head = 0, tail = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        while (tail > head && (Highest ? x[queue[tail - 1]] <= x[i] : x[queue[tail - 1]] >= x[i]))
            --tail;
        queue[tail++] = i;
        if (queue[head] + static_cast<size_t>(n) <= i)
            ++head;
        out[i] = x[queue[head]];
    }
}

// SMA(x, n, m): the smoothed average, from the first valid value.
inline void HandSma(const std::vector<double>& x, int n, int m, std::vector<double>& out)
{
    out.assign(x.size(), kInvalidValue);
    double y = 0.0;
    bool started = false;
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i] == kInvalidValue)
            continue;
        y = started ? (x[i] * m + y * (n - m)) / n : x[i];
        started = true;
        out[i] = y;
    }
}
