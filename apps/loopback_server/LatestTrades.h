#pragma once
// The latest trades of a stock (the 0x0603 answer) as they stand at the
// replayed minute: the data root's intraday block keeps the closing trades
// of the replayed day, while a quote server answers the trades that have
// happened so far.

#include <cstdint>
#include <vector>

namespace loopback {

// Rewrites a latest-trades answer to the newest trades of the stock's tick
// database day (the market's trade date) up to the replayed minute: trading
// minute m ends at minute index m + 1, which its trades carry. As many as
// the request asks for at +28 and at most 18, oldest first, counted at +16
// and laid from +20 (24 bytes each). An answer of another type, a request
// too short, a minute before the first step or a stock without that day in
// its database leave the answer as it is.
void PutLatestTradesSoFar(const uint8_t* request, int length, std::vector<uint8_t>& answer, int minute);

}  // namespace loopback
