/*
 * Keeps the program-wide state of the calculations and turns range lists into stock lists.
 * Progress calls go to the installed hooks, or to the frame's prompt when there are none.
 * BuildStockListFromBlocks resolves each range to stocks, drops repeats and remembers the result,
 * which GetSelectedStocks hands out until the next build.
 */
#include "frames/CalcHost.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "formula/engine/SharedRecords.h"
#include "frames/ServerSession.h"

namespace {

CalcHooks& Hooks()
{
    static CalcHooks hooks;
    return hooks;
}

}  // namespace

// Replaces all hooks at once, so a caller that wants to change one must start from a copy of
// GetCalcHooks().
void SetCalcHooks(CalcHooks hooks) { Hooks() = std::move(hooks); }

void ShowCalcProgress(const CalcProgress& progress)
{
    if (Hooks().showProgress)
        Hooks().showProgress(progress);
    else
        ShowFramePrompt(progress.text);
}

void CloseCalcProgress(const CalcProgress& progress)
{
    if (Hooks().closeProgress)
        Hooks().closeProgress(progress);
    else
        HideFramePrompt();
}
const CalcHooks& GetCalcHooks() { return Hooks(); }

CalcProgress& GetScreeningProgress()
{
    static CalcProgress progress;
    return progress;
}

CalcProgress& GetStatisticsProgress()
{
    static CalcProgress progress;
    return progress;
}

// Returned by reference to the pointer, so callers store the window through it; NULL until one
// does.
CWnd*& ScreeningWindow()
{
    static CWnd* window = nullptr;
    return window;
}

CWnd*& ResultGrid()
{
    static CWnd* grid = nullptr;
    return grid;
}

namespace {
CPtrArray*& LastSelected()
{
    static CPtrArray* last = nullptr;
    return last;
}

// A market range (0x1101: 上证A股): the stocks of that sub-market, or of the
// whole market for a code without its nibble.
void CollectRangeStocks(int32_t code, CPtrArray* out)
{
    const auto type = static_cast<uint16_t>(code);
    // A sub-market (0x1101) lives in its market's table (0x1100).
    const CMarketData* market = GetMarketInfoByType(type);
    for (int i = 0; market && i < market->GetMarketStockCount(); ++i) {
        CStockInfo* stock = market->GetMarketStock(i);
        // With the low nibble 0, the type 0x1100 takes stocks of 0x1101 and 0x1102 alike; 0x1101
        // takes only its own.
        if (stock && ((type & 0xF) == 0 ? (stock->m_code.m_wMarket & 0xFFF0) == type : stock->m_code.m_wMarket == type))
            out->Add(stock);
    }
}
}  // namespace

CPtrArray* GetSelectedStocks() { return LastSelected(); }

CPtrArray* BuildStockListFromBlocks(const CPtrArray* ranges, int mode)
{
    static CPtrArray selected;
    // The hook comes before the NULL test, so it also receives a NULL range list and must cope
    // with it.
    if (Hooks().stocksOfRanges)
        return LastSelected() = Hooks().stocksOfRanges(ranges, mode);
    // No range list: the last list stands.
    if (!ranges)
        return LastSelected();
    LastSelected() = &selected;
    // The same static array is refilled each time, so a list returned earlier changes under its
    // holder.
    selected.RemoveAll();
    // By stock record, so equal codes of two markets stay two stocks.
    std::set<const void*> seen;
    for (INT_PTR i = 0; ranges && i < ranges->GetSize(); ++i) {
        const auto* range = static_cast<const StockRangeItem*>(ranges->GetAt(i));
        if (!range)
            continue;
        CPtrArray stocks;
        // A positive code is a market type and -2 a single stock; whatever else has a name is read
        // as a user block.
        if (range->code > 0)
            CollectRangeStocks(range->code, &stocks);
        else if (range->code == kSingleStockRange)
            stocks.Add(FindStock(range->name, 0, FIND_BY_CODE, TRUE));
        else if (!range->name.IsEmpty())
            GetPublicData()->LoadUserBlockFile(&stocks, range->name, FALSE, nullptr, nullptr, nullptr);
        // Repeats keep their first place: a stock found by market and again in a block is listed
        // once. NULL entries are dropped.
        for (void* stock : stocks)
            if (stock && seen.insert(stock).second)
                selected.Add(stock);
    }
    return &selected;
}
