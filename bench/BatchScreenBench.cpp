// The batch calculation's condition screening of a MACD golden cross (DIF
// crossing DEA at the last bar) over a generated 6,000-stock data root of
// about 2,000 day bars each, reading included, the stocks evaluated on every
// core and reported by the calculation thread, beside a plain C++ loop that
// reads the same files and computes the same signal. Target for the screening:
// under 0.5 s. Both report their hits, which must agree.
// - BM_BatchScreenMacdCross: the program's screening (RunBatchCalc).
// - BM_PlainLoopMacdCross: files read whole, EMAs in doubles stepped as the
//   formula language defines them, the cross tested.
// TIDEMARK_SCREEN_STOCKS sets the number of stocks (up to the generator's
// 20,000); with TIDEMARK_SCREEN_HITS naming a folder, each side lists its hits
// there ("engine-hits.txt", "plain-hits.txt") to be diffed.
// Technical sort of 5,000 stocks x 17 report columns (interval highs, lows,
// opens, closes, volumes and amounts of several lengths) over the whole
// history, one row sent per stock to a report window: target under 1 s.
// - BM_TechnicalSort17Columns: the program's sort (RunBatchCalc, flag 0x0400).
// - BM_PlainLoop17Columns: the same files read whole, the same figures in a loop.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "apps/datagen/DataGenerator.h"
#include "bench/BatchCalcBench.h"
#include "bench/BenchDataRoot.h"
#include "bench/BenchDayBarRoot.h"
#include "bench/BuiltinBenchWorld.h"
#include "comm/local/HistoryFiles.h"
#include "core/KLineRecord.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "formula/engine/CalcValue.h"
#include "formula/engine/ExpValue.h"
#include "platform/base/File.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/engine/ExprNode.h"
#include "formula/engine/ExprResult.h"
#include "formula/engine/FunExpresion.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"
#include "reports/calc/ConditionEvaluation.h"
#include "reports/calc/BatchCalc.h"

namespace {

constexpr int kStocks = 6000;
constexpr const char* kGoldenCross = "DIF:=EMA(C,12)-EMA(C,26);DEA:=EMA(DIF,9);CROSS(DIF,DEA);";

// TIDEMARK_SCREEN_STOCKS sets the market's size (the generator writes up
// to 20,000 stocks); 6,000 when unset.
int StockCount()
{
    const char* given = std::getenv("TIDEMARK_SCREEN_STOCKS");
    const int count = given && *given ? std::atoi(given) : 0;
    return count > 0 ? count : kStocks;
}

// TIDEMARK_SCREEN_HITS names a folder where each side lists the codes it
// found, one a line ("engine-hits.txt", "plain-hits.txt"), to be diffed.
std::string HitListPath(const char* name)
{
    const char* folder = std::getenv("TIDEMARK_SCREEN_HITS");
    return folder && *folder ? std::string(folder) + "/" + name : std::string();
}

std::string CodeText(const CStockInfo& s)
{
    char market[8];
    std::snprintf(market, sizeof market, "%04X ", s.m_code.m_wMarket);
    return market + std::string(s.m_code.GetCode().GetString());
}

void WriteHitList(const char* name, const std::vector<std::string>& codes)
{
    const std::string path = HitListPath(name);
    if (path.empty())
        return;
    std::ofstream out(path);
    for (const std::string& code : codes)
        out << code << '\n';
}

const std::vector<CStockInfo*>& Stocks()
{
    static const std::vector<CStockInfo*> stocks = [] {
        AfxWinInit();
        bench::GenerateDayBarRoot(StockCount(), 8);
        CPtrArray all;
        CollectStocks(&all, 0);
        std::vector<CStockInfo*> list;
        for (void* p : all)
            list.push_back(static_cast<CStockInfo*>(p));
        return list;
    }();
    return stocks;
}

int64_t CountKeptSignals(const std::vector<CStockInfo*>& stocks)
{
    int64_t hits = 0;
    for (const CStockInfo* s : stocks)
        hits += FindStockSignals(&s->m_code).has_value() ? 1 : 0;
    return hits;
}

void BM_BatchScreenMacdCross(benchmark::State& state)
{
    const std::vector<CStockInfo*>& stocks = Stocks();
    BuiltinBenchTables tables{1, [](int) { return std::array<int32_t, 8>{20000101, 1, 1, 1, 1, 1, 1, 1}; }};
    auto* formula = new CExpression;
    formula->SetName("MACDJC");
    formula->SetType(2);
    formula->SetSource(kGoldenCross);
    auto* entry = new CExpValue;
    entry->SetData(formula);
    GetFormulaTable()->AddFormula(formula->GetKey(), entry);

    CPtrArray ranges;
    ConditionItem item;
    item.formulaName = "MACDJC";
    item.type = 2;
    item.period = 6;
    item.op.code = 8;
    ScreeningRequest request;
    request.flags = kScreenSingle | kScreenKeepSignals;
    request.ranges = &ranges;
    request.condition = &item;
    // No window: the run is waited for, not pumped.
    BatchCalcContext& context = batch_bench::TakeBatchRequest(request, nullptr, stocks);
    int64_t hits = 0;
    // The process's processor time: the calculation's threads', as this one
    // only waits. On a shared machine it says more than the wall time.
    const std::clock_t cpuBefore = std::clock();
    for (auto _ : state) {
        if (RunBatchCalc() != 1) {
            state.SkipWithError("the screening did not start");
            return;
        }
        while (context.status.load() != kCalcIdle)
            ::Sleep(1);
        hits = CountKeptSignals(stocks);
    }
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    state.counters["process_cpu_ms"] = cpuMs / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["stocks"] = static_cast<double>(stocks.size());
    state.counters["hits"] = static_cast<double>(hits);
    std::vector<std::string> codes;
    for (const CStockInfo* s : stocks)
        if (FindStockSignals(&s->m_code).has_value())
            codes.push_back(CodeText(*s));
    WriteHitList("engine-hits.txt", codes);
    batch_bench::ClearBatchRequest();
}

bool ReadWhole(const CString& path, std::vector<KLineRecord>& bars)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return false;
    bars.resize(static_cast<size_t>(file.GetLength()) / sizeof(KLineRecord));
    bars.resize(file.Read(bars.data(), static_cast<UINT>(bars.size() * sizeof(KLineRecord))) / sizeof(KLineRecord));
    return true;
}

// The golden cross at the last bar, worked out as the formula language
// defines it, so both sides must find the same stocks: each EMA step is
// ((N - 1) * Y + 2 * X) / (N + 1) rounded as written; an EMA's first valid
// bar seeds it and has no value, so DIF starts at bar 1 and DEA, seeded by
// DIF's first value, at bar 2; a bar without a close (the invalid price)
// has no values and leaves the averages as they were; CROSS needs both
// lines at the last two bars.
bool GoldenCrossAtLastBar(const std::vector<KLineRecord>& bars, double unit)
{
    const size_t n = bars.size();
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    // DIF and DEA at the last two bars; NaN where there is none, which
    // fails every comparison.
    double dif[2] = {kNone, kNone}, dea[2] = {kNone, kNone};
    double fast = 0, slow = 0, average = 0;
    bool seeded = false, deaSeeded = false;
    for (size_t i = 0; i < n; ++i) {
        double d = kNone, e = kNone;
        if (bars[i].m_nClose != kInvalidInt) {
            const double c = bars[i].m_nClose / unit;
            if (!seeded) {
                fast = (c * 11 + 2 * c) / 13;
                slow = (c * 25 + 2 * c) / 27;
                seeded = true;
            } else {
                fast = (11 * fast + 2 * c) / 13;
                slow = (25 * slow + 2 * c) / 27;
                d = fast - slow;
                if (!deaSeeded) {
                    average = (d * 8 + 2 * d) / 10;
                    deaSeeded = true;
                } else {
                    average = (8 * average + 2 * d) / 10;
                    e = average;
                }
            }
        }
        if (i + 2 >= n) {
            dif[i + 2 - n] = d;
            dea[i + 2 - n] = e;
        }
    }
    return dif[0] < dea[0] && dif[1] > dea[1];
}

void BM_PlainLoopMacdCross(benchmark::State& state)
{
    const std::vector<CStockInfo*>& stocks = Stocks();
    std::vector<CString> paths;
    std::vector<double> units;
    for (const CStockInfo* s : stocks) {
        int16_t period = 1;
        paths.push_back(GetHistoryFilePath(&s->m_code, 0x0010, 0, "", &period));
        const int16_t unit = GetStockPriceUnit(&s->m_code);
        units.push_back(unit > 0 ? unit : 1);
    }
    std::vector<KLineRecord> bars;
    int64_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (size_t i = 0; i < paths.size(); ++i)
            if (ReadWhole(paths[i], bars))
                hits += GoldenCrossAtLastBar(bars, units[i]) ? 1 : 0;
    }
    state.counters["stocks"] = static_cast<double>(stocks.size());
    state.counters["hits"] = static_cast<double>(hits);
    if (HitListPath("plain-hits.txt").empty())
        return;
    std::vector<std::string> codes;
    for (size_t i = 0; i < paths.size(); ++i)
        if (ReadWhole(paths[i], bars) && GoldenCrossAtLastBar(bars, units[i]))
            codes.push_back(CodeText(*stocks[i]));
    WriteHitList("plain-hits.txt", codes);
}

constexpr int kSortStocks = 5000;

// The report window of a sort: counts the rows it is sent.
class RowCounter : public CWnd {
public:
    int64_t rows = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == RWM_COMPILE_DATA && wParam == 4)
            ++rows;
        return message == RWM_COMPILE_DATA ? 0 : CWnd::WindowProc(message, wParam, lParam);
    }
};

void BM_TechnicalSort17Columns(benchmark::State& state)
{
    const std::vector<CStockInfo*>& all = Stocks();
    const std::vector<CStockInfo*> stocks(all.begin(), all.begin() + std::min<size_t>(all.size(), kSortStocks));
    BuiltinBenchTables tables{1, [](int) { return std::array<int32_t, 8>{20000101, 1, 1, 1, 1, 1, 1, 1}; }};
    const char* const names[] = {"BETWEENHIGH", "BETWEENLOW", "BETWEENOPEN", "BETWEENCLOSE", "BETWEENVOL", "BETWEENAMOUNT"};
    std::vector<std::unique_ptr<ExprNode>> lengths;
    std::vector<std::unique_ptr<CalcArgList>> argLists;
    std::vector<ReportColumnDef> columns;
    for (int c = 0; c < 17; ++c) {
        CValue* value = nullptr;
        GetBuiltinTable()->Lookup(names[c % 6], value);
        CFunExpresion* function = CFunExpresion::FromValue(value);
        lengths.push_back(std::make_unique<ExprNode>());
        lengths.back()->type = kNodeNumber;
        lengths.back()->number = 20 + 10 * c;
        argLists.push_back(std::make_unique<CalcArgList>());
        argLists.back()->Add(lengths.back().get());
        columns.push_back({0, names[c % 6], argLists.back().get(), function ? function->GetRoutine() : nullptr});
    }
    ScanParameters parameters;
    parameters.columns = &columns;
    CPtrArray ranges;
    ScreeningRequest request;
    request.flags = kScreenTechSort | kScreenEndOnOrAfter;
    request.ranges = &ranges;
    request.date = 20991231;
    request.parameters = &parameters;
    RowCounter window;
    if (!window.CreateEx(0, nullptr, "report", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr)) {
        state.SkipWithError("no report window");
        return;
    }
    batch_bench::TakeBatchRequest(request, window.m_hWnd, stocks);
    for (auto _ : state) {
        window.rows = 0;
        if (!batch_bench::RunToEnd()) {
            state.SkipWithError("the sort did not start");
            break;
        }
    }
    state.counters["stocks"] = static_cast<double>(stocks.size());
    state.counters["rows"] = static_cast<double>(window.rows);
    batch_bench::ClearBatchRequest();
    window.DestroyWindow();
}

void BM_PlainLoop17Columns(benchmark::State& state)
{
    const std::vector<CStockInfo*>& all = Stocks();
    std::vector<CString> paths;
    std::vector<double> units;
    for (size_t i = 0; i < all.size() && i < static_cast<size_t>(kSortStocks); ++i) {
        int16_t period = 1;
        paths.push_back(GetHistoryFilePath(&all[i]->m_code, 0x0010, 0, "", &period));
        const int16_t unit = GetStockPriceUnit(&all[i]->m_code);
        units.push_back(unit > 0 ? unit : 1);
    }
    std::vector<KLineRecord> bars;
    double sink = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < paths.size(); ++i) {
            if (!ReadWhole(paths[i], bars) || bars.empty())
                continue;
            const int n = static_cast<int>(bars.size());
            for (int c = 0; c < 17; ++c) {
                const int k = std::min(n, 20 + 10 * c);
                double v = c % 6 == 1 ? 1e300 : (c % 6 >= 4 ? 0 : -1e300);
                for (int b = n - k; b < n; ++b) {
                    const KLineRecord& r = bars[static_cast<size_t>(b)];
                    switch (c % 6) {
                    case 0: v = std::max(v, r.m_nHigh / units[i]); break;
                    case 1: v = std::min(v, r.m_nLow / units[i]); break;
                    case 2: v = bars[static_cast<size_t>(n - k)].m_nOpen / units[i]; break;
                    case 3: v = bars[static_cast<size_t>(n - 1)].m_nClose / units[i]; break;
                    case 4: v += r.m_nVolume; break;
                    default: v += r.m_nAmount; break;
                    }
                }
                sink += v;
            }
        }
    }
    benchmark::DoNotOptimize(sink);
    state.counters["stocks"] = static_cast<double>(paths.size());
}

}  // namespace

BENCHMARK(BM_TechnicalSort17Columns)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainLoop17Columns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchScreenMacdCross)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainLoopMacdCross)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    static CWinApp app("BatchScreenBench");
    bench::RunInOwnDataRoot(argc, argv);
    return 0;
}
