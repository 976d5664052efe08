#pragma once
// The member record the host's sector report hands to the sector routines:
// the report's 144-byte quote snapshot of one stock. The routines receive a
// list of pointers to such records (HostPointerList, an entry may be null)
// in the object field of their first argument node.

#include <cstddef>
#include <cstdint>

#include "core/StockCode.h"

#pragma pack(push, 1)
struct SectorMemberQuote {
    StockCode stock;         // word 0-1
    int32_t words2to7[6];
    int32_t basePrice;       // word 8: the reference (open) price, price units
    int32_t words9to10[2];
    int32_t lastPrice;       // word 11: above 0 when the stock has traded
    uint32_t volume;         // word 12
    float amount;            // word 13
    int32_t words14to33[20];
    int32_t volumeUnit;      // word 34: not above 0 -> the volume counts in hundreds
    int32_t words35[1];
};
#pragma pack(pop)
static_assert(sizeof(SectorMemberQuote) == 144, "the sector report's quote snapshot is 144 bytes");
static_assert(offsetof(SectorMemberQuote, basePrice) == 32);
static_assert(offsetof(SectorMemberQuote, lastPrice) == 44);
static_assert(offsetof(SectorMemberQuote, volume) == 48);
static_assert(offsetof(SectorMemberQuote, amount) == 52);
static_assert(offsetof(SectorMemberQuote, volumeUnit) == 136);
