/*
 * Holds a few program-wide values and the market rules the right-side tables share. The accessors
 * return references to function-local statics, so a write through one is seen by its other
 * callers. QuoteBlockLength steers the walk over records, where a wrong length would misplace each
 * later record.
 */
#include "draw/tables/TableShared.h"

#include <cstring>

int& HistoryRefPrice()
{
    static int value = 0;
    return value;
}

MoneyFlowDayRecord& MoneyFlowDay()
{
    static MoneyFlowDayRecord record{};
    return record;
}

int& MoneyFlowTodayFlag()
{
    static int flag = 1;
    return flag;
}

bool IsDomesticStockType(uint16_t market) { return IsIndexType(market) != 0; }

int QuoteBlockLength(uint16_t market)
{
    switch (market & 0xF000) {
    case MARKET_CLASS_SECURITIES: {
        uint16_t sub = market & 0xF;
        return sub == 0 || sub == 0xE ? 80 : 112;
    }
    case MARKET_CLASS_HONGKONG: return 108;
    case MARKET_CLASS_FUTURES:
    case MARKET_CLASS_FOREIGN_INDEX: return 96;
    case MARKET_CLASS_FOREX: return 24;
    default: return 0;
    }
}

const uint8_t* FindQuoteRecordOf(const uint8_t* packet, int length, const StockCode& code)
{
    const uint8_t* found = nullptr;
    ForEachQuoteRecord(packet, length, [&](const uint8_t* record) {
        // All bytes of the code must match, market included. Returning false ends the walk at the
        // first match, and the result points into the packet, so it lives no longer than that.
        if (std::memcmp(record, &code, sizeof(StockCode)) == 0) {
            found = record;
            return false;
        }
        return true;
    });
    return found;
}

PriceLimits ComputePriceLimits(int32_t previousClose, int priceUnit, int decimals)
{
    PriceLimits limits;
    if (previousClose <= 0)
        return limits;
    int64_t step = priceUnit > 0 ? priceUnit : 1;
    // A unit of 1000 with 2 decimals gives a step of 10.
    for (int i = 0; i < decimals && step > 1; ++i)
        step /= 10;
    if (step < 1)
        step = 1;
    auto scaled = [&](int64_t percent) {
        // previousClose x percent / 100, rounded half up to whole steps.
        int64_t num = static_cast<int64_t>(previousClose) * percent;
        // For 10050 at 110 percent and step 10, num is 1105500 and den 1000, giving 1106 steps or
        // 11060.
        int64_t den = 100 * step;
        return static_cast<int32_t>((num + den / 2) / den * step);
    };
    limits.up = scaled(110);
    limits.down = scaled(90);
    return limits;
}

float ReadF32(const uint8_t* p)
{
    float value = 0;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

StockCode ReadCode(const uint8_t* p)
{
    StockCode code;
    std::memcpy(&code, p, sizeof(code));
    return code;
}
