/*
 * Checks the geometry under the charts: how strips and plot share the outer rectangle, how values
 * and points become pixels and back, font sizes, hit tests and the highlight box. Most conversion
 * tests use EngineOfPlot(), where the plot is the whole rectangle and expected pixels follow from
 * its size alone. The shared font description and the highlight width are static in CChartDrawer,
 * so they outlast a single engine and the order of calls on them matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "draw/figures/MinuteFigure.h"
#include "draw/figures/StdChartDrawer.h"

namespace {

// An engine on a plot of the given height: no strips, outer = plot.
std::unique_ptr<CStdChartDrawer> EngineOfPlot(int width, int height)
{
    auto engine = std::make_unique<CStdChartDrawer>(nullptr);
    engine->SetStyle(0);
    engine->SetAxisStrips(0, 0, 0, 0);
    RECT r{0, 0, width, height};
    engine->SetRect(&r);
    return engine;
}

TEST(ChartDrawerTest, LayoutPutsStripsAroundThePlot)
{
    CStdChartDrawer engine(nullptr);
    engine.SetStyle(CHART_LEFT_STRIP | CHART_TOP_STRIP | CHART_RIGHT_STRIP | CHART_BOTTOM_STRIP);
    engine.SetAxisStrips(66, 20, 50, 23);
    RECT r{10, 5, 510, 305};
    engine.SetRect(&r);
    RECT plot{};
    engine.GetPlotRect(&plot);
    // Each strip is taken off its side of the outer rectangle: 10 + 66 = 76, 5 + 20 = 25, 510 - 50
    // = 460 and 305 - 23 = 282.
    EXPECT_EQ(plot.left, 76);
    EXPECT_EQ(plot.top, 25);
    EXPECT_EQ(plot.right, 460);
    EXPECT_EQ(plot.bottom, 282);
    RECT strip{};
    engine.GetAxisRect(&strip, CHART_RIGHT_STRIP | CHART_LEFT_STRIP);
    EXPECT_EQ(strip.left, 10) << "left wins over right";
    EXPECT_EQ(strip.right, 76);
    engine.GetAxisRect(&strip, CHART_BOTTOM_STRIP);
    EXPECT_EQ(strip.top, 282);
    EXPECT_EQ(strip.bottom, 305);
    engine.GetAxisRect(&strip, 0);
    EXPECT_TRUE(strip.left == 0 && strip.right == 0 && strip.top == 0 && strip.bottom == 0);
    RECT title{};
    engine.GetTitleRect(&title);
    // The title lies in the top strip, from the plot's left edge on, one pixel inside: 76 + 1
    // across, 5 + 1 to 25 - 1 down.
    EXPECT_EQ(title.left, 77);
    EXPECT_EQ(title.top, 6);
    EXPECT_EQ(title.bottom, 24);
}

TEST(ChartDrawerTest, DefaultStyleGivesLeftAndRightStrips)
{
    CStdChartDrawer engine(nullptr);
    // The indices go left, top, right, bottom. Nothing is set beforehand, so these are the
    // constructor's values.
    EXPECT_EQ(engine.StripSize(0), 66);
    EXPECT_EQ(engine.StripSize(1), 0);
    EXPECT_EQ(engine.StripSize(2), 50);
    EXPECT_EQ(engine.StripSize(3), 0);
}

// One conversion; expected counts pixels upwards from the plot's bottom, not screen rows.
struct ScaleCase {
    int mode;
    double lo, hi, v;
    int expected;
};

TEST(ChartDrawerTest, ValueToPixelInEachAxisMode)
{
    const ScaleCase cases[] = {
        {0, 10, 20, 10, 0},
        {0, 10, 20, 20, 300},
        {0, 10, 20, 15, 150},
        {0, 10, 20, 25, 450},  // no clamping
        {0, 10, 20, 5, -150},
        {AXIS_MODE_LOG10, 1, 100, 1, 0},
        {AXIS_MODE_LOG10, 1, 100, 100, 300},
        {AXIS_MODE_LOG10, 1, 100, 10, 150},
        {AXIS_MODE_LN, 1, std::exp(2.0), std::exp(1.0), 150},
        {AXIS_MODE_LN, 1, std::exp(2.0), std::exp(2.0), 300},
        // No range known: h × v + 0.5.
        {0, 2147483647.0, 2147483647.0, 0.5, 150},
        // A range of one value: offsets from it.
        {0, 10, 10, 11, 300},
        {AXIS_MODE_LOG10, 10, 10, 100, 300},
    };
    for (const ScaleCase& c : cases) {
        auto engine = EngineOfPlot(400, 300);
        engine->SetAxisMode(c.mode);
        // With a height of 300, a linear 15 in 10..20 gives 5 / 10 x 300 = 150, and 10 in 1..100
        // is one of two decades, also 150. For a range of one value the offset is multiplied by
        // the height: 11 - 10 = 1 gives 300, and so does log 100 - log 10 = 1.
        engine->SetValueScale(c.lo, c.hi, -1.0, -1.0, -1, -1, -1);
        EXPECT_EQ(engine->ValueToPixel(c.v), c.expected) << "mode " << c.mode << " v " << c.v;
    }
}

TEST(ChartDrawerTest, FontHeightFollowsThePlotsShorterSide)
{
    struct {
        int w, h, kind, height, weight;
    } cases[] = {
        {400, 300, 0, -20, 700},
        {400, 150, 0, -15, 700},
        {1000, 600, 1, -30, 700},
        {1000, 600, 3, -24, 500},
        {400, 300, 5, -15, 500},
    };
    for (const auto& c : cases) {
        // Halving the plot height from 300 to 150 takes kind 0 from 20 to 15 and not to 10, so the
        // size does not shrink in proportion. A negative height is GDI's way of giving the
        // character height without the internal leading.
        auto engine = EngineOfPlot(c.w, c.h);
        EXPECT_EQ(engine->GetFontHeight(c.kind), c.height) << c.w << "x" << c.h << " kind " << c.kind;
        // GetFontHeight also leaves its result in the shared LOGFONT, which the next call
        // overwrites, so it is read at once.
        EXPECT_EQ(CChartDrawer::SharedLogFont().lfHeight, c.height);
        EXPECT_EQ(CChartDrawer::SharedLogFont().lfWeight, c.weight);
    }
}

TEST(ChartDrawerTest, PointToPixelKeepsYInsideThePlot)
{
    auto engine = EngineOfPlot(200, 100);
    // 200 by 100 data units on 200 by 100 pixels: one unit is one pixel, and only the direction of
    // y turns. So y 40 lands on 100 - 40 = 60.
    engine->SetDataRange(0, 0, 200, 100);
    engine->SetRect(&engine->OuterRect());
    POINT p{};
    engine->PointToPixel(&p, 50, 40);
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 60);
    engine->PointToPixel(&p, 50, 100);
    EXPECT_EQ(p.y, 1) << "at the data end: plot top + 1";
    engine->PointToPixel(&p, 50, 0);
    EXPECT_EQ(p.y, 99) << "at the origin: plot bottom - 1";
    float x = 0, y = 0;
    POINT q{30, 70};
    // The way back turns y again: 100 - 70 = 30.
    engine->PixelToPoint(&q, &x, &y);
    EXPECT_FLOAT_EQ(x, 30);
    EXPECT_FLOAT_EQ(y, 30);
}

// The segment test uses the segment itself: a line rising on the screen
// from (0, 100) to (100, 0) is hit along its own diagonal, not the box's
// other one.
TEST(ChartDrawerTest, SegmentHitFollowsARisingSegment)
{
    CStdChartDrawer engine(nullptr);
    struct {
        RECT seg;
        POINT pt;
        int expected;
    } cases[] = {
        {{0, 100, 100, 0}, {50, 50}, HIT_YES},
        {{0, 100, 100, 0}, {20, 80}, HIT_YES},
        {{0, 100, 100, 0}, {20, 20}, HIT_MISS},  // on the other diagonal only
        {{0, 100, 100, 0}, {80, 80}, HIT_MISS},
        {{0, 0, 100, 100}, {20, 20}, HIT_YES},
        {{0, 0, 100, 100}, {20, 80}, HIT_MISS},
        {{0, 100, 100, 0}, {1, 99}, HIT_YES},    // near an end
        {{50, 10, 50, 60}, {50, 30}, HIT_YES},   // vertical, between the ends
        {{50, 10, 50, 60}, {50, 62}, HIT_MISS},  // 2 px past an end
        {{50, 10, 50, 60}, {51, 30}, HIT_MISS},
    };
    for (const auto& c : cases) {
        RECT rc = c.seg;
        // The qualified name calls the base class version even if a derived class overrides it.
        // The test runs on a copy of the segment, so the message prints the case as it was
        // written.
        EXPECT_EQ(engine.CChartDrawer::HitTest(0, &c.pt, &rc, 0), c.expected)
            << c.seg.left << "," << c.seg.top << "-" << c.seg.right << "," << c.seg.bottom << " at " << c.pt.x
            << "," << c.pt.y;
    }
    RECT rc{0, 0, 10, 10};
    POINT far{500, 500};
    // With 0x10 the answer is HIT_STOP although the point is far outside the box.
    EXPECT_EQ(engine.CChartDrawer::HitTest(0x10, &far, &rc, 0), HIT_STOP);
    // Left and right, and top and bottom, are the wrong way round here; put in order the box is 0
    // to 10 and holds (5, 5).
    rc = RECT{10, 10, 0, 0};
    POINT inside{5, 5};
    EXPECT_EQ(engine.CChartDrawer::HitTest(0x200, &inside, &rc, 0), HIT_YES) << "box test on the normalised box";
}

TEST(ChartDrawerTest, MarkersAndHighlight)
{
    const int32_t values[] = {NO_DATA_HIGH, NO_DATA_LOW, 0, 1234};
    EXPECT_FALSE(CChartDrawer::IsValidPrice(&values[0]));
    EXPECT_FALSE(CChartDrawer::IsValidPrice(&values[1]));
    EXPECT_TRUE(CChartDrawer::IsValidPrice(&values[2]));
    // A float cannot hold 2147483647; the nearest is 2147483648, and it counts as valid. The low
    // value is exact in a float and is refused.
    const float big = 2147483648.0f;
    const float low = -2147483648.0f;
    EXPECT_TRUE(CChartDrawer::IsValidFloat(&big));
    EXPECT_FALSE(CChartDrawer::IsValidFloat(&low));

    CStdChartDrawer engine(nullptr);
    CChartDrawer::SetHighlightWidth(40);
    engine.SetSelectRect(5, 1, 20, 18, 1);
    RECT out{};
    engine.GetHighlightRect(&out);
    EXPECT_EQ(out.right, 0) << "type 1 takes nothing while no highlight shows";
    engine.SetSelectRect(5, 1, 20, 18, 0);
    engine.GetHighlightRect(&out);
    EXPECT_EQ(out.left, 5);
    // The width comes from the shared setting, not from the rectangle passed in: 5 + 40 = 45,
    // although its right edge was 20.
    EXPECT_EQ(out.right, 45);
    engine.ClearHighlight();
    engine.GetHighlightRect(&out);
    EXPECT_EQ(out.right, 0);
    // The width is static, so it is set back to 0 to keep it from reaching later tests.
    CChartDrawer::SetHighlightWidth(0);
}

}  // namespace
