#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "platform/base/KernelObject.h"
#include "tests/platform/window/WindowTestSupport.h"

using namespace window_test;

namespace {

std::vector<std::string> g_events;
bool g_failInit = false;

bool Logged(const std::string& event) { return std::find(g_events.begin(), g_events.end(), event) != g_events.end(); }

constexpr UINT WM_PING = WM_USER + 20;
constexpr UINT WM_WHO = WM_USER + 21;

class CThreadMainWnd : public CWnd {
protected:
    // Answers 1 when its messages run as code of the thread that made it.
    afx_msg LRESULT OnWho(WPARAM, LPARAM)
    {
        CWinThread* thread = AfxGetThread();
        return thread && thread->m_pMainWnd == this && AfxGetMainWnd() == this ? 1 : 0;
    }
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThreadMainWnd, CWnd)
    ON_MESSAGE(WM_WHO, OnWho)
END_MESSAGE_MAP()

class CTestUiThread : public CWinThread {
    DECLARE_DYNCREATE(CTestUiThread)
public:
    ~CTestUiThread() override { g_events.push_back("deleted"); }

    BOOL InitInstance() override
    {
        g_events.push_back(AfxGetThread() == this ? "init in-thread" : "init");
        if (g_failInit)
            return FALSE;
        auto* wnd = new CThreadMainWnd;
        wnd->CreateEx(0, nullptr, "prompt", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        m_pMainWnd = wnd;
        return TRUE;
    }
    int ExitInstance() override
    {
        int code = CWinThread::ExitInstance();
        g_events.push_back("exit " + std::to_string(code));
        return code;
    }

protected:
    afx_msg void OnPing(WPARAM wParam, LPARAM)
    {
        g_events.push_back("ping " + std::to_string(wParam) + (AfxGetThread() == this ? " in-thread" : ""));
        if (wParam == 99)
            ::PostQuitMessage(3);
    }
    DECLARE_MESSAGE_MAP()
};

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
        g_events.clear();
        g_failInit = false;
    }
    void TearDown() override { DrainQueue(); }
};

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
    return static_cast<UINT>(reinterpret_cast<uintptr_t>(parameter)) * 2;
}

UINT EndingWorkerProc(LPVOID)
{
    AfxEndThread(7, FALSE);
    return 1;  // never reached
}

}  // namespace

TEST_F(ThreadTest, UserInterfaceThreadStartsAfterTheCallAndEndsWithItsMainWindow)
{
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CTestUiThread), THREAD_PRIORITY_HIGHEST);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(g_events.empty()) << "InitInstance runs later, from the message loop";
    EXPECT_TRUE(thread->IsHostedThread());
    HANDLE handle = Duplicate(thread->m_hThread);
    ASSERT_NE(handle, nullptr);

    ASSERT_TRUE(PumpUntil([] { return Logged("init in-thread"); }));
    ASSERT_NE(thread->m_pMainWnd, nullptr);
    const HWND mainWnd = thread->m_pMainWnd->m_hWnd;
    EXPECT_EQ(::SendMessageA(mainWnd, WM_WHO, 0, 0), 1);
    EXPECT_NE(AfxGetThread(), thread) << "outside its windows' messages the thread is not current";

    EXPECT_TRUE(thread->PostThreadMessage(WM_PING, 7, 0));
    ASSERT_TRUE(PumpUntil([] { return Logged("ping 7 in-thread"); }));
    EXPECT_EQ(::WaitForSingleObject(handle, 0), WAIT_TIMEOUT);

    ::DestroyWindow(mainWnd);
    ASSERT_TRUE(PumpUntil([] { return Logged("deleted"); }));
    EXPECT_EQ(g_events, (std::vector<std::string>{"init in-thread", "ping 7 in-thread", "exit 0", "deleted"}));
    EXPECT_EQ(::WaitForSingleObject(handle, 0), WAIT_OBJECT_0) << "the thread handle is signalled at the end";
    ::CloseHandle(handle);
    MSG msg;
    EXPECT_FALSE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
        << "the end of a user-interface thread does not end the GUI thread's loop";
}

TEST_F(ThreadTest, UserInterfaceThreadEndsOnQuitAndTakesItsWindows)
{
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CTestUiThread));
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(PumpUntil([] { return Logged("init in-thread"); }));
    const HWND mainWnd = thread->m_pMainWnd->m_hWnd;
    ::PostThreadMessageA(thread->m_nThreadID, WM_PING, 99, 0);  // its handler posts WM_QUIT
    ASSERT_TRUE(PumpUntil([] { return Logged("deleted"); }));
    EXPECT_EQ(g_events, (std::vector<std::string>{"init in-thread", "ping 99 in-thread", "exit 3", "deleted"}));
    EXPECT_FALSE(::IsWindow(mainWnd));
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
    EXPECT_TRUE(g_events.empty()) << "a suspended thread waits for ResumeThread";
    thread->ResumeThread();
    ASSERT_TRUE(PumpUntil([] { return Logged("deleted"); }));
    EXPECT_EQ(g_events, (std::vector<std::string>{"init in-thread", "exit 0", "deleted"}));
    EXPECT_EQ(::WaitForSingleObject(handle, 0), WAIT_OBJECT_0);
    ::CloseHandle(handle);
}

TEST_F(ThreadTest, WorkerThreads)
{
    CWinThread* thread = AfxBeginThread(&WorkerProc, reinterpret_cast<LPVOID>(21), THREAD_PRIORITY_NORMAL, 0,
                                        CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    EXPECT_FALSE(thread->IsHostedThread());
    thread->m_bAutoDelete = FALSE;  // kept, to read its handle afterwards
    thread->ResumeThread();
    ASSERT_EQ(::WaitForSingleObject(thread->m_hThread, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(::GetExitCodeThread(thread->m_hThread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(g_workerSeen.load(), thread);
    delete thread;

    CWinThread* ending = AfxBeginThread(&EndingWorkerProc, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(ending, nullptr);
    ending->m_bAutoDelete = FALSE;
    ending->ResumeThread();
    ASSERT_EQ(::WaitForSingleObject(ending->m_hThread, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(::GetExitCodeThread(ending->m_hThread, &code));
    EXPECT_EQ(code, 7u);
    delete ending;
}

TEST_F(ThreadTest, WorkerReportsToAWindowWithSynchronousMessages)
{
    // The batch-calculation pattern: the worker sends every result and the
    // window has handled it when the send returns.
    CFnWnd target;
    ASSERT_TRUE(target.CreateHidden());
    std::vector<WPARAM> results;
    target.handler = [&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_USER + 30)
            return std::nullopt;
        results.push_back(wParam);
        return static_cast<LRESULT>(results.size());
    };
    std::atomic<bool> done{false};
    std::atomic<bool> inOrder{true};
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
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(results.size(), 50u);
}
