// The report's units and what a cell ranks by.

#include <gtest/gtest.h>

#include "reports/analysis/ResultStore.h"

namespace {

TEST(ResultStoreTest, APlainValueIsWrittenInTheUnitItReaches)
{
    // The unit is picked from the value's magnitude before rounding: 9999 is below 10000, so it
    // stays in 千 and 9.999 rounds to "10.00千", not "1.00万". The sign plays no part in the choice,
    // so -150000000 still reaches 亿.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {123456789.0, "1.23亿"}, {-150000000.0, "-1.50亿"}, {98765.0, "9.88万"}, {10000.0, "1.00万"},
        {9999.0, "10.00千"}, {1500.0, "1.50千"}, {999.5, "999.50"}, {-12.345, "-12.35"}, {0.0, "0.00"},
    };
    for (const auto& c : cases) {
        ResultCell cell;
        cell.SetNumber(c.value);
        EXPECT_EQ(cell.Text(), c.text) << c.value;
    }
    // Unlike 0.0, which is written "0.00", the invalid value must leave the text empty.
    ResultCell invalid;
    invalid.SetNumber(kResultInvalidValue);
    EXPECT_EQ(invalid.Text(), "") << "the invalid value shows nothing";
}

TEST(ResultStoreTest, ACellRanksByTheValueItsUnitStandsFor)
{
    // The rank is the number times its unit, so 2.5万 gives 25000. 百 is not a recognised unit and
    // ranks 0, as does a cell flagged as text; in the time column "10:30" loses its colon and
    // ranks 1030.
    const struct {
        const char* number;
        const char* unit;
        uint8_t text;
        int32_t column;
        double value;
    } cases[] = {
        {"1.50", "亿", 0, 11364, 150000000.0}, {"2.5", "万", 0, 11364, 25000.0}, {"3", "千", 0, 11364, 3000.0},
        {"-4.25", "", 0, 11364, -4.25},        {"7", "百", 0, 11364, 0.0},        {"ABC", "", 1, 11364, 0.0},
        {"10:30", "", 0, kResultTimeColumn, 1030.0},
    };
    for (const auto& c : cases) {
        RowValues row;
        row[c.column].Set(c.number, c.unit, c.text);
        EXPECT_DOUBLE_EQ(ResultSortValue(&row, c.column), c.value) << c.number << c.unit;
    }
    // Both a row lacking the column and a null row rank as 0.
    RowValues empty;
    EXPECT_EQ(ResultSortValue(&empty, 11364), 0) << "a missing cell";
    EXPECT_EQ(ResultSortValue(nullptr, 11364), 0) << "a stock without results";
}

}  // namespace
