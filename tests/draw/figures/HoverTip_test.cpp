/*
 * Checks when a hover tip appears and where it is placed. The delayed tip is tied to a real window
 * and started by SetRect; a manual clock and a pumped message queue then stand in for waiting. The
 * axis tips need no view: they are drawn straight to a bitmap, whose pixels show whether a box was
 * painted.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/figures/HoverTip.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/TimerClock.h"
#include "platform/window/Wnd.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;
using namespace std::chrono_literals;

// A visible window as the tips' view.
class TipView : public CQKView {
public:
    TipView() { wnd.CreateEx(0, AfxRegisterWndClass(0), "v", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0); }
    ~TipView() override { wnd.DestroyWindow(); }
    CWnd* GetWnd() override { return &wnd; }
    HWND GetSafeHwnd() override { return wnd.GetSafeHwnd(); }
    BOOL InvalidateObject(CQKBase*) override { return TRUE; }
    CWnd wnd;
};

class HoverTipTest : public ::testing::Test {
protected:
    void SetUp() override { GetPublicData()->InitDefaults(); }
};

TEST_F(HoverTipTest, DelayedTipShowsOnlyWhenTheMouseRests)
{
    TipView view;
    // Time moves only through Advance, and PumpPending then delivers the timer messages that have
    // come due. Both steps are needed before visibility is checked.
    tt::ManualTimerClock clock;
    SetCursorPos(100, 100);
    RECT r{50, 50, 60, 60};
    CHoverTip tip(&r, HOVER_TIP_DELAYED);
    tip.m_strText = "600000 浦发银行";
    ASSERT_TRUE(tip.SetRect(&r, &view));
    EXPECT_FALSE(tip.IsVisible()) << "hidden while the mouse may still move";
    RECT placed{};
    tip.GetRect(&placed);
    EXPECT_EQ(placed.left, 60) << "10 pixels right and down of the point";
    clock.Advance(400ms);
    testing_support::PumpPending();
    EXPECT_TRUE(tip.IsVisible()) << "the mouse rested for 400 ms";
    clock.Advance(3000ms);
    testing_support::PumpPending();
    EXPECT_FALSE(tip.IsVisible()) << "hidden three seconds later";

    // SetRect starts the wait again on the same tip, with the mouse still at (100, 100). The move
    // comes after it, so the position differs when the 400 ms are over.
    tip.SetRect(&r, &view);
    SetCursorPos(140, 120);
    clock.Advance(400ms);
    testing_support::PumpPending();
    EXPECT_FALSE(tip.IsVisible()) << "the mouse moved: not shown";
}

TEST_F(HoverTipTest, ValueAxisTipTallerThanItsPlaceOpensUpwards)
{
    // The strip is only 4 pixels high, too low for a line of text, so the box has to grow. It
    // grows upwards from the bottom edge, with 2 pixels of tolerance below.
    RECT r{100, 150, 160, 154};
    CHoverTip tip(&r, HOVER_TIP_VALUE_AXIS);
    tip.m_strText = "12.34";
    tt::ScratchDC scratch(300, 200, RGB(0, 0, 0));
    tip.Draw(CDC::FromHandle(scratch.dc()), nullptr);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("hover_tip.png"));
    RECT drawn{};
    tip.GetRect(&drawn);
    EXPECT_LT(drawn.top, 150) << "drawn above its top edge";
    EXPECT_LE(drawn.bottom, 154 + 2);
    const tt::PixelGrid px = scratch.Pixels();
    int blue = 0;
    for (int y = drawn.top; y < drawn.bottom; ++y)
        for (int x = 100; x < 160; ++x)
            blue += px.at(x, y) == RGB(0, 0, 255);
    EXPECT_GT(blue, 100) << "the blue box";

    CHoverTip empty(&r, HOVER_TIP_TIME_AXIS);
    tt::ScratchDC blank(300, 200, RGB(0, 0, 0));
    empty.Draw(CDC::FromHandle(blank.dc()), nullptr);
    // The bitmap starts out black, so a single pixel painted in another colour would lower the
    // count below 60000.
    EXPECT_EQ(blank.Pixels().Count(RGB(0, 0, 0)), 300 * 200) << "no text, no tip";
}

}  // namespace
