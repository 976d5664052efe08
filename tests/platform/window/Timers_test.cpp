/*
 * Exercises timers and the retrieval of WM_TIMER: firing order, killing, replacing, timer
 * procedures, timers without a window and their rank behind posted messages and painting. One
 * hidden window records the ids it receives, while the other counts its ticks and often serves as
 * a marker that enough time has passed. PumpUntil runs the handlers and procedures, whereas direct
 * GetMessage and PeekMessage calls let a test look at messages before dispatching them. Timer
 * procedures write to a list shared by the tests, which has to be cleared before use.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/TimerClock.h"
#include "tests/platform/window/WindowTestSupport.h"

using namespace window_test;

namespace {

// The timers run on the test's clock: time passes only while a loop waits,
// so a timer never elapses between two statements of a test.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The GUI has to exist before the windows are created, and draining first removes messages
        // an earlier test left behind.
        EnsureGui();
        DrainQueue();
        ASSERT_TRUE(wnd.CreateHidden());
        ASSERT_TRUE(other.CreateHidden());
        wnd.handler = [this](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_TIMER)
                ticks.push_back(static_cast<UINT_PTR>(wParam));
            return std::nullopt;
        };
        other.handler = [this](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_TIMER)
                ++otherTicks;
            return std::nullopt;
        };
    }
    void TearDown() override { DrainQueue(); }

    size_t Count(UINT_PTR id) const { return static_cast<size_t>(std::count(ticks.begin(), ticks.end(), id)); }

    // Retrieves without dispatching until `other`'s timer message is there.
    void WaitForOtherTimer()
    {
        // The filter names the other window, so a WM_TIMER due for wnd stays pending. As the
        // message is not dispatched, otherTicks does not change either.
        MSG msg;
        ASSERT_TRUE(::GetMessageA(&msg, other.m_hWnd, WM_TIMER, WM_TIMER));
        ASSERT_EQ(msg.message, WM_TIMER);
    }

    // Declared ahead of the windows, so it is in place before they are constructed and outlives
    // them.
    tidemark::testing::ManualTimerClock clock;
    CFnWnd wnd;
    CFnWnd other;
    std::vector<UINT_PTR> ticks;
    int otherTicks = 0;
};

// Timer procedures are plain functions without access to the fixture, so their calls are collected
// here.
std::vector<std::pair<HWND, UINT_PTR>> g_procCalls;

void RecordingProc(HWND hWnd, UINT message, UINT_PTR id, DWORD)
{
    if (message == WM_TIMER)
        g_procCalls.emplace_back(hWnd, id);
}

// Leaves a recognisable entry, so a call to a replaced procedure would show up in the comparison.
void OtherProc(HWND, UINT, UINT_PTR, DWORD) { g_procCalls.emplace_back(nullptr, 0xDEAD); }

}  // namespace

TEST_F(TimerTest, TimersFireInTheOrderOfTheirDeadlines)
{
    ASSERT_EQ(wnd.SetTimer(1, 60, nullptr), 1u);
    ASSERT_EQ(wnd.SetTimer(2, 20, nullptr), 2u);
    ASSERT_EQ(wnd.SetTimer(3, 40, nullptr), 3u);
    ASSERT_TRUE(PumpUntil([&] { return Count(1) && Count(2) && Count(3); }));
    // Short timers repeat while the longest is awaited: timer 2 is due at 20, 40 and 60 ms.
    // Keeping the first occurrence of each id reduces ticks such as 2, 3, 2, 1 to 2, 3, 1.
    std::vector<UINT_PTR> firsts;
    for (UINT_PTR id : ticks)
        if (std::find(firsts.begin(), firsts.end(), id) == firsts.end())
            firsts.push_back(id);
    EXPECT_EQ(firsts, (std::vector<UINT_PTR>{2, 3, 1}));
}

TEST_F(TimerTest, OverdueTimersComeInTheOrderOfTheirDeadlines)
{
    // Set in another order than their deadlines, on two windows.
    wnd.SetTimer(1, 40, nullptr);
    other.SetTimer(3, 30, nullptr);
    wnd.SetTimer(2, 20, nullptr);
    clock.Advance(100ms);  // all three are overdue at once
    std::vector<std::pair<HWND, UINT_PTR>> order;
    MSG msg;
    // The bound is one more than the three messages expected, so a repeated message would be
    // caught, yet the loop still ends. Timer 2 has missed several periods by 100 ms but yields one
    // message.
    while (order.size() < 4 && ::PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
        order.emplace_back(msg.hwnd, msg.wParam);
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT_PTR>>{{wnd.m_hWnd, 2}, {other.m_hWnd, 3}, {wnd.m_hWnd, 1}}))
        << "one message per overdue timer, the earliest deadline first";
}

TEST_F(TimerTest, KillingATimerStopsItAndDropsItsPendingMessage)
{
    wnd.SetTimer(1, 10, nullptr);
    other.SetTimer(9, 40, nullptr);
    WaitForOtherTimer();  // by now timer 1 has elapsed, its WM_TIMER not yet retrieved
    ASSERT_TRUE(wnd.KillTimer(1));
    MSG msg;
    EXPECT_FALSE(::PeekMessageA(&msg, wnd.m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    // Two more ticks of the 40 ms timer give a surviving 10 ms timer ample time to show itself.
    ASSERT_TRUE(PumpUntil([&] { return otherTicks >= 2; }));
    EXPECT_EQ(Count(1), 0u);
    EXPECT_FALSE(wnd.KillTimer(1)) << "the timer is gone";
}

TEST_F(TimerTest, SettingAnIdAgainReplacesTheTimer)
{
    wnd.SetTimer(1, 100000, nullptr);
    wnd.SetTimer(1, 10, nullptr);  // would not fire within the test otherwise
    ASSERT_TRUE(PumpUntil([&] { return Count(1) >= 1; }));

    g_procCalls.clear();
    // Both calls use id 2 on the same window, so the second also replaces the procedure; the first
    // recorded call must come from RecordingProc.
    wnd.SetTimer(2, 10, &OtherProc);
    wnd.SetTimer(2, 10, &RecordingProc);
    ASSERT_TRUE(PumpUntil([&] { return !g_procCalls.empty(); }));
    EXPECT_EQ(g_procCalls.front(), std::make_pair(wnd.m_hWnd, UINT_PTR{2}));
    EXPECT_EQ(Count(2), 0u) << "a timer with a procedure does not reach the window procedure";
}

TEST_F(TimerTest, TimerIdsMayBeThirtyTwoBitKeys)
{
    g_procCalls.clear();
    // Needs more than 16 bits: cut to a word it would come back as 0x1234 and fail the
    // comparisons.
    const UINT_PTR key = 0x7FFF1234u;
    EXPECT_EQ(::SetTimer(wnd.m_hWnd, key, 10, &RecordingProc), key);
    ASSERT_TRUE(PumpUntil([&] { return !g_procCalls.empty(); }));
    EXPECT_EQ(g_procCalls.front(), std::make_pair(wnd.m_hWnd, key));
    EXPECT_TRUE(::KillTimer(wnd.m_hWnd, key));
}

TEST_F(TimerTest, ThreadTimersWithoutAWindow)
{
    g_procCalls.clear();
    // Without a window the requested id is ignored and the system chooses one, so the returned
    // values are needed to recognise and kill these timers.
    const UINT_PTR withProc = ::SetTimer(nullptr, 0, 10, &RecordingProc);
    const UINT_PTR plain = ::SetTimer(nullptr, 0, 10, nullptr);
    ASSERT_NE(withProc, 0u);
    ASSERT_NE(plain, 0u);
    ASSERT_NE(withProc, plain);
    MSG msg;
    bool sawPlain = false;
    ASSERT_TRUE(PumpUntil([&] {
        // A window handle of -1 retrieves only messages that belong to no window.
        while (::PeekMessageA(&msg, reinterpret_cast<HWND>(-1), WM_TIMER, WM_TIMER, PM_REMOVE)) {
            // For a timer with a procedure lParam holds its address, and DispatchMessage calls it;
            // zero marks the plain timer.
            if (msg.lParam == 0 && msg.wParam == plain)
                sawPlain = true;
            ::DispatchMessageA(&msg);
        }
        return sawPlain && !g_procCalls.empty();
    }));
    EXPECT_EQ(g_procCalls.front(), std::make_pair(HWND{nullptr}, withProc));
    EXPECT_TRUE(::KillTimer(nullptr, withProc));
    EXPECT_TRUE(::KillTimer(nullptr, plain));
}

TEST_F(TimerTest, PaintAndTimerComeOnlyWhenNothingIsPosted)
{
    wnd.SetTimer(1, 10, nullptr);
    other.SetTimer(9, 40, nullptr);
    WaitForOtherTimer();  // timer 1 is due now
    // The paint is requested before the message is posted, so the expected order comes from the
    // queue's priorities and not from the order of these calls.
    wnd.Invalidate();
    wnd.PostMessage(WM_USER + 1);
    other.PostMessage(WM_USER + 2);
    std::vector<UINT> order;
    MSG msg;
    for (int i = 0; i < 3 && ::PeekMessageA(&msg, wnd.m_hWnd, 0, 0, PM_REMOVE); ++i) {
        order.push_back(msg.message);
        ::DispatchMessageA(&msg);  // WM_PAINT is validated by the default processing
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_PAINT, WM_TIMER}));
    EXPECT_FALSE(::PeekMessageA(&msg, wnd.m_hWnd, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "the paint was validated";
    // The loop above was limited to wnd, so the other window's message must still be waiting.
    EXPECT_TRUE(::PeekMessageA(&msg, other.m_hWnd, WM_USER + 2, WM_USER + 2, PM_REMOVE));
}

TEST_F(TimerTest, TimersOfAnotherThreadsWindowAreRefused)
{
    // Starts at 1 so that the expected 0 can only come from the call.
    UINT_PTR result = 1;
    std::thread([&] { result = ::SetTimer(wnd.m_hWnd, 1, 10, nullptr); }).join();
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(::SetTimer(reinterpret_cast<HWND>(0x12345), 1, 10, nullptr), 0u) << "no such window";
}
