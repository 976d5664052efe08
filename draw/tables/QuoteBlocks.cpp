#include "draw/tables/QuoteBlocks.h"

#include <cstring>

#include "draw/tables/TableShared.h"

TradeData TradeData::Read(const uint8_t* p)
{
    TradeData t;
    t.minutes = ReadU16(p);
    t.seconds = p[2];
    t.currentHand = ReadU32At(p + 4);
    t.outside = ReadU32At(p + 8);
    t.inside = ReadU32At(p + 12);
    t.fundValue = ReadU32At(p + 16);
    std::memcpy(t.markers, p + 20, 4);
    return t;
}

StockBlock StockBlock::Read(const uint8_t* p)
{
    StockBlock b;
    b.open = ReadI32(p);
    b.high = ReadI32(p + 4);
    b.low = ReadI32(p + 8);
    b.last = ReadI32(p + 12);
    b.volume = ReadU32At(p + 16);
    b.amount = ReadF32(p + 20);
    for (int n = 0; n < 5; ++n) {
        b.bidPrice[n] = ReadI32(p + 24 + 8 * n);
        b.bidVolume[n] = ReadU32At(p + 28 + 8 * n);
        b.askPrice[n] = ReadI32(p + 64 + 8 * n);
        b.askVolume[n] = ReadU32At(p + 68 + 8 * n);
    }
    b.lotSize = ReadI16(p + 104);
    b.extra = ReadI32(p + 108);
    return b;
}

FundFlowRecord::Entry FundFlowRecord::At(int k) const
{
    const uint8_t* p = bytes.data() + 30 + 30 * k;
    return Entry{ReadI32(p), ReadI32(p + 4), ReadF32(p + 8), ReadF32(p + 12)};
}

void FundFlowRecord::Set(int k, const Entry& e)
{
    uint8_t* p = bytes.data() + 30 + 30 * k;
    std::memcpy(p, &e.volumeA, 4);
    std::memcpy(p + 4, &e.volumeB, 4);
    std::memcpy(p + 8, &e.amountC, 4);
    std::memcpy(p + 12, &e.amountD, 4);
}

FundFlowRecord FundFlowRecord::FromAnswer(const uint8_t* answer)
{
    FundFlowRecord r;
    std::memcpy(r.bytes.data(), answer, FUND_FLOW_RECORD_SIZE);
    return r;
}

FundFlowRecord FundFlowRecord::FromPushedRecord(const uint8_t* record)
{
    FundFlowRecord r;
    for (int k = 0; k < 4; ++k) {
        Entry e;
        e.amountC = ReadF32(record + 32 + 8 * k);
        e.amountD = ReadF32(record + 36 + 8 * k);
        e.volumeB = ReadI32(record + 64 + 8 * k);
        e.volumeA = ReadI32(record + 68 + 8 * k);
        r.Set(k, e);
    }
    return r;
}
