/*
 * Holds the window timers' clock for the lifetime of a ManualTimerClock and moves it on from its
 * current reading when told.
 */
#include "platform/testing/TimerClock.h"

#include "platform/window/detail/TimerClock.h"

namespace tidemark::testing {

namespace timers = window::detail;

ManualTimerClock::ManualTimerClock() { timers::HoldTimerClock(); }

ManualTimerClock::~ManualTimerClock() { timers::ReleaseTimerClock(); }

void ManualTimerClock::Advance(std::chrono::milliseconds by)
{
    timers::AdvanceTimerClockTo(timers::TimerNow() + by);
}

}  // namespace tidemark::testing
