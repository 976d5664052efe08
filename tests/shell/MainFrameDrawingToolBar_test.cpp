// The main frame's floating drawing-tool bar behind the page frames' command:
// made on first use with the line-study buttons, floated 200 pixels left of
// the frame's right edge and 50 below its top each time it shows, hidden by
// the command again, and kept out of the frame's laid-out bars.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frames/FrameCommandActions.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/MainFrame.h"

namespace {

using tidemark::testing::DrainMessages;

class DrawingToolBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell_test::App();
        m_frame = shell_test::MakeMainFrame();
        ASSERT_NE(m_frame, nullptr);
        m_frame->MoveWindow(40, 30, 900, 600);
        m_frame->ShowWindow(SW_SHOW);
        ASSERT_TRUE(DrainMessages());
    }
    void TearDown() override { shell_test::DestroyMainFrame(m_frame); }

    // The floating frame that holds the bar.
    CWnd* Holder() { return m_frame->FloatingToolBar().GetParentFrame(); }

    CMainFrame* m_frame = nullptr;
};

TEST_F(DrawingToolBarTest, TheCommandFloatsTheLineStudyBarNearTheTopRightAndHidesItAgain)
{
    const DrawingToolBarHooks& hooks = GetDrawingToolBarHooks();
    ASSERT_TRUE(hooks.toggle && hooks.visible) << "the frame did not install the drawing-tool bar";
    EXPECT_EQ(hooks.visible(), -1) << "no bar before the first command";

    hooks.toggle();
    ASSERT_TRUE(DrainMessages());
    CExtToolControlBar& bar = m_frame->FloatingToolBar();
    ASSERT_TRUE(::IsWindow(bar.m_hWnd));
    EXPECT_EQ(hooks.visible(), 1);
    EXPECT_TRUE(bar.IsFloating());
    EXPECT_EQ(bar.GetDlgCtrlID(), static_cast<int>(ID_MAIN_TOOLBAR));
    EXPECT_EQ(bar.GetOwner(), m_frame) << "its buttons' commands go to the frame";
    // The frame's bar of that id stays the main tool bar.
    EXPECT_EQ(m_frame->GetControlBar(ID_MAIN_TOOLBAR), &m_frame->MainToolBar());

    std::vector<UINT> ids;
    for (int i = 0; i < bar.GetCount(); ++i)
        ids.push_back(bar.GetItemID(i));
    const std::vector<UINT> expected = {30292, 30293, 30294, 30295, 30296, 30297, 30298, 30299,
                                        30300, 30301, 30302, 30303, 30304, 30308, 30305, 30306,
                                        30307, 30309, 30310, 30312, 30316, 30317};
    EXPECT_EQ(ids, expected);

    CWnd* holder = Holder();
    ASSERT_TRUE(holder && holder != m_frame);
    EXPECT_TRUE(holder->IsWindowVisible());
    CRect frameRect;
    m_frame->GetWindowRect(&frameRect);
    CRect place;
    holder->GetWindowRect(&place);
    EXPECT_EQ(place.TopLeft(), CPoint(frameRect.right - 200, frameRect.top + 50));
    EXPECT_LT(place.Width(), place.Height()) << "an upright bar of a few buttons a row";

    // The buttons show their navy line-study strokes.
    const std::string picture = testing_support::PicturePath("drawing_tool_bar.png");
    tidemark::testing::SaveWindowPng(bar.m_hWnd, picture);
    const tidemark::testing::PixelGrid grid = tidemark::testing::GrabWindow(bar.m_hWnd, true);
    int ink = 0;
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x) {
            const COLORREF c = grid.at(x, y);
            ink += GetRValue(c) < 40 && GetGValue(c) < 40 && GetBValue(c) > 100 && GetBValue(c) < 160;
        }
    EXPECT_GT(ink, 200) << "no line-study images in " << picture;

    hooks.toggle();
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(hooks.visible(), 0);
    EXPECT_FALSE(holder->IsWindowVisible());

    // Shown again after the frame moved: at the place the frame has now.
    m_frame->MoveWindow(100, 60, 800, 500);
    hooks.toggle();
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(hooks.visible(), 1);
    m_frame->GetWindowRect(&frameRect);
    Holder()->GetWindowRect(&place);
    EXPECT_TRUE(Holder()->IsWindowVisible());
    EXPECT_EQ(place.TopLeft(), CPoint(frameRect.right - 200, frameRect.top + 50));
}

}  // namespace
