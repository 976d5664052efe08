// Screening estimate: a MACD golden cross tested at the last bar of every
// stock of a generated 6,000-stock data root (eight years, about 2,000 day bars
// each), through the engine in one process on one core: the formula compiled
// once, one data source reused across stocks.
// - BM_ScreenMacdCross_Evaluate: the evaluation alone, 6,000 stocks a pass,
//   over the bars of the first 200 stocks held in memory. Target: < 0.5 s.
// - BM_ScreenMacdCross_ReadAndEvaluate: every day file read and evaluated.
//   Target: < 0.8 s.
// - BM_PlainReadDayFiles: the same files read whole, nothing else.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "apps/datagen/DataGenerator.h"
#include "bench/BenchDayBarRoot.h"
#include "bench/BenchDataRoot.h"
#include "bench/BuiltinBenchWorld.h"
#include "comm/local/HistoryFiles.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/SharedRecords.h"
#include "platform/base/File.h"
#include "platform/window/WinApp.h"

namespace {

// Times a stock screening and splits its cost into file reading and formula evaluation. DayFiles
// generates the data root on its first call and lists a path and price unit per stock; ReadWhole
// turns a path into whole bar records; Screen compiles the formula once and judges one stock's
// bars after another. Each benchmark calls DayFiles ahead of its timed loop, so generation is not
// measured. They count bars as items, which makes their rates comparable.
constexpr int kStocksPerPass = 6000;
constexpr const char* kGoldenCross = "DIF:=EMA(C,12)-EMA(C,26);DEA:=EMA(DIF,9);CROSS(DIF,DEA);";

struct DayFile {
    CString path;
    int32_t priceUnit = 1000;
};

// The generated root's day files, made once per run.
const std::vector<DayFile>& DayFiles()
{
    // The static local runs the lambda once, and all the benchmarks share the list. Inside, the
    // root has to be generated before the stocks are collected from it.
    static const std::vector<DayFile> files = [] {
        AfxWinInit();
        bench::GenerateDayBarRoot(kStocksPerPass, 8);
        CPtrArray all;
        CollectStocks(&all, 0);
        std::vector<DayFile> list;
        for (void* p : all) {
            auto* s = static_cast<CStockInfo*>(p);
            // Passed by address, so each stock gets a fresh variable set to 1.
            int16_t period = 1;
            const int16_t unit = GetStockPriceUnit(&s->m_code);
            // A unit of zero or less is replaced by 1.
            list.push_back({GetHistoryFilePath(&s->m_code, 0x0010, 0, "", &period), unit > 0 ? unit : 1});
        }
        return list;
    }();
    return files;
}

// On failure to open, the buffer keeps its former bytes, which may be another stock's, so callers
// must test the result. An empty file returns true with an empty buffer. Reusing one buffer saves
// allocations, since shrinking a vector keeps its capacity.
bool ReadWhole(const CString& path, std::vector<uint8_t>& buffer)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return false;
    buffer.resize(static_cast<size_t>(file.GetLength()));
    const UINT read = file.Read(buffer.data(), static_cast<UINT>(buffer.size()));
    // Cuts off an incomplete record at the end: three records and 5 stray bytes become three
    // records.
    buffer.resize(read - read % kBarRecordSize);
    file.Close();
    return true;
}

// The engine's tables and one data source, as a screening holds them.
class Screen {
public:
    Screen()
    {
        m_formula.ParseFormula(CString(kGoldenCross));
        // The error count is read straight after the parse it belongs to. A null m_locals marks a
        // failed compile, and Ready must be checked before Crosses, which uses the pointer
        // untested.
        m_locals = GetCompileErrorCount() == 0 ? m_formula.GetLocals() : nullptr;
        m_tables.Source().SetFlags(kSourceDayBars);
    }
    bool Ready() const { return m_locals != nullptr; }

    // Loads one stock's bars and tells whether its last bar is a golden cross.
    bool Crosses(const uint8_t* bars, int32_t count, int32_t priceUnit)
    {
        CQKDataSource& source = m_tables.Source();
        // Replaces the bars of the stock before in the same source, so the compiled formula needs
        // no change between stocks.
        source.LoadBars(reinterpret_cast<const KLineRecord*>(bars), count, 1, 1, 0, priceUnit, 2, kFieldAll, 0);
        double last = 0.0;
        std::vector<std::unique_ptr<IndicatorLine>> lines;
        // Calculates every entry in order. CROSS is the last statement of the formula, so its line
        // is the last one and is read below.
        for (int32_t i = 0; i < m_locals->GetOrderSize(); ++i) {
            lines.push_back(std::make_unique<IndicatorLine>());
            m_locals->GetOrderAt(i)->CalculateLine(lines.back().get(), 0, 0, nullptr, nullptr);
        }
        const IndicatorLine& cross = *lines.back();
        // A stock without a calculated line keeps last at 0 and counts as no cross.
        if (cross.series && cross.count > 0)
            last = cross.series[cross.count - 1].value;
        // The compiled formula goes on to the next stock, so each entry's range is put back to its
        // default and nothing of this stock's range carries over. Entries that are not a CExpValue
        // are passed over.
        for (int32_t i = 0; i < m_locals->GetOrderSize(); ++i) {
            if (auto* value = DYNAMIC_DOWNCAST(CExpValue, m_locals->GetOrderAt(i)))
                value->GetRange() = LineRange{};
        }
        return last == 1.0;
    }

private:
    // Declared ahead of m_formula, so the tables exist before the formula is built and are
    // destroyed after it. The single bar is a placeholder until Crosses loads real ones.
    BuiltinBenchTables m_tables{1, [](int) { return std::array<int32_t, 8>{20000101, 1, 1, 1, 1, 1, 1, 1}; }};
    CExpression m_formula;
    CSymbolMap* m_locals = nullptr;
};

void BM_ScreenMacdCross_Evaluate(benchmark::State& state)
{
    const std::vector<DayFile>& files = DayFiles();
    std::vector<std::vector<uint8_t>> held;
    std::vector<int32_t> units;
    // Takes the first 200 files that can be read and hold a bar. held and units grow together, so
    // one index serves both.
    for (size_t i = 0; i < files.size() && held.size() < 200; ++i) {
        std::vector<uint8_t> bars;
        if (ReadWhole(files[i].path, bars) && !bars.empty()) {
            held.push_back(std::move(bars));
            units.push_back(files[i].priceUnit);
        }
    }
    Screen screen;
    if (held.empty() || !screen.Ready()) {
        state.SkipWithError("no day files, or the formula does not compile");
        return;
    }
    int64_t bars = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        for (int s = 0; s < kStocksPerPass; ++s) {
            // Wraps round the held stocks: with 200 of them, 6,000 evaluations visit each one 30
            // times per pass, and with fewer the pass is still 6,000.
            const std::vector<uint8_t>& b = held[static_cast<size_t>(s) % held.size()];
            const auto count = static_cast<int32_t>(b.size() / kBarRecordSize);
            hits += screen.Crosses(b.data(), count, units[static_cast<size_t>(s) % held.size()]);
            bars += count;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(bars);
    state.counters["stocks"] = kStocksPerPass;
}

void BM_ScreenMacdCross_ReadAndEvaluate(benchmark::State& state)
{
    const std::vector<DayFile>& files = DayFiles();
    Screen screen;
    if (!screen.Ready()) {
        state.SkipWithError("the formula does not compile");
        return;
    }
    // One buffer serves all files, so after the largest has been read no further memory is needed
    // for it.
    std::vector<uint8_t> buffer;
    int64_t bars = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        for (const DayFile& f : files) {
            if (!ReadWhole(f.path, buffer) || buffer.empty())
                continue;
            const auto count = static_cast<int32_t>(buffer.size() / kBarRecordSize);
            hits += screen.Crosses(buffer.data(), count, f.priceUnit);
            bars += count;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(bars);
    state.counters["stocks"] = static_cast<double>(files.size());
}

// Goes through the same ReadWhole and counts bars the same way, so the gap between this time and
// the read-and-evaluate time is roughly the cost of the evaluation.
void BM_PlainReadDayFiles(benchmark::State& state)
{
    const std::vector<DayFile>& files = DayFiles();
    std::vector<uint8_t> buffer;
    int64_t bars = 0;
    for (auto _ : state) {
        for (const DayFile& f : files) {
            if (ReadWhole(f.path, buffer))
                bars += static_cast<int64_t>(buffer.size() / kBarRecordSize);
        }
    }
    state.SetItemsProcessed(bars);
    state.counters["stocks"] = static_cast<double>(files.size());
}

}  // namespace

BENCHMARK(BM_ScreenMacdCross_Evaluate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenMacdCross_ReadAndEvaluate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadDayFiles)->Unit(benchmark::kMillisecond);

// The BENCHMARK lines above register during static initialisation, so they are in place before
// main passes the command line on.
int main(int argc, char** argv)
{
    bench::RunInOwnDataRoot(argc, argv);
    return 0;
}
