#include "frames/CalcHost.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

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
}  // namespace

CPtrArray* GetSelectedStocks() { return LastSelected(); }

CPtrArray* BuildStockListFromBlocks(const CPtrArray* ranges, int mode)
{
    static CPtrArray selected;
    if (Hooks().stocksOfRanges)
        return LastSelected() = Hooks().stocksOfRanges(ranges, mode);
    LastSelected() = &selected;
    selected.RemoveAll();
    std::set<const void*> seen;
    for (INT_PTR i = 0; ranges && i < ranges->GetSize(); ++i) {
        const auto* range = static_cast<const StockRangeItem*>(ranges->GetAt(i));
        if (!range || range->name.IsEmpty())
            continue;
        CPtrArray stocks;
        GetPublicData()->LoadUserBlockFile(&stocks, range->name, FALSE, nullptr, nullptr, nullptr);
        for (void* stock : stocks)
            if (stock && seen.insert(stock).second)
                selected.Add(stock);
    }
    return &selected;
}
