#include "reports/calc/TechnicalSort.h"

#include <cstring>

#include "comm/local/KLineRequest.h"
#include "comm/local/QKDisk.h"
#include "core/StockInfo.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/ExprNode.h"
#include "formula/engine/ExprResult.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/HostLink.h"
#include "reports/calc/ConditionScreening.h"

namespace {

constexpr int32_t kDayPeriod = 6;
constexpr int32_t kTextResult = -30000;
// A window field this large is a date, not a count of days.
constexpr int32_t kSmallestDate = 19000101;

bool Running() { return CalcContext().status.load() == kCalcRunning; }

// The stand-in condition of the day bars read when the report has no formula.
ConditionItem& DayBars()
{
    static ConditionItem dayBars = [] {
        ConditionItem item;
        item.period = kDayPeriod;
        return item;
    }();
    return dayBars;
}

struct SortRun {
    ResultColumns sortColumns;
    std::vector<std::unique_ptr<ReportColumnCopy>> columns;
    std::vector<std::unique_ptr<ConditionItem>> formulas;
    std::vector<std::unique_ptr<ResultColumns>> itemColumns;
    CPtrArray columnArray;  // ResultColumns*: the sort columns, then one per formula
    bool hasFormulas = false;
};

bool Setup(SortRun& run, const ScreeningRequest& request)
{
    BatchCalcContext& context = CalcContext();
    auto* parameters = static_cast<ScanParameters*>(request.parameters);
    if (!parameters)
        return true;
    auto group = std::make_unique<ConditionGroup>();
    group->days = request.days;
    group->endDate = request.date;
    if (!parameters->columns || parameters->columns->empty()) {
        WriteCalcLog(__LINE__, "传入参数错误");
        return false;
    }
    DefineReportColumns(run.sortColumns, *parameters->columns);
    run.columnArray.Add(&run.sortColumns);
    for (const ReportColumnDef& definition : *parameters->columns)
        run.columns.push_back(std::make_unique<ReportColumnCopy>(definition));
    if (parameters->formulas && !parameters->formulas->empty()) {
        for (ConditionItem* record : *parameters->formulas) {
            if (!record)
                continue;
            run.formulas.push_back(std::make_unique<ConditionItem>(*record));
            run.formulas.back()->period = kDayPeriod;
            auto item = std::make_unique<ConditionItemState>(run.formulas.back().get());
            item->columns = std::make_unique<ResultColumns>();
            PrepareItemRequest(*item);
            run.columnArray.Add(item->columns.get());
            group->items.push_back(std::move(item));
        }
        run.hasFormulas = !group->items.empty();
    }
    if (group->items.empty()) {
        auto item = std::make_unique<ConditionItemState>(&DayBars());
        PrepareItemRequest(*item);
        group->items.push_back(std::move(item));
    }
    context.groups.push_back(std::move(group));
    return true;
}

// The stock's values into the columns; false when it gets none.
bool ComputeStock(SortRun& run, const CStockInfo* stock, const ScreeningRequest& request)
{
    BatchCalcContext& context = CalcContext();
    ConditionGroup& group = *context.groups.front();
    for (int i = 0; i < run.columnArray.GetSize(); ++i)
        static_cast<ResultColumns*>(run.columnArray.GetAt(i))->ResetColumnValues();
    ConditionItemState& first = *group.items.front();
    std::memcpy(first.request + 32, &stock->m_code, sizeof stock->m_code);
    KLineBuffer* read = context.disk->ReadKLine(first.request, sizeof first.request, 1, request.flags & kScreenExactRights);
    if (!read || read->m_nCount < 1) {
        first.result = 0;
        return false;
    }
    // The merged bars are the reader's: the run keeps its own while it computes.
    std::vector<KLineRecord> bars(read->m_pRecords, read->m_pRecords + read->m_nCount);
    const int count = static_cast<int>(bars.size());
    int start = 0;
    if (request.days > 0)
        start = FindBarIndex(WindowStartDate(request.date, request.days), 1, bars.data(), count);
    int end = 0;
    if (request.flags & kScreenEndOnOrAfter)
        end = std::min(FindBarLowerBound(request.date, bars.data(), count), count - 1);
    else
        end = FindBarIndex(request.date, 0, bars.data(), count);
    if (start < 0 || end < 0)
        return false;
    ConditionItemState loader(&DayBars());
    std::memcpy(loader.request, first.request, sizeof loader.request);
    LoadItemBars(loader, stock, bars.data(), end + 1);
    const int w = start < 2 ? 0 : start;
    for (auto& column : run.columns) {
        if (request.days > 0 && column->definition.args && !column->constants.empty() &&
            column->definition.args->GetAt(0) == column->constants.front().get())
            column->constants.front()->number = end - w + 1;
        if (TargetExists())
            EvaluateReportColumn(column->definition, run.sortColumns, end);
    }
    if (run.hasFormulas)
        for (auto& item : group.items) {
            if (!Running())
                break;
            EvaluateConditionFormula(*item, 0, end + 1);
        }
    return true;
}

// The formula the column functions run in: no arguments but constants, and
// the run's data source as its own.
class ColumnContext : public CExpression {
public:
    ColumnContext() { SetSourceSlot(&m_source); }
    double Evaluate(ExprNode* node, ExprResult*) override
    {
        return node && node->type == kNodeNumber ? node->number : kInvalidValue;
    }
    CQKDataSource* GetDataSource() override { return m_source = CalcContext().source.get(); }

private:
    CQKDataSource* m_source = nullptr;
};

}  // namespace

CExpression* ReportColumnContext()
{
    // One serves every call: the scans run one at a time on their thread.
    static ColumnContext context;
    return &context;
}

ReportColumnCopy::ReportColumnCopy(const ReportColumnDef& from) : definition(from)
{
    for (int32_t i = 0; from.args && i < from.args->GetSize(); ++i) {
        ExprNode* node = from.args->GetAt(i);
        if (node && node->type == kNodeNumber) {
            constants.push_back(std::make_unique<ExprNode>());
            constants.back()->type = kNodeNumber;
            constants.back()->number = node->number;
            node = constants.back().get();
        }
        args.Add(node);
    }
    definition.args = from.args ? &args : nullptr;
}

int32_t WindowStartDate(int32_t endDate, int32_t daysOrDate)
{
    // The report grids keep a begin date here: read as days it would put
    // the start before 1970 and the window over every bar.
    if (daysOrDate >= kSmallestDate)
        return daysOrDate;
    return TimeToDate(DateToTime(endDate) - static_cast<int64_t>(daysOrDate) * 86400);
}

int EvaluateReportColumn(const ReportColumnDef& definition, ResultColumns& columns, int32_t bar)
{
    if (!definition.routine)
        return -1;
    ExprResult prepared(4u);
    prepared.barIndex = bar;
    int32_t code = 1;
    CalcValue value = definition.routine(ReportColumnContext(), definition.args, &prepared, &code);
    const double number = value.value;
    value.Release();
    if (number == kInvalidValue)
        return code;
    if (code == kTextResult) {
        CString text;
        text.Format("%.0f", number);
        columns.SetColumnText(definition.id, text);
    } else {
        columns.SetColumnNumber(definition.id, number);
    }
    return code;
}

DWORD TechnicalSortThread(LPVOID)
{
    BatchCalcContext& context = CalcContext();
    context.status = kCalcRunning;
    ScreeningRequest* request = context.request;
    const uint16_t flags = request ? request->flags : 0;
    SortRun run;
    SetThreadDataSource(nullptr);
    try {
        ClearConditionGroups();
        context.nextColumnId = kScanColumnId;
        const bool ready = request && Setup(run, *request);
        EnsureCalcObjects();
        SetThreadDataSource(context.source.get());
        const std::vector<CStockInfo*> stocks = context.stocks;
        ScreeningProgress progress;
        ScreeningHit hit;
        progress.total = static_cast<int32_t>(stocks.size());
        progress.hit = &hit;
        for (size_t i = 0; ready && i < stocks.size() && Running(); ++i) {
            CStockInfo* stock = stocks[i];
            if (!stock)
                continue;
            if (!context.groups.empty())
                ComputeStock(run, stock, *request);
            hit = ScreeningHit{};
            hit.columns = &run.columnArray;
            hit.stock = stock;
            progress.index = static_cast<int32_t>(i);
            progress.stock = stock;
            if (!TargetExists()) {
                WriteCalcLog(__LINE__, "报表计算问题，窗口已不存在!");
                break;
            }
            SendToTarget(kCalcStockSelected, reinterpret_cast<LPARAM>(&progress));
        }
    } catch (const std::bad_alloc&) {
        WriteCalcLog(__LINE__, "排序计算内存异常");
    } catch (...) {
        WriteCalcLog(__LINE__, "TechSort other Exception: ");
    }
    SetThreadDataSource(nullptr);
    ClearConditionGroups();
    if (TargetExists())
        SendToTarget(kCalcScanEnded, flags);
    EndScan();
    return 0;
}
