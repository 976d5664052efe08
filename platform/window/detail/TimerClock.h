#pragma once
// The clock that window timers run on. It is the steady clock, except while
// a test holds it (platform/testing/TimerClock.h): then it stands still
// unless the test moves it on or a thread of ours would wait with nothing
// to do but a timer, so when a timer elapses depends on the test's own
// events and not on how fast a loaded machine runs the test.

#include <chrono>

namespace tidemark::window::detail {

using Clock = std::chrono::steady_clock;

Clock::time_point TimerNow();
bool TimerClockHeld();

// Stops the clock at the steady clock's present time.
void HoldTimerClock();
// Lets the clock run with the steady clock again. The calling thread's
// timers keep the time they had left.
void ReleaseTimerClock();
// Moves a held clock on (never back).
void AdvanceTimerClockTo(Clock::time_point when);

}  // namespace tidemark::window::detail
