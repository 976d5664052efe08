/*
 * Checks GetFreeWorkRect against the live main window's own rectangle in four states run in order:
 * no status bar, a visible bar, a hidden bar, and no main window once the inner scope has closed.
 */
#include "frames/WorkRect.h"

#include <gtest/gtest.h>

#include "frames/FrameCommandActions.h"
#include "platform/frame/StatusBar.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinApp.h"
#include "tests/frames/FramesTestSupport.h"

using namespace frames_test;

namespace {

TEST(FreeWorkRect, TheMainWindowLessItsBordersAndTheStatusBarWithItsMargin)
{
    RECT none{};
    {
        MainFrameScope main(800, 600);
        main->ShowWindow(SW_SHOW);
        RECT window{};
        main->GetWindowRect(&window);
        RECT free{};
        ASSERT_TRUE(GetFreeWorkRect(&free));
        const int border = ::GetSystemMetrics(SM_CXFRAME);
        EXPECT_EQ(free.left, window.left + border);
        EXPECT_EQ(free.right, window.right - border);
        EXPECT_EQ(free.top, window.top);
        EXPECT_EQ(free.bottom, window.bottom) << "no bar takes anything";

        CStatusBar bar;
        ASSERT_TRUE(bar.Create(main.get(), WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, MAIN_STATUS_BAR_ID));
        main->RecalcLayout();
        RECT place{};
        bar.GetWindowRect(&place);
        // A bar of zero height would leave the height term below untested.
        ASSERT_GT(place.bottom - place.top, 0);
        ASSERT_TRUE(GetFreeWorkRect(&free));
        // The margin multiplies before it divides, in whole pixels: a frame of 5 gives 15 / 2 = 7,
        // not 5.
        EXPECT_EQ(free.bottom,
                  window.bottom - (place.bottom - place.top) - ::GetSystemMetrics(SM_CYFRAME) * 3 / 2);
        bar.ShowWindow(SW_HIDE);
        ASSERT_TRUE(GetFreeWorkRect(&free));
        EXPECT_EQ(free.bottom, window.bottom) << "a hidden bar takes nothing";
        bar.DestroyWindow();
    }
    EXPECT_FALSE(GetFreeWorkRect(&none)) << "without a main window";
}

}  // namespace
