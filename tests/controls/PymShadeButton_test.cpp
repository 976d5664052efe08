// The shade push button: its looks in each state, the pushed look following
// the pointer, and the synthetic press that fires its command.

#include "controls/PymShadeButton.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/controls/ControlsTestSupport.h"

namespace {

using namespace controls_test;
using tidemark::testing::PixelGrid;

constexpr int kButtonId = 1234;
// 100 by 26 pixels at (20, 20): the button's own last pixel is (99, 25) and its middle (50, 13).
constexpr RECT kButtonRect{20, 20, 120, 46};

// A plain system button is created first and then taken over by AttachShadeButton, so every test
// starts from an attached control; what it sends to its parent ends up in commands.
class ShadeButtonTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        parent.onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            // The lookup keeps out commands whose id belongs to no child of the parent at that
            // moment. The handler just records and gives no answer of its own.
            if (message == WM_COMMAND && ::GetDlgItem(parent, LOWORD(wParam)) != nullptr)
                commands.push_back({LOWORD(wParam), HIWORD(wParam), lParam});
            return std::nullopt;
        };
        ASSERT_TRUE(parent.CreateFrame(200, 80));
        HWND plain = ::CreateWindowExA(0, "Button", "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, kButtonRect.left,
                                       kButtonRect.top, kButtonRect.right - kButtonRect.left,
                                       kButtonRect.bottom - kButtonRect.top, parent, HMENU(kButtonId), nullptr,
                                       nullptr);
        ASSERT_NE(plain, nullptr);
        ASSERT_TRUE(button.AttachShadeButton(plain));
        // Messages left over from creating and attaching are handled here, so they cannot mix with
        // a test's own input.
        ASSERT_TRUE(tidemark::testing::DrainMessages());
    }
    void TearDown() override
    {
        // The windows go before the members do: commands is destroyed ahead of parent, and a late
        // WM_COMMAND would otherwise be stored in a dead vector.
        button.DestroyWindow();
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }

    // The button as painted now, in its own client coordinates.
    PixelGrid Shown()
    {
        // Posted input takes effect only once dispatched, so the queue is emptied before the
        // picture is taken.
        EXPECT_TRUE(tidemark::testing::DrainMessages());
        return tidemark::testing::GrabWindow(button, true);
    }
    // A point of the button in the parent's client coordinates.
    static POINT InParent(int x, int y) { return {kButtonRect.left + x, kButtonRect.top + y}; }

    struct Command {
        int id;
        int code;
        LPARAM lParam;
        // Lets a test compare the whole list at once: how many commands came, in what order and
        // with which values.
        bool operator==(const Command&) const = default;
    };
    CRecorderWnd parent;
    CPymShadeButton button;
    std::vector<Command> commands;
};

TEST_F(ShadeButtonTest, AttachingMakesTheButtonOwnerDrawn)
{
    // The button type is a number in the low bits, not a set of flags: BS_OWNERDRAW shares bits
    // with other types, so the mask and an exact compare are needed.
    EXPECT_EQ(button.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    // The permanent map holds just objects bound to a window, so this tells a real attachment from
    // a temporary wrapper.
    EXPECT_EQ(CWnd::FromHandlePermanent(button.m_hWnd), &button);
    EXPECT_FALSE(button.DrawFrame(nullptr, RECT{0, 0, 4, 4}, 0)) << "no DC, nothing drawn";
}

TEST_F(ShadeButtonTest, EachStateHasItsFillFrameAndCaptionColour)
{
    // Plain: button face inside a black frame, caption in the button text colour.
    PixelGrid grid = Shown();
    EXPECT_EQ(grid.at(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(grid.at(99, 25), RGB(0, 0, 0));
    // (3, 3) lies inside the frame and clear of the caption, so it shows the fill in each state
    // below.
    EXPECT_EQ(grid.at(3, 3), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_GT(grid.Count(::GetSysColor(COLOR_BTNTEXT)), 10) << "the caption is drawn";
    SavePicture(parent, "shade-plain.png");

    // The mouse over it: the window colour.
    tidemark::testing::MouseMove(parent, InParent(50, 13));
    grid = Shown();
    EXPECT_TRUE(button.IsHover());
    EXPECT_EQ(grid.at(3, 3), ::GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(grid.at(0, 0), RGB(0, 0, 0));
    SavePicture(parent, "shade-hover.png");

    // Leaving: back to the face.
    tidemark::testing::MouseMove(parent, POINT{5, 5});
    tidemark::testing::MouseLeave(parent);
    grid = Shown();
    EXPECT_FALSE(button.IsHover());
    EXPECT_EQ(grid.at(3, 3), ::GetSysColor(COLOR_BTNFACE));

    // Focused: the tooltip background.
    button.SetFocus();
    grid = Shown();
    EXPECT_EQ(grid.at(3, 3), ::GetSysColor(COLOR_INFOBK));
    SavePicture(parent, "shade-focus.png");

    // Held down while focused: the face again.
    tidemark::testing::MousePress(parent, InParent(50, 13));
    grid = Shown();
    EXPECT_TRUE(button.IsPressed());
    EXPECT_EQ(grid.at(3, 3), ::GetSysColor(COLOR_BTNFACE));
    SavePicture(parent, "shade-pressed.png");
    tidemark::testing::MouseRelease(parent, InParent(50, 13));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_FALSE(button.IsPressed());
    // A full click gives one command, with the button's handle in lParam; the synthetic press
    // further down carries 0 there.
    EXPECT_EQ(commands, (std::vector<Command>{{kButtonId, BN_CLICKED, LPARAM(button.m_hWnd)}}));

    // Disabled: grey caption on the face.
    button.EnableWindow(FALSE);
    grid = Shown();
    EXPECT_EQ(grid.at(3, 3), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_GT(grid.Count(::GetSysColor(COLOR_GRAYTEXT)), 10);
    // Only the frame is black: the caption is grey.
    const int frame = 2 * (grid.width + grid.height) - 4;
    EXPECT_EQ(grid.Count(RGB(0, 0, 0)), frame);
    SavePicture(parent, "shade-disabled.png");
}

TEST_F(ShadeButtonTest, PushedLookFollowsThePointerAndReleasingOffSendsNoClick)
{
    tidemark::testing::MousePress(parent, InParent(50, 13));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_TRUE(button.GetState() & BST_PUSHED);
    // x 150 is 50 pixels past the button's right edge and still within the 200 the parent was
    // created with.
    const POINT off = InParent(150, 13);
    const POINT on = InParent(40, 10);
    // Two rounds, so that a look which comes back once but not again is caught.
    for (int round = 0; round < 2; ++round) {
        tidemark::testing::MouseMove(parent, off);
        ASSERT_TRUE(tidemark::testing::DrainMessages());
        EXPECT_FALSE(button.GetState() & BST_PUSHED) << "off the button, round " << round;
        tidemark::testing::MouseMove(parent, on);
        ASSERT_TRUE(tidemark::testing::DrainMessages());
        EXPECT_TRUE(button.GetState() & BST_PUSHED) << "back on, round " << round;
    }
    tidemark::testing::MouseMove(parent, off);
    // The press began on the button but ends off it: the held state must clear without a command.
    tidemark::testing::MouseRelease(parent, off);
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_FALSE(button.IsPressed());
    EXPECT_TRUE(commands.empty()) << "released off the button";
}

TEST_F(ShadeButtonTest, SyntheticPressFiresTheCommand)
{
    // No key flags and the point (0, 0) mark the press as synthetic; a real one carries
    // MK_LBUTTON. The command is there when SendMessage returns, with no message loop in between.
    button.SendMessage(WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(commands, (std::vector<Command>{{kButtonId, 0, 0}}));
    ::ReleaseCapture();
    // Whatever the first press left queued is handled before the list is cleared, so it cannot
    // count against the next two.
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    // A press with key flags or elsewhere is a real press: no command yet.
    commands.clear();
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // No flags this time and just x differs from zero: the point alone is enough to make it a real
    // press.
    button.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 0));
    EXPECT_TRUE(commands.empty());
    ::ReleaseCapture();
}

TEST_F(ShadeButtonTest, LosingTheFocusWhileHeldEndsThePress)
{
    tidemark::testing::MousePress(parent, InParent(50, 13));
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    ASSERT_TRUE(button.IsPressed());
    ::SetFocus(parent);
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_FALSE(button.IsPressed());
    // A capture kept after the press has ended would go on drawing the mouse input to the button.
    EXPECT_NE(::GetCapture(), button.m_hWnd);
}

}  // namespace
