/*
 * Turns typed numbers into the market list or ranking a page opens with, and typed texts into page
 * templates. MapKeyToMarketList tries the fixed table, then the range 71 to 76, then numbers whose
 * hundreds name a market. GetShortcutPageTemplate uses it on a scratch record, only to learn
 * whether a number is known, and picks the template by range. No state is kept between calls.
 */
#include "frames/ShortcutKeys.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int KIND_MARKET_LIST = 130;
constexpr int KIND_RANKING = 272;
constexpr int KIND_SPECIAL = 80;

struct Row {
    int number;
    int kind;
    int param;
    uint16_t market;
};

constexpr Row kRows[] = {
    {1, KIND_MARKET_LIST, 0x8100, 0x1101}, {2, KIND_MARKET_LIST, 0x8100, 0x1102},
    {3, KIND_MARKET_LIST, 0x8100, 0x1201}, {4, KIND_MARKET_LIST, 0x8100, 0x1202},
    {5, KIND_MARKET_LIST, 0x8100, 0x1103}, {6, KIND_MARKET_LIST, 0x8100, 0x1203},
    {7, KIND_MARKET_LIST, 0x8100, 0x1208}, {8, KIND_MARKET_LIST, 0x8100, 0x120B},
    {9, KIND_MARKET_LIST, 0x8100, 0x1206},
    {31, KIND_RANKING, 320, 0x110E},
    {60, KIND_RANKING, 320, 0x1141}, {61, KIND_RANKING, 320, 0x1101}, {62, KIND_RANKING, 320, 0x1102},
    {63, KIND_RANKING, 320, 0x1201}, {64, KIND_RANKING, 320, 0x1202}, {65, KIND_RANKING, 320, 0x1103},
    {66, KIND_RANKING, 320, 0x1203}, {67, KIND_RANKING, 320, 0x1104}, {68, KIND_RANKING, 320, 0x1204},
    {69, KIND_RANKING, 320, 0x1206}, {70, KIND_RANKING, 320, 0x120B},
    {80, KIND_RANKING, 330, 0x1141}, {81, KIND_RANKING, 330, 0x1101}, {82, KIND_RANKING, 330, 0x1102},
    {83, KIND_RANKING, 330, 0x1201}, {84, KIND_RANKING, 330, 0x1202}, {85, KIND_RANKING, 330, 0x1103},
    {86, KIND_RANKING, 330, 0x1203}, {87, KIND_RANKING, 330, 0x1208}, {89, KIND_RANKING, 330, 0x1206},
    {90, KIND_RANKING, 330, 0x120B},
};

// Markets of a four-digit number by its hundreds.
uint16_t MarketOfHundreds(int hundreds)
{
    switch (hundreds) {
    case 80: return 0x1141;
    case 81: return 0x1101;
    case 82: return 0x1102;
    case 83: return 0x1201;
    case 84: return 0x1202;
    case 85: return 0x1103;
    case 86: return 0x1203;
    case 89: return 0x1206;
    case 90: return 0x120B;
    default: return 0;
    }
}

void Fill(PageStockRecord* record, int kind, int param, uint16_t market)
{
    record->m_nPageKind = kind;
    record->m_nParam = param;
    record->m_code.m_wMarket = market;
}

} // namespace

BOOL MapKeyToMarketList(PageStockRecord* record, int number)
{
    if (!record)
        return FALSE;
    for (const Row& row : kRows) {
        if (row.number == number) {
            Fill(record, row.kind, row.param, row.market);
            return TRUE;
        }
    }
    if (number >= 71 && number <= 76) {
        // The parameter follows the number: 71 gives 28514 and 76 gives 28519.
        Fill(record, KIND_SPECIAL, number + 28443, 0x6F61);
        return TRUE;
    }
    if (number >= 100) {
        if (uint16_t market = MarketOfHundreds(number / 100)) {
            // The last two digits go into the top byte, above the 0x14A (330) that the two-digit
            // rankings use. 8005 gives 0x0500014A with market 0x1141, and 8000 gives the same
            // record as 80. At most 99 is shifted, so the int stays positive.
            Fill(record, KIND_RANKING, ((number % 100) << 24) + 0x14A, market);
            return TRUE;
        }
    }
    return FALSE;
}

int GetShortcutPageTemplate(const CString& text, int code, bool currentIsBlockIndex)
{
    if (code == SHORTCUT_CODE_QUOTE_BOARD)
        return TEMPLATE_QUOTE_BOARD;
    const int length = text.GetLength();
    if (length == 0)
        return currentIsBlockIndex ? TEMPLATE_QUOTE_BOARD : -1;
    const int n = std::atoi(static_cast<const char*>(text));
    PageStockRecord probe;
    // The length matters as well as the value: "1" opens the quote board, while "01" opens the
    // charts.
    if (length == 1) {
        if (n == 0)
            return TEMPLATE_HOME;
        return MapKeyToMarketList(&probe, n) ? TEMPLATE_QUOTE_BOARD : -1;
    }
    if (length != 2 && length != 4)
        return -1;
    // These values come before the table lookup because 1, 2, 5, 6 and 9 are also market list rows
    // there.
    switch (n) {
    case 1:
    case 2: return TEMPLATE_CHARTS;
    case 5: return -5;
    case 6: return TEMPLATE_SIX;
    case 9: return TEMPLATE_NINE;
    case 10: return TEMPLATE_TEN;
    default: break;
    }
    if (!MapKeyToMarketList(&probe, n))
        return -1;
    if (n >= 60 && n <= 70)
        return TEMPLATE_QUOTE_BOARD;
    if (n >= 71 && n <= 76)
        return TEMPLATE_RANKING;
    // The first half takes two-digit numbers, the second four-digit ones such as 8005. 88 and 8805
    // never get here, as the lookup above knows neither.
    if ((n >= 80 && n <= 90) || (n / 100 >= 80 && n / 100 <= 90))
        return TEMPLATE_MULTI_CHART;
    return -1;
}

int MapSelectionToTemplate(const void* record)
{
    if (!record)
        return -1;
    int32_t kind;
    // Copying the bytes avoids any demand on the record's alignment.
    std::memcpy(&kind, record, sizeof kind);
    if (kind == KIND_MARKET_LIST)
        return TEMPLATE_QUOTE_BOARD;
    // 'J' is 0x4A, the low byte of parameter 330 (0x14A); 320 (0x140) ends in 0x40. Where a
    // little-endian parameter follows the kind, the 80 to 90 rankings thus open the multi-chart
    // page. The record needs at least five bytes for this kind.
    if (kind == KIND_RANKING)
        return static_cast<const char*>(record)[4] == 'J' ? TEMPLATE_MULTI_CHART : TEMPLATE_QUOTE_BOARD;
    return -1;
}
