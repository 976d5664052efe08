#pragma once
// The fields of a stock's real-time quote that the formula functions read,
// by field id, from the stock snapshot.

#include "core/HostAlloc.h"
#include "core/StockSnapshot.h"

// The value of a quote field (ids of the formula functions and report
// columns, e.g. 7 or 10049 the last price), without attachment: prices
// divided by priceUnit (<= 0 counts as 1), volumes by the snapshot's volume
// unit (100 when below 1). The no-value marker (-2147483648) for unknown
// ids, a NULL snapshot and undefined ratios.
CalcValueLayout GetQuoteField(const StockSnapshot* snapshot, int fieldId, double priceUnit);
