#include "reports/calc/TradingTest.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>

#include "comm/local/KLineRequest.h"
#include "comm/local/QKDisk.h"
#include "core/MarketTable.h"
#include "core/QuoteUtilities.h"
#include "core/StockInfo.h"
#include "formula/engine/CalcValue.h"
#include "formula/engine/ConditionRecords.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostAnswerMemo.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/SymbolMap.h"
#include "reports/calc/ConditionEvaluation.h"

namespace {

bool HasValues(const IndicatorLine* line) { return line && line->series && line->count > 0; }

// Copies the line's values from bar first on into the caller's buffer,
// whose room the count gives on the way in; false when it cannot.
bool CopyLine(const IndicatorLine& line, int32_t first, CalcValue* buffer, int32_t* count)
{
    const int32_t n = line.count - first;
    if (!buffer || !count || !line.series || n < 0 || *count < n)
        return false;
    // Only the numbers: the caller's elements keep their own attachments.
    for (int32_t i = 0; i < n; ++i)
        buffer[i].value = line.series[first + i].value;
    *count = n;
    return true;
}

// The compiled copy's parameters take the request's values, in order.
void SetParamValues(CExpression* formula, const TradingTestRequest& request)
{
    const CSymbolMap* table = formula && request.params ? formula->GetSymbols() : nullptr;
    int32_t at = 0;
    for (int32_t i = 0; table && i < table->GetOrderSize() && at < request.paramCount; ++i)
        if (CNumericValue* param = CNumericValue::FromValue(table->GetOrderAt(i)))
            param->SetValue(request.params[at++]);
}

// The condition a request asks for: its formula's line and operands.
ConditionItem RequestCondition(const TradingTestRequest& request)
{
    ConditionItem condition;
    if (request.formula) {
        condition.formulaName = request.formula->GetName();
        condition.type = request.formula->GetType();
    }
    condition.period = request.period;
    condition.lineName = request.lineName;
    condition.op.value1 = request.value1;
    condition.op.value2 = request.value2;
    return condition;
}

// `fresh`: the formula is compiled again from the table (the road of 66);
// else the context's copy is kept from one request to the next (a lane).
int Calculate(TradingTestRequest* request, bool fresh)
{
    if (fresh)
        ClearConditionGroups();
    EnsureCalcObjects();
    BatchCalcContext& context = CalcContext();
    int16_t multiplier = 1;
    uint16_t base = 0;
    if (!request || !request->stock || !GetPeriodInfo(request->period, &multiplier, &base, nullptr, nullptr))
        return kTradingTestUnknownPeriod;

    ConditionItem condition = RequestCondition(*request);
    ConditionItemState item(&condition);
    PrepareItemRequest(item);
    item.optionMask = request->period;
    std::memcpy(item.request + 32, request->stock, sizeof(StockCode));
    KLineBuffer* read = context.disk->ReadKLine(item.request, sizeof item.request, 1, request->readOption);
    if (!read || read->m_nCount < 1)
        return kTradingTestNoBars;
    const KLineRecord* bars = read->m_pRecords;
    int count = read->m_nCount;
    const int end = FindBarLowerBound(request->endDate, bars, count);
    int start = FindBarIndex(request->startDate, 1, bars, count);
    if (start < 0 || start > end)
        start = 0;
    if (end <= 0)
        return kTradingTestNoBars;
    if (end < count)
        count = end + 1;
    request->firstBar = bars + start;

    // The stock's own record when the market has it (name, price unit);
    // the bars are the code's either way.
    CStockInfo unknown;
    unknown.m_code = *request->stock;
    const CStockInfo* stock = FindStockByCode(request->stock, FALSE);
    LoadItemBars(item, stock ? stock : &unknown, bars, count);
    const int last = [&] {
        ThreadSourceScope scope(context.source.get());
        BindConditionFormula(item);
        SetParamValues(item.formula, *request);
        return EvaluateConditionFormula(item, 0, count);
    }();
    if (last < 1 || !HasValues(item.mainLine))
        return kTradingTestNoLine;

    TradingTestResults* results = request->results;
    if (!results || !CopyLine(*item.mainLine, start, results->main, results->mainRecord ? results->mainRecord + 2 : nullptr))
        return kTradingTestCopyRefused;
    if (HasValues(item.value1Line) && !CopyLine(*item.value1Line, start, results->value1, results->value1Count))
        return kTradingTestCopyRefused;
    if (HasValues(item.value2Line) && !CopyLine(*item.value2Line, start, results->value2, results->value2Count))
        return kTradingTestCopyRefused;
    return 0;
}

int TradingTestCalc(TradingTestRequest* request, bool fresh)
{
    try {
        const int result = Calculate(request, fresh);
        // The item's lines went with it; the compiled copies go too.
        if (fresh)
            ClearConditionGroups();
        return result;
    } catch (const std::exception& e) {
        CString text;
        text.Format("KuvExchCalc other Exception: %s", e.what());
        WriteCalcLog(__LINE__, text.GetString());
    } catch (...) {
        CString text;
        text.Format("KuvExchCalc other Exception: %s", std::strerror(errno));
        WriteCalcLog(__LINE__, text.GetString());
    }
    // A lane keeps its copy: compiling another would read the table's
    // formula while the test sets its values.
    if (fresh)
        ClearConditionGroups();
    return kTradingTestCopyRefused;
}

// One thread's trading test: its own context, the formula compiled once,
// and the host's answers about each stock kept for the test.
struct TradingTestLane {
    BatchCalcContext context;
    CString formulaName;
    uint8_t formulaType = 0;
    HostAnswerMemo answers;
};

// The other lanes and the user-interface thread ask the host beside this one.
class SharedAnswersScope {
public:
    SharedAnswersScope() { SetSharedHostAnswers(true); }
    ~SharedAnswersScope() { SetSharedHostAnswers(false); }
    SharedAnswersScope(const SharedAnswersScope&) = delete;
    SharedAnswersScope& operator=(const SharedAnswersScope&) = delete;
};

// The program's end waits for the lanes at work and turns new work away:
// a lane computes with formulas, tables and outside libraries the end frees.
std::atomic<bool> g_lanesClosing{false};
std::atomic<int> g_lanesBusy{0};

class LaneWork {
public:
    LaneWork() { g_lanesBusy.fetch_add(1); }
    ~LaneWork() { g_lanesBusy.fetch_sub(1); }
    LaneWork(const LaneWork&) = delete;
    LaneWork& operator=(const LaneWork&) = delete;
    // Counted first, then looked at: the end sees this work or it sees the flag.
    bool Allowed() const { return !g_lanesClosing.load(); }
};

void* OpenLane(const TradingTestRequest* model)
{
    const LaneWork work;
    if (!work.Allowed() || !model || !model->formula)
        return nullptr;
    try {
        auto lane = std::make_unique<TradingTestLane>();
        lane->context.tables[0] = GetFormulaTable();
        lane->context.tables[1] = GetSharedTable();
        lane->context.tables[2] = GetBuiltinTable();
        lane->formulaName = model->formula->GetName();
        lane->formulaType = model->formula->GetType();
        CalcContextScope scope(lane->context);
        EnsureCalcObjects();
        // The copy is made here, on the opener's thread, and only read from
        // the table's formula then.
        ConditionItem condition = RequestCondition(*model);
        ConditionItemState item(&condition);
        {
            ThreadSourceScope source(lane->context.source.get());
            BindConditionFormula(item);
        }
        return lane.release();
    } catch (const std::exception&) {
        return nullptr;
    }
}

int RunOnLane(void* opened, TradingTestRequest* request)
{
    const LaneWork work;
    auto* lane = static_cast<TradingTestLane*>(opened);
    if (!work.Allowed() || !lane || !request || !request->formula)
        return kTradingTestCopyRefused;
    // Another formula would be compiled from the table here: not a lane's.
    if (request->formula->GetName() != lane->formulaName || request->formula->GetType() != lane->formulaType)
        return kTradingTestNoLine;
    CalcContextScope scope(lane->context);
    const SharedAnswersScope shared;
    const HostAnswerMemoScope memo(lane->answers);
    return TradingTestCalc(request, false);
}

void CloseLane(void* opened)
{
    const LaneWork work;
    std::unique_ptr<TradingTestLane> lane(static_cast<TradingTestLane*>(opened));
    if (!lane)
        return;
    CalcContextScope scope(lane->context);
    ClearConditionGroups();
    ReleaseCalcObjects();
}

}  // namespace

BatchCalcContext& TradingTestContext()
{
    static BatchCalcContext context;
    return context;
}

int TradingTestCalc(TradingTestRequest* request) { return TradingTestCalc(request, true); }

const TradingTestLanes* TradingTestLanesOfProgram()
{
    static const TradingTestLanes lanes{&OpenLane, &RunOnLane, &CloseLane};
    return &lanes;
}

bool EndTradingTestLanesForExit(DWORD limitMs)
{
    g_lanesClosing = true;
    return WaitAnsweringSends([] { return g_lanesBusy.load() != 0; }, limitMs, 5);
}

int RunTradingTest(TradingTestRequest* request, CSymbolMap* const (&tables)[4])
{
    BatchCalcContext& own = TradingTestContext();
    std::copy(std::begin(tables), std::end(tables), std::begin(own.tables));
    CalcContextScope scope(own);
    return TradingTestCalc(request);
}
