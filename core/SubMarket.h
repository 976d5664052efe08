#pragma once
// Sub-market accessors of the market tables: stock ranges, price units,
// trading sessions, volume units and price decimals. Each takes a full market
// type; its low nibble picks the sub-market record of market type & 0xFFF0.
// An unknown market gives the neutral value of each accessor.

#include <cstdint>

#include "core/MarketInfo.h"
#include "core/StockCode.h"
#include "platform/base/Time.h"

class CStockInfo;

// Record of the sub-market; an index outside the count reads record 0.
SubMarketInfo* GetSubMarketInfo(uint16_t type);
// Price unit (1 when the record says 0 or the market is unknown).
int16_t GetPriceUnit(uint16_t type);
int16_t GetStockPriceUnit(const StockCode* code);
// Last minute index + 1; 0 for an unknown market.
int GetMinutesPerDay(uint16_t type);
int GetCurrentMinuteIndex(uint16_t type);
// Stock count of the sub-market; for an index beyond the count, the span of
// all sub-markets; 0 for an unknown market or one without sub-markets.
int16_t GetSubMarketCount(uint16_t type);
int16_t GetSubMarketStart(uint16_t type);
// The 11 session entries of the record, *count = 11; NULL when unknown.
TradingSession* GetSessionTable(uint16_t type, int* count);

// Minute of day of a trading minute index (first two sessions only).
uint16_t MinuteIndexToTime(uint16_t type, int index, int* nextDay);
// Date and time of a trading minute on the market's trading date; 1, or 0
// when the market is unknown or no session holds the index.
BOOL MinuteIndexToCTime(CTime* out, uint16_t type, int index, BOOL snapToClose);
// Trading minute index of a clock time hhmm; 0 outside every session.
int TimeToMinuteIndex(uint16_t type, int hhmm);

// Lot sizes a caller may supply to GetStockVolumeUnitEx.
struct LotSizes {
    int32_t m_nIndexLot;       // indices
    int32_t m_nSecuritiesLot;  // other securities of class 0x1000
    int32_t m_nFuturesLot;     // classes 0x4000 and 0x5000
};

// Shares per traded unit.
int GetVolumeUnit(uint16_t type, int given);
int GetStockVolumeUnit(const StockCode* code, int given);
int GetStockVolumeUnitEx(const StockCode* code, const LotSizes* lots);

// Price decimals.
int16_t GetTypeDecimals(uint16_t type);
// 3 for bond-like code prefixes of class 0x1000; -1 (0xFFFF) for no opinion.
int16_t GetCodeDecimals(const StockCode* code);
int16_t GetStockRecordDecimals(const CStockInfo* info);
int16_t GetPriceDecimals(const StockCode* code);
