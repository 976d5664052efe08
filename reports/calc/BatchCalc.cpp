/*
 * Holds the state the calculation scans share, and starts and stops them. RunBatchCalc stops the
 * previous scan, prepares the row relay and picks a thread routine from the request's flags;
 * StartCalcThread launches it and waits for its first status. Scans report through SendToTarget or
 * SendRunProgress, directly or by the relay, and EndScan flushes the rows before it sets the idle
 * state. CalcContext() selects the context: the one bound to the calling thread, otherwise the
 * program's. The request must be in that context before RunBatchCalc is called.
 */
#include "reports/calc/BatchCalc.h"

#include <atomic>
#include <ctime>
#include <utility>

#include "comm/local/QKDisk.h"
#include "core/RunLog.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"
#include "platform/window/WinUser.h"
#include "reports/calc/BatchCalcMixin.h"
#include "reports/calc/CalcRowRelay.h"
#include "reports/calc/ConditionScreening.h"
#include "reports/calc/IntelligentSelection.h"
#include "reports/calc/SectorStatistics.h"
#include "reports/calc/TechnicalSort.h"
#include "reports/calc/ValueScan.h"

namespace {

constexpr const char* kModule = "FormulaCalcl";
constexpr const char* kSourceFile = "FormulaCalc";
constexpr DWORD kStopWait = 100;
constexpr DWORD kStartPoll = 20;
constexpr WPARAM kFrameCalcEnded = 18;

struct KeptSignals {
    std::mutex lock;
    // The pointer lets ClearStockSignals either empty the map or free it altogether.
    std::unique_ptr<std::map<CString, SignalArray>> map;
};

KeptSignals& Kept()
{
    static KeptSignals kept;
    return kept;
}

CString CodeText(const StockCode* code)
{
    // Signals are stored and found by the first six characters of the code.
    CString text = code->GetCode();
    return text.Left(6);
}

}  // namespace

BatchCalcContext::BatchCalcContext()
    : createThread([](LPTHREAD_START_ROUTINE routine, LPVOID parameter) {
          return ::CreateThread(nullptr, 0, routine, parameter, 0, nullptr);
      })
{
}

BatchCalcContext::~BatchCalcContext() = default;

void BatchCalcContext::TakeRequest(const ScreeningRequest* from)
{
    // The old copies go first, so the argument must not point at this context's own request: its
    // condition and unions would already be freed.
    condition.reset();
    unions.reset();
    if (!from) {
        request = nullptr;
        return;
    }
    // This also copies the requester's pointers. Condition and unions are then redirected to owned
    // copies, while others, such as ranges, still refer to the requester's objects.
    requestCopy = *from;
    if (from->condition) {
        condition = std::make_unique<ConditionItem>(*from->condition);
        requestCopy.condition = condition.get();
    }
    if (from->unions) {
        unions = std::make_unique<ConditionUnionList>();
        unions->CopyFrom(*from->unions);
        requestCopy.unions = unions.get();
    }
    request = &requestCopy;
}

namespace {
// One pointer per thread: binding a context changes nothing for other threads.
thread_local BatchCalcContext* t_boundContext = nullptr;
}  // namespace

BatchCalcContext& ProgramCalcContext()
{
    static BatchCalcContext context;
    return context;
}

BatchCalcContext& CalcContext() { return t_boundContext ? *t_boundContext : ProgramCalcContext(); }

// The previous binding is remembered, so scopes can nest and each restores what it found.
CalcContextScope::CalcContextScope(BatchCalcContext& own) : m_previous(std::exchange(t_boundContext, &own)) {}

CalcContextScope::~CalcContextScope() { t_boundContext = m_previous; }

void WriteCalcLog(int line, const char* description) { WriteErrorLog(kModule, kSourceFile, line, description); }

bool TargetExists()
{
    if (CalcContext().closing.load())
        return false;
    const HWND target = CalcContext().target;
    return target && ::IsWindow(target);
}

LRESULT SendToTarget(WPARAM code, LPARAM data)
{
    // A missing target gives 0, which the caller cannot tell from a target that answered 0.
    if (!TargetExists())
        return 0;
    BatchCalcContext& context = CalcContext();
    if (context.relayRows && context.relay)
        return context.relay->Send(context.target, code, data, &context.status, &context.closing);
    return ::SendMessage(context.target, RWM_COMPILE_DATA, code, data);
}

LRESULT SendRunProgress(BatchCalcContext& scan, const BatchRunProgress& progress)
{
    // Works from the scan passed in, not from CalcContext(), so the calling thread need not have
    // that scan's context bound.
    if (scan.closing.load() || !scan.target || !::IsWindow(scan.target))
        return 0;
    if (scan.relayRows && scan.relay)
        return scan.relay->SendRunProgress(scan.target, progress, &scan.status, &scan.closing);
    return ::SendMessage(scan.target, RWM_PYM_DOWNLOADDATA_MSG, kBatchRunProgressCode, reinterpret_cast<LPARAM>(&progress));
}

namespace {

// The scan's rows go through a relay of the target's thread when the scan
// is started there, as the program's are.
void PrepareRelay(BatchCalcContext& context)
{
    const DWORD here = ::GetCurrentThreadId();
    // The relay is used only if the target window belongs to the thread starting the scan; for
    // other targets rows are sent directly.
    context.relayRows = context.target && ::GetWindowThreadProcessId(context.target, nullptr) == here;
    if (!context.relayRows)
        return;
    context.relay = &CalcRowRelay::ForThisThread();
    context.relayRows = context.relay->Ready();
}

}  // namespace

int64_t DateToTime(int32_t date)
{
    // 20240305 gives year 124, month 2 and day 5 in the tm fields, hence local midnight of that
    // day. The -1 leaves daylight saving time to mktime.
    std::tm t{};
    t.tm_year = date / 10000 - 1900;
    t.tm_mon = date / 100 % 100 - 1;
    t.tm_mday = date % 100;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

int32_t TimeToDate(int64_t time)
{
    const auto t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

int EnsureCalcObjects()
{
    BatchCalcContext& context = CalcContext();
    // Objects are made only when absent, so repeated calls keep the existing reader and data
    // source.
    if (!context.disk)
        context.disk = std::make_unique<CQKDisk>();
    if (!context.source)
        context.source = std::make_unique<CQKDataSource>(nullptr, kSourceDefaultOptions);
    return 1;
}

void ReleaseCalcObjects()
{
    BatchCalcContext& context = CalcContext();
    context.source.reset();
    context.disk.reset();
}

void KeepStockSignals(const StockCode* code, SignalArray signals)
{
    if (!code)
        return;
    KeptSignals& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    if (!kept.map)
        kept.map = std::make_unique<std::map<CString, SignalArray>>();
    // emplace does not overwrite: the first signals kept for a code stay until the map is cleared.
    kept.map->emplace(CodeText(code), std::move(signals));
}

std::optional<SignalArray> FindStockSignals(const StockCode* code)
{
    KeptSignals& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    if (!code || !kept.map)
        return std::nullopt;
    auto it = kept.map->find(CodeText(code));
    if (it == kept.map->end())
        return std::nullopt;
    // The copy is made under the lock and stays valid after a later clear. An empty array means a
    // stock kept without signals, while nullopt means none was kept.
    return it->second;
}

void ClearStockSignals(bool destroy)
{
    KeptSignals& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    if (destroy)
        kept.map.reset();
    else if (kept.map)
        kept.map->clear();
}

void ClearConditionGroups()
{
    BatchCalcContext& context = CalcContext();
    context.groups.clear();
    context.usedFormulas.clear();
}

void EndScan()
{
    BatchCalcContext& context = CalcContext();
    // Every row the scan sent is with its target before the scan counts as
    // ended.
    if (context.relayRows && context.relay && !context.closing.load())
        context.relay->Flush();
    HWND owner = nullptr;
    {
        // No calculator of the scan reads the table's flag any more.
        std::lock_guard<std::mutex> guard(context.runContinueLock);
        context.runContinue.reset();
    }
    {
        std::lock_guard<std::mutex> guard(context.endLock);
        context.status = kCalcIdle;
        // Taking the owner out makes the end message go once. It is sent after the lock is
        // released, so a handler needing endLock is not blocked by this thread.
        owner = std::exchange(context.progressOwner, nullptr);
    }
    if (owner && !context.closing.load() && ::IsWindow(owner))
        ::SendMessage(owner, RWM_COMPILE_DATA, kFrameCalcEnded, 0);
}

bool EndBatchCalcForExit(DWORD limitMs)
{
    BatchCalcContext& context = CalcContext();
    // Set before the stop, so that TargetExists refuses further sends while the scan winds down.
    context.closing = true;
    if (context.relay && context.relayRows)
        context.relay->Drop();
    StopBatchCalc();
    return WaitAnsweringSends([&context] { return context.status.load() != kCalcIdle; }, limitMs, kStartPoll);
}

bool WaitAnsweringSends(const std::function<bool()>& busy, DWORD limitMs, DWORD pollMs)
{
    // Peeking without removal lets messages sent by other threads be delivered while posted ones
    // stay queued. Without it, a scan blocked in SendMessage to this thread would hold up the wait
    // until the limit. Only the sleeps are counted: 5000 ms at 20 ms makes at most 250 rounds.
    for (DWORD waited = 0; busy() && waited < limitMs; waited += pollMs) {
        MSG msg;
        ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        ::Sleep(pollMs);
    }
    // Asked once more, so a scan that ended during the last sleep still counts as ended.
    return !busy();
}

bool StartCalcThread(LPTHREAD_START_ROUTINE routine)
{
    BatchCalcContext& context = CalcContext();
    // Must precede the creation of the thread, or it could overwrite the status the new thread has
    // already set.
    context.status = kCalcStarting;
    HANDLE thread = context.createThread ? context.createThread(routine, &context.status) : nullptr;
    if (!thread) {
        // Nothing runs to change the word: left at 1 it would refuse every
        // later start.
        context.status = kCalcIdle;
        WriteCalcLog(__LINE__, "创建计算线程失败");
        return false;
    }
    ::CloseHandle(thread);
    // There is no time limit, so each scan routine has to move the word off kCalcStarting.
    while (context.status.load() == kCalcStarting)
        ::Sleep(kStartPoll);
    return context.status.load() != kCalcFailed;
}

void StopBatchCalc()
{
    BatchCalcContext& context = CalcContext();
    // The table's flag stops its calculators between two stocks.
    {
        // EndScan drops the flag under the same lock, so it cannot disappear between the test and
        // the store.
        std::lock_guard<std::mutex> guard(context.runContinueLock);
        if (context.runContinue)
            std::atomic_ref<int>(*context.runContinue).store(0, std::memory_order_relaxed);
    }
    int running = kCalcRunning;
    // Only a running word becomes a stop request; an idle one stays idle and costs no sleep.
    if (context.status.compare_exchange_strong(running, kCalcStopRequested))
        ::Sleep(kStopWait);
}

int RunBatchCalc()
{
    BatchCalcContext& context = CalcContext();
    StopBatchCalc();
    // StopBatchCalc sleeps a fixed time and does not wait for the end, so the word is read again
    // and a scan still busy refuses the new one.
    if (context.status.load() > 0 || context.status.load() == kCalcRunning)
        return -1;
    ScreeningRequest* request = context.request;
    if (!request)
        return -1;
    // The flags are tested in a fixed order and the first match wins; with none of the four set,
    // the run is a condition screening.
    const uint16_t flags = request->flags;
    // Done before the thread starts, because the scan's sends read relayRows and relay.
    PrepareRelay(context);
    // The other scans returned 1 even when their thread did not start; the
    // requester now hears the failure as for a screening.
    if (flags & kScreenIntelligent)
        return StartCalcThread(&IntelligentSelectionThread) ? 1 : 0;
    if (flags & kScreenSector) {
        WriteCalcLog(__LINE__, "创建计算线程");
        return StartCalcThread(&SectorStatisticsThread) ? 1 : 0;
    }
    if (flags & kScreenValueScan)
        return StartCalcThread(&ValueScanThread) ? 1 : 0;
    if (flags & kScreenTechSort)
        return StartCalcThread(&TechnicalSortThread) ? 1 : 0;
    // Only a condition screening gets this far, so the other scans start without these checks on
    // ranges and stocks.
    if (!request->ranges)
        return -1;
    if (context.stocks.empty())
        return -2;
    // KeepStockSignals keeps the first entry for a code, so signals left from the last screening
    // would hide the new ones.
    ClearStockSignals(false);
    return StartCalcThread(&ConditionScreeningThread) ? 1 : 0;
}
