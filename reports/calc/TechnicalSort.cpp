#include "reports/calc/TechnicalSort.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <thread>

#include "comm/local/KLineRequest.h"
#include "comm/local/QKDisk.h"
#include "core/KLineRecord.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/ExprNode.h"
#include "formula/engine/ExprResult.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/Value.h"
#include "platform/window/WinUser.h"
#include "reports/calc/BatchCalcMixin.h"
#include "reports/calc/ConditionScreening.h"

namespace {

constexpr int32_t kDayPeriod = 6;
constexpr int32_t kTextResult = -30000;
// A window field this large is a date, not a count of days.
constexpr int32_t kSmallestDate = 19000101;

// The running sort's status word: its lanes read it through their own
// contexts' binding, so it is held here for the run.
std::atomic<std::atomic<int>*> g_sortStatus{nullptr};

bool Running()
{
    const std::atomic<int>* status = g_sortStatus.load();
    return (status ? *status : CalcContext().status).load() == kCalcRunning;
}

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

// The sort's working set in one context: the calculation thread's, whose
// column records the report reads, and each lane's, which computes.
struct SortRun {
    ResultColumns sortColumns;
    std::vector<std::unique_ptr<ReportColumnCopy>> columns;
    std::vector<std::unique_ptr<ConditionItem>> formulas;
    CPtrArray columnArray;  // ResultColumns*: the sort columns, then one per formula
    bool hasFormulas = false;
    // Reused for every stock: the bars the sort keeps while it computes,
    // and the record that loads them into the data source.
    std::vector<KLineRecord> bars;
    std::unique_ptr<ConditionItemState> loader;
};

// The group of the run (formula items, or one day-bar item) in the
// calling thread's context; the formulas bound at once, so that their
// columns exist before the first stock and every context numbers them alike.
void MakeGroup(SortRun& run, const ScreeningRequest& request, const ScanParameters& parameters)
{
    BatchCalcContext& context = CalcContext();
    auto group = std::make_unique<ConditionGroup>();
    group->days = request.days;
    group->endDate = request.date;
    if (parameters.formulas && !parameters.formulas->empty()) {
        for (ConditionItem* record : *parameters.formulas) {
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
    if (run.hasFormulas)
        for (auto& item : group->items)
            BindConditionFormula(*item);
    run.loader = std::make_unique<ConditionItemState>(&DayBars());
    context.groups.push_back(std::move(group));
}

bool Setup(SortRun& run, const ScreeningRequest& request)
{
    auto* parameters = static_cast<ScanParameters*>(request.parameters);
    if (!parameters)
        return true;
    if (!parameters->columns || parameters->columns->empty()) {
        WriteCalcLog(__LINE__, "传入参数错误");
        return false;
    }
    DefineReportColumns(run.sortColumns, *parameters->columns);
    run.columnArray.Add(&run.sortColumns);
    for (const ReportColumnDef& definition : *parameters->columns)
        run.columns.push_back(std::make_unique<ReportColumnCopy>(definition));
    MakeGroup(run, request, *parameters);
    return true;
}

// A lane's copy of the run: the columns the calculation thread defined
// (their ids as given, no notice) and formulas numbered from the same id.
void SetupLane(SortRun& run, const ScreeningRequest& request, int32_t formulaFirstId)
{
    const auto* parameters = static_cast<const ScanParameters*>(request.parameters);
    if (!parameters || !parameters->columns || parameters->columns->empty())
        return;
    for (const ReportColumnDef& definition : *parameters->columns) {
        run.sortColumns.AddColumn(definition.id, definition.caption);
        run.columns.push_back(std::make_unique<ReportColumnCopy>(definition));
    }
    run.columnArray.Add(&run.sortColumns);
    CalcContext().nextColumnId = formulaFirstId;
    MakeGroup(run, request, *parameters);
}

// The computed value of one column of one stock, as the report gets it.
struct ColumnValue {
    double value = kInvalidValue;
    bool text = false;
};

// Where each column's value sits in a stock's row of values: the column
// records of the run in order, each definition of each.
struct RowLayout {
    struct Slot {
        int record = 0;
        int32_t id = 0;
    };
    std::vector<Slot> slots;
    size_t sortColumns = 0;  // the first slots: the report's columns, in order

    explicit RowLayout(const SortRun& run)
    {
        for (int r = 0; r < run.columnArray.GetSize(); ++r)
            for (const auto& definition : static_cast<const ResultColumns*>(run.columnArray.GetAt(r))->definitions)
                slots.push_back({r, definition.id});
        sortColumns = run.columns.size();
    }
};

// One report formula's lines for the stocks of a lane: the formula bound
// as a report table binds it, each stock's lines computed over the bars the
// sort already read (cut at the report's end date), and each drawn line's
// value at that date filled into its column's slot of the stock's row.
class FormulaLineCalc : public CBatchCalc {
public:
    // The formula's columns are the slots [first, first + count) of a row.
    FormulaLineCalc(const ConditionItem& formula, size_t first, size_t count) : m_first(first), m_count(count)
    {
        // Nothing a formula computes reads the source's ex-rights list, and
        // asking the host for it costs every stock a round trip to the
        // user-interface thread, taken in turn by the lanes.
        m_source->ClearFlags(kSourceExRights);
        BindFormula(formula.formulaName, static_cast<uint8_t>(formula.type & 0xFF));
    }

    // The stock and bars of the next calculation, and the row it fills.
    void Take(const CStockInfo* stock, const KLineRecord* bars, int count, ColumnValue* row)
    {
        m_stock = stock;
        m_bars = bars;
        m_barCount = count;
        m_row = row;
    }

    void OnCalcNotify(int index, IndicatorLine* line, StockRecord* record, int* rowCounter, int flags) override
    {
        if (line)
            FillCalcResults(index, line, record, rowCounter, 0, flags);
    }

    // The line's value at the last bar, the report's end date.
    void FillCalcResults(int index, IndicatorLine* line, StockRecord*, int*, int, int)
    {
        if (!m_row || index < 0 || static_cast<size_t>(index) >= m_count || !line->series || line->count < 1)
            return;
        const double last = line->series[line->count - 1].value;
        if (last != kInvalidValue)
            m_row[m_first + static_cast<size_t>(index)].value = last;
    }

protected:
    bool LoadRecordStock(const StockRecord&) override
    {
        if (!m_stock || !m_bars || m_barCount < 1)
            return false;
        OneStockRequest request{};
        request.stock = m_stock->m_code;
        m_source->SetStock(&request, kDayPeriod);
        // As the sort's own source: the finance block once, not per stock.
        if (!m_source->TestRootFlags(kSourceFinance))
            m_source->LoadFinanceBlock(&m_stock->m_code);
        const int16_t unit = GetStockPriceUnit(&m_stock->m_code);
        m_source->LoadBars(m_bars, m_barCount, 1, 1, 0, unit > 0 ? unit : 1, GetPriceDecimals(&m_stock->m_code),
                           kFieldAllOnDemand, 0);
        return true;
    }

private:
    const size_t m_first;
    const size_t m_count;
    const CStockInfo* m_stock = nullptr;
    const KLineRecord* m_bars = nullptr;
    int m_barCount = 0;
    ColumnValue* m_row = nullptr;
};
using FormulaLineCalcs = std::vector<std::unique_ptr<FormulaLineCalc>>;

// A lane's calculators of the report's formulas, each with the slots of its
// column record (the sort columns' record comes first).
FormulaLineCalcs MakeFormulaLineCalcs(const SortRun& run, const RowLayout& layout)
{
    FormulaLineCalcs calcs;
    for (size_t f = 0; f < run.formulas.size(); ++f) {
        const int record = static_cast<int>(f) + 1;
        size_t first = layout.slots.size();
        size_t count = 0;
        for (size_t s = 0; s < layout.slots.size(); ++s)
            if (layout.slots[s].record == record) {
                first = std::min(first, s);
                ++count;
            }
        calcs.push_back(std::make_unique<FormulaLineCalc>(*run.formulas[f], first, count));
    }
    return calcs;
}

// The stock's values into its row (every slot invalid when it gets none):
// its bars cut to the window, the report's columns at the window's end and
// the formulas' outputs there.
void ComputeStock(SortRun& run, FormulaLineCalcs& formulas, const CStockInfo* stock, const ScreeningRequest& request,
                  bool columnsWanted, StockRecord& record, ColumnValue* row)
{
    BatchCalcContext& context = CalcContext();
    ConditionGroup& group = *context.groups.front();
    ConditionItemState& first = *group.items.front();
    std::memcpy(first.request + 32, &stock->m_code, sizeof stock->m_code);
    KLineBuffer* read = context.disk->ReadKLine(first.request, sizeof first.request, 1, request.flags & kScreenExactRights);
    if (!read || read->m_nCount < 1) {
        first.result = 0;
        return;
    }
    // The merged bars are the reader's: the run keeps its own while it computes.
    run.bars.assign(read->m_pRecords, read->m_pRecords + read->m_nCount);
    const int count = static_cast<int>(run.bars.size());
    int start = 0;
    if (request.days > 0)
        start = FindBarIndex(WindowStartDate(request.date, request.days), 1, run.bars.data(), count);
    int end = 0;
    if (request.flags & kScreenEndOnOrAfter)
        end = std::min(FindBarLowerBound(request.date, run.bars.data(), count), count - 1);
    else
        end = FindBarIndex(request.date, 0, run.bars.data(), count);
    if (start < 0 || end < 0)
        return;
    std::memcpy(run.loader->request, first.request, sizeof run.loader->request);
    const int w = start < 2 ? 0 : start;
    // With a begin date the columns see the interval's bars alone, so a
    // figure over all the bars it is given (the market share) covers the
    // interval, not the stock's whole history.
    const int from = request.days > 0 ? w : 0;
    LoadItemBars(*run.loader, stock, run.bars.data() + from, end - from + 1);
    for (size_t c = 0; c < run.columns.size(); ++c) {
        ReportColumnCopy& column = *run.columns[c];
        if (request.days > 0 && column.definition.args && !column.constants.empty() &&
            column.definition.args->GetAt(0) == column.constants.front().get())
            column.constants.front()->number = end - w + 1;
        if (columnsWanted) {
            int32_t code = 1;
            row[c].value = EvaluateReportColumnValue(column.definition, end - from, &code);
            row[c].text = code == kTextResult;
        }
    }
    if (!run.hasFormulas)
        return;
    // The indicators read the history before the interval as well.
    for (auto& formula : formulas) {
        if (!Running())
            break;
        formula->Take(stock, run.bars.data(), end + 1, row);
        formula->CalculateStock(nullptr, &record, CBatchCalc::kCalcInRun);
        formula->Take(nullptr, nullptr, 0, nullptr);
    }
    // The report columns of the next stock read the lane's own source.
    SetThreadDataSource(CalcContext().source.get());
}

// The row of values into the column records the report reads.
void FillColumns(SortRun& run, const RowLayout& layout, const ColumnValue* row)
{
    for (int i = 0; i < run.columnArray.GetSize(); ++i)
        static_cast<ResultColumns*>(run.columnArray.GetAt(i))->ResetColumnValues();
    for (size_t s = 0; s < layout.slots.size(); ++s) {
        if (row[s].value == kInvalidValue)
            continue;
        auto& columns = *static_cast<ResultColumns*>(run.columnArray.GetAt(layout.slots[s].record));
        if (row[s].text) {
            CString text;
            text.Format("%.0f", row[s].value);
            columns.SetColumnText(layout.slots[s].id, text);
        } else {
            columns.SetColumnNumber(layout.slots[s].id, row[s].value);
        }
    }
}

// Whether the report's stocks come from a block or a selection rather
// than a market's ranges.
bool CoversBlock(const ScreeningRequest* request)
{
    if (!request || !request->ranges)
        return false;
    for (INT_PTR i = 0; i < request->ranges->GetSize(); ++i)
        if (const auto* item = static_cast<const StockRangeItem*>(request->ranges->GetAt(i)); item && item->code <= 0)
            return true;
    return false;
}

// The stocks of a sort computed on every core. Each lane has a context of
// its own (reader, data source, compiled formulas, column copies), so lanes
// share nothing but the list; the calculation thread alone fills the
// report's records and sends the rows, in list order. One row of values
// per stock is kept in a single block made before the lanes start.
class SortLanes {
public:
    SortLanes(BatchCalcContext& scan, const std::vector<CStockInfo*>& stocks, const RowLayout& layout,
              int32_t formulaFirstId)
        : m_scan(scan),
          m_layout(layout),
          m_width(layout.slots.size()),
          m_formulaFirstId(formulaFirstId),
          m_done(std::make_unique<std::atomic<int>[]>(stocks.size())),
          m_claimed(std::make_unique<std::atomic<bool>[]>(stocks.size())),
          m_values(stocks.size() * m_width)
    {
        for (size_t i = 0; i < stocks.size(); ++i)
            if (stocks[i]) {
                m_walk.push_back(stocks[i]);
                m_walkIndex.push_back(i);
            } else {
                m_done[i].store(kFinished);
            }
        // A report over a block or a selection walks the list's codes.
        if (CoversBlock(scan.request))
            for (const CStockInfo* stock : m_walk)
                m_codes.push_back(stock->GetCode());
        // A code the walk would skip would leave its stock unclaimed.
        if (std::any_of(m_codes.begin(), m_codes.end(), [](const CString& code) { return code.IsEmpty(); }))
            m_codes.clear();
        m_threads = StartLanes(static_cast<int>(stocks.size()), [this] { Work(); });
    }
    ~SortLanes()
    {
        m_quit = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }
    SortLanes(const SortLanes&) = delete;
    SortLanes& operator=(const SortLanes&) = delete;

    // Stock i's row of values once a lane has finished it; null when its
    // evaluation failed.
    const ColumnValue* Wait(size_t i)
    {
        m_done[i].wait(kPending, std::memory_order_acquire);
        return m_done[i].load(std::memory_order_acquire) == kFailed ? nullptr : &m_values[i * m_width];
    }

private:
    enum : int { kPending = 0, kFinished = 1, kFailed = 2 };

    // A lane's run over the stocks: every lane walks the whole list in its
    // order and computes each stock no other lane has taken yet, so the
    // stocks are finished in about the order the calculation thread sends
    // them. Each stock it takes is finished, stopped or not: the
    // calculation thread waits on it.
    class LaneWalk : public CBatchCalc {
    public:
        LaneWalk(SortLanes& lanes, SortRun& run, FormulaLineCalcs& formulas, const ScreeningRequest* request)
            : m_lanes(lanes), m_run(run), m_formulas(formulas), m_request(request)
        {
        }

        void CalculateStock(const CStockInfo*, StockRecord* record, int) override
        {
            const size_t at = m_cursor++;
            m_took = false;
            if (m_lanes.m_quit) {
                // Only this lane's walk ends: the table's flag is the table's.
                m_continue = &m_ownContinue;
                m_ownContinue = 0;
                return;
            }
            if (at >= m_lanes.m_walk.size() || !m_lanes.Claim(at))
                return;
            m_took = true;
            const size_t i = m_lanes.m_walkIndex[at];
            int outcome = kFinished;
            try {
                if (!m_request)
                    throw 0;
                if (Running())
                    ComputeStock(m_run, m_formulas, m_lanes.m_walk[at], *m_request, m_lanes.WindowLives(), *record,
                                 &m_lanes.m_values[i * m_lanes.m_width]);
            } catch (...) {
                outcome = kFailed;
            }
            m_lanes.Finish(i, outcome);
        }

    protected:
        // The lanes' runs report to the report's table, which answers the
        // start with its continue flag; of the progress, each lane reports
        // the stocks it computed, so the table hears each stock once.
        LRESULT SendProgress(const BatchRunProgress& progress) override
        {
            if (progress.kind == BatchRunProgress::kProgress && !m_took)
                return 0;
            const LRESULT answer = SendRunProgress(m_lanes.m_scan, progress);
            if (progress.kind == BatchRunProgress::kStart && answer) {
                std::lock_guard<std::mutex> guard(m_lanes.m_scan.runContinueLock);
                // Held beside the table's own, so it outlives this run's readers.
                if (!m_lanes.m_scan.runContinue || m_lanes.m_scan.runContinue.get() != reinterpret_cast<int*>(answer))
                    return 0;
            }
            return answer;
        }

    private:
        SortLanes& m_lanes;
        SortRun& m_run;
        FormulaLineCalcs& m_formulas;
        const ScreeningRequest* m_request;
        size_t m_cursor = 0;
        bool m_took = false;
    };

    bool Claim(size_t at) { return !m_claimed[at].exchange(true, std::memory_order_acq_rel); }
    void Finish(size_t i, int outcome)
    {
        m_done[i].store(outcome, std::memory_order_release);
        m_done[i].notify_one();
    }

    void Work()
    {
        BatchCalcContext lane;
        CalcContextScope bound(lane);
        // The other lanes ask the same host at the same time.
        SetSharedHostAnswers(true);
        std::copy(std::begin(m_scan.tables), std::end(m_scan.tables), lane.tables);
        lane.TakeRequest(m_scan.request);
        SortRun run;
        FormulaLineCalcs formulas;
        bool ready = false;
        try {
            EnsureCalcObjects();
            // As the formulas' sources: no ex-rights list asked per stock.
            lane.source->ClearFlags(kSourceExRights);
            SetThreadDataSource(lane.source.get());
            if (lane.request)
                SetupLane(run, *lane.request, m_formulaFirstId);
            ready = !lane.groups.empty();
            if (ready)
                formulas = MakeFormulaLineCalcs(run, m_layout);
        } catch (...) {
            ready = false;
        }
        try {
            LaneWalk walk(*this, run, formulas, ready ? lane.request : nullptr);
            if (m_codes.empty())
                walk.RunOverStocks(m_walk, nullptr);
            else
                walk.RunOverCodes(m_codes, nullptr);
        } catch (...) {
        }
        // A lane that could not walk leaves no stock unfinished.
        for (size_t at = 0; at < m_walk.size() && !m_quit; ++at)
            if (Claim(at))
                Finish(m_walkIndex[at], kFailed);
        formulas.clear();
        SetThreadDataSource(nullptr);
        ClearConditionGroups();
    }

    bool WindowLives() const { return !m_scan.closing.load() && m_scan.target && ::IsWindow(m_scan.target); }

    BatchCalcContext& m_scan;
    const RowLayout& m_layout;
    const size_t m_width;
    const int32_t m_formulaFirstId;
    std::unique_ptr<std::atomic<int>[]> m_done;
    std::unique_ptr<std::atomic<bool>[]> m_claimed;
    std::vector<ColumnValue> m_values;
    // The stocks the lanes walk (no empty entries) and each one's index in the list.
    std::vector<const CStockInfo*> m_walk;
    std::vector<size_t> m_walkIndex;
    // Their codes, when the report covers a block or a selection.
    std::vector<CString> m_codes;
    std::atomic<bool> m_quit{false};
    std::vector<std::thread> m_threads;
};

// The formula every report column function is called in: no arguments but
// constants, and the calling thread's run data source as its own.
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
    // One per thread: the lanes of a sort call the functions side by side,
    // each on its own data source.
    thread_local ColumnContext context;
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

double EvaluateReportColumnValue(const ReportColumnDef& definition, int32_t bar, int32_t* code)
{
    *code = -1;
    if (!definition.routine)
        return kInvalidValue;
    ExprResult prepared(4u);
    prepared.barIndex = bar;
    *code = 1;
    CalcValue value = definition.routine(ReportColumnContext(), definition.args, &prepared, code);
    const double number = value.value;
    value.Release();
    return number;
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
        EnsureCalcObjects();
        SetThreadDataSource(context.source.get());
        const bool ready = request && Setup(run, *request);
        // The formulas' columns follow the report's: each lane numbers its
        // own from there, as this thread did.
        const int32_t formulaFirstId = kScanColumnId + static_cast<int32_t>(run.columns.size());
        const std::vector<CStockInfo*> stocks = context.stocks;
        const RowLayout layout(run);
        ScreeningProgress progress;
        ScreeningHit hit;
        progress.total = static_cast<int32_t>(stocks.size());
        progress.hit = &hit;
        g_sortStatus = &context.status;
        // The stocks are computed on every core while this thread sends
        // the rows: each row costs the report a round trip of its own.
        std::optional<SortLanes> lanes;
        if (ready && !context.groups.empty() && !stocks.empty())
            lanes.emplace(context, stocks, layout, formulaFirstId);
        for (size_t i = 0; ready && i < stocks.size() && Running(); ++i) {
            CStockInfo* stock = stocks[i];
            if (!stock)
                continue;
            if (lanes) {
                const ColumnValue* row = lanes->Wait(i);
                if (!row)
                    throw 0;
                FillColumns(run, layout, row);
            }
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
    g_sortStatus = nullptr;
    SetThreadDataSource(nullptr);
    ClearConditionGroups();
    if (TargetExists())
        SendToTarget(kCalcScanEnded, flags);
    EndScan();
    return 0;
}
