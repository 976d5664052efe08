#pragma once
// The form under which the history files of a futures contract are named.

#include "core/StockCode.h"
#include "platform/base/WinTypes.h"

// 1 when out holds the converted code (market type of the input, code
// zero-padded to six characters); 0 when the code is not converted (only
// codes of class 0x4000 holding a character other than a letter are, by the
// rule of their exchange), out is then left as it was.
BOOL NormalizeFuturesCode(const StockCode* in, StockCode* out);
