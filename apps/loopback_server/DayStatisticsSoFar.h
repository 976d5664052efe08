#pragma once
// The day's statistics of a stock (the 0x0606 answer) as they stand at the
// replayed minute: the data root holds the replayed day's final bar and
// every trade of it, while a quote server answers the day so far, as its
// pushes show it.

#include <vector>

#include "core/KLineRecord.h"

namespace loopback {

// Rewrites the answer's trades, its 10-, 20- and 50-day averages and its
// month's and year's highs and lows from the stock's day bars, with the
// replayed day's bar (`today`, as it stands) in place of the stored one,
// and from the trades of the stock's tick database up to the minute. An
// answer of another type, or one too short, stays as it is.
void PutDayStatisticsSoFar(std::vector<uint8_t>& answer, const KLineRecord& today, int minute);

}  // namespace loopback
