/*
 * Decodes Hong Kong quote data from raw answers into plain structs and finds where that data lies.
 * A caller gives LocateHKQuote an answer and its type, then passes the offsets to the two Read
 * functions for the block and the trade data; for a list item ReadHKItem runs both from the item's
 * start. Each Read asks the answer for its whole byte range once, and the fixed offsets that
 * follow rely on that check. The remaining helpers keep no state.
 */
#include "draw/tables/HKQuote.h"

#include <cstdio>

#include "core/QuoteUtilities.h"
#include "draw/tables/DrawRTable.h"
#include "draw/tables/TableShared.h"

bool HKQuoteBlock::Read(const AnswerBytes& answer, size_t at, HKQuoteBlock* out)
{
    const uint8_t* p = answer.At(at, HK_BLOCK_SIZE);
    if (!p)
        return false;
    HKQuoteBlock& b = *out;
    b = {};
    b.open = ReadI32(p);
    b.high = ReadI32(p + 4);
    b.low = ReadI32(p + 8);
    b.nominal = ReadI32(p + 12);
    b.volume = ReadU32At(p + 16);
    b.amount = ReadF32(p + 20);
    b.bid = ReadI32(p + 24);
    b.ask = ReadI32(p + 28);
    b.yield = ReadI32(p + 32);
    // Volumes are two runs of five 4-byte values, bid at 36-55 and ask at 56-75. The 2-byte order
    // counts come the other way round, ask at 76-85 and bid at 86-95.
    for (int n = 0; n < 5; ++n) {
        b.bidVolume[n] = ReadU32At(p + 36 + 4 * n);
        b.askVolume[n] = ReadU32At(p + 56 + 4 * n);
        b.askOrders[n] = ReadU16(p + 76 + 2 * n);
        b.bidOrders[n] = ReadU16(p + 86 + 2 * n);
    }
    b.iep = ReadI32(p + 96);
    b.iev = ReadU32At(p + 100);
    b.tradingUnit = ReadI32(p + 104);
    return true;
}

bool HKTradeData::Read(const AnswerBytes& answer, size_t at, HKTradeData* out)
{
    const uint8_t* p = answer.At(at, kSize);
    if (!p)
        return false;
    HKTradeData& t = *out;
    t = {};
    // Bytes 2 and 3 are skipped: minutes takes two bytes and the next field starts at 4.
    t.minutes = ReadU16(p);
    t.currentHand = ReadU32At(p + 4);
    t.askSpread = ReadU32At(p + 8);
    t.bidSpread = ReadU32At(p + 12);
    t.trades = ReadU32At(p + 16);
    t.pe = ReadU32At(p + 20);
    return true;
}

bool HKStaticQuote::Read(const AnswerBytes& answer, HKStaticQuote* out)
{
    const uint8_t* a = answer.At(0, kAnswerSize);
    if (!a)
        return false;
    HKStaticQuote& s = *out;
    s = {};
    s.minutes = ReadU32At(a + 16);
    s.volume = ReadU32At(a + 20);
    s.amount = ReadF32(a + 24);
    s.previousClose = ReadI32(a + 28);
    s.trades = ReadU32At(a + 32);
    s.expectedPE = ReadI32(a + 36);
    s.field40 = ReadI32(a + 40);
    s.field44 = ReadI32(a + 44);
    for (int i = 0; i < 3; ++i)
        s.averages[i] = ReadI32(a + 48 + 4 * i);
    s.monthHigh = ReadI32(a + 60);
    s.monthLow = ReadI32(a + 64);
    s.yearHigh = ReadI32(a + 68);
    s.yearLow = ReadI32(a + 72);
    s.volatility = ReadI32(a + 76);
    return true;
}

std::string MKText(double value, char marker)
{
    char text[64];
    // Both tests are strict, so 1000 prints as 1000 and 1000000 as 1000.00K, while 1234567 prints
    // as 1.23M. Negative values fail both and print as whole numbers.
    if (value > 1000000)
        std::snprintf(text, sizeof(text), "%c%.2fM", marker, value / 1000000);
    else if (value > 1000)
        std::snprintf(text, sizeof(text), "%c%.2fK", marker, value / 1000);
    else
        std::snprintf(text, sizeof(text), "%c%.0f", marker, value);
    return text;
}

HKQuoteAt LocateHKQuote(const AnswerBytes& answer, uint16_t type)
{
    HKQuoteAt at;
    switch (type) {
    case PKT_QUOTES: {
        int32_t count = 0;
        StockCode code;
        // Only the first record counts. It starts at 20, so its trade data is at 20 + 8 = 28 and
        // its block at 20 + 192 = 212.
        if (answer.I32(16, &count) && count > 0 && answer.Read(20, &code) &&
            QuoteBlockLength(code.m_wMarket) == HK_BLOCK_SIZE)
            at = {212, 28};
        break;
    }
    case 0x0301: at = {200, 176}; break;
    case 0x0305: at = {40, 16}; break;
    default: break;
    }
    // If either part does not fit, both offsets go back to -1, so a caller can test just one.
    if (at.block >= 0 && (!answer.Has(static_cast<size_t>(at.block), HK_BLOCK_SIZE) ||
                          !answer.Has(static_cast<size_t>(at.trade), HKTradeData::kSize)))
        at = {};
    return at;
}

bool ReadHKItem(const AnswerBytes& answer, size_t item, HKQuoteBlock* block, HKTradeData* trade)
{
    // The size test comes first so that a huge item cannot wrap around in the additions. When the
    // trade data fails, block has already been filled.
    return item <= answer.size() && HKQuoteBlock::Read(answer, item + QUOTE_RECORD_BLOCK, block) &&
           HKTradeData::Read(answer, item + 8, trade);
}

bool IsHKWarrant(uint16_t market) { return (market & 0xF) == 3; }

int HKPriceStep(int32_t price, int priceUnit, uint16_t market)
{
    float tick = GetPriceTick(static_cast<float>(price) / priceUnit, market);
    // Adding 0.5 rounds to the nearest unit, since the cast alone would cut 9.9999 to 9. A tick of
    // 0.01 with a unit of 1000 gives 10.
    return static_cast<int>(tick * priceUnit + 0.5f);
}
