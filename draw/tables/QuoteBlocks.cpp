/*
 * Turns packed quote bytes into structs, and keeps the fund-flow record as raw bytes that At and
 * Set read and write in place. That record is either copied straight from an answer or rebuilt
 * from a pushed record with another field order, and both ways end in the same layout. Readers
 * leave out unchanged when the bytes are not there.
 */
#include "draw/tables/QuoteBlocks.h"

#include <cstring>

#include "draw/tables/TableShared.h"

bool TradeData::Read(const AnswerBytes& answer, size_t at, TradeData* out)
{
    const uint8_t* p = answer.At(at, TRADE_DATA_SIZE);
    if (!p)
        return false;
    TradeData& t = *out;
    t = TradeData{};
    t.minutes = ReadU16(p);
    t.seconds = p[2];
    t.currentHand = ReadU32At(p + 4);
    t.outside = ReadU32At(p + 8);
    t.inside = ReadU32At(p + 12);
    t.fundValue = ReadU32At(p + 16);
    std::memcpy(t.markers, p + 20, 4);
    return true;
}

bool StockBlock::Read(const AnswerBytes& answer, size_t at, StockBlock* out)
{
    const uint8_t* p = answer.At(at, STOCK_BLOCK_SIZE);
    if (!p)
        return false;
    StockBlock& b = *out;
    b = StockBlock{};
    b.open = ReadI32(p);
    b.high = ReadI32(p + 4);
    b.low = ReadI32(p + 8);
    b.last = ReadI32(p + 12);
    b.volume = ReadU32At(p + 16);
    b.amount = ReadF32(p + 20);
    for (int n = 0; n < 5; ++n) {
        // Price and volume alternate in 8-byte pairs: for n = 4 the bid price is at 56 and its
        // volume at 60.
        b.bidPrice[n] = ReadI32(p + 24 + 8 * n);
        b.bidVolume[n] = ReadU32At(p + 28 + 8 * n);
        b.askPrice[n] = ReadI32(p + 64 + 8 * n);
        b.askVolume[n] = ReadU32At(p + 68 + 8 * n);
    }
    b.lotSize = ReadI16(p + 104);
    b.extra = ReadI32(p + 108);
    return true;
}

FundFlowRecord::Entry FundFlowRecord::At(int k) const
{
    // k is not checked; the four classes use 0 to 3, and entry 3 starts at 120.
    const uint8_t* p = bytes.data() + 30 + 30 * k;
    return Entry{ReadI32(p), ReadI32(p + 4), ReadF32(p + 8), ReadF32(p + 12)};
}

void FundFlowRecord::Set(int k, const Entry& e)
{
    uint8_t* p = bytes.data() + 30 + 30 * k;
    // An entry may start off a 4-byte boundary, as entry 0 does at 30, so the values are copied
    // bytewise.
    std::memcpy(p, &e.volumeA, 4);
    std::memcpy(p + 4, &e.volumeB, 4);
    std::memcpy(p + 8, &e.amountC, 4);
    std::memcpy(p + 12, &e.amountD, 4);
}

bool FundFlowRecord::FromAnswer(const AnswerBytes& answer, FundFlowRecord* out)
{
    const uint8_t* p = answer.At(0, FUND_FLOW_RECORD_SIZE);
    if (!p)
        return false;
    std::memcpy(out->bytes.data(), p, FUND_FLOW_RECORD_SIZE);
    return true;
}

bool FundFlowRecord::FromPushedRecord(const AnswerBytes& answer, size_t at, FundFlowRecord* out)
{
    const uint8_t* record = answer.At(at, 96);
    if (!record)
        return false;
    FundFlowRecord& r = *out;
    r = FundFlowRecord{};
    for (int k = 0; k < 4; ++k) {
        Entry e;
        // Amounts come as C, D but volumes as B, A. Class 1 has C at 40, D at 44, B at 72 and A at
        // 76.
        e.amountC = ReadF32(record + 32 + 8 * k);
        e.amountD = ReadF32(record + 36 + 8 * k);
        e.volumeB = ReadI32(record + 64 + 8 * k);
        e.volumeA = ReadI32(record + 68 + 8 * k);
        r.Set(k, e);
    }
    return true;
}
