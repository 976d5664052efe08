#pragma once
// A clock of the test's own for window timers (SetTimer), so tests about
// timers never race the machine's clock:
//
//   tidemark::testing::ManualTimerClock clock;
//   wnd.SetTimer(1, 40, nullptr);
//   wnd.SetTimer(2, 20, nullptr);
//   clock.Advance(100ms);  // both are overdue now, however long the test took
//
// While the object lives the clock stands still except when Advance moves it
// on, or when a message loop of ours (GetMessage, a modal loop, the
// application's Run) would wait with nothing to do but a timer: the clock
// then jumps to that timer's deadline. So timers elapse in the order of
// their deadlines and only between the test's own events. A loop of Qt's
// own (QEventLoop::exec) does not move the clock. One at a time, on the
// GUI thread.

#include <chrono>

namespace tidemark::testing {

class ManualTimerClock {
public:
    ManualTimerClock();
    // The timers of the calling thread keep the time they had left.
    ~ManualTimerClock();
    ManualTimerClock(const ManualTimerClock&) = delete;
    ManualTimerClock& operator=(const ManualTimerClock&) = delete;

    void Advance(std::chrono::milliseconds by);
};

}  // namespace tidemark::testing
