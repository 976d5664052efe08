/*
 * Spreads the volume of a few made-up bars over price rows and compares layers, shares and painted
 * pixels with numbers worked out by hand. Calc keeps the layers in the CCostDistribution object
 * and writes a summary into a CostRecord; Paint needs both, so tests run Calc first and pass the
 * same record on. The options choose how bars are grouped into layers, and the tests that paint a
 * list or fifths repeat that choice for Paint. Other tests cover the settings' round trip through
 * a profile and a plot of 1200 rows.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/KLineRecord.h"
#include "draw/base/PublicData.h"
#include "draw/figures/CostDistribution.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "platform/window/WinApp.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include <cstdlib>
#include <cstring>

namespace {

namespace tt = tidemark::testing;

KLineRecord Bar(int high, int low, int close, int volume)
{
    KLineRecord b{};
    b.m_nDate = 20240105;
    b.m_nHigh = high;
    b.m_nLow = low;
    b.m_nClose = close;
    b.m_nOpen = close;
    b.m_nVolume = volume;
    return b;
}

// Prices 100..200 on a 100-row plot: a price's row is 200 - price. Uniform
// spreading gives each bar volume / 11 on its ten rows. With the list A
// days {1, 2} the cursor bar (age 0) is layer 0, ages 1 and 2 layer 1 and
// age 3 layer 2.
class CostDistributionTest : public ::testing::Test {
protected:
    CostDistributionTest()
    {
        // Oldest first, so the cursor index 3 used by Calc is the newest bar. The volumes divided
        // by 11 give 10, 20, 30 and 40 a row, a different number for each bar, so a layer's value
        // tells which bar it came from.
        bars = {Bar(190, 180, 185, 110), Bar(170, 160, 165, 220), Bar(150, 140, 145, 330),
                Bar(130, 120, 125, 440)};
        cost.Settings().mode = 2;
        cost.Settings().listA = {1, 2};
        cost.Settings().countA = 2;
    }

    // Calculates for the newest bar on a scale from 200 at the top to 100 at the bottom. With
    // capital left out, the window comes from record.fixedDays.
    BOOL Calc(uint32_t options, int64_t capital = COST_NO_VALUE, int height = 100)
    {
        return cost.Calc(bars.data(), static_cast<int>(bars.size()), &record, 3, CostScale{200, 100, height},
                         options, capital);
    }

    std::vector<KLineRecord> bars;
    CCostDistribution cost;
    // Carries input as well as results: a test sets fixedDays here before Calc, which leaves valid
    // and maxDensity behind.
    CostRecord record;
};

TEST_F(CostDistributionTest, ListALayersHoldThemselvesAndAllOlderLayers)
{
    ASSERT_TRUE(Calc(COST_LIST_A));
    EXPECT_EQ(record.valid, 1);
    struct Case {
        int layer, row;
        double value;
    };
    // Rows 15, 35 and 75 are the prices 185, 165 and 125, inside the bars of age 3, 2 and 0. Row
    // 20 is the price 180, the oldest bar's low, and row 9 lies just above its high at row 10.
    const Case cases[] = {
        {0, 15, 10}, {1, 15, 10}, {2, 15, 10},  // the oldest bar is in every layer
        {0, 35, 20}, {1, 35, 20}, {2, 35, 0},   //
        {0, 75, 40}, {1, 75, 0},                // the cursor bar only in layer 0
        {0, 20, 0},  {0, 9, 0},                 // the bottom row is exclusive
    };
    for (const Case& c : cases)
        EXPECT_EQ(cost.Layer(c.layer, c.row), c.value) << "layer " << c.layer << " row " << c.row;
    EXPECT_EQ(double{record.maxDensity}, 40.0);  // a copy: the packed field is misaligned
    EXPECT_EQ(cost.Date(), 20240105);
    // The close 125 stands at row 200 - 125. Above it lie the three older bars with 600 and five
    // rows of the cursor bar with 5 x 40 = 200, which leaves 200 of 1000 as profit.
    EXPECT_EQ(cost.CloseRow(), 75.0);
    // 800 of the 1000 lie above the close row 75.
    EXPECT_DOUBLE_EQ(cost.ProfitRatio(), 0.2);
    // Layer 1 holds ages 1 to 3, 300 + 200 + 100 = 600 of 1000, and layer 2 just the oldest bar's
    // 100.
    EXPECT_DOUBLE_EQ(cost.PercentA()[0], 60.0);
    EXPECT_DOUBLE_EQ(cost.PercentA()[1], 10.0);
}

TEST_F(CostDistributionTest, ListBLayersStackUpwards)
{
    cost.Settings().listB = {1, 2};
    cost.Settings().countB = 2;
    ASSERT_TRUE(Calc(COST_LIST_B));
    // Here the last layer holds the whole window, so both the newest and the oldest bar show in
    // layer 2, while layer 0 lacks the oldest.
    EXPECT_EQ(cost.Layer(2, 75), 40.0);
    EXPECT_EQ(cost.Layer(2, 15), 10.0);
    EXPECT_EQ(cost.Layer(0, 15), 0.0);
    EXPECT_EQ(cost.Layer(1, 55), 30.0);
    // The cursor bar alone is 400 of 1000; with ages 1 and 2 added it is 400 + 300 + 200 = 900.
    EXPECT_DOUBLE_EQ(cost.PercentB()[0], 40.0);
    EXPECT_DOUBLE_EQ(cost.PercentB()[1], 90.0);
    EXPECT_DOUBLE_EQ(cost.ProfitRatio(), 0.2);
}

TEST_F(CostDistributionTest, WindowComesFromCapitalOrTheFixedDayCount)
{
    // A capital of 0 is reached at once: only the cursor bar counts.
    ASSERT_TRUE(Calc(COST_LIST_A, 0));
    EXPECT_EQ(cost.Layer(0, 75), 40.0);
    EXPECT_EQ(cost.Layer(0, 55), 0.0);
    // Without finance data one fixed day takes the cursor bar and one more.
    record.fixedDays = 1;
    ASSERT_TRUE(Calc(COST_LIST_A));
    // Row 55 is the price 145 of the bar of age 1, which is now in; row 35 belongs to age 2 and
    // stays out.
    EXPECT_EQ(cost.Layer(0, 55), 30.0);
    EXPECT_EQ(cost.Layer(0, 35), 0.0);
}

TEST_F(CostDistributionTest, NothingComputedIsReportedAndLeavesTheRecordInvalid)
{
    record.fixedDays = 0;
    EXPECT_FALSE(Calc(COST_LIST_A));
    EXPECT_EQ(record.valid, 0);
    // The window is opened again, so that the next refusal comes from the empty list alone.
    record.fixedDays = 500;
    cost.Settings().countA = 0;
    EXPECT_FALSE(Calc(COST_LIST_A));
    EXPECT_EQ(cost.Calc(nullptr, 0, &record, 0, CostScale{200, 100, 100}, 0, COST_NO_VALUE), FALSE);
}

TEST(CostDistribution, TriangleHoldsAboutTheVolumeAndASameRowBarNothing)
{
    // The settings stay at their defaults, which spread a bar as a triangle; mode 2 of the fixture
    // spreads it evenly.
    CCostDistribution cost;
    CostRecord record;
    std::vector<KLineRecord> bars{Bar(150, 150, 150, 500), Bar(200, 190, 195, 100)};
    ASSERT_TRUE(cost.Calc(bars.data(), 2, &record, 1, CostScale{200, 100, 100}, 0, COST_NO_VALUE));
    // The peak is 2 x 100 / 10 = 20 at the middle row, and the values fall by 4 a row to 0 at both
    // ends. Together they make 100, the second bar's volume.
    const double expected[] = {0, 4, 8, 12, 16, 20, 16, 12, 8, 4, 0};
    for (int r = 0; r <= 10; ++r)
        EXPECT_EQ(cost.Layer(0, r), expected[r]) << "row " << r;
    // Row 50 is the price 150, where the first bar has its high and its low; its volume of 500
    // appears nowhere.
    EXPECT_EQ(cost.Layer(0, 50), 0.0);
}

TEST(CostDistribution, SettingsRoundTripThroughTheProfileAndAWrongSizeIsRefused)
{
    testing_support::TempDir dir;
    CWinApp app("CostTest");
    // Points the app at a profile in the temporary folder. The old name is released with free and
    // the new one comes from strdup, so the string stays memory that free can release.
    std::free(const_cast<char*>(app.m_pszProfileName));
    app.m_pszProfileName = ::strdup((dir / "cost.ini").string().c_str());

    CCostDistribution saved;
    saved.Settings().mode = 2;
    saved.Settings().listB[3] = 77;
    saved.Settings().countB = 4;
    ASSERT_TRUE(saved.SaveSettings(app));
    CCostDistribution loaded;
    ASSERT_TRUE(loaded.LoadSettings(app));
    // Comparing the whole structure also covers the fields this test did not set.
    EXPECT_EQ(std::memcmp(&loaded.Settings(), &saved.Settings(), sizeof(CostDistributionSettings)), 0);

    BYTE shorter[10] = {1};
    // Overwrites the entry saved above with ten bytes, which is not the size of the settings
    // structure.
    ASSERT_TRUE(app.WriteProfileBinary("UserData", "MoveCostData", shorter, sizeof shorter));
    EXPECT_FALSE(loaded.LoadSettings(app));
    EXPECT_EQ(loaded.Settings().listB[3], 77) << "the settings stay";
}

// Gives each layer a colour of its own, so a probe names the layer: layer 1 is RGB(50, 185, 110)
// and layer 2 RGB(70, 170, 120).
std::array<CColorItem, COST_LAYERS> LayerColors()
{
    std::array<CColorItem, COST_LAYERS> colors;
    for (int i = 0; i < COST_LAYERS; ++i) {
        colors[static_cast<size_t>(i)].m_crColor = RGB(20 * i + 30, 200 - 15 * i, 100 + 10 * i);
        colors[static_cast<size_t>(i)].m_nPenWidth = 1;
    }
    return colors;
}

// Plots taller than 1000 rows used to write past the layer rows.
TEST(CostDistribution, PlotTallerThanAThousandRowsIsComputedAndPainted)
{
    CCostDistribution cost;
    CostRecord record;
    // One bar over the whole scale reaches rows beyond 1000. Its close 110 stands at row (200 -
    // 110) x 12 = 1080, above the row 1149 probed below.
    std::vector<KLineRecord> bars{Bar(200, 100, 110, 1200000)};
    ASSERT_TRUE(cost.Calc(bars.data(), 1, &record, 0, CostScale{200, 100, 1200}, COST_LIST_A, COST_NO_VALUE));
    ASSERT_EQ(cost.Rows(), 1200);
    EXPECT_GT(cost.Layer(0, 1150), 0.0);

    tt::ScratchDC scratch(120, 1220, RGB(0, 0, 0));
    const auto colors = LayerColors();
    CostPaintTarget target;
    target.plot = RECT{0, 0, 120, 1200};
    EXPECT_EQ(cost.Paint(CDC::FromHandle(scratch.dc()), record, colors, target, COST_LIST_A | COST_GROW_LEFT), 1);
    // Row 1149 is layer 0 below the close: the contrast pen, right at the edge.
    EXPECT_EQ(scratch.Pixel(119, 1149), RGB(255, 255, 255));
}

TEST_F(CostDistributionTest, PaintsLayersOutlinesAndLegend)
{
    ASSERT_TRUE(Calc(COST_LIST_A));
    tt::ScratchDC scratch(400, 200, RGB(0, 0, 0));
    CDC* dc = CDC::FromHandle(scratch.dc());
    const auto colors = LayerColors();
    CostPaintTarget target;
    target.plot = RECT{0, 0, 100, 100};
    target.legend = RECT{100, 0, 400, 200};
    target.tradableCapital = 10000;
    ASSERT_EQ(cost.Paint(dc, record, colors, target, COST_LIST_A | COST_GROW_LEFT), 1);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("cost_distribution.png"));
    const tt::PixelGrid px = scratch.Pixels();
    // The height of a legend line, measured on the same device context because it depends on the
    // font. The legend probes count lines of this height up from the bottom.
    const int h = dc->GetTextExtent(CString("A")).cy + 2;

    // Lines grow from x 100 over a third of the width: 10 of 40 reaches x 91.
    struct Probe {
        int x, y;
        COLORREF color;
        const char* what;
    };
    // At x 95 on row 15 the three layers have the same length, so the colour shows which was drawn
    // last. Rows 72 and 75 divide by 3 and carry layer 0, while 76 does not; 72 lies above the
    // close row 75.
    const Probe probes[] = {
        {95, 15, colors[2].m_crColor, "the oldest layer drawn last"},
        {91, 15, RGB(255, 255, 255), "its outline"},
        {90, 15, RGB(0, 0, 0), "nothing beyond"},
        {90, 35, colors[1].m_crColor, "layer 1"},
        {90, 72, colors[10].m_crColor, "layer 0 above the close"},
        {90, 75, RGB(255, 255, 255), "layer 0 at and below the close"},
        {90, 76, RGB(0, 0, 0), "layer 0 every third row only"},
        {392, 200 - 4 * h - 3 - h / 2, colors[1].m_crColor, "the first legend box"},
        {392, 200 - 5 * h - 3 - h / 2, colors[2].m_crColor, "the second legend box"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(px.at(p.x, p.y), p.color) << p.what;
    EXPECT_EQ(px.at(392, 200 - 6 * h - 3 - h / 2), RGB(0, 0, 0)) << "no third box";
    int blackText = 0;
    // These rows are the legend line whose box is probed first in the table above.
    for (int y = 200 - 5 * h - 3; y < 200 - 4 * h - 3; ++y)
        for (int x = 300; x < 390; ++x)
            blackText += px.at(x, y) == RGB(0, 0, 0);
    EXPECT_GT(blackText, 0) << "legend text in black";
}

TEST_F(CostDistributionTest, FifthsDrawLayersOnlyAndAnInvalidRecordNothing)
{
    ASSERT_TRUE(Calc(COST_FIFTHS));
    tt::ScratchDC scratch(400, 200, RGB(0, 0, 0));
    CDC* dc = CDC::FromHandle(scratch.dc());
    CostPaintTarget target;
    target.plot = RECT{0, 0, 100, 100};
    target.legend = RECT{100, 0, 400, 200};
    ASSERT_EQ(cost.Paint(dc, record, LayerColors(), target, COST_FIFTHS | COST_GROW_LEFT), 1);
    const tt::PixelGrid px = scratch.Pixels();
    // Counts what was painted from x 100 on, where the plot ends and the legend rectangle begins.
    int outside = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 100; x < 400; ++x)
            outside += px.at(x, y) != RGB(0, 0, 0);
    EXPECT_EQ(outside, 0) << "no legend or statistics";
    EXPECT_NE(px.at(99, 75), RGB(0, 0, 0));

    // The layers are still in the object, so this shows that Paint goes by the record's valid
    // field.
    record.valid = 0;
    tt::ScratchDC empty(400, 200, RGB(0, 0, 0));
    EXPECT_EQ(cost.Paint(CDC::FromHandle(empty.dc()), record, LayerColors(), target, COST_FIFTHS), 0);
    EXPECT_EQ(empty.Pixels().Count(RGB(0, 0, 0)), 400 * 200);
}

}  // namespace
