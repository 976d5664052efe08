#pragma once
// Helpers for the display tests: a window that logs its messages and paints
// with a function, a fixture that starts and ends each test with an empty
// queue and no focus, capture or input state left over.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "platform/window/Window.h"
#include "tests/support/MessageLoop.h"

namespace display_test {

using tidemark::testing::DrainMessages;
using tidemark::testing::GrabWindow;
using tidemark::testing::PixelGrid;

struct Logged {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A window that logs what it gets, may answer a message itself first, and
// paints its update region with `paint` (background by the class brush).
class CProbeWnd : public CWnd {
public:
    std::vector<Logged>* log = nullptr;
    std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> handler;
    std::function<void(CDC&, const PAINTSTRUCT&)> paint;

    BOOL CreateTop(DWORD style, const RECT& r, LPCSTR cls = nullptr, DWORD exStyle = 0, HWND owner = nullptr)
    {
        return CreateEx(exStyle, cls, "probe", style, r.left, r.top, r.right - r.left, r.bottom - r.top, owner,
                        nullptr);
    }
    BOOL CreateChild(DWORD style, const RECT& r, CWnd* parent, UINT id = 1, LPCSTR cls = nullptr, DWORD exStyle = 0)
    {
        return CreateEx(exStyle, cls, "child", style | WS_CHILD, r, parent, id);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (log)
            log->push_back({m_hWnd, message, wParam, lParam});
        if (handler)
            if (auto result = handler(message, wParam, lParam))
                return *result;
        if (message == WM_PAINT && paint) {
            CPaintDC dc(this);
            paint(dc, dc.m_ps);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

using testing_support::PumpUntil;

inline bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A window class with a solid background and the given class style.
inline LPCSTR ClassOf(COLORREF background, UINT style = 0, HCURSOR cursor = nullptr)
{
    return AfxRegisterWndClass(style, cursor, ::CreateSolidBrush(background));
}

inline std::vector<Logged> Only(const std::vector<Logged>& log, UINT message, HWND hwnd = nullptr)
{
    std::vector<Logged> out;
    for (const Logged& l : log)
        if (l.message == message && (!hwnd || l.hwnd == hwnd))
            out.push_back(l);
    return out;
}

inline std::vector<UINT> Messages(const std::vector<Logged>& log, std::initializer_list<UINT> wanted)
{
    std::vector<UINT> out;
    for (const Logged& l : log)
        for (UINT w : wanted)
            if (l.message == w)
                out.push_back(l.message);
    return out;
}

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxWinInit();
        Clean();
    }
    void TearDown() override { Clean(); }

    static void Clean()
    {
        ::ReleaseCapture();
        ::SetFocus(nullptr);
        ::ClipCursor(nullptr);
        DrainMessages();
        tidemark::window::ResetInputState();
    }
};

}  // namespace display_test
