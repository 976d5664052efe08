#pragma once
// Helpers for the window tests: the GUI application, a bounded message loop,
// and bounded waits on conditions (never fixed sleeps).

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "platform/window/Window.h"
#include "tests/support/MessageLoop.h"

namespace window_test {

using namespace std::chrono_literals;

// Makes the Qt application once; the test thread becomes the GUI thread.
inline void EnsureGui() { AfxWinInit(); }

using testing_support::DrainQueue;
using testing_support::PumpUntil;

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
