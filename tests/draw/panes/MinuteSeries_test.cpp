/*
 * Checks the minute chart's arithmetic: prices, volumes, averages and volume ratios derived from
 * quoted prices and volume counters. A series is sized first, then filled by AccumulateFullDay or,
 * for a chart of several days, by InsertHistoryDay; ApplyPush continues from the points and the
 * running sum these leave behind. The market class in StockFacts decides how the volume numbers
 * are read.
 */
#include <gtest/gtest.h>

#include <vector>

#include "draw/panes/MinuteSeries.h"

namespace {

using namespace minute_series;

TEST(MinuteSeries, VolumesFromCumulativeVolumes)
{
    struct Case {
        uint16_t cls;
        std::vector<uint32_t> cumulative;
        std::vector<int32_t> volumes;
        double runningSum;
    };
    // Securities and futures send a counter for the day, so a point's volume is the rise over the
    // highest value so far. In the futures row 80 is below 100 and gives 0, then 120 gives 120 -
    // 100 = 20. Hong Kong numbers are added up, 100 + 50 + 0 = 150, and forex numbers leave the
    // sum at 0.
    const Case cases[] = {
        {kClassSecurities, {100, 100, 250}, {100, 0, 150}, 250},
        {kClassSecurities, {100, 100, 250, 240}, {100, 0, 150, 0}, 250},  // a drop keeps the sum
        {kClassHongKong, {100, 50, 0}, {100, 50, 0}, 150},                 // per-minute volumes
        {kClassForex, {7, 3}, {7, 3}, 0},
        {kClassFutures, {100, 80, 120}, {100, 0, 20}, 120},
    };
    for (const Case& c : cases) {
        MinuteSeries s;
        s.Resize(241);
        std::vector<Item> items;
        for (uint32_t v : c.cumulative)
            items.push_back({1000, v});
        StockFacts facts;
        facts.marketClass = c.cls;
        facts.previousClose = 990;
        s.AccumulateFullDay(items, facts);
        ASSERT_EQ(s.Count(), static_cast<int>(c.volumes.size()));
        for (size_t i = 0; i < c.volumes.size(); ++i)
            EXPECT_EQ(s.Volumes()[i], c.volumes[i]) << c.cls << " point " << i;
        EXPECT_EQ(s.CumulativeVolume(), c.runningSum) << c.cls;
    }
}

TEST(MinuteSeries, AveragesAndFallbacks)
{
    MinuteSeries s;
    s.Resize(241);
    StockFacts facts;
    facts.marketClass = kClassFutures;  // no opening-price rules of the securities
    facts.previousClose = 990;
    const Item items[] = {{1000, 100}, {1020, 400}};
    s.AccumulateFullDay(items, facts);
    // The average is weighted by volume: (100 x 1000 + 300 x 1020) / 400 = 1015, where 300 is the
    // rise from 100 to 400.
    EXPECT_EQ(s.Averages()[1], 1015);

    // Before the first trade the average is the open, else the previous close;
    // a security also shows the open as the price of those points.
    struct Case {
        uint16_t cls;
        int32_t open;
        int32_t average;
        int32_t price;
    };
    const Case cases[] = {{kClassFutures, 1005, 1005, 0}, {kClassFutures, 0, 990, 0}};
    for (const Case& c : cases) {
        MinuteSeries t;
        t.Resize(241);
        StockFacts f;
        f.marketClass = c.cls;
        f.previousClose = 990;
        f.quoteOpen = c.open;
        const Item none[] = {{0, 0}};
        t.AccumulateFullDay(none, f);
        EXPECT_EQ(t.Averages()[0], c.average);
        // A quoted price of 0 is filled in the same way as the average: 1005 when there is an
        // open, else 990.
        EXPECT_EQ(t.Prices()[0], c.open > 0 ? c.open : 990);
    }
    MinuteSeries sec;
    sec.Resize(241);
    StockFacts sf;
    sf.marketClass = kClassSecurities;
    sf.previousClose = 990;
    sf.quoteOpen = 1001;
    const Item first[] = {{1003, 0}};
    sec.AccumulateFullDay(first, sf);
    // No volume has traded, so the open 1001 takes the place of the quoted 1003 in price and
    // average alike.
    EXPECT_EQ(sec.Prices()[0], 1001);
    EXPECT_EQ(sec.Averages()[0], 1001);
}

TEST(MinuteSeries, VolumeRatio)
{
    // Point 9 is the tenth minute: 12000 / 10 = 1200 a minute against about 1000 a minute from
    // 240000 gives 1.2, stored as 120. A reference volume of 0 yields 0 rather than a division by
    // zero.
    EXPECT_EQ(MinuteSeries::VolumeRatio(241, 12000, 9, 240000), 120);
    EXPECT_EQ(MinuteSeries::VolumeRatio(241, 12000, 9, 0), 0);
    MinuteSeries s;
    s.Resize(241);
    StockFacts facts;
    facts.fiveDayVolume = 240000;
    std::vector<Item> items(10, Item{1000, 0});
    for (size_t i = 0; i < items.size(); ++i)
        items[i].cumulativeVolume = static_cast<uint32_t>(1200 * (i + 1));
    // The counter reaches 1200 x 10 = 12000 at point 9, the same figures as in the direct call
    // above.
    s.AccumulateFullDay(items, facts);
    EXPECT_EQ(s.VolumeRatios()[9], 120);
}

TEST(MinuteSeries, PushesFillGapsAndUpdateTheLastPoint)
{
    MinuteSeries s;
    s.Resize(241);
    StockFacts facts;
    facts.previousClose = 990;
    std::vector<Item> items(45, Item{1000, 0});
    for (size_t i = 0; i < items.size(); ++i)
        items[i].cumulativeVolume = static_cast<uint32_t>(10 * (i + 1));
    s.AccumulateFullDay(items, facts);
    ASSERT_EQ(s.Count(), 45);

    // The day ends at point 44 with a counter of 450. A push for minute 50 fills points 45 to 49
    // with the last price and no volume, and the new point gets 500 - 450 = 50.
    ASSERT_TRUE(s.ApplyPush(50, 1010, 500, facts));
    EXPECT_EQ(s.Count(), 51);
    for (int k = 45; k < 50; ++k) {
        EXPECT_EQ(s.Volumes()[static_cast<size_t>(k)], 0) << k;
        EXPECT_EQ(s.Prices()[static_cast<size_t>(k)], 1000) << k;
    }
    EXPECT_EQ(s.Prices()[50], 1010);
    EXPECT_EQ(s.Volumes()[50], 50);

    // An earlier minute updates the last filled point; outside the chart nothing happens.
    ASSERT_TRUE(s.ApplyPush(49, 1020, 530, facts));
    EXPECT_EQ(s.Count(), 51);
    EXPECT_EQ(s.Prices()[50], 1020);
    // The late push adds its rise to the volume already there: 50 + (530 - 500) = 80.
    EXPECT_EQ(s.Volumes()[50], 80);
    // Valid minutes run from 0 to 240 in a series of 241 points.
    EXPECT_FALSE(s.ApplyPush(241, 1020, 600, facts));
    EXPECT_FALSE(s.ApplyPush(-1, 1020, 600, facts));
    // Average = (450 x 1000 + 50 x 1010 + 30 x 1020) / 530, rounded.
    EXPECT_EQ(s.Averages()[50], 1002);

    MinuteSeries empty;
    empty.Resize(241);
    EXPECT_FALSE(empty.ApplyPush(3, 1000, 10, facts));  // before the first full answer
}

TEST(MinuteSeries, ForexPushesCountPriceChanges)
{
    MinuteSeries s;
    s.Resize(241);
    StockFacts facts;
    facts.marketClass = kClassForex;
    facts.previousClose = 7000;
    const Item items[] = {{7001, 0}};
    s.AccumulateFullDay(items, facts);
    // The pushes carry no volume, so a point's volume counts the changes of price: 7001 to 7002
    // makes 1, 7003 makes 2, and a repeated 7003 adds nothing. The average stays at the previous
    // close.
    ASSERT_TRUE(s.ApplyPush(1, 7002, 0, facts));
    EXPECT_EQ(s.Volumes()[1], 1);
    ASSERT_TRUE(s.ApplyPush(1, 7003, 0, facts));
    EXPECT_EQ(s.Volumes()[1], 2);
    ASSERT_TRUE(s.ApplyPush(1, 7003, 0, facts));
    EXPECT_EQ(s.Volumes()[1], 2);
    EXPECT_EQ(s.Averages()[1], 7000);
}

}  // namespace

namespace {

// Three points of a day whose counter reads 100, 400, 400, which makes the volumes 100, 300 and 0.
// The base price tells the days apart.
std::vector<Item> Day(int32_t base)
{
    return {{base, 100}, {base + 20, 400}, {base + 10, 400}};
}

TEST(MinuteSeries, MultiDayChartKeepsTheNewestPastDaysInDateOrder)
{
    constexpr int P = 5;
    MinuteSeries s;
    s.Resize(P);
    StockFacts facts;
    facts.previousClose = 990;
    // A day whose date equals the second argument is today and is not listed among the past days.
    // The 2 is the number of past days to keep, P the points of one day.
    s.InsertHistoryDay(20240510, 20240510, Day(1000), 990, 2, P);  // today
    EXPECT_EQ(s.Capacity(), P);
    EXPECT_EQ(s.Averages()[1], 1015);
    s.InsertHistoryDay(20240508, 20240510, Day(2000), 1990, 2, P);
    s.InsertHistoryDay(20240509, 20240510, Day(3000), 2990, 2, P);
    ASSERT_EQ(s.PastDays(), (std::vector<int32_t>{20240508, 20240509}));
    // Two past days and today take 3 x 5 = 15 points, so today starts at point 10.
    ASSERT_EQ(s.Capacity(), 3 * P);
    struct Case {
        int point;
        int32_t price, volume;
    };
    // Past days first, oldest first, then today; volumes from the cumulative ones.
    for (const Case& c : {Case{0, 2000, 100}, Case{1, 2020, 300}, Case{2, 2010, 0}, Case{P, 3000, 100},
                          Case{2 * P, 1000, 100}, Case{2 * P + 1, 1020, 300}}) {
        EXPECT_EQ(s.Prices()[static_cast<size_t>(c.point)], c.price) << c.point;
        EXPECT_EQ(s.Volumes()[static_cast<size_t>(c.point)], c.volume) << c.point;
    }
    // A third past day drops the oldest; the chart keeps its size.
    s.InsertHistoryDay(20240507, 20240510, Day(4000), 3990, 2, P);
    // The day that goes is the oldest one held, 20240508. The arriving 20240507 sorts to the front
    // and fills points 0 to 4, while 20240509 keeps points 5 to 9.
    EXPECT_EQ(s.PastDays(), (std::vector<int32_t>{20240507, 20240509}));
    EXPECT_EQ(s.Capacity(), 3 * P);
    EXPECT_EQ(s.Prices()[0], 4000);
    EXPECT_EQ(s.Prices()[static_cast<size_t>(P)], 3000);
    // A day held already is filled again in its place.
    s.InsertHistoryDay(20240509, 20240510, Day(5000), 4990, 2, P);
    EXPECT_EQ(s.Prices()[static_cast<size_t>(P)], 5000);
    EXPECT_EQ(s.PastDays().size(), 2u);

    // A push for today's minute m lands on point 2P + m.
    ASSERT_TRUE(s.ApplyPush(2, 1030, 700, facts, s.Capacity() - P));
    EXPECT_EQ(s.Prices()[static_cast<size_t>(2 * P + 2)], 1030);
    EXPECT_EQ(s.Prices()[static_cast<size_t>(P + 2)], 5010) << "the past day stays";
}

}  // namespace
