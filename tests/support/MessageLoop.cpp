/*
 * Three ways to run the calling thread's message queue: until a condition holds, until it is
 * empty, or for a bounded number of messages. They differ in what becomes of WM_QUIT: PumpUntil
 * posts it again, the other two drop it.
 */
#include "tests/support/MessageLoop.h"

#include "platform/window/WinUser.h"
#include "tests/support/WaitBound.h"

namespace testing_support {

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + testing_support::WaitBound(limit);
    const UINT_PTR tick = ::SetTimer(nullptr, 0, 5, nullptr);  // wakes the loop to look at the clock
    bool result = true;
    MSG msg;
    while (!done()) {
        // Checked after done(), so a condition that holds is a success even past the deadline.
        if (std::chrono::steady_clock::now() > deadline) {
            result = false;
            break;
        }
        if (!::GetMessageA(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));  // not ours: leave it for the caller
            // The quit ends the wait early, so the condition has the last word.
            result = done();
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    ::KillTimer(nullptr, tick);
    return result;
}

void DrainQueue()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_QUIT)
            ::DispatchMessageA(&msg);
    }
}

void PumpPending()
{
    MSG msg;
    // The cap counts dropped WM_QUIT messages too.
    for (int i = 0; i < 10000 && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT)
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

}  // namespace testing_support
