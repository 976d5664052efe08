// The helpers the routines share: data-source resolution, the first valid
// bar, date codes as calendar time, volume ratio, the price grid and the
// import checks.

#include <gtest/gtest.h>

#include <ctime>

#include "formula/builtins/BuiltinSupport.h"
#include "formula/engine/HostLink.h"
#include "tests/formula/builtins/BuiltinTestSupport.h"

using namespace builtin_test;

namespace {

// Checks the helpers shared by the function routines one at a time, mostly with hand-made values
// and in two tests with the fixture's data source. Expected times are built with mktime in the
// local zone, as the date conversion is expected to do, so the tests do not depend on the
// machine's time zone setting. The volume and price tests use small round numbers, so that each
// expected result can be worked out by hand.
time_t LocalTime(int year, int month, int day, int hour, int minute)
{
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = 0;
    return std::mktime(&t);
}

// The short date code has no year, so its expected value has to be worked out when the test runs.
int CurrentYear()
{
    const time_t now = std::time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    return t.tm_year + 1900;
}

class SupportTest : public BuiltinTest {};

TEST_F(SupportTest, ResolveDataSourcePrefersRecordThenFormulaThenHost)
{
    CQKDataSource recordSource(nullptr, 0);
    CQKDataSource heldSource(nullptr, 0);
    // The formula is given the address of this pointer, not the source itself, so the variable has
    // to live as long as the formula uses it.
    CQKDataSource* held = &heldSource;
    CExpression formula;
    ExprResult record(0u);

    // Each step adds a source of higher rank and leaves the lower ones in place, so the answer
    // changes by precedence alone. The host's default is removed last, when no other source is
    // passed.
    EXPECT_EQ(ResolveDataSource(&record, &formula), m_source.get()) << "the host's default";
    formula.SetSourceSlot(&held);
    EXPECT_EQ(ResolveDataSource(&record, &formula), &heldSource) << "the formula's holder";
    record.source = &recordSource;
    EXPECT_EQ(ResolveDataSource(&record, &formula), &recordSource) << "the result record's";
    SetDefaultDataSource(nullptr);
    EXPECT_EQ(ResolveDataSource(nullptr, nullptr), nullptr);
}

TEST_F(SupportTest, FirstValidIndex)
{
    CalcValue some[3] = {CalcValue(X), CalcValue(X), CalcValue(3.0)};
    CalcValue none[3] = {CalcValue(X), CalcValue(X), CalcValue(X)};
    EXPECT_EQ(FirstValidIndex(some, 3), 2);
    // The count itself means that no bar is valid. A null array and a count of 0 both give 0, so 0
    // alone does not prove that bar 0 can be read.
    EXPECT_EQ(FirstValidIndex(none, 3), 3);
    EXPECT_EQ(FirstValidIndex(nullptr, 3), 0);
    EXPECT_EQ(FirstValidIndex(some, 0), 0);
}

TEST_F(SupportTest, DateCodeToTime)
{
    struct Case {
        const char* name;
        uint32_t code;
        time_t expected;
    };
    // In the minute codes the leading number is the year minus 1990: 15 stands for 2005 and 34 for
    // 2024. The rest is month, day, hour and minute, so 7251030 is 25 July, 10:30. A field out of
    // range gives -1 and is not carried over into the next month or day.
    const Case cases[] = {
        {"day code", 20050725, LocalTime(2005, 7, 25, 0, 0)},
        {"minute code", 15 * 100000000u + 7251030u, LocalTime(2005, 7, 25, 10, 30)},
        {"short code of this year", 7251030, LocalTime(CurrentYear(), 7, 25, 10, 30)},
        {"month 13", 20051325, -1},
        {"day 0", 20050700, -1},
        {"hour 24", 15 * 100000000u + 7252430u, -1},
        {"minute code past 2^31 (2012 on)", 34 * 100000000u + 3151415u, LocalTime(2024, 3, 15, 14, 15)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateCodeToTime(c.code), c.expected) << c.name;
    // As a signed word 3403151415 becomes -891815881, and DateCodeOf must bring the original
    // number back from that double.
    EXPECT_EQ(DateCodeOf(static_cast<double>(static_cast<int32_t>(3403151415u))), 3403151415u)
        << "a minute code read as a signed word keeps its date";
}

TEST_F(SupportTest, VolumeRatio)
{
    std::vector<Bar> bars;
    const double volumes[] = {100, 200, 300, 400, 500, 600, 1200, 50};
    for (double v : volumes) {
        Bar b;
        b.open = b.high = b.low = b.close = 10;
        b.volume = v;
        bars.push_back(b);
    }
    LoadBars(bars);
    for (int i = 0; i <= 5; ++i)
        EXPECT_EQ(VolumeRatio(m_source.get(), i).value, 0.0) << "bar " << i;
    // The bar's own volume is left out of the mean: (200 + 300 + 400 + 500 + 600) / 5 = 400, and
    // 1200 / 400 = 3. AverageVolume5 on the next line does include the bar it is asked for.
    EXPECT_DOUBLE_EQ(VolumeRatio(m_source.get(), 6).value, 1200.0 / 400.0) << "over the mean of bars 1 to 5";
    EXPECT_DOUBLE_EQ(AverageVolume5(m_source.get(), 7).value, (400 + 500 + 600 + 1200 + 50) * 0.2);
    EXPECT_EQ(AverageVolume5(m_source.get(), 8).value, X) << "past the last bar";
    EXPECT_EQ(VolumeRatio(m_source.get(), 8).value, X) << "one past the last bar is not read";
    EXPECT_EQ(AverageVolume5(nullptr, 6).value, X);
}

TEST_F(SupportTest, PriceGrid)
{
    float scale = 0;
    // The span times the scale plus 10 cells: 2.5 * 100 + 10 = 260, and below 500 * 1 + 10 = 510
    // with the coarser scale.
    EXPECT_EQ(PriceGridSize(12.5f, 10.0f, &scale), 260);
    EXPECT_EQ(scale, 100.0f);
    EXPECT_EQ(PriceGridSize(600.0f, 100.0f, &scale), 510);
    EXPECT_EQ(scale, 1.0f);

    CalcValue highs[2] = {CalcValue(12.0), CalcValue(300000.0)};
    CalcValue lows[2] = {CalcValue(0.0), CalcValue(5.0)};
    // The range is both input and output, so it starts inverted and the first bar replaces both
    // ends.
    float highest = 0.0f;
    float lowest = 90000000.0f;
    HighLowRange(highs, lows, 2, &highest, &lowest);
    EXPECT_EQ(highest, 200000.0f) << "capped";
    EXPECT_EQ(lowest, 0.001f) << "raised";
}

TEST_F(SupportTest, DistributeBarVolumeKeepsTheTotal)
{
    float scale = 0;
    const int cells = PriceGridSize(12.0f, 10.0f, &scale);
    std::vector<float> grid(cells, 0.0f);
    double high = 11.0, low = 10.0, volume = 500.0;
    // The grid must add up to the 1000 passed here, not to the bar's volume of 500.
    DistributeBarVolume(&high, &low, &volume, grid.data(), 1000.0f, 12.0f, 10.0f, false, 1.0f);
    float sum = 0.0f;
    for (float v : grid)
        sum += v;
    EXPECT_NEAR(sum, 1000.0f, 0.01f);
    // With 100 cells to one unit of price above 10.0, cell 50 is 10.5 and cell 150 is 11.5.
    EXPECT_GT(grid[50], 0.0f) << "10.5 lies in the bar's range";
    EXPECT_EQ(grid[150], 0.0f) << "11.5 does not";

    // Only the high lies above the grid's top of 12.0, while the low is still inside. That is
    // enough for the bar to be ignored.
    double above = 13.0;
    const std::vector<float> before = grid;
    DistributeBarVolume(&above, &low, &volume, grid.data(), 1000.0f, 12.0f, 10.0f, true, 1.0f);
    EXPECT_EQ(grid, before) << "a bar above the grid changes nothing";
}

TEST_F(SupportTest, ImportChecks)
{
    EXPECT_EQ(ValidateParamBlock({2, {5, 0, 10, 0, 0, 0, 0}}), 0);
    // Only the third number differs from the accepted block above: 0 in place of 10 changes the
    // result from 0 to 1.
    EXPECT_EQ(ValidateParamBlock({2, {5, 0, 0, 0, 0, 0, 0}}), 1);
    EXPECT_EQ(ValidateParamBlock({1, {-3, 0, 0, 0, 0, 0, 0}}), 32);
    const int32_t nine[2] = {9, 0};
    const int32_t eight[2] = {8, 0};
    EXPECT_TRUE(IsKindNine(nine));
    EXPECT_FALSE(IsKindNine(eight));
    EXPECT_FALSE(IsKindNine(nullptr));
}

}  // namespace
