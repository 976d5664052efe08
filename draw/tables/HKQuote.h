#pragma once
// The Hong Kong quote block (108 bytes), trade data and static quote answer
// 0x0609 that the Hong Kong tables read, the M/K number form, and where a
// Hong Kong quote stands in each answer type.

#include <array>
#include <cstdint>
#include <string>

#include "draw/base/PacketFields.h"

constexpr uint16_t PKT_HK_STATIC = 0x0609;
constexpr int HK_BLOCK_SIZE = 108;

struct HKQuoteBlock {
    int32_t open = 0, high = 0, low = 0, nominal = 0;
    uint32_t volume = 0;
    float amount = 0;
    int32_t bid = 0, ask = 0;
    int32_t yield = 0;  // yield (shares) or premium (warrants)
    std::array<uint32_t, 5> bidVolume{}, askVolume{};
    std::array<uint16_t, 5> askOrders{}, bidOrders{};
    int32_t iep = 0;
    uint32_t iev = 0;
    int32_t tradingUnit = 0;

    // The block at offset at of the answer; false (out untouched) when it
    // does not lie wholly inside.
    static bool Read(const AnswerBytes& answer, size_t at, HKQuoteBlock* out);
};

struct HKTradeData {
    uint16_t minutes = 0;
    uint32_t currentHand = 0;
    uint32_t askSpread = 0;
    uint32_t bidSpread = 0;
    uint32_t trades = 0;
    uint32_t pe = 0;  // x 100

    static constexpr size_t kSize = 24;
    static bool Read(const AnswerBytes& answer, size_t at, HKTradeData* out);
};

struct HKStaticQuote {
    uint32_t minutes = 0;
    uint32_t volume = 0;
    float amount = 0;
    int32_t previousClose = 0;
    uint32_t trades = 0;
    int32_t expectedPE = 0, field40 = 0, field44 = 0;  // x 1000
    std::array<int32_t, 3> averages{};                 // 10, 20, 50 days
    int32_t monthHigh = 0, monthLow = 0, yearHigh = 0, yearLow = 0;
    int32_t volatility = 0;  // x 1000

    static constexpr size_t kAnswerSize = 80;
    static bool Read(const AnswerBytes& answer, HKStaticQuote* out);
};

// " %.2fM" above 1,000,000, " %.2fK" above 1,000, else the whole number,
// after the marker.
std::string MKText(double value, char marker = ' ');

// Where the quote block and the trade data of the table's stock stand in an
// answer the Hong Kong tables take: pushed list (the record found by the
// caller), 0x0201 with a 108-byte market part, 0x0301 and 0x0305.
struct HKQuoteAt {
    int block = -1;
    int trade = -1;
};
HKQuoteAt LocateHKQuote(const AnswerBytes& answer, uint16_t type);
// The quote block and trade data of the quote list item at offset item (the
// trade data 8 bytes in, the block after the item's common part); false when
// either is not wholly inside the answer.
bool ReadHKItem(const AnswerBytes& answer, size_t item, HKQuoteBlock* block, HKTradeData* trade);

bool IsHKWarrant(uint16_t market);
// The price step of a Hong Kong price in price units.
int HKPriceStep(int32_t price, int priceUnit, uint16_t market);
