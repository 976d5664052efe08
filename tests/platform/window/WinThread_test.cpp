/*
 * Exercises threads started with AfxBeginThread: user-interface threads, which run a message loop,
 * and workers, which run one function. The user-interface thread logs its start, messages, exit
 * and deletion under a mutex, and the tests compare copies of that log to check the order. Because
 * such a thread object deletes itself at the end, a test duplicates its handle first and waits on
 * the copy. Worker tests turn that deletion off while the thread is still suspended. Log and
 * failure flag are reset before each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/KernelObject.h"
#include "tests/platform/window/WindowTestSupport.h"

using namespace window_test;

namespace {

// What the user-interface thread did, written on its thread and read on the test's.
std::mutex g_eventsMutex;
std::vector<std::string> g_events;
// Set by the test before it starts a thread and read in InitInstance on that thread, hence atomic.
std::atomic<bool> g_failInit{false};

void Log(const std::string& event)
{
    std::lock_guard lock(g_eventsMutex);
    g_events.push_back(event);
}

std::vector<std::string> Events()
{
    // Returns a copy, so callers can go through the events without holding the lock while the
    // thread keeps logging.
    std::lock_guard lock(g_eventsMutex);
    return g_events;
}

bool Logged(const std::string& event)
{
    const auto events = Events();
    return std::find(events.begin(), events.end(), event) != events.end();
}

// WM_PING is posted to the thread itself and reaches its message map; WM_WHO is sent to its main
// window.
constexpr UINT WM_PING = WM_USER + 20;
constexpr UINT WM_WHO = WM_USER + 21;

class CThreadMainWnd : public CWnd {
protected:
    // Answers 1 when its messages run as code of the thread that made it.
    afx_msg LRESULT OnWho(WPARAM, LPARAM)
    {
        // A message sent from another thread must still be handled on the window's own thread.
        // There AfxGetThread yields the owning object, whereas on the sender's thread this check
        // would give 0.
        CWinThread* thread = AfxGetThread();
        return thread && thread->m_pMainWnd == this && AfxGetMainWnd() == this ? 1 : 0;
    }
    // Runs after the window's last message. The object therefore has to come from new, and its
    // pointer must not be used once the window is destroyed.
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThreadMainWnd, CWnd)
    ON_MESSAGE(WM_WHO, OnWho)
END_MESSAGE_MAP()

class CTestUiThread : public CWinThread {
    DECLARE_DYNCREATE(CTestUiThread)
public:
    // The last log entry of a thread, by which the tests see that the object was freed.
    ~CTestUiThread() override { Log("deleted"); }

    BOOL InitInstance() override
    {
        const bool own = AfxGetThread() == this && ::GetCurrentThreadId() == m_nThreadID;
        Log(own ? "init in-thread" : "init");
        // Returning FALSE skips the message loop and goes on to ExitInstance, so the log still
        // gets its exit entry but no main window.
        if (g_failInit)
            return FALSE;
        auto* wnd = new CThreadMainWnd;
        wnd->CreateEx(0, nullptr, "prompt", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        m_pMainWnd = wnd;
        // The handle is logged as a decimal number, from which MainWindowOf rebuilds it on the
        // test's thread.
        Log("main window " + std::to_string(reinterpret_cast<uintptr_t>(wnd->m_hWnd)));
        return TRUE;
    }
    int ExitInstance() override
    {
        // The base class supplies the code that WM_QUIT carried: 3 after a ping of 99, 0 when the
        // main window is closed.
        int code = CWinThread::ExitInstance();
        Log("exit " + std::to_string(code));
        return code;
    }

protected:
    afx_msg void OnPing(WPARAM wParam, LPARAM)
    {
        Log("ping " + std::to_string(wParam) + (AfxGetThread() == this ? " in-thread" : ""));
        // 99 is the tests' signal to leave the loop while the main window still exists.
        if (wParam == 99)
            ::PostQuitMessage(3);
    }
    DECLARE_MESSAGE_MAP()
};

// AfxBeginThread gets just the runtime class and creates the object from it, which needs this
// dynamic creation support.
IMPLEMENT_DYNCREATE(CTestUiThread, CWinThread)

BEGIN_MESSAGE_MAP(CTestUiThread, CWinThread)
    ON_THREAD_MESSAGE(WM_PING, OnPing)
END_MESSAGE_MAP()

class ThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        DrainQueue();
        // Taken after the draining, so the lock is not held while messages are processed; Log
        // would block on it.
        std::lock_guard lock(g_eventsMutex);
        g_events.clear();
        g_failInit = false;
    }
    void TearDown() override { DrainQueue(); }
};

// Gives a handle that stays valid after the thread object has closed its own. The caller has to
// close it; nullptr means the duplication failed.
HANDLE Duplicate(HANDLE handle)
{
    HANDLE copy = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return copy;
}

std::atomic<CWinThread*> g_workerSeen{nullptr};

UINT WorkerProc(LPVOID parameter)
{
    g_workerSeen = AfxGetThread();
    // The result becomes the thread's exit code: a parameter of 21 gives 42.
    return static_cast<UINT>(reinterpret_cast<uintptr_t>(parameter)) * 2;
}

UINT EndingWorkerProc(LPVOID)
{
    // Ends the thread from within the function with code 7. FALSE leaves the thread object alone,
    // so the test can still read its handle and delete it.
    AfxEndThread(7, FALSE);
    return 1;  // never reached
}

}  // namespace

// The main window the thread made, once InitInstance has run.
HWND MainWindowOf()
{
    // The prefix is 12 characters long, so the handle's digits begin at index 12. Until that entry
    // is logged the result is nullptr, which lets a test poll for the window.
    for (const std::string& event : Events())
        if (event.rfind("main window ", 0) == 0)
            return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoull(event.substr(12))));
    return nullptr;
}

TEST_F(ThreadTest, UserInterfaceThreadRunsOnItsOwnThreadAndEndsWithItsMainWindow)
{
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CTestUiThread), THREAD_PRIORITY_HIGHEST);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(thread->m_nThreadID, ::GetCurrentThreadId());
    // Duplicated while the window keeps the thread alive; after the thread's end the object and
    // its handle are gone.
    HANDLE handle = Duplicate(thread->m_hThread);
    ASSERT_NE(handle, nullptr);
    // Its queue is there as soon as the call returns: this lands even before InitInstance.
    EXPECT_TRUE(::PostThreadMessageA(thread->m_nThreadID, WM_PING, 7, 0));

    ASSERT_TRUE(PumpUntil([] { return Logged("ping 7 in-thread"); }));
    const HWND mainWnd = MainWindowOf();
    ASSERT_NE(mainWnd, nullptr);
    EXPECT_EQ(::GetWindowThreadProcessId(mainWnd, nullptr), thread->m_nThreadID);
    EXPECT_EQ(::SendMessageA(mainWnd, WM_WHO, 0, 0), 1) << "its messages run as code of its thread";
    EXPECT_NE(AfxGetThread(), thread);
    // A timeout of 0 only asks for the state: the thread is still running.
    EXPECT_EQ(::WaitForSingleObject(handle, 0), WAIT_TIMEOUT);

    ::PostMessageA(mainWnd, WM_CLOSE, 0, 0);
    ASSERT_EQ(::WaitForSingleObject(handle, 10000), WAIT_OBJECT_0) << "the thread ends with its main window";
    ::CloseHandle(handle);
    const auto events = Events();
    // The five entries are init, main window, ping, exit and deleted. Entry 1 is not compared
    // because it contains a handle value that differs between runs.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0], "init in-thread");
    EXPECT_EQ(events[2], "ping 7 in-thread") << "posted before InitInstance, handled by its loop after it";
    EXPECT_EQ(events[3], "exit 0");
    EXPECT_EQ(events[4], "deleted");
    EXPECT_FALSE(::IsWindow(mainWnd));
    MSG msg;
    EXPECT_FALSE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
        << "the end of a user-interface thread does not end the GUI thread's loop";
}

TEST_F(ThreadTest, UserInterfaceThreadEndsOnQuitAndTakesItsWindows)
{
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CTestUiThread));
    ASSERT_NE(thread, nullptr);
    HANDLE handle = Duplicate(thread->m_hThread);
    // The quit must come after the window exists, otherwise the test would have no handle with
    // which to check that the window went too.
    ASSERT_TRUE(PumpUntil([] { return MainWindowOf() != nullptr; }));
    const HWND mainWnd = MainWindowOf();
    ::PostThreadMessageA(thread->m_nThreadID, WM_PING, 99, 0);  // its handler posts WM_QUIT
    ASSERT_EQ(::WaitForSingleObject(handle, 10000), WAIT_OBJECT_0);
    ::CloseHandle(handle);
    const auto events = Events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[2], "ping 99 in-thread");
    EXPECT_EQ(events[3], "exit 3");
    EXPECT_EQ(events[4], "deleted");
    EXPECT_FALSE(::IsWindow(mainWnd)) << "the windows it still owned went with it";
    MSG msg;
    EXPECT_FALSE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(ThreadTest, UserInterfaceThreadWhoseInitInstanceFails)
{
    g_failInit = true;
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CTestUiThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    HANDLE handle = Duplicate(thread->m_hThread);
    DrainQueue();
    EXPECT_TRUE(Events().empty()) << "a suspended thread waits for ResumeThread";
    EXPECT_EQ(::WaitForSingleObject(handle, 0), WAIT_TIMEOUT);
    // ResumeThread returns the previous suspend count, 1 for a thread created suspended.
    EXPECT_EQ(thread->ResumeThread(), 1u);
    ASSERT_EQ(::WaitForSingleObject(handle, 10000), WAIT_OBJECT_0);
    ::CloseHandle(handle);
    EXPECT_EQ(Events(), (std::vector<std::string>{"init in-thread", "exit 0", "deleted"}));
}

TEST_F(ThreadTest, WorkerThreads)
{
    // Started suspended, so that m_bAutoDelete can be cleared before the function runs; otherwise
    // the object could be gone before the test touches it.
    CWinThread* thread = AfxBeginThread(&WorkerProc, reinterpret_cast<LPVOID>(21), THREAD_PRIORITY_NORMAL, 0,
                                        CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;  // kept, to read its handle afterwards
    thread->ResumeThread();
    ASSERT_EQ(::WaitForSingleObject(thread->m_hThread, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(::GetExitCodeThread(thread->m_hThread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(g_workerSeen.load(), thread);
    // With automatic deletion off, the test owns the object and frees it after its last use.
    delete thread;

    CWinThread* ending = AfxBeginThread(&EndingWorkerProc, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(ending, nullptr);
    ending->m_bAutoDelete = FALSE;
    ending->ResumeThread();
    ASSERT_EQ(::WaitForSingleObject(ending->m_hThread, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(::GetExitCodeThread(ending->m_hThread, &code));
    // 7 comes from AfxEndThread; 1 would mean that the function had returned normally.
    EXPECT_EQ(code, 7u);
    delete ending;
}

TEST_F(ThreadTest, WorkerReportsToAWindowWithSynchronousMessages)
{
    // The batch-calculation pattern: the worker sends every result and the
    // window has handled it when the send returns.
    CFnWnd target;
    ASSERT_TRUE(target.CreateHidden());
    // The handler runs on the test's thread, which owns the window, so the vector needs no lock
    // although the values come from the worker.
    std::vector<WPARAM> results;
    target.handler = [&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_USER + 30)
            return std::nullopt;
        results.push_back(wParam);
        // Answers with the number of results so far. The worker sends 0, 1, 2 and expects 1, 2, 3,
        // so a lost, repeated or late message breaks the match.
        return static_cast<LRESULT>(results.size());
    };
    std::atomic<bool> done{false};
    std::atomic<bool> inOrder{true};
    // Lives on the test's stack and is passed by address, so it must last until the worker has set
    // done, its final access.
    struct Job {
        HWND target;
        std::atomic<bool>* done;
        std::atomic<bool>* inOrder;
    } job{target.m_hWnd, &done, &inOrder};
    AfxBeginThread(
        [](LPVOID p) -> UINT {
            auto* job = static_cast<Job*>(p);
            for (WPARAM i = 0; i < 50; ++i)
                if (::SendMessageA(job->target, WM_USER + 30, i, 0) != static_cast<LRESULT>(i + 1))
                    *job->inOrder = false;
            *job->done = true;
            return 0;
        },
        &job);
    // The test has to pump here: SendMessage blocks the worker until this thread handles the
    // message, so a plain wait would leave both stuck.
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(results.size(), 50u);
}
