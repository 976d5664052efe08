#pragma once
// What the right-side tables share beyond their base: the program-wide
// history previous close, the money-flow day record and its today flag, the
// Hong Kong trading-unit map, the market-type tests, the walk over quote
// records and the exchange's price limits. UI thread only.

#include <cstdint>

#include "core/StockCode.h"
#include "draw/base/PacketFields.h"
#include "draw/panes/FundFlowFile.h"

class CStockInfo;

// The previous close of the past trading day a chart page shows in history
// mode.
int& HistoryRefPrice();

// The money-flow day record the money-flow page shows (the record is the
// fund-flow days' own form).
MoneyFlowDayRecord& MoneyFlowDay();

// 1 while the money-flow page follows today (the initial value).
int& MoneyFlowTodayFlag();

// Shanghai and Shenzhen index types: class 0x1000, exchange bits set, low
// nibble 0 or 0xE.
bool IsDomesticStockType(uint16_t market);

// Length of the security block of a quote record by the market of its code:
// 80 indices, 112 other securities, 108 Hong Kong, 96 futures and foreign
// indices, 24 foreign exchange; 0 for an unknown class.
int QuoteBlockLength(uint16_t market);
// The quote records of a 0x0201 or 0x0A01 answer (count at 16, records from
// 20), each 192 bytes plus its block. Calls visit(record) for every whole
// record within the length; visit returns false to stop.
template <typename Visit>
void ForEachQuoteRecord(const uint8_t* packet, int length, Visit visit);
// The record of the code, or NULL.
const uint8_t* FindQuoteRecordOf(const uint8_t* packet, int length, const StockCode& code);

// Limit-up and limit-down prices of a previous close in price units: ±10 %
// rounded half up to the exchange's price step (one unit of the shown
// decimals), computed in integers so no unit is lost to binary rounding.
struct PriceLimits {
    int32_t up = 0;
    int32_t down = 0;
};
PriceLimits ComputePriceLimits(int32_t previousClose, int priceUnit, int decimals);

float ReadF32(const uint8_t* p);
StockCode ReadCode(const uint8_t* p);

template <typename Visit>
void ForEachQuoteRecord(const uint8_t* packet, int length, Visit visit)
{
    if (!packet || length < 20)
        return;
    int32_t count = ReadI32(packet + 16);
    int offset = 20;
    for (int i = 0; i < count; ++i) {
        if (offset + 8 > length)
            return;
        StockCode code = ReadCode(packet + offset);
        int block = QuoteBlockLength(code.m_wMarket);
        if (block == 0 || offset + 192 + block > length)
            return;
        if (!visit(packet + offset))
            return;
        offset += 192 + block;
    }
}
