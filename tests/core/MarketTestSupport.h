#pragma once
// Building markets by hand in tests: the sub-market a stock belongs to.

#include <algorithm>
#include <cstdio>

#include "core/MarketTable.h"
#include "core/SubMarket.h"

// Counts the stock at index in the sub-market of its type nibble; the first
// stock of a sub-market opens it (named "sub<n>", price unit 1000, sessions
// 9:30-11:30 and 13:00-15:00, the given last minute index).
inline void EnterSubMarket(CMarketData* m, uint16_t type, int index, int16_t lastMinute)
{
    const int sub = type & 0xF;
    SubMarketInfo& rec = m->m_subMarkets[sub];
    if (rec.m_nStockCount == 0) {
        std::snprintf(rec.m_szName, sizeof(rec.m_szName), "sub%d", sub);
        rec.m_wType = type;
        rec.m_nFirstIndex = static_cast<int16_t>(index);
        rec.m_nPriceUnit = 1000;
        rec.m_nLastMinute = lastMinute;
        rec.m_sessions[0] = {570, 690};
        rec.m_sessions[1] = {780, 900};
        m->m_nSubMarkets = static_cast<int16_t>(std::max<int>(m->m_nSubMarkets, sub + 1));
    }
    ++rec.m_nStockCount;
}
