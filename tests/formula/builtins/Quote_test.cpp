// Quote and time functions: bar fields lent from the source's cache, the
// single-bar request, the fields of day and minute date codes under the
// period flags, and the order-book levels.

#include <gtest/gtest.h>

#include "formula/engine/HostLink.h"
#include "tests/formula/builtins/BuiltinTestSupport.h"

using namespace builtin_test;

namespace {

// Evaluates quote and time functions over small sets of bars and compares them as whole series, as
// single bars and, for the order book, as plain numbers. Tests that load nothing use the five bars
// of the base fixture, with closes from 1 to 5. The time tests load date codes along with period
// flags, and it is the flags that decide how a code is read. The order-book tests run once without
// a host and once with a fake one.
class QuoteTest : public BuiltinTest {
protected:
    // One bar with the date code given.
    void LoadDate(int32_t code, uint32_t flags)
    {
        Bar b;
        b.date = code;
        // The prices play no part in the time tests, so one flat value will do.
        b.open = b.high = b.low = b.close = 10;
        LoadBars({b}, flags);
    }
};

TEST_F(QuoteTest, PriceFieldsAreLentNotCopied)
{
    const Evaluation close = Evaluate("CLOSE");
    EXPECT_EQ(close.value, kSeriesMarker);
    EXPECT_NE(close.flags & kResultBorrowed, 0u);
    EXPECT_TRUE(SeriesNear(close.series, {1, 2, 3, 4, 5}));

    ExprResult record(0u);
    CExpression formula;
    formula.ParseFormula("C");
    formula.Evaluate(formula.GetRoot(), &record);
    // Compares the addresses, not the values: the record points into the source's cache and holds
    // no copy, so the array is good only as long as the source keeps it.
    EXPECT_EQ(record.series, m_source->GetSeries(kFieldClose)) << "the source's own array";

    struct Case {
        const char* text;
        std::vector<double> expected;
    };
    // Opens lie 1 below the closes, highs 1 above and lows 2 below, so no price field can pass for
    // another.
    const Case cases[] = {
        {"O", {0, 1, 2, 3, 4}}, {"H", {2, 3, 4, 5, 6}},          {"L", {-1, 0, 1, 2, 3}},
        {"VOL", {100, 100, 100, 100, 100}}, {"收盘价", {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SeriesNear(Series(c.text), c.expected)) << c.text;
}

TEST_F(QuoteTest, SingleBarRequest)
{
    EXPECT_EQ(Evaluate("CLOSE", kResultSingleBar, 0).value, 1.0);
    EXPECT_EQ(Evaluate("CLOSE", kResultSingleBar, 4).value, 5.0);
    EXPECT_EQ(Evaluate("CLOSE", kResultSingleBar, 5).value, X) << "index equal to the bar count";
    EXPECT_EQ(Evaluate("CLOSE", kResultSingleBar, -1).value, X);
}

TEST_F(QuoteTest, NoDataSourceGivesInvalid)
{
    SetDefaultDataSource(nullptr);
    EXPECT_EQ(Evaluate("CLOSE").value, X);
    EXPECT_EQ(Evaluate("DATE").value, X);
    // X and not kNoValue: with a source but no host the same call gives kNoValue, so the source is
    // looked at first.
    EXPECT_EQ(Evaluate("BUYVOL").value, X);
}

TEST_F(QuoteTest, TimeFieldsOfDayAndMinuteCodes)
{
    struct Case {
        const char* name;
        int32_t code;
        uint32_t flags;
        double date, year, month, day, weekday, hour, minute, time;
    };
    const int32_t minute = 15 * 100000000 + 7251030;  // 25 July 2005 10:30
    // A minute code alone yields the month but neither date, year, day nor weekday, which are 0.
    // TIME is the last six digits with the day included: 1507251030 gives 251030.
    const Case cases[] = {
        {"day bars", 20050725, kSourceDayBars, 20050725, 2005, 7, 25, 1, 0, 0, 0},
        {"minute bars", minute, kSourceMinuteBars, 0, 0, 7, 0, 0, 10, 30, 251030},
        {"no period flag", 20050725, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        LoadDate(c.code, c.flags);
        const std::pair<const char*, double> fields[] = {{"DATE", c.date}, {"YEAR", c.year},     {"MONTH", c.month},
                                                         {"DAY", c.day},   {"WEEKDAY", c.weekday}, {"HOUR", c.hour},
                                                         {"MINUTE", c.minute}, {"TIME", c.time}};
        for (const auto& [name, expected] : fields) {
            EXPECT_TRUE(SeriesNear(Series(name), {expected})) << c.name << ": " << name;
            EXPECT_EQ(Evaluate(name, kResultSingleBar, 0).value, expected) << c.name << ": " << name << " at one bar";
        }
        // CURRENTDATE hands out the code as it stands, whatever the flags say.
        EXPECT_TRUE(SeriesNear(Series("CURRENTDATE"), {static_cast<double>(c.code)})) << c.name;
    }
    LoadDate(minute, kSourceDayBars | kSourceMinuteBars);
    // Read as a day code, 1507251030 would have its month digits at 10, so the 7 shows which
    // reading won.
    EXPECT_TRUE(SeriesNear(Series("MONTH"), {7})) << "with both flags the codes are read as minute codes";
}

TEST_F(QuoteTest, InvalidDateCodes)
{
    std::vector<Bar> bars(3);
    bars[0].date = 20050725;
    bars[1].date = 20051325;  // month 13
    bars[2].date = 2147483647;
    LoadBars(bars, kSourceDayBars);
    // A weekday needs a real calendar date, so month 13 gives X, while DAY below takes just the
    // last two digits and still finds 25.
    EXPECT_TRUE(SeriesNear(Series("WEEKDAY"), {1, X, X})) << "an unreadable code leaves the bar invalid";
    EXPECT_TRUE(SeriesNear(Series("DAY"), {25, 25, X}));
    LoadBars(bars, 0);
    // Without a period flag the codes are not read at all, so even the last one gives 0 and not X.
    EXPECT_TRUE(SeriesNear(Series("DAY"), {0, 0, 0})) << "without the flag every bar is 0, invalid codes too";
}

TEST_F(QuoteTest, MinuteCodesFrom2012OnKeepTheirTime)
{
    // 15 March 2024 14:15 as 3403151415, which is negative once stored as int32_t. Taken apart as
    // a signed number, it would give wrong fields.
    LoadDate(static_cast<int32_t>(34u * 100000000u + 3151415u), kSourceMinuteBars);
    EXPECT_TRUE(SeriesNear(Series("HOUR"), {14}));
    EXPECT_TRUE(SeriesNear(Series("MINUTE"), {15}));
    EXPECT_TRUE(SeriesNear(Series("MONTH"), {3}));
    // 25 July 2015 10:30: the code and the date are the unsigned word.
    const uint32_t code = 25u * 100000000u + 7251030u;
    // With both flags DATE returns the whole minute code and not a YYYYMMDD date. Read as signed
    // it would come out as -1787716266.
    LoadDate(static_cast<int32_t>(code), kSourceDayBars | kSourceMinuteBars);
    EXPECT_TRUE(SeriesNear(Series("CURRENTDATE"), {2507251030.0}));
    EXPECT_EQ(Evaluate("CURRENTDATE", kResultSingleBar, 0).value, 2507251030.0);
    EXPECT_TRUE(SeriesNear(Series("DATE"), {2507251030.0}));
}

TEST_F(QuoteTest, OrderBookLevelsWithoutAHostQuote)
{
    // Without a host window there is no quote: the getter's "no value".
    EXPECT_EQ(Evaluate("ASKPRICE(2)").value, kNoValue);
    EXPECT_EQ(Evaluate("ASKPRICE(2.9)").value, kNoValue) << "level 2";
    EXPECT_EQ(Evaluate("BUYVOL").value, kNoValue);
    EXPECT_EQ(Evaluate("SELLVOL").value, kNoValue);
    // Levels run from 1 to 3 and must be a number. A wrong level or a series gives X even without
    // a host, so the argument is checked apart from the quote.
    for (const char* text : {"ASKPRICE(4)", "ASKPRICE(0)", "BIDVOL(C)"})
        EXPECT_EQ(Evaluate(text).value, X) << text;
}

TEST_F(QuoteTest, OrderBookLevelsReadTheirQuoteFields)
{
    // The fake host answers with the number of the field asked for, so each expected value is a
    // field number: bid volumes are 24 plus the level, ask prices 33 plus the level.
    FakeHost host(1000);
    struct Case {
        const char* text;
        double field;
    };
    const Case cases[] = {{"BIDVOL(1)", 25},  {"BIDVOL(3)", 27},   {"BIDPRICE(1)", 28}, {"ASKVOL(2)", 32},
                          {"ASKPRICE(2)", 35}, {"ASKPRICE(3)", 36}, {"BUYVOL", 23},      {"SELLVOL", 22}};
    for (const Case& c : cases) {
        const Evaluation e = Evaluate(c.text);
        EXPECT_EQ(e.value, c.field) << c.text;
        EXPECT_FALSE(e.hasSeries) << c.text << " is one value for every bar";
    }
}

}  // namespace
