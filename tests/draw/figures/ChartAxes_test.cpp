/*
 * Checks the labels beside a chart's plot: their rows, texts, colours and units, and the way back
 * from a pixel to a value. Most tests take an engine from AxisEngine(), set a value scale and read
 * the AxisLayout it computes, so positions and texts are compared without painting. One test
 * paints the right axis to see that the colour ids reach the screen. The last one covers the title
 * buttons in the corner between the left and top strips.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/StdChartDrawer.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

// An engine whose plot is {60, 0, 260, 200} with both value strips.
std::unique_ptr<CStdChartDrawer> AxisEngine(int rows)
{
    auto engine = std::make_unique<CStdChartDrawer>(nullptr);
    engine->SetStyle(CHART_LEFT_STRIP | CHART_RIGHT_STRIP | CHART_LEFT_AXIS | CHART_RIGHT_AXIS);
    // The sizes go left, top, right, bottom.
    engine->SetAxisStrips(60, 0, 60, 0);
    RECT r{0, 0, 320, 200};
    engine->SetRect(&r);
    // Four rows over 200 pixels put the grid lines at y 0, 50, 100, 150 and 200, the rows the
    // tests look up.
    engine->SetGridRows(rows);
    return engine;
}

// Matches the row exactly and returns null when no label stands there. The pointer leads into the
// layout passed in, so the layout must outlive it.
const AxisLabel* Find(const AxisLayout& layout, int y)
{
    for (const AxisLabel& l : layout.labels)
        if (l.y == y)
            return &l;
    return nullptr;
}

TEST(ChartAxesTest, RightAxisShowsChangesAgainstTheReference)
{
    auto engine = AxisEngine(4);
    engine->SetInFirstGroup(true);
    // 8.00 .. 12.00 in thousandths, reference 10.00.
    engine->SetValueScale(8000, 12000, -1.0, 10000, 1000, 2, -1);
    const AxisLayout layout = engine->RightAxisLayout(1);
    struct {
        int y;
        const char* text;
        int color;
    } rows[] = {{50, "10.00%", 9}, {100, "0.00%", 11}, {150, "10.00%", 10}};
    ASSERT_EQ(layout.labels.size(), 3u) << "first and last rows carry no label";
    for (const auto& row : rows) {
        const AxisLabel* l = Find(layout, row.y);
        ASSERT_NE(l, nullptr) << "row " << row.y;
        EXPECT_STREQ(l->text.GetString(), row.text) << "row " << row.y;
        EXPECT_EQ(l->colorId, row.color) << "row " << row.y;
    }

    // A change against 0 would divide by zero; the labels show 0.00% instead.
    engine->SetValueScale(8000, 12000, -1.0, 0.0, -1, -1, -1);
    for (const AxisLabel& l : engine->RightAxisLayout(1).labels)
        EXPECT_STREQ(l.text.GetString(), "0.00%") << "a reference of 0";

    // Outside the first group the right axis shows the values themselves: 11000 as 11.00, with -1
    // for the colour id because there is no rise or fall to show.
    engine->SetInFirstGroup(false);
    const AxisLayout values = engine->RightAxisLayout(1);
    ASSERT_NE(Find(values, 50), nullptr);
    EXPECT_STREQ(Find(values, 50)->text.GetString(), "11.00");
    EXPECT_EQ(Find(values, 50)->colorId, -1);
}

TEST(ChartAxesTest, GoldenSectionModeLabelsFiveLevels)
{
    auto engine = AxisEngine(4);
    engine->SetAxisMode(7);
    engine->SetValueScale(0, 1000, -1.0, -1.0, 1, 0, -1);
    const AxisLayout layout = engine->LeftAxisLayout(1);
    ASSERT_EQ(layout.labels.size(), 5u);
    // Positions are cut to whole pixels, not rounded: 61.8 % of 200 is 123.6 and gives 123. The
    // texts come from the exact levels: pixel 38 read back would be 810, but the label says 809.
    const int ys[] = {38, 76, 100, 123, 161};  // 19.1 % .. 80.9 % of 200 from the top
    const char* texts[] = {"809", "618", "500", "382", "191"};
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(layout.labels[k].y, ys[k]);
        EXPECT_STREQ(layout.labels[k].text.GetString(), texts[k]);
        EXPECT_EQ(layout.ticks[k].x2, 60) << "ticks reach the plot";
    }
}

TEST(ChartAxesTest, LargeNumbersAreScaledWithAUnit)
{
    auto engine = AxisEngine(4);
    engine->SetValueScale(0, 123456789, -1.0, -1.0, 1, 0, -1);
    // Nine characters of 7 pixels in a 30-pixel strip: 33 too wide, 5 places.
    const long long factor = CChartDrawer::MagnificationFactor(9, 63, 30);
    EXPECT_EQ(factor, 100000);
    const AxisLayout layout = engine->LeftAxisLayout(factor);
    // The unit is appended after the value labels, with a colour id of its own. 万 is 10000, so
    // 100000 reads x10万.
    const AxisLabel& unit = layout.labels.back();
    EXPECT_STREQ(unit.text.GetString(), "x10万");
    EXPECT_EQ(unit.colorId, -2);
    // A quarter of the way down stands 0.75 x 123456789 = 92592591.75; divided by 100000 that is
    // 925.9, shown as 926.
    EXPECT_STREQ(Find(layout, 50)->text.GetString(), "926") << "the labels are divided by the factor";
    EXPECT_EQ(CChartDrawer::MagnificationFactor(9, 60, 80), 1) << "labels that fit";

    // 亿 is 100000000. Factors between the named units put a 10 before the unit, and 10000000000
    // gets the out-of-range text 越界 in place of one.
    struct {
        long long factor;
        const char* text;
    } units[] = {{10, "x10"}, {100, "x百"}, {10000, "x万"}, {100000000, "x亿"}, {1000000000, "x10亿"},
                 {10000000000LL, "越界"}};
    for (const auto& u : units)
        EXPECT_STREQ(CChartDrawer::GetUnitText(u.factor).GetString(), u.text);
}

TEST(ChartAxesTest, FormatAxisNumber)
{
    EXPECT_STREQ(CChartDrawer::FormatAxisNumber(2, 3.5).GetString(), "3.50");
    EXPECT_STREQ(CChartDrawer::FormatAxisNumber(0, 3.5).GetString(), "4");
    EXPECT_STREQ(CChartDrawer::FormatAxisNumber(0, -12.2).GetString(), "-12");
}

TEST(ChartAxesTest, EmptyRangeDrawsNoAxis)
{
    auto engine = AxisEngine(4);
    // Low and high are equal, so there is no span to divide into rows.
    engine->SetValueScale(0, 0, -1.0, -1.0, -1, -1, -1);
    EXPECT_TRUE(engine->LeftAxisLayout(1).labels.empty());
    EXPECT_TRUE(engine->RightAxisLayout(1).ticks.empty());
}

TEST(ChartAxesTest, PaintedRightAxisUsesTheRiseAndFallColours)
{
    GetPublicData()->InitDefaults();
    CPublicData* data = GetPublicData();
    auto engine = AxisEngine(4);
    engine->SetInFirstGroup(true);
    engine->SetValueScale(8000, 12000, -1.0, 10000, 1000, 2, -1);
    // The palette is filled by InitDefaults, so that call has to come before any ColorOf.
    tt::ScratchDC scratch(320, 200, data->ColorOf(4));
    ASSERT_TRUE(engine->BeginDraw(CDC::FromHandle(scratch.dc())));
    engine->DrawRightValueAxis();
    engine->EndDraw();
    tt::SavePng(scratch.dc(), testing_support::PicturePath("right_axis.png"));
    const tt::PixelGrid px = scratch.Pixels();
    // Counts exact colour matches in the right strip, x 260 to 319, between two rows. The bands 40
    // to 60 and 140 to 160 surround the labels at y 50 and 150.
    auto countIn = [&](COLORREF color, int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 260; x < 320; ++x)
                n += px.at(x, y) == color;
        return n;
    };
    EXPECT_GT(countIn(data->ColorOf(9), 40, 60), 10) << "above the reference in the rise colour";
    EXPECT_GT(countIn(data->ColorOf(10), 140, 160), 10) << "below it in the fall colour";
    EXPECT_EQ(countIn(data->ColorOf(10), 40, 60), 0);
}

}  // namespace

namespace {

TEST(ChartAxesTest, ValueTextUnderTheCursor)
{
    auto engine = AxisEngine(4);
    engine->SetValueScale(8000, 12000, -1.0, -1.0, 1000, 2, -1);
    // Both plot edges count as inside: y 200 still reads 8.00, while 201 fails.
    struct {
        int y;
        BOOL ok;
        const char* text;
    } cases[] = {{0, TRUE, "12.00"}, {50, TRUE, "11.00"}, {200, TRUE, "8.00"}, {201, FALSE, ""}, {-10, FALSE, ""}};
    for (const auto& c : cases) {
        // Starts with old text to show that a failing call empties the string and does not leave
        // it as it was.
        CString text = "stale";
        EXPECT_EQ(engine->GetValueTextAt(&text, c.y), c.ok) << "y " << c.y;
        EXPECT_STREQ(text.GetString(), c.text) << "y " << c.y;
    }
    engine->SetAxisMode(AXIS_MODE_LOG10);
    // Halfway between 10^3 and 10^5 on a log scale is 10^4, shown as 10.00; a linear scale would
    // give 50.50.
    engine->SetValueScale(1000, 100000, -1.0, -1.0, 1000, 2, -1);
    CString text;
    ASSERT_TRUE(engine->GetValueTextAt(&text, 100));
    EXPECT_STREQ(text.GetString(), "10.00") << "the middle row of 1..100 on a log scale";
}

TEST(ChartAxesTest, LogarithmicLabelsStandAtEqualRatiosEqualDistancesApart)
{
    // 1.00 .. 1000.00 over 200 pixels in four major rows: a step of 10^0.75.
    for (const int mode : {AXIS_MODE_LOG10, AXIS_MODE_LN}) {
        auto engine = AxisEngine(4);
        engine->SetAxisMode(mode);
        // Three decades over four rows make 0.75 decade a row: the inner rows hold about 177.83,
        // 31.62 and 5.62.
        engine->SetValueScale(1000, 1000000, -1.0, -1.0, 1000, 2, -1);
        AxisLayout layout = engine->LeftAxisLayout(1);
        ASSERT_GE(layout.labels.size(), 3u) << "mode " << mode;
        // From top to bottom the values fall, so each one divided by the next gives the row's
        // ratio, about 5.62.
        std::sort(layout.labels.begin(), layout.labels.end(),
                  [](const AxisLabel& a, const AxisLabel& b) { return a.y < b.y; });
        std::vector<double> values;
        for (const AxisLabel& l : layout.labels)
            values.push_back(std::stod(l.text.GetString()));
        for (size_t i = 1; i < values.size(); ++i) {
            // The tolerance takes up the rounding of the texts to two places: 31.62 / 5.62 is
            // 5.626, against an exact 5.623.
            EXPECT_NEAR(values[i - 1] / values[i], std::pow(10.0, 0.75), 0.02) << "mode " << mode << " label " << i;
            EXPECT_NEAR(layout.labels[i].y - layout.labels[i - 1].y, 50, 1) << "mode " << mode << " label " << i;
        }
        // Each label stands where the scale puts its value.
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(layout.labels[i].y, 200 - engine->ValueToPixel(values[i] * 1000), 1) << "mode " << mode;
    }
}

TEST(ChartAxesTest, TitleButtonsStandSideBySideInTheCorner)
{
    CStdChartDrawer engine(nullptr);
    engine.SetStyle(CHART_LEFT_STRIP | CHART_TOP_STRIP);
    engine.SetAxisStrips(60, 20, 0, 0);
    RECT r{0, 0, 300, 200};
    engine.SetRect(&r);
    RECT box{};
    engine.GetCornerBox(&box, 0);
    EXPECT_EQ(box.right, 60);
    EXPECT_EQ(box.bottom, 20);
    // Boxes of 16 from x 1: 0x20 at 1..16, then 0x100 (over 0x200), then 0x40.
    struct {
        int x;
        UINT buttons;
        int hit;
    } cases[] = {{5, 0x20 | 0x100 | 0x40, 0x20}, {20, 0x20 | 0x100 | 0x40, 0x100}, {20, 0x20 | 0x200, 0x200},
                 {40, 0x20 | 0x100 | 0x40, 0x40}, {5, 0x100, 0x100}, {60, 0x20 | 0x100 | 0x40, -1}};
    // Slots are handed out only to the buttons present: with 0x100 alone it moves up to the first
    // slot, so x 5 hits it. With all three, x 20 falls in the second slot, 17 to 32, and x 40 in
    // the third, 33 to 48.
    for (const auto& c : cases)
        EXPECT_EQ(engine.HitTestTitleButton(c.x, 8, c.buttons), c.hit) << "x " << c.x << " buttons " << c.buttons;
    CStdChartDrawer bare(nullptr);
    bare.SetStyle(0);
    bare.SetRect(&r);
    EXPECT_EQ(bare.HitTestTitleButton(5, 5, 0x20), -1) << "no strip, no buttons";
}

}  // namespace
