// One pass of the resident formula alarm scan: 20 alarms, each watching the
// same 500 stocks, evaluated on the latest 100 day bars of each stock that
// the feed keeps in the shared block (10,000 evaluations). Target: under
// 50 ms. The scan's pause after a reported hit is not part of the pass: the
// pass here has no frame to report to.
// - BM_AlarmPass20x500: the program's pass (ScanAlarmsOnce) in the scan's own
//   context, its groups built once as the scan thread builds them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchDataRoot.h"
#include "bench/BenchDayBarRoot.h"
#include "bench/BuiltinBenchWorld.h"
#include "comm/local/HistoryFiles.h"
#include "comm/local/QKDisk.h"
#include "core/KLineRecord.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "formula/engine/AlarmRecords.h"
#include "formula/engine/ConditionRecords.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SharedResultFile.h"
#include "platform/base/File.h"
#include "platform/window/WinApp.h"
#include "reports/calc/AlarmScan.h"
#include "reports/calc/BatchCalc.h"
#include "reports/calc/ConditionScreening.h"

namespace {

constexpr int kStocks = 500;
constexpr int kAlarms = 20;
constexpr int kLatestBars = 100;

// The alarms' conditions, as users set them: crosses, breaks and oscillators.
constexpr std::array<const char*, 5> kConditions = {
    "DIF:=EMA(C,12)-EMA(C,26);DEA:=EMA(DIF,9);CROSS(DIF,DEA);",
    "CROSS(MA(C,5),MA(C,10));",
    "C>HHV(REF(H,1),20);",
    "LC:=REF(C,1);RSI:=SMA(MAX(C-LC,0),6,1)/SMA(ABS(C-LC),6,1)*100;RSI<20;",
    "V>MA(V,5)*2 AND C>O;",
};

std::vector<CStockInfo*> WatchedStocks()
{
    AfxWinInit();
    bench::GenerateDayBarRoot(kStocks, 1);
    CPtrArray all;
    CollectStocks(&all, 0);
    std::vector<CStockInfo*> stocks;
    for (void* p : all) {
        auto* stock = static_cast<CStockInfo*>(p);
        if (IsAlarmFeedStock(stock) && static_cast<int>(stocks.size()) < kStocks)
            stocks.push_back(stock);
    }
    return stocks;
}

// What the frame's feed does with the server's answers: the code list
// numbers the stocks, each one's latest bars go into its slot.
bool FeedSharedBlock(const std::vector<CStockInfo*>& stocks)
{
    if (!GetSharedResultFile().IsCreated() && !GetSharedResultFile().Create())
        return false;
    std::vector<CString> codes;
    for (const CStockInfo* s : stocks)
        codes.emplace_back(s->m_code.GetCode().Trim());
    std::map<std::string, int32_t> slots;
    if (!WriteSlotList(codes, &slots))
        return false;
    std::vector<KLineRecord> bars;
    for (const CStockInfo* s : stocks) {
        int16_t period = 1;
        CFile file;
        if (!file.Open(GetHistoryFilePath(&s->m_code, 0x0010, 0, "", &period), CFile::modeRead | CFile::typeBinary))
            return false;
        bars.resize(static_cast<size_t>(file.GetLength()) / sizeof(KLineRecord));
        bars.resize(file.Read(bars.data(), static_cast<UINT>(bars.size() * sizeof(KLineRecord))) /
                    sizeof(KLineRecord));
        const size_t first = bars.size() > kLatestBars ? bars.size() - kLatestBars : 0;
        char code8[8] = {};
        std::memcpy(code8, s->m_code.m_szCode, 6);
        const std::string code(s->m_code.m_szCode, 6);
        if (GetSharedResultFile().WriteSlot(slots.at(code), code8,
                                            reinterpret_cast<const uint8_t*>(bars.data() + first),
                                            static_cast<int32_t>(bars.size() - first)) <= 0)
            return false;
    }
    return true;
}

// An alarm's run as the manager builds it: a single formula condition.
struct Alarm {
    CPtrArray stocks;
    ConditionItem condition;
    ScreeningRequest request;
    AlarmWatchEntry entry;
};

void BM_AlarmPass20x500(benchmark::State& state)
{
    static const std::vector<CStockInfo*> stocks = WatchedStocks();
    if (!FeedSharedBlock(stocks)) {
        state.SkipWithError("the shared block could not be fed");
        return;
    }
    BuiltinBenchTables tables{1, [](int) { return std::array<int32_t, 8>{20000101, 1, 1, 1, 1, 1, 1, 1}; }};
    for (size_t f = 0; f < kConditions.size(); ++f) {
        auto* formula = new CExpression;
        formula->SetName(("ALARM" + std::to_string(f)).c_str());
        formula->SetType(2);
        formula->SetSource(kConditions[f]);
        auto* entry = new CExpValue;
        entry->SetData(formula);
        GetFormulaTable()->AddFormula(formula->GetKey(), entry);
    }
    std::vector<std::unique_ptr<Alarm>> alarms;
    AlarmScanRun run;
    for (int a = 0; a < kAlarms; ++a) {
        auto alarm = std::make_unique<Alarm>();
        for (CStockInfo* s : stocks)
            alarm->stocks.Add(s);
        alarm->condition.formulaName = ("ALARM" + std::to_string(a % kConditions.size())).c_str();
        alarm->condition.type = 2;
        alarm->condition.period = 6;
        alarm->condition.op.code = 8;
        alarm->request.flags = 0x0010;
        alarm->request.condition = &alarm->condition;
        alarm->entry.request = &alarm->request;
        alarm->entry.stocks = &alarm->stocks;
        run.entries.push_back(&alarm->entry);
        alarms.push_back(std::move(alarm));
    }
    // The scan thread's start, on this thread: the engine's tables, the
    // groups, the reader; the status word says the scan runs.
    BatchCalcContext& program = ProgramCalcContext();
    run.context.tables[0] = GetFormulaTable();
    run.context.tables[1] = GetSharedTable();
    run.context.tables[2] = GetBuiltinTable();
    program.residentStatus = kCalcRunning;
    int hits = 0;
    {
        CalcContextScope scope(run.context);
        ClearConditionGroups();
        run.context.historyMode = false;
        if (!BuildAlarmGroups(run.entries)) {
            program.residentStatus = kCalcIdle;
            state.SkipWithError("the alarms' groups were not built");
            return;
        }
        EnsureCalcObjects();
        for (auto _ : state)
            hits = ScanAlarmsOnce(run);
        ClearConditionGroups();
        run.context.source.reset();
        run.context.disk.reset();
    }
    program.residentStatus = kCalcIdle;
    state.counters["evaluations"] = static_cast<double>(kAlarms) * static_cast<double>(stocks.size());
    state.counters["hits"] = hits;
}

}  // namespace

BENCHMARK(BM_AlarmPass20x500)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    static CWinApp app("AlarmPassBench");
    bench::RunInOwnDataRoot(argc, argv);
    return 0;
}
