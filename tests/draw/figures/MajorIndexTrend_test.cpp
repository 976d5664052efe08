/*
 * Checks how an index chart picks its value axis around a reference price and how it draws net
 * counts as sticks from the middle line. An update passes prices and counts by pointer, the half
 * range is rounded to a whole percent of the reference, and drawing then uses the resulting
 * layout, so OnUpdate has to come before Draw.
 */
#include <gtest/gtest.h>

#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/MajorIndexTrend.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

TEST(MajorIndexTrendTest, HalfRangeGrowsToAWholePercent)
{
    // 31 of 3000 is 1.03 %, which rises to 2 %, or 60, while 30 is exactly 1 % and stays. 2001 of
    // 200000 is 1.0005 %, and so small an excess is left alone. A zero reference returns the half
    // range unchanged.
    const struct {
        int half, reference, expected;
    } cases[] = {{31, 3000, 60}, {30, 3000, 30}, {2001, 200000, 2001}, {77, 0, 77}, {45, 3000, 60}};
    for (const auto& c : cases) {
        double exact = 0;
        EXPECT_EQ(CDrawTMajorIndexTrend::WholePercentHalfRange(c.half, c.reference, &exact), c.expected)
            << c.half << " of " << c.reference;
    }
}

TEST(MajorIndexTrendTest, UpdateSetsTheAxisAndOnlyRisesWidenIt)
{
    GetPublicData()->InitDefaults();
    RECT rect{0, 0, 600, 300};
    CDrawTMajorIndexTrend index(&rect, 241, 20);
    // The farthest price is 2969, 31 below the reference, so the first update counts falls as well
    // as rises.
    std::vector<int32_t> prices{3000, 3010, 2969, 3020};
    MinuteSeriesInput in;
    in.count = 4;
    in.reference = 3000;
    in.prices = prices.data();
    index.OnUpdate(in);
    EXPECT_EQ(index.HalfRange(), 60) << "31 rounded up to 2 % of 3000";
    EXPECT_DOUBLE_EQ(index.m_dValueStep, 6.0);
    double lo = 0, hi = 0;
    index.AxisRange(&lo, &hi);
    EXPECT_EQ(lo, 2940);
    EXPECT_EQ(hi, 3060);

    prices.push_back(2900);  // a fall after the first update does not widen it
    // push_back may move the vector's storage, so the pointer has to be fetched again before the
    // next update.
    in.prices = prices.data();
    in.count = 5;
    in.firstChanged = 4;
    index.OnUpdate(in);
    EXPECT_EQ(index.HalfRange(), 60);
}

TEST(MajorIndexTrendTest, NetCountSticksReachHalfTheHeightAtOneHundred)
{
    CPublicData* data = GetPublicData();
    data->InitDefaults();
    RECT rect{0, 0, 600, 300};
    CDrawTMajorIndexTrend index(&rect, 241, 20);
    std::vector<int32_t> prices(100, 3000), counts(100, 0);
    counts[30] = 100;
    counts[60] = -50;
    prices[10] = 3030;
    MinuteSeriesInput in;
    in.count = 100;
    in.reference = 3000;
    in.prices = prices.data();
    in.series1 = counts.data();
    index.OnUpdate(in);
    tt::ScratchDC scratch(600, 300, data->ColorOf(4));
    index.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("index_trend.png"));
    const tt::PixelGrid px = scratch.Pixels();
    CStdChartDrawer& e = *index.GetEngine();
    const int middle = (e.PlotTop() + e.PlotBottom()) / 2;
    const int x = static_cast<int>(index.GetBarX(30));
    // Count 100 reaches half the plot height above the middle and -50 a quarter below it. Each
    // sample sits 3 pixels inside the stick's end, so rounding at the tip does not matter.
    EXPECT_EQ(px.at(x, middle - e.PlotHeight() / 2 + 3), data->ColorOf(9));
    EXPECT_EQ(px.at(static_cast<int>(index.GetBarX(60)), middle + e.PlotHeight() / 4 - 3), data->ColorOf(10));
}

}  // namespace
