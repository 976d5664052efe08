/*
 * Feeds hand-built server packets to the futures, price statistics and forex tables and compares
 * the text of their cells with worked figures. A struct of sample values becomes a quote record,
 * the record is packed into an answer, and the answer is delivered to a table whose cells are then
 * read by column and row. A table gets its rows first, then its stock, then its answers. The
 * installed markets are shared state: the fixture sets them up and frees them around its tests,
 * and the two standalone tests do the same in their own bodies. Prices travel as whole hundredths,
 * so 3550 reads 35.50.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/Packet.h"
#include "draw/base/RequestGrouping.h"
#include "draw/tables/DrawRFuturesInfo.h"
#include "draw/tables/DrawRPriceStatistics.h"
#include "draw/tables/TableShared.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/draw/tables/TableFixture.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;
using namespace tables_test;

// The defaults give round results: 30 bid against 10 ask is (30 - 10) / (30 + 10) = 50%, and open
// interest of 50000 over 48000 is +2000. Tests change single fields, so a new default moves the
// texts that several of them expect.
struct Futures {
    int32_t open = 3500, high = 3560, low = 3480, last = 3550;
    uint32_t volume = 12000;
    int32_t openInterest = 50000, prevOpenInterest = 48000;
    int32_t bid = 3549, bidVolume = 30, ask = 3551, askVolume = 10;
    int32_t prevSettlement = 3500, settlement = 3540;
    int32_t shortClosed = 0;  // +88
    uint32_t outer = 700, inner = 500, current = 5;
};

QuoteRecord FuturesRecord(const StockCode& code, const Futures& f)
{
    QuoteRecord r;
    r.code = code;
    // These three counts travel in the record's trade part, so their offsets start from another
    // place than those of the block below.
    Put32(r.trade, 4, f.current);
    Put32(r.trade, 8, f.outer);
    Put32(r.trade, 12, f.inner);
    // Zeroed first, so bytes that no field writes, such as 48 to 67, reach the table as 0.
    r.block.assign(FUTURES_BLOCK_SIZE, 0);
    PutI32(r.block, 0, f.open);
    PutI32(r.block, 4, f.high);
    PutI32(r.block, 8, f.low);
    PutI32(r.block, 12, f.last);
    Put32(r.block, 16, f.volume);
    PutI32(r.block, 20, f.openInterest);
    PutI32(r.block, 24, f.bid);
    PutI32(r.block, 28, f.bidVolume);
    PutI32(r.block, 32, f.ask);
    PutI32(r.block, 36, f.askVolume);
    PutI32(r.block, 40, f.prevSettlement);
    PutI32(r.block, 44, f.settlement);
    Put16(r.block, 68, 1);
    // The previous open interest lies far from the current one at 20; 日增 is the difference of the
    // two.
    PutI32(r.block, 72, f.prevOpenInterest);
    PutI32(r.block, 88, f.shortClosed);
    return r;
}

class FuturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        InstallMarket({{0x4500, "IF00", "股指连续", 3500}, {0x4501, "IF2406", "沪深2406", 3500}}, 0x4500);
        contract = FindStock(0x4501, "IF2406");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use contract
        // without checking it again.
        ASSERT_NE(contract, nullptr);
    }
    void TearDown() override { FreeAllMarkets(); }
    template <typename Table>
    void Send(Table& table, std::vector<uint8_t> packet)
    {
        Delivery e = Event(packet);
        table.OnAnswer(e.data, e.length);
    }
    // Looked up anew for each test, because TearDown frees the markets it comes from.
    CStockInfo* contract = nullptr;
};

TEST_F(FuturesTest, TheInformationTableHasDepthRowsForDepthContracts)
{
    struct Case {
        uint16_t market;
        int rows;
    };
    for (const Case& c : {Case{0, 20}, Case{0x4401, 32}, Case{0x4501, 40}}) {
        SCOPED_TRACE(c.market);
        RECT rect{0, 0, 260, 400};
        CDrawRFuturesInfo table(&rect);
        CStockInfo stock;
        stock.m_code.Set(c.market, "X");
        // Market 0 here means no stock at all: InitRows gets a null pointer and still lays out 20
        // rows. The two futures markets bring 12 and 20 rows more.
        table.InitRows(nullptr, c.market ? &stock : nullptr);
        EXPECT_EQ(table.GetRowCount(), c.rows);
    }
}

TEST_F(FuturesTest, QuotesAndDepthFillTheInformationTableAndLeaveTheAnswerAsReceived)
{
    RECT rect{0, 0, 260, 400};
    CDrawRFuturesInfo table(&rect);
    table.InitRows(nullptr, contract);
    table.UpdateCells(contract, 1, nullptr);
    Futures f;
    std::vector<uint8_t> answer = QuoteAnswer(0x0201, NextRequestSerial(1), {FuturesRecord(contract->m_code, f)});
    std::vector<uint8_t> before = answer;
    Send(table, answer);
    EXPECT_EQ(answer, before) << "the answer other tables read is unchanged";
    // Rows from 20 on stand beside rows 0 to 19, so s + n is the cell next to row n: 卖① is row 14
    // and its volume row 34.
    int s = 20;
    EXPECT_EQ(table.CellText(0, 1), "+35.50");
    // (3500 + 3560 + 3480 + 3550) / 4 is 3522.5; the half is dropped, which leaves 35.22.
    EXPECT_EQ(table.CellText(0, s + 4), "+35.22") << "均价: the mean of open, high, low and last";
    EXPECT_EQ(table.CellText(0, s + 2), "+2000") << "日增";
    EXPECT_EQ(table.CellText(0, s + 5), "+50.00%") << "委比";
    EXPECT_EQ(table.RowItem(14)->name, std::string("卖①"));
    EXPECT_EQ(table.CellText(0, 14), "+35.51");
    EXPECT_EQ(table.CellText(0, s + 14), "+10") << "the volume beside 卖①";

    // 20 - 20 = 0, and the cell then shows a dash instead of a zero percentage.
    f.bidVolume = f.askVolume = 20;
    Send(table, QuoteAnswer(0x0201, NextRequestSerial(1), {FuturesRecord(contract->m_code, f)}));
    EXPECT_EQ(table.CellText(0, s + 5), " －") << "equal volumes: no ratio";

    // After the 20-byte header comes one record of 88 bytes that starts with the 8-byte code,
    // hence the base of 28 below. The last ask volume, for k = 3, is written at 104 and ends
    // exactly with the packet.
    std::vector<uint8_t> depth = Answer(PKT_PUSH_FUTURES_DEPTH, 0, contract->m_code, 20 + 88);
    Put32(depth, 16, 1);
    PutCode(depth, 20, contract->m_code);
    // The quote has already brought level 1, so k = 0 is level 2 and k = 3 is level 5. Bids fall
    // from 3548 to 3545 and asks rise from 3552 to 3555.
    for (int k = 0; k < 4; ++k) {
        PutI32(depth, 28 + 8 + 8 * k, 3548 - k);
        Put32(depth, 28 + 12 + 8 * k, 11 + k);
        PutI32(depth, 28 + 48 + 8 * k, 3552 + k);
        Put32(depth, 28 + 52 + 8 * k, 21 + k);
    }
    Send(table, depth);
    EXPECT_EQ(table.CellText(0, 10), "+35.55") << "卖⑤ at the top";
    EXPECT_EQ(table.CellText(0, 13), "+35.52") << "卖②";
    EXPECT_EQ(table.CellText(0, 16), "+35.48") << "买②";
    EXPECT_EQ(table.CellText(0, 30), " 24") << "卖⑤'s volume on its line";

    tt::ScratchDC scratch(260, 400, RGB(0, 0, 0));
    table.Draw(CDC::FromHandle(scratch.dc()), &table.m_rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("futures-info.png"));
    EXPECT_GT(scratch.Pixels().Count(*TableColor(9)), 100);
}

TEST_F(FuturesTest, ThePositionTableReadsShortClosesAndShowsTheDaysChange)
{
    RECT rect{0, 0, 260, 200};
    CDrawRFuturesInfo info(&rect);
    info.InitRows(nullptr, contract);
    info.UpdateCells(contract, 1, nullptr);
    CDrawRFuturesPosition position(&rect);
    position.InitRows(nullptr);
    position.UpdateCells(contract, 1, nullptr);
    Futures f;
    f.shortClosed = 0;
    std::vector<uint8_t> answer = QuoteAnswer(0x0201, NextRequestSerial(1), {FuturesRecord(contract->m_code, f)});
    Delivery e = Event(answer);
    // Both tables read the same delivery, the information table first, so anything it wrote into
    // the bytes would reach the position table.
    info.OnAnswer(e.data, e.length);
    position.OnAnswer(e.data, e.length);
    EXPECT_EQ(position.CellText(0, 12), " －") << "no short closes, not the information table's average";
    EXPECT_EQ(position.CellText(0, 9), "+2000") << "日增";
    EXPECT_EQ(position.CellText(0, 8), " －") << "增仓 needs a previous update";
    // 50300 against the 50000 of the answer before gives +300. The first answer had nothing to be
    // compared with, hence the dash above.
    f.openInterest += 300;
    Send(position, QuoteAnswer(0x0201, NextRequestSerial(1), {FuturesRecord(contract->m_code, f)}));
    EXPECT_EQ(position.CellText(0, 8), "+300");
}

TEST(StatisticsTest, StatisticsAnswersFillTheRowsAndQuoteAnswersLeaveThem)
{
    GetPublicData()->InitDefaults();
    InstallMarket({{0x1101, "600000", "浦发银行", 1000}});
    CStockInfo* stock = FindStock(0x1101, "600000");
    RECT rect{0, 0, 200, 200};
    CDrawRPriceStatistics table(&rect);
    table.InitRows(nullptr);
    table.UpdateCells(stock, 1, nullptr);
    short length = 0;
    CStockInfo* asked = nullptr;
    auto* request = static_cast<uint8_t*>(table.MakeRequest(&asked, 4, &length, 0, nullptr, nullptr, nullptr));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(asked, table.TableStock());
    EXPECT_EQ(ReadU16(request), PKT_PRICE_STATISTICS);
    // The packet from MakeRequest belongs to the caller, who has to free it.
    FreeRequestPacket(request);

    BYTE serial = NextRequestSerial(1);
    std::vector<uint8_t> stats = Answer(PKT_PRICE_STATISTICS, serial, stock->m_code, 80);
    PutCode(stats, 20, stock->m_code);
    PutI32(stats, 28, 1000);
    // Seven prices from 9.90 to 10.20. The last, 990 + 5 * 6 = 1020, is written at 76 and ends the
    // 80-byte answer.
    for (int i = 0; i < 7; ++i)
        PutI32(stats, 52 + 4 * i, 990 + 5 * i);
    Delivery e = Event(stats);
    table.OnAnswer(e.data, e.length);
    // 1000 equals the price the stock was installed with and gets a blank in place of a sign; 1020
    // lies above it and gets a plus.
    EXPECT_EQ(table.CellText(0, 2), " 10.00");
    EXPECT_EQ(table.CellText(0, 6), "+10.20");

    std::vector<uint8_t> quote(20 + 192 + 96, 0);
    StockCode futures;
    futures.Set(0x4501, "IF2406");
    // Same serial and same stock as the statistics answer, with a block full of 7s: if any of it
    // were read as statistics, the texts below would change.
    quote = QuoteAnswer(0x0201, serial, {{stock->m_code, {}, std::vector<uint8_t>(112, 7)}});
    Delivery q = Event(quote);
    table.OnAnswer(q.data, q.length);
    EXPECT_EQ(table.CellText(0, 2), " 10.00") << "a quote answer keeps row 2";
    EXPECT_EQ(table.CellText(0, 6), "+10.20") << "and row 6";
    FreeAllMarkets();
}

TEST(ForexTest, ForeignExchangeQuotesFillTheForexLayout)
{
    GetPublicData()->InitDefaults();
    InstallMarket({{0x8101, "USDCNY", "美元人民币", 71000}}, 0x8100);
    CStockInfo* pair = FindStock(0x8101, "USDCNY");
    ASSERT_NE(pair, nullptr);
    RECT rect{0, 0, 200, 260};
    CDrawRForexInfo table(&rect);
    table.InitBriefRows(nullptr, 0);
    table.UpdateCells(pair, 1, nullptr);
    ASSERT_EQ(table.GetRowCount(), 10);
    std::vector<uint8_t> block(24, 0);
    // The forex block is six 32-bit prices, and its last two are 买入 and 卖出.
    PutI32(block, 0, 71000);
    PutI32(block, 4, 71500);
    PutI32(block, 8, 70900);
    PutI32(block, 12, 71420);
    PutI32(block, 16, 71410);
    PutI32(block, 20, 71430);
    std::vector<uint8_t> answer = QuoteAnswer(0x0201, NextRequestSerial(1), {{pair->m_code, {}, block}});
    Delivery e = Event(answer);
    table.OnAnswer(e.data, e.length);
    EXPECT_EQ(table.CellText(0, 0), "+714.20") << "现价";
    EXPECT_EQ(table.CellText(0, 4), "+714.10") << "买入, not a stock's ask price";
    EXPECT_EQ(table.CellText(0, 5), "+714.30") << "卖出";
    // 70900 lies below 71000, hence the minus sign.
    EXPECT_EQ(table.CellText(0, 9), "-709.00") << "最低";
    tt::ScratchDC scratch(200, 260, RGB(0, 0, 0));
    table.Draw(CDC::FromHandle(scratch.dc()), &table.m_rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("forex.png"));
    FreeAllMarkets();
}

// Server values far apart are differences of their true sign, not scaled
// differences that overflowed into the other sign.
TEST_F(FuturesTest, FarApartServerValuesKeepTheSignOfTheirDifference)
{
    struct Case {
        const char* label;
        void (*change)(Futures&);
        int row;  // 20 is the first row after the depth rows
    };
    // Each case leaves the 32-bit range at some step. 2000000000 + 2000000000 would wrap to
    // -294967296, and 1767983942 + 1191182325 = 2959166267 would also turn negative. 600000000 -
    // 3500 still fits, but times 100 it would wrap below zero.
    const Case cases[] = {
        {"last far above the reference: a rise", [](Futures& f) { f.last = 600000000; }, 20},
        {"open interest from far below", [](Futures& f) { f.openInterest = 2000000000, f.prevOpenInterest = -2000000000; },
         22},
        {"bid volume far above a negative ask volume",
         [](Futures& f) { f.bidVolume = 1767983942, f.askVolume = -1191182325; }, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RECT rect{0, 0, 260, 400};
        CDrawRFuturesInfo table(&rect);
        table.InitRows(nullptr, contract);
        table.UpdateCells(contract, 1, nullptr);
        Futures f;
        c.change(f);
        Send(table, QuoteAnswer(0x0201, NextRequestSerial(1), {FuturesRecord(contract->m_code, f)}));
        const std::string text = table.CellText(0, c.row).GetString();
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text[0], '+') << text;
    }
}

}  // namespace
