// The program-wide stock list a range builds: categories, blocks and single
// stocks, each stock once.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "formula/engine/SharedRecords.h"
#include "frames/CalcHost.h"
#include "platform/base/PathMap.h"
#include "tests/frames/TestMarkets.h"

namespace {

class StockRangesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The blocks and categories are resolved against the shared market table, so it must hold
        // these two markets alone.
        FreeAllMarkets();
        AddTestMarket(0x1100, {{0x1101, {"600000", "000001"}}});
        AddTestMarket(0x1200, {{0x1201, {"000001", "000002"}}});
        m_folder = ToNativePath(GetFolderPath(FOLDER_MARKET_BLOCK).GetString());
        // The block file is written straight into this folder, which need not exist yet.
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        // The file lies in the program's block folder, not in a temporary one, so it has to be
        // removed by name.
        std::filesystem::remove(m_folder / "范围.blk");
        FreeAllMarkets();
    }
    void AddRange(const char* name, int32_t code)
    {
        // m_items owns the items while m_ranges holds bare pointers to them. Holding each by
        // unique_ptr keeps its address when the vector grows.
        m_items.push_back(std::make_unique<StockRangeItem>(StockRangeItem{name, code}));
        m_ranges.Add(m_items.back().get());
    }
    static std::vector<std::string> Listed(const CPtrArray* stocks)
    {
        std::vector<std::string> listed;
        // A null list reads as an empty one.
        for (INT_PTR i = 0; stocks && i < stocks->GetSize(); ++i) {
            const auto* stock = static_cast<const CStockInfo*>(stocks->GetAt(i));
            CString text;
            // The market goes in front because 000001 exists in both markets and the code alone
            // could not tell them apart.
            text.Format("%04x:%s", stock->m_code.m_wMarket, stock->GetCode().GetString());
            listed.emplace_back(text.GetString());
        }
        return listed;
    }

    std::filesystem::path m_folder;
    std::vector<std::unique_ptr<StockRangeItem>> m_items;
    CPtrArray m_ranges;
};

TEST_F(StockRangesTest, EqualCodesOfTwoMarketsAreTwoStocksAndEachStockIsListedOnce)
{
    {
        // The inner scope closes the stream, so the bytes are on disk before the list is built.
        std::ofstream block(m_folder / "范围.blk", std::ios::binary);
        // The file is this four-byte number followed by whole StockCode records.
        const int32_t magic = 888;
        block.write(reinterpret_cast<const char*>(&magic), 4);
        StockCode code{};
        code.Set(0x1201, "000001");
        block.write(reinterpret_cast<const char*>(&code), sizeof code);
    }
    AddRange("上证A股", 0x1101);
    AddRange("范围", kBlockRange);
    AddRange("000002", kSingleStockRange);
    AddRange("600000", kSingleStockRange);
    // The category gives 600000 and 000001 of 0x1101, the block adds 000001 of 0x1201 and the
    // single 000002 comes last. The second 600000 is already there and is dropped.
    EXPECT_EQ(Listed(BuildStockListFromBlocks(&m_ranges, 0)),
              (std::vector<std::string>{"1101:600000", "1101:000001", "1201:000001", "1201:000002"}));
}

TEST_F(StockRangesTest, NoRangeListKeepsTheLastListAndAnEmptyOneEmptiesIt)
{
    AddRange("600000", kSingleStockRange);
    const CPtrArray* built = BuildStockListFromBlocks(&m_ranges, 0);
    // The same pointer comes back: the result is one shared list that later calls refill, not a
    // copy for the caller.
    EXPECT_EQ(BuildStockListFromBlocks(nullptr, 0), built);
    EXPECT_EQ(Listed(GetSelectedStocks()), std::vector<std::string>{"1101:600000"});
    CPtrArray none;
    EXPECT_TRUE(Listed(BuildStockListFromBlocks(&none, 0)).empty());
}

}  // namespace
