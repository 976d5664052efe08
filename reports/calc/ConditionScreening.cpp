#include "reports/calc/ConditionScreening.h"

#include <algorithm>

#include "core/StockInfo.h"
#include "formula/engine/ConditionRecords.h"

namespace {

bool Running() { return CalcContext().status.load() == kCalcRunning; }

std::unique_ptr<ConditionItemState> MakeItem(ConditionItem* condition)
{
    auto item = std::make_unique<ConditionItemState>(condition);
    PrepareItemRequest(*item);
    return item;
}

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

struct Window {
    bool open = true;  // days 0 and history off: every signal passes
    int32_t start = 0;
    int32_t end = 0;
    bool Passes(const ConditionSignal& s) const { return open || (start <= s.date && s.date <= end); }
};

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

void CombineOneItem(ConditionGroup& group, const Window& window)
{
    ConditionItemState& item = *group.items.front();
    const bool instant = IsInstant(item);
    for (const ConditionSignal& s : item.signals)
        if (instant || window.Passes(s))
            group.signals.push_back(s);
    item.signals.clear();
}

void CombineAllAtOnce(ConditionGroup& group, const Window& window)
{
    auto& items = group.items;
    const bool everyItemHolds =
        std::all_of(items.begin(), items.end(), [](const auto& item) { return !item->signals.empty(); });
    if (everyItemHolds) {
        // The item with the fewest dated signals drives.
        ConditionItemState* driver = nullptr;
        size_t previous = static_cast<size_t>(2147483647);
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            ConditionItemState& item = **it;
            const ConditionSignal& first = item.signals.front();
            if (!(first.date == -1 && first.bar == -1) && item.signals.size() < previous) {
                driver = &item;
                previous = item.signals.size();
            }
        }
        if (!driver)
            driver = items.front().get();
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

// Across the groups: the result count of the stock, with its kept signals
// and the bar of its first signal.
int CombineGroups(const CStockInfo* stock, const ScreeningRequest& request, std::unique_ptr<BarSnapshot>& bar)
{
    auto& groups = CalcContext().groups;
    if (groups.empty())
        return 0;
    if (groups.size() == 1) {
        ConditionGroup& group = *groups.front();
        const int result = static_cast<int>(group.signals.size());
        if (result > 0)
            bar = BuildBarSnapshot(group.signals.front());
        if (result > 0 && (request.flags & kScreenKeepSignals))
            KeepStockSignals(&stock->m_code, SignalArray(group.signals.rbegin(), group.signals.rend()));
        group.signals.clear();
        return result;
    }
    ConditionGroup& first = *groups.front();
    int result = 0;
    SignalArray kept;
    for (const ConditionSignal& s0 : first.signals) {
        for (size_t g = 1; g < groups.size(); ++g) {
            const ConditionGroup& group = *groups[g];
            for (const ConditionSignal& s : group.signals) {
                if (MatchGroupSignal(group, s0, s)) {
                    ++result;
                    kept.push_back(s0);
                }
            }
        }
    }
    for (auto& group : groups)
        group->signals.clear();
    if (!kept.empty())
        KeepStockSignals(&stock->m_code, std::move(kept));
    return result;
}

}  // namespace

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
        group->fromDays = std::max(0, entry.values[0]);
        group->toDays = std::max(group->fromDays, entry.values[1]);
    }
    return group;
}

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
        for (int i = 0; i < count && Running(); ++i) {
            CStockInfo* stock = context.stocks[static_cast<size_t>(i)];
            if (!stock)
                continue;
            columns.ResetColumnValues();
            for (auto& group : context.groups) {
                if (!Running())
                    break;
                EvaluateGroup(*group, stock, *request);
            }
            std::unique_ptr<BarSnapshot> bar;
            const int result = CombineGroups(stock, *request, bar);
            hit = ScreeningHit{};
            hit.columns = &columnList;
            hit.hits = &hits;
            hit.bar = bar.get();
            progress.stock = stock;
            progress.index = i;
            if (result > 0) {
                ++progress.selected;
                if (bar)
                    hits.Add(stock);
                hit.stock = stock;
            }
            if (TargetExists())
                SendToTarget(result > 0 ? kCalcStockSelected : kCalcStockNotSelected, reinterpret_cast<LPARAM>(&progress));
        }
    } catch (...) {
        WriteCalcLog(__LINE__, "条件选股计算异常");
    }
    ClearConditionGroups();
    columns.ClearColumns();
    if (context.target)
        SendToTarget(kCalcScanEnded, flags);
    EndScan();
    return 0;
}
