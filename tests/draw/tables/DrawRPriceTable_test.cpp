/*
 * Checks how the price chart sorts a day's trades into bought and sold volume per price, and how
 * it draws, marks and requests them. Day packs trades into a 0x0601 answer, OnAnswer rebuilds the
 * levels from it, and Draw lays out the bars whose heights the marker tests then use. The chart
 * needs its stock and its rectangle before any of this, which the fixture sees to.
 */
#include <gtest/gtest.h>

#include <vector>

#include "comm/Packet.h"
#include "draw/base/RequestGrouping.h"
#include "draw/tables/DrawRPriceTable.h"
#include "draw/tables/TableShared.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/draw/tables/TableFixture.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;
using namespace tables_test;

constexpr int kMargins[4] = {60, 30, 30, 40};

class PriceChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        InstallMarket({{0x1101, "600000", "浦发银行", 1000}});
        stock = FindStock(0x1101, "600000");
        ASSERT_NE(stock, nullptr);
        chart.SetStock(stock, 0, nullptr);
        // SetRect gets a copy, so rect keeps its 300 x 320 for the later Draw whatever the call
        // does with its argument.
        RECT r = rect;
        chart.SetRect(&r, nullptr);
    }
    void TearDown() override { FreeAllMarkets(); }
    // The day's trades as a 0x0601 answer.
    void Day(const std::vector<PriceTrade>& trades)
    {
        // The trade count stands at byte 16 and the 24-byte records follow from byte 20, so five
        // trades take 20 + 120 = 140 bytes. The price of record 0 is at byte 24.
        std::vector<uint8_t> p = Answer(0x0601, NextRequestSerial(1), stock->m_code, 20 + 24 * trades.size());
        Put32(p, 16, static_cast<uint32_t>(trades.size()));
        for (size_t i = 0; i < trades.size(); ++i) {
            PutI32(p, 20 + 24 * i + 4, trades[i].price);
            PutI32(p, 20 + 24 * i + 8, trades[i].volume);
            PutI32(p, 20 + 24 * i + 12, trades[i].bid);
            PutI32(p, 20 + 24 * i + 16, trades[i].ask);
        }
        Delivery e = Event(p);
        chart.OnAnswer(e.data, e.length);
    }
    RECT rect{0, 0, 300, 320};
    CDrawRPriceTable chart{&rect, kMargins};
    CStockInfo* stock = nullptr;
};

TEST_F(PriceChartTest, TradesGoToTheSideTheyTradedOn)
{
    // Volumes are running totals, so a trade counts by its growth over the one before: 300, 200,
    // 300, 3 and 0. Growth between bid and ask is halved in whole units, so 1005 gets 150 + 1 on
    // both sides.
    Day({{1005, 300, 1004, 1006},    // between: 150 and 150
         {1006, 500, 1005, 1006},    // at the ask: 200 bought
         {1004, 800, 1004, 1006},    // at the bid: 300 sold
         {1005, 803, 1004, 1006},    // 3 between: one unit lost
         {1005, 803, 1004, 1006}});  // no new volume
    const auto& levels = chart.GetLevels();
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].price, 1006) << "highest price first";
    EXPECT_EQ(levels[0].buyVolume, 200);
    EXPECT_EQ(levels[1].price, 1005);
    EXPECT_EQ(levels[1].sellVolume, 151);
    EXPECT_EQ(levels[1].buyVolume, 151);
    EXPECT_EQ(levels[2].sellVolume, 300);

    // The total starts again at 100, below the 803 reached before, so the running volume must be
    // reset along with the levels.
    Day({{1010, 100, 1009, 1011}});
    EXPECT_EQ(chart.GetLevels().size(), 1u) << "a new day's answer replaces the levels";
}

TEST_F(PriceChartTest, PricesAreLabelledWithTheirDecimals)
{
    EXPECT_STREQ(chart.FormatPrice(12345).GetString(), "123.45");
    EXPECT_STREQ(chart.FormatPrice(12005).GetString(), "120.05") << "the fraction keeps its zeros";
    EXPECT_STREQ(chart.FormatPrice(1000).GetString(), "10.00");
}

TEST_F(PriceChartTest, BarsStandBesideTheCentreLineAndTheMarkerFollowsKeysAndClicks)
{
    // The totals grow by 1000 at the ask, then by 600 and 400 at the bid. The top bar is thus
    // bought volume alone and the bottom bar sold volume alone, which the pixel checks on either
    // side of the centre rely on.
    Day({{1010, 1000, 1009, 1010}, {1000, 1600, 1000, 1002}, {990, 2000, 990, 992}});
    tt::ScratchDC scratch(300, 320, RGB(0, 0, 0));
    chart.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("price-volume.png"));
    const RECT& plot = chart.GetPlotRect();
    int middle = (plot.left + plot.right) / 2;
    ASSERT_EQ(chart.GetBarY().size(), 3u);
    int buyY = chart.GetBarY()[0];
    int sellY = chart.GetBarY()[2];
    EXPECT_LT(buyY, sellY) << "the higher price above";
    EXPECT_EQ(scratch.Pixel(middle - 10, buyY), *TableColor(9)) << "bought volume left of the centre in 上涨";
    EXPECT_EQ(scratch.Pixel(middle + 10, sellY), *TableColor(10)) << "sold volume right of the centre in 下跌";
    EXPECT_NE(scratch.Pixel(middle - 10, sellY), *TableColor(9));

    // A result of 1 means the chart used the key, 0 that it left it to others. The steps build on
    // each other: down shows the marker at bar 0, up wraps it to bar 2, and escape hides it.
    EXPECT_EQ(chart.OnNavigateKey(VK_ESCAPE, 1, 0, nullptr), 0) << "escape without a marker is the page's";
    EXPECT_EQ(chart.OnNavigateKey(VK_DOWN, 1, 0, nullptr), 1);
    EXPECT_TRUE(chart.IsMarkerShown());
    EXPECT_EQ(chart.GetMarkerIndex(), 0);
    EXPECT_EQ(chart.OnNavigateKey(VK_UP, 1, 0, nullptr), 1);
    EXPECT_EQ(chart.GetMarkerIndex(), 2) << "up from the first bar wraps to the last";
    // One pixel off the bar's middle, so the hit test has to pick the nearest bar and not wait for
    // an exact match.
    chart.HitTestHandle(middle, chart.GetBarY()[1] + 1, nullptr, TRUE, 0);
    EXPECT_EQ(chart.GetMarkerIndex(), 1) << "a click marks the nearest bar";
    EXPECT_EQ(chart.OnNavigateKey(VK_ESCAPE, 1, 0, nullptr), 1);
    EXPECT_FALSE(chart.IsMarkerShown());
}

TEST_F(PriceChartTest, RequestsTheDaysTradesOrThePastDay)
{
    short length = 0;
    auto* p = static_cast<uint8_t*>(chart.MakeRequest(nullptr, 5, &length, 0, nullptr, nullptr, nullptr));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(length, 28);
    EXPECT_EQ(ReadU16(p), 0x0601);
    // The caller owns the returned packet and frees it before p is used for the next one.
    FreeRequestPacket(p);
    chart.AddStyle(RT_HISTORY);
    p = static_cast<uint8_t*>(chart.MakeRequest(nullptr, 5, &length, 0, nullptr, nullptr, nullptr));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(length, 44);
    EXPECT_EQ(ReadU16(p), 0x0604);
    EXPECT_EQ(ReadI16(p + 16), 3);
    EXPECT_EQ(ReadI16(p + 28), -1);
    FreeRequestPacket(p);
}

}  // namespace
