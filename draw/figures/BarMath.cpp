/*
 * Scans bar fields and int series for extremes, sums and deviations. Field maps a selector to a
 * value and answers an unknown selector with the no-data marker, which the scans skip; negative
 * start indexes are raised to 0.
 */
#include "draw/figures/BarMath.h"

#include <algorithm>
#include <cstdlib>

namespace bar_math {

namespace {

constexpr int32_t kNoData = 2147483647;
constexpr int32_t kLow = -2147483647 - 1;

bool ValidDate(int32_t date) { return date != kNoData && date != kLow && date != 0; }

}  // namespace

int32_t Field(const KLineRecord& bar, int selector)
{
    switch (selector) {
    case 1: return bar.m_nOpen;
    case 2: return bar.m_nHigh;
    case 3: return bar.m_nLow;
    case 4: return bar.m_nClose;
    case 5: return bar.m_nVolume;
    case 6: return bar.m_nAmount;
    default: return kNoData;
    }
}

void FindHighLow(int selector, const KLineRecord* bars, int first, int end, int* hiIndex, int* loIndex, int* hi,
                 int* lo)
{
    // These starts are set before the null check, so the caller's value is replaced even when
    // there are no bars.
    if (selector == 2)
        *hi = kLow;
    if (selector == 3)
        *lo = kNoData;
    if (!bars)
        return;
    for (int i = std::max(first, 0); i < end; ++i) {
        if (!ValidDate(bars[i].m_nDate))
            continue;
        const int32_t v = Field(bars[i], selector);
        if (v == kNoData)
            continue;
        // Strict comparisons keep the index of the first bar among equals, and one bar may set
        // both extremes.
        if (v > *hi) {
            *hi = v;
            *hiIndex = i;
        }
        if (v < *lo) {
            *lo = v;
            *loIndex = i;
        }
    }
}

double SumField(int selector, const KLineRecord* bars, int first, int last)
{
    double sum = 0;
    bool any = false;
    // Unlike the other scans, last itself is included.
    for (int i = std::max(first, 0); bars && i <= last; ++i) {
        const int32_t v = Field(bars[i], selector);
        if (v == kNoData)
            continue;
        sum += v;
        any = true;
    }
    return any ? sum : -2147483648.0;
}

int MaxMinOfInts(const int32_t* values, int first, int end, int max, int* min)
{
    for (int i = std::max(first, 0); values && i < end; ++i) {
        if (values[i] == kNoData)
            continue;
        max = std::max(max, values[i]);
        *min = std::min(*min, values[i]);
    }
    return max;
}

int MaxDeviation(const int32_t* values, int first, int end, int base, int start)
{
    if (!values)
        return 0;
    // Values 5 and 12 with base 10: start 1 gives deviations 5 and 2, so 5 is returned; start 0
    // finds the largest value 12 and returns 12 - 10 = 2.
    int best = start != 0 ? start : 0;
    for (int i = std::max(first, 0); i < end; ++i) {
        if (values[i] == kNoData)
            continue;
        // 64-bit so that a deviation near the int range does not overflow.
        const int64_t d = start != 0 ? std::llabs(static_cast<int64_t>(values[i]) - base) : values[i];
        best = static_cast<int>(std::max<int64_t>(best, std::min<int64_t>(d, 2147483647)));
    }
    return start != 0 ? best : best - base;
}

}  // namespace bar_math
