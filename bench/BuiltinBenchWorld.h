#pragma once
// What the formula benchmarks share: the engine's tables with the real
// built-in library registered, over a data source of synthetic bars that is
// the host's default source while it lives, and a formula evaluated the way
// a chart evaluates one.

#include <benchmark/benchmark.h>

#include <array>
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
        m_bytes.assign(static_cast<size_t>(bars) * kBarRecordSize, 0);
        for (int i = 0; i < bars; ++i) {
            const std::array<int32_t, 8> bar = fields(i);
            std::memcpy(&m_bytes[static_cast<size_t>(i) * kBarRecordSize], bar.data(), sizeof(int32_t) * bar.size());
        }
        m_source.LoadBars(reinterpret_cast<const KLineRecord*>(m_bytes.data()), bars, 1, 1, 0, 100, 2, kFieldAll, 0);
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

// Evaluates the compiled root into a fresh record each time, as a chart does;
// bars is the count the items processed are reported in.
inline void RunFormulaRoot(benchmark::State& state, const char* text, int64_t bars)
{
    CExpression formula;
    formula.ParseFormula(CString(text));
    if (GetCompileErrorCount() > 0) {
        state.SkipWithError("the formula does not compile");
        return;
    }
    for (auto _ : state) {
        ExprResult result(0u);
        benchmark::DoNotOptimize(formula.Evaluate(formula.GetRoot(), &result));
        benchmark::DoNotOptimize(result.series);
    }
    state.SetItemsProcessed(state.iterations() * bars);
}
