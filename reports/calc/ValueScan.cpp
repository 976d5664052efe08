#include "reports/calc/ValueScan.h"

#include <cstring>

#include "comm/local/KLineRequest.h"
#include "comm/local/QKDisk.h"
#include "core/StockInfo.h"
#include "formula/engine/ConditionRecords.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/SharedRecords.h"
#include "reports/calc/ConditionScreening.h"

namespace {

constexpr int32_t kDayPeriod = 6;

bool Running() { return CalcContext().status.load() == kCalcRunning; }

// One group per union, its items reading the bars of their condition's
// period. (Looked up as no period at all, every read failed and every value
// was 0; a period the program does not know reads day bars.)
void BuildGroups(const ScreeningRequest& request)
{
    AddUnionGroups(request, CalcContext().groups, [](ConditionItem* condition) {
        auto item = std::make_unique<ConditionItemState>(condition);
        PrepareItemRequestOrDays(*item);
        return item;
    });
}

// The main line's value at the item's last bar, 0 when there is none.
double ItemValue(ConditionItemState& item, const CStockInfo& stock)
{
    BatchCalcContext& context = CalcContext();
    std::memcpy(item.request + 32, &stock.m_code, sizeof stock.m_code);
    KLineBuffer* read = context.disk->ReadKLine(item.request, sizeof item.request, 1, 0);
    if (!read || read->m_nCount < 1)
        return 0.0;
    // The reader's buffer is reused by the next read: the bars are loaded
    // into the source before anything else reads.
    const int count = read->m_nCount;
    LoadItemBars(item, &stock, read->m_pRecords, count);
    ThreadSourceScope scope(context.source.get());
    if (EvaluateConditionFormula(item, 0, count) < 1 || !item.mainLine || !item.mainLine->series ||
        item.mainLine->count < 1)
        return 0.0;
    const double last = item.mainLine->series[item.mainLine->count - 1].value;
    return last == kInvalidValue ? 0.0 : last;
}

// The stock's tradable capital from its finance block; 0 without one.
double TradableCapital(const CStockInfo& stock)
{
    CQKDataSource& source = *CalcContext().source;
    OneStockRequest request{};
    request.stock = stock.m_code;
    source.SetStock(&request, kDayPeriod);
    source.LoadFinanceBlock(&stock.m_code);
    const double capital = source.GetTradableCapital().value;
    return capital == kNoValue || capital == kInvalidValue ? 0.0 : capital;
}

}  // namespace

DWORD ValueScanThread(LPVOID)
{
    BatchCalcContext& context = CalcContext();
    context.status = kCalcRunning;
    ScreeningRequest* request = context.request;
    try {
        ClearConditionGroups();
        context.historyMode = request && (request->flags & kScreenHistory);
        if (request)
            BuildGroups(*request);
        EnsureCalcObjects();
        const std::vector<CStockInfo*> stocks = context.stocks;
        const size_t count = context.groups.empty() ? 0 : stocks.size();
        ValueRow row;
        for (size_t i = 0; i < count && Running(); ++i) {
            const CStockInfo* stock = stocks[i];
            if (!stock)
                continue;
            row.values.RemoveAll();
            for (auto& group : context.groups) {
                for (auto& item : group->items) {
                    if (!Running())
                        break;
                    row.values.Add(ItemValue(*item, *stock));
                }
            }
            // A row cut short by a stop would put its values under the wrong columns.
            if (!Running())
                break;
            row.values.Add(TradableCapital(*stock));
            row.index = static_cast<int32_t>(i);
            SendToTarget(kCalcValueRow, reinterpret_cast<LPARAM>(&row));
        }
        if (!context.groups.empty() && Running()) {
            row.index = static_cast<int32_t>(stocks.size()) + 2;
            SendToTarget(kCalcValueRow, reinterpret_cast<LPARAM>(&row));
        }
    } catch (...) {
        WriteCalcLog(__LINE__, "数值扫描计算异常");
    }
    ClearConditionGroups();
    EndScan();
    return 0;
}
