/*
 * Checks the chart engine's axes, strips, title row and legend without a figure around it. The
 * layout tests set grid and scale, then compare the returned labels and ticks as plain data, with
 * text widths supplied by a callback. The painting tests draw between BeginDraw and EndDraw into a
 * scratch bitmap and count pixels of known colours. The positions expected in both follow from the
 * plot that MinuteEngine sets up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/StdChartDrawer.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

// An engine whose plot is {60, 20, 260, 180}: value strips of 60 left and
// right, a 20-pixel bottom strip and a 20-pixel top one.
std::unique_ptr<CStdChartDrawer> MinuteEngine(UINT extra = 0)
{
    // The extra bits are ORed onto the four strip styles, so a test can add styles but cannot take
    // a strip away. The 320 by 200 rectangle less the strips leaves a plot 200 wide and 160 high.
    auto engine = std::make_unique<CStdChartDrawer>(nullptr);
    engine->SetStyle(CHART_LEFT_STRIP | CHART_RIGHT_STRIP | CHART_BOTTOM_STRIP | CHART_TOP_STRIP | extra);
    engine->SetAxisStrips(60, 20, 60, 20);
    RECT r{0, 0, 320, 200};
    engine->SetRect(&r);
    return engine;
}

TEST(TimeAxisTest, LabelsTooCloseToTheirNeighbourGoWithTheirTicks)
{
    auto engine = MinuteEngine();
    engine->SetGridColumns(4);  // 20 minor columns, a label every fifth
    engine->SetTimeScale(0, 400, -1.0, -1.0, 1, 0, -1);
    ASSERT_EQ(engine->PlotLeft(), 60);
    ASSERT_EQ(engine->PlotWidth(), 200);
    // Labels 0, 100 .. 400 stand 50 pixels apart.
    const struct {
        // A label must be narrower than the 50 pixels to its neighbour: 49 still fits, 50 does
        // not. At 50 the label at 110 is dropped, 160 is then far enough from 60 to stay, 210 is
        // dropped and 260 stays.
        int width;
        std::vector<int> labelled;
    } cases[] = {{20, {60, 110, 160, 210, 260}}, {49, {60, 110, 160, 210, 260}}, {50, {60, 160, 260}}};
    for (const auto& c : cases) {
        // The callback stands in for measuring with a font, so the layout needs no device context
        // and does not depend on installed fonts.
        const AxisLayout layout = engine->TimeAxisLayout([&](const CString&) { return c.width; });
        std::vector<int> xs;
        for (const AxisLabel& l : layout.labels)
            xs.push_back(l.x);
        EXPECT_EQ(xs, c.labelled) << "text width " << c.width;
        // Long ticks only under inner labels; short ones at the other minor columns.
        int longTicks = 0, shortTicks = 0;
        // A tick 2 pixels high is a short one; any other height counts as long.
        for (const AxisTick& t : layout.ticks)
            (t.y2 - t.y1 == 2 ? shortTicks : longTicks)++;
        // The two outermost labels have no long tick, hence the minus 2: five labels give 3 long
        // ticks, three give 1.
        EXPECT_EQ(longTicks, static_cast<int>(c.labelled.size()) - 2) << c.width;
        // Twenty minor columns have 21 edges, 5 of them label positions, which leaves 16. The
        // number holds at width 50 too, so a dropped label's position gets no short tick in its
        // place.
        EXPECT_EQ(shortTicks, 16) << c.width;
    }
}

TEST(TimeAxisTest, TimesComeFromThePaneAndTheLastPositionAsksForItsOwnMode)
{
    auto engine = MinuteEngine(0x8000);
    engine->SetGridColumns(2);
    engine->SetTimeScale(-1.0, -1.0, 60, 930, -1, -1, -1);
    // Records each request in order, so the comparison below also catches a position asked for
    // twice or not at all.
    std::vector<std::pair<int, int>> asked;
    engine->SetTimeTextSource(
        [&](int time, int mode) {
            asked.emplace_back(time, mode);
            CString text;
            text.Format("%02d:%02d", time / 60 % 24, time % 60);
            return text;
        },
        3);
    const AxisLayout layout = engine->TimeAxisLayout([](const CString&) { return 30; });
    // Two columns give three positions, 60 apart from 930. The first two are asked with the mode
    // handed over, 3, and the last with 4. The middle one, 990, reads 990 / 60 = 16 and 990 % 60 =
    // 30.
    const std::vector<std::pair<int, int>> expected{{930, 3}, {990, 3}, {1050, 4}};
    EXPECT_EQ(asked, expected);
    ASSERT_EQ(layout.labels.size(), 3u);
    EXPECT_STREQ(layout.labels[1].text.GetString(), "16:30");
}

TEST(TimeAxisTest, NoTickAtTheEndsWhenTheStyleSaysSo)
{
    auto engine = MinuteEngine(0x800000 | 0x1000000);
    engine->SetGridColumns(2);
    engine->SetTimeScale(0, 100, -1.0, -1.0, 1, 0, -1);
    const AxisLayout layout = engine->TimeAxisLayout([](const CString&) { return 10; });
    ASSERT_EQ(layout.labels.size(), 1u) << "only the middle position";
    // Half of the 200-pixel plot from its left edge at 60, with the text halfway between 0 and
    // 100.
    EXPECT_EQ(layout.labels[0].x, 160);
    EXPECT_STREQ(layout.labels[0].text.GetString(), "50");
}

TEST(TrendAxesTest, PriceRowsAreColouredByTheirHalf)
{
    auto engine = MinuteEngine(0x100 | 0x200);
    engine->SetGridRows(4);
    // Four rows over 9000 to 11000 put the labels 500 apart; divided by 1000 and shown with 2
    // decimals they run from 11.00 down to 9.00. The reference 10000 falls on the middle row,
    // which gets a colour of its own.
    engine->SetValueScale(9000, 11000, -1.0, 10000, 1000, 2, -1);
    const AxisLayout layout = engine->TrendPriceAxisLayout();
    ASSERT_EQ(layout.labels.size(), 5u);
    const struct {
        const char* text;
        int colour;
    } rows[] = {{"11.00", 9}, {"10.50", 9}, {"10.00", 11}, {"9.50", 10}, {"9.00", 10}};
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_STREQ(layout.labels[k].text.GetString(), rows[k].text) << k;
        EXPECT_EQ(layout.labels[k].colorId, rows[k].colour) << k;
        // Three pixels left of the plot's edge at 60.
        EXPECT_EQ(layout.labels[k].x, 57);
    }
}

TEST(TrendAxesTest, PercentagesAgainstTheReference)
{
    auto engine = MinuteEngine();
    engine->SetGridRows(4);
    engine->SetValueScale(9000, 11000, -1.0, 10000, 1000, 2, -1);
    const AxisLayout layout = engine->TrendPercentAxisLayout();
    ASSERT_EQ(layout.labels.size(), 3u) << "the first and last rows unlabelled without their styles";
    // The row at 10500 lies 500 above the reference: 500 / 10000 = 5.00%.
    EXPECT_STREQ(layout.labels[0].text.GetString(), "5.00%");
    EXPECT_STREQ(layout.labels[1].text.GetString(), "0.00%");
    EXPECT_STREQ(layout.labels[2].text.GetString(), "-5.00%") << "below the reference with its sign";
    EXPECT_EQ(layout.labels[2].colorId, 10);

    // With a reference of 0 there is nothing to divide by, so the labels must fall back to zero
    // text.
    engine->SetValueScale(9000, 11000, -1.0, 0.0, 1000, 2, -1);
    for (const AxisLabel& l : engine->TrendPercentAxisLayout().labels)
        EXPECT_STREQ(l.text.GetString(), "0.00%") << "a reference of 0";
    engine->SetAxisMode(AXIS_MODE_LOG10);
    EXPECT_TRUE(engine->TrendPercentAxisLayout().labels.empty()) << "only linear modes";
}

TEST(AxisStripsTest, StripsFromTheMeasuredSizes)
{
    CStdChartDrawer engine(nullptr);
    engine.SetMeasuredSizes({70, 16, 48, 18, 17});
    SIZE box{};
    const struct {
        UINT style;
        int flags;
        // In the order left, top, right, bottom, with 0 for a side that gets no strip. Style 0x100
        // alone also yields a top strip, whose height depends on the flags: 18 with 0, 13 with 1.
        std::array<int, 4> strips;
        int boxHeight;
    } cases[] = {
        {CHART_LEFT_STRIP | CHART_RIGHT_STRIP | CHART_BOTTOM_STRIP, 0, {70, 0, 50, 18}, 19},
        {CHART_LEFT_STRIP | CHART_RIGHT_STRIP | CHART_BOTTOM_STRIP, 1, {70, 0, 48, 20}, 17},
        {0x100, 0, {0, 18, 0, 0}, 19},
        {0x100, 1, {0, 13, 0, 0}, 17},
        {CHART_TOP_STRIP, 0, {0, 18, 0, 0}, 19},
    };
    // One engine serves all the rows, so SetStyle must replace the earlier style: if the left
    // strip bit lingered, the later rows could not expect 0 there.
    for (const auto& c : cases) {
        engine.SetStyle(c.style);
        EXPECT_EQ(engine.ComputeAxisStrips(&box, c.flags), c.strips) << std::hex << c.style << " " << c.flags;
        EXPECT_EQ(box.cy, c.boxHeight);
    }
}

// A minute chart's frame: both trend axes and the time axis, painted.
TEST(TrendAxesTest, PaintedMinuteAxes)
{
    CPublicData* data = GetPublicData();
    data->InitDefaults();
    auto engine = MinuteEngine(0x8000 | 0x100 | 0x200);
    engine->SetGridRows(4);
    engine->SetGridColumns(4);
    engine->SetValueScale(9000, 11000, -1.0, 10000, 1000, 2, -1);
    // Starts at 570, which the text source prints as 09:30, and goes on by 60 for each of the four
    // columns.
    engine->SetTimeScale(-1.0, -1.0, 60, 570, -1, -1, -1);
    engine->SetTimeTextSource(
        [](int time, int) {
            CString text;
            text.Format("%02d:%02d", time / 60, time % 60);
            return text;
        },
        2);
    tt::ScratchDC scratch(320, 200, data->ColorOf(4));
    ASSERT_TRUE(engine->BeginDraw(CDC::FromHandle(scratch.dc())));
    engine->DrawTrendPriceAxis();
    engine->DrawTrendPercentAxis();
    engine->DrawTimeAxis();
    engine->EndDraw();
    tt::SavePng(scratch.dc(), testing_support::PicturePath("minute_axes.png"));
    const tt::PixelGrid px = scratch.Pixels();
    auto count = [&](COLORREF c, RECT area) {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                n += px.at(x, y) == c;
        return n;
    };
    // The five rows stand 160 / 4 = 40 pixels apart, at y 20, 60, 100, 140 and 180. Each area
    // reaches 10 pixels to either side of its row: 11.00 at 20, 9.00 at 180 and -5.00% at 140. The
    // low thresholds leave room for different fonts.
    EXPECT_GT(count(data->ColorOf(9), RECT{0, 10, 60, 30}), 5) << "the top price in the rise colour";
    EXPECT_GT(count(data->ColorOf(10), RECT{0, 170, 60, 190}), 5) << "the bottom price in the fall colour";
    EXPECT_GT(count(data->ColorOf(10), RECT{260, 130, 320, 150}), 5) << "a falling percentage";
    EXPECT_GT(count(data->ColorOf(24), RECT{60, 182, 260, 200}), 10) << "the times under the plot";
}

TEST(TitleItemsTest, RowStopsAtTheFirstItemThatDoesNotFit)
{
    CPublicData* data = GetPublicData();
    data->InitDefaults();
    auto engine = MinuteEngine();
    tt::ScratchDC scratch(320, 200, RGB(0, 0, 0));
    CDC* dc = CDC::FromHandle(scratch.dc());
    ASSERT_TRUE(engine->BeginDraw(dc));
    const std::vector<TitleItem> one{{"开", 10.5, RGB(255, 0, 0), 2, 0}};
    const int end = engine->DrawTitleItems(one);
    // The returned x is where the drawn items end; the row starts at 61, one pixel inside the
    // plot.
    EXPECT_GT(end, 61);
    // Forty items in a 200-pixel plot would have 5 pixels each, far less than their text needs, so
    // the row has to stop early.
    std::vector<TitleItem> many(40, TitleItem{"成交量", 1234.5, RGB(0, 255, 0), 1, 0});
    const int row = engine->DrawTitleItems(many);
    EXPECT_LE(row, 261) << "never past the plot's right edge";
    EXPECT_GT(row, 200) << "what fits is drawn";
    engine->EndDraw();
}

TEST(TitleItemsTest, ArrowFollowsTheSignAndNeedsAValue)
{
    CPublicData* data = GetPublicData();
    data->InitDefaults();
    const COLORREF kRed = RGB(255, 0, 0);
    const struct {
        double value;
        // Used as a flag, not a count: 1 selects the check that most red lies above the middle, 0
        // the reverse.
        int arrowPixelsBelowMiddle;  // the down triangle points down
        bool arrow;
    } cases[] = {{-1.5, 1, true}, {1.5, 0, true}, {0.0, 0, false}};
    for (const auto& c : cases) {
        // A new engine and canvas for each case, so no red from the case before is counted.
        auto engine = MinuteEngine();
        tt::ScratchDC scratch(320, 200, RGB(0, 0, 0));
        ASSERT_TRUE(engine->BeginDraw(CDC::FromHandle(scratch.dc())));
        const int x = engine->DrawTitleItems({TitleItem{"", c.value, kRed, 1, TITLE_ITEM_ARROW}});
        engine->EndDraw();
        // The empty label takes 4 pixels from x 61; the arrow 12 more, then the value text.
        if (c.arrow)
            EXPECT_GT(x, 61 + 4 + 12) << c.value;
        else
            EXPECT_EQ(x, 65) << "a value of 0 shows the label only";
        // The triangle stands at x 65 + 4 around the row's middle y 11.
        const tt::PixelGrid px = scratch.Pixels();
        int above = 0, below = 0;
        // Columns 62 to 75 end before x 77, where the value text may begin; its red pixels would
        // otherwise be counted with the triangle's.
        for (int y = 0; y < 30; ++y)
            for (int xx = 62; xx < 76; ++xx)
                if (px.at(xx, y) == kRed)
                    (y < 11 ? above : below)++;
        if (!c.arrow) {
            EXPECT_EQ(above + below, 0);
            continue;
        }
        EXPECT_GT(above + below, 10) << c.value;
        if (c.arrowPixelsBelowMiddle)
            EXPECT_GT(above, below) << "a down triangle is wide at the top";
        else
            EXPECT_GT(below, above) << "an up triangle is wide at the bottom";
    }
}

TEST(LegendTest, LegendRowsGoDownTheRightMargin)
{
    CPublicData* data = GetPublicData();
    data->InitDefaults();
    auto engine = MinuteEngine();
    tt::ScratchDC scratch(320, 200, RGB(0, 0, 0));
    CDC* dc = CDC::FromHandle(scratch.dc());
    CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
    ASSERT_TRUE(engine->BeginDraw(dc));
    // The legend line is drawn with the pen selected here: the blue looked for below is the pen's,
    // not the yellow passed to DrawLegendLine.
    CPen* old = dc->SelectObject(&pen);
    engine->DrawLegendLine(RGB(255, 255, 0), 1, "MA5");
    engine->DrawLegendLine(RGB(255, 255, 0), 2, "MA10");
    // The pen must leave the device context before it is destroyed at the end of the scope.
    dc->SelectObject(old);
    engine->DrawBottomCaption("caption", 0);
    engine->EndDraw();
    tt::SavePng(scratch.dc(), testing_support::PicturePath("legend.png"));
    const tt::PixelGrid px = scratch.Pixels();
    // d = 60 / 20 + 1 = 4: lines from 268 to 284, rows 1.5 font heights apart.
    std::vector<int> lineRows;
    // Column 276 is the middle of the span from 268 to 284, so it crosses each legend line once,
    // and a 1-pixel pen gives one entry per line.
    for (int y = 0; y < 200; ++y)
        if (px.at(276, y) == RGB(0, 0, 255))
            lineRows.push_back(y);
    ASSERT_EQ(lineRows.size(), 2u);
    EXPECT_GT(lineRows[0], 20);
    EXPECT_GT(lineRows[1] - lineRows[0], 15);
    EXPECT_EQ(px.at(266, lineRows[0]), RGB(0, 0, 0)) << "the line starts 2d right of the plot";
}

}  // namespace
