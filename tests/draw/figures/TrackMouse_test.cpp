// The modal drag loop, fed by messages queued for the view window before it
// starts, so no timing is involved.
#include <gtest/gtest.h>

#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/TechKLine.h"
#include "platform/testing/Window.h"
#include "platform/window/WinUser.h"
#include "tests/draw/figures/BarFixtures.h"
#include "tests/support/Pictures.h"

namespace {

// Counts the bar drags the figure passes to its pane.
class StepCounter : public IFigurePane {
public:
    // The value and its action go into parallel vectors, so entry k of one belongs to entry k of
    // the other. Nothing is scrolled: the figure's first bar stays where the test put it, which
    // the expected values rely on.
    void ScrollFigures(int value, int action) override
    {
        firstBars.push_back(value);
        scrollActions.push_back(action);
    }
    void ScrollFigure(CDrawTechKLine*, int value, int action) override
    {
        distances.push_back(value);
        stretchActions.push_back(action);
    }
    void ScrollGroup(CDrawTechKLine*, int) override {}
    void DragValueAxes(CDrawTechKLine*, int, int) override {}
    void Repaint() override {}
    bool TestActiveStyle(UINT mask) const override { return (activeStyle & mask) != 0; }
    // Really stores the bits, because the drag loop sets styles through the pane and a later call
    // has to find them again.
    void SetActiveStyle(UINT mask, bool on) override { activeStyle = on ? activeStyle | mask : activeStyle & ~mask; }
    std::vector<int> firstBars;
    std::vector<int> distances;
    std::vector<int> scrollActions;
    std::vector<int> stretchActions;
    UINT activeStyle = 0;
};

// Gives the figure 300 bars from first bar 100 and a real window of the same 800 by 400 size. Each
// test posts its messages first and then calls TrackMouse, so the sequence needs something that
// ends the loop, such as a release, Escape or a press that starts the pan.
class TrackMouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        bars = bar_fixtures::MakeBars(300);
        figure.SetBars(bars.data(), 300);
        figure.SetFirstBar(100);
        figure.SetPane(&pane);
        view = ::CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 400, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        // A loop that ended early must not leave the mouse captured by a window about to be
        // destroyed.
        if (::GetCapture() == view)
            ::ReleaseCapture();
        ::DestroyWindow(view);
    }
    int X(int bar) const { return static_cast<int>(figure.GetBarCentreX(bar)); }
    void Move(int x, int y, WPARAM buttons) { ::PostMessage(view, WM_MOUSEMOVE, buttons, MAKELPARAM(x, y)); }
    void Post(UINT message, WPARAM wParam = 0) { ::PostMessage(view, message, wParam, 0); }

    RECT rect{0, 0, 800, 400};
    CDrawTechKLine figure{&rect, "K", 4};
    std::vector<KLineRecord> bars;
    StepCounter pane;
    HWND view = nullptr;
};

TEST_F(TrackMouseTest, RightDragShowsABandAndEndsInTheIntervalOfTheDraggedBars)
{
    // Dragged leftwards: the ends are ordered before the interval is taken.
    Move(X(120), 90, MK_RBUTTON);
    Move(X(110), 80, MK_RBUTTON);
    Post(WM_RBUTTONUP);
    const uint8_t plainClick = 1;
    // Pressed at bar 114, dragged out to 120 and back to 110. Only the last position counts, so
    // the band spans 110 to 114 and nothing of 120 remains.
    EXPECT_EQ(figure.TrackMouse(view, 2, POINT{X(114), 50}, &plainClick), 4);
    EXPECT_EQ(figure.LastTrackBand().left, X(110));
    EXPECT_EQ(figure.LastTrackBand().right, X(114));
    EXPECT_EQ(figure.LastTrackBand().top, 50);
    EXPECT_EQ(figure.LastTrackBand().bottom, 80);
    const ZoomRecord& zoom = figure.GetZoomRecord();
    EXPECT_EQ(zoom.kind, 1);
    // Both ends are included: 114 - 110 + 1 = 5.
    EXPECT_EQ(zoom.value, 5.0f) << "bars 110 to 114";
    EXPECT_EQ(zoom.endBar, 114.0f);
    EXPECT_NE(::GetCapture(), view) << "capture released";
}

// The view's window grabs itself when the loop hands it this message, so
// the picture shows the band in the middle of the drag.
constexpr UINT kGrabNow = WM_USER + 77;
// Holds the window's former procedure for both replacement procedures below. It must be set before
// messages are dispatched, since they pass on to it what they do not handle.
WNDPROC g_staticProc = nullptr;
tidemark::testing::PixelGrid g_midDrag;

LRESULT CALLBACK GrabbingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kGrabNow) {
        g_midDrag = tidemark::testing::GrabWindow(hWnd, true);
        tidemark::testing::SaveWindowPng(hWnd, testing_support::PicturePath("kline_track_band.png"), true);
        return 0;
    }
    return ::CallWindowProcA(g_staticProc, hWnd, message, wParam, lParam);
}

TEST_F(TrackMouseTest, TheBandShowsOverTheViewWhileDragging)
{
    ::UpdateWindow(view);
    // Works off pending messages first, so that the picture taken as reference is not changed by a
    // late repaint.
    tidemark::testing::DrainMessages();
    const tidemark::testing::PixelGrid before = tidemark::testing::GrabWindow(view, true);
    if (before.width == 0)
        GTEST_SKIP() << "no display to grab";
    g_staticProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GrabbingProc)));
    // The order matters: the move brings up the band, the private message takes the picture while
    // it is there, and only then does the release end the loop.
    Move(300, 200, MK_RBUTTON);
    Post(kGrabNow);
    Post(WM_RBUTTONUP);
    const uint8_t plainClick = 1;
    figure.TrackMouse(view, 2, POINT{100, 60}, &plainClick);
    ASSERT_GT(g_midDrag.width, 0);
    // The band runs from the press at (100, 60) to (300, 200), so (200, 60) lies on its top edge,
    // (100, 150) on its left edge and (200, 150) well inside.
    EXPECT_NE(g_midDrag.at(200, 60), before.at(200, 60)) << "top edge of the band";
    EXPECT_NE(g_midDrag.at(100, 150), before.at(100, 150)) << "left edge";
    EXPECT_EQ(g_midDrag.at(200, 150), before.at(200, 150)) << "inside stays as it was";
    const tidemark::testing::PixelGrid after = tidemark::testing::GrabWindow(view, true);
    EXPECT_EQ(after.at(200, 60), before.at(200, 60)) << "the band is gone after the release";
}

TEST_F(TrackMouseTest, LeftDragOfKind17PassesEachStepAndMovesTheAnchor)
{
    Move(X(110), 50, MK_LBUTTON);
    Move(X(110), 50, MK_LBUTTON);  // no movement: no step
    Move(X(106), 50, MK_LBUTTON);
    Move(X(90), 50, MK_LBUTTON | MK_SHIFT);  // another button state: ignored
    Post(WM_LBUTTONUP);
    const uint8_t steps = 17;
    // The four moves yield two steps. Had the anchor stayed at bar 112, the second would have been
    // 100 + 6 = 106 instead of 104.
    EXPECT_EQ(figure.TrackMouse(view, 1, POINT{X(112), 50}, &steps), 0);
    // 112->110 then 110->106 from first bar 100 (this pane leaves the figure where it is).
    EXPECT_EQ(pane.firstBars, (std::vector<int>{102, 104}));
}

TEST_F(TrackMouseTest, EscapeOrNoMovementTakesNothing)
{
    const uint8_t plainClick = 1;
    Move(X(120), 80, MK_RBUTTON);
    ::PostMessage(view, WM_KEYDOWN, VK_ESCAPE, 0);
    Post(WM_RBUTTONUP);  // left in the queue: the loop ended before it
    EXPECT_EQ(figure.TrackMouse(view, 2, POINT{X(110), 50}, &plainClick), 0);
    EXPECT_EQ(figure.GetZoomRecord().kind, 0);

    // No new message is posted: the release left over from the first call ends this one at once,
    // without any movement.
    EXPECT_EQ(figure.TrackMouse(view, 2, POINT{X(110), 50}, &plainClick), 0) << "released where pressed";
    EXPECT_EQ(figure.TrackMouse(nullptr, 2, POINT{X(110), 50}, &plainClick), 0);
}

TEST_F(TrackMouseTest, StretchDragPassesTheHorizontalDistances)
{
    Move(X(110), 50, MK_RBUTTON);
    Move(X(105), 50, MK_RBUTTON);
    Post(WM_RBUTTONUP);
    const uint8_t stretch = 18;
    figure.TrackMouse(view, 2, POINT{X(112), 50}, &stretch);
    // Each distance is the previous x minus the new one, so a drag to the left is positive, and it
    // is measured from the last position, not from the press.
    EXPECT_EQ(pane.distances, (std::vector<int>{X(112) - X(110), X(110) - X(105)}));
    EXPECT_EQ(figure.LastTrackBand().right, 0) << "no band while stretching";
}

// The view records the release the pan sends it.
int g_releases = 0;
// Counts the right-button releases that reach the window procedure and still passes them on.
LRESULT CALLBACK CountingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_RBUTTONUP)
        ++g_releases;
    return ::CallWindowProcA(g_staticProc, hWnd, message, wParam, lParam);
}

TEST_F(TrackMouseTest, InWholeHistoryScalingARightDragStretchesOnceAndEndsWithARelease)
{
    g_staticProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
    // The counter is global and would keep its value from an earlier run of the test.
    g_releases = 0;
    // With this bit already set, the drag is a pan from its first move and needs no left press to
    // start it.
    pane.activeStyle = 0x8000;
    Move(X(110), 50, MK_RBUTTON);
    Move(X(105), 50, MK_RBUTTON);
    Post(WM_RBUTTONUP);
    const uint8_t plainClick = 1;
    EXPECT_EQ(figure.TrackMouse(view, 2, POINT{X(112), 50}, &plainClick), 4) << "the pan takes the gesture";
    // The first step begins the stretch (10) and is passed on (9); later
    // steps go on until the steps are marked reported.
    EXPECT_EQ(pane.stretchActions, (std::vector<int>{10, 9, 9}));
    // The first distance appears twice because the first move makes two calls, begin and step,
    // with the same value; the second move makes one.
    EXPECT_EQ(pane.distances, (std::vector<int>{X(112) - X(110), X(112) - X(110), X(110) - X(105)}));
    EXPECT_EQ(figure.LastTrackBand().right, 0) << "no band while panning";
    EXPECT_TRUE(pane.activeStyle & 0x10000);
    EXPECT_EQ(g_releases, 1) << "the view gets the release to end the pan";
    EXPECT_EQ(figure.GetZoomRecord().kind, 0) << "no interval zoom";
}

TEST_F(TrackMouseTest, ALeftPressDuringARightDragStartsThePan)
{
    Move(X(110), 50, MK_RBUTTON);
    Post(WM_LBUTTONDOWN);
    Move(X(100), 50, MK_RBUTTON);  // left in the queue: the press ended the loop
    const uint8_t plainClick = 1;
    EXPECT_EQ(figure.TrackMouse(view, 2, POINT{X(112), 50}, &plainClick), 4);
    // Here the loop sets the bit itself on the left press; the fixture's pane started with 0.
    EXPECT_TRUE(pane.activeStyle & 0x8000);
    EXPECT_EQ(pane.scrollActions, std::vector<int>{5}) << "the pan begins at the figure's first bar";
    EXPECT_EQ(pane.firstBars, std::vector<int>{figure.FirstBar()});
    // Removes the move still queued from the first call, which the second call would otherwise
    // take as its first step.
    tidemark::testing::DrainMessages();

    // A second press while panning marks the steps reported: the end follows.
    pane.scrollActions.clear();
    // The pan bit is still set from the first call, so this press does not begin a pan again:
    // action 5 is not repeated, and the move after it adds no step.
    Post(WM_LBUTTONDOWN);
    Move(X(100), 50, MK_RBUTTON);
    Post(WM_RBUTTONUP);
    EXPECT_EQ(figure.TrackMouse(view, 2, POINT{X(112), 50}, &plainClick), 4);
    EXPECT_EQ(pane.scrollActions, std::vector<int>{6}) << "the pan's end";
}

}  // namespace
