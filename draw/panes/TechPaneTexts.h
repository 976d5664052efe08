#pragma once
// The small rules of the technical-analysis pane that decide a text or a
// number: period names and the F8 ring, the volume and amount texts of the
// information panel, the zoom level after a stock change, the history bar
// counts.

#include <cstdint>

#include "platform/base/CString.h"

namespace tech_pane {

// The period's display name; code 9 is "%d日线" of the multi-day option
// text (below 1: 10), or "多日线" without the option. Any other code: "日线".
CString PeriodName(int period, const char* multiDayOption);
// The period after F8; codes outside 1..10 stay.
int NextPeriodOnF8(int period);
// Volume in lots: a plain number below 1000000, else in 万 or 亿.
CString VolumeText(uint32_t volume);
// Amount in thousands of yuan, in 万, 亿 or 千亿 with the decimals.
CString AmountText(int32_t amount, int decimals);
// The zoom level a stock change leaves: four steps up from the kept level,
// or from the unset level (-1) when it is not kept.
int ZoomLevelAfterStockChange(int level, bool keepLevel);
// One zoom step: the unset level takes the first step from 8; 0..16.
int ZoomStep(int level, int step);
// The base bars of a history request: fewer than 30 become 80, times the
// multiplier, above 32767 capped to 32000.
uint16_t HistoryBarsWanted(uint16_t wanted, int16_t multiplier);
// Further bars to ask for when scrolling back (factor by period x 100, at
// least half of what came); 0 when nothing more can be asked.
int MoreBarsCount(int period, int received, const char* multiDayOption);

}  // namespace tech_pane
