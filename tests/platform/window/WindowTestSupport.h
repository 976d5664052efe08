#pragma once
// Helpers for the window tests: the GUI application, a bounded message loop,
// and bounded waits on conditions (never fixed sleeps).

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "platform/window/Window.h"

namespace window_test {

using namespace std::chrono_literals;

// Makes the Qt application once; the test thread becomes the GUI thread.
inline void EnsureGui() { AfxWinInit(); }

// Runs this thread's message loop until done() holds; false when the limit passed first.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const UINT_PTR tick = ::SetTimer(nullptr, 0, 5, nullptr);  // wakes the loop to look at the clock
    bool result = true;
    MSG msg;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            result = false;
            break;
        }
        if (!::GetMessageA(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));  // not ours: leave it for the caller
            result = done();
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    ::KillTimer(nullptr, tick);
    return result;
}

// Waits without handling messages until done() holds; false when the limit passed first.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Empties this thread's queue (posted messages and WM_QUIT) so tests do not see each other's leftovers.
inline void DrainQueue()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_QUIT)
            ::DispatchMessageA(&msg);
    }
}

// A window whose messages go to a function first (nullopt: the usual processing).
class CFnWnd : public CWnd {
public:
    std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> handler;

    BOOL CreateHidden(HWND parent = nullptr)
    {
        return CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, parent, nullptr);
    }
    BOOL CreateMessageOnly() { return CreateEx(0, nullptr, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (handler)
            if (auto result = handler(message, wParam, lParam))
                return *result;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

}  // namespace window_test
