/*
 * Lists the stocks of the index sub-market as menu items and turns a chosen id back into its
 * stock. Both directions use the same walk and no table is kept, so an id names the same stock
 * only while the market's stock list is unchanged.
 */
#include "frames/HongKongIndexMenu.h"

#include <functional>

#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "platform/controls/Menu.h"

namespace {

// Walks the stocks of the index sub-market, skipping empty entries, up to
// the ids the menu can hold; stops when visit answers false.
void ForEachIndex(const std::function<bool(int number, CStockInfo* stock)>& visit)
{
    CMarketData* market = GetMarketInfoByType(HK_INDEX_SUB_MARKET);
    CPtrArray* stocks = market ? market->GetStockArray() : nullptr;
    if (!stocks)
        return;
    for (int s = 0; s < market->m_nSubMarkets && s < MAX_SUB_MARKETS; ++s) {
        const SubMarketInfo& sub = market->m_subMarkets[s];
        if (sub.m_wType != HK_INDEX_SUB_MARKET)
            continue;
        int number = 0;
        // Bounded by the sub-market's count and by the array's real size, as the two need not
        // agree.
        for (int i = sub.m_nFirstIndex; i < sub.m_nFirstIndex + sub.m_nStockCount && i < stocks->GetSize(); ++i) {
            auto* stock = i >= 0 ? static_cast<CStockInfo*>(stocks->GetAt(i)) : nullptr;
            if (!stock)
                continue;
            // The range holds 100 ids: number 99 gets 40930, and number 100 ends the walk.
            if (HK_INDEX_FIRST + static_cast<UINT>(number) > HK_INDEX_LAST || !visit(number, stock))
                return;
            // Counts only stocks that exist, so empty entries leave no gap in the ids.
            ++number;
        }
        return;
    }
}

}  // namespace

int FillHongKongIndexMenu(CMenu* menu)
{
    if (!menu)
        return 0;
    // Deleting position 0 moves the rest up, so the loop ends with an empty menu.
    while (menu->GetMenuItemCount() > 0)
        menu->DeleteMenu(0, MF_BYPOSITION);
    int count = 0;
    ForEachIndex([&](int number, CStockInfo* stock) {
        menu->AppendMenu(MF_STRING, HK_INDEX_FIRST + static_cast<UINT>(number), stock->GetName());
        ++count;
        return true;
    });
    if (count == 0) {
        menu->AppendMenu(MF_STRING, HK_INDEX_PLACEHOLDER, "无");
        return 1;
    }
    return count;
}

// Id 40833 stands for number 2, the third stock found; the placeholder's id lies outside the range
// and gives NULL.
CStockInfo* HongKongIndexOfCommand(UINT id)
{
    if (id < HK_INDEX_FIRST || id > HK_INDEX_LAST)
        return nullptr;
    CStockInfo* found = nullptr;
    ForEachIndex([&](int number, CStockInfo* stock) {
        if (HK_INDEX_FIRST + static_cast<UINT>(number) != id)
            return true;
        found = stock;
        return false;
    });
    return found;
}
