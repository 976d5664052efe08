// Sector statistics of 300 blocks of 50 members each (over 3,000 quoted
// stocks), the sector report's ten columns per block, on the calculation
// thread with one row sent per block to a report window; beside a plain C++
// loop that computes the six figures that need no finance data (change,
// volume, amount, leader, laggard, count) from the same quotes. Both count
// the blocks whose change is positive, which must agree.
// - BM_SectorStatistics10Columns: the program's calculation (RunBatchCalc, flag 0x2000).
// - BM_PlainLoopSectorFigures: the same quotes and blocks in a loop.

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "bench/BatchCalcBench.h"
#include "bench/BuiltinBenchWorld.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/SymbolMap.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"
#include "reports/calc/BatchCalc.h"
#include "reports/calc/BlockStatTable.h"
#include "reports/calc/ConditionEvaluation.h"

namespace {

constexpr int kStocks = 3000;
constexpr int kBlocks = 300;
constexpr int kMembers = 50;
constexpr int32_t kChangeColumn = 11364;

// Both benchmarks read this one data set. Each quote goes unchanged into quotes and table, and
// each block's member list goes into blocks as positions and into table as records, so the two
// rising counts can be compared.
struct World {
    std::vector<SnapshotQuote> quotes;
    std::vector<std::vector<int>> blocks;  // member positions in quotes
    std::vector<std::unique_ptr<CStockInfo>> stocks;
    CBlockStatTable table;

    World()
    {
        for (int i = 0; i < kStocks; ++i) {
            SnapshotQuote q{};
            q.stock.Set(0x1101, std::to_string(600000 + i).c_str());
            q.basePrice = 10000 + (i * 37) % 5000;
            // Every 17th stock has a last price of 0, which the plain loop skips as untraded. The
            // others move by -700 to +799 from the base: stock 1 has base 10037 and last 10037 +
            // 73 - 700 = 9410.
            q.lastPrice = i % 17 == 0 ? 0 : q.basePrice + (i * 73) % 1500 - 700;
            q.volume = 100000u + static_cast<uint32_t>(i) * 100u;
            q.amount = 1.0e6f + static_cast<float>(i);
            quotes.push_back(q);
            table.StoreQuote(q);
            stocks.push_back(std::make_unique<CStockInfo>());
            stocks.back()->m_code = q.stock;
        }
        for (int b = 0; b < kBlocks; ++b) {
            std::vector<int> members;
            CPtrArray records;
            for (int m = 0; m < kMembers; ++m) {
                // Members of a block never repeat, as the largest step, 49 * 59 = 2891, stays
                // below 3000. Block 299's last member wraps: 2093 + 2891 = 4984 gives 1984.
                const int i = (b * 7 + m * 59) % kStocks;
                members.push_back(i);
                // Block 0 already reaches stock 2891, so the loop above must have made all the
                // stocks first. The records are raw pointers; stocks owns the objects and,
                // declared before table, is destroyed after it.
                records.Add(stocks[static_cast<size_t>(i)].get());
            }
            blocks.push_back(members);
            table.AddBlock(("板块" + std::to_string(b)).c_str(), records);
        }
    }
};

// Built on the first call, outside the timed loops, and then shared by both benchmarks.
World& TheWorld()
{
    static World world;
    return world;
}

// The sector report's window: counts the rising blocks it is sent.
class ReportWindow : public CWnd {
public:
    // Holds the count of one run, so the caller resets it before each.
    int64_t rising = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == RWM_COMPILE_DATA && wParam == 4) {
            const auto* progress = reinterpret_cast<const ScreeningProgress*>(lParam);
            const auto* columns = static_cast<const ResultColumns*>(progress->hit->columns->GetAt(0));
            // A block counts only if its change column is present, valid and above zero; a flat
            // block does not.
            auto it = columns->numbers.find(kChangeColumn);
            if (it != columns->numbers.end() && it->second.value != kInvalidValue && it->second.value > 0)
                ++rising;
        }
        return message == RWM_COMPILE_DATA ? 0 : CWnd::WindowProc(message, wParam, lParam);
    }
};

void BM_SectorStatistics10Columns(benchmark::State& state)
{
    World& world = TheWorld();
    BuiltinBenchTables tables{1, [](int) { return std::array<int32_t, 8>{20000101, 1, 1, 1, 1, 1, 1, 1}; }};
    const char* const names[] = {"BK_ZHANGDIEFUDU", "BK_Q_ZHANGDIEFUDU", "BK_VOL",       "BK_AMOUNT",    "BK_DEAL",
                                 "BK_HUANSHOULV",   "BK_SHIYING",        "BK_LINGZHANG", "BK_LINGDIE",   "BK_NUM"};
    std::vector<ReportColumnDef> columns;
    // The ids run from kChangeColumn upwards in the order of names. The window looks up
    // kChangeColumn itself, so the change must stay first in the list.
    for (int c = 0; c < 10; ++c) {
        CValue* value = nullptr;
        GetBuiltinTable()->Lookup(names[c], value);
        CFunExpresion* function = CFunExpresion::FromValue(value);
        columns.push_back({kChangeColumn + c, names[c], nullptr, function ? function->GetRoutine() : nullptr});
    }
    ScanParameters parameters;
    parameters.columns = &columns;
    ScreeningRequest request;
    request.flags = kScreenSector;
    request.job = &world.table;
    request.parameters = &parameters;
    ReportWindow window;
    if (!window.CreateEx(0, nullptr, "sectors", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr)) {
        state.SkipWithError("no report window");
        return;
    }
    // The request points at the local columns and parameters and at the shared table, so these
    // must outlive every run up to ClearBatchRequest.
    batch_bench::TakeBatchRequest(request, window.m_hWnd);
    for (auto _ : state) {
        window.rising = 0;
        if (!batch_bench::RunToEnd()) {
            state.SkipWithError("the calculation did not start");
            break;
        }
    }
    state.counters["blocks"] = kBlocks;
    state.counters["rising"] = static_cast<double>(window.rising);
    // Reached after a failed run too, since the loop breaks instead of returning; the request is
    // dropped before its window is destroyed.
    batch_bench::ClearBatchRequest();
    window.DestroyWindow();
}

void BM_PlainLoopSectorFigures(benchmark::State& state)
{
    const World& world = TheWorld();
    int64_t rising = 0;
    double sink = 0;
    for (auto _ : state) {
        rising = 0;
        for (const std::vector<int>& block : world.blocks) {
            // Starting best and worst at 0 means a leader must have risen and a laggard fallen;
            // otherwise the position stays -1. On a tie the earlier member stays.
            double change = 0, volume = 0, amount = 0, best = 0, worst = 0;
            int traded = 0, leader = -1, laggard = -1;
            for (size_t m = 0; m < block.size(); ++m) {
                const SnapshotQuote& q = world.quotes[static_cast<size_t>(block[m])];
                if (q.lastPrice <= 0)
                    continue;
                const double c = (static_cast<double>(q.lastPrice) - q.basePrice) * 100.0 / q.basePrice;
                change += c;
                // Whole hundreds per stock: the division is on integers, before the sum, so 100100
                // adds 1001.
                volume += q.volume / 100u;
                amount += q.amount;
                ++traded;
                if (c > best) {
                    best = c;
                    leader = static_cast<int>(m);
                }
                if (c < worst) {
                    worst = c;
                    laggard = static_cast<int>(m);
                }
            }
            // The block's change is the plain mean over its traded members; testing traded first
            // avoids dividing by zero.
            if (traded > 0 && change / traded > 0)
                ++rising;
            // Feeds the otherwise unused figures into a value that DoNotOptimize keeps, so the
            // compiler cannot drop their computation.
            sink += volume + amount + leader + laggard + static_cast<double>(block.size());
        }
    }
    benchmark::DoNotOptimize(sink);
    state.counters["blocks"] = kBlocks;
    state.counters["rising"] = static_cast<double>(rising);
}

}  // namespace

// Wall time, because the work runs on the calculation thread and the main thread's processor time
// would miss it.
BENCHMARK(BM_SectorStatistics10Columns)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainLoopSectorFigures)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The application object and AfxWinInit come before the benchmarks, one of which creates a
    // window.
    static CWinApp app("SectorStatisticsBench");
    AfxWinInit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
