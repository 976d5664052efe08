/*
 * Covers the price limits, the twenty-row order book and its summary table. StockBlockBytes builds
 * a quote with the five levels nearest the price, and TenLevels builds the answer that adds the
 * outer five, two totals and the trade count. Both go through Send to the table under test, whose
 * cells are read back, and the summary is also drawn to measure its bars. The two sources arrive
 * separately, so the tests check what shows after the first and what the second adds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "draw/base/RequestGrouping.h"
#include "draw/tables/DrawRStockBSTen.h"
#include "draw/tables/TableShared.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/draw/tables/TableFixture.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;
using namespace tables_test;

TEST(PriceLimitsTest, LimitsAreTheTenPercentPricesRoundedToTheExchangesStep)
{
    struct Case {
        const char* name;
        int32_t close;
        int unit;
        int decimals;
        int32_t up;
        int32_t down;
    };
    // With unit 1000 and 2 decimals the step is 1000 / 100 = 10 units. So 12345 gives 13579.5,
    // rounded to 13580, and 11110.5, rounded to 11110. With a step of 1, 1235 gives 1358.5 and
    // 1111.5, which go up to 1359 and 1112.
    const Case cases[] = {
        {"a unit's step: no unit lost to binary rounding", 10010, 100, 2, 11011, 9009},
        {"half a step rounds up", 1235, 100, 2, 1359, 1112},
        {"steps of ten units", 12345, 1000, 2, 13580, 11110},
        {"no previous close", 0, 100, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PriceLimits limits = ComputePriceLimits(c.close, c.unit, c.decimals);
        EXPECT_EQ(limits.up, c.up);
        EXPECT_EQ(limits.down, c.down);
    }
}

std::vector<uint8_t> StockBlockBytes(int32_t last, uint32_t volume, float amount)
{
    std::vector<uint8_t> b(STOCK_BLOCK_SIZE, 0);
    PutI32(b, 0, 10000);
    PutI32(b, 4, 10100);
    PutI32(b, 8, 9900);
    PutI32(b, 12, last);
    Put32(b, 16, volume);
    PutF(b, 20, amount);
    // Levels move away from the last price by one unit each. For 10050 the best bid is 10049 and
    // the best ask 10051, with 1000 and 2000 shares.
    for (int n = 0; n < 5; ++n) {
        PutI32(b, 24 + 8 * n, last - 1 - n);
        Put32(b, 28 + 8 * n, 1000 * (n + 1));
        PutI32(b, 64 + 8 * n, last + 1 + n);
        Put32(b, 68 + 8 * n, 2000 * (n + 1));
    }
    // The lot size, by which share volumes are divided for display.
    Put16(b, 104, 100);
    return b;
}

// A ten-level answer with one entry for the code.
std::vector<uint8_t> TenLevels(uint16_t type, BYTE serial, const StockCode& code, float barA, float barB,
                               uint32_t trades)
{
    std::vector<uint8_t> p = Answer(type, serial, code, 20 + TEN_LEVEL_ENTRY_SIZE);
    Put32(p, 16, 1);
    PutCode(p, 20, code);
    // k = 0 is level six, because levels one to five come from the quote. Bids run down from 9990
    // to 9986 and asks up from 10020 to 10024.
    for (int k = 0; k < 5; ++k) {
        PutI32(p, 20 + 8 + 8 * k, 9990 - k);
        Put32(p, 20 + 12 + 8 * k, 12345);
        PutI32(p, 20 + 48 + 8 * k, 10020 + k);
        Put32(p, 20 + 52 + 8 * k, 500);
    }
    PutF(p, 20 + 88, barA);
    PutF(p, 20 + 100, barB);
    Put32(p, 20 + 112, trades);
    return p;
}

// The previous close of 10010 decides the sign in front of a price: 10020 shows with a plus and
// 9990 with a minus.
class TenLevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        InstallMarket({{0x1101, "600000", "浦发银行", 10010}});
        stock = FindStock(0x1101, "600000");
        ASSERT_NE(stock, nullptr);
    }
    void TearDown() override { FreeAllMarkets(); }
    // A template, as the book and the summary are both fed this way. The packet is taken by value,
    // so a test can pass a temporary and its bytes last through OnAnswer.
    template <typename Table>
    void Send(Table& table, std::vector<uint8_t> packet)
    {
        Delivery e = Event(packet);
        table.OnAnswer(e.data, e.length);
    }
    CStockInfo* stock = nullptr;
};

TEST_F(TenLevelTest, QuoteLevelsFillFirstAndTheTenLevelAnswerTheRest)
{
    // Rows run from the tenth ask at the top to the tenth bid at the bottom, with the best prices
    // meeting at rows 9 and 10.
    RECT rect{0, 0, 200, 420};
    CDrawRStockBSTen table(&rect, 0);
    table.InitRows(nullptr);
    table.UpdateCells(stock, 1, nullptr);
    EXPECT_STREQ(table.RowItem(0)->name, "卖十");
    EXPECT_STREQ(table.RowItem(9)->name, "卖一");
    EXPECT_STREQ(table.RowItem(10)->name, "买一");
    EXPECT_STREQ(table.RowItem(19)->name, "买十");

    Send(table, QuoteAnswer(0x0201, NextRequestSerial(1), {{stock->m_code, {}, StockBlockBytes(10050, 100000, 1e6f)}}));
    EXPECT_EQ(table.CellText(0, 9), "+100.51") << "卖一 from the quote";
    EXPECT_EQ(table.CellText(1, 9), " 20") << "2000 shares in lots of 100";
    EXPECT_EQ(table.CellText(0, 10), "+100.49");
    // The first and last rows of the two outer blocks, 0 to 4 and 15 to 19, which a five-level
    // quote cannot fill.
    for (int row : {0, 4, 15, 19})
        EXPECT_TRUE(table.CellText(0, row).IsEmpty()) << "row " << row << " waits for the ten-level answer";

    Send(table, TenLevels(PKT_TEN_LEVELS, NextRequestSerial(1), stock->m_code, 300, 100, 50));
    EXPECT_EQ(table.CellText(0, 4), "+100.20") << "卖六";
    EXPECT_EQ(table.CellText(0, 0), "+100.24") << "卖十";
    EXPECT_EQ(table.CellText(0, 15), "-99.90") << "买六";
    EXPECT_EQ(table.CellText(1, 15), " 123") << "12,345 shares of a ten-level row read 123";

    short length = 0;
    CPtrArray packets;
    CWordArray lengths;
    // One call yields two packets: the query goes into the array, and the request for pushed
    // levels is returned with its size in length. The test owns both and has to free them.
    auto* own = static_cast<uint8_t*>(table.MakeRequest(nullptr, 3, &length, 0, nullptr, &packets, &lengths));
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(packets.GetSize(), 1);
    uint16_t first = 0;
    uint16_t second = 0;
    // memcpy reads the type from the first two bytes without assuming any alignment of the packet.
    std::memcpy(&first, packets[0], 2);
    std::memcpy(&second, own, 2);
    EXPECT_EQ(first, PKT_TEN_LEVELS);
    EXPECT_EQ(second, PKT_PUSH_TEN_LEVELS);
    EXPECT_EQ(length, 28);
    FreeRequestPacket(packets[0]);
    FreeRequestPacket(own);
}

TEST_F(TenLevelTest, TheSummaryShowsLimitPricesTradesAndBarsOfTheTotals)
{
    RECT rect{0, 0, 260, 240};
    CDrawRStockBSTenSummary table(&rect, 0);
    table.InitRows(nullptr);
    table.UpdateCells(stock, 1, nullptr);
    Send(table, QuoteAnswer(0x0201, NextRequestSerial(1), {{stock->m_code, {}, StockBlockBytes(10050, 100000, 1e6f)}}));
    // Rows are numbered down the left group first, so r + 6 is the cell of the right group on the
    // same line as row 6.
    int r = table.GetRowsPerGroup();
    EXPECT_EQ(table.CellText(0, 6), "+110.11") << "涨停 of 100.10";
    EXPECT_EQ(table.CellText(0, r + 6), "-90.09") << "跌停 of 100.10";
    // The average per trade has no divisor until a ten-level answer brings the count, so the
    // no-value text stands in.
    EXPECT_EQ(table.CellText(0, r + 7), " －") << "每笔 without a trade count";

    tt::ScratchDC empty(260, 240, RGB(0, 0, 0));
    table.Draw(CDC::FromHandle(empty.dc()), &table.m_rect);
    RECT barA{};
    ASSERT_TRUE(table.GetCellRect(0, 12, &barA));
    EXPECT_NE(empty.Pixel(barA.left + 1, barA.top + 2), RGB(0xA8, 0x38, 0x5C)) << "no bars before the totals";

    Send(table, TenLevels(PKT_PUSH_TEN_LEVELS, 0, stock->m_code, 300, 100, 50));
    EXPECT_EQ(table.CellText(0, 7), " 50");
    EXPECT_EQ(table.CellText(0, r + 7), "+2000") << "100,000 shares over 50 trades";

    tt::ScratchDC scratch(520, 240, RGB(0, 0, 0));  // the bars reach past the table
    table.Draw(CDC::FromHandle(scratch.dc()), &table.m_rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("ten-level-summary.png"));
    int width = barA.right - barA.left;
    // A COLORREF keeps blue in the high byte, so 0x5C38A8 is the same colour as RGB(0xA8, 0x38,
    // 0x5C) above.
    EXPECT_EQ(scratch.Pixel(barA.left + 1, barA.top + 2), static_cast<COLORREF>(0x5C38A8)) << "the larger total's bar";
    EXPECT_EQ(scratch.Pixel(barA.left + 2 * width - 2, barA.top + 2), static_cast<COLORREF>(0x5C38A8))
        << "full length is twice a value cell";
    RECT barB{};
    ASSERT_TRUE(table.GetCellRect(0, 11, &barB));
    // The totals are 300 and 100, so the smaller bar gets 33 whole percent of the full length.
    // With a value cell 60 wide that is 120 * 33 / 100 = 39 pixels. Sampling two pixels to either
    // side leaves room for rounding.
    int third = 2 * width * 33 / 100;
    EXPECT_EQ(scratch.Pixel(barB.left + third - 2, barB.top + 1), static_cast<COLORREF>(0x3C6E25));
    EXPECT_NE(scratch.Pixel(barB.left + third + 2, barB.top + 1), static_cast<COLORREF>(0x3C6E25))
        << "the smaller total's bar stops at its share";
}

}  // namespace
