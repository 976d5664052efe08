// Logic, arithmetic, mathematical and statistical functions.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/formula/builtins/BuiltinTestSupport.h"

using namespace builtin_test;

namespace {

// Tests here that load no bars run on the fixture's own five, whose close is 1 at bar 0 and 5 at
// bar 4.
class LogicTest : public BuiltinTest {};

// One row: the closes to load, the formula to run on them and the series it must give. X marks an
// invalid element on either side.
struct Case {
    const char* text;
    std::vector<double> closes;
    std::vector<double> expected;
};

TEST_F(LogicTest, SeriesResults)
{
    const std::vector<double> five = {1, 2, 3, 4, 5};
    // CROSS gives 1 where the first series is above the second now and was not at the bar before.
    // STD and VAR divide by one less than the window, STDP and VARP by the window: for 1 and 3 the
    // squared deviations sum to 2, giving variances of 2 and 1. FORCAST is the fitted line's value
    // at the window's last bar: for 1, 2, 6 the mean is 3 and the slope 2.5, so 3 + 2.5 = 5.5.
    // Constant closes give STD 0 but leave AVEDEV invalid.
    const Case cases[] = {
        {"IF(0,C,C*10)", five, {10, 20, 30, 40, 50}},
        {"IF(2147483647,C,C*10)", five, {1, 2, 3, 4, 5}},  // an invalid number selects A over series
        {"IF(C>2,C,0)", five, {0, 0, 3, 4, 5}},
        {"IF(C>2,0,C)", five, {1, 2, 0, 0, 0}},
        {"IF(C>1,10,20)", {1, X, 3}, {20, 20, 10}},  // an invalid condition element selects B
        {"IF(C>1,C,C*10)", {1, X, 3}, {10, X, 3}},
        {"IFX(C>2,C,0)", five, {0, 0, 3, 4, 5}},  // bar by bar, as IF
        {"CROSS(C,3)", {1, 2, 4, 3, 5}, {X, 0, 1, 0, 0}},
        {"CROSS(3,C)", {1, 2, 4, 2, 5}, {X, 0, 0, 1, 0}},
        {"CROSS(C,MA(C,2))", {1, 2, 4, 3, 5}, {X, X, 0, 0, 1}},  // invalid at the first common bar
        {"CROSS(C,C*0+3)", {1, 3, 4}, {X, 0, 0}},               // equal is not above
        {"ABS(C-3)", five, {2, 1, 0, 1, 2}},
        {"MAX(C,3)", five, {3, 3, 3, 4, 5}},
        {"MIN(C,3)", five, {1, 2, 3, 3, 3}},
        {"MAX(C,C*0+3)", {1, X, 5}, {3, X, 5}},
        {"MOD(C,2)", five, {1, 0, 1, 0, 1}},
        {"MOD(10,C)", five, {0, 0, 1, 2, 0}},
        {"MOD(C,0)", five, {X, X, X, X, X}},
        {"MOD(C,0.5)", five, {X, X, X, X, X}},  // a divisor that truncates to 0 has no remainder
        {"NOT(C>2)", five, {1, 1, 0, 0, 0}},
        {"REVERSE(C)", five, {-1, -2, -3, -4, -5}},
        {"SGN(C-3)", five, {-1, -1, 0, 1, 1}},
        {"LOG(C-3)", five, {X, X, X, 0, 0.30103}},
        {"STD(C,2)", {1, 3, 5}, {X, 1.414214, 1.414214}},
        {"STDP(C,2)", {1, 3, 5}, {X, 1, 1}},
        {"VAR(C,2)", {1, 3, 5}, {X, 2, 2}},
        {"VARP(C,2)", {1, 3, 5}, {X, 1, 1}},
        {"DEVSQ(C,2)", {1, 3, 5}, {X, 2, 2}},
        {"AVEDEV(C,2)", {1, 3, 5}, {X, 1, 1}},
        {"STD(C,2)", {-1, 1}, {X, X}},  // a window whose sum is 0
        {"STD(C,3)", {5, 5, 5}, {X, X, 0}},
        {"STD(C,3)", {5.1, 5.1, 5.1}, {X, X, 0}},  // rounding never makes the root not a number
        {"DEVSQ(C,3)", {5, 5, 5}, {X, X, 0}},
        {"AVEDEV(C,3)", {5, 5, 5}, {X, X, X}},
        {"STD(C,2)", {X, 1, 3}, {X, X, 1.414214}},
        {"SLOPE(C,2)", {1, 3, 5, 7}, {X, 2, 2, 2}},
        {"FORCAST(C,2)", {1, 3, 5, 7}, {X, 3, 5, 7}},
        {"SLOPE(C,C*0+2)", {1, 3, 5, 7}, {X, 2, 2, 2}},
        {"FORCAST(C,3)", {1, 2, 6}, {X, X, 5.5}},
        {"SLOPE(C,1)", {1, 3, 5}, {X, X, X}},  // no line through one point
        {"SLOPE(C,2)", {X, 1, 3, 5}, {X, X, 2, 2}},  // the first window after the invalid stretch
        {"FORCAST(C,9)", {1, 3, 5}, {X, X, X}},      // a window longer than the bars
    };
    for (const Case& c : cases) {
        // Loading replaces the bars of the row before, so rows do not affect one another.
        LoadCloses(c.closes);
        EXPECT_TRUE(SeriesNear(Series(c.text), c.expected)) << c.text;
    }
}

TEST_F(LogicTest, ScalarResults)
{
    struct Scalar {
        const char* text;
        double expected;
    };
    // An invalid condition picks the second value when both branches are numbers, but the first
    // when they are series, as in the table above. MOD cuts both operands to whole numbers, so 7.9
    // and 3.9 leave 7 mod 3 = 1, and the sign follows the dividend. ABS and NOT of a plain number
    // are invalid here.
    const Scalar cases[] = {
        {"IF(2147483647,1,2)", 2},
        {"IF(3,1,2)", 1},
        {"MAX(2,7)", 7},
        {"MIN(2,7)", 2},
        {"MOD(7,3)", 1},
        {"MOD(-7,3)", -1},
        {"MOD(7.9,3.9)", 1},
        {"MOD(7,0)", X},
        {"MOD(7,0.5)", X},
        {"MOD(5000000000,3)", X},  // outside the 32-bit range
        {"ABS(-5)", X},
        {"NOT(3)", X},
        {"LOG(100)", 2},
        {"LN(0)", X},
        {"BARPOS", 5},
        {"DATATYPE", 6},
    };
    for (const Scalar& c : cases) {
        const Evaluation e = Evaluate(c.text);
        EXPECT_FALSE(e.hasSeries) << c.text;
        EXPECT_NEAR(e.value, c.expected, 1e-9) << c.text;
    }
    EXPECT_NEAR(Evaluate("LN(2.718281828459045)").value, 1.0000006734, 1e-9) << "the base is 2.71828";
}

TEST_F(LogicTest, SingleBarRequests)
{
    // The last argument is the zero-based bar. A single-bar request does give ABS of a plain
    // number, which is invalid in a full run.
    EXPECT_EQ(Evaluate("ABS(-5)", kResultSingleBar, 0).value, 5.0);
    EXPECT_EQ(Evaluate("ABS(C-9)", kResultSingleBar, 2).value, 6.0);
    EXPECT_EQ(Evaluate("IF(C>2,C,0)", kResultSingleBar, 3).value, 4.0);
    // The close at bar 0 is 1, so the condition fails and the second branch gives 1 + 100.
    EXPECT_EQ(Evaluate("IF(C>2,C*10,C+100)", kResultSingleBar, 0).value, 101.0) << "each branch at the bar";
    EXPECT_EQ(Evaluate("MAX(C,3)", kResultSingleBar, 4).value, 5.0);
    EXPECT_EQ(Evaluate("MOD(C,0)", kResultSingleBar, 4).value, X);
    EXPECT_EQ(Evaluate("ISUP", kResultSingleBar, 0).value, 1.0);
    // Bar 5 lies just past the five bars, so there is nothing to test.
    EXPECT_EQ(Evaluate("ISUP", kResultSingleBar, 5).value, X);
}

TEST_F(LogicTest, CandleTests)
{
    // A rising, a falling and a flat candle, then one without an open. Each of the first three
    // satisfies exactly one of the tests, and the last is invalid in all of them.
    std::vector<Bar> bars(4);
    bars[0].open = 1, bars[0].close = 2;
    bars[1].open = 2, bars[1].close = 1;
    bars[2].open = 1, bars[2].close = 1;
    bars[3].open = X, bars[3].close = 1;
    LoadBars(bars);
    EXPECT_TRUE(SeriesNear(Series("ISUP"), {1, 0, 0, X}));
    EXPECT_TRUE(SeriesNear(Series("ISDOWN"), {0, 1, 0, X}));
    EXPECT_TRUE(SeriesNear(Series("ISEQUAL"), {0, 0, 1, X}));
}

TEST_F(LogicTest, VarianceOfOneBarDividesByZero)
{
    // One bar has no deviation and a divisor of 1 - 1, so 0 / 0 yields a NaN that is not turned
    // into the invalid value X.
    const auto values = Series("VAR(C,1)");
    ASSERT_EQ(values.size(), 5u);
    EXPECT_TRUE(std::isnan(values[2]));
}

TEST_F(LogicTest, Winner)
{
    std::vector<Bar> bars(2);
    bars[0].low = 10, bars[0].high = 11, bars[0].open = bars[0].close = 10.5, bars[0].volume = 100;
    bars[1].low = 12, bars[1].high = 13, bars[1].open = bars[1].close = 12.5, bars[1].volume = 500;
    LoadBars(bars);
    EXPECT_EQ(Evaluate("WINNER(C)").value, X) << "no tradable capital without the host's finance block";

    // Bar 1 trades 500 of the 1000 shares, so half of bar 0's holdings move to a range wholly
    // above 10.5. The share at or below 10.5 therefore halves, from 0.51 to 0.255.
    FakeHost host(1000);
    // Bar 0 lays the 1000 shares over 10..11; bar 1 turns half of them over to 12..13.
    EXPECT_TRUE(SeriesNear(Series("WINNER(10.5)"), {0.51, 0.255}));
    EXPECT_TRUE(SeriesNear(Series("WINNER(100)"), {1, 1})) << "above every high";
    EXPECT_TRUE(SeriesNear(Series("WINNER(5)"), {0, 0})) << "below every low";
    EXPECT_TRUE(SeriesNear(Series("WINNER(C*0+2147483647)"), {1, 1})) << "an invalid price lies above every high";
}

}  // namespace
