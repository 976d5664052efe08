// Window, logic and text utility functions.

#include <gtest/gtest.h>

#include "tests/formula/builtins/BuiltinTestSupport.h"

using namespace builtin_test;

namespace {

// Runs formula texts over short lists of closes and compares the series, single values and text
// records that come back with numbers small enough to work out by hand. LoadCloses has to come
// before the evaluation, as the formulas read the loaded bars through C. X marks an invalid
// element, in the closes going in as well as in the results expected, and is also the value of a
// refused call.
class UtilityTest : public BuiltinTest {};

struct Case {
    const char* text;
    std::vector<double> closes;
    std::vector<double> expected;
};

TEST_F(UtilityTest, SeriesResults)
{
    const std::vector<double> five = {1, 2, 3, 4, 5};
    // Each move is at least a fifth of the close before it, so bars 1, 3 and 5 are peaks. PEAKBARS
    // counts the peak's own bar as 1: bar 4 gives 2 for the peak at bar 3 and 4 for the one at bar
    // 1.
    const std::vector<double> zigzag = {10, 12, 9, 13, 8, 14};
    // TMA starts from 0: 0.5*0+0.5*2 = 1, and after an invalid close it goes on from the kept
    // state, 0.5*1+0.5*6 = 3.5. For FILTER the number 3 silences three bars after a hit, so the
    // next comes at bar 4; a series of 3s lets it come at bar 3.
    const Case cases[] = {
        {"TMA(C,0.5,0.5)", {2, 4, 6}, {1, 2.5, 4.25}},
        {"TMA(C,0.5,0.5)", {2, X, 6}, {1, X, 3.5}},
        {"WMA(C,3)", {1, 2, 3}, {X, X, 14.0 / 6}},
        {"WMA(C,3)", {1, X, 3}, {X, X, 10.0 / 4}},  // an invalid member and its weight are left out
        {"WMA(C,2)", {X, 2, 4}, {X, X, 10.0 / 3}},  // the first window after the invalid stretch
        {"ALL(C,1)", {1, 1, 0, 1}, {1, 1, 0, 0}},
        {"EVERY(C,3)", {1, 1, 1, 0, 1, 1, 1}, {X, X, 1, 0, 0, 0, 1}},
        {"ANY(C,C*0+2)", {0, 1, 0, 0, 0}, {0, 0, 1, 1, 0}},  // the window would start at bar -1
        {"EXIST(C,2)", {0, 1, 0, 0, 0}, {X, 1, 1, 0, 0}},
        {"ALL(1,C*0+1)", five, {1, 1, 1, 1, 1}},  // a number as X holds at every bar
        {"FILTER(C,3)", {1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 1, 0}},
        {"FILTER(C,C*0+3)", {1, 1, 1, 1, 1, 1}, {1, 0, 0, 1, 0, 0}},
        {"FILTER(C,1)", {1, X, 0}, {1, X, 0}},
        {"LONGCROSS(C,3,2)", {1, 2, 4, 2, 2, 5}, {X, X, 1, 0, 0, 1}},
        {"LONGCROSS(C,C*0+3,2)", {1, 2, 4, 2, 2, 5}, {X, X, 1, 0, 0, 1}},
        {"LONGCROSS(3,C,1)", {4, 2, 5}, {X, 1, 0}},
        {"BETWEEN(C,10,20)", five, {X, X, X, X, X}},  // a number among the three
        {"BETWEEN(C,C+1,C-1)", five, {1, 1, 1, 1, 1}},
        {"RANGE(C,C+1,C-1)", five, {0, 0, 0, 0, 0}},
        {"RANGE(C,C-1,IF(C=3,2147483647,C+1))", five, {1, 1, X, 1, 1}},
        {"ISLASTBAR", five, {0, 0, 0, 0, 1}},
        {"INTPART(C)", {-2.7, 2.7}, {-2, 2}},
        {"ROUND(C)", {-2.5, 2.45, 2.5}, {-3, 2, 3}},
        {"INTPART(C*1000000000)", {3.5}, {3500000000.0}},  // whole parts beyond 32 bits
        {"POW(C,2)", {1, 2, 3}, {1, 4, 9}},
        {"REFX(C,1)", five, {2, 3, 4, 5, X}},
        {"REFX(C,C*0-1)", five, {X, 1, 2, 3, 4}},
        {"CONST(C)", five, {5, 5, 5, 5, 5}},
        {"CONST(7)", five, {7, 7, 7, 7, 7}},
        {"SYSPARAM(0)", {1, X, 3}, {0, X, 2}},
        {"PEAKBARS(3,10,1)", zigzag, {X, 1, 2, 1, 2, 1}},
        {"PEAKBARS(3,10,2)", zigzag, {X, X, X, 3, 4, 3}},
    };
    for (const Case& c : cases) {
        LoadCloses(c.closes);
        EXPECT_TRUE(SeriesNear(Series(c.text), c.expected)) << c.text;
    }
}

TEST_F(UtilityTest, ScalarsAndRefusals)
{
    EXPECT_EQ(Evaluate("POW(2,-2)").value, 0.25);
    EXPECT_EQ(Evaluate("POW(3,3)").value, 27.0);
    // 2147483647 is the invalid mark itself, so the result is X and not its square.
    EXPECT_EQ(Evaluate("POW(2147483647,2)").value, X);
    EXPECT_EQ(Evaluate("SYSPARAM(0)", kResultSingleBar, 2).value, 1.0);
    EXPECT_EQ(Evaluate("SYSPARAM(0)", kResultSingleBar, 9).value, X);
    // ROUND, TMA, ALL and REFX are given numbers only, with no series among their arguments.
    for (const char* text : {"WMA(C,0)", "WMA(C,9)", "ROUND(2.5)", "TMA(3,1,1)", "ALL(1,2)", "REFX(3,1)",
                             "PEAKBARS(4,10,1)", "PEAKBARS(3,10,0)", "PEAKBARS(3,10,9)"}) {
        EXPECT_EQ(Evaluate(text).value, X) << text;
    }
}

TEST_F(UtilityTest, NumbersAsTexts)
{
    struct Text {
        double close;
        const char* digits;
        const char* text;
    };
    // Digits past the wanted count are cut, not rounded. A plain cut would spoil 0.29, since
    // 0.29*100 is 28.999999999999996 in binary and would give 0.28.
    const Text cases[] = {
        {3.5, "2", "3.50"},   {1.05, "2", "1.05"},  {-1.25, "2", "-1.25"}, {12, "0", "12."},
        {2.999, "2", "2.99"}, {0.29, "2", "0.29"},  // the binary form of 0.29 is just below it
        {1.5, "20", "1.500000000000000"},          // at most 15 digits
        {0.999, "2", "0.99"},
    };
    for (const Text& c : cases) {
        LoadCloses({c.close});
        const Evaluation e = Evaluate(std::string("NUMTOSTR(C,") + c.digits + ")");
        ASSERT_EQ(e.records.size(), 1u) << c.close;
        EXPECT_EQ(e.records[0].text, c.text) << c.close << " with " << c.digits;
        EXPECT_EQ(e.series[0], c.close);
    }
    LoadCloses({1, 2});
    const Evaluation constant = Evaluate("NUMTOSTR(5,2)");
    ASSERT_EQ(constant.records.size(), 2u) << "a number stands for itself at every bar";
    EXPECT_EQ(constant.records[1].text, "5.00");
}

TEST_F(UtilityTest, StrOutHoldsOneTextPerArgument)
{
    const Evaluation e = Evaluate("STROUT('甲','b',3)");
    ASSERT_EQ(e.series.size(), 3u);
    EXPECT_EQ(e.records[0].text, "甲");
    EXPECT_EQ(e.records[1].text, "b");
    EXPECT_FALSE(e.records[2].present) << "a number is no text";
    // A text element has no number, unlike NUMTOSTR, whose series keeps the close beside its text.
    EXPECT_EQ(e.series[0], X);
}

}  // namespace
