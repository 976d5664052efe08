/*
 * Tests the modal message loop of a window: how it starts, does idle work, nests, ends with a
 * result or on WM_QUIT, and shares one thread with Qt's event loop. Window timers and self-posted
 * messages drive most tests, and their handlers call EndModalLoop from inside the running loop.
 * RunModalLoop then returns that value, which the tests use to tell the expected end from another
 * one. The last test turns this round and runs a Qt loop that has to serve window messages, timers
 * and sends from a worker.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "platform/testing/TimerClock.h"
#include "tests/platform/window/WindowTestSupport.h"

using namespace window_test;

namespace {

class CModalWnd : public CWnd {
public:
    std::vector<LPARAM> kicks;
    int ticks = 0;
    // The handler asks for more while count is below this value. With 2, the counts 0 and 1 return
    // TRUE and count 2 returns FALSE, so one idle period gives the three kicks 0, 1, 2.
    LPARAM idleKicksWanted = 2;  // asks for more idle time this many times
    std::function<void()> onTick;

    BOOL CreateHidden(HWND owner = nullptr)
    {
        return CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, owner, nullptr);
    }

protected:
    afx_msg void OnTimer(UINT_PTR)
    {
        // Counted before the callback runs, so onTick sees 1 on the first tick.
        ++ticks;
        if (onTick)
            onTick();
    }
    afx_msg LRESULT OnKickIdle(WPARAM wParam, LPARAM count)
    {
        EXPECT_EQ(wParam, static_cast<WPARAM>(MSGF_DIALOGBOX));
        kicks.push_back(count);
        return count < idleKicksWanted;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CModalWnd, CWnd)
    ON_WM_TIMER()
    ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

class ModalLoopTest : public ::testing::Test {
protected:
    // A WM_QUIT or timer message left by another test would end or disturb the next loop, so the
    // thread's queue is emptied on both sides of a test.
    void SetUp() override
    {
        EnsureGui();
        DrainQueue();
    }
    void TearDown() override { DrainQueue(); }
};

}  // namespace

TEST_F(ModalLoopTest, EndModalLoopEndsTheLoopWithItsResult)
{
    // The timer elapses only when the loop waits: after the idle work.
    tidemark::testing::ManualTimerClock clock;
    CFnWnd owner;
    ASSERT_TRUE(owner.CreateHidden());
    std::vector<std::pair<WPARAM, LPARAM>> enterIdle;
    // Only records the idle messages and leaves the handling to the window. The modal window's
    // owner receives them, which is why it is created with this handle.
    owner.handler = [&](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_ENTERIDLE)
            enterIdle.emplace_back(wParam, lParam);
        return std::nullopt;
    };
    CModalWnd wnd;
    ASSERT_TRUE(wnd.CreateHidden(owner.m_hWnd));
    wnd.SetTimer(1, 10, nullptr);
    wnd.onTick = [&] {
        EXPECT_EQ(wnd.m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL), WF_MODALLOOP | WF_CONTINUEMODAL);
        if (wnd.ticks == 3)
            wnd.EndModalLoop(42);
    };
    EXPECT_EQ(wnd.RunModalLoop(0), 42);
    EXPECT_EQ(wnd.ticks, 3) << "the loop ends at once after EndModalLoop";
    EXPECT_EQ(wnd.m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL), 0u);
    // At least three, not exactly three, because each further wait for a timer tick can start
    // another round of kicks.
    ASSERT_GE(wnd.kicks.size(), 3u);
    EXPECT_EQ(std::vector<LPARAM>(wnd.kicks.begin(), wnd.kicks.begin() + 3), (std::vector<LPARAM>{0, 1, 2}))
        << "WM_KICKIDLE counts up while the window wants more idle time";
    ASSERT_FALSE(enterIdle.empty());
    EXPECT_EQ(enterIdle.front(),
              std::make_pair(static_cast<WPARAM>(MSGF_DIALOGBOX), reinterpret_cast<LPARAM>(wnd.m_hWnd)));
    EXPECT_FALSE(wnd.IsWindowVisible());

    // The flags turn the idle messages off; show-on-idle shows the window.
    wnd.kicks.clear();
    // The timer from the first run is still active and drives this one too. Resetting the tick
    // count makes its first tick number 1 again.
    enterIdle.clear();
    wnd.ticks = 0;
    bool visibleAtFirstTick = false;
    wnd.onTick = [&] {
        if (wnd.ticks == 1)
            visibleAtFirstTick = wnd.IsWindowVisible();
        wnd.EndModalLoop(5);
    };
    EXPECT_EQ(wnd.RunModalLoop(MLF_NOIDLEMSG | MLF_NOKICKIDLE | MLF_SHOWONIDLE), 5);
    EXPECT_TRUE(wnd.kicks.empty());
    EXPECT_TRUE(enterIdle.empty());
    EXPECT_TRUE(visibleAtFirstTick);
}

TEST_F(ModalLoopTest, ShowOnIdleShowsTheWindowWhileTheQueueNeverEmpties)
{
    // Each message posts the next one, as a stream of pushes keeps a board
    // repainting: the queue is never empty when the loop looks.
    constexpr UINT kNext = WM_USER + 7;
    CFnWnd wnd;
    ASSERT_TRUE(wnd.CreateHidden());
    // After 30 seconds the handler ends the loop with 0, so a window that never shows fails the
    // test and does not keep it running for ever.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    wnd.handler = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != kNext)
            return std::nullopt;
        if (wnd.IsWindowVisible())
            wnd.EndModalLoop(1);
        else if (std::chrono::steady_clock::now() > giveUp)
            wnd.EndModalLoop(0);
        else
            wnd.PostMessage(kNext);
        return 0;
    };
    wnd.PostMessage(kNext);
    EXPECT_EQ(wnd.RunModalLoop(MLF_SHOWONIDLE), 1) << "the window never showed";
}

TEST_F(ModalLoopTest, LoopsNestAndEndInnermostFirst)
{
    CModalWnd outer, inner;
    ASSERT_TRUE(outer.CreateHidden());
    ASSERT_TRUE(inner.CreateHidden());
    std::vector<std::string> events;
    inner.onTick = [&] {
        if (inner.ticks == 2)
            inner.EndModalLoop(7);
    };
    // The nested loop runs inside the outer window's first tick. The outer timer goes on
    // meanwhile, so its second tick may arrive there; the outer RunModalLoop still cannot return
    // before the inner call has, which keeps the order of events fixed.
    outer.onTick = [&] {
        if (outer.ticks == 1) {
            inner.SetTimer(1, 10, nullptr);
            events.push_back("inner " + std::to_string(inner.RunModalLoop(0)));
            inner.KillTimer(1);
        } else if (outer.ticks == 2) {
            outer.EndModalLoop(9);
        }
    };
    outer.SetTimer(1, 10, nullptr);
    events.push_back("outer " + std::to_string(outer.RunModalLoop(0)));
    EXPECT_EQ(events, (std::vector<std::string>{"inner 7", "outer 9"}));
}

TEST_F(ModalLoopTest, QuitEndsTheLoopAndStaysForTheOuterLoop)
{
    CModalWnd wnd;
    ASSERT_TRUE(wnd.CreateHidden());
    wnd.SetTimer(1, 10, nullptr);
    wnd.onTick = [] { ::PostQuitMessage(5); };
    // -1 marks an end by WM_QUIT and not by EndModalLoop. The loop has to put the quit request
    // back, so that the GetMessage below finds it again with its code 5.
    EXPECT_EQ(wnd.RunModalLoop(0), -1);
    wnd.KillTimer(1);
    MSG msg;
    EXPECT_FALSE(::GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(ModalLoopTest, QtTimersRunInsideOurLoops)
{
    CModalWnd wnd;
    ASSERT_TRUE(wnd.CreateHidden());
    // No window timer is set here, so the loop can end only if it also serves Qt's events.
    QTimer::singleShot(10, [&] { wnd.EndModalLoop(3); });
    EXPECT_EQ(wnd.RunModalLoop(0), 3);
}

TEST_F(ModalLoopTest, OurMessagesRunInsideQtLoops)
{
    CFnWnd wnd;
    ASSERT_TRUE(wnd.CreateHidden());
    int ticks = 0;
    bool posted = false;
    // Filled from the posted report on this thread and not by the worker itself, so it needs no
    // lock.
    LRESULT fromWorker = 0;
    QEventLoop loop;
    // Called after each step, because the three events may arrive in any order; the last one ends
    // the loop.
    auto check = [&] {
        if (ticks >= 2 && posted && fromWorker == 10)
            loop.quit();
    };
    wnd.handler = [&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        switch (message) {
        case WM_TIMER:
            ++ticks;
            check();
            return 0;
        case WM_USER + 1:
            posted = true;
            check();
            return 0;
        case WM_USER + 2:
            // The answer is still on its way to the worker here, so there is no check yet. The
            // worker posts the returned 10 back as a separate message, which shows that the result
            // reached it.
            return static_cast<LRESULT>(wParam * 2);
        case WM_USER + 3:  // the worker's report, posted from its thread
            fromWorker = static_cast<LRESULT>(wParam);
            check();
            return 0;
        default:
            return std::nullopt;
        }
    };
    wnd.SetTimer(1, 10, nullptr);
    wnd.PostMessage(WM_USER + 1);
    const HWND target = wnd.m_hWnd;
    std::thread worker([target] {
        LRESULT r = ::SendMessageA(target, WM_USER + 2, 5, 0);
        ::PostMessageA(target, WM_USER + 3, static_cast<WPARAM>(r), 0);
    });
    bool timedOut = false;
    // A safeguard: if one of the events never comes, the loop ends after 10 seconds and the
    // message below shows which part is missing.
    QTimer::singleShot(10000, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    loop.exec();
    worker.join();
    wnd.KillTimer(1);
    EXPECT_FALSE(timedOut) << "ticks " << ticks << ", posted " << posted << ", worker " << fromWorker;
}
