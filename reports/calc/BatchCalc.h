#pragma once
// The batch formula calculation: one scan at a time over the selected
// stocks on a worker thread (condition screening and the other scans), its
// start and stop through one status word, the messages it sends its target
// window, and the objects all scans share for the life of the program.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "formula/engine/ConditionRecords.h"
#include "formula/engine/ScreeningRecords.h"
#include "platform/base/CString.h"
#include "platform/base/Thread.h"
#include "platform/base/WinTypes.h"

class CExpression;
class CalcRowRelay;
class CQKDataSource;
class CQKDisk;
class CStockInfo;
class CSymbolMap;
struct BatchRunProgress;
struct ConditionGroup;
struct StockCode;

// The status word (and the resident scan's).
enum : int {
    kCalcIdle = 0,
    kCalcStarting = 1,        // set by the starter just before the thread is made
    kCalcRunning = -2,        // set by the worker first thing
    kCalcStopRequested = 2,
    kCalcFailed = -1,         // a worker that could not begin
};

// "Compile Data" codes the scans send their target window.
enum : WPARAM {
    kCalcStockSelected = 4,
    kCalcScanEnded = 5,
    kCalcValueRow = 15,
    kCalcAlarmHit = 27,
    kCalcNewColumns = 30,
    kCalcStockNotSelected = 99,
};

inline constexpr int kFirstColumnId = 11324;
inline constexpr int kScanColumnId = 11364;

struct ConditionSignal {
    int32_t date = -1;  // YYYYMMDD; -1 with bar -1: an instant field condition, any date
    int32_t bar = -1;
};
using SignalArray = std::vector<ConditionSignal>;

struct BatchCalcContext {
    BatchCalcContext();
    ~BatchCalcContext();

    // Copied from the public data before every start; [0] is where the
    // scans look their formulas up.
    CSymbolMap* tables[4] = {};
    HWND target = nullptr;
    ScreeningRequest* request = nullptr;
    // The run works on its own copy of the requester's record and
    // conditions: a dialog that goes during the run frees nothing it reads.
    void TakeRequest(const ScreeningRequest* from);
    ScreeningRequest requestCopy;
    std::unique_ptr<ConditionItem> condition;
    std::unique_ptr<ConditionUnionList> unions;
    std::atomic<int> status{kCalcIdle};
    std::atomic<int> residentStatus{kCalcIdle};
    // The scan's own reader and data source, made on first use.
    std::unique_ptr<CQKDisk> disk;
    std::unique_ptr<CQKDataSource> source;
    bool historyMode = false;
    std::vector<std::unique_ptr<ConditionGroup>> groups;
    // A copy of the selected-stock list taken at the start: the frame may
    // build the program-wide list again while the scan walks this one.
    std::vector<CStockInfo*> stocks;
    CString conditionText;
    // The formulas of the run, each compiled once from its table entry and
    // owned here, so a chart evaluating the same formula on the
    // user-interface thread shares nothing with the worker.
    std::map<CString, std::unique_ptr<CExpression>> usedFormulas;
    int nextColumnId = kFirstColumnId;
    // The frame whose progress window shows the running scan; the scan's
    // end and the window's opening take the lock, so no window outlives it.
    std::mutex endLock;
    std::atomic<bool> closing{false};
    HWND progressOwner = nullptr;
    // Carries the scan's messages to the target's thread, rows in batches;
    // used while the target belongs to the thread that made it.
    CalcRowRelay* relay = nullptr;
    bool relayRows = false;
    // The continue flag the target table handed the run's calculators with
    // its start record; held here too, so it outlives the run's readers. A
    // stop clears it as well as the status word.
    // Guarded by runContinueLock.
    std::mutex runContinueLock;
    std::shared_ptr<int> runContinue;
    // How threads are made; a test may put a failing one in.
    std::function<HANDLE(LPTHREAD_START_ROUTINE, LPVOID)> createThread;
};
// The calculation context of the calling thread: the scans' own, unless a
// calculation bound one of its own to the thread (CalcContextScope).
BatchCalcContext& CalcContext();
// The scans' own context, whatever the calling thread has bound: the
// program's status words live there.
BatchCalcContext& ProgramCalcContext();

// Binds a context of its own to the calling thread while it lasts, so a
// calculation beside a running scan (the trading test on the user-interface
// thread) shares no reader, data source, groups or formulas with the scan.
class CalcContextScope {
public:
    explicit CalcContextScope(BatchCalcContext& own);
    ~CalcContextScope();
    CalcContextScope(const CalcContextScope&) = delete;
    CalcContextScope& operator=(const CalcContextScope&) = delete;

private:
    BatchCalcContext* m_previous;
};

// Starts the scan that the context's request asks for: 1 started, 0 the
// thread could not be made, -1 busy or no request (or, screening, no
// range), -2 no stock.
int RunBatchCalc();
// Makes the worker and waits until it runs; false when it could not start
// (the status word is then idle again and the failure is in the run log).
bool StartCalcThread(LPTHREAD_START_ROUTINE routine);
void StopBatchCalc();
// At the program's end: the running scan is stopped and sends nothing more;
// waits (handling what the worker sent meanwhile) until it has ended, at
// most the limit. True when no scan runs any more.
bool EndBatchCalcForExit(DWORD limitMs = 5000);
// Waits, polling every `pollMs` up to the limit, while `busy` holds, and
// answers what other threads send this one meanwhile (a worker inside a
// send to it could not end otherwise). True when `busy` no longer holds.
bool WaitAnsweringSends(const std::function<bool()>& busy, DWORD limitMs, DWORD pollMs);
int EnsureCalcObjects();
void ReleaseCalcObjects();

// Signals kept per stock after a screening, for the charts.
void KeepStockSignals(const StockCode* code, SignalArray signals);
std::optional<SignalArray> FindStockSignals(const StockCode* code);
void ClearStockSignals(bool destroy);

void ClearConditionGroups();
// The worker's last step: the status word idle, then the frame that shows
// the scan's progress window is told the calculation ended.
void EndScan();

// "Compile Data" to the target window when it still exists.
LRESULT SendToTarget(WPARAM code, LPARAM data);
bool TargetExists();
// A run record of the scan's calculators (start, progress, end) to the
// target table as "PYM_DOWNLOADDATA_MSG" 2, after the rows sent before it;
// the table's answer (to a start: its continue flag). Progress goes in the
// rows' batches and answers 0.
LRESULT SendRunProgress(BatchCalcContext& scan, const BatchRunProgress& progress);
// The run-log line of the calculation, with its source line.
void WriteCalcLog(int line, const char* description);

// YYYYMMDD <-> local midnight.
int64_t DateToTime(int32_t date);
int32_t TimeToDate(int64_t time);

// The program's road: the page frame's calculation hooks run and stop the
// scans, and the progress window's stop button stops them.
void InstallBatchCalculation();
