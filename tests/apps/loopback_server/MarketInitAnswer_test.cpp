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

// A reshaped block, as a new login's tables may come: each sub-market's
// first stock gives way to a new code, the rest stand in reverse order, and
// the block keeps its size and counts.
TEST(MarketInitAnswerTest, AReshapedBlockDropsAddsAndReordersStocks)
{
    testing_support::TempDir dir;
    const std::vector<uint8_t> block = loopback::ReadMarketBlock(dir.write("1.int", CacheFile(4, 4)));
    std::vector<std::string> added;
    const std::vector<uint8_t> reshaped = loopback::ReshapeMarketBlock(block, &added);
    ASSERT_EQ(reshaped.size(), block.size());
    int stocks = 0;
    ASSERT_TRUE(ReadMarketBlockCounts(reshaped.data(), reshaped.size(), nullptr, &stocks));
    ASSERT_EQ(stocks, 4);
    std::vector<std::string> codes;
    for (int i = 0; i < stocks; ++i) {
        InitStockEntry entry;
        std::memcpy(&entry, reshaped.data() + MARKET_BLOCK_FIXED + 80 + 32 * i, sizeof entry);
        codes.push_back(entry.m_code.GetCode().GetString());
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"600003", "600002", "600001", "900000"}));
    EXPECT_EQ(added, std::vector<std::string>{"900000"});
}

} // namespace
