/*
 * Paints single bar shapes straight through CStdChartDrawer onto a 100 x 100 bitmap and reads back
 * pixels that tell the shapes apart. The fixture opens the drawing in its constructor and ends it
 * in its destructor, so each test only draws and looks. Tower bars and close lines carry a
 * BarShapeState from one call to the next, so those calls must come in bar order with the same
 * state object.
 */
#include <gtest/gtest.h>

#include "draw/figures/StdChartDrawer.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/testing/Pixels.h"

namespace {

namespace tt = tidemark::testing;

constexpr COLORREF kBack = RGB(0, 0, 0);
constexpr COLORREF kUp = RGB(255, 0, 0);
constexpr COLORREF kDown = RGB(0, 255, 0);

class BarShapesTest : public ::testing::Test {
protected:
    BarShapesTest() : scratch(100, 100, kBack), up(PS_SOLID, 1, kUp), down(PS_SOLID, 1, kDown)
    {
        // No style bits and no strips: the plot fills the bitmap, and chart coordinates equal
        // pixel coordinates.
        engine.SetStyle(0);
        engine.SetAxisStrips(0, 0, 0, 0);
        RECT r{0, 0, 100, 100};
        engine.SetRect(&r);
        engine.BeginDraw(CDC::FromHandle(scratch.dc()));
    }
    // The destructor body runs before the members are destroyed, so the bitmap and the pens still
    // exist when the drawing ends.
    ~BarShapesTest() override { engine.EndDraw(); }
    COLORREF At(int x, int y) const { return scratch.Pixel(x, y); }

    CStdChartDrawer engine{nullptr};
    tt::ScratchDC scratch;
    CPen up, down;
};

TEST_F(BarShapesTest, UsBarTicksMarkOpenLeftAndCloseRight)
{
    const RECT body{10, 30, 20, 60};
    engine.DrawUSBar(TRUE, 15, 20, 70, body, &up, &down);
    EXPECT_EQ(At(15, 25), kUp) << "the high-low line";
    EXPECT_EQ(At(18, 30), kUp) << "rising: the close tick right at the top";
    EXPECT_EQ(At(12, 60), kUp) << "rising: the open tick left at the bottom";
    // The close tick must not reach across to the left: at the top only the right half is drawn.
    EXPECT_EQ(At(12, 30), kBack);
    const RECT body2{40, 30, 50, 60};
    engine.DrawUSBar(FALSE, 45, 20, 70, body2, &up, &down);
    EXPECT_EQ(At(42, 30), kDown) << "falling: the open tick left at the top";
    EXPECT_EQ(At(48, 60), kDown) << "falling: the close tick right at the bottom";
}

TEST_F(BarShapesTest, TowerBoxesFollowTheRunAndTurnOnABreak)
{
    CStdChartDrawer::BarShapeState state;
    engine.DrawTowerBar(state, TRUE, RECT{10, 50, 16, 60}, &up, &down);
    EXPECT_EQ(scratch.Pixels().Count(kBack), 100 * 100) << "the first bar only starts the tower";
    engine.DrawTowerBar(state, TRUE, RECT{20, 40, 26, 50}, &up, &down);
    EXPECT_EQ(At(20, 45), kUp) << "a rise after a rise: an up box";
    // A fall below the last box breaks it: the rest of the box up, the break down.
    engine.DrawTowerBar(state, FALSE, RECT{30, 45, 36, 70}, &up, &down);
    // The last box spans y 40 to 50 and this bar 45 to 70, so y 45 lies inside the old box and y
    // 60 below it.
    EXPECT_EQ(At(30, 45), kUp);
    EXPECT_EQ(At(30, 60), kDown);
    EXPECT_EQ(state.towerDirection, 0);
    // A rise exactly to the top of the last box draws nothing and keeps the state.
    const tt::PixelGrid before = scratch.Pixels();
    // The top is read from the state, so the bar meets the limit exactly whatever the earlier
    // calls left there.
    engine.DrawTowerBar(state, TRUE, RECT{40, state.towerTop, 46, 70}, &up, &down);
    EXPECT_EQ(scratch.Pixels(), before);
    EXPECT_EQ(state.towerDirection, 0);
    // A fall continuing the run is boxed in the fall colour.
    engine.DrawTowerBar(state, FALSE, RECT{50, 72, 56, 80}, &up, &down);
    EXPECT_EQ(At(50, 76), kDown);
}

TEST_F(BarShapesTest, CloseLineJoinsTheCloses)
{
    CStdChartDrawer::BarShapeState state;
    // A rising bar closes at its body's top, (10, 40), a falling one at its bottom, (30, 60); (20,
    // 50) is halfway between.
    engine.DrawCloseLine(state, TRUE, 10, RECT{8, 40, 12, 60}, &up, &down);
    engine.DrawCloseLine(state, FALSE, 30, RECT{28, 40, 32, 60}, &up, &down);
    EXPECT_EQ(At(20, 50), kDown) << "from the rising close (top) to the falling close (bottom)";
    EXPECT_EQ(state.close.x, 30);
    EXPECT_EQ(state.close.y, 60);
}

TEST_F(BarShapesTest, PointAndFigureColumns)
{
    // The box width, 24 - 16 = 8, is also its height: the first cross covers y 10 to 18, with its
    // centre at (20, 14).
    engine.DrawXOColumn(TRUE, 20, 10, 40, RECT{16, 0, 24, 0}, &up, &down);
    EXPECT_EQ(At(20, 14), kUp) << "the centre of the first cross";
    EXPECT_EQ(At(16, 10), kUp) << "its corner";
    engine.DrawXOColumn(FALSE, 60, 10, 40, RECT{60, 0, 61, 0}, &up, &down);
    EXPECT_EQ(At(60, 25), kDown) << "a one-pixel box is a plain line";
}

}  // namespace
