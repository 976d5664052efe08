/*
 * Checks how a page's record is turned into stocks of the program-wide market table. Each test
 * starts from two small markets, fills a PageStockRecord with a parameter and a market, and lets
 * FindStocks resolve it to a list, a count and the position of the record's own stock. Further
 * tests cover stepping to a neighbour stock and listing the market types in use. The lists hold
 * plain pointers to stocks of the table, so they may be read only until TearDown frees it.
 */
#include "frames/StockLists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "tests/frames/TestMarkets.h"

namespace {

class StockLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table outlives a single test, so markets left by an earlier one would otherwise join
        // the lists checked here.
        FreeAllMarkets();
        AddTestMarket(0x1100, {{0x1101, {"600000", "600036"}}});
        // The last sub-market states more stocks than the table holds.
        AddTestMarket(0x1200, {{0x1201, {"000001"}}, {0x1206, {"300001"}, 5}});
    }
    void TearDown() override { FreeAllMarkets(); }

    static std::vector<std::string> ListedCodes(const CPtrArray& list)
    {
        std::vector<std::string> codes;
        // The array stores untyped pointers, so this cast must match what FindStocks puts in.
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            codes.emplace_back(static_cast<const char*>(static_cast<CStockInfo*>(list.GetAt(i))->GetCode()));
        return codes;
    }
};

using Codes = std::vector<std::string>;

// A plain request and a market list (0x8100) naming one sub-market both
// give that sub-market's stocks.
TEST_F(StockLists, SubMarketWithAndWithoutList)
{
    for (const int param : {0, 0x8100}) {
        // Both rounds fail on the same lines, so the trace tells which parameter was in use.
        SCOPED_TRACE(param);
        PageStockRecord record;
        record.m_nParam = param;
        record.m_code.Set(0x1101, "600036");
        CPtrArray list;
        // Start values that no correct answer has, so an output left unwritten shows up.
        int count = -5, position = -1;
        // With a list to fill, the stocks go there and the return value is null.
        EXPECT_EQ(FindStocks(&record, &count, &list, &position), nullptr);
        EXPECT_EQ(ListedCodes(list), (Codes{"600000", "600036"}));
        EXPECT_EQ(count, 2);
        // Positions count from 1: 600036 is the second stock of the list.
        EXPECT_EQ(position, 2);

        // Without a list the first stock is returned instead, and the position may be left out.
        CStockInfo* first = FindStocks(&record, &count, nullptr, nullptr);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetCode(), CString("600000"));
        EXPECT_EQ(count, 2);
    }
}

TEST_F(StockLists, CountIsWhatTheTableHolds)
{
    PageStockRecord record;
    // This sub-market starts at index 1 of a market holding two stocks but states five. The count
    // must stop at the end of the table, which leaves one.
    record.m_code.m_wMarket = 0x1206;
    CPtrArray list;
    int count = 0;
    FindStocks(&record, &count, &list, nullptr);
    EXPECT_EQ(ListedCodes(list), Codes{"300001"});
    EXPECT_EQ(count, 1);
}

TEST_F(StockLists, ListOfSubMarketsStopsAtFirstNonPositive)
{
    PageStockRecord record;
    record.m_nParam = 0x100;
    record.m_code.Set(0x1201, "000001");
    record.m_values[0] = 0x1201;
    record.m_values[1] = 0x1101;
    // Ends the list, so 0x1206 in the next slot is not reached: one stock from 0x1201 and two from
    // 0x1101 make three.
    record.m_values[2] = -1;
    record.m_values[3] = 0x1206;
    CPtrArray list;
    int count = 0, position = -1;
    FindStocks(&record, &count, &list, &position);
    EXPECT_EQ(ListedCodes(list), (Codes{"000001", "600000", "600036"}));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(position, 1);
}

TEST_F(StockLists, AllSharesJoinBothExchanges)
{
    PageStockRecord record;
    record.m_nParam = 0x100;
    // No sub-market 0x1141 was added; it stands for the stocks of both markets. The position is
    // still found although 300001 itself lies in 0x1206.
    record.m_code.Set(0x1141, "300001");
    CPtrArray list;
    int count = 0, position = -1;
    FindStocks(&record, &count, &list, &position);
    EXPECT_EQ(ListedCodes(list), (Codes{"600000", "600036", "000001", "300001"}));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(position, 4);
}

TEST_F(StockLists, NothingToFind)
{
    CPtrArray list;
    // A nonzero start shows that the count is cleared even when there is no record.
    int count = 9;
    EXPECT_EQ(FindStocks(nullptr, &count, &list, nullptr), nullptr);
    EXPECT_EQ(count, 0);

    PageStockRecord none;
    none.m_nParam = 0x700;
    none.m_code.m_wMarket = 0x1101;
    count = 9;
    FindStocks(&none, &count, &list, nullptr);
    none.m_nParam = 0;
    none.m_code.m_wMarket = 0xFFFF;
    EXPECT_EQ(FindStocks(&none, &count, &list, nullptr), nullptr);
    none.m_code.m_wMarket = 0x3101;  // no such market
    EXPECT_EQ(FindStocks(&none, &count, &list, nullptr), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list.GetSize(), 0);
}

TEST_F(StockLists, SteppingWrapsWithinTheSubMarket)
{
    // 600036 is the last stock of 0x1101, so the step goes round to the first and does not run on
    // into the next market.
    CStockInfo* next = NextStock("600036", 0x1101);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetCode(), CString("600000"));
    CStockInfo* prev = PrevStock("600000", 0x1101);
    ASSERT_NE(prev, nullptr);
    EXPECT_EQ(prev->GetCode(), CString("600036"));
}

TEST_F(StockLists, MarketTypesWithADate)
{
    auto* undated = new CMarketData(0x2000);
    // A zero trade date keeps this market out of the result, while AddTestMarket gives its markets
    // a nonzero one.
    undated->m_nTradeDate = 0;
    // The table takes the market over, and FreeAllMarkets in TearDown releases it.
    ASSERT_TRUE(AddMarket(undated));
    std::vector<int> types;
    EXPECT_EQ(ListMarketTypesWithStocks(types), 2);
    EXPECT_EQ(types, (std::vector<int>{0x1100, 0x1200}));
}

} // namespace
