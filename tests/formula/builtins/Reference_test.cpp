// Reference and moving-window functions over short hand-made series.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "tests/formula/builtins/BuiltinTestSupport.h"

using namespace builtin_test;

namespace {

class ReferenceTest : public BuiltinTest {};

struct Case {
    const char* text;
    std::vector<double> closes;
    std::vector<double> expected;
};

TEST_F(ReferenceTest, WindowsAndReferences)
{
    const std::vector<double> five = {1, 2, 3, 4, 5};
    const std::vector<double> gap = {X, 4, 4, 2};
    const Case cases[] = {
        {"SUM(C,2)", five, {X, 3, 5, 7, 9}},
        {"SUM(C,0)", five, {1, 3, 6, 10, 15}},
        {"SUM(C,1)", five, five},
        {"SUM(C,C*0+2)", five, {X, 3, 5, 7, 9}},
        {"MA(C,3)", five, {X, X, 2, 3, 4}},
        {"MA(C,C*0+3)", five, {X, X, 2, 3, 4}},
        {"MA(C,2)", gap, {X, X, 4, 3}},
        {"MA(C,2)", {1, X, 3, 4}, {X, 0.5, 1.5, 3.5}},  // divided by the window length
        {"REF(C,1)", five, {X, 1, 2, 3, 4}},
        {"REF(C,0)", five, five},
        {"REF(C,C-3)", five, {3, 3, 3, 3, 3}},  // negative lengths look ahead
        {"HHV(C,2)", five, {1, 2, 3, 4, 5}},  // a partial window at bar 0
        {"HHV(C,0)", five, {1, 2, 3, 4, 5}},
        {"HHV(C,2)", gap, {X, X, 4, 4}},  // invalid while the window holds bar 0
        {"LLV(C,2)", gap, {X, 4, 4, 2}},
        {"LLV(C,3)", five, {1, 1, 1, 2, 3}},
        {"LLVBARS(C,3)", five, {X, X, 2, 2, 2}},
        {"HHVBARS(C,3)", gap, {X, X, 1, 2}},  // the earliest of equal highs counts
        {"HHVBARS(C,0)", five, {0, 0, 0, 0, 0}},
        {"COUNT(C>0,2)", five, {X, 2, 2, 2, 2}},
        {"COUNT(C>0,C*0+2)", five, {0, 0, 3, 3, 3}},  // a series length looks at N + 1 bars
        {"COUNT(C>2,1)", five, {0, 0, 1, 2, 3}},      // 1 counts from bar 0
        {"COUNT(C>2,0)", five, {0, 0, 1, 2, 3}},
        {"BARSLAST(C)", {0, 1, 0, 0, 1, 0}, {0, 0, 1, 2, 0, 1}},
        {"BARSSINCE(C)", {0, 1, 0, 0, 1, 0}, {X, 0, 1, 2, 3, 4}},
        {"BARSCOUNT(C)", {X, 7, 7}, {X, 1, 2}},
        {"BACKSET(C,3)", {0, 0, 0, 1}, {0, 1, 1, 1}},
        {"BACKSET(C,3)", {0, 1}, {0, X}},  // the window would start before bar 0
        {"SUMBARS(C,10)", {5, 5, 5}, {X, 2, 2}},
        {"SUMBARS(C,0)", {5, X, 5}, {1, 0, 1}},
        {"EMA(C,3)", {2, 4, 6}, {X, 3, 4.5}},
        {"EMA(C,C*0+3)", {2, 4, 6}, {X, 3, 4.5}},
        {"EMA(C,3)", {X, 2, 4, 6}, {X, X, 3, 4.5}},
        {"EMA(C,3-(C=4)*4)", {2, 4, 6}, {X, X, 4}},  // a bar whose period is -1 is passed over
        {"SMA(C,3,1)", {2, 4, 6}, {2, 2.666667, 3.777778}},
        {"DMA(C,0.5)", {2, 4, 6}, {2, 3, 4.5}},
        {"DMA(C,C*0+0.5)", {2, X, 6}, {2, X, 4}},
        {"REF(5,C*0+1)", five, {X, 5, 5, 5, 5}},  // a number with a series length stands for itself
        // The edges of the one-pass copies and counts: lengths beyond the
        // bars either way, and an invalid leading stretch.
        {"REF(C,7)", five, {X, X, X, X, X}},
        {"REF(C,-2)", five, {3, 4, 5, X, X}},
        {"REF(C,-9)", five, {X, X, X, X, X}},
        {"REF(C,2)", gap, {X, X, X, 4}},
        {"COUNT(C>3,3)", gap, {X, X, X, 2}},
        {"COUNT(C>0,9)", five, {X, X, X, X, X}},
        {"SUMBARS(C-REF(C,1),3)", {X, 1, 3, 2, 6}, {X, X, X, X, 1}},  // falling sums, never reached
        {"SUMBARS(C-REF(C,1),2)", {X, 1, 3, 2, 6}, {X, X, 1, X, 1}},
    };
    for (const Case& c : cases) {
        LoadCloses(c.closes);
        EXPECT_TRUE(SeriesNear(Series(c.text), c.expected)) << c.text;
    }
}

TEST_F(ReferenceTest, ExtremesOfAConstantLengthMatchAFreshScanOfEveryWindow)
{
    // A constant length takes the sliding path, the same length as a series
    // scans every window afresh; both must agree wherever the bar is valid.
    std::vector<double> closes;
    uint32_t seed = 12345;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int r = static_cast<int>((seed >> 16) % 40);
        closes.push_back(r == 0 ? X : 10 + r % 13);  // repeats, and an invalid bar now and then
    }
    closes[0] = 10;
    LoadCloses(closes);
    for (const char* length : {"1", "2", "5", "20", "0", "400", "2.5"}) {
        for (const char* name : {"HHV", "LLV"}) {
            const auto sliding = Series(std::string(name) + "(C," + length + ")");
            const auto scanned = Series(std::string(name) + "(C,C*0+" + length + ")");
            ASSERT_EQ(sliding.size(), closes.size());
            for (size_t i = 0; i < closes.size(); ++i) {
                if (closes[i] != X) {
                    ASSERT_EQ(sliding[i], scanned[i]) << name << " length " << length << " at bar " << i;
                }
            }
        }
    }
}

TEST_F(ReferenceTest, NothingForTwoNumbersOrBadLengths)
{
    for (const char* text : {"REF(5,1)", "MA(3,2)", "SUM(1,2)", "EMA(C,0)", "EMA(C,-2)", "SMA(C,3,4)", "SMA(C,0,0)",
                             "SMA(C,C,1)", "EMA(5,3)", "BARSCOUNT(3)"}) {
        const Evaluation e = Evaluate(text);
        EXPECT_EQ(e.value, X) << text;
        EXPECT_FALSE(e.hasSeries) << text;
    }
    EXPECT_TRUE(SeriesNear(Series("MA(C,2147483647)"), {X, X, X, X, X})) << "a length longer than the bars";
    EXPECT_TRUE(SeriesNear(Series("DMA(C,2147483647)"), {X, X, X, X, X})) << "an invalid weight";
}

TEST_F(ReferenceTest, RecursiveAveragesLeaveTheirLastValueInTheRecord)
{
    LoadCloses({2, 4, 6});
    EXPECT_DOUBLE_EQ(Evaluate("EMA(C,3)").scalar, 4.5);
    EXPECT_DOUBLE_EQ(Evaluate("DMA(C,0.5)").scalar, 4.5);
}

// A constant period steps the average as a series period does, rounding
// and all: both are the one defined step, so bar for bar they give the same
// bits over a walk of two-decimal prices.
TEST_F(ReferenceTest, AConstantPeriodGivesTheSameBitsAsTheSamePeriodAsASeries)
{
    std::vector<double> closes;
    uint32_t seed = 2024;
    double price = 12.0;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        price = std::max(1.0, price + static_cast<int>((seed >> 16) % 41 - 20) / 100.0);
        closes.push_back(std::round(price * 100) / 100);
    }
    closes[50] = X;
    LoadCloses(closes);
    for (const char* length : {"3", "9", "12", "26"}) {
        const auto constant = Series(std::string("EMA(C,") + length + ")");
        const auto series = Series(std::string("EMA(C,C*0+") + length + ")");
        ASSERT_EQ(constant.size(), closes.size());
        ASSERT_EQ(series.size(), closes.size());
        for (size_t i = 0; i < closes.size(); ++i)
            ASSERT_EQ(constant[i], series[i]) << "EMA length " << length << " at bar " << i;
    }
}

// After a long run of one price the averages settle, each creeping one way
// to its last value; MACD's DIF and DEA then keep their places, and no
// golden cross comes of rounding.
TEST_F(ReferenceTest, AnUnchangedPriceLeavesTheAveragesStillAndGivesNoCross)
{
    for (const auto& [price, flatBars] : {std::pair{12.34, 500}, {15.67, 500}, {8.88, 500}, {14.57, 501}}) {
        std::vector<double> closes;
        for (int i = 0; i < 30; ++i)
            closes.push_back(std::round((10 + 0.07 * i) * 100) / 100);
        closes.insert(closes.end(), static_cast<size_t>(flatBars), price);
        LoadCloses(closes);
        for (const char* text : {"EMA(C,12)", "EMA(C,26)", "EMA(EMA(C,12)-EMA(C,26),9)"}) {
            const auto values = Series(text);
            ASSERT_EQ(values.size(), closes.size());
            // Still or creeping one way, never back and forth.
            double way = 0;
            for (size_t i = values.size() - 100; i < values.size(); ++i) {
                const double step = values[i] - values[i - 1];
                ASSERT_GE(step * way, 0.0) << text << " at " << price << " turns at bar " << i;
                way = step != 0 ? step : way;
            }
        }
        const auto crosses = Series("CROSS(EMA(C,12)-EMA(C,26),EMA(EMA(C,12)-EMA(C,26),9))");
        ASSERT_EQ(crosses.size(), closes.size());
        for (size_t i = closes.size() - 100; i < closes.size(); ++i)
            ASSERT_EQ(crosses[i], 0.0) << "at " << price << ", bar " << i;
    }
}

TEST_F(ReferenceTest, WeeksFoldAndSpread)
{
    // Tuesday to Friday of one week, Monday to Friday of the next.
    const int32_t dates[] = {20050726, 20050727, 20050728, 20050729, 20050801,
                             20050802, 20050803, 20050804, 20050805};
    std::vector<Bar> bars;
    for (int i = 0; i < 9; ++i) {
        Bar b;
        b.date = dates[i];
        b.close = 10 + i;
        b.open = b.close - 0.5;
        b.high = b.close + 1;
        b.low = b.close - 1;
        bars.push_back(b);
    }
    LoadBars(bars, kSourceDayBars, 6);
    EXPECT_TRUE(SeriesNear(Series("WEEKA(CLOSE)"), {X, 13, 18, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(SeriesNear(Series("WEEKA(HIGH)"), {X, 14, 19, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(SeriesNear(Series("WEEKA(LOW)"), {X, 10, 13, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(SeriesNear(Series("WEEKA(OPEN)"), {X, 10.5, 13.5, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(SeriesNear(Series("WEEKT(WEEKA(HIGH))"), {X, 14, 14, 14, 19, 19, 19, 19, 19}));
    EXPECT_EQ(Evaluate("WEEKA(C*2)").value, X) << "not one of the four price series";

    LoadBars(bars, kSourceDayBars, 7);
    EXPECT_TRUE(SeriesNear(Series("WEEKA(CLOSE)"), {X, 11, 12, 13, 14, 15, 16, 17, 18})) << "weekly bars stay";
}

}  // namespace
