/*
 * Paints indicator lines, sticks and marks into an off-screen bitmap and probes its pixels for
 * place and colour. The fixture sets the chart engine so that a value v stands at y = 50 - 10v,
 * which lets the probes be worked out by hand. Paint turns a list of values into an
 * IndicatorLinePaint, draws it between BeginDraw and EndDraw and returns the pixels, and CountIn
 * counts a colour over whole columns. The last test skips Paint and draws an integer line against
 * bounds of its own.
 */
#include <gtest/gtest.h>

#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/MinuteFigure.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

constexpr COLORREF kBackground = RGB(0, 0, 0);
constexpr COLORREF kLine = RGB(255, 255, 255);
constexpr COLORREF kUp = RGB(255, 0, 0);
constexpr COLORREF kDown = RGB(0, 255, 0);
constexpr COLORREF kUpFill = RGB(128, 0, 0);
constexpr COLORREF kDownFill = RGB(0, 128, 0);
const double kGap = 2147483647.0;

CColorItem Item(COLORREF color, int penStyle = 0)
{
    CColorItem item;
    item.m_crColor = color;
    item.m_nPenStyle = penStyle;
    item.m_nPenWidth = 1;
    return item;
}

// A figure whose bars alternate: even bars fall, odd bars rise.
class AlternatingFigure : public CQKMinuteFigure {
public:
    explicit AlternatingFigure(const RECT& r) : CQKMinuteFigure(&r, 0, 0, 0, 0) {}
    // With the default slots bars 1 and 3 rise while bars 0 and 2 fall, whatever their values are.
    BOOL IsUpBar(int index) const override { return index % 2 == 1; }
};

// Plot {0, 0, 200, 100}, values -5..5 (level 10 (v + 5)), one data unit a
// pixel; bars at x 20, 60, 100, 140 unless given.
class IndicatorLineTest : public ::testing::Test {
protected:
    IndicatorLineTest() : figure(RECT{0, 0, 200, 100}), scratch(200, 100, kBackground)
    {
        CStdChartDrawer& e = *figure.GetEngine();
        e.SetStyle(0);
        // Zero strips leave the whole rectangle to the plot, so the probes need no offset for axes
        // or titles.
        e.SetAxisStrips(0, 0, 0, 0);
        e.SetDataRange(0, 0, 200, 100);
        RECT r{0, 0, 200, 100};
        e.SetRect(&r);
        e.SetValueScale(-5, 5, -1.0, -1.0, -1, -1, -1);
        slots = {{20, 0}, {60, 0}, {100, 0}, {140, 0}};
    }

    tt::PixelGrid Paint(uint32_t flags, std::vector<double> values, float width = 1.0f, int lineStyle = 0)
    {
        std::vector<CalcValue> series;
        for (double v : values)
            series.emplace_back(v);
        CColorItem line = Item(kLine, lineStyle);
        // The addresses of series and line go into p and both are locals, so the drawing has to be
        // over before this method returns.
        IndicatorLinePaint p;
        p.flags = flags;
        p.positions = slots.data();
        p.visibleCount = static_cast<int>(slots.size());
        p.values = series.data();
        p.count = static_cast<int>(series.size());
        p.barWidth = width;
        p.line = &line;
        p.upLine = &up;
        p.downLine = &down;
        p.upFill = &upFill;
        p.downFill = &downFill;
        CStdChartDrawer& e = *figure.GetEngine();
        e.BeginDraw(CDC::FromHandle(scratch.dc()));
        e.DrawIndicatorLine(p);
        e.EndDraw();
        tt::SavePng(scratch.dc(), testing_support::PicturePath("line.png"));
        return scratch.Pixels();
    }

    static int CountIn(const tt::PixelGrid& px, COLORREF c, int x0, int x1)
    {
        int n = 0;
        for (int y = 0; y < px.height; ++y)
            for (int x = x0; x <= x1; ++x)
                n += px.at(x, y) == c;
        return n;
    }

    AlternatingFigure figure;
    tt::ScratchDC scratch;
    std::vector<BarSlot> slots;
    CColorItem up = Item(kUp), down = Item(kDown), upFill = Item(kUpFill), downFill = Item(kDownFill);
};

TEST_F(IndicatorLineTest, PlainLineBreaksAtAGap)
{
    // The gap at x 60 takes away the segments on both sides of it, and column 99 is the last
    // before the bar at x 100. From there 3 (y 20) runs to 4 (y 10), which puts y 15 at the
    // midpoint x 120.
    const tt::PixelGrid px = Paint(0, {1, kGap, 3, 4});
    EXPECT_EQ(CountIn(px, kLine, 0, 99), 0) << "no segment into or out of the gap";
    EXPECT_EQ(px.at(120, 15), kLine) << "the segment from the third bar to the fourth";
}

TEST_F(IndicatorLineTest, NotDrawnLinePaintsNothingNotEvenItsZeroLine)
{
    const tt::PixelGrid px = Paint(LINE_NOTDRAW | LINE_ZERO, {1, 2, 3, 4});
    EXPECT_EQ(px.Count(kBackground), 200 * 100);
}

TEST_F(IndicatorLineTest, ZeroLineAcrossThePlot)
{
    const tt::PixelGrid px = Paint(LINE_ZERO, {1, 2, 3, 4});
    // Zero stands at y 50. Both probes lie outside the bars (20 to 140), so a line that merely
    // joined the bars would miss them.
    EXPECT_EQ(px.at(5, 50), kLine);
    EXPECT_EQ(px.at(195, 50), kLine);
}

TEST_F(IndicatorLineTest, CrossDotsMarkEveryValidPoint)
{
    // The value 1 at x 20 stands at y 40: (23, 40) tests the right arm of its mark and (20, 36)
    // the upper one. Likewise 4 stands at y 10 and is probed at y 6.
    const tt::PixelGrid px = Paint(LINE_CROSSDOT, {1, kGap, 3, 4});
    struct {
        int x, y;
        COLORREF c;
    } probes[] = {{23, 40, kLine}, {20, 36, kLine}, {103, 20, kLine}, {140, 6, kLine}};
    for (const auto& p : probes)
        EXPECT_EQ(px.at(p.x, p.y), p.c) << p.x << "," << p.y;
    EXPECT_EQ(CountIn(px, kLine, 50, 70), 0) << "no mark at the gap";
    EXPECT_EQ(px.at(80, 30), kBackground) << "marks are not joined";
}

TEST_F(IndicatorLineTest, ColourSticksFollowTheSign)
{
    const tt::PixelGrid px = Paint(LINE_COLORSTICK, {2, -1, 0, 1});
    EXPECT_EQ(px.at(20, 40), kUp) << "2 rises from zero";
    EXPECT_EQ(px.at(60, 55), kDown) << "-1 falls below zero";
    EXPECT_EQ(px.at(140, 45), kUp) << "back up after the 0 (which counts as up)";
}

TEST_F(IndicatorLineTest, VolumeSticksFollowTheBarsNotTheSign)
{
    // Width 10: boxes from x - 5 to x + 5; bar 0 falls, bar 1 rises.
    const tt::PixelGrid px = Paint(LINE_VOLSTICK, {3, 3, -2, 2}, 10.0f);
    // 3 reaches from y 50 up to y 20 and -2 down to y 70, so the probes at y 35 and y 60 are
    // inside the boxes, and x 18 is past the outline at x 15.
    EXPECT_EQ(px.at(18, 35), kDownFill) << "bar 0 fell";
    EXPECT_EQ(px.at(58, 35), kUpFill) << "bar 1 rose";
    EXPECT_EQ(px.at(98, 60), kDownFill) << "a negative value of a falling bar";
    EXPECT_EQ(px.at(15, 35), kDown) << "outlined in the line colour of its state";
}

TEST_F(IndicatorLineTest, BoxPenStyleDrawsColourSticksAsBoxes)
{
    const tt::PixelGrid thin = Paint(LINE_COLORSTICK, {3, 3, 3, 3}, 10.0f);
    EXPECT_EQ(thin.at(18, 35), kBackground) << "a thin stick leaves the bar's sides empty";
    const tt::PixelGrid boxes = Paint(LINE_COLORSTICK, {3, 3, 3, 3}, 10.0f, PEN_STYLE_BOXES);
    // Bar 0 falls, yet its box takes the rising fill: colour sticks go by the sign of the value
    // even as boxes.
    EXPECT_EQ(boxes.at(18, 35), kUpFill) << "pen style -100 fills boxes";
}

TEST_F(IndicatorLineTest, BarsOnOnePixelColumnArePaintedOnce)
{
    // The first three positions share pixel column 20. Their two -2 values would run below zero in
    // the falling colour, so a pixel of that colour would betray a later bar.
    slots = {{20, 0}, {20.2f, 0}, {20.4f, 0}, {60, 0}};
    const tt::PixelGrid px = Paint(LINE_COLORSTICK, {2, -2, -2, 1});
    EXPECT_EQ(CountIn(px, kDown, 0, 200), 0) << "only the first bar of the column shows";
    EXPECT_EQ(px.at(20, 40), kUp);
}

TEST_F(IndicatorLineTest, SelectedLineCarriesSpacedMarks)
{
    figure.GetEngine()->m_nSelectedLine = 0;
    slots.clear();
    std::vector<double> values;
    for (int i = 0; i < 40; ++i) {
        // With the value 0 throughout, the line stays on y 50 and cannot be mistaken for a mark on
        // the probed row 47.
        slots.push_back(BarSlot{static_cast<float>(2 + i * 5), 0});
        values.push_back(0.0);
    }
    const tt::PixelGrid px = Paint(0, values);
    figure.GetEngine()->m_nSelectedLine = -1;
    // Inverted squares turn the black background white around x, at most
    // one per 20 pixels and none in the first tenth.
    std::vector<int> marks;  // the centre of each square
    // A mark's left edge is a white pixel with a non-white one before it; adding 3 leads from the
    // edge to the centre.
    for (int x = 1; x < 200; ++x)
        if (px.at(x, 47) == kLine && px.at(x - 1, 47) != kLine)
            marks.push_back(x + 3);
    ASSERT_GE(marks.size(), 3u) << tt::Sketch(px, RECT{0, 40, 80, 60}, kBackground);
    EXPECT_GT(marks.front(), 20);
    for (size_t k = 1; k < marks.size(); ++k)
        EXPECT_GT(marks[k] - marks[k - 1], 20) << tt::Sketch(px, RECT{0, 40, 80, 60}, kBackground);
}

TEST_F(IndicatorLineTest, IntegerLineBetweenItsBoundsBreaksAtGapsAndRunsToTheEdge)
{
    // Bounds 0..100 on the 100-pixel plot: value v stands at y = 100 - v.
    const IntValueRecord records[] = {{20, 0}, {40, 0}, {2147483647, 0}, {60, 0}};
    CColorItem line = Item(kLine);
    CStdChartDrawer& e = *figure.GetEngine();
    e.BeginDraw(CDC::FromHandle(scratch.dc()));
    e.DrawIntValueLine(INT_LINE_EXTEND, slots.data(), records, 4, 100, 0, line, 0, 0, nullptr);
    e.EndDraw();
    tt::SavePng(scratch.dc(), testing_support::PicturePath("int_line.png"));
    const tt::PixelGrid px = scratch.Pixels();
    // 20 stands at y 80 and 40 at y 60, hence y 70 at x 40. The record 60 at x 140 stands at y 40
    // and keeps that level beyond its bar.
    EXPECT_EQ(px.at(40, 70), kLine) << "half way from 20 at x 20 to 40 at x 60";
    EXPECT_EQ(CountIn(px, kLine, 70, 130), 0) << "nothing across the gap";
    EXPECT_EQ(px.at(180, 40), kLine) << "the last level runs on to the right edge";

    // A fresh bitmap, as scratch still holds the first line. Bounds of 50 and 50 leave no span to
    // scale by.
    tt::ScratchDC flat(200, 100, kBackground);
    e.BeginDraw(CDC::FromHandle(flat.dc()));
    e.DrawIntValueLine(0, slots.data(), records, 4, 50, 50, line, 0, 0, nullptr);
    e.EndDraw();
    EXPECT_EQ(flat.Pixels().Count(kLine), 0) << "equal bounds draw nothing";
}

}  // namespace
