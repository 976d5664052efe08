/*
 * Scans the stock list on a worker thread against the conditions of the current request. The
 * conditions become groups of items in the shared calculation context; each stock then passes
 * through the items, on its day bars or as an instant field, and an item left with signals keeps
 * the stock. After the scan the last group's kept stocks go to the ini file, one section per
 * formula. In value mode no stock is kept, and the value travels with the progress message
 * instead. The context's status word is polled along the way, so leaving the running state ends
 * the scan early.
 */
#include "reports/calc/IntelligentSelection.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "comm/local/QKDisk.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/StockInfo.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "reports/calc/ConditionScreening.h"

namespace {

// Polled before each stock, group and item, so a stop takes hold at the latest once the evaluation
// in hand returns.
bool Running() { return CalcContext().status.load() == kCalcRunning; }

std::unique_ptr<ConditionItemState> MakeItem(ConditionItem* condition, bool withPeriod)
{
    auto item = std::make_unique<ConditionItemState>(condition);
    // Union conditions read day bars whatever their period: their request
    // and option mask stay empty.
    if (withPeriod)
        PrepareItemRequest(*item);
    else
        item->optionMask = 0;
    return item;
}

// The single and value flags take precedence over unions: with either set, only the request's own
// condition is used, as one group of one item. A null condition adds no group, and the scan then
// visits no stock.
void BuildGroups(const ScreeningRequest& request)
{
    BatchCalcContext& context = CalcContext();
    if (request.flags & (kScreenSingle | kScreenTechSort)) {
        if (!request.condition)
            return;
        auto group = std::make_unique<ConditionGroup>();
        group->days = static_cast<int16_t>(request.days);
        group->endDate = request.date;
        group->items.push_back(MakeItem(request.condition, true));
        context.groups.push_back(std::move(group));
        return;
    }
    AddUnionGroups(request, context.groups, [](ConditionItem* condition) { return MakeItem(condition, false); });
}

// The window of bars before the end date: its first bar and its length.
struct BarWindow {
    int first = 0;
    int count = 0;
};

// The index found for the end date is also the number of bars before it. With 100 such bars, 30
// days give first 70 and count 30; with 20 bars they give first 0 and count 20. Zero days take all
// the bars before the date. Negative days yield a negative count, which the caller treats like an
// empty window.
BarWindow WindowBefore(int32_t endDate, int32_t days, const KLineRecord* bars, int count)
{
    const int e = FindBarLowerBound(endDate, bars, count);
    if (e <= 0)
        return {};
    if (days == 0)
        return {0, e};
    if (e - days >= 1)
        return {e - days, days};
    // Never the bars from the end date on, however long the window.
    return {0, std::min(days, e)};
}

void EvaluateStock(const CStockInfo* stock, const ScreeningRequest& request, ScreeningHit& hit)
{
    BatchCalcContext& context = CalcContext();
    const bool values = (request.flags & kScreenTechSort) != 0;
    for (auto& group : context.groups) {
        if (!Running())
            break;
        for (auto& item : group->items) {
            if (!Running())
                break;
            if ((item->condition->type & 0xFF) == kInstantFieldType) {
                EvaluateInstantField(*item, stock, false);
                continue;
            }
            std::memcpy(item->request + 32, &stock->m_code, sizeof stock->m_code);
            // Set before the bars are loaded, so a stock without bars or without a window reports
            // the invalid value, not a default that could pass for a result.
            if (values)
                hit.value = kInvalidValue;
            KLineBuffer* bars = context.disk->LoadStockDayData(stock);
            if (!bars || bars->m_nCount < 1) {
                item->result = 0;
                continue;
            }
            const BarWindow window = WindowBefore(request.date, request.days, bars->m_pRecords, bars->m_nCount);
            if (window.count <= 0) {
                item->result = 0;
                continue;
            }
            const KLineRecord* first = bars->m_pRecords + window.first;
            if (!values) {
                EvaluateItemOnBars(*item, stock, first, window.count);
                continue;
            }
            const double value = MainValueOnBars(*item, stock, first, window.count);
            if (value != kInvalidValue)
                hit.value = value;
        }
        if (values)
            continue;
        // Reached even when a stop broke off the item loop, so signals already found still count.
        // Clearing them here keeps one stock's signals from being credited to the next.
        for (auto& item : group->items) {
            if (!item->signals.empty() &&
                std::find(item->stocks.begin(), item->stocks.end(), stock) == item->stocks.end())
                item->stocks.push_back(stock);
            item->signals.clear();
        }
    }
}

// Made empty when missing; the write after it still happens (a first write
// that only made the file lost its key).
bool EnsureSelectFile(const CString& path)
{
    return PathFileExists(path) || ReplaceFileContent(path.GetString(), nullptr, 0);
}

// The stocks of each condition of the last group into the file, each
// section replaced whole in one write: a kill on the way leaves a section as
// it was or as it is now, never half its stocks.
void WriteSelections()
{
    // Also runs after a stopped scan, with the stocks found so far; only an exception skips it. An
    // item without stocks has its section removed, so no earlier selection lingers under that
    // formula.
    BatchCalcContext& context = CalcContext();
    if (context.groups.empty())
        return;
    for (const auto& item : context.groups.back()->items) {
        const CString section = item->condition->formulaName;
        if (item->stocks.empty()) {
            WriteIntelligentSelect(section, CString());
            continue;
        }
        // The section call takes strings that each end in a null, with one more null closing the
        // list: keys A and B become "A=", null, "B=", null, null. The set drops repeated keys when
        // different stock entries yield the same one.
        std::string lines;
        std::set<std::string> seen;
        for (const CStockInfo* stock : item->stocks) {
            const std::string key = IntelligentSelectKey(stock->m_code).GetString();
            if (seen.insert(key).second)
                lines += key + "=" + '\0';
        }
        lines += '\0';
        if (EnsureSelectFile(IntelligentSelectPath()))
            ::WritePrivateProfileSection(section, lines.data(), IntelligentSelectPath());
    }
}

}  // namespace

CString IntelligentSelectPath() { return GetFolderPath(FOLDER_SETTING) + "IntelligentSelect.ini"; }

int WriteIntelligentSelect(const CString& section, const CString& key)
{
    const CString path = IntelligentSelectPath();
    if (!EnsureSelectFile(path))
        return 0;
    // A null key makes the profile call delete the whole section.
    return ::WritePrivateProfileString(section, key.IsEmpty() ? nullptr : key.GetString(), "", path) ? 1 : 0;
}

DWORD IntelligentSelectionThread(LPVOID)
{
    BatchCalcContext& context = CalcContext();
    context.status = kCalcRunning;
    ScreeningRequest* request = context.request;
    const uint16_t flags = request ? request->flags : 0;
    try {
        ClearConditionGroups();
        context.historyMode = (flags & kScreenHistory) != 0;
        if (request && (flags & (kScreenSingle | kScreenTechSort | kScreenIntelligent | kScreenUnions)))
            BuildGroups(*request);
        EnsureCalcObjects();
        ScreeningProgress progress;
        ScreeningHit hit;
        progress.total = static_cast<int32_t>(context.stocks.size());
        // A null request leaves the groups empty and so the count zero, which is what allows the
        // loop to dereference the request unchecked.
        const int count = context.groups.empty() ? 0 : static_cast<int>(context.stocks.size());
        for (int i = 0; i < count && Running(); ++i) {
            CStockInfo* stock = context.stocks[static_cast<size_t>(i)];
            if (!stock)
                continue;
            hit = ScreeningHit{};
            EvaluateStock(stock, *request, hit);
            hit.stock = stock;
            progress.index = i;
            // The groups' own signal arrays get nothing here: no stock
            // counts as selected, and only the value mode attaches its hit.
            progress.hit = (flags & kScreenTechSort) ? &hit : nullptr;
            // The progress and hit objects live on this stack and are reused for each stock, so a
            // receiver must copy what it wants to keep.
            SendToTarget(kCalcStockSelected, reinterpret_cast<LPARAM>(&progress));
        }
        WriteSelections();
    } catch (...) {
        WriteCalcLog(__LINE__, "智能选股计算异常");
    }
    ClearConditionGroups();
    if (context.target)
        SendToTarget(kCalcScanEnded, flags);
    EndScan();
    return 0;
}
