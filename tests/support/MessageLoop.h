#pragma once
// The message loop as the GUI tests run it: bounded, never a fixed sleep.

#include <chrono>
#include <functional>

namespace testing_support {

// Runs this thread's message loop until done() holds; false when the limit
// passed first. A WM_QUIT met on the way is posted again for the caller.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Empties this thread's queue (posted messages and WM_QUIT), dispatching
// what it takes out, so tests do not see each other's leftovers.
void DrainQueue();

// Handles what is waiting now, keys translated to characters, as the
// program's own loop would; bounded, so a window that keeps posting to
// itself cannot hold a test. WM_QUIT is dropped.
void PumpPending();

}  // namespace testing_support
