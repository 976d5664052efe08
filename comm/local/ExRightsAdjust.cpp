/*
 * Keeps the installed adjuster in an atomic pointer and forwards calls to it.
 */
#include "comm/local/ExRightsAdjust.h"

#include <atomic>

namespace {
std::atomic<ExRightsAdjustFn> g_adjust{nullptr};
}

void SetExRightsAdjuster(ExRightsAdjustFn adjust) { g_adjust = adjust; }

int AdjustKLineForExRights(KLineRecord* bars, int count, const StockCode* code, int mode)
{
    // A single load, so the pointer tested is the pointer called.
    ExRightsAdjustFn adjust = g_adjust;
    return adjust ? adjust(bars, count, code, mode) : -1;
}
