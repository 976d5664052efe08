/*
 * Checks the minute price figure and the volume figure that goes with it. Series fills the
 * fixture's vectors and returns an input pointing into them; OnUpdateData derives the axis from
 * that input, and SetShared replaces it with a percentage range common to several figures. The
 * later tests paint both figures and look for colours at positions taken from the figures
 * themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/TStockTrend.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

class TStockTrendTest : public ::testing::Test {
protected:
    void SetUp() override { GetPublicData()->InitDefaults(); }
    // Prices around 1000 that reach 1000 + peak.
    MinuteSeriesInput Series(int peak, int count = 241)
    {
        // The returned input holds plain pointers into these three vectors, so a second call to
        // Series also changes what an earlier input points at.
        prices.assign(static_cast<size_t>(count), 1000);
        averages.assign(static_cast<size_t>(count), 1000);
        volumes.assign(static_cast<size_t>(count), 0);
        for (int i = 0; i < count; ++i) {
            prices[static_cast<size_t>(i)] = 1000 + static_cast<int>(peak * std::sin(i / 30.0));
            averages[static_cast<size_t>(i)] = 1000 + static_cast<int>(peak * 0.5 * std::sin(i / 30.0));
            // Volumes lie between 100 and 499. The top is reached at minute 227: 227 x 37 = 8399,
            // which leaves 399 after division by 400.
            volumes[static_cast<size_t>(i)] = 100 + (i * 37) % 400;
        }
        // The cast above cuts the fraction off, so for a peak of 50 the sine gives at most 1049.
        // This line makes the extreme exactly 1000 + peak, which the half range expectations rely
        // on.
        prices[47] = 1000 + peak;  // the day's extreme
        MinuteSeriesInput in;
        in.count = count;
        in.reference = 1000;
        in.prices = prices.data();
        in.averages = averages.data();
        in.volumes = volumes.data();
        return in;
    }
    RECT rect{0, 0, 700, 300};
    std::vector<int32_t> prices, averages, volumes;
};

TEST_F(TStockTrendTest, AxisIsSymmetricAroundTheReference)
{
    CDrawTStockTrend trend(&rect, 241, 20);
    trend.SetPriceScale(1, 0, FALSE);
    trend.OnUpdateData(Series(50), nullptr);
    // The 20 rows are split into ten on each side of the reference, so a half range of 50 gives
    // steps of 5.
    EXPECT_EQ(trend.HalfRange(), 50);
    EXPECT_DOUBLE_EQ(trend.ValueStep(), 5.0);
    double lo = 0, hi = 0;
    trend.AxisRange(&lo, &hi);
    EXPECT_EQ(lo, 950);
    EXPECT_EQ(hi, 1050);

    PercentScale shared{0.06, 1};
    trend.SetShared(&shared);
    // No new data is needed after SetShared. The step becomes 6, and ten rows of it give 1000 - 60
    // and 1000 + 60.
    trend.AxisRange(&lo, &hi);
    EXPECT_EQ(lo, 940) << "a shared 6 percent: step 2 x 1000 x 0.06 / 20";
    EXPECT_EQ(hi, 1060);
}

TEST_F(TStockTrendTest, AtLeastOnePriceStepPerRow)
{
    CDrawTStockTrend trend(&rect, 241, 20);
    trend.SetPriceScale(1000, 2, FALSE);
    trend.OnUpdateData(Series(30), nullptr);
    // A peak of 30 over ten rows would give steps of 3, which is less than the smallest price step
    // of 10 stored units (scale 1000, two decimals). The step is raised to 10 and the half range
    // to 100.
    EXPECT_EQ(trend.HalfRange(), 100) << "ten rows of the upper half, a price step of 10 each";
}

TEST_F(TStockTrendTest, OverlaysRoundTheirEnds)
{
    CDrawTStockTrend trend(&rect, 241, 20), overlay(&rect, 241, 20);
    overlay.SetOverlay(true);
    PercentScale shared{0.0613, 1};
    for (CDrawTStockTrend* f : {&trend, &overlay}) {
        f->SetPriceScale(1, 0, FALSE);
        f->OnUpdateData(Series(20), nullptr);
        f->SetShared(&shared);
    }
    double lo = 0, hi = 0;
    trend.AxisRange(&lo, &hi);
    // The shared range gives 938.7 and 1061.3. The plain figure cuts the fraction off at both
    // ends; the overlay rounds, which changes only the lower end, from 938 to 939.
    EXPECT_EQ(lo, 938);
    EXPECT_EQ(hi, 1061);
    overlay.AxisRange(&lo, &hi);
    EXPECT_EQ(lo, 939);
    EXPECT_EQ(hi, 1061);
}

TEST_F(TStockTrendTest, TenPercentToggleRestoresTheSharedRange)
{
    PercentScale scale{0.045, 1};
    SetPercentScaleMode(&scale, 2);
    EXPECT_EQ(scale.mode, 2);
    EXPECT_DOUBLE_EQ(scale.range, 0.1);
    // Choosing mode 2 while it is already on switches back to mode 1, so the earlier 0.045 has to
    // survive while 0.1 is in use. Mode 0 then clears the range.
    SetPercentScaleMode(&scale, 2);
    EXPECT_EQ(scale.mode, 1);
    EXPECT_DOUBLE_EQ(scale.range, 0.045);
    SetPercentScaleMode(&scale, 0);
    EXPECT_EQ(scale.mode, 0);
    EXPECT_DOUBLE_EQ(scale.range, 0.0);
}

TEST_F(TStockTrendTest, SharedRangeOfTheWidestStock)
{
    CDrawTStockTrend trend(&rect, 241, 20);
    trend.SetPriceScale(1, 0, FALSE);
    PercentScale shared{0.01, 1};
    trend.OnUpdateData(Series(50), &shared);
    // The shared range grows from 0.01 because this stock needs more room.
    EXPECT_DOUBLE_EQ(shared.range, 0.05) << "(10 rows x 5 + 1000 - 1000) / 1000";
    PercentScale own{0.0, 0};
    trend.OnUpdateData(Series(50), &own);
    // In mode 0 the same field carries a step in price units, 50 / 10 rows = 5, and not a fraction
    // of the reference.
    EXPECT_DOUBLE_EQ(own.range, 5.0) << "mode 0 hands the value step on";
}

TEST_F(TStockTrendTest, PaintedPriceAndVolume)
{
    CPublicData* data = GetPublicData();
    CDrawTStockTrend trend(&rect, 241, 20);
    trend.SetPriceScale(1000, 2, FALSE);
    MinuteSeriesInput in = Series(80);
    trend.OnUpdateData(in, nullptr);
    // Lies directly below the price pane, so both figures fit on one 700 x 420 bitmap without
    // overlapping.
    RECT lower{0, 300, 700, 420};
    CDrawTVolume volume(&lower, 241, 4);
    volume.OnUpdateData(in);
    EXPECT_EQ(volume.Maximum(), 499);
    tt::ScratchDC scratch(700, 420, data->ColorOf(4));
    trend.Draw(CDC::FromHandle(scratch.dc()), &rect);
    volume.Draw(CDC::FromHandle(scratch.dc()), &lower);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("minute_trend.png"));
    const tt::PixelGrid px = scratch.Pixels();
    // The price line at a minute where it stands apart from the average.
    const int minute = 47;
    // At minute 47 the price is 1080 and the average 1039, far enough apart that a hit in the
    // price colour can't come from the average line.
    const int x = static_cast<int>(trend.GetBarX(minute));
    POINT at{};
    // GetBarX counts from the pane's edge, while PointToPixel is given x from the left of the
    // plot, hence the subtraction.
    trend.GetEngine()->PointToPixel(&at, x - trend.GetEngine()->PlotLeft(),
                                    trend.GetEngine()->ValueToPixel(prices[minute]));
    bool price = false;
    for (int dy = -1; dy <= 1; ++dy)
        price = price || px.at(at.x, at.y + dy) == data->ColorOf(30);
    EXPECT_TRUE(price) << "the price line at its minute";
    int sticks = 0;
    for (int y = 330; y < 420; ++y)
        for (int xx = 66; xx < 700; ++xx)
            sticks += px.at(xx, y) == data->ColorOf(34) || px.at(xx, y) == data->ColorOf(33);
    // With 241 minutes this asks for a little more than two coloured pixels per stick on average.
    EXPECT_GT(sticks, 500) << "volume sticks in the rise and fall colours";
    EXPECT_STREQ(CDrawTVolume::TitleFor(0x8100).GetString(), "跳动量   ");
    EXPECT_STREQ(CDrawTVolume::TitleFor(0x1100).GetString(), "成交量   ");
}

// The volume sticks take their rise and fall colours from the points'
// records when the pane hands them, from the plain prices otherwise.
TEST_F(TStockTrendTest, VolumeSticksFallWhereThePointRecordsFall)
{
    CPublicData* data = GetPublicData();
    MinuteSeriesInput in = Series(80);
    // Written in place without resizing, so in.prices still points at these values.
    for (int i = 0; i < in.count; ++i)
        prices[static_cast<size_t>(i)] = 1000 + i;  // plain prices only rise
    std::vector<MinutePoint> points(static_cast<size_t>(in.count));
    for (int i = 0; i < in.count; ++i)
        points[static_cast<size_t>(i)] = MinutePoint{1000 + i, 0, -1};
    constexpr int kFell = 120;
    // The record drops from 1119 to 900 at this minute and rises to 1121 at the next, so this is
    // the single fall in the records.
    points[kFell].price = 900;
    struct Case {
        const MinutePoint* records;
        int expected;  // colour item of the stick at kFell
    };
    for (const Case& c : {Case{points.data(), 33}, Case{nullptr, 34}}) {
        SCOPED_TRACE(c.expected);
        RECT lower{0, 0, 700, 120};
        CDrawTVolume volume(&lower, 241, 4);
        in.points = c.records;
        volume.OnUpdateData(in);
        tt::ScratchDC scratch(700, 120, data->ColorOf(4));
        volume.Draw(CDC::FromHandle(scratch.dc()), &lower);
        const tt::PixelGrid px = scratch.Pixels();
        const int x = static_cast<int>(volume.GetBarX(kFell));
        int fell = 0, rose = 0;
        // The volume here is only 140 against a maximum of 499, so the stick is short. The column
        // is searched downwards instead of testing one pixel.
        for (int y = 40; y < 120; ++y) {
            fell += px.at(x, y) == data->ColorOf(33);
            rose += px.at(x, y) == data->ColorOf(34);
        }
        EXPECT_GT(c.expected == 33 ? fell : rose, 0) << "fell " << fell << " rose " << rose;
        // The other colour must be absent from the column, or a stick painted in both colours
        // would pass.
        EXPECT_EQ(c.expected == 33 ? rose : fell, 0);
    }
}

}  // namespace
