/*
 * Screens a list of stocks against groups of conditions on a worker thread, spreading the
 * evaluation over several lanes. The worker builds the groups and their text, then starts the
 * lanes; each builds its own groups from its copy of the request and claims stocks by index. For a
 * stock, a lane evaluates the items, folds their signals into group signals, then folds the groups
 * into one count. The worker waits for the outcomes in list order and sends the messages. Signal
 * lists are emptied after each fold, since the groups serve one stock after another.
 */
#include "reports/calc/ConditionScreening.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "core/StockInfo.h"
#include "formula/engine/ConditionRecords.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/HostLink.h"

namespace {

// The running scan's status word: the lanes evaluating its stocks read it
// through their own contexts' binding, so it is held here for the run.
std::atomic<std::atomic<int>*> g_scanStatus{nullptr};

// Outside a run nothing is published and the calling thread's own context answers. On a lane the
// published word matters: its own context's status is not the one that stopping the scan changes.
bool Running()
{
    const std::atomic<int>* status = g_scanStatus.load();
    return (status ? *status : CalcContext().status).load() == kCalcRunning;
}

std::unique_ptr<ConditionItemState> MakeItem(ConditionItem* condition)
{
    auto item = std::make_unique<ConditionItemState>(condition);
    // A field is read as it stands, whatever the period.
    if (condition && (condition->type & 0xFF) == kInstantFieldType)
        PrepareItemRequest(*item);
    else
        PrepareItemRequestOrDays(*item);
    return item;
}

// Runs once on the worker, for the text and to learn whether there is anything to screen, and once
// on each lane for its working groups. The single flag wins over the unions flag; with neither, no
// group is made and no stock is visited.
void BuildGroups(const ScreeningRequest& request)
{
    BatchCalcContext& context = CalcContext();
    if (request.flags & kScreenSingle) {
        if (!request.condition)
            return;
        auto group = std::make_unique<ConditionGroup>();
        group->days = request.days;
        group->endDate = request.date;
        group->items.push_back(MakeItem(request.condition));
        context.groups.push_back(std::move(group));
        return;
    }
    if (!(request.flags & kScreenUnions) || !request.unions)
        return;
    AddUnionGroups(request, context.groups, MakeItem);
}

// Both ends are inclusive, and dates are compared as plain integers.
struct Window {
    bool open = true;  // days 0 and history off: every signal passes
    int32_t start = 0;
    int32_t end = 0;
    bool Passes(const ConditionSignal& s) const { return open || (start <= s.date && s.date <= end); }
};

// The start lies days times 86400 seconds before the request's date: with 5 days, 432000 seconds,
// so a request for the 10th accepts signals from the 5th through the 10th. With 0 days in history
// mode the window is closed down to the request's date alone.
Window RequestWindow(const ScreeningRequest& request)
{
    Window w;
    w.open = request.days == 0 && !CalcContext().historyMode;
    w.end = request.date;
    w.start = TimeToDate(DateToTime(request.date) - static_cast<int64_t>(request.days) * 86400);
    return w;
}

bool IsInstant(const ConditionItemState& item)
{
    return item.condition && (item.condition->type & 0xFF) == kInstantFieldType;
}

// Signals keep the order the item gave them. A field's signals skip the window, as they describe a
// present value and not a dated bar.
void CombineOneItem(ConditionGroup& group, const Window& window)
{
    ConditionItemState& item = *group.items.front();
    const bool instant = IsInstant(item);
    for (const ConditionSignal& s : item.signals)
        if (instant || window.Passes(s))
            group.signals.push_back(s);
    // Evaluation appends to this list, so signals left here would be counted for the lane's next
    // stock.
    item.signals.clear();
}

// Keeps the dates on which every item signals. One item without signals empties the result at
// once; otherwise one item's signals are walked and each is looked up by date in the others.
void CombineAllAtOnce(ConditionGroup& group, const Window& window)
{
    auto& items = group.items;
    const bool everyItemHolds =
        std::all_of(items.begin(), items.end(), [](const auto& item) { return !item->signals.empty(); });
    if (everyItemHolds) {
        // The item with the fewest dated signals drives.
        ConditionItemState* driver = nullptr;
        // Starts above any realistic count, so the first dated item met is taken. The walk runs
        // from last to first and the test is strict, so a tie stays with the later item: with 12,
        // 3 and 3 dated signals, the third item drives.
        size_t previous = static_cast<size_t>(2147483647);
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            ConditionItemState& item = **it;
            const ConditionSignal& first = item.signals.front();
            if (!(first.date == -1 && first.bar == -1) && item.signals.size() < previous) {
                driver = &item;
                previous = item.signals.size();
            }
        }
        // Reached when each item's first signal is the undated pair of -1, so none was eligible to
        // drive.
        if (!driver)
            driver = items.front().get();
        // Walked backwards, so the group's signals come out in the reverse of the driver's order.
        for (auto s = driver->signals.rbegin(); s != driver->signals.rend(); ++s) {
            const bool everywhere = std::all_of(items.begin(), items.end(), [&](const auto& other) {
                return other.get() == driver || FindSignalForDate(*s, other->signals) != nullptr;
            });
            if (everywhere && window.Passes(*s))
                group.signals.push_back(*s);
        }
    }
    for (auto& item : items)
        item->signals.clear();
}

// Joins the items' signals without removing repeats: a date that two items give is stored twice,
// and counts twice when this is the scan's only group. Items and signals are both taken from last
// to first.
void CombineAnyOne(ConditionGroup& group, const Window& window)
{
    for (auto it = group.items.rbegin(); it != group.items.rend(); ++it) {
        ConditionItemState& item = **it;
        const bool instant = IsInstant(item);
        for (auto s = item.signals.rbegin(); s != item.signals.rend(); ++s)
            if (instant || window.Passes(*s))
                group.signals.push_back(*s);
        item.signals.clear();
    }
}

// A stop ends the evaluation, but the combining still runs, because it is also what empties the
// items' lists. Items not reached have no signals, so a group that needs all of them yields
// nothing.
void EvaluateGroup(ConditionGroup& group, const CStockInfo* stock, const ScreeningRequest& request)
{
    const bool exactRights = (request.flags & kScreenExactRights) != 0;
    for (auto& item : group.items) {
        if (!Running())
            break;
        EvaluateConditionItem(*item, stock, exactRights);
    }
    const Window window = RequestWindow(request);
    if (group.items.size() == 1)
        CombineOneItem(group, window);
    else if (group.items.size() > 1 && group.mode != 0)
        CombineAllAtOnce(group, window);
    else if (group.items.size() > 1)
        CombineAnyOne(group, window);
}

// Across the groups: the result count of the stock, with the signals to
// keep under it and the bar of its first signal.
int CombineGroups(const ScreeningRequest& request, std::unique_ptr<BarSnapshot>& bar, std::optional<SignalArray>& kept)
{
    auto& groups = CalcContext().groups;
    if (groups.empty())
        return 0;
    // With one group, each of its signals counts toward the result, and the snapshot is taken from
    // the first one in the group's order. Signals to keep are copied in reverse order, and only
    // when the request asks for them.
    if (groups.size() == 1) {
        ConditionGroup& group = *groups.front();
        const int result = static_cast<int>(group.signals.size());
        if (result > 0)
            bar = BuildBarSnapshot(group.signals.front());
        if (result > 0 && (request.flags & kScreenKeepSignals))
            kept.emplace(group.signals.rbegin(), group.signals.rend());
        group.signals.clear();
        return result;
    }
    // With several groups, each signal of the first is paired with each signal of the others, and
    // every matching pair counts. A first signal matched by two signals of group 2 and one of
    // group 3 adds 3 to the result and is stored three times.
    ConditionGroup& first = *groups.front();
    int result = 0;
    SignalArray matched;
    for (const ConditionSignal& s0 : first.signals) {
        for (size_t g = 1; g < groups.size(); ++g) {
            const ConditionGroup& group = *groups[g];
            for (const ConditionSignal& s : group.signals) {
                if (MatchGroupSignal(group, s0, s)) {
                    ++result;
                    matched.push_back(s0);
                }
            }
        }
    }
    // The matches are copies, so the groups can be emptied before those are handed over.
    for (auto& group : groups)
        group->signals.clear();
    if (!matched.empty())
        kept = std::move(matched);
    return result;
}

// What a lane hands the reporting worker for one stock of the list.
struct StockOutcome {
    // Guards the plain fields below: the lane writes them before setting this, and the worker
    // reads them only after seeing it set.
    std::atomic<bool> done{false};
    bool failed = false;  // an exception ended its evaluation
    int result = 0;
    std::unique_ptr<BarSnapshot> bar;
    std::optional<SignalArray> kept;

    // Must be the lane's last step on an outcome, as the worker may then read the fields and move
    // the signals out. The release store publishes those writes; waking one thread is enough
    // because the worker alone waits.
    void Finish()
    {
        done.store(true, std::memory_order_release);
        done.notify_one();
    }
};

// The stocks of a screening evaluated on every core. Each lane has a
// context of its own (reader, data source, compiled formulas, groups over
// its own copy of the request), so lanes share nothing but the list; the
// worker alone reports, in list order, as it would have evaluated them.
class ScreeningLanes {
public:
    // The threads start in the body, when every member is already initialised, since a lane may
    // use the counter and the outcomes at once.
    ScreeningLanes(BatchCalcContext& scan, int count)
        : m_scan(scan), m_count(count), m_outcomes(std::make_unique<StockOutcome[]>(static_cast<size_t>(count)))
    {
        m_threads = StartLanes(count, [this] { Work(); });
    }
    // Each lane finishes the stock it is on and takes no further one. Joining here keeps the
    // outcomes and the scan's context alive for as long as a lane can touch them.
    ~ScreeningLanes()
    {
        m_quit = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }
    ScreeningLanes(const ScreeningLanes&) = delete;
    ScreeningLanes& operator=(const ScreeningLanes&) = delete;

    // Stock i's outcome, once a lane has finished it.
    StockOutcome& Wait(int i)
    {
        StockOutcome& outcome = m_outcomes[static_cast<size_t>(i)];
        // Blocks for as long as the flag is false, so a claimed index that was never finished
        // would hang the worker. The acquire pairs with the release in Finish.
        outcome.done.wait(false, std::memory_order_acquire);
        return outcome;
    }

private:
    void Work()
    {
        BatchCalcContext lane;
        CalcContextScope bound(lane);
        // The other lanes ask the same host at the same time.
        SetSharedHostAnswers(true);
        // The lane's context starts out blank, so what the evaluation reads from the scan is
        // copied in before the groups are built; RequestWindow, for one, takes the history mode
        // from the bound context.
        std::copy(std::begin(m_scan.tables), std::end(m_scan.tables), lane.tables);
        lane.TakeRequest(m_scan.request);
        lane.historyMode = m_scan.historyMode;
        // Every index taken is finished, stopped or not: the worker waits on it.
        bool ready = false;
        // An exception leaving a thread's function would end the program. A failed setup is
        // therefore remembered, and the lane goes on claiming stocks and marking them failed, so
        // the worker gets an answer.
        try {
            if (lane.request)
                BuildGroups(*lane.request);
            EnsureCalcObjects();
            // Nothing a condition computes reads the source's ex-rights list,
            // and asking for it costs every stock a round trip to the
            // user-interface thread, taken in turn by the lanes.
            if (lane.source)
                lane.source->ClearFlags(kSourceExRights);
            ready = true;
        } catch (...) {
        }
        // The shared counter gives each index to exactly one lane, so a slow stock holds up only
        // its own lane. An index claimed after quitting is dropped unfinished, which is harmless:
        // only the destructor sets that flag, when the worker has stopped waiting.
        for (int i = m_next++; i < m_count && !m_quit; i = m_next++) {
            StockOutcome& outcome = m_outcomes[static_cast<size_t>(i)];
            const CStockInfo* stock = m_scan.stocks[static_cast<size_t>(i)];
            try {
                if (!ready)
                    throw 0;
                // A null stock or a stopped scan leaves the outcome at its defaults, a count of 0,
                // and it is still marked done.
                if (stock && Running())
                    Evaluate(lane, *stock, outcome);
            } catch (...) {
                outcome.failed = true;
            }
            outcome.Finish();
        }
        // Done while the lane's context is still bound to this thread, so that it acts on the
        // lane's groups and not on the worker's.
        ClearConditionGroups();
    }

    static void Evaluate(BatchCalcContext& lane, const CStockInfo& stock, StockOutcome& outcome)
    {
        for (auto& group : lane.groups) {
            if (!Running())
                break;
            EvaluateGroup(*group, &stock, *lane.request);
        }
        outcome.result = CombineGroups(*lane.request, outcome.bar, outcome.kept);
    }

    BatchCalcContext& m_scan;
    const int m_count;
    std::unique_ptr<StockOutcome[]> m_outcomes;
    std::atomic<int> m_next{0};
    std::atomic<bool> m_quit{false};
    std::vector<std::thread> m_threads;
};

}  // namespace

// Looks at the low byte alone, so higher bits in the type do not change the name.
const char* FormulaTypeName(int32_t type)
{
    switch (type & 0xFF) {
    case 1: return "技术指标";
    case 2: return "条件选股";
    case 4: return "交易系统";
    case 8: return "五彩Ｋ线";
    default: return "";
    }
}

// Both bounds of a union's window are inclusive: with 2 to 5 days and a first signal on the 20th,
// signals from the 15th through the 18th match.
bool MatchGroupSignal(const ConditionGroup& group, const ConditionSignal& first, const ConditionSignal& signal)
{
    const int64_t time = DateToTime(signal.date);
    const int64_t firstTime = DateToTime(first.date);
    if (group.toDays != 0) {
        // A union's day window: from `fromDays` to `toDays` days before the
        // first group's signal, as the union editor collects them.
        return firstTime - static_cast<int64_t>(group.toDays) * 86400 <= time &&
               time <= firstTime - static_cast<int64_t>(group.fromDays) * 86400;
    }
    return DateToTime(group.endDate) <= time && time <= firstTime - static_cast<int64_t>(group.days) * 86400;
}

std::unique_ptr<ConditionGroup> MakeUnionGroup(const ConditionUnion& entry, const ScreeningRequest& request)
{
    auto group = std::make_unique<ConditionGroup>();
    group->mode = entry.mode;
    group->endDate = request.date;
    group->days = request.days;
    // The window is kept in days back, as the union editor collects and the
    // union's text names them; a union without one (to = 0) takes the request's.
    if (entry.values[1] != 0) {
        // Negative starts are raised to 0 and the end never falls below the start: -3 and 4 become
        // 0 to 4, 6 and 4 become 6 to 6. An end of 0 after this still means no window to
        // MatchGroupSignal and BuildConditionText.
        group->fromDays = std::max(0, entry.values[0]);
        group->toDays = std::max(group->fromDays, entry.values[1]);
    }
    return group;
}

// Appends to the groups already there. Null entries are skipped, but a union whose conditions are
// all null still adds a group, which takes a number in the text. The callback lets the caller
// decide how an item is prepared.
void AddUnionGroups(const ScreeningRequest& request, std::vector<std::unique_ptr<ConditionGroup>>& groups,
                    const std::function<std::unique_ptr<ConditionItemState>(ConditionItem*)>& makeItem)
{
    if (!request.unions)
        return;
    for (const auto& entry : request.unions->unions) {
        if (!entry)
            continue;
        auto group = MakeUnionGroup(*entry, request);
        for (const auto& condition : entry->items)
            if (condition)
                group->items.push_back(makeItem(condition.get()));
        groups.push_back(std::move(group));
    }
}

CString BuildConditionText(const std::vector<std::unique_ptr<ConditionGroup>>& groups)
{
    CString text;
    int g = 0;
    for (const auto& group : groups) {
        ++g;
        CString line;
        line.Format("%i.", g);
        text += line;
        if (group->toDays != 0) {
            line.Format("向前%i-%i天之间,", group->fromDays, group->toDays);
            text += line;
        }
        text += group->mode != 0 ? "下列条件同时成立" : "下列条件之一成立";
        text += "\r\n";
        int k = 0;
        for (const auto& item : group->items) {
            // Counted before the null test, so a number always gives the item's place in its
            // group: the second item of group 1 reads 1.2 even if the first has no condition.
            ++k;
            if (!item->condition)
                continue;
            line.Format("%i.%i", g, k);
            text += line;
            CString description;
            const CString typeName = FormulaTypeName(item->condition->type);
            item->condition->Describe(&description, &typeName);
            text += description + "\r\n";
        }
    }
    return text;
}

DWORD ConditionScreeningThread(LPVOID)
{
    BatchCalcContext& context = CalcContext();
    context.status = kCalcRunning;
    ScreeningRequest* request = context.request;
    // Copied up front because the closing notice carries the flags, and a missing request simply
    // gives 0.
    const uint16_t flags = request ? request->flags : 0;
    ResultColumns columns;
    CPtrArray columnList;
    CPtrArray hits;
    try {
        ClearConditionGroups();
        if (request && request->parameters) {
            // The first list of the parameter block: result columns that reach
            // the receiver without values.
            auto* definitions = static_cast<ScanParameters*>(request->parameters)->columns;
            columnList.Add(&columns);
            if (definitions)
                DefineReportColumns(columns, *definitions);
        }
        context.historyMode = request && (request->flags & kScreenHistory);
        if (request)
            BuildGroups(*request);
        context.conditionText = BuildConditionText(context.groups);
        EnsureCalcObjects();

        ScreeningProgress progress;
        ScreeningHit hit;
        progress.hits = &hits;
        progress.total = static_cast<int32_t>(context.stocks.size());
        progress.hit = &hit;
        const int count = context.groups.empty() ? 0 : static_cast<int>(context.stocks.size());
        // Published before the lanes start, as they test it before their first stock.
        g_scanStatus = &context.status;
        // Lives inside the try block, so a normal end, a stop and an exception all join the lanes
        // before the status word is withdrawn and the groups are cleared.
        std::optional<ScreeningLanes> lanes;
        if (count > 0)
            lanes.emplace(context, count);
        for (int i = 0; i < count && Running(); ++i) {
            CStockInfo* stock = context.stocks[static_cast<size_t>(i)];
            if (!stock)
                continue;
            columns.ResetColumnValues();
            // Lanes may finish out of order; waiting by index keeps the messages in list order.
            StockOutcome& outcome = lanes->Wait(i);
            // One failed stock ends the whole scan: the throw goes to the handler below, which
            // logs it, and the closing steps still run.
            if (outcome.failed)
                throw 0;
            if (outcome.kept)
                KeepStockSignals(&stock->m_code, std::move(*outcome.kept));
            const int result = outcome.result;
            // Reset for each stock so that nothing of the previous hit shows through, whereas the
            // progress record persists and its selected count accumulates.
            hit = ScreeningHit{};
            hit.columns = &columnList;
            hit.hits = &hits;
            // Borrowed: the outcome keeps owning the snapshot, and it lives until the lanes are
            // destroyed.
            hit.bar = outcome.bar.get();
            progress.stock = stock;
            progress.index = i;
            if (result > 0) {
                ++progress.selected;
                if (outcome.bar)
                    hits.Add(stock);
                hit.stock = stock;
            }
            // Stocks that were not selected are reported too, so the receiver can follow the
            // progress through the list.
            if (TargetExists())
                SendToTarget(result > 0 ? kCalcStockSelected : kCalcStockNotSelected, reinterpret_cast<LPARAM>(&progress));
        }
    } catch (...) {
        WriteCalcLog(__LINE__, "条件选股计算异常");
    }
    g_scanStatus = nullptr;
    ClearConditionGroups();
    columns.ClearColumns();
    // The target is told before EndScan, which comes last on every path through the function.
    if (context.target)
        SendToTarget(kCalcScanEnded, flags);
    EndScan();
    return 0;
}

// Runs the work on one thread per item, up to the number of cores: 3 items on 8 cores give 3
// threads, 500 give 8, and 0 still gives 1. The caller must join the returned threads, since
// destroying a joinable one ends the program.
std::vector<std::thread> StartLanes(int items, const std::function<void()>& work)
{
    // The library may report 0 when the number of cores is unknown; that counts as one, which also
    // keeps the clamp's bounds in order.
    const int cores = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    const int lanes = std::clamp(items, 1, cores);
    std::vector<std::thread> threads;
    try {
        for (int i = 0; i < lanes; ++i)
            threads.emplace_back(work);
    } catch (...) {
        // Fewer lanes do the same work; none at all ends the run.
        if (threads.empty())
            throw;
    }
    return threads;
}
