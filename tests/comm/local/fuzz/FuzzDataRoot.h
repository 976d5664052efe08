#pragma once
// The data root of the storage fuzz entries: a fresh temporary folder, set up
// once per process with a small Shanghai market and its intraday file, so
// that whatever the entries write lands there and never in a user's folder.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "comm/local/DataAccessLinks.h"
#include "comm/local/LocalDataRoots.h"
#include "comm/local/MarketIntradayFile.h"
#include "core/MarketTable.h"
#include "platform/base/DataRoot.h"

namespace fuzz_support {

inline CMarketData* MakeFuzzMarket(uint16_t key, std::initializer_list<std::pair<uint16_t, const char*>> rows)
{
    auto* market = new CMarketData(key);
    market->m_wType = key;
    market->m_nTradeDate = 20240506;
    CPtrArray* stocks = market->AllocMarketStocks(static_cast<int>(rows.size()));
    int i = 0;
    for (const auto& [type, code] : rows) {
        auto* stock = static_cast<CStockInfo*>(stocks->GetAt(i));
        stock->m_code.Set(type, code);
        market->AddStockKeys(stock->GetCode(), "", "", i);
        SubMarketInfo& sub = market->m_subMarkets[type & 0xF];
        if (sub.m_nStockCount == 0) {
            sub.m_szName[0] = 's';
            sub.m_wType = type;
            sub.m_nFirstIndex = static_cast<int16_t>(i);
            sub.m_nPriceUnit = 1000;
            sub.m_nLastMinute = 240;
            market->m_nSubMarkets = std::max<int16_t>(market->m_nSubMarkets, static_cast<int16_t>((type & 0xF) + 1));
        }
        ++sub.m_nStockCount;
        ++i;
    }
    AddMarket(market);
    return market;
}

inline void SetUpFuzzDataRoot()
{
    static bool done = [] {
        char pattern[] = "/tmp/tidemark-fuzz-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir)
            std::abort();  // never fall back to a user's data root
        static std::string folder = dir;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        SetDataRoot(folder);
        InitLocalDataRoots();
        OpenMarketIntradayFile(MakeFuzzMarket(0x1100, {{0x1100, "1A0001"}, {0x1101, "600000"}, {0x1101, "600036"}}),
                               TRUE);
        InstallDataAccessLinks();
        return true;
    }();
    (void)done;
}

}  // namespace fuzz_support
