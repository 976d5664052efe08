/*
 * Feeds minute series to the index figure and checks the legend, the value range and the painted
 * buy and sell sticks. Input wraps plain vectors for OnUpdateData, which the tests call before
 * they read any result; Texts turns the legend back into strings. The range carries over from one
 * update to the next, so the order of updates matters. The stick test draws first and then takes
 * its probe points from the figure's own engine.
 */
#include <gtest/gtest.h>

#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/IndexSeriesFigure.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

class IndexSeriesTest : public ::testing::Test {
protected:
    void SetUp() override { GetPublicData()->InitDefaults(); }
    // The input only borrows the vectors' memory, so they must outlive its use. There is one
    // count, taken from a, so b needs at least as many values.
    MinuteSeriesInput Input(const std::vector<int32_t>& a, const std::vector<int32_t>* b = nullptr)
    {
        MinuteSeriesInput in;
        in.count = static_cast<int>(a.size());
        in.series1 = a.data();
        in.series2 = b ? b->data() : nullptr;
        return in;
    }
    static std::vector<CString> Texts(const std::vector<LegendItem>& items)
    {
        std::vector<CString> out;
        // A value of 0 adds no number, which leaves headings as bare labels; a real reading of 0
        // would look the same.
        for (const LegendItem& i : items)
            out.push_back(i.label + (i.value != 0.0 ? CChartDrawer::FormatAxisNumber(i.decimals, i.value) : CString()));
        return out;
    }
    RECT rect{0, 0, 600, 160};
};

TEST_F(IndexSeriesTest, LegendTexts)
{
    CDrawTIndexSeries ratio(IndexSeriesKind::VolumeRatio, &rect, 241, 4);
    std::vector<int32_t> ratios{100, 120, 153};
    ratio.OnUpdateData(Input(ratios));
    EXPECT_EQ(Texts(ratio.LegendItems()), (std::vector<CString>{"量比指标   ", " 量比：1.53"}));

    CDrawTIndexSeries force(IndexSeriesKind::BuySellForce, &rect, 241, 4);
    force.SetPriceScale(100, 0, FALSE);
    std::vector<int32_t> buy{12345}, sell{6789};
    force.OnUpdateData(Input(buy, &sell));
    // Values are cut to whole numbers after the scale: 12345 / 100 gives 123 and 6789 / 100 gives
    // 67, not 68. Diff matches the scaled values, 123 - 67 = 56; cutting the raw difference 5556 /
    // 100 would give 55.
    EXPECT_EQ(Texts(force.LegendItems()),
              (std::vector<CString>{"买卖力道   ", " Buy：123", " Sell：67", " Diff：56"}));
}

TEST_F(IndexSeriesTest, RangeOnlyWidensUntilAnEmptyUpdate)
{
    CDrawTIndexSeries adl(IndexSeriesKind::Adl, &rect, 241, 4);
    std::vector<int32_t> values{50, 70, 60};
    adl.OnUpdateData(Input(values));
    EXPECT_EQ(adl.Minimum(), 50) << "the first update takes the true extremes";
    EXPECT_EQ(adl.Maximum(), 70);
    std::vector<int32_t> narrower{60, 61};
    adl.OnUpdateData(Input(narrower));
    EXPECT_EQ(adl.Minimum(), 50) << "never narrows";
    adl.OnUpdateData(MinuteSeriesInput{});
    adl.OnUpdateData(Input(values));
    // The same values gave 50 on the very first update. The empty update leaves a range that
    // starts at 0, and widening it by 50 to 70 moves only the maximum.
    EXPECT_EQ(adl.Minimum(), 0) << "after a clearing update the axis includes 0";
    EXPECT_EQ(adl.Maximum(), 70);
}

TEST_F(IndexSeriesTest, NegativeCursorPointIsTheLast)
{
    CDrawTIndexSeries force(IndexSeriesKind::BuySellForce, &rect, 241, 4);
    force.SetPriceScale(1, 0, FALSE);
    std::vector<int32_t> buy{10, 20, 30}, sell{5, 5, 5};
    force.OnUpdateData(Input(buy, &sell));
    force.SetCursorPoint(-1, nullptr);
    // Item 0 is the heading, so item 1 is the buy value, here the last of the three points.
    EXPECT_EQ(force.LegendItems()[1].value, 30);
}

TEST_F(IndexSeriesTest, BuySellSticksFromTheMiddle)
{
    CPublicData* data = GetPublicData();
    // Differences 40 and -10: the sticks' scale is 2 x (40 - -10) = 100.
    // The lines stay flat where the sticks are probed.
    std::vector<int32_t> buy(200, 100), sell(200, 100);
    sell[50] = 60;
    buy[120] = 90;
    CDrawTIndexSeries force(IndexSeriesKind::BuySellForce, &rect, 241, 4);
    force.SetPriceScale(1, 0, FALSE);
    force.OnUpdateData(Input(buy, &sell));
    EXPECT_EQ(force.StickMaximum(), 100);
    tt::ScratchDC scratch(600, 160, data->ColorOf(4));
    force.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("buy_sell_force.png"));
    const tt::PixelGrid px = scratch.Pixels();
    CStdChartDrawer& e = *force.GetEngine();
    const int middle = (e.PlotTop() + e.PlotBottom()) / 2;
    const int x = static_cast<int>(force.GetBarX(50));
    // The scale of 100 spans the whole plot height with zero in the middle, so a difference of 40
    // reaches 40 % of the height upwards. Doubling the spread of 50 keeps both sticks within their
    // half.
    const int reach = e.PlotHeight() * 40 / 100;
    // The two probes bracket the stick's end: 2 pixels inside it the colour must be there, 3
    // pixels beyond it must not.
    EXPECT_EQ(px.at(x, middle - reach + 2), data->ColorOf(9)) << "40 % of the plot above the middle";
    EXPECT_NE(px.at(x, middle - reach - 3), data->ColorOf(9));
    EXPECT_EQ(px.at(static_cast<int>(force.GetBarX(120)), middle + 3), data->ColorOf(10)) << "a falling stick";

    std::vector<int32_t> same(200, 100);
    CDrawTIndexSeries flat(IndexSeriesKind::BuySellForce, &rect, 241, 4);
    flat.OnUpdateData(Input(same, &same));
    // With no differences the scale is 2 x (0 - 0) = 0, a value that must not be used as a
    // divisor.
    EXPECT_EQ(flat.StickMaximum(), 0) << "equal totals plot no sticks";
}

}  // namespace
