#pragma once
// A small market table for the tests: Shanghai 0x1100 with a few stocks of
// sub-market 0x1101 and the index 000001 of 0x1100.

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"

namespace draw_test {

inline void InstallShanghai(std::initializer_list<std::pair<uint16_t, const char*>> stocks)
{
    FreeAllMarkets();
    auto* m = new CMarketData(0x1100);
    m->m_nTradeDate = 20240506;
    CPtrArray* array = m->AllocMarketStocks(static_cast<int>(stocks.size()));
    int i = 0;
    for (const auto& [type, code] : stocks) {
        auto* s = static_cast<CStockInfo*>(array->GetAt(i));
        s->m_code.Set(type, code);
        m->AddStockKeys(code, "", "", i);
        ++i;
    }
    m->m_nSubMarkets = 2;
    m->m_subMarkets[1].m_wType = 0x1101;
    m->m_subMarkets[1].m_nStockCount = static_cast<int>(stocks.size());
    ASSERT_TRUE(AddMarket(m));
}

}  // namespace draw_test
