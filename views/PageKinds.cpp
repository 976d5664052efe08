/*
 * Holds the rules attached to page kind numbers: which display a kind uses, which index stock it
 * stands for, and where the paging, period and toggle keys lead from it. Most functions are plain
 * lookups over constant tables. ToggleTrendKLine and SetKLinePeriod instead rewrite the caller's
 * page record in place, changing its kind and its packed parameter together. Those two numbers
 * have to stay consistent, as the parameter's low half carries the period on a K-line page.
 */
#include "views/PageKinds.h"

#include "core/StockCode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace views {

namespace {

// Must stay in ascending order, because NextIndexKind and PrevIndexKind search it by bisection.
constexpr std::array<int, 11> kIndexRing = {16, 17, 19, 20, 24, 25, 26, 28, 29, 33, 34};
constexpr std::array<int, 5> kShanghaiIndicators = {17, 18, 21, 22, 23};
constexpr std::array<int, 5> kShenzhenIndicators = {26, 27, 30, 31, 32};

struct IndexStock {
    int kind;
    const char* code;
};
// Several kinds share one index stock, so a code cannot be mapped back to a kind. Short codes are
// padded with blanks to six characters.
constexpr IndexStock kIndexStocks[] = {
    {16, "1B0007"}, {17, "1A0001"}, {18, "1A0001"}, {19, "1A0002"}, {20, "1A0003"}, {21, "1A0001"},
    {22, "1A0001"}, {23, "1A0001"}, {24, "1B0001"}, {25, "2C01  "}, {26, "2A01  "}, {27, "2A01  "},
    {28, "2A02  "}, {29, "2A03  "}, {30, "2A01  "}, {31, "2A01  "}, {32, "2A01  "}, {33, "2A01  "},
    {34, "1A0001"},
};

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

int DisplayKindOfPageKind(int pageKind)
{
    switch (pageKind) {
    case 16: case 17: case 19: case 20: case 25: case 26: case 28: case 29:
        return 6;
    case 18: case 27:
        return 9;
    case 21: case 22: case 23: case 30: case 31: case 32:
        return 7;
    case 36:
        return 5;
    case 96: case 113: case 115:
        return 3;
    case 105:
        return 4;
    case 114:
        return 15;
    case 116:
        return 17;
    default:
        return 0;
    }
}

bool IsChartDisplayKind(int displayKind)
{
    // Accepts exactly the non-zero results of DisplayKindOfPageKind, so a display kind added there
    // must be added here to count as a chart.
    return InRange(displayKind, 3, 7) || displayKind == 9 || displayKind == 15 || displayKind == 17;
}

int IndexPageCommandOfKind(int pageKind)
{
    if (pageKind == 36 || pageKind == 105)
        return 30863;
    if (pageKind == 96 || pageKind == 113 || pageKind == 115)
        return 30864;
    if (InRange(pageKind, 130, 132) || InRange(pageKind, 134, 137) || pageKind == 144 || pageKind == 153 ||
        pageKind == 272)
        return 30862;
    return -1;
}

int NextIndexKind(int kind)
{
    if (!InRange(kind, 16, 34))
        return 0;
    // The kind need not be in the ring itself: from 21 the next is 24, and from 34 it wraps to 16.
    auto next = std::upper_bound(kIndexRing.begin(), kIndexRing.end(), kind);
    return next == kIndexRing.end() ? kIndexRing.front() : *next;
}

int PrevIndexKind(int kind)
{
    if (!InRange(kind, 16, 34))
        return 0;
    // Finds the first ring entry not below the kind and steps back one: 18 finds 19 and returns
    // 17, while 16 wraps to 34.
    auto first = std::lower_bound(kIndexRing.begin(), kIndexRing.end(), kind);
    return first == kIndexRing.begin() ? kIndexRing.back() : *(first - 1);
}

bool IndexStockOfKind(int kind, uint16_t* market, CString* code)
{
    // When no entry matches, market and code are left untouched, so callers must check the result
    // before using them.
    for (const IndexStock& s : kIndexStocks) {
        if (s.kind != kind)
            continue;
        *market = (InRange(kind, 25, 33)) ? 0x1200 : 0x1100;
        *code = s.code;
        return true;
    }
    return false;
}

int StepIndexIndicator(int kind, uint16_t activeMarket, bool forward)
{
    const std::array<int, 5>* ring = nullptr;
    if ((activeMarket & 0xFF00) == 0x1100)
        ring = &kShanghaiIndicators;
    else if ((activeMarket & 0xFF00) == 0x1200)
        ring = &kShenzhenIndicators;
    if (!ring)
        return 0;
    auto at = std::find(ring->begin(), ring->end(), kind);
    if (at == ring->end())
        return 0;
    const auto size = static_cast<int>(ring->size());
    const auto index = static_cast<int>(at - ring->begin());
    // Going back adds size - 1 instead of subtracting 1, which keeps the index from turning
    // negative: from 17, (0 + 4) % 5 selects 23.
    return (*ring)[static_cast<size_t>((index + (forward ? 1 : size - 1)) % size)];
}

int NextKeyPeriod(int period)
{
    if (!InRange(period, 1, 9))
        return 6;
    return period == 9 ? 1 : period + 1;
}

int PrevKeyPeriod(int period)
{
    if (period == 1)
        return 9;
    // Period 7 falls through to the final 6, which is also its predecessor. Period 10 has a name
    // but is outside the key cycle, so it leads to 6 as well.
    if (InRange(period, 2, 6) || period == 8 || period == 9)
        return period - 1;
    return 6;
}

const char* PeriodName(int period)
{
    static const char* const names[] = {"",       "1分钟", "5分钟", "15分钟", "30分钟", "60分钟",
                                        "日线", "周线",  "月线",  "多日线", "180分"};
    return InRange(period, 1, 10) ? names[period] : "";
}

int ToggleTrendKLine(PageStockRecord* block, int stockKind, bool linkedDisplay)
{
    const int kind = block->m_nPageKind;
    // Each 16-bit half keeps its high byte before the new low byte is set.
    const auto kept = static_cast<int32_t>(static_cast<uint32_t>(block->m_nParam) & 0xFF00FF00u);
    if (InRange(kind, 16, 23) || InRange(kind, 25, 32) || kind == 40) {
        block->m_nPageKind = 36;
        block->m_nParam = kept | 6;
    } else if (kind == 36) {
        // The way back from an index K-line depends on the kind the caller passes; the block does
        // not remember which page it came from.
        block->m_nPageKind = stockKind;
        block->m_nParam = kept;
    } else if (kind == 80 || kind == 105 || kind == 114 || kind == 116) {
        block->m_nPageKind = 96;
        block->m_nParam = kept | 0x30;
    } else if (kind == 96) {
        block->m_nPageKind = 105;
        // The upper half's low byte becomes 2 when linked and 0 otherwise. With parameter
        // 0x01020330 the result is 0x00020306 linked and 0x01000306 unlinked.
        const uint32_t high = linkedDisplay ? (2u << 16) : (static_cast<uint32_t>(kept) & 0xFF000000u);
        block->m_nParam = static_cast<int32_t>(high | (static_cast<uint32_t>(kept) & 0xFF00u) | 6u);
    } else if (kind == 272) {
        // Reported as handled although the block is unchanged; 0 is returned for kinds that have
        // no toggle.
        return 1;
    } else {
        return 0;
    }
    return 1;
}

void SetKLinePeriod(PageStockRecord* block, int period, bool linkedDisplay)
{
    const uint32_t oldHigh = static_cast<uint32_t>(block->m_nParam) >> 16;
    // Linking discards the old upper half, otherwise its high byte is kept: 0x01020006 with period
    // 3 becomes 0x01030003 unlinked and 0x00010003 linked.
    const uint32_t high = linkedDisplay ? 1u : ((oldHigh & 0xFF00u) | 3u);
    block->m_nPageKind = 105;
    block->m_nParam = static_cast<int32_t>((high << 16) | (static_cast<uint32_t>(period) & 0xFFFFu));
}

WheelKeys WheelKeysOfDelta(int delta)
{
    // One notch is 120 units, and a smaller remainder is dropped: -240 gives key 34 (PgDn) twice,
    // while 119 gives no key.
    const int notches = delta / 120;  // toward zero
    if (notches > 0)
        return {33, notches};
    if (notches < 0)
        return {34, -notches};
    return {};
}

PageTurnInterval PageTurnIntervalOf(const char* optionText)
{
    PageTurnInterval interval;
    const double seconds = optionText ? std::atof(optionText) : 0.0;
    // "2.5" gives 2500. Text that is not a number reads as 0 and asks for a reset, as does a value
    // under one millisecond; a null text asks for none.
    const auto ms = static_cast<int>(seconds * 1000.0);
    if (ms <= 0) {
        interval.resetOption = optionText != nullptr;
        return interval;
    }
    interval.milliseconds = ms;
    return interval;
}

IndexBarState IndexBarOfBlock(int pageKind, uint16_t market, const CString& code)
{
    const bool barKind = (pageKind >= 16 && pageKind <= 20) || (pageKind >= 25 && pageKind <= 29) ||
                         pageKind == 40 || pageKind == 96 || pageKind == 113 || pageKind == 130;
    if (!barKind)
        return {};
    if ((market & 0xF000) != 0x1000)
        return {true, false};
    const uint16_t group = market & 0xFFF0;
    if (group != 0x1100 && group != 0x1200)
        return {true, false};
    // Index types are settled before the low-digit test below. Only the two composite codes get a
    // bar, and searching within the code tolerates the padding blanks.
    if (IsIndexType(market)) {
        const bool composite = code.Find("1A0001") >= 0 || code.Find("2A01") >= 0;
        return {composite, false};
    }
    if (group == 0x1100 && (market & 0x000F) == 9)
        return {};
    return {true, true};
}

}  // namespace views
