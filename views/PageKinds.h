#pragma once
// The rules of page kinds that the keys, the wheel and the titles share: the
// display kind of a page kind, the index-page ring of PgUp/PgDn, the index
// indicator rings, the K-line period steps of F7/F8, F5's switch between the
// minute trend and the K-line chart, and the wheel's key count. Pure
// functions, so each rule is checked on its own.

#include <cstdint>

#include "draw/base/PageStockRecord.h"
#include "platform/base/CString.h"

namespace views {

// The display kind the view part classifies a page kind into (3 minute
// trend, 4 K-line, 5 index K-line, 6/7/9 index trend, 15 star field, 17
// Gann, 0 others).
int DisplayKindOfPageKind(int pageKind);
// Display kinds 3-7, 9, 15 and 17 are chart kinds.
bool IsChartDisplayKind(int displayKind);
// The index-page command of a page kind (30863, 30864, 30862) or -1.
int IndexPageCommandOfKind(int pageKind);

// PgDn / PgUp on an index trend page (kinds 16-34): the next or previous
// member of the ring 16, 17, 19, 20, 24, 25, 26, 28, 29, 33, 34; 0 when the
// kind is outside 16-34.
int NextIndexKind(int kind);
int PrevIndexKind(int kind);
// The index stock of an index trend kind (market 0x1100 for 16-24 and 34,
// 0x1200 for 25-33); false outside 16-34.
bool IndexStockOfKind(int kind, uint16_t* market, CString* code);
// '/' (forward) and '*' on the index indicator rings chosen by the market of
// the active page's code; 0 when the kind is not in the ring.
int StepIndexIndicator(int kind, uint16_t activeMarket, bool forward);

// F8 and F7 on a K-line page: the next or previous period of the keys
// (1-9 ring; anything else, "180分" included, gives 日线).
int NextKeyPeriod(int period);
int PrevKeyPeriod(int period);
// "1分钟" ... "180分"; empty for other codes.
const char* PeriodName(int period);

// F5: switches the block between the minute trend and the K-line chart.
// stockKind is the page kind the stock has of its own (GetStockKind).
// 1 when switched, 0 when the kind has no switch.
int ToggleTrendKLine(PageStockRecord* block, int stockKind, bool linkedDisplay);
// F7/F8 on any kind but the F5 cases: the K-line block of the new period.
void SetKLinePeriod(PageStockRecord* block, int period, bool linkedDisplay);

// The wheel: delta / 120 keys, PgUp (33) for a positive count, PgDn (34)
// for a negative one; count 0 for a turn of less than one notch.
struct WheelKeys {
    int key = 0;
    int count = 0;
};
WheelKeys WheelKeysOfDelta(int delta);

// The automatic page turn's interval from the text of its option: seconds,
// fractions allowed. A text that gives no time gives 1000 ms and asks the
// option to become "1".
struct PageTurnInterval {
    int milliseconds = 1000;
    bool resetOption = false;
};
PageTurnInterval PageTurnIntervalOf(const char* optionText);

// Whether the frame's index bar shows for a page's block, and with its
// tabs: kinds 16-20, 25-29, 40, 96, 113 and 130 by the block's market type
// (Shanghai and Shenzhen indices show it only for the composite indices,
// their shares with the tabs); every other kind hides it.
struct IndexBarState {
    bool show = false;
    bool withTabs = false;
};
IndexBarState IndexBarOfBlock(int pageKind, uint16_t market, const CString& code);

}  // namespace views
