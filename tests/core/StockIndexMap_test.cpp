#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/MarketTable.h"
#include "core/StockIndexMap.h"

namespace {

TEST(StockIndexMapTest, KeysAreComparedWholeAndTheFirstInsertWins)
{
    // Lengths around the eight-byte steps of the hash, shared prefixes, the empty key.
    const std::vector<std::string> keys = {"",         "a",         "ab",        "600000",           "6000001",
                                           "600001",   "abcdefg",   "abcdefgh",  "abcdefghi",        "abcdefgi",
                                           "abcdefgh12345678", "abcdefgh12345679", "浦发银行", "浦发银"};
    std::vector<int> values(keys.size() * 2);
    CStockIndexMap index(true);
    index.Init(static_cast<int>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_TRUE(index.Insert(keys[i].c_str(), &values[i])) << keys[i];
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_FALSE(index.Insert(keys[i].c_str(), &values[keys.size() + i])) << keys[i];
    EXPECT_EQ(index.GetCount(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(index.Lookup(keys[i].c_str()), &values[i]) << keys[i];
        EXPECT_EQ(index.Lookup(CString(keys[i].c_str())), &values[i]) << keys[i];
    }
    for (const char* absent : {"b", "60000", "6000000", "abcdefghij", "abcdefgh1234567", "浦"})
        EXPECT_EQ(index.Lookup(absent), nullptr) << absent;
}

TEST(StockIndexMapTest, NoMapBeforeInitOrAfterRemoveAll)
{
    int value = 0;
    CStockIndexMap index(true);
    EXPECT_FALSE(index.Insert("a", &value));
    EXPECT_EQ(index.Lookup("a"), nullptr);
    EXPECT_FALSE(index.Remove(CString("a")));
    index.Init(0);
    EXPECT_TRUE(index.Insert("a", &value));
    index.RemoveAll();
    EXPECT_EQ(index.Lookup("a"), nullptr);
    EXPECT_FALSE(index.Insert("a", &value));
    EXPECT_EQ(index.GetCount(), 0u);
}

TEST(StockIndexMapTest, CodeAndStockFormsUseTheCodeText)
{
    int value = 0;
    CStockIndexMap index(true);
    index.Init(4);
    StockCode code;
    code.Set(0x1201, "000001");
    CStockInfo stock;
    stock.m_code = code;
    EXPECT_TRUE(index.InsertStock(&stock, &value));
    EXPECT_FALSE(index.InsertCode(&code, &value));
    EXPECT_EQ(index.Lookup("000001"), &value);
    EXPECT_EQ(index.LookupCode(&code), &value);
    EXPECT_EQ(index.LookupStock(&stock), &value);
    EXPECT_EQ(index.LookupCode(nullptr), nullptr);
}

// Inserts, removals and lookups against a plain map, in a table that starts
// far below its final size: growth, probe runs broken by removals, removed
// keys inserted again, and the key block compacted under the churn.
TEST(StockIndexMapTest, MatchesAPlainMapUnderGrowthAndRemovals)
{
    std::vector<int> values(4096);
    std::map<std::string, int*> model;
    CStockIndexMap index(true);
    index.Init(8);
    std::mt19937 gen(11);
    auto keyOf = [&](uint32_t n) {
        // Several lengths, and many keys sharing a long prefix.
        return std::string(n % 3 == 0 ? "sharedprefix-" : "") + std::to_string(n) + std::string(n % 5, 'x');
    };
    for (int step = 0; step < 40000; ++step) {
        const std::string key = keyOf(gen() % 3000);
        int* value = &values[gen() % values.size()];
        switch (gen() % 4) {
        case 0:
        case 1: {
            const bool fresh = model.emplace(key, value).second;
            ASSERT_EQ(index.Insert(key.c_str(), value), fresh ? TRUE : FALSE) << key;
            break;
        }
        case 2:
            ASSERT_EQ(index.Remove(CString(key.c_str())), model.erase(key) ? TRUE : FALSE) << key;
            break;
        default: {
            auto it = model.find(key);
            ASSERT_EQ(index.Lookup(key.c_str()), it == model.end() ? nullptr : it->second) << key;
        }
        }
    }
    ASSERT_EQ(index.GetCount(), model.size());
    EXPECT_GT(index.GetCapacity(), 8u);
    for (const auto& [key, value] : model)
        ASSERT_EQ(index.Lookup(key.c_str()), value) << key;
}

TEST(StockIndexMapTest, OwningIndexFreesItsValuesAndKeepsPooledOnesApart)
{
    CStockIndexMap owner(false);
    owner.Init(2);
    // Heap values are deleted by Remove and RemoveAll (a sanitizer build sees a leak or a double free).
    EXPECT_TRUE(owner.Insert("heap", new int(1)));
    EXPECT_TRUE(owner.Remove(CString("heap")));
    EXPECT_TRUE(owner.Insert("heap", new int(2)));
    // Pooled values stay put while the pool grows past its first block.
    std::vector<int*> pooled;
    for (int i = 0; i < 1000; ++i) {
        pooled.push_back(owner.NewValue(i));
        ASSERT_TRUE(owner.Insert(std::to_string(i).c_str(), pooled.back()));
    }
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(*owner.Lookup(std::to_string(i).c_str()), i);
    EXPECT_TRUE(owner.Remove(CString("7")));
    EXPECT_EQ(*owner.Lookup("8"), 8);
    // A pooled value given back is handed out again.
    int* spare = owner.NewValue(5);
    owner.FreeValue(spare);
    EXPECT_EQ(owner.NewValue(6), spare);
    owner.RemoveAll();
}

TEST(StockIndexMapTest, MarketKeysAreLowerCasedAndIndexValuesSignExtended)
{
    CMarketData market(0x4100);
    market.AllocMarketStocks(3);
    market.AddStockKeys("IF2406", "Index Future", "GZQH", 0x8001);
    market.AddStockKeys("IF2406", "Other", "QT", 1);  // same code: no key of it at all
    market.AddStockKeys("IC2406", "Index Future", "GZQH", 2);
    EXPECT_EQ(market.FindIndex("if2406", 0x4100, FIND_BY_CODE), 0x8001);
    EXPECT_EQ(market.FindIndex("INDEX FUTURE", 0x4100, FIND_BY_NAME), 0x8001);
    EXPECT_EQ(market.FindIndex("Other", 0x4100, FIND_BY_NAME), STOCK_NOT_FOUND);
    EXPECT_EQ(market.FindIndex("qt", 0x4100, FIND_BY_PINYIN), STOCK_NOT_FOUND);
    EXPECT_EQ(market.FindIndex("IC2406", 0x4100, FIND_BY_CODE), 2);
    // A key longer than the lower-casing buffer takes the heap path.
    const std::string longName(300, 'N');
    market.AddStockKeys("LONG01", longName.c_str(), "", 3);
    EXPECT_EQ(market.FindIndex("LONG01", 0x4100, FIND_BY_CODE), 3);
    market.ClearStockKeys();
    EXPECT_EQ(market.FindIndex("IF2406", 0x4100, FIND_BY_CODE), STOCK_NOT_FOUND);
}

}  // namespace
