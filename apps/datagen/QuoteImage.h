#pragma once
// The quote image of a security after the first minutes of its trading day,
// built from that day's one-minute bars: what the data generator writes for
// the close and what the loopback server pushes minute by minute, so a
// replay that reaches the close shows exactly the generated day.
//
// Units as the quote readers take them: the bars count lots and thousands of
// yuan; the quote image counts shares (lots of 100 for Shanghai and Shenzhen
// securities; an index's volume stays in its own unit) and yuan (an index's
// amount in hundreds of yuan), and its
// minute records carry the price and the cumulative volume.

#include <cstdint>
#include <vector>

#include "core/KLineRecord.h"
#include "core/StockCode.h"

struct QuoteImage {
    // C0 minute index (u16) and second, C1 volume of the last trade, C2
    // outer volume, C3 inner volume, C4 previous close, C5 0.
    int32_t common[6] = {};
    // Market block: open, high, low, last, volume, amount (f32 yuan; an
    // index's in hundreds of yuan), five
    // bid (price, volume) pairs, five ask pairs, lot size (0: 100), 0. An
    // index's 80-byte block takes the first six and zeros. A futures
    // contract's 96-byte block has the open interest in place of the amount,
    // one bid and ask pair, the previous settlement (the previous close)
    // and the previous day's open interest.
    int32_t block[28] = {};
};

// A market index's leading index in a minute: the average stock, unweighted,
// runs ahead of the weighted index. Its offset from the previous close in
// 1/10000 (never 0, which means "not given") and the two breadth terms whose
// difference (within +-100) the index chart draws as sticks.
struct LeadingMinute {
    int16_t offset = 0;
    int16_t rising = 0;
    int16_t falling = 0;
};
LeadingMinute LeadingOf(int32_t close, int32_t previousClose, int minute);
// The numbers of rising and falling stocks of the demo market (a thousand
// stocks) by the breadth terms.
constexpr int16_t RisingStocks(const LeadingMinute& m) { return static_cast<int16_t>(m.rising * 10); }
constexpr int16_t FallingStocks(const LeadingMinute& m) { return static_cast<int16_t>(m.falling * 10); }

// One trade of a minute bar: its second within the minute, price, lots, and
// the best bid and ask just after it.
struct MinuteTrade {
    int second;
    int32_t price;
    int32_t lots;
    int32_t bid;
    int32_t ask;
};

// The trades of a one-minute bar of a share, as a liquid share trades: from
// the bar's open (traded anew only at the opening; later minutes open where
// the one before closed) to its nearer extreme, on to the other and to its
// close, a price tick (0.01) at a time, wider steps only where a minute
// would need more than a trade a second or a lot a trade; so every price
// between the day's low and high trades. A trade above the one before
// takes the ask and one below the bid, so the volume splits into buyers'
// (outer) and sellers' (inner). The bar's lots are shared over its trades.
std::vector<MinuteTrade> MinuteTrades(const KLineRecord& bar, int32_t closeBefore, bool opening);

// Shares per volume unit of the bars: 1 for an index, else 100.
int32_t QuoteVolumeUnit(const StockCode& code);

// The image after bars[0..count) (count >= 1) of the day; the minute index
// is count - 1, the index of the last bar taken.
QuoteImage BuildQuoteImage(const StockCode& code, const KLineRecord* bars, int count, int32_t previousClose);

// The intraday file's minute records (36 bytes each) of bars[0..count):
// price, cumulative volume and the book totals; an index's also its leading
// index and breadth terms against the previous close (at 24, 26, 28).
std::vector<uint8_t> BuildMinuteRecords(const StockCode& code, const KLineRecord* bars, int count,
                                        int32_t previousClose = 0);
