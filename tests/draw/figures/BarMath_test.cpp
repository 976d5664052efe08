/*
 * Checks the searches, sums and deviations of bar_math on a small table of bars and on plain
 * integer arrays. Gaps are planted in both: a bar without a date and values equal to the marker
 * kNoData. Bars() builds the table afresh for each test that uses it, so no state is shared
 * between them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "draw/figures/BarMath.h"

namespace {

constexpr int32_t kNoData = 2147483647;

std::vector<KLineRecord> Bars()
{
    // date, open, high, low, close
    const int rows[][5] = {
        {20240102, 10, 15, 8, 12},
        {0, 10, 99, 1, 12},  // no date: skipped
        {20240104, 12, kNoData, kNoData, 11},
        {20240105, 11, 18, 9, 17},
        {20240108, 17, 17, 6, 7},
    };
    std::vector<KLineRecord> bars;
    for (const auto& r : rows) {
        KLineRecord b{};
        b.m_nDate = r[0];
        b.m_nOpen = r[1];
        b.m_nHigh = r[2];
        b.m_nLow = r[3];
        b.m_nClose = r[4];
        bars.push_back(b);
    }
    return bars;
}

TEST(BarMathTest, HighAndLowSkipBarsWithoutDateOrValue)
{
    const std::vector<KLineRecord> bars = Bars();
    int hiIndex = -1, loIndex = -1, hi = 0, lo = 0;
    // Both the undated bar's 99 and the marker would beat 18 if they counted. The 5 is one past
    // the last index.
    bar_math::FindHighLow(2, bars.data(), 0, 5, &hiIndex, &loIndex, &hi, &lo);
    EXPECT_EQ(hi, 18);
    EXPECT_EQ(hiIndex, 3);
    // For the lows, the undated bar's 1 would beat 6.
    bar_math::FindHighLow(3, bars.data(), 0, 5, &hiIndex, &loIndex, &hi, &lo);
    EXPECT_EQ(lo, 6);
    EXPECT_EQ(loIndex, 4);
    // Other selectors keep the caller's start values.
    hi = 100;
    lo = 0;
    hiIndex = loIndex = -1;
    bar_math::FindHighLow(4, bars.data(), 0, 5, &hiIndex, &loIndex, &hi, &lo);
    EXPECT_EQ(hiIndex, -1);
    EXPECT_EQ(loIndex, -1);
}

TEST(BarMathTest, SumsAndRanges)
{
    const std::vector<KLineRecord> bars = Bars();
    // Highs of bars 3 and 4: 18 + 17 = 35. Unlike in FindHighLow, the 4 is the last index itself.
    EXPECT_DOUBLE_EQ(bar_math::SumField(2, bars.data(), 2, 4), 35.0) << "both ends included, the marker skipped";
    EXPECT_DOUBLE_EQ(bar_math::SumField(2, bars.data(), 2, 2), -2147483648.0) << "no valid value";

    const int32_t values[] = {5, kNoData, -3, 9};
    int min = 0;
    EXPECT_EQ(bar_math::MaxMinOfInts(values, 0, 4, 0, &min), 9);
    EXPECT_EQ(min, -3);
    EXPECT_EQ(bar_math::MaxDeviation(values, 0, 4, 4, 1), 7) << "|-3 - 4|";
    EXPECT_EQ(bar_math::MaxDeviation(values, 0, 4, 4, 0), 5) << "9 - 4";
    // The first distance is 4294967293, too large for 32 bits, so the result stops at 2147483647.
    const int32_t extreme[] = {-2147483647, 2147483646};
    EXPECT_EQ(bar_math::MaxDeviation(extreme, 0, 2, 2147483646, 1), 2147483647) << "no overflow";
}

}  // namespace
