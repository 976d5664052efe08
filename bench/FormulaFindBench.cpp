// Formula find over 2,000 formulas: the copy of the table's texts the
// dialog takes on the user-interface thread, and the worker's search for a
// text that only a few formulas' sources hold (every field searched).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>

#include "formgate/manager/FormulaFind.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SymbolMap.h"

namespace {

constexpr int kFormulaCount = 2000;

struct BenchTable {
    BenchTable()
    {
        static const uint8_t types[] = {1, 2, 4, 8};
        for (int i = 0; i < kFormulaCount; ++i) {
            auto* formula = new CExpression;
            char text[64];
            std::snprintf(text, sizeof text, "F%04d", i);
            formula->SetName(text);
            formula->SetType(types[i % 4]);
            formula->SetFullName("自编指标");
            formula->SetDescription("一条说明文字，讲这个指标怎样使用。");
            formula->SetNotes("参数一般取默认值");
            // A source of a few hundred bytes; one formula in a hundred uses WINNER.
            std::string source = "MA1:MA(CLOSE,5);MA2:MA(CLOSE,10);DIFF:MA1-MA2;DEA:EMA(DIFF,9);";
            for (int k = 0; k < 4; ++k)
                source += "X" + std::to_string(k) + ":REF(CLOSE," + std::to_string(k + 1) + ")/CLOSE;";
            if (i % 100 == 7)
                source += "W:WINNER(CLOSE);";
            formula->SetSource(source.c_str());
            auto* entry = new CExpValue;
            entry->SetData(formula);
            table.AddFormula(formula->GetKey(), entry);
        }
    }
    ~BenchTable() { CSymbolMap::DeleteAll(&table, false); }
    CSymbolMap table;
};

BenchTable& Table()
{
    static BenchTable table;
    return table;
}

void BM_FindTextAmong2000Formulas(benchmark::State& state)
{
    const std::atomic<int> running{1};
    int hits = 0;
    for (auto _ : state) {
        const std::vector<FormulaFindEntry> entries = SnapshotFormulas(&Table().table);
        hits = FindFormulas(entries, "winner", SEARCH_IN_ALL, 0xFFFF, running, {}, {});
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_FindTextAmong2000Formulas)->Unit(benchmark::kMillisecond);

void BM_FindNameAmong2000Formulas(benchmark::State& state)
{
    const std::atomic<int> running{1};
    const std::vector<FormulaFindEntry> entries = SnapshotFormulas(&Table().table);
    int hits = 0;
    for (auto _ : state) {
        hits = FindFormulas(entries, "f19", SEARCH_IN_NAME, 0xFFFF, running, {}, {});
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_FindNameAmong2000Formulas)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
