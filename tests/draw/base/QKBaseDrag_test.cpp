/*
 * Drags a CQKDrawObj in a real window and checks where it ends, what its parent is told and which
 * pixels are inverted. OnLButtonDown runs its own message loop and returns only when the drag is
 * over, so the test can't act after calling it. Drag therefore starts a timer first, and its ticks
 * run the scripted mouse and key steps from inside that loop. The script and its position are
 * globals shared with the timer callback. The tracker test needs no drag and draws into a memory
 * bitmap.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "draw/base/QKBase.h"
#include "draw/base/QKView.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinGdi.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/TimerClock.h"
#include "platform/testing/Window.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

// A black window as a page view.
class WindowView : public CQKView {
public:
    WindowView()
    {
        // The window class holds only the brush's handle, so the brush must outlive the window: it
        // is declared before wnd and thus destroyed after it.
        brush.CreateSolidBrush(RGB(0, 0, 0));
        LPCSTR cls = AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(brush.GetSafeHandle()));
        // WS_POPUP alone has no border or caption, so the whole 320 by 240 area is client area.
        wnd.CreateEx(0, cls, "view", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, 0);
        // Handles the messages of creation and first painting now, so they don't mix with those of
        // a drag.
        tt::DrainMessages();
    }
    ~WindowView() override { wnd.DestroyWindow(); }
    HWND GetSafeHwnd() override { return wnd.GetSafeHwnd(); }
    CWnd* GetWnd() override { return &wnd; }

    CBrush brush;
    CWnd wnd;
};

// Keeps every OnChildMoved call in order, so a test can check who was reported and how often.
class Parent : public CQKBase {
public:
    void OnChildMoved(CQKBase* child) override { moved.push_back(child); }
    std::vector<CQKBase*> moved;
};

// Steps run one per timer tick while the drag loop runs.
std::vector<std::function<void()>> g_script;
// Position of the next step. It is global because a timer callback gets no pointer to the caller's
// data.
size_t g_step = 0;

void CALLBACK RunScriptStep(HWND, UINT, UINT_PTR id, DWORD)
{
    if (g_step >= g_script.size()) {
        ::KillTimer(nullptr, id);
        return;
    }
    // The position moves on before the step runs, so a tick that arrives while a step handles
    // messages runs the next step and not the same one again.
    g_script[g_step++]();
}

class DragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Messages left by an earlier test could otherwise move or end the first drag.
        testing_support::DrainQueue();
        object.m_rect = RECT{50, 50, 100, 80};
        object.SetView(&view);
        object.SetParent(&parent);
    }

    // Presses at (60, 60) and runs the steps inside the drag loop.
    BOOL Drag(std::vector<std::function<void()>> steps)
    {
        g_script = std::move(steps);
        g_step = 0;
        UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &RunScriptStep);
        // Blocks until the drag ends, so one of the steps must end it: once the script is used up
        // the timer stops and sends nothing more.
        BOOL moved = object.OnLButtonDown(MK_LBUTTON, 60, 60, nullptr);
        ::KillTimer(nullptr, timer);
        // A drag that never began or ended too early leaves steps over and fails here.
        EXPECT_EQ(g_step, g_script.size()) << "every step ran inside the drag";
        return moved;
    }

    HWND hwnd() { return view.GetSafeHwnd(); }

    tt::ManualTimerClock clock;
    WindowView view;
    Parent parent;
    CQKDrawObj object;
};

TEST_F(DragTest, DraggedObjectMovesAndItsInvertedRectangleFollowsThePointer)
{
    tt::PixelGrid during;
    BOOL moved = Drag({
        [&] { tt::MouseMove(hwnd(), POINT{90, 100}); },
        [&] {
            // The picture is taken in a step after the move, so the loop can first draw the
            // rectangle at its new place.
            during = tt::GrabWindow(hwnd(), true);
            tt::SaveWindowPng(hwnd(), testing_support::PicturePath("drag.png"), true);
        },
        [&] { tt::MouseRelease(hwnd(), POINT{90, 100}); },
    });
    EXPECT_TRUE(moved);
    // The pointer goes from (60, 60) to (90, 100), so the edges shift by 30 and 40: left 50 + 30 =
    // 80, top 50 + 40 = 90.
    EXPECT_EQ(object.m_rect.left, 80);
    EXPECT_EQ(object.m_rect.top, 90);
    EXPECT_EQ(object.m_rect.right, 130);
    EXPECT_EQ(object.m_rect.bottom, 120);
    // One report for the whole drag, not one for each pointer move.
    ASSERT_EQ(parent.moved, std::vector<CQKBase*>{&object});

    ASSERT_GT(during.width, 0);
    // The tracked rectangle is the whole object rectangle inverted: white on
    // the black view, with the start place black again.
    EXPECT_EQ(during.at(81, 91), RGB(255, 255, 255));
    // Right and bottom are exclusive, so the rectangle ending at 130 and 120 covers pixels up to
    // (129, 119).
    EXPECT_EQ(during.at(128, 118), RGB(255, 255, 255));
    EXPECT_EQ(during.at(105, 100), RGB(255, 255, 255));
    EXPECT_EQ(during.at(55, 55), RGB(0, 0, 0)) << "the start rectangle is not inverted any more";
    EXPECT_EQ(during.at(135, 100), RGB(0, 0, 0));

    tt::DrainMessages();
    tt::PixelGrid after = tt::GrabWindow(hwnd(), true);
    EXPECT_EQ(after.at(100, 100), RGB(0, 0, 0)) << "the drag image is erased at the end";
}

TEST_F(DragTest, DragEndsByKeyOrButton)
{
    // Mode 0 follows only x, 1 only y and 2 both: in the horizontal case (70, 100) is 10 right and
    // 40 down, but only left and right change, to 60 and 110. Esc and the right button keep the
    // tracked place instead of going back. A drag that ends where it began returns FALSE and
    // reports nothing to the parent.
    struct Case {
        const char* label;
        BYTE mode;
        POINT to;
        std::function<void(HWND, POINT)> end;
        BOOL moved;
        RECT expected;
    } cases[] = {
        {"released where it began", 2, POINT{60, 60}, [](HWND h, POINT p) { tt::MouseRelease(h, p); }, FALSE,
         RECT{50, 50, 100, 80}},
        {"vertical only, pointer back at x", 1, POINT{60, 75},
         [](HWND h, POINT p) { tt::MouseRelease(h, p); }, TRUE, RECT{50, 65, 100, 95}},
        {"horizontal only", 0, POINT{70, 100}, [](HWND h, POINT p) { tt::MouseRelease(h, p); }, TRUE,
         RECT{60, 50, 110, 80}},
        {"Esc keeps the tracked place", 2, POINT{65, 70}, [](HWND h, POINT) { tt::KeyDown(h, VK_ESCAPE); }, TRUE,
         RECT{55, 60, 105, 90}},
        {"right button ends", 2, POINT{61, 62},
         [](HWND h, POINT p) { tt::MousePress(h, p, tt::MouseButton::Right); }, TRUE, RECT{51, 52, 101, 82}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Object and parent are shared by all cases, so place and reports are reset; otherwise the
        // shifts would add up.
        object.m_rect = RECT{50, 50, 100, 80};
        object.m_byDragMode = c.mode;
        parent.moved.clear();
        BOOL moved = Drag({
            [&] { tt::MouseMove(hwnd(), c.to); },
            [&] { c.end(hwnd(), c.to); },
        });
        EXPECT_EQ(moved, c.moved);
        EXPECT_EQ(object.m_rect.left, c.expected.left);
        EXPECT_EQ(object.m_rect.top, c.expected.top);
        EXPECT_EQ(object.m_rect.right, c.expected.right);
        EXPECT_EQ(object.m_rect.bottom, c.expected.bottom);
        EXPECT_EQ(parent.moved.size(), c.moved ? 1u : 0u);
        testing_support::DrainQueue();
    }
}

TEST_F(DragTest, HiddenObjectIsNotDragged)
{
    object.AddStyle(QKSTYLE_HIDDEN);
    EXPECT_EQ(object.IsVisible(), 0) << "hidden by style although the visible byte is 1";
    // Called directly and not through Drag: no loop may start here, and no step would be there to
    // end one.
    EXPECT_FALSE(object.OnLButtonDown(MK_LBUTTON, 60, 60, nullptr));
}

TEST_F(DragTest, TrackerInvertsFiveByFiveSquaresAtTheHandles)
{
    tt::ScratchDC scratch(200, 150, RGB(0, 0, 0));
    CDC* dc = CDC::FromHandle(scratch.dc());
    RECT clip{0, 0, 200, 150};
    object.DrawTracker(dc, 1, &clip);
    EXPECT_EQ(scratch.Pixels().Count(RGB(255, 255, 255)), 0) << "no tracker without style bit 4";
    object.AddStyle(QKSTYLE_TRACKER);
    object.DrawTracker(dc, 3, &clip);
    EXPECT_EQ(scratch.Pixels().Count(RGB(255, 255, 255)), 0) << "state 3 draws nothing";
    object.DrawTracker(dc, 1, &clip);
    tt::PixelGrid px = scratch.Pixels();
    // Eight handles of 25 pixels make 200. The sum is exact because the squares don't overlap,
    // with centres at x 50, 75, 100 and y 50, 65, 80.
    EXPECT_EQ(px.Count(RGB(255, 255, 255)), 8 * 25);
    // Handle 1 is centred on the corner (50, 50) and covers 48 to 52 in both directions, which
    // leaves 53 black.
    EXPECT_EQ(px.at(48, 48), RGB(255, 255, 255));
    EXPECT_EQ(px.at(52, 52), RGB(255, 255, 255));
    EXPECT_EQ(px.at(53, 53), RGB(0, 0, 0));
    EXPECT_EQ(px.at(75, 80), RGB(255, 255, 255)) << "handle 6, bottom centre";
}

}  // namespace
