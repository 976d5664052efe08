#pragma once
// Per-market description block as the server sends it, the market cache file
// stores it and the market table keeps it in memory. Text fields are GBK.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/TextEncoding.h"

#pragma pack(push, 1)

// One trading session in minutes after midnight; end 1440 is midnight.
struct TradingSession {
    int16_t m_nStart;
    int16_t m_nEnd;
};
static_assert(sizeof(TradingSession) == 4);

constexpr int MAX_TRADING_SESSIONS = 11;

struct SubMarketInfo {
    char m_szName[20];       // empty (first byte 0) marks an unused slot
    uint16_t m_wType;        // full market type with the sub-market nibble
    int16_t m_nStockCount;
    int16_t m_nFirstIndex;   // index of its first stock in the market's array
    int16_t m_nPriceUnit;    // integer prices are real prices times this; 0 reads as 1
    int16_t m_nLastMinute;   // minutes per day minus 1
    int16_t m_nCurMinute;    // current minute index as supplied with the table
    TradingSession m_sessions[MAX_TRADING_SESSIONS];
    int16_t m_nReserved;
    int16_t m_nDecimals;     // 0 or less: derived from the type

    std::string GetName() const { return ReadGbkField(m_szName, sizeof(m_szName)); }
    bool IsNamed() const noexcept { return m_szName[0] != 0; }
};
static_assert(sizeof(SubMarketInfo) == 80, "SubMarketInfo is 80 bytes");
static_assert(offsetof(SubMarketInfo, m_sessions) == 32);
static_assert(offsetof(SubMarketInfo, m_nDecimals) == 78);

constexpr int MAX_SUB_MARKETS = 60;  // slots; at most 59 in use after loading

struct MarketInfo {
    char m_szName[20];
    uint16_t m_wType;         // as sent by the server
    uint32_t m_dwCrc;         // CRC of the market's table as sent by the server
    int32_t m_nTradeDate;     // YYYYMMDD
    int16_t m_nSubMarkets;    // 0..59 after loading
    SubMarketInfo m_subMarkets[MAX_SUB_MARKETS];
    char m_szSubNames[MAX_SUB_MARKETS][20];  // trimmed display names, at most 18 characters
    int32_t m_nCommandIds[MAX_SUB_MARKETS];  // menu command id per sub-market; 0 when none

    std::string GetName() const { return ReadGbkField(m_szName, sizeof(m_szName)); }
    std::string GetSubMarketDisplayName(int slot) const
    {
        if (slot < 0 || slot >= MAX_SUB_MARKETS)
            return {};
        return ReadGbkField(m_szSubNames[slot], sizeof(m_szSubNames[slot]));
    }
};
#pragma pack(pop)
static_assert(sizeof(MarketInfo) == 6272, "MarketInfo is 6272 bytes");
static_assert(offsetof(MarketInfo, m_dwCrc) == 22);
static_assert(offsetof(MarketInfo, m_nTradeDate) == 26);
static_assert(offsetof(MarketInfo, m_nSubMarkets) == 30);
static_assert(offsetof(MarketInfo, m_subMarkets) == 32);
static_assert(offsetof(MarketInfo, m_szSubNames) == 4832);
static_assert(offsetof(MarketInfo, m_nCommandIds) == 6032);
