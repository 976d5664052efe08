// The batch calculation's condition screening of a MACD golden cross (DIF
// crossing DEA at the last bar) over a generated 6,000-stock data root of
// about 2,000 day bars each, reading included, on the one calculation
// thread, beside a plain C++ loop that reads the same files and computes the
// same signal. Target for the screening: under 0.5 s. Both report their hits,
// which must agree.
// - BM_BatchScreenMacdCross: the program's screening (RunBatchCalc).
// - BM_PlainLoopMacdCross: files read whole, EMAs in doubles, the cross tested.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "apps/datagen/DataGenerator.h"
#include "bench/BenchDataRoot.h"
#include "bench/BenchDayBarRoot.h"
#include "bench/BuiltinBenchWorld.h"
#include "comm/local/HistoryFiles.h"
#include "core/KLineRecord.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "formula/engine/ExpValue.h"
#include "platform/base/File.h"
#include "platform/window/WinApp.h"
#include "reports/calc/BatchCalc.h"

namespace {

constexpr int kStocks = 6000;
constexpr const char* kGoldenCross = "DIF:=EMA(C,12)-EMA(C,26);DEA:=EMA(DIF,9);CROSS(DIF,DEA);";

const std::vector<CStockInfo*>& Stocks()
{
    static const std::vector<CStockInfo*> stocks = [] {
        AfxWinInit();
        bench::GenerateDayBarRoot(kStocks, 8);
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
    BatchCalcContext& context = CalcContext();
    context.tables[0] = GetFormulaTable();
    context.tables[1] = GetSharedTable();
    context.tables[2] = GetBuiltinTable();
    context.stocks = stocks;
    context.TakeRequest(&request);
    int64_t hits = 0;
    for (auto _ : state) {
        if (RunBatchCalc() != 1) {
            state.SkipWithError("the screening did not start");
            return;
        }
        while (context.status.load() != kCalcIdle)
            ::Sleep(1);
        hits = CountKeptSignals(stocks);
    }
    state.counters["stocks"] = static_cast<double>(stocks.size());
    state.counters["hits"] = static_cast<double>(hits);
    context.stocks.clear();
    context.TakeRequest(nullptr);
    ReleaseCalcObjects();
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

bool GoldenCrossAtLastBar(const std::vector<KLineRecord>& bars, double unit, std::vector<double>& dif)
{
    const size_t n = bars.size();
    if (n < 2)
        return false;
    dif.resize(n);
    double fast = 0, slow = 0, dea = 0, previousDif = 0, previousDea = 0;
    for (size_t i = 0; i < n; ++i) {
        const double c = bars[i].m_nClose / unit;
        fast = i == 0 ? c : (2 * c + 11 * fast) / 13;
        slow = i == 0 ? c : (2 * c + 25 * slow) / 27;
        previousDif = i == 0 ? 0 : dif[i - 1];
        dif[i] = fast - slow;
        previousDea = dea;
        dea = i == 0 ? dif[i] : (2 * dif[i] + 8 * dea) / 10;
    }
    return previousDif < previousDea && dif[n - 1] > dea;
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
    std::vector<double> dif;
    int64_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (size_t i = 0; i < paths.size(); ++i)
            if (ReadWhole(paths[i], bars))
                hits += GoldenCrossAtLastBar(bars, units[i], dif) ? 1 : 0;
    }
    state.counters["stocks"] = static_cast<double>(stocks.size());
    state.counters["hits"] = static_cast<double>(hits);
}

}  // namespace

BENCHMARK(BM_BatchScreenMacdCross)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainLoopMacdCross)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    bench::BenchDataRoot();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
