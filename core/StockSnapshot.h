#pragma once
// The 208-byte record of one stock that the host hands to the formula
// library and that the quote-field accessor reads: the stock record, the
// common part and the market block of its quote image, and three values
// from the finance table and the market table. One program-wide instance is
// filled by the local answers (GetStockSnapshot); the next fill overwrites it.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct StockSnapshot {
    // The stock record as the market cache file has it: 4 bytes not used,
    // StockCode, name, pinyin initials, previous close (44), five-day
    // average volume (48).
    uint8_t m_stockRecord[52];
    // C0 to C5: the low 16 bits of C0 the current minute index (52), then
    // current volume (56), outer volume (60), inner volume (64).
    int32_t m_common[6];
    // P0 to P27, the first 112 bytes of the market block: open (76), high,
    // low, last (88), total volume (92), amount as a float (96), five bid
    // price and volume pairs (100-136), five ask pairs (140-176), volume
    // unit (180), a further value (184).
    int32_t m_market[28];
    double m_dCirculatingShares;  // 188
    double m_dEarningsPerShare;   // 196
    int32_t m_nMinutesPerDay;     // 204
};
#pragma pack(pop)
static_assert(sizeof(StockSnapshot) == 208, "the stock snapshot is 208 bytes");
static_assert(offsetof(StockSnapshot, m_common) == 52);
static_assert(offsetof(StockSnapshot, m_market) == 76);
static_assert(offsetof(StockSnapshot, m_dCirculatingShares) == 188);
static_assert(offsetof(StockSnapshot, m_nMinutesPerDay) == 204);

// Byte offsets of the fields the quote-field accessor reads.
namespace snapshot_offset {
constexpr int kPrevClose = 44;
constexpr int kAvgVolume5 = 48;
constexpr int kMinuteIndex = 52;
constexpr int kCurrentVolume = 56;
constexpr int kOuterVolume = 60;
constexpr int kInnerVolume = 64;
constexpr int kOpen = 76;
constexpr int kHigh = 80;
constexpr int kLow = 84;
constexpr int kLast = 88;
constexpr int kTotalVolume = 92;
constexpr int kAmount = 96;
constexpr int kBid1 = 100;  // price, then volume; pairs 8 bytes apart
constexpr int kAsk1 = 140;
constexpr int kVolumeUnit = 180;
}  // namespace snapshot_offset
