// The answer storage and the ex-rights adjustment:
// - BM_StoreMinuteDay6000Stocks: a day of one-minute bars (241 per stock)
//   saved for 6,000 stocks through the after-close save, each file replaced
//   as a whole (a temporary file and a rename), against
//   BM_PlainWriteMinuteDay6000Stocks, which writes the same files in place.
// - BM_ExRightsAdjust2000Bars: 2,000 day bars of a stock with ten ex-rights
//   events adjusted forward through the ex-rights table.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "comm/local/AnswerStorage.h"
#include "comm/local/HistoryFiles.h"
#include "comm/local/LocalDataRoots.h"
#include "core/DateValues.h"
#include "bench/BenchDataRoot.h"
#include "core/ExRightsTable.h"
#include "core/MarketTable.h"
#include "platform/base/DataRoot.h"
#include "platform/base/File.h"

namespace {

constexpr int kStocks = 6000;
constexpr int kMinutes = 241;

// Each file benchmark calls this first, since a filter may run either one alone. The static
// initialiser runs its lambda once per process, so later calls do nothing and both share one root.
void SetUpRoot()
{
    static const bool ready = [] {
        bench::BenchDataRoot();
        InitLocalDataRoots();
        return true;
    }();
    (void)ready;
}

std::vector<StockCode> Codes()
{
    std::vector<StockCode> codes(kStocks);
    for (int i = 0; i < kStocks; ++i) {
        char text[8];
        // Six digits and the terminator take seven of the eight bytes; the codes run from 600000
        // to 605999.
        std::snprintf(text, sizeof(text), "%06d", 600000 + i);
        codes[i].Set(0x1101, text);
    }
    return codes;
}

std::vector<KLineRecord> MinuteBars()
{
    std::vector<KLineRecord> bars(kMinutes);
    for (int i = 0; i < kMinutes; ++i) {
        bars[i] = KLineRecord{};
        // The minutes run on from 9:30 without a midday gap: i = 30 gives 10:00, and the last bar,
        // i = 240, gives 9 + 270 / 60 = 13 and 270 % 60 = 30, so 13:30.
        bars[i].m_nDate = static_cast<int32_t>(MakePackedMinuteTime(2024, 5, 6, 9 + (30 + i) / 60, (30 + i) % 60));
        bars[i].m_nOpen = bars[i].m_nHigh = bars[i].m_nLow = bars[i].m_nClose = 10000 + i;
        bars[i].m_nVolume = 100 + i;
    }
    return bars;
}

void BM_StoreMinuteDay6000Stocks(benchmark::State& state)
{
    SetUpRoot();
    std::vector<StockCode> codes = Codes();
    std::vector<KLineRecord> bars = MinuteBars();
    KLineRequestBody period{};
    period.m_nPeriod = 1;
    period.m_wKind = BASE_PERIOD_ONE_MINUTE;
    for (auto _ : state) {
        for (const StockCode& code : codes) {
            // One request body serves every stock: only its code changes between saves, and the
            // bars are the same for all.
            period.m_code = code;
            benchmark::DoNotOptimize(SaveAfterClose(&period, bars.data(), kMinutes));
        }
    }
    state.SetItemsProcessed(state.iterations() * kStocks);
    state.SetBytesProcessed(state.iterations() * kStocks * kMinutes * static_cast<int64_t>(sizeof(KLineRecord)));
}
// The iteration count is fixed because one iteration already writes 6,000 files.
BENCHMARK(BM_StoreMinuteDay6000Stocks)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainWriteMinuteDay6000Stocks(benchmark::State& state)
{
    SetUpRoot();
    std::vector<StockCode> codes = Codes();
    std::vector<KLineRecord> bars = MinuteBars();
    std::vector<CString> paths;
    // The paths are worked out before the timed loop, and the suffix keeps these files apart from
    // those at the history paths themselves.
    for (const StockCode& code : codes)
        paths.push_back(GetHistoryFilePath(&code, BASE_PERIOD_ONE_MINUTE, 0, nullptr, nullptr) + ".plain");
    for (auto _ : state) {
        for (const CString& path : paths) {
            // modeCreate truncates the file left by the previous iteration, and the file closes at
            // the end of each pass, so closing is timed too.
            CFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
            file.Write(bars.data(), static_cast<UINT>(bars.size() * sizeof(KLineRecord)));
        }
    }
    state.SetItemsProcessed(state.iterations() * kStocks);
}
BENCHMARK(BM_PlainWriteMinuteDay6000Stocks)->Unit(benchmark::kMillisecond)->Iterations(3);

// The library may call this several times while it settles the iteration count, so each call
// resets the table, fills it and frees it again.
void BM_ExRightsAdjust2000Bars(benchmark::State& state)
{
    ResetExRightsTable();
    CPtrArray events;
    // Dates are packed as decimal yyyymmdd, so adding 20000 moves two years: 20000101, 20020101,
    // up to 20180101.
    for (int i = 0; i < 10; ++i)
        events.Add(new ExRightsEvent(MakeExRightsEvent(20000101 + i * 20000, 0.3f, 0.1f, 5.0f, 0.2f)));
    // The list's key must match the code given to the stock below.
    AddExRightsList("600000", events);
    StockCode code{};
    code.Set(0x1101, "600000");
    std::vector<KLineRecord> source(2000);
    for (int i = 0; i < 2000; ++i) {
        source[i] = KLineRecord{};
        source[i].m_nDate = 20000101 + (i / 250) * 10000 + (i % 12 + 1) * 100 + i % 28 + 1;
        source[i].m_nOpen = source[i].m_nHigh = source[i].m_nLow = source[i].m_nClose = 10000 + i;
        source[i].m_nVolume = 1000;
    }
    std::vector<KLineRecord> bars;
    for (auto _ : state) {
        // The adjustment works on the buffer it is handed, so each iteration starts from the
        // unadjusted bars; this copy is part of the measured time.
        bars = source;
        benchmark::DoNotOptimize(AdjustBarsForExRights(bars.data(), 2000, &code, EXRIGHTS_MODE_FORWARD));
    }
    // Items here are bars, whereas the file benchmarks count stocks.
    state.SetItemsProcessed(state.iterations() * 2000);
    FreeExRightsMap(TRUE);
}
BENCHMARK(BM_ExRightsAdjust2000Bars);

}  // namespace

BENCHMARK_MAIN();
