#include "platform/window/detail/ThreadQueue.h"

#include <algorithm>
#include <unordered_map>

#include "platform/base/Thread.h"
#include "platform/base/Time.h"
#include "platform/window/NestedLoops.h"
#include "platform/window/detail/Hooks.h"
#include "platform/window/detail/QtBridge.h"
#include "platform/window/detail/WindowTable.h"

namespace tidemark::window::detail {
namespace {

// As on Windows, a queue holds at most 10,000 posted messages: a runaway
// poster then gets FALSE instead of exhausting memory.
constexpr size_t kPostedLimit = 10000;
constexpr int64_t kHungAfterMs = 5000;
// Messages handled per Qt wake-up when a loop of Qt's own runs, so that Qt's
// events are not starved by a window that keeps posting to itself.
constexpr int kForeignBatch = 100;
constexpr DWORD kErrorNotEnoughQuota = 1816;
constexpr DWORD kErrorInvalidThreadId = 1444;

struct Registry {
    std::mutex mutex;
    std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
    std::weak_ptr<ThreadQueue> gui;  // the queue of the thread with Qt's event loop
};

Registry& TheRegistry()
{
    static auto* registry = new Registry;  // outlives every static destructor
    return *registry;
}

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

void EndQueue(const std::shared_ptr<ThreadQueue>& queue);

struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder()
    {
        if (queue)
            EndQueue(queue);
    }
};

std::atomic<RetrievalHook> g_retrievalHook{nullptr};

void RunRetrievalHook()
{
    if (RetrievalHook hook = g_retrievalHook.load(std::memory_order_relaxed))
        hook();
}

thread_local ThreadQueue* t_queue = nullptr;
// The Qt loop level at which a DeferInputScope keeps user input queued (-1: none).
thread_local int t_deferInputLevel = -1;
// Set while the foreign pump retrieves for such a loop.
thread_local bool t_skipInput = false;
thread_local bool t_ended = false;
thread_local std::shared_ptr<ThreadQueue>* t_lateQueue = nullptr;

QueueHolder& Holder()
{
    thread_local QueueHolder holder;
    return holder;
}

// The thread is ending: sends waiting for it get 0, its windows become
// invalid, and nothing can be posted to it any more.
void EndQueue(const std::shared_ptr<ThreadQueue>& queue)
{
    t_ended = true;
    std::deque<std::shared_ptr<SentMessage>> pending;
    std::deque<std::function<void()>> input;  // dropped outside the lock
    {
        std::lock_guard lock(queue->mutex);
        queue->alive = false;
        pending.swap(queue->incoming);
        input.swap(queue->input);
        queue->posted.clear();
        queue->paintPending.clear();
    }
    for (auto& sent : pending)
        CompleteSend(*sent, 0);
    qt::DestroyPump(*queue);
    ReleaseThreadWindows(queue.get());
    queue->timers.clear();
    {
        auto& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        auto it = registry.queues.find(queue->threadId);
        if (it != registry.queues.end()) {
            auto current = it->second.lock();
            if (!current || current == queue)
                registry.queues.erase(it);
        }
    }
    t_queue = nullptr;
}

struct Filter {
    HWND window = nullptr;  // null: any; (HWND)-1: thread messages only
    std::vector<HWND> accepted;  // the window and its descendants
    UINT min = 0;
    UINT max = 0;

    bool skipInput = false;  // keyboard and mouse messages stay queued

    static bool IsInput(UINT message)
    {
        return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
               (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
    }
    bool InRange(UINT message) const
    {
        if (skipInput && IsInput(message))
            return false;
        return (min == 0 && max == 0) || (message >= min && message <= max);
    }
    bool Matches(HWND hWnd) const
    {
        if (!window)
            return true;
        if (window == reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
            return hWnd == nullptr;
        return std::find(accepted.begin(), accepted.end(), hWnd) != accepted.end();
    }
};

Filter MakeFilter(HWND window, UINT min, UINT max)
{
    Filter filter{window, {}, min, max, t_skipInput};
    if (window && window != reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        // Collected before the queue is locked: the table lock comes first.
        std::lock_guard lock(TableMutex());
        std::vector<HWND> pending{window};
        while (!pending.empty()) {
            HWND hWnd = pending.back();
            pending.pop_back();
            filter.accepted.push_back(hWnd);
            if (WindowRecord* record = Find(hWnd))
                pending.insert(pending.end(), record->children.begin(), record->children.end());
        }
    }
    return filter;
}

POINT CursorNow()
{
    POINT pt{0, 0};
    GetCursorPos(&pt);
    return pt;
}

// Timers whose time has come become due, in the order of their deadlines.
// A timer keeps its rhythm while its WM_TIMER waits: the next one comes at
// its next period after retrieval, not at once. True when a timer became due.
bool MarkDueTimers(ThreadQueue& queue, Clock::time_point now)
{
    bool newlyDue = false;
    std::vector<Timer*> elapsed;
    for (Timer& timer : queue.timers)
        if (timer.next <= now)
            elapsed.push_back(&timer);
    std::sort(elapsed.begin(), elapsed.end(), [](const Timer* a, const Timer* b) { return a->next < b->next; });
    for (Timer* timer : elapsed) {
        if (!timer->due) {
            timer->due = true;
            timer->dueOrder = ++queue.dueCounter;
            newlyDue = true;
        }
        auto period = std::chrono::milliseconds(timer->elapse);
        auto missed = (now - timer->next) / period;
        timer->next += period * (missed + 1);
    }
    return newlyDue;
}

Clock::time_point NextDeadline(const ThreadQueue& queue)
{
    auto next = Clock::time_point::max();
    for (const Timer& timer : queue.timers)
        if (!timer.due)
            next = std::min(next, timer.next);
    return next;
}

uint64_t ChangesNow(ThreadQueue& queue)
{
    std::lock_guard lock(queue.mutex);
    return queue.changes;
}

bool TakePosted(ThreadQueue& queue, const Filter& filter, UINT removeFlags, MSG* msg)
{
    std::lock_guard lock(queue.mutex);
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (filter.InRange(it->message) && filter.Matches(it->hwnd)) {
            *msg = *it;
            if (removeFlags & PM_REMOVE)
                queue.posted.erase(it);
            return true;
        }
    }
    return false;
}

bool TakePaint(ThreadQueue& queue, const Filter& filter, MSG* msg)
{
    if (!filter.InRange(WM_PAINT))
        return false;
    std::lock_guard table(TableMutex());
    std::lock_guard lock(queue.mutex);
    const auto& pending = queue.paintPending;
    auto waiting = [&](HWND hWnd) { return std::find(pending.begin(), pending.end(), hWnd) != pending.end(); };
    for (HWND hWnd : pending) {
        if (!filter.Matches(hWnd))
            continue;
        // Parents paint before their children (a parent's painting may cover them).
        bool parentFirst = false;
        for (WindowRecord* r = Find(hWnd); r && r->parent && !parentFirst; r = Find(r->parent))
            parentFirst = waiting(r->parent) && filter.Matches(r->parent);
        if (parentFirst)
            continue;
        *msg = MSG{hWnd, WM_PAINT, 0, 0, GetTickCount(), CursorNow()};
        return true;  // stays pending until the window is validated
    }
    return false;
}

bool TakeTimer(ThreadQueue& queue, const Filter& filter, UINT removeFlags, MSG* msg)
{
    if (!filter.InRange(WM_TIMER) || queue.timers.empty())
        return false;
    // Timers of windows that have gone (destroyed from another thread) are dropped here.
    std::erase_if(queue.timers, [&](const Timer& timer) { return timer.hwnd && !FindOwned(timer.hwnd); });
    MarkDueTimers(queue, TimerNow());
    Timer* best = nullptr;
    for (Timer& timer : queue.timers)
        if (timer.due && filter.Matches(timer.hwnd) && (!best || timer.dueOrder < best->dueOrder))
            best = &timer;
    if (!best)
        return false;
    *msg = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), GetTickCount(), CursorNow()};
    if (removeFlags & PM_REMOVE)
        best->due = false;
    UpdateTimerWake(queue);
    return true;
}

// With the timer clock held, time passes only while a thread would wait.
// Qt first delivers what it has pending; when nothing arrived, the clock
// moves on to the next timer's deadline. False when there is no timer: the
// thread waits for events as usual.
bool LetHeldTimeReachNextTimer(ThreadQueue& queue, uint64_t seen, bool qtThread)
{
    if (qtThread) {
        qt::EnsurePump(queue);
        struct Mark {
            ThreadQueue& queue;
            int saved;
            ~Mark() { queue.waitMark = saved; }
        } mark{queue, queue.waitMark};
        queue.waitMark = qt::LoopLevel();
        qt::ProcessEvents(false);
    }
    {
        std::lock_guard lock(queue.mutex);
        if (queue.changes != seen || !queue.incoming.empty())
            return true;
    }
    const auto next = NextDeadline(queue);
    if (next == Clock::time_point::max())
        return false;
    AdvanceTimerClockTo(next);
    return true;
}

void WaitForChange(ThreadQueue& queue, uint64_t seen, bool qtThread)
{
    // A timer that elapsed since the last look is due now: look again at once.
    // (This also moves every elapsed timer's deadline into the future.)
    if (MarkDueTimers(queue, TimerNow()))
        return;
    if (TimerClockHeld() && LetHeldTimeReachNextTimer(queue, seen, qtThread))
        return;
    if (qtThread) {
        qt::EnsurePump(queue);
        UpdateTimerWake(queue);
        {
            std::lock_guard lock(queue.mutex);
            if (queue.changes != seen || !queue.incoming.empty())
                return;
        }
        struct Mark {
            ThreadQueue& queue;
            int saved;
            ~Mark() { queue.waitMark = saved; }
        } mark{queue, queue.waitMark};
        queue.waitMark = qt::LoopLevel();
        qt::ProcessEvents(true);
        return;
    }
    std::unique_lock lock(queue.mutex);
    auto changed = [&] { return queue.changes != seen || !queue.incoming.empty(); };
    auto deadline = NextDeadline(queue);
    if (deadline == Clock::time_point::max())
        queue.cv.wait(lock, changed);
    else
        queue.cv.wait_until(lock, deadline, changed);
}

// Input handed over by the GUI thread: the oldest piece becomes messages.
// One at a time, once the messages of the one before have been taken, as
// Windows converts raw input (a press's handler takes the capture before the
// release is routed). False when there was none.
bool ServeOneInput(ThreadQueue& queue)
{
    std::function<void()> work;
    {
        std::lock_guard lock(queue.mutex);
        if (queue.input.empty())
            return false;
        work = std::move(queue.input.front());
        queue.input.pop_front();
    }
    work();
    return true;
}

// One message for the foreign pump; user input stays queued when the
// running loop is one a DeferInputScope stands for.
bool RetrieveForeign(ThreadQueue& queue, MSG* msg)
{
    struct Skip {
        bool saved = t_skipInput;
        ~Skip() { t_skipInput = saved; }
    } skip;
    t_skipInput = t_deferInputLevel >= 0 && t_deferInputLevel == qt::LoopLevel();
    return Retrieve(queue, msg, nullptr, 0, 0, PM_REMOVE, false, false, false);
}

void ForeignPump(ThreadQueue& queue)
{
    MSG msg;
    int budget = kForeignBatch;
    while (budget > 0 && RetrieveForeign(queue, &msg)) {
        --budget;
        if (ThreadHasHooks() && !HookRetrieved(msg, PM_REMOVE))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (budget == 0) {
        std::lock_guard lock(queue.mutex);
        WakeLocked(queue);  // more to do once Qt has had its turn
    }
    UpdateTimerWake(queue);
}

}  // namespace

ThreadQueue* CurrentQueueIfAny() { return t_queue; }

std::shared_ptr<ThreadQueue> CurrentQueueRef()
{
    if (t_queue)
        return Holder().queue;
    if (t_ended) {
        // Code running in the thread's own exit: a closed queue of its own.
        if (!t_lateQueue) {
            t_lateQueue = new std::shared_ptr<ThreadQueue>(std::make_shared<ThreadQueue>(GetCurrentThreadId()));
            (*t_lateQueue)->alive = false;
        }
        return *t_lateQueue;
    }
    auto queue = std::make_shared<ThreadQueue>(GetCurrentThreadId());
    Holder().queue = queue;
    t_queue = queue.get();
    {
        auto& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        registry.queues[queue->threadId] = queue;
    }
    if (qt::ThreadHasEventLoop())
        qt::EnsurePump(*queue);
    return queue;
}

ThreadQueue& CurrentQueue()
{
    if (t_queue)
        return *t_queue;
    return *CurrentQueueRef();
}

std::shared_ptr<ThreadQueue> FindQueue(DWORD threadId)
{
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.queues.find(threadId);
    return it == registry.queues.end() ? nullptr : it->second.lock();
}

void WakeLocked(ThreadQueue& queue)
{
    ++queue.changes;
    // The owner thread adding to its own queue while its retrieval waits in
    // Qt at this loop level needs no Qt event: that retrieval looks at the
    // queue as soon as Qt returns. (The event would cost the thread a wake-up
    // of its own: a write, a poll and a read for every message it posts to
    // itself, as a transport that reads its socket there does for every
    // packet.)
    const bool ownRetrievalLooks = &queue == t_queue && queue.waitMark >= 0 && queue.waitMark == qt::LoopLevel();
    if (queue.pump && !ownRetrievalLooks && !queue.pumpRequested.exchange(true))
        qt::RequestPump(queue.pump);
    queue.cv.notify_all();
}

namespace {

bool IsInputMessage(const MSG& m)
{
    return (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
           (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
           (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK);
}

// Puts a posted message where `where` says in a live queue with room, and wakes its owner.
template <typename Where>
bool InsertPosted(ThreadQueue& queue, const MSG& msg, Where where)
{
    std::lock_guard lock(queue.mutex);
    if (!queue.alive) {
        SetLastError(kErrorInvalidThreadId);
        return false;
    }
    if (queue.posted.size() >= kPostedLimit) {
        SetLastError(kErrorNotEnoughQuota);
        return false;
    }
    queue.posted.insert(where(queue.posted), msg);
    WakeLocked(queue);
    return true;
}

}  // namespace

bool PostTo(ThreadQueue& queue, const MSG& msg)
{
    return InsertPosted(queue, msg, [](auto& posted) { return posted.end(); });
}

bool PostAheadOfInput(ThreadQueue& queue, const MSG& msg)
{
    return InsertPosted(queue, msg,
                        [](auto& posted) { return std::find_if(posted.begin(), posted.end(), IsInputMessage); });
}

bool PostInput(HWND hWnd, const MSG& msg, bool coalesceMove)
{
    std::shared_ptr<ThreadQueue> target;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        if (!record)
            return false;
        target = record->queueRef;
    }
    if (!target)
        return false;
    std::lock_guard lock(target->mutex);
    if (!target->alive)
        return false;
    // As on Windows, a mouse move still waiting is brought up to date
    // rather than followed by another.
    if (coalesceMove && !target->posted.empty()) {
        MSG& last = target->posted.back();
        if (last.hwnd == msg.hwnd && last.message == msg.message && last.wParam == msg.wParam) {
            last = msg;
            WakeLocked(*target);
            return true;
        }
    }
    if (target->posted.size() >= kPostedLimit)
        return false;
    target->posted.push_back(msg);
    WakeLocked(*target);
    return true;
}

void CompleteSend(SentMessage& sent, LRESULT result)
{
    if (!sent.sender)
        return;  // a notification: nobody waits
    ThreadQueue& sender = *sent.sender;
    std::lock_guard lock(sender.mutex);
    sent.result = result;
    sent.done = true;
    // Also wakes a sender that waits inside Qt (the GUI thread).
    WakeLocked(sender);
}

namespace {

// A mouse button message the thread has not taken yet. A press's window
// may take the focus or the capture when it handles it, and a release's
// gives the capture back: input after either is routed once it is taken,
// as Windows turns raw input into messages one at a time. Caller holds
// queue.mutex.
bool ButtonMessageWaitsLocked(const ThreadQueue& queue)
{
    return std::any_of(queue.posted.begin(), queue.posted.end(), [](const MSG& m) {
        switch (m.message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_NCLBUTTONUP:
        case WM_NCRBUTTONUP:
        case WM_NCMBUTTONUP:
            return true;
        default:
            return false;
        }
    });
}

enum class InputTiming { Now, AfterButtonMessages };

bool HandInput(HWND hWnd, std::function<void()> work, InputTiming timing)
{
    std::shared_ptr<ThreadQueue> target;
    {
        std::lock_guard lock(TableMutex());
        if (WindowRecord* record = Find(hWnd))
            target = record->queueRef;
    }
    if (!target)
        return false;
    std::unique_lock lock(target->mutex);
    if (!target->alive)
        return false;
    // Input keeps its order: nothing overtakes input that still waits.
    const bool mayRunNow = timing == InputTiming::Now || (timing == InputTiming::AfterButtonMessages &&
                                                          !ButtonMessageWaitsLocked(*target));
    if (mayRunNow && target.get() == t_queue && t_queue->sendWaitDepth == 0 && target->input.empty()) {
        lock.unlock();
        work();
        return true;
    }
    target->input.push_back(std::move(work));
    WakeLocked(*target);
    return true;
}

}  // namespace

bool RunInputOnWindowThread(HWND hWnd, std::function<void()> work)
{
    return HandInput(hWnd, std::move(work), InputTiming::Now);
}

bool RunKeyOnWindowThread(HWND hWnd, std::function<void()> work)
{
    return HandInput(hWnd, std::move(work), InputTiming::AfterButtonMessages);
}

bool RunMouseOnWindowThread(HWND hWnd, std::function<void()> work)
{
    return HandInput(hWnd, std::move(work), InputTiming::AfterButtonMessages);
}

void SetRetrievalHook(RetrievalHook hook) { g_retrievalHook.store(hook, std::memory_order_relaxed); }

void ServeIncoming(ThreadQueue& queue)
{
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.incoming.empty())
                return;
            sent = std::move(queue.incoming.front());
            queue.incoming.pop_front();
        }
        LRESULT result = 0;
        ++queue.incomingDepth;
        try {
            if (sent->work) {
                sent->work();
            } else {
                if (FindOwned(sent->hwnd) && ThreadHasHooks())
                    HookCallWndProc(sent->hwnd, sent->message, sent->wParam, sent->lParam, false);
                if (WindowRecord* record = FindOwned(sent->hwnd))
                    result = CallProcedure(*record, sent->hwnd, sent->message, sent->wParam, sent->lParam);
            }
        } catch (...) {
            --queue.incomingDepth;
            CompleteSend(*sent, 0);  // never leave the sender waiting
            throw;
        }
        --queue.incomingDepth;
        CompleteSend(*sent, result);
    }
}

bool NotifyThread(const std::shared_ptr<ThreadQueue>& target, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hWnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    std::lock_guard lock(target->mutex);
    if (!target->alive)
        return false;
    target->incoming.push_back(std::move(sent));
    WakeLocked(*target);
    return true;
}

namespace {

// A handler that answers within a few microseconds (a worker reporting to a
// window, row after row) spares its sender a sleep and the wake-up after
// it, which on a busy machine costs far more than the handler.
// A thread whose spin found no answer spins again only after some sends
// that waited anyway: on a busy machine the window thread seldom answers
// within the spin, and spinning then only takes a processor from the work.
void SpinUntilAnswered(const SentMessage& sent)
{
    constexpr auto kSpin = std::chrono::microseconds(30);
    constexpr int kSendsWithoutSpin = 32;
    thread_local int t_skip = 0;
    if (t_skip > 0) {
        --t_skip;
        return;
    }
    const auto until = Clock::now() + kSpin;
    for (int i = 1; !sent.done.load(std::memory_order_acquire); ++i) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (i % 64 == 0 && Clock::now() >= until) {
            t_skip = kSendsWithoutSpin;
            return;
        }
    }
}

// Hands `sent` to the target thread and waits for its answer as SendMessage
// waits.
bool SendAndWait(const std::shared_ptr<ThreadQueue>& target, const std::shared_ptr<SentMessage>& sent, UINT flags,
                 DWORD timeoutMs, LRESULT* result)
{
    *result = 0;
    ThreadQueue& self = CurrentQueue();
    sent->sender = CurrentQueueRef();
    {
        std::lock_guard lock(target->mutex);
        if (!target->alive)
            return false;
        if ((flags & SMTO_ABORTIFHUNG) && target->retrieving.load() == 0 && target->lastRetrieval.load() != 0 &&
            NowMs() - target->lastRetrieval.load() > kHungAfterMs) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        target->incoming.push_back(sent);
        WakeLocked(*target);
    }

    const bool limited = timeoutMs != INFINITE;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
    const bool serve = !(flags & SMTO_BLOCK);
    // The GUI thread waits inside Qt: windows of the thread it waits for get
    // their input and painting from Qt's events meanwhile (its own windows'
    // input waits in its queue, as a blocked thread's does).
    const bool qtThread = serve && qt::ThreadHasEventLoop();
    struct WaitDepth {
        ThreadQueue& queue;
        int savedMark;
        explicit WaitDepth(ThreadQueue& q) : queue(q), savedMark(q.waitMark) { ++queue.sendWaitDepth; }
        ~WaitDepth()
        {
            --queue.sendWaitDepth;
            queue.waitMark = savedMark;
        }
    } depth(self);
    RunRetrievalHook();
    if (qtThread) {
        qt::EnsurePump(self);
        self.waitMark = qt::LoopLevel();  // our wake-ups dispatch nothing while we wait
    }
    if (!qtThread && !limited)
        SpinUntilAnswered(*sent);
    std::unique_lock lock(self.mutex);
    for (;;) {
        if (sent->done) {
            *result = sent->result;
            return true;
        }
        // While blocked, this thread still handles what other threads send
        // to it, so two threads sending to each other never deadlock.
        if (serve && !self.incoming.empty()) {
            lock.unlock();
            ServeIncoming(self);
            lock.lock();
            continue;
        }
        if (qtThread) {
            int waitMs = -1;
            if (limited) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
                if (left <= 0) {
                    SetLastError(ERROR_TIMEOUT);
                    return false;
                }
                waitMs = static_cast<int>(std::min<int64_t>(left, INT32_MAX));
            }
            lock.unlock();
            qt::WaitForEventsExceptSockets(waitMs);
            lock.lock();
            continue;
        }
        if (!limited) {
            self.cv.wait(lock);
        } else if (self.cv.wait_until(lock, deadline) == std::cv_status::timeout && !sent->done &&
                   (!serve || self.incoming.empty())) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
    }
}

}  // namespace

bool SendToThread(const std::shared_ptr<ThreadQueue>& target, HWND hWnd, UINT message, WPARAM wParam,
                  LPARAM lParam, UINT flags, DWORD timeoutMs, LRESULT* result)
{
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hWnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    return SendAndWait(target, sent, flags, timeoutMs, result);
}

bool RunOnThread(const std::shared_ptr<ThreadQueue>& target, std::function<void()> work)
{
    if (target.get() == CurrentQueueIfAny()) {
        work();
        return true;
    }
    auto sent = std::make_shared<SentMessage>();
    sent->work = std::move(work);
    LRESULT ignored = 0;
    return SendAndWait(target, sent, SMTO_NORMAL, INFINITE, &ignored);
}

void SetGuiQueue(const std::shared_ptr<ThreadQueue>& queue)
{
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.gui = queue;
}

std::shared_ptr<ThreadQueue> GuiQueue()
{
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.gui.lock();
}

bool Retrieve(ThreadQueue& queue, MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags, bool wait,
              bool withQt, bool allowQuit)
{
    const bool qtThread = withQt && qt::ThreadHasEventLoop();
    const Filter filter = MakeFilter(window, filterMin, filterMax);
    struct Stamp {
        ThreadQueue& queue;
        explicit Stamp(ThreadQueue& q) : queue(q) { ++queue.retrieving; }
        ~Stamp()
        {
            queue.lastRetrieval = NowMs();
            --queue.retrieving;
        }
    } stamp(queue);
    RunRetrievalHook();

    if (qtThread && !wait) {
        // A peek lets Qt deliver what is pending (sockets, Qt timers) first.
        qt::EnsurePump(queue);
        struct Mark {
            ThreadQueue& queue;
            int saved;
            ~Mark() { queue.waitMark = saved; }
        } mark{queue, queue.waitMark};
        queue.waitMark = qt::LoopLevel();
        qt::ProcessEvents(false);
    }
    for (;;) {
        // Taken before looking at anything: whatever arrives after this
        // point keeps the wait below from sleeping.
        const uint64_t seen = ChangesNow(queue);
        ServeIncoming(queue);
        if (TakePosted(queue, filter, removeFlags, msg))
            return true;
        if (ServeOneInput(queue))
            continue;
        if (allowQuit && queue.quitPosted && filter.InRange(WM_QUIT)) {
            *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, GetTickCount(), CursorNow()};
            if (removeFlags & PM_REMOVE)
                queue.quitPosted = false;
            return true;
        }
        if (TakePaint(queue, filter, msg) || TakeTimer(queue, filter, removeFlags, msg))
            return true;
        if (!wait)
            return false;
        WaitForChange(queue, seen, qtThread);
    }
}

void PurgeWindow(ThreadQueue& queue, HWND hWnd)
{
    std::vector<std::shared_ptr<SentMessage>> waiting;
    {
        std::lock_guard lock(queue.mutex);
        std::erase_if(queue.posted, [&](const MSG& msg) { return msg.hwnd == hWnd; });
        std::erase(queue.paintPending, hWnd);
        for (auto it = queue.incoming.begin(); it != queue.incoming.end();) {
            if ((*it)->hwnd == hWnd) {
                waiting.push_back(std::move(*it));
                it = queue.incoming.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& sent : waiting)
        CompleteSend(*sent, 0);
    if (&queue == t_queue) {
        std::erase_if(queue.timers, [&](const Timer& timer) { return timer.hwnd == hWnd; });
        UpdateTimerWake(queue);
    }
}

void UpdateTimerWake(ThreadQueue& queue)
{
    if (!queue.pump)
        return;
    // A held clock does not move while Qt waits: no wake-up to arm.
    auto next = TimerClockHeld() ? Clock::time_point::max() : NextDeadline(queue);
    if (next == queue.armedDeadline)
        return;
    queue.armedDeadline = next;
    if (next == Clock::time_point::max()) {
        qt::ArmTimer(queue, -1);
        return;
    }
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - TimerNow()).count();
    qt::ArmTimer(queue, static_cast<int>(std::clamp<int64_t>(wait, 0, INT32_MAX)));
}

void OnQtWake(ThreadQueue& queue)
{
    if (queue.waitMark >= 0 && queue.waitMark == qt::LoopLevel()) {
        UpdateTimerWake(queue);  // our retrieval looks at the queue itself
        return;
    }
    ForeignPump(queue);
}

}  // namespace tidemark::window::detail

namespace tidemark::window {

DeferInputScope::DeferInputScope() : m_saved(detail::t_deferInputLevel)
{
    detail::t_deferInputLevel = detail::qt::LoopLevel() + 1;
}

DeferInputScope::~DeferInputScope()
{
    detail::t_deferInputLevel = m_saved;
    // Input kept back may be all that is queued: the loop resumed looks again.
    if (detail::ThreadQueue* queue = detail::CurrentQueueIfAny()) {
        std::lock_guard lock(queue->mutex);
        if (!queue->posted.empty())
            detail::WakeLocked(*queue);
    }
}

}  // namespace tidemark::window
