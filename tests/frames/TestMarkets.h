#pragma once
// A small market table for the frame tests: markets of named sub-markets
// whose stocks lie back to back in row order.

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "core/MarketTable.h"
#include "core/StockInfo.h"

struct SubMarketRows {
    uint16_t type;
    std::vector<const char*> codes;
    int16_t claimed = -1;  // stock count the table states, -1: as many as listed
};

// One market of named sub-markets, their stocks back to back in row order.
inline void AddTestMarket(uint16_t key, std::initializer_list<SubMarketRows> subs)
{
    auto* m = new CMarketData(key);
    m->m_wType = key;
    m->m_nTradeDate = 20261211;
    int total = 0;
    for (const auto& sub : subs)
        total += static_cast<int>(sub.codes.size());
    CPtrArray* stocks = m->AllocMarketStocks(total);
    int index = 0;
    for (const auto& sub : subs) {
        const int slot = sub.type & 0xF;
        SubMarketInfo& info = m->m_subMarkets[slot];
        info.m_wType = sub.type;
        std::strcpy(info.m_szName, "sub");
        info.m_nFirstIndex = static_cast<int16_t>(index);
        info.m_nStockCount = sub.claimed >= 0 ? sub.claimed : static_cast<int16_t>(sub.codes.size());
        m->m_nSubMarkets = std::max<int16_t>(m->m_nSubMarkets, static_cast<int16_t>(slot + 1));
        for (const char* code : sub.codes) {
            auto* s = static_cast<CStockInfo*>(stocks->GetAt(index));
            s->m_code.Set(sub.type, code);
            m->AddStockKeys(code, "", "", index);
            ++index;
        }
    }
    // A market of this type left by an earlier test in the same run would
    // keep its place, and this one would be neither used nor freed.
    RemoveMarket(key);
    ASSERT_TRUE(AddMarket(m));
    ASSERT_EQ(GetMarketInfo(key), m);
}
