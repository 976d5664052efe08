#include "platform/base/Thread.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/base/Sync.h"

namespace tidemark::kernel {

namespace {

bool IsValidPriority(int priority)
{
    switch (priority) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
        return true;
    default:
        return false;
    }
}

} // namespace

// A thread started by CreateThread: signalled once the thread has ended.
class ThreadObject : public WaitableObject {
public:
    explicit ThreadObject(DWORD suspendCount) : m_suspendCount(suspendCount) {}

    bool IsSignalledFor(DWORD) const override { return m_finished; }
    bool Acquire(DWORD) override { return false; }

    // The new thread tells its id, then waits while it is suspended.
    void StartRunning(DWORD threadId)
    {
        std::unique_lock lock(m_startLock);
        m_threadId = threadId;
        m_startChanged.notify_all();
        m_startChanged.wait(lock, [&] { return m_suspendCount == 0; });
    }

    DWORD WaitForId()
    {
        std::unique_lock lock(m_startLock);
        m_startChanged.wait(lock, [&] { return m_threadId != 0; });
        return m_threadId;
    }

    DWORD Resume()
    {
        std::lock_guard lock(m_startLock);
        DWORD previous = m_suspendCount;
        if (m_suspendCount > 0 && --m_suspendCount == 0)
            m_startChanged.notify_all();
        return previous;
    }

    void Finish(DWORD exitCode)
    {
        std::lock_guard lock(WaitLock());
        m_exitCode = exitCode;
        m_finished = true;
        WakeWaiters();
    }

    DWORD ExitCode() const
    {
        std::lock_guard lock(WaitLock());
        return m_finished ? m_exitCode : STILL_ACTIVE;
    }

    std::atomic<int> priority{THREAD_PRIORITY_NORMAL};

private:
    std::mutex m_startLock;
    std::condition_variable m_startChanged;
    DWORD m_threadId = 0;
    DWORD m_suspendCount;

    // Guarded by WaitLock.
    bool m_finished = false;
    DWORD m_exitCode = STILL_ACTIVE;
};

namespace {

struct StartBlock {
    std::shared_ptr<ThreadObject> thread;
    LPTHREAD_START_ROUTINE routine;
    LPVOID parameter;
};

// The code the current thread ends with: the routine's result, or what it
// passed to ExitThread.
thread_local DWORD t_exitCode = 0;

// A thread still releases its per-thread data (the window layer's queue, the
// UI library's thread data) after its routine returns; a waiter woken before
// that could end the process and take static objects from under it. So a
// handle is signalled once the thread is really gone, as on Windows: a small
// joiner per ended thread joins it first, so a thread slow to let go delays
// only its own handle.
struct EndedThread {
    pthread_t native{};
    std::shared_ptr<ThreadObject> thread;
    DWORD exitCode = 0;
};

void* JoinThenSignal(void* argument)
{
    std::unique_ptr<EndedThread> ended(static_cast<EndedThread*>(argument));
    pthread_join(ended->native, nullptr);
    ended->thread->Finish(ended->exitCode);
    return nullptr;
}

void SignalWhenGone(pthread_t native, std::shared_ptr<ThreadObject> thread, DWORD exitCode)
{
    auto ended = std::make_unique<EndedThread>(EndedThread{native, std::move(thread), exitCode});
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, 128 * 1024);
    pthread_t joiner;
    const int rc = pthread_create(&joiner, &attributes, &JoinThenSignal, ended.get());
    pthread_attr_destroy(&attributes);
    if (rc == 0) {
        ended.release();  // the joiner owns it now
        return;
    }
    pthread_detach(native);  // nobody to join it: signal as it goes
    ended->thread->Finish(exitCode);
}

// Runs when the routine returns and also while ExitThread unwinds the stack.
class FinishOnExit {
public:
    FinishOnExit(std::shared_ptr<ThreadObject> thread, DWORD threadId) : m_thread(std::move(thread)), m_id(threadId) {}
    ~FinishOnExit()
    {
        // Mutexes first, so a thread woken by one finds it abandoned already.
        AbandonMutexesOwnedBy(m_id);
        SignalWhenGone(pthread_self(), std::move(m_thread), t_exitCode);
    }
    FinishOnExit(const FinishOnExit&) = delete;
    FinishOnExit& operator=(const FinishOnExit&) = delete;

private:
    std::shared_ptr<ThreadObject> m_thread;
    DWORD m_id;
};

void* RunThread(void* argument)
{
    std::unique_ptr<StartBlock> start(static_cast<StartBlock*>(argument));
    DWORD id = GetCurrentThreadId();
    EnsureThreadExitCleanup();
    start->thread->StartRunning(id);
    FinishOnExit finish(std::move(start->thread), id);
    auto routine = start->routine;
    auto parameter = start->parameter;
    start.reset();
    t_exitCode = routine(parameter);
    return nullptr;
}

// Windows gives every thread at least its default reservation; only a larger
// request changes the stack here.
void ApplyStackSize(pthread_attr_t& attributes, SIZE_T stackSize)
{
    size_t current = 0;
    if (stackSize > 0 && pthread_attr_getstacksize(&attributes, &current) == 0 && stackSize > current)
        pthread_attr_setstacksize(&attributes, stackSize);
}

class ExitCleanup {
public:
    ExitCleanup() : m_id(GetCurrentThreadId()) {}
    ~ExitCleanup() { AbandonMutexesOwnedBy(m_id); }
    ExitCleanup(const ExitCleanup&) = delete;
    ExitCleanup& operator=(const ExitCleanup&) = delete;

private:
    DWORD m_id;
};

} // namespace

void EnsureThreadExitCleanup() { thread_local ExitCleanup cleanup; }

} // namespace tidemark::kernel

using namespace tidemark::kernel;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE routine, LPVOID parameter,
                    DWORD flags, LPDWORD threadId)
{
    if (!routine) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<ThreadObject>((flags & CREATE_SUSPENDED) ? 1 : 0);
    HANDLE handle = InsertObject(thread);
    if (!handle) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto start = std::make_unique<StartBlock>(StartBlock{thread, routine, parameter});

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);  // joinable: its joiner joins it
    ApplyStackSize(attributes, stackSize);
    pthread_t native;
    int rc = pthread_create(&native, &attributes, RunThread, start.get());
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        CloseHandle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    start.release(); // the new thread owns it now

    DWORD id = thread->WaitForId();
    if (threadId)
        *threadId = id;
    return handle;
}

void ExitThread(DWORD exitCode)
{
    tidemark::kernel::t_exitCode = exitCode;
    pthread_exit(nullptr);
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode)
{
    auto thread = FindObjectAs<ThreadObject>(handle);
    if (!thread || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = thread->ExitCode();
    return TRUE;
}

DWORD ResumeThread(HANDLE handle)
{
    auto thread = FindObjectAs<ThreadObject>(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFFu;
    }
    return thread->Resume();
}

BOOL SetThreadPriority(HANDLE handle, int priority)
{
    auto thread = FindObjectAs<ThreadObject>(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!IsValidPriority(priority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    thread->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE handle)
{
    auto thread = FindObjectAs<ThreadObject>(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    return thread->priority;
}

// Not cached: a forked child's thread has a new id.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(::gettid()); }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;)
            ::pause();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

BOOL SwitchToThread() { return ::sched_yield() == 0 ? TRUE : FALSE; }
