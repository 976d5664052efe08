/*
 * Runs the formula alarms on one resident thread. StartAlarmScan fills the AlarmRun record and
 * starts the thread, which binds the run's own context, builds the condition groups once and then
 * repeats passes while the status word is kCalcRunning. In a pass, the items of an entry's groups
 * leave signals for a stock, GroupSignals reduces them, and EntryHits counts what remains. A hit
 * is sent to the frame, whose answer can disable the entry. Entries find their groups by index, so
 * the group list must not change between building and scanning.
 */
#include "reports/calc/AlarmScan.h"

#include <cstring>
#include <ctime>
#include <stdexcept>

#include "comm/local/QKDisk.h"
#include "core/KLineRecord.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/engine/ConditionRecords.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "frames/AlarmFeed.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"
#include "reports/calc/ConditionScreening.h"

namespace {

constexpr DWORD kStopWait = 100;
constexpr DWORD kPoll = 20;
constexpr DWORD kAfterHit = 2;

// The program's resident status word (the scan's own context has one too,
// which nobody reads).
std::atomic<int>& Status() { return ProgramCalcContext().residentStatus; }
bool Running() { return Status().load() == kCalcRunning; }
// Set at the program's end: the scan sends nothing more.
std::atomic<bool> g_closing{false};

bool FrameExists()
{
    const HWND frame = AlarmRun().frame;
    return !g_closing.load() && frame && ::IsWindow(frame);
}

std::unique_ptr<ConditionItemState> MakeItem(ConditionItem* condition)
{
    // The request is prepared once per item; for each stock only the code inside it is replaced.
    auto item = std::make_unique<ConditionItemState>(condition);
    PrepareItemRequest(*item);
    return item;
}

// The entry's single condition or its unions, as groups of the run.
bool AddEntryGroups(AlarmWatchEntry& entry, std::vector<std::unique_ptr<ConditionGroup>>& groups)
{
    const ScreeningRequest* request = entry.request;
    if (!request)
        return false;
    // The entry owns the half-open range from firstGroup to endGroup: with 3 groups present and 2
    // added, it gets 3 and 5.
    entry.firstGroup = static_cast<int32_t>(groups.size());
    // A single condition takes precedence when the request also carries unions.
    if (request->condition) {
        auto group = std::make_unique<ConditionGroup>();
        group->days = static_cast<int16_t>(request->days);
        group->endDate = request->date;
        group->items.push_back(MakeItem(request->condition));
        groups.push_back(std::move(group));
    } else if (request->unions) {
        AddUnionGroups(*request, groups, MakeItem);
    } else {
        return false;
    }
    entry.endGroup = static_cast<int32_t>(groups.size());
    return true;
}

// One item on the stock's latest bars, which the frame's feed keeps in the
// shared block; an instant field condition reads a finance field.
void EvaluateAlarmItem(ConditionItemState& item, const CStockInfo* stock)
{
    item.result = 0;
    BatchCalcContext& run = CalcContext();
    if (!item.condition || !stock || !run.disk || !run.source)
        return;
    // Only the low byte of the type tells the kind of condition; an instant field needs no bars
    // and leaves before the read.
    if ((item.condition->type & 0xFF) == kInstantFieldType) {
        EvaluateInstantField(item, stock, false);
        return;
    }
    // The code goes in at byte 32 of the prepared request, which is reused from stock to stock.
    std::memcpy(item.request + 32, &stock->m_code, sizeof stock->m_code);
    KLineBuffer* bars = run.disk->ReadSharedKLine(item.request, sizeof item.request, 1, 0);
    if (bars && bars->m_nCount > 0)
        EvaluateItemOnBars(item, stock, bars->m_pRecords, bars->m_nCount);
}

// The group's signals for the stock: one item gives all of its own; any
// one, the first signal of the first item that has one; all at once, the
// first signal of the last item when every item has one. No date window.
SignalArray GroupSignals(ConditionGroup& group)
{
    SignalArray signals;
    auto& items = group.items;
    if (items.size() == 1) {
        signals = std::move(items.front()->signals);
    } else if (group.mode == 0) {
        for (auto& item : items)
            if (!item->signals.empty()) {
                signals.push_back(item->signals.front());
                break;
            }
    } else if (!items.empty()) {
        // One item without a signal leaves the whole group empty. Items with 2, 1 and 4 signals
        // give one signal, the first of the last item's four.
        bool every = true;
        for (auto& item : items)
            every = every && !item->signals.empty();
        if (every)
            signals.push_back(items.back()->signals.front());
    }
    // The items serve the next stock too; signals left here would count for a stock that did not
    // raise them.
    for (auto& item : items)
        item->signals.clear();
    return signals;
}

// How often the entry fires on the stock.
int EntryHits(const AlarmWatchEntry& entry, const CStockInfo* stock)
{
    auto& groups = CalcContext().groups;
    // Checked before the indexes are used. The exception is not caught per entry: it leaves the
    // pass and ends the scan in AlarmScanThread.
    if (entry.endGroup < entry.firstGroup || entry.endGroup > static_cast<int32_t>(groups.size()) || entry.firstGroup < 0)
        throw std::out_of_range("alarm group range");
    std::vector<SignalArray> signals;
    for (int32_t g = entry.firstGroup; g < entry.endGroup && Running(); ++g) {
        ConditionGroup& group = *groups[static_cast<size_t>(g)];
        for (auto& item : group.items) {
            if (!Running())
                break;
            EvaluateAlarmItem(*item, stock);
        }
        signals.push_back(GroupSignals(group));
    }
    if (signals.empty())
        return 0;
    if (signals.size() == 1)
        return static_cast<int>(signals.front().size());
    // Signals of the first group are paired with those of each later group; later groups are not
    // compared with one another. With 2, 1 and 3 signals, 2 x 1 + 2 x 3 = 8 pairs are tested, and
    // each match is a hit.
    int hits = 0;
    for (const ConditionSignal& first : signals.front())
        for (size_t g = 1; g < signals.size(); ++g)
            for (const ConditionSignal& s : signals[g])
                if (MatchGroupSignal(*groups[static_cast<size_t>(entry.firstGroup) + g], first, s))
                    ++hits;
    return hits;
}

uint32_t TimeStampNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    if (!localtime_r(&now, &t))
        return static_cast<uint32_t>(-100 - 1);  // month and day 0, hour and minute -1
    // Packed as month, day, hour and minute: 5 March 14:07 gives 3051407. The year is not
    // included.
    return static_cast<uint32_t>((t.tm_mon + 1) * 1000000 + t.tm_mday * 10000 + t.tm_hour * 100 + t.tm_min);
}

CString Description(const AlarmWatchEntry& entry)
{
    CString text;
    // An entry that works through unions has no single condition here, so its description stays
    // empty.
    if (const ConditionItem* condition = entry.request ? entry.request->condition : nullptr) {
        const CString typeName = FormulaTypeName(condition->type);
        condition->Describe(&text, &typeName);
    }
    return text;
}

// The hit goes to the frame; its answer 0 takes the alarm out until the
// manager enables it again.
void ReportHit(AlarmWatchEntry& entry, int index, const CStockInfo* stock)
{
    AlarmHit hit;
    hit.time = TimeStampNow();
    hit.stock = stock->m_code;
    hit.description = Description(entry);
    hit.alarmIndex = index;
    hit.run = &entry;
    // The send must be synchronous: the hit lives on this stack, and the answer decides whether
    // the entry stays enabled.
    const LRESULT answer = ::SendMessage(AlarmRun().frame, RWM_COMPILE_DATA, kCalcAlarmHit, reinterpret_cast<LPARAM>(&hit));
    if (answer == 0)
        entry.enabled = 0;
    ::Sleep(kAfterHit);
}

void RunPass(AlarmScanRun& run)
{
    const int64_t start = static_cast<int64_t>(std::time(nullptr));
    ScanAlarmsOnce(run);
    // The interval and the pass count are kept in the first entry, so an empty list cannot be
    // paced; the exception ends the scan.
    if (run.entries.empty())
        throw std::out_of_range("no alarm to count the pass on");
    AlarmWatchEntry& first = *run.entries.front();
    ++first.passes;
    // The rest of the interval, watching for a stop all along.
    const int64_t until = start + first.interval;
    // The interval counts from the start of the pass: with 60 seconds and a pass of 25, about 35
    // are waited. A longer pass is followed at once by the next.
    while (Running() && static_cast<int64_t>(std::time(nullptr)) < until)
        ::Sleep(kPoll);
}

DWORD AlarmScanThread(LPVOID)
{
    AlarmScanRun& run = AlarmRun();
    // Releases StartResidentCalcThread, which waits for the word to leave kCalcStarting.
    Status() = kCalcRunning;
    {
        // From here CalcContext() in the helpers means the run's own context, until the block
        // closes.
        CalcContextScope scope(run.context);
        try {
            ClearConditionGroups();
            run.context.historyMode = false;
            // When an entry cannot be built no pass runs, but the end message and the cleanup
            // below still follow.
            if (BuildAlarmGroups(run.entries)) {
                EnsureCalcObjects();
                while (Running())
                    RunPass(run);
            }
        } catch (...) {
            WriteCalcLog(__LINE__, "预警计算终止");
        }
        // Data 0 marks the end of the scan; a hit carries the address of its AlarmHit under the
        // same code.
        if (FrameExists())
            ::SendMessage(run.frame, RWM_COMPILE_DATA, kCalcAlarmHit, 0);
        ClearConditionGroups();
        // Its reader and data source serve this scan only.
        run.context.source.reset();
        run.context.disk.reset();
    }
    // Set last, after the groups, source and reader are gone, because StartAlarmScan may refill
    // the run once it sees the idle state.
    Status() = kCalcIdle;
    return 0;
}

}  // namespace

int ScanAlarmsOnce(AlarmScanRun& run)
{
    int hits = 0;
    for (size_t j = 0; j < run.entries.size() && Running(); ++j) {
        AlarmWatchEntry& entry = *run.entries[j];
        if (!entry.enabled || !entry.stocks)
            continue;
        // The enabled flag is read again for each stock, so an answer of 0 also skips the entry's
        // remaining stocks in this pass.
        for (INT_PTR s = 0; s < entry.stocks->GetSize() && Running() && entry.enabled; ++s) {
            const auto* stock = static_cast<const CStockInfo*>(entry.stocks->GetAt(s));
            if (!stock || EntryHits(entry, stock) == 0)
                continue;
            ++hits;
            if (FrameExists())
                ReportHit(entry, static_cast<int>(j), stock);
        }
    }
    return hits;
}

AlarmScanRun& AlarmRun()
{
    static AlarmScanRun run;
    return run;
}

bool BuildAlarmGroups(const std::vector<AlarmWatchEntry*>& entries)
{
    auto& groups = CalcContext().groups;
    groups.clear();
    // Stops at the first bad entry and leaves the groups built so far; the scan thread clears them
    // when it ends.
    for (AlarmWatchEntry* entry : entries)
        if (!entry || !AddEntryGroups(*entry, groups))
            return false;
    return true;
}

int StartResidentCalcThread()
{
    // This is the caller's context, used only for its createThread function; the new thread binds
    // the run's context itself.
    const BatchCalcContext& context = CalcContext();
    if (Status().load() == kCalcRunning)
        return 1;
    Status() = kCalcStarting;
    HANDLE thread = context.createThread ? context.createThread(&AlarmScanThread, &Status()) : nullptr;
    if (!thread) {
        Status() = kCalcIdle;
        WriteCalcLog(__LINE__, "创建计算线程失败");
        return -1;
    }
    ::CloseHandle(thread);
    while (Status().load() == kCalcStarting)
        ::Sleep(kPoll);
    // A scan that has already finished by now counts as started; only kCalcFailed is reported as
    // an error.
    return Status().load() == kCalcFailed ? -1 : 0;
}

int StartAlarmScan(const CPtrArray* entries, CWnd* frame)
{
    // A running scan goes on with the inputs it began with.
    if (Status().load() == kCalcRunning)
        return 1;
    // In any other state, such as a stop still under way, the old thread may be using the run, so
    // its inputs are left alone.
    if (Status().load() != kCalcIdle)
        return 0;
    AlarmScanRun& run = AlarmRun();
    // Only pointers are stored, so the watch entries must outlive the scan.
    run.entries.clear();
    if (entries)
        for (void* entry : *entries)
            run.entries.push_back(static_cast<AlarmWatchEntry*>(entry));
    run.frame = frame ? frame->m_hWnd : nullptr;
    run.context.tables[0] = GetFormulaTable();
    run.context.tables[1] = GetSharedTable();
    run.context.tables[2] = GetBuiltinTable();
    run.context.tables[3] = nullptr;
    g_closing = false;
    return StartResidentCalcThread() >= 0 ? 1 : 0;
}

void StopResidentCalcThread()
{
    int running = kCalcRunning;
    // The exchange changes only a running word. Writing a stop request over an idle one would make
    // StartAlarmScan refuse later starts.
    if (Status().compare_exchange_strong(running, kCalcStopRequested))
        ::Sleep(kStopWait);
}

bool EndAlarmScanForExit(DWORD limitMs)
{
    g_closing = true;
    StopResidentCalcThread();
    // The scan may be inside a SendMessage to a window of this thread, so the wait has to let sent
    // messages through.
    return WaitAnsweringSends([] { return Status().load() != kCalcIdle; }, limitMs, kPoll);
}
