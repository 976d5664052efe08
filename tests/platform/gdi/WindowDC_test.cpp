/*
 * Checks that a window keeps one picture which paint DCs and client DCs both draw on. PaintedWnd
 * answers WM_PAINT by filling the update area red, and the test then adds a blue square through a
 * client DC and reads both colours back. The steps build on each other, since later checks look
 * for what earlier DCs drew.
 */
#include <gtest/gtest.h>

#include "platform/gdi/Gdi.h"
#include "platform/testing/Pixels.h"
#include "platform/window/Window.h"

using tidemark::testing::ReadPixels;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class PaintedWnd : public CWnd {
public:
    int paints = 0;
    RECT painted{};

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT) {
            // Its constructor calls BeginPaint and its destructor EndPaint, so the update area is
            // validated even though the base class never sees the message.
            CPaintDC dc(this);
            ++paints;
            // Copied out because the DC is gone once the message is handled.
            painted = dc.m_ps.rcPaint;
            dc.FillSolidRect(&dc.m_ps.rcPaint, kRed);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(WindowDC, PaintAndClientDcsDrawOnTheWindowsImage)
{
    AfxWinInit();
    PaintedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 50, 40, nullptr, nullptr));
    ::InvalidateRect(wnd.m_hWnd, nullptr, TRUE);
    ::UpdateWindow(wnd.m_hWnd);
    EXPECT_EQ(wnd.paints, 1);
    EXPECT_EQ(wnd.painted.right, 50);
    EXPECT_EQ(wnd.painted.bottom, 40);
    RECT update{};
    EXPECT_FALSE(::GetUpdateRect(wnd.m_hWnd, &update, FALSE)) << "BeginPaint validated the window";

    {
        CClientDC dc(&wnd);
        dc.FillSolidRect(10, 10, 5, 5, kBlue);
        const auto g = ReadPixels(dc.m_hDC);
        EXPECT_EQ(g.width, 50);
        EXPECT_EQ(g.height, 40);
        EXPECT_EQ(g.at(0, 0), kRed) << "what WM_PAINT drew is still there";
        EXPECT_EQ(g.at(12, 12), kBlue);
        EXPECT_EQ(dc.GetWindow(), &wnd);
    }
    HDC again = ::GetDC(wnd.m_hWnd);
    EXPECT_EQ(ReadPixels(again).at(12, 12), kBlue) << "the window keeps its picture between DCs";
    EXPECT_EQ(::ReleaseDC(wnd.m_hWnd, again), 1);
    EXPECT_EQ(::ReleaseDC(wnd.m_hWnd, again), 0) << "a DC goes back once";
    wnd.DestroyWindow();
}

}  // namespace
