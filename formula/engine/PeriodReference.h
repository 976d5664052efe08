#pragma once
// A formula line referenced with a period ("KDJ.K#WEEK"): the line is
// calculated on the bars of that period, made from the current bars by the
// data layer's period merge, and each current bar then takes the value of
// the period bar it belongs to (minute bars reach weeks and months through
// their days). Bars that cannot be merged into the period (a coarser
// current period) give invalid values, never the current period's.

#include <cstdint>
#include <vector>

#include "core/KLineRecord.h"

class CQKDataSource;
class CString;

// The bars of one period and what a data source over them is told.
struct PeriodBars {
    std::vector<KLineRecord> bars;
    int32_t periodCode = 0;   // as the chart passes it: 1 one-minute .. 6 day, 7 week, 8 month
    uint32_t periodFlags = 0; // day-bar or minute-bar flag
    bool samePeriod = false;  // the period of the base bars themselves: nothing merged
};

// Merges the base source's bars into the period of the keyword (MIN1 ..
// MONTH). False when there are no bars, or the period cannot be made from
// them.
bool MergeIntoPeriod(const CQKDataSource& base, const CString& keyword, PeriodBars& out);

// For each base bar, the index of the period bar that holds it (the first
// whose date is not before the base bar's), or -1 past the last period bar.
// Dates compare as unsigned words.
std::vector<int32_t> PeriodBarOfEachBar(const CQKDataSource& base, const std::vector<KLineRecord>& periodBars);
