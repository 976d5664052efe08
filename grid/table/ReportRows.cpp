#include "grid/table/ReportRows.h"

#include <algorithm>

#include "core/BlockFiles.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"

namespace {

// Every stock of the market type: of the sub-market when the type names
// one, else of the whole market.
void AppendStocksOfMarket(uint16_t type, std::vector<const CStockInfo*>& stocks)
{
    CMarketData* market = GetMarketInfoByType(type);
    if (!market)
        return;
    for (int i = 0; i < market->GetMarketStockCount(); ++i) {
        const CStockInfo* stock = market->GetMarketStock(i);
        if (stock && ((type & 0xF) == 0 || stock->m_code.m_wMarket == type))
            stocks.push_back(stock);
    }
}

}  // namespace

std::vector<const CStockInfo*> StocksOfReportRequest(const ReportRequestParam& request)
{
    if (request.IsBlock())
        return BlockBoardStocks(request.GetBlockName().GetString());
    std::vector<uint16_t> types;
    const uint16_t type = request.stock.m_wMarket;
    // A combined A-share type (0x1141 and the like) stands for its Shanghai
    // and Shenzhen sub-markets.
    if ((type & 0xF000) == 0x1000 && (type & 0x40)) {
        const auto low = static_cast<uint16_t>(type & 0xF);
        types = {static_cast<uint16_t>(0x1100 + low), static_cast<uint16_t>(0x1200 + low)};
        if (type == 0x1141)
            types.push_back(0x1206);
    } else {
        types.push_back(type);
    }
    std::vector<const CStockInfo*> stocks;
    for (const uint16_t type : types)
        AppendStocksOfMarket(type, stocks);
    return stocks;
}
