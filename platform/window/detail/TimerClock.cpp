/*
 * Supplies the time that window timers run on: the steady clock, or a frozen value while the hold
 * flag is set. Both are atomics, so reading the time takes no lock.
 */
#include "platform/window/detail/TimerClock.h"

#include <atomic>
#include <cstdint>

#include "platform/window/detail/ThreadQueue.h"

namespace tidemark::window::detail {
namespace {

std::atomic<bool> g_held{false};
std::atomic<Clock::rep> g_heldAt{0};  // ticks since the steady clock's epoch

}  // namespace

Clock::time_point TimerNow()
{
    if (g_held.load(std::memory_order_acquire))
        return Clock::time_point(Clock::duration(g_heldAt.load(std::memory_order_acquire)));
    return Clock::now();
}

bool TimerClockHeld() { return g_held.load(std::memory_order_acquire); }

void HoldTimerClock()
{
    // Stored before the flag, so a reader that sees the flag set also sees this time.
    g_heldAt.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
    g_held.store(true, std::memory_order_release);
}

void ReleaseTimerClock()
{
    // Read before the flag clears, while it still gives the held time. A timer due at 1030 ms,
    // held at 1000 and released at 1500, moves to 1530 and keeps its 30 ms.
    const Clock::time_point heldAt = TimerNow();
    g_held.store(false, std::memory_order_release);
    if (ThreadQueue* queue = CurrentQueueIfAny()) {
        const auto shift = Clock::now() - heldAt;
        for (Timer& timer : queue->timers)
            timer.next += shift;
        queue->armedDeadline = Clock::time_point::min();  // re-armed on the running clock
        UpdateTimerWake(*queue);
    }
}

void AdvanceTimerClockTo(Clock::time_point when)
{
    Clock::rep at = g_heldAt.load(std::memory_order_acquire);
    const Clock::rep wanted = when.time_since_epoch().count();
    // A failed exchange reloads `at`, so of several concurrent advances the latest time wins.
    while (at < wanted && !g_heldAt.compare_exchange_weak(at, wanted, std::memory_order_acq_rel)) {
    }
}

}  // namespace tidemark::window::detail
