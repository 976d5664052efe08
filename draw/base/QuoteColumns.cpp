/*
 * Turns a column id into the number a quote list shows, and tells which raw fields a set of
 * columns depends on. GetQuoteColumnValue reads a quote block and an extension block at fixed byte
 * offsets, scales prices and volumes, and mixes in figures held by the stock object. Finance ids
 * take a separate path through the stock's finance record and need neither block.
 * GetColumnFieldMasks mirrors the same columns as field bits, so a column added to one switch
 * needs its counterpart in the other.
 */
#include "draw/base/QuoteColumns.h"

#include <cmath>
#include <cstring>

#include "core/FinanceTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"

namespace {

// Copying with memcpy keeps the read valid at unaligned addresses; the bytes are taken in host
// order.
int32_t I32(const void* p, int at)
{
    int32_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + at, 4);
    return v;
}

uint32_t U32(const void* p, int at)
{
    uint32_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + at, 4);
    return v;
}

float F32(const void* p, int at)
{
    float v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + at, 4);
    return v;
}

// Offsets into the quote block. Each side of the book has five levels of 8 bytes, price then
// volume, so bids fill 24-63, asks 64-103, and the unit word follows at 104.
constexpr int kOpen = 0, kHigh = 4, kLow = 8, kLatest = 12, kVolume = 16, kAmount = 20, kBids = 24, kAsks = 64,
              kUnitWord = 104;
constexpr int kLastVolume = 4, kOuter = 8, kInner = 12;

// Levels count from 1: level 3 gives 24 + 8 * 2 = 40.
int BidPrice(int level) { return kBids + 8 * (level - 1); }
int BidVolume(int level) { return kBids + 8 * (level - 1) + 4; }
int AskPrice(int level) { return kAsks + 8 * (level - 1); }
int AskVolume(int level) { return kAsks + 8 * (level - 1) + 4; }

// NaN is tested first because converting it to an integer is undefined. Comparing whole parts
// ignores any fraction next to the marker.
bool IsNoValue(double v) { return std::isnan(v) || static_cast<int64_t>(v) == static_cast<int64_t>(FINANCE_NO_VALUE); }

double FinanceColumn(const CStockInfo* stock, int id)
{
    if (!stock)
        return 0.0;
    const FinanceRecord* record = FindFinanceRecord(&stock->m_code);
    if (!record)
        return 0.0;
    double value = 0.0;
    if (id == FINANCE_COL_B_SHARES || id == FINANCE_COL_FLOATING_A_SHARES) {
        value = GetCirculatingShares(record, &stock->m_code).m_dValue;
        // The marker must be caught before scaling, or the check at the end would no longer
        // recognise it.
        if (!IsNoValue(value))
            value *= 0.01;
    } else {
        value = GetFinanceField(record, id).m_dValue;
    }
    return IsNoValue(value) ? 0.0 : value;
}

// Circulating shares of the stock, 0 when unknown.
double Shares(const CStockInfo* stock)
{
    const FinanceRecord* record = FindFinanceRecord(&stock->m_code);
    if (!record)
        return 0.0;
    double h = GetCirculatingShares(record, &stock->m_code).m_dValue;
    return IsNoValue(h) ? 0.0 : h;
}

// Like Shares, it dereferences the stock unchecked and relies on the caller's null test.
double EarningsPerShare(const CStockInfo* stock)
{
    const FinanceRecord* record = FindFinanceRecord(&stock->m_code);
    if (!record)
        return 0.0;
    double e = GetFinanceField(record, FINANCE_COL_EARNINGS_PER_SHARE).m_dValue;
    return IsNoValue(e) ? 0.0 : e;
}

}  // namespace

// Zero stands for an unknown id or missing input as well as for a real zero. The blocks carry no
// length: q must hold at least 106 bytes and x 16.
double GetQuoteColumnValue(const void* q, const void* x, const CStockInfo* stock, int priceUnit, int, int id)
{
    // Handled ahead of the guard below, so finance columns work with null blocks and a zero price
    // unit.
    if ((id >= 11151 && id <= 11170) || (id >= 11172 && id <= 11221))
        return FinanceColumn(stock, id);
    if (id < QUOTE_COLUMN_FIRST || id > QUOTE_COLUMN_LAST || !q || !x || !stock || priceUnit == 0)
        return 0.0;
    // Held as double so that the integer prices below divide without losing their fraction.
    const double U = priceUnit;
    const double P = stock->m_nRefPrice;
    const double A5 = static_cast<uint32_t>(stock->m_nAvgVolume5);
    uint16_t unitWord = 0;
    std::memcpy(&unitWord, static_cast<const uint8_t*>(q) + kUnitWord, 2);
    auto volumeUnit = [&] {
        // A unit of 0 becomes 1, which leaves the volume undivided.
        int v = GetStockVolumeUnit(&stock->m_code, unitWord);
        return v == 0 ? 1.0 : static_cast<double>(v);
    };
    const double latest = I32(q, kLatest);
    const double volume = U32(q, kVolume);
    auto bookSums = [&](uint32_t& bids, uint32_t& asks) {
        bids = asks = 0;
        for (int k = 1; k <= 5; ++k) {
            bids += U32(q, BidVolume(k));
            asks += U32(q, AskVolume(k));
        }
    };
    switch (id) {
    case 10048: return I32(q, kOpen) / U;
    case 10049: return latest / U;
    case 10050: return latest == 0 ? 0.0 : (latest - P) / U;
    // Without a latest price the change is 0, not a fall by the whole reference price.
    case 10051: return volume / volumeUnit();
    case 10052: return U32(x, kLastVolume) / volumeUnit();
    case 10053: return I32(q, kHigh) / U;
    case 10054: return I32(q, kLow) / U;
    case 10055: case 10061: case 10102: return I32(q, BidPrice(1)) / U;
    case 10056: case 10063: case 10112: return I32(q, AskPrice(1)) / U;
    case 10057: return (P == 0 || latest == 0) ? 0.0 : (latest - P) * 100.0 / P;
    case 10059: return P / U;
    case 10060: {
        double minutes = GetMinutesPerDay(stock->m_code.m_wMarket);
        // The index counts from 0, so the first minute already counts as one elapsed.
        double elapsed = GetCurrentMinuteIndex(stock->m_code.m_wMarket) + 1.0;
        if (A5 == 0 || elapsed <= 0)
            return 0.0;  // no history to compare with: no value
        // Today's volume per minute against the five-day average, cut to two decimals. Volume 3000
        // after 60 of 240 minutes with an average of 10000: 72000000 / 600000 = 120, giving 1.2.
        return std::trunc(volume * minutes * 100.0 / (A5 * elapsed)) * 0.01;
    }
    case 10062: case 10103: return U32(q, BidVolume(1)) / volumeUnit();
    case 10064: case 10113: return U32(q, AskVolume(1)) / volumeUnit();
    case 10065: return U32(x, kInner) / volumeUnit();
    case 10066: return U32(x, kOuter) / volumeUnit();
    case 10067: return F32(q, kAmount) * 0.0001;
    case 10069: return volume == 0 ? 0.0 : F32(q, kAmount) / volume;
    case 10070: return P == 0 ? 0.0 : (I32(q, kHigh) - I32(q, kLow)) / P;
    case 10071: {
        uint32_t bids = 0, asks = 0;
        bookSums(bids, asks);
        // The unsigned difference wraps when asks exceed bids; the cast restores the sign, so 100
        // - 300 becomes -200.
        auto diff = static_cast<int32_t>(bids - asks);
        uint32_t sum = bids + asks;
        if (sum == 0 || diff == 0)
            return 0.0;
        // Bids 300 and asks 100 give 200 * 10000 / 400 = 5000, shown as 50 percent.
        return std::trunc(diff * 10000.0 / sum) * 0.01;
    }
    case 10072: {
        uint32_t bids = 0, asks = 0;
        bookSums(bids, asks);
        return static_cast<int32_t>(bids - asks) / volumeUnit();
    }
    // Price ids step by two from level 2: 10106 gives (10106 - 10104) / 2 + 2 = 3.
    case 10104: case 10106: case 10108: case 10110: return I32(q, BidPrice((id - 10104) / 2 + 2)) / U;
    case 10105: case 10107: case 10109: case 10111: return U32(q, BidVolume((id - 10105) / 2 + 2)) / volumeUnit();
    case 10114: case 10116: case 10118: case 10120: return I32(q, AskPrice((id - 10114) / 2 + 2)) / U;
    case 10115: case 10117: case 10119: case 10121: return U32(q, AskVolume((id - 10115) / 2 + 2)) / volumeUnit();
    case 10122: {
        // One rule for every share count, so the rate does not jump where
        // the count passes 10,000.
        double shares = Shares(stock);
        return shares <= 0 ? 0.0 : volume / shares;
    }
    case 10123: return A5;
    case 10124: {
        double e = EarningsPerShare(stock);
        return e == 0 ? 0.0 : latest / (U * e);
    }
    default: return 0.0;
    }
}

// Bit n stands for the four-byte field at offset 4 * n, in both masks. The id list ends with 0 and
// may be null. Columns fed only by the stock or finance record add no bits, so a list of just
// those returns FALSE.
BOOL GetColumnFieldMasks(uint32_t* quoteMask, uint32_t* extensionMask, const uint16_t* columns)
{
    uint32_t q = 0;
    uint32_t x = 0;
    for (const uint16_t* id = columns; id && *id; ++id) {
        switch (*id) {
        case 10048: q |= 0x1; break;
        case 10049: case 10050: case 10057: case 10124: q |= 0x8; break;
        // Bit 4 is the volume at offset 16 and bit 26 the unit word at 104, which columns divided
        // by the volume unit also need.
        case 10051: q |= 0x4000010; break;
        case 10052: q |= 0x4000000; x |= 2; break;
        case 10053: q |= 0x2; break;
        case 10054: q |= 0x4; break;
        case 10055: case 10061: case 10102: q |= 0x40; break;
        case 10056: case 10063: case 10112: q |= 0x10000; break;
        case 10060: case 10122: q |= 0x10; break;
        case 10062: case 10103: q |= 0x4000080; break;
        case 10064: case 10113: q |= 0x4020000; break;
        case 10065: q |= 0x4000000; x |= 8; break;
        case 10066: q |= 0x4000000; x |= 4; break;
        case 10067: q |= 0x20; break;
        case 10069: q |= 0x30; break;
        case 10070: q |= 0x6; break;
        // The odd bits 7 to 25 are the ten book volumes; the ratio needs no unit word because the
        // unit cancels out.
        case 10071: q |= 0x2AAAA80; break;
        case 10072: q |= 0x6AAAA80; break;
        case 10104: q |= 0x100; break;
        case 10106: q |= 0x400; break;
        case 10108: q |= 0x1000; break;
        case 10110: q |= 0x4000; break;
        case 10105: q |= 0x4000200; break;
        case 10107: q |= 0x4000800; break;
        case 10109: q |= 0x4002000; break;
        case 10111: q |= 0x4008000; break;
        case 10114: q |= 0x40000; break;
        case 10116: q |= 0x100000; break;
        case 10118: q |= 0x400000; break;
        case 10120: q |= 0x1000000; break;
        case 10115: q |= 0x4080000; break;
        case 10117: q |= 0x4200000; break;
        case 10119: q |= 0x4800000; break;
        case 10121: q |= 0x6000000; break;
        default: break;
        }
    }
    if (quoteMask)
        *quoteMask = q;
    if (extensionMask)
        *extensionMask = x;
    return (q | x) != 0;
}
