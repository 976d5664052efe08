#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "apps/loopback_server/MarketInitAnswer.h"
#include "core/MarketInfo.h"
#include "core/MarketTableLoader.h"
#include "tests/support/TempDir.h"

namespace {

// A cache file of Shanghai with one sub-market and count stock records.
std::string CacheFile(int32_t count, int32_t claimed)
{
    MarketInfo info{};
    info.m_wType = 0x1100;
    info.m_nTradeDate = 20240506;
    info.m_nSubMarkets = 1;
    info.m_subMarkets[0].m_wType = 0x1101;
    info.m_subMarkets[0].m_nStockCount = static_cast<int16_t>(std::min(count, 0x7FFF));
    const int32_t version = MARKET_CACHE_VERSION;
    std::string file(8 + sizeof(info) + static_cast<size_t>(count) * sizeof(MarketCacheRecord), '\0');
    std::memcpy(file.data(), &version, 4);
    std::memcpy(file.data() + 4, &info, sizeof(info));
    std::memcpy(file.data() + 4 + sizeof(info), &claimed, 4);
    for (int32_t i = 0; i < count; ++i) {
        MarketCacheRecord record{};
        record.m_code.Set(0x1101, std::to_string(600000 + i % 100000).c_str());
        std::memcpy(file.data() + 8 + sizeof(info) + static_cast<size_t>(i) * sizeof(record), &record, sizeof(record));
    }
    return file;
}

// The block carries its stock count in 16 bits: a file holding more records
// than that gives a block of as many as fit, with counts that agree with
// its size, and a claim beyond the records present reads what is there.
TEST(MarketInitAnswerTest, BlockCountsAgreeWithTheBlockSize)
{
    testing_support::TempDir dir;
    const struct {
        int32_t records;
        int32_t claimed;
        int stocks;
    } cases[] = {{3, 3, 3}, {3, 1000, 3}, {3, -1, 0}, {40000, 40000, 0x7FFF}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> block = loopback::ReadMarketBlock(dir.write("1.int", CacheFile(c.records, c.claimed)));
        int subMarkets = 0;
        int stocks = 0;
        ASSERT_TRUE(ReadMarketBlockCounts(block.data(), block.size(), &subMarkets, &stocks)) << c.records;
        EXPECT_EQ(subMarkets, 1);
        EXPECT_EQ(stocks, c.stocks) << c.records;
        EXPECT_EQ(MarketBlockSize(subMarkets, stocks), static_cast<long long>(block.size())) << c.records;
    }
}

} // namespace
