#pragma once
// The parts of a quote record the stock tables read: the trade data after
// the code and the 112-byte stock block, and the fund-flow record of four
// investor classes (超大, 大户, 中户, 散户).

#include <array>
#include <cstddef>
#include <cstdint>

#include "draw/base/PacketFields.h"

struct TradeData {
    uint16_t minutes = 0;   // minutes traded so far
    uint8_t seconds = 0;    // within the current minute; 0 = none
    uint32_t currentHand = 0;
    uint32_t outside = 0;
    uint32_t inside = 0;
    uint32_t fundValue = 0;  // accumulated fund value x 10000
    char markers[4] = {};

    // The 24 bytes at offset `at` of the answer; false when not inside it.
    static bool Read(const AnswerBytes& answer, size_t at, TradeData* out);
};

struct StockBlock {
    int32_t open = 0;
    int32_t high = 0;
    int32_t low = 0;
    int32_t last = 0;
    uint32_t volume = 0;  // shares
    float amount = 0;     // yuan
    std::array<int32_t, 5> bidPrice{};
    std::array<uint32_t, 5> bidVolume{};
    std::array<int32_t, 5> askPrice{};
    std::array<uint32_t, 5> askVolume{};
    int16_t lotSize = 0;
    int32_t extra = 0;  // fund net value x 10000, or accrued interest x 100

    // The 112 bytes at offset `at` of the answer; false when not inside it.
    static bool Read(const AnswerBytes& answer, size_t at, StockBlock* out);
};
constexpr int STOCK_BLOCK_SIZE = 112;
constexpr int TRADE_DATA_SIZE = 24;

// The fund-flow record as the 0x0301 answer carries it (176 bytes): entry k
// at 30 + 30k holds volume A, volume B, amount C, amount D.
constexpr int FUND_FLOW_RECORD_SIZE = 176;
struct FundFlowRecord {
    std::array<uint8_t, FUND_FLOW_RECORD_SIZE> bytes{};

    struct Entry {
        int32_t volumeA = 0;
        int32_t volumeB = 0;
        float amountC = 0;
        float amountD = 0;
    };
    Entry At(int k) const;
    void Set(int k, const Entry& entry);
    // From the first 176 bytes of a 0x0301 answer; false when the answer is
    // shorter.
    static bool FromAnswer(const AnswerBytes& answer, FundFlowRecord* out);
    // From the pushed quote record at offset `at`: amounts at 32-63 (C, D
    // per class), volumes at 64-95 (B, A per class); every other byte 0.
    // False when those bytes are not inside the answer.
    static bool FromPushedRecord(const AnswerBytes& answer, size_t at, FundFlowRecord* out);
};
