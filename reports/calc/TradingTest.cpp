#include "reports/calc/TradingTest.h"

#include <algorithm>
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
#include "formula/engine/SharedRecords.h"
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

int Calculate(TradingTestRequest* request)
{
    ClearConditionGroups();
    EnsureCalcObjects();
    BatchCalcContext& context = CalcContext();
    int16_t multiplier = 1;
    uint16_t base = 0;
    if (!request || !request->stock || !GetPeriodInfo(request->period, &multiplier, &base, nullptr, nullptr))
        return kTradingTestUnknownPeriod;

    ConditionItem condition;
    if (request->formula) {
        condition.formulaName = request->formula->GetName();
        condition.type = request->formula->GetType();
    }
    condition.period = request->period;
    condition.lineName = request->lineName;
    condition.op.value1 = request->value1;
    condition.op.value2 = request->value2;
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

}  // namespace

BatchCalcContext& TradingTestContext()
{
    static BatchCalcContext context;
    return context;
}

int TradingTestCalc(TradingTestRequest* request)
{
    try {
        const int result = Calculate(request);
        // The item's lines went with it; the compiled copies go too.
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
    ClearConditionGroups();
    return kTradingTestCopyRefused;
}

int RunTradingTest(TradingTestRequest* request, CSymbolMap* const (&tables)[4])
{
    BatchCalcContext& own = TradingTestContext();
    std::copy(std::begin(tables), std::end(tables), std::begin(own.tables));
    CalcContextScope scope(own);
    return TradingTestCalc(request);
}
