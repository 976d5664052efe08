#pragma once
// Small numeric helpers of the figures over bar records and int series;
// the no-data marker 2147483647 is skipped everywhere.

#include <cstdint>

#include "core/KLineRecord.h"

namespace bar_math {

// Field selectors: 1 open, 2 high, 3 low, 4 close, 5 volume, 6 amount.
int32_t Field(const KLineRecord& bar, int selector);

// Over first <= i < end, bars with a valid date: the largest value above
// *hi and the smallest below *lo with their indexes. Selector 2 starts *hi
// at the lowest int, selector 3 starts *lo at the highest; other selectors
// start from the caller's values.
void FindHighLow(int selector, const KLineRecord* bars, int first, int end, int* hiIndex, int* loIndex, int* hi,
                 int* lo);
// The sum over first <= i <= last; -2147483648 when no value is valid.
double SumField(int selector, const KLineRecord* bars, int first, int last);
// The largest value (from max) is returned, the smallest (from *min) kept in *min.
int MaxMinOfInts(const int32_t* values, int first, int end, int max, int* min);
// start != 0: the largest of start and every |value - base|; start == 0:
// (the largest of 0 and every value) - base. No values: 0.
int MaxDeviation(const int32_t* values, int first, int end, int base, int start);

}  // namespace bar_math
