#pragma once
// The numeric value of a quote-report column for one stock, from its
// real-time quote record, its trade extension and its finance record, and
// the quote fields a set of columns needs.

#include <cstdint>

#include "platform/base/WinTypes.h"

class CStockInfo;

// Column ids (also the string ids of their captions).
constexpr int QUOTE_COLUMN_FIRST = 10048;
constexpr int QUOTE_COLUMN_LAST = 10124;
constexpr int QUOTE_COLUMN_CHANGE_PERCENT = 10057;
constexpr int QUOTE_COLUMN_VOLUME_RATIO = 10060;
constexpr int QUOTE_COLUMN_AMPLITUDE = 10070;
constexpr int QUOTE_COLUMN_ORDER_RATIO = 10071;
constexpr int QUOTE_COLUMN_TURNOVER = 10122;

// Sizes of the records read.
constexpr int QUOTE_RECORD_SIZE = 106;
constexpr int TRADE_EXTENSION_SIZE = 16;

// The column's value; 0.0 (no value) when a record is missing, the price
// unit is 0, the finance value is missing, or a divisor is 0.
double GetQuoteColumnValue(const void* quote, const void* extension, const CStockInfo* stock, int priceUnit, int,
                           int columnId);
inline double GetColumnValue(const void* quote, const void* extension, const CStockInfo* stock, int priceUnit,
                             int decimals, int columnId)
{
    return GetQuoteColumnValue(quote, extension, stock, priceUnit, decimals, columnId);
}
// The quote-field and extension bits the columns (ending with 0) need; 1
// when either mask is not 0.
BOOL GetColumnFieldMasks(uint32_t* quoteMask, uint32_t* extensionMask, const uint16_t* columns);
