/*
 * Checks CRectTracker: which part a point hits, how dragging changes the rectangle, which cursor
 * it picks and what it draws. Tracking runs its own message loop until the button is released or
 * Esc is pressed, so the tests post the whole drag to the window's queue first and then call Track
 * with the point of the press. Results are read from m_rect and from the changes a subclass
 * records. Hit testing and drawing need no window of their own and use separate fixtures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/RectTracker.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "tests/platform/controls/ControlsTestSupport.h"

using namespace controls_test;

namespace {

// A tracker that counts its changes, with the cursors a screen-capture
// selection uses (the middle a hand).
class CCountingTracker : public CRectTracker {
public:
    std::vector<CRect> changes;
    CCountingTracker(LPCRECT rect, UINT style) : CRectTracker(rect, style)
    {
        // The cursor table is shared by all trackers, so this change outlasts the object unless
        // the destructor puts the standard cursor back.
        s_cursors[hitMiddle] = ::LoadCursorA(nullptr, IDC_HAND);
    }
    ~CCountingTracker() override { s_cursors[hitMiddle] = ::LoadCursorA(nullptr, IDC_SIZEALL); }
    // What is stored is the rectangle handed over as the old one, from before the change; the new
    // one is in m_rect.
    void OnChangedRect(const CRect& rectOld) override { changes.push_back(rectOld); }
};

class RectTrackerTest : public ControlsTest {
protected:
    CRecorderWnd wnd;
    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(wnd.CreateFrame(300, 200));
    }
    void TearDown() override
    {
        // The window is destroyed before the base class cleans up, in the reverse of the order in
        // SetUp.
        wnd.DestroyWindow();
        ControlsTest::TearDown();
    }
    // The mouse the track will read, queued before it starts.
    void QueueDrag(std::initializer_list<CPoint> moves, CPoint release)
    {
        // Posted messages keep their order, so the moves are read before the release that ends the
        // track. The points are client coordinates, packed as the system packs them for mouse
        // messages.
        for (CPoint pt : moves)
            wnd.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        wnd.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(release.x, release.y));
    }
};

struct HitCase {
    const char* name;
    UINT style;
    CPoint point;
    int hit;
};

// Hit testing is plain arithmetic on the rectangle and the point, so no window or message queue is
// set up.
class RectTrackerHitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(RectTrackerHitTest, ThePartUnderThePoint)
{
    const CRect rect(50, 50, 150, 130);
    CRectTracker tracker(&rect, GetParam().style);
    EXPECT_EQ(tracker.HitTest(GetParam().point), GetParam().hit);
}

// The rectangle spans (50, 50) to (150, 130). The point (51, 51) is a handle with resizeInside but
// the middle with no resize style, while (45, 45) lies outside the rectangle and still hits a
// handle with resizeOutside.
INSTANTIATE_TEST_SUITE_P(
    Parts, RectTrackerHitTest,
    ::testing::Values(HitCase{"InsideTopLeftHandle", CRectTracker::solidLine | CRectTracker::resizeInside, {51, 51}, CRectTracker::hitTopLeft},
                      HitCase{"InsideBottomRightHandle", CRectTracker::solidLine | CRectTracker::resizeInside, {148, 128}, CRectTracker::hitBottomRight},
                      HitCase{"TopSideHandle", CRectTracker::solidLine | CRectTracker::resizeInside, {100, 51}, CRectTracker::hitTop},
                      HitCase{"RightSideHandle", CRectTracker::solidLine | CRectTracker::resizeInside, {148, 90}, CRectTracker::hitRight},
                      HitCase{"Middle", CRectTracker::solidLine | CRectTracker::resizeInside, {100, 90}, CRectTracker::hitMiddle},
                      HitCase{"Outside", CRectTracker::solidLine | CRectTracker::resizeInside, {10, 10}, CRectTracker::hitNothing},
                      HitCase{"OutsideHandle", CRectTracker::solidLine | CRectTracker::resizeOutside, {45, 45}, CRectTracker::hitTopLeft},
                      HitCase{"NoHandlesWithoutResize", CRectTracker::solidLine, {51, 51}, CRectTracker::hitMiddle}),
    [](const ::testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

TEST_F(RectTrackerTest, TrackMovesAndResizesByThePartPressed)
{
    const CRect rect(50, 50, 150, 130);
    CCountingTracker tracker(&rect, CRectTracker::solidLine | CRectTracker::resizeInside);

    // The middle moves the whole rectangle.
    QueueDrag({{110, 95}, {120, 110}}, {120, 110});
    // The press at (100, 90) and the last move to (120, 110) differ by (20, 20), so (50, 50, 150,
    // 130) becomes (70, 70, 170, 150). The release at the same point adds no further change.
    EXPECT_TRUE(tracker.Track(&wnd, CPoint(100, 90)));
    EXPECT_EQ(tracker.m_rect, CRect(70, 70, 170, 150));
    EXPECT_EQ(tracker.changes.size(), 2u) << "one notice per change";

    // The bottom-right handle moves that corner only.
    QueueDrag({{200, 180}}, {200, 180});
    // The press is 2 pixels short of the corner at (170, 150) in both directions, and that gap is
    // kept: the mouse at (200, 180) puts the corner at (202, 182).
    EXPECT_TRUE(tracker.Track(&wnd, CPoint(168, 148)));
    EXPECT_EQ(tracker.m_rect.TopLeft(), CPoint(70, 70));
    EXPECT_EQ(tracker.m_rect.BottomRight(), CPoint(202, 182)) << "the corner keeps its distance to the press";

    // Without inversion the corner stops short of the opposite one.
    QueueDrag({{20, 20}}, {20, 20});
    // The corner now sits at (202, 182), so this press takes the same handle again. The mouse goes
    // to (20, 20), beyond the fixed corner at (70, 70), which makes the minimum size take effect.
    tracker.Track(&wnd, CPoint(200, 180), FALSE);
    EXPECT_GE(tracker.m_rect.Width(), tracker.m_sizeMin.cx);
    EXPECT_GE(tracker.m_rect.Height(), tracker.m_sizeMin.cy);
    EXPECT_EQ(tracker.m_rect.TopLeft(), CPoint(70, 70));

    // With it the rectangle turns over; its handles say what they now are.
    tracker.m_rect = CRect(70, 70, 170, 150);
    QueueDrag({{20, 20}}, {20, 20});
    EXPECT_TRUE(tracker.Track(&wnd, CPoint(168, 148), TRUE));
    EXPECT_LT(tracker.m_rect.Width(), 0);
    // With width and height negative, the handle that began as bottom right is now at the top left
    // on screen, and NormalizeHit translates accordingly.
    EXPECT_EQ(tracker.NormalizeHit(CRectTracker::hitBottomRight), CRectTracker::hitTopLeft);
    EXPECT_EQ(::GetCapture(), nullptr) << "the mouse is let go";
}

TEST_F(RectTrackerTest, EscapeCancelsAndPutsTheRectangleBack)
{
    const CRect rect(50, 50, 150, 130);
    CCountingTracker tracker(&rect, CRectTracker::solidLine | CRectTracker::resizeInside);
    // The move shifts the rectangle by (30, 30) to (80, 80, 180, 160) before Esc arrives, so there
    // is something to undo.
    wnd.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(130, 120));
    wnd.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(tracker.Track(&wnd, CPoint(100, 90)));
    EXPECT_EQ(tracker.m_rect, rect);
    // Must hold before back() is called, which is undefined on an empty vector.
    ASSERT_FALSE(tracker.changes.empty());
    EXPECT_EQ(tracker.changes.back(), CRect(80, 80, 180, 160)) << "the last notice undoes the move";
}

TEST_F(RectTrackerTest, ARubberBandIsDraggedOutFromThePress)
{
    CRectTracker tracker;
    QueueDrag({{40, 30}, {80, 60}}, {80, 60});
    EXPECT_TRUE(tracker.TrackRubberBand(&wnd, CPoint(20, 20)));
    EXPECT_EQ(tracker.m_rect, CRect(20, 20, 80, 60));
    // Dragged up and left it is inverted; the caller normalises it.
    QueueDrag({{5, 8}}, {5, 8});
    EXPECT_TRUE(tracker.TrackRubberBand(&wnd, CPoint(20, 20)));
    // The drag from (20, 20) to (5, 8) leaves right and bottom smaller than left and top;
    // normalising swaps them to give (5, 8, 20, 20).
    tracker.m_rect.NormalizeRect();
    EXPECT_EQ(tracker.m_rect, CRect(5, 8, 20, 20));
}

TEST_F(RectTrackerTest, TheCursorOfThePartUnderTheMouse)
{
    const CRect rect(50, 50, 150, 130);
    CCountingTracker tracker(&rect, CRectTracker::solidLine | CRectTracker::resizeInside);
    wnd.ShowWindow(SW_SHOWNA);
    // SetCursor is given no point and goes by where the mouse is, so the mouse is moved and its
    // messages drained before each new position is checked.
    tidemark::testing::MouseMove(wnd.m_hWnd, POINT{100, 90});
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    ASSERT_TRUE(tracker.SetCursor(&wnd, HTCLIENT));
    EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, IDC_HAND)) << "the subclass's cursor for the middle";
    tidemark::testing::MouseMove(wnd.m_hWnd, POINT{51, 51});
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    ASSERT_TRUE(tracker.SetCursor(&wnd, HTCLIENT));
    // The top-left handle resizes along the diagonal, hence the northwest-southeast arrow.
    // Comparing handles works because loading a system cursor again returns the same shared
    // handle.
    EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, IDC_SIZENWSE));
    tidemark::testing::MouseMove(wnd.m_hWnd, POINT{10, 10});
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_FALSE(tracker.SetCursor(&wnd, HTCLIENT)) << "away from the tracker the window chooses";
    EXPECT_FALSE(tracker.SetCursor(&wnd, HTCAPTION));
}

TEST(RectTrackerDrawTest, BorderAndHandlesAreDrawnWhereTheyAre)
{
    // This test has no fixture to prepare the GUI, so it does so itself before creating the
    // drawing surface.
    controls_test::EnsureGui();
    tidemark::testing::ScratchDC scratch(200, 160);
    const CRect rect(40, 30, 160, 130);
    CRectTracker tracker(&rect, CRectTracker::solidLine | CRectTracker::resizeInside);
    tracker.Draw(CDC::FromHandle(scratch.dc()));
    const tidemark::testing::PixelGrid picture = scratch.Pixels();
    const COLORREF black = RGB(0, 0, 0);
    const COLORREF white = RGB(255, 255, 255);
    EXPECT_EQ(picture.at(100, 30), black) << "the top border";
    EXPECT_EQ(picture.at(40, 80), black) << "the left border";
    // Three pixels in from both edges, where the one-pixel border does not reach, so black here
    // can come only from the handle.
    EXPECT_EQ(picture.at(43, 33), black) << "inside the top-left handle";
    // Right and bottom are exclusive in a CRect, so the last pixel inside is (159, 129) and this
    // point lies two pixels further in.
    EXPECT_EQ(picture.at(157, 127), black) << "inside the bottom-right handle";
    EXPECT_EQ(picture.at(100, 33), black) << "the top side's handle";
    EXPECT_EQ(picture.at(70, 33), white) << "the border between handles is one pixel";
    EXPECT_EQ(picture.at(100, 80), white) << "the inside is left alone";
    EXPECT_EQ(picture.at(20, 20), white) << "the outside too";
}

}  // namespace
