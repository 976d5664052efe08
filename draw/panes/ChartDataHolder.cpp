/*
 * Keeps a list of the living data holders so that one can be found by its stock. Constructors add
 * to the list and destructors remove from it; it owns nothing and has no lock.
 */
#include "draw/panes/ChartDataHolder.h"

#include <algorithm>

namespace {

std::vector<CChartDataHolder*>& Holders()
{
    // Built on first use, so it is ready even for a holder made during static initialisation.
    static std::vector<CChartDataHolder*> holders;
    return holders;
}

}  // namespace

CChartDataHolder::CChartDataHolder(const StockCode& stock) : m_stock(stock) { Holders().push_back(this); }

CChartDataHolder::~CChartDataHolder() { std::erase(Holders(), this); }

// Replaces the kind's bytes in place, so a pointer from Block stays valid but sees the new
// content.
void CChartDataHolder::SetBlock(int kind, std::vector<uint8_t> bytes) { m_blocks[kind] = std::move(bytes); }

const std::vector<uint8_t>* CChartDataHolder::Block(int kind) const
{
    const auto it = m_blocks.find(kind);
    return it == m_blocks.end() ? nullptr : &it->second;
}

CChartDataHolder* FindChartDataHolder(const StockCode& stock)
{
    const std::vector<CChartDataHolder*>& holders = Holders();
    const auto it = std::find_if(holders.rbegin(), holders.rend(),
                                 [&](const CChartDataHolder* h) { return h->Stock() == stock; });
    return it == holders.rend() ? nullptr : *it;
}
