#include "apps/datagen/QuoteImage.h"

#include <algorithm>
#include <array>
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

constexpr int32_t kPriceTick = 10;  // 0.01 yuan in thousandths
constexpr int kTradesPerMinute = 60;

// The bar's trades as runs of one direction: the opening trade, then one
// run for each leg open -> first extreme -> second extreme -> close.
struct TradeRun {
    int32_t from;   // the price before the run
    int32_t to;
    int32_t count;  // trades
    int64_t stride; // price step between its trades
    bool up;        // the run's trades take the ask
};

// At most four runs; kept off the heap, as the replay counts every minute's.
struct TradeRuns {
    std::array<TradeRun, 4> runs{};
    int size = 0;
    void push_back(const TradeRun& r) { runs[static_cast<size_t>(size++)] = r; }
    bool empty() const { return size == 0; }
    const TradeRun* begin() const { return runs.data(); }
    const TradeRun* end() const { return runs.data() + size; }
};

TradeRuns RunsOf(const KLineRecord& bar, int32_t closeBefore, bool opening)
{
    const bool rising = bar.m_nClose >= bar.m_nOpen;
    const int32_t points[4] = {bar.m_nOpen, rising ? bar.m_nLow : bar.m_nHigh, rising ? bar.m_nHigh : bar.m_nLow,
                               bar.m_nClose};
    int64_t distance = 0;
    for (int k = 1; k < 4; ++k)
        distance += std::llabs(int64_t{points[k]} - points[k - 1]) / kPriceTick;
    // At most a trade a second and, legs rounded up, a lot a trade.
    const int64_t budget = std::clamp<int64_t>(int64_t{bar.m_nVolume} - 4, 1, kTradesPerMinute - 4);
    const int64_t stride = kPriceTick * std::max<int64_t>(1, (distance + budget - 1) / budget);
    TradeRuns runs;
    const auto sideOf = [rising](int32_t price, int32_t before) { return price > before || (price == before && rising); };
    if (opening)
        runs.push_back({closeBefore, bar.m_nOpen, 1, 0, sideOf(bar.m_nOpen, closeBefore)});
    for (int k = 1; k < 4; ++k) {
        const int64_t span = std::llabs(int64_t{points[k]} - points[k - 1]);
        if (span > 0)
            runs.push_back({points[k - 1], points[k], static_cast<int32_t>((span + stride - 1) / stride), stride,
                            points[k] > points[k - 1]});
    }
    if (runs.empty())
        runs.push_back({closeBefore, bar.m_nClose, 1, 0, sideOf(bar.m_nClose, closeBefore)});
    return runs;
}

int32_t TradeCount(const TradeRuns& runs)
{
    int32_t n = 0;
    for (const TradeRun& r : runs)
        n += r.count;
    return n;
}

// Lots of trades [first, last) of n sharing the bar's volume.
int64_t LotsOf(const KLineRecord& bar, int64_t first, int64_t last, int64_t n)
{
    return int64_t{bar.m_nVolume} * last / n - int64_t{bar.m_nVolume} * first / n;
}

// The lots of the bar's trades that took the ask.
int64_t OuterLots(const KLineRecord& bar, int32_t closeBefore, bool opening)
{
    const TradeRuns runs = RunsOf(bar, closeBefore, opening);
    const int64_t n = TradeCount(runs);
    int64_t outer = 0;
    int64_t at = 0;
    for (const TradeRun& r : runs) {
        if (r.up)
            outer += LotsOf(bar, at, at + r.count, n);
        at += r.count;
    }
    return outer;
}

}  // namespace

std::vector<MinuteTrade> MinuteTrades(const KLineRecord& bar, int32_t closeBefore, bool opening)
{
    const TradeRuns runs = RunsOf(bar, closeBefore, opening);
    const int64_t n = TradeCount(runs);
    std::vector<MinuteTrade> trades;
    trades.reserve(static_cast<size_t>(n));
    for (const TradeRun& r : runs) {
        for (int32_t k = 1; k <= r.count; ++k) {
            // The run's last trade at its end.
            const int64_t step = r.stride * k;
            const auto price = k == r.count ? r.to : static_cast<int32_t>(r.to > r.from ? r.from + step : r.from - step);
            const auto at = static_cast<int64_t>(trades.size());
            trades.push_back({static_cast<int>(at * 60 / n), price, static_cast<int32_t>(LotsOf(bar, at, at + 1, n)),
                              r.up ? std::max(kPriceTick, price - kPriceTick) : price, r.up ? price : price + kPriceTick});
        }
    }
    return trades;
}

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
    int64_t rising = 0;      // buyers' lots (a share's trades at the ask)
    for (int i = 0; i < count; ++i) {
        high = std::max(high, bars[i].m_nHigh);
        low = std::min(low, bars[i].m_nLow);
        lots += bars[i].m_nVolume;
        amount += bars[i].m_nAmount;
        // A share's buyers' volume is what its trades took at the ask.
        if (IsIndexType(code.m_wMarket) || IsFutures(code))
            rising += bars[i].m_nClose >= bars[i].m_nOpen ? bars[i].m_nVolume : 0;
        else
            rising += OuterLots(bars[i], i > 0 ? bars[i - 1].m_nClose : previousClose, i == 0);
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
        // Five levels a tick apart from the book the last trade left, a
        // few lots each.
        const MinuteTrade closing =
            MinuteTrades(last, count > 1 ? bars[count - 2].m_nClose : previousClose, count == 1).back();
        for (int level = 0; level < 5; ++level) {
            const int32_t tick = kPriceTick * level;
            const int32_t lotsAt = 5 + 3 * level + static_cast<int32_t>((last.m_nVolume + 7 * level) % 11);
            b[6 + 2 * level] = std::max(kPriceTick, closing.bid - tick);
            b[7 + 2 * level] = lotsAt * unit;
            b[16 + 2 * level] = closing.ask + tick;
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
