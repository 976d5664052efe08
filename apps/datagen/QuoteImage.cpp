#include "apps/datagen/QuoteImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "comm/local/StockDataFile.h"

namespace {

int32_t ToShares(int64_t lots, int32_t unit)
{
    // The volume fields are 32 bits wide; a day beyond them stays at the top.
    return static_cast<int32_t>(std::clamp<int64_t>(lots * unit, 0, INT32_MAX));
}

// A futures contract's open interest (contracts) at the opening: it builds
// up on the minutes that rise and winds down on those that fall.
constexpr int64_t kOpeningInterest = 80000;

bool IsFutures(const StockCode& code) { return (code.m_wMarket & 0xF000) == 0x4000; }

int64_t NextOpenInterest(int64_t interest, const KLineRecord* bars, int i)
{
    const int32_t previous = i > 0 ? bars[i - 1].m_nClose : bars[i].m_nOpen;
    return std::max<int64_t>(1000, interest + (bars[i].m_nClose >= previous ? 1 : -1) * (bars[i].m_nVolume / 6 + 40));
}

int32_t ToInterest(int64_t interest) { return static_cast<int32_t>(std::min<int64_t>(interest, INT32_MAX)); }

// A futures contract's market block: open, high, low, last and volume as a
// stock's, then the open interest, one level of bid and ask, the previous
// settlement and the previous day's open interest at byte 72.
void FillFuturesBlock(int32_t* b, const KLineRecord* bars, int count, int32_t previousClose, int32_t unit)
{
    int64_t interest = kOpeningInterest;
    for (int i = 0; i < count; ++i)
        interest = NextOpenInterest(interest, bars, i);
    const KLineRecord& last = bars[count - 1];
    b[5] = ToInterest(interest);
    b[6] = std::max(10, last.m_nClose - 20);
    b[7] = (5 + last.m_nVolume % 11) * unit;
    b[8] = last.m_nClose + 20;
    b[9] = (7 + last.m_nVolume % 13) * unit;
    b[10] = previousClose;
    b[18] = ToInterest(kOpeningInterest);
}

}  // namespace

LeadingMinute LeadingOf(int32_t close, int32_t previousClose, int minute)
{
    if (previousClose <= 0 || close <= 0)
        return {};
    const double rate = static_cast<double>(close - previousClose) / previousClose;
    const double ahead = 1.25 * rate + 0.0015 * std::sin(minute / 13.0);
    const long offset = std::clamp(std::lround(ahead * 10000.0), -3000L, 3000L);
    const int rising = std::clamp(static_cast<int>(std::lround(50.0 + 2500.0 * ahead)), 0, 100);
    return {static_cast<int16_t>(offset == 0 ? 1 : offset), static_cast<int16_t>(rising),
            static_cast<int16_t>(100 - rising)};
}

int32_t QuoteVolumeUnit(const StockCode& code) { return IsIndexType(code.m_wMarket) ? 1 : 100; }

QuoteImage BuildQuoteImage(const StockCode& code, const KLineRecord* bars, int count, int32_t previousClose)
{
    QuoteImage image;
    if (!bars || count < 1)
        return image;
    const int32_t unit = QuoteVolumeUnit(code);
    int32_t high = bars[0].m_nHigh;
    int32_t low = bars[0].m_nLow;
    int64_t lots = 0;
    int64_t amount = 0;      // thousands of yuan
    int64_t rising = 0;      // lots of minutes that closed above their open
    for (int i = 0; i < count; ++i) {
        high = std::max(high, bars[i].m_nHigh);
        low = std::min(low, bars[i].m_nLow);
        lots += bars[i].m_nVolume;
        amount += bars[i].m_nAmount;
        if (bars[i].m_nClose >= bars[i].m_nOpen)
            rising += bars[i].m_nVolume;
    }
    const KLineRecord& last = bars[count - 1];
    int32_t* b = image.block;
    b[0] = bars[0].m_nOpen;
    b[1] = high;
    b[2] = low;
    b[3] = last.m_nClose;
    b[4] = ToShares(lots, unit);
    // A stock's amount is in yuan, an exchange index's in hundreds of yuan:
    // the client scales an index's by 100 wherever it shows it.
    const float value = static_cast<float>(amount) * (IsIndexType(code.m_wMarket) ? 10.0f : 1000.0f);
    std::memcpy(&b[5], &value, 4);
    if (IsFutures(code)) {
        FillFuturesBlock(b, bars, count, previousClose, unit);
    } else if (!IsIndexType(code.m_wMarket)) {
        // Five levels a tick apart around the last price, a few lots each.
        for (int level = 0; level < 5; ++level) {
            const int32_t tick = 10 * (level + 1);
            const int32_t lotsAt = 5 + 3 * level + static_cast<int32_t>((last.m_nVolume + 7 * level) % 11);
            b[6 + 2 * level] = std::max(10, last.m_nClose - tick);
            b[7 + 2 * level] = lotsAt * unit;
            b[16 + 2 * level] = last.m_nClose + tick;
            b[17 + 2 * level] = (lotsAt + 2) * unit;
        }
    } else {
        // An index's block carries its leading index at byte 42 and the two
        // breadth terms at 44 and 46.
        const LeadingMinute leading = LeadingOf(last.m_nClose, previousClose, count - 1);
        const int16_t words[3] = {leading.offset, leading.rising, leading.falling};
        std::memcpy(reinterpret_cast<uint8_t*>(b) + 42, words, sizeof(words));
        // The numbers of rising and falling stocks at 24 and 26.
        const int16_t counts[2] = {RisingStocks(leading), FallingStocks(leading)};
        std::memcpy(reinterpret_cast<uint8_t*>(b) + 24, counts, sizeof(counts));
    }
    int32_t* c = image.common;
    c[0] = count - 1;
    c[1] = ToShares(std::max(1, last.m_nVolume / 20), unit);
    c[2] = ToShares(rising, unit);
    c[3] = ToShares(lots - rising, unit);
    c[4] = previousClose;
    return image;
}

std::vector<uint8_t> BuildMinuteRecords(const StockCode& code, const KLineRecord* bars, int count,
                                        int32_t previousClose)
{
    std::vector<uint8_t> records(static_cast<size_t>(std::max(count, 0)) * INTRADAY_MINUTE_SIZE, 0);
    const int32_t unit = QuoteVolumeUnit(code);
    int64_t lots = 0;
    int64_t openInterest = kOpeningInterest;
    const bool futures = IsFutures(code);
    for (int i = 0; i < count; ++i) {
        lots += bars[i].m_nVolume;
        const int32_t fields[2] = {bars[i].m_nClose, ToShares(lots, unit)};
        uint8_t* record = records.data() + static_cast<size_t>(i) * INTRADAY_MINUTE_SIZE;
        std::memcpy(record, fields, sizeof(fields));
        // The order book's bid and ask totals (+12, +16): the side the
        // minute's price moved to weighs more, so the buy/sell force swings.
        const int32_t previous = i > 0 ? bars[i - 1].m_nClose : bars[i].m_nOpen;
        const int64_t base = 400 + bars[i].m_nVolume / 4 + (bars[i].m_nClose / 10) % 97;
        const int64_t lean = std::min<int64_t>(base / 2, std::abs(bars[i].m_nClose - previous) * 8);
        const int64_t bid = bars[i].m_nClose >= previous ? base + lean : base - lean;
        const int64_t ask = bars[i].m_nClose >= previous ? base - lean / 2 : base + lean;
        const int32_t book[2] = {ToShares(bid, unit), ToShares(ask, unit)};
        std::memcpy(record + 12, book, sizeof(book));
        if (futures) {
            openInterest = NextOpenInterest(openInterest, bars, i);
            const int32_t interest = ToInterest(openInterest);
            std::memcpy(record + 20, &interest, sizeof(interest));
        }
        if (IsIndexType(code.m_wMarket)) {
            const LeadingMinute leading = LeadingOf(bars[i].m_nClose, previousClose, i);
            const int16_t words[3] = {leading.offset, leading.rising, leading.falling};
            std::memcpy(record + 24, words, sizeof(words));
        }
    }
    return records;
}
