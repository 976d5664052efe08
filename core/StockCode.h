#pragma once
// The 8-byte identity of a security in packets, files and tables, and the
// bit rules of its market type.

#include <cstdint>
#include <cstring>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#pragma pack(push, 1)
struct StockCode {
    // Market type: bits 12-15 the class, bits 4-11 the market, bits 0-3 the sub-market.
    uint16_t m_wMarket = 0;
    // Code characters without terminator, blank-padded on the right.
    char m_szCode[6] = {};

    // The code characters as text: at most 6, ending early at a zero byte.
    CString GetCode() const;
    // Sets type and code; the code is cut to 6 characters and blank-padded.
    void Set(uint16_t market, const char* code);
    bool operator==(const StockCode& other) const noexcept
    {
        return std::memcmp(this, &other, sizeof(StockCode)) == 0;
    }
};
#pragma pack(pop)
static_assert(sizeof(StockCode) == 8, "StockCode is 8 bytes on the wire");

// Market classes (type & 0xF000).
constexpr uint16_t MARKET_CLASS_SECURITIES = 0x1000;  // Shanghai and Shenzhen
constexpr uint16_t MARKET_CLASS_HONGKONG = 0x2000;
constexpr uint16_t MARKET_CLASS_FUTURES = 0x4000;
constexpr uint16_t MARKET_CLASS_FOREIGN_INDEX = 0x5000;
constexpr uint16_t MARKET_CLASS_FOREX = 0x8000;

// Markets.
constexpr uint16_t MARKET_SHANGHAI = 0x1100;
constexpr uint16_t MARKET_SHENZHEN = 0x1200;
constexpr uint16_t MARKET_BLOCK_INDEX = 0x1400;  // block (sector) indices, long stock records
constexpr uint16_t MARKET_HOLDER = 0xF000;       // holder market filled elsewhere

constexpr uint16_t GetMarketClass(uint16_t type) noexcept { return type & 0xF000; }
constexpr uint16_t GetMarketKey(uint16_t type) noexcept { return type & 0xFFF0; }
// Sub-market index of a full market type.
constexpr int GetMarketSubType(uint16_t type) noexcept { return type & 0x000F; }

// Same class when the top four bits agree; the comparison is of the signed
// 16-bit values shifted right, so 0x8000 and 0x9000 differ.
constexpr BOOL IsSameMarketClass(uint16_t a, uint16_t b) noexcept
{
    return (static_cast<int16_t>(a) >> 12) == (static_cast<int16_t>(b) >> 12);
}

// Index types: class 0x1000, a market in bits 8-11, sub-market 0 or 0xE.
constexpr BOOL IsIndexType(uint16_t type) noexcept
{
    return (type & 0xF000) == 0x1000 && (type & 0x0F00) != 0 && ((type & 0x000F) == 0 || (type & 0x000F) == 0xE);
}
