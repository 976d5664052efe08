#pragma once
// The seam to the ex-rights tables: the period merge adjusts day bars for a
// stock's ex-rights events through the function installed here. Until the
// tables install theirs, no adjustment happens.

#include "core/KLineRecord.h"
#include "core/StockCode.h"

// Adjustment modes of the ex-rights tables.
constexpr int EXRIGHTS_FORWARD = 0x20000;
constexpr int EXRIGHTS_BACKWARD = 0x40000;

// (bars, count, code, mode) -> count, or -1 when nothing could be adjusted.
using ExRightsAdjustFn = int (*)(KLineRecord* bars, int count, const StockCode* code, int mode);
void SetExRightsAdjuster(ExRightsAdjustFn adjust);
// Calls the installed adjustment; -1 when none is installed.
int AdjustKLineForExRights(KLineRecord* bars, int count, const StockCode* code, int mode);
