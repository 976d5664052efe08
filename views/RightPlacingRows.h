#pragma once
// The rows of the placing panel: one text per ex-rights event of a stock,
// the date as yy/mm/dd and then each non-zero value per ten shares.

#include <vector>

#include "core/ExRightsTable.h"
#include "platform/base/CString.h"

// "05/06/17 10送3.000 10派1.200元" for a bonus of 0.3 and a dividend of 0.12.
CString PlacingRowText(const ExRightsEvent& event);
// The rows of the stock's events in list order; empty without events.
std::vector<CString> PlacingRows(const StockCode* code);
