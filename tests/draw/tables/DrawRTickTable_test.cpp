/*
 * These tests feed hand-built answer packets to the tick table and read the resulting rows back as
 * cell texts. In mode 0 a stock's trades become rows of time, price and volume, where volume is
 * the difference between successive cumulative totals. In mode 5 an index shows one row per
 * related stock and requests quotes for those stocks. The fixture installs a small market first,
 * since markers and changes are measured against the previous closes stored there. Each table is
 * created by Make and receives its data through Send.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "draw/base/RequestGrouping.h"
#include "draw/tables/DrawRTickTable.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/draw/tables/TableFixture.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;
using namespace tables_test;

// One trade as the packet carries it. Prices are integers in hundredths (1010 is 10.10), minute 1
// shows as 09:31, and volume is the day's running total in shares, not the size of this trade.
struct Trade {
    uint16_t minute;
    uint8_t seconds;
    int32_t price;
    uint32_t volume;
    int32_t bid;
    int32_t ask;
    uint32_t count = 0;  // the day's trades so far
};

// A trade-list answer (0x0601: count at 16, trades from 20).
std::vector<uint8_t> TradeList(uint16_t type, BYTE serial, const StockCode& code, const std::vector<Trade>& trades)
{
    // Type 0x0305 has a longer front part, so its count sits at 152 and its trades start at 156.
    // Other types passed here use the short layout.
    size_t countAt = type == 0x0305 ? 152 : 16;
    size_t at = type == 0x0305 ? 156 : 20;
    // The buffer is sized for all trades up front, 24 bytes each; five trades in the short layout
    // make 20 + 120 = 140 bytes. The writes below then stay inside it.
    std::vector<uint8_t> p = Answer(type, serial, code, at + 24 * trades.size());
    Put32(p, countAt, static_cast<uint32_t>(trades.size()));
    for (const Trade& t : trades) {
        Put16(p, at, t.minute);
        p[at + 3] = t.seconds;
        PutI32(p, at + 4, t.price);
        Put32(p, at + 8, t.volume);
        PutI32(p, at + 12, t.bid);
        PutI32(p, at + 16, t.ask);
        Put32(p, at + 20, t.count);
        at += 24;
    }
    return p;
}

class TickTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        // The last number is the previous close in hundredths. 600000 closed at 10.00, so 10.11
        // gets a plus, 9.90 a minus and 10.00 a blank.
        InstallMarket({{0x1100, "000001", "上证指数", 300000},
                       {0x1100, "000016", "上证50", 250000},
                       {0x1101, "600000", "浦发银行", 1000}});
        stock = FindStock(0x1101, "600000");
        ASSERT_NE(stock, nullptr);
    }
    void TearDown() override
    {
        // A test's finder captures that test's locals by reference, so it must be gone before the
        // next test. Doing it here covers tests that stop early at a failed ASSERT too.
        SetRelatedStockFinder(nullptr);
        FreeAllMarkets();
    }
    // A new table replaces the old one, so a case in a loop starts without the rows of the case
    // before. The mode is set before the stock is handed over.
    void Make(int mode, const CStockInfo* shown)
    {
        table = std::make_unique<CDrawRTickTable>(&rect);
        table->SetMode(nullptr, mode);
        table->UpdateCells(shown, 1, nullptr);
    }
    void Send(std::vector<uint8_t> packet)
    {
        Delivery e = Event(packet);
        table->OnAnswer(e.data, e.length);
    }

    RECT rect{0, 0, 240, 200};
    std::unique_ptr<CDrawRTickTable> table;
    CStockInfo* stock = nullptr;
};

TEST_F(TickTableTest, TradesOfOneMinuteShowTheSecondsAndRepeatedVolumesAddNoRow)
{
    Make(0, stock);
    // Trace: 10500 - 10000 = 500 shares at the ask price gives "+5" lots. The repeated 10500 adds
    // nothing, the drop to 10000 only sets a new base, and 10300 - 10000 = 300 shares at the bid
    // gives "-3".
    Send(TradeList(0x0601, NextRequestSerial(1), stock->m_code,
                   {{1, 0, 1010, 10000, 1009, 1011},
                    {1, 25, 1011, 10500, 1010, 1011},
                    {1, 30, 1011, 10500, 1010, 1011},    // same cumulative volume: no row
                    {2, 0, 1009, 10000, 1008, 1010},     // lower volume: resets, no row
                    {2, 10, 1008, 10300, 1008, 1010}}));
    ASSERT_EQ(table->GetRowCount(), 3);
    EXPECT_EQ(table->CellText(0, 0), "09:31");
    EXPECT_EQ(table->CellText(0, 1), "    .25") << "the same minute shows its seconds";
    EXPECT_EQ(table->CellText(1, 1), "+10.11");
    EXPECT_EQ(table->CellText(2, 1), "+5") << "500 shares at the ask, in lots";
    // The trade at minute 2, second 0 made no row, yet the next one shows seconds only. The minute
    // is compared with the previous trade received, not with the previous visible row.
    EXPECT_EQ(table->CellText(0, 2), "    .10");
    EXPECT_EQ(table->CellText(2, 2), "-3") << "300 shares from the reset volume, at the bid";
}

TEST_F(TickTableTest, TheSummaryAnswerKeepsItsLast18Trades)
{
    Make(0, stock);
    std::vector<Trade> trades;
    // Of 30 trades, the last 18 are indexes 12 to 29, so the prices run from 10.12 to 10.29.
    for (int i = 0; i < 30; ++i)
        trades.push_back({static_cast<uint16_t>(i), 0, 1000 + i, static_cast<uint32_t>(1000 * (i + 1)), 999, 1001});
    std::vector<uint8_t> summary = TradeList(0x0305, NextRequestSerial(1), stock->m_code, trades);
    Put16(summary, 40 + 104, 100);
    Send(summary);
    ASSERT_EQ(table->GetRowCount(), 18);
    EXPECT_EQ(table->CellText(1, 0), "+10.12") << "the 13th trade comes first";
    EXPECT_EQ(table->CellText(1, 17), "+10.29");
    // Together the two checks place row 17 inside the visible window, from the first row to first
    // row + rows per group - 1.
    EXPECT_LE(table->GetFirstRow(), 17);
    EXPECT_GT(table->GetFirstRow() + table->GetRowsPerGroup(), 17) << "the newest trade is in view";
}

// A row's volume is its own trade's: where the answer carries the trade
// before its first row, the first row's volume starts from it, not from 0
// (which would show the day's volume so far).
TEST_F(TickTableTest, TheFirstRowShowsItsOwnTradesVolume)
{
    struct Case {
        const char* name;
        uint16_t type;
        // A value above 1 means the day had trades before this answer, so its first trade has no
        // known predecessor. A value of 1 means the first trade's running total is its own size.
        uint32_t firstCount;  // the day's trades up to the answer's first
        int trades;
        int rows;
        const char* firstVolume;
        const char* firstPrice;
    };
    // With 41, the first of six trades serves only as the base: five rows remain, starting at
    // 10.01 with 300 shares. With 1, all six show and the first is 50000 shares, "+500". With
    // twenty summary trades, rows start at index 2 and index 1 is the base.
    const Case cases[] = {
        {"latest trades inside the day", 0x0603, 41, 6, 5, "+3", "+10.01"},
        {"latest trades from the day's first", 0x0603, 1, 6, 6, "+500", " 10.00"},
        {"summary of more than 18 trades", 0x0305, 1, 20, 18, "+3", "+10.02"},
        {"summary of 18 trades or fewer", 0x0305, 1, 5, 5, "+500", " 10.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(0, stock);
        std::vector<Trade> trades;
        uint32_t volume = 50000;  // shares: the first trade's cumulative volume
        for (int i = 0; i < c.trades; ++i) {
            // The ask always equals the trade price, so each volume carries a plus. The total
            // rises by 300 per trade, which is the "+3" expected on every row but a day's first.
            trades.push_back({static_cast<uint16_t>(10 + i), 0, 1000 + i, volume, 999, 1000 + i,
                              c.firstCount + static_cast<uint32_t>(i)});
            volume += 300;
        }
        std::vector<uint8_t> answer = TradeList(c.type, NextRequestSerial(1), stock->m_code, trades);
        if (c.type == 0x0305)
            Put16(answer, 40 + 104, 100);
        Send(answer);
        ASSERT_EQ(table->GetRowCount(), c.rows);
        EXPECT_EQ(table->CellText(1, 0), c.firstPrice);
        EXPECT_EQ(table->CellText(2, 0), c.firstVolume);
        EXPECT_EQ(table->CellText(2, c.rows - 1), "+3") << "300 shares at the ask, in lots";
    }
}

TEST_F(TickTableTest, AnIndexRefreshesARelatedStocksRowInsteadOfAddingOne)
{
    CStockInfo* index = FindStock(0x1100, "000001");
    CStockInfo* member = FindStock(0x1100, "000016");
    Make(5, index);
    std::vector<uint8_t> block(80, 0);
    // Offset 12 of the block is the last price. 2550.00 against the close of 2500.00 gives the
    // change "+50.00"; the later 2450.00 gives "-50.00".
    PutI32(block, 12, 255000);
    std::vector<uint8_t> answer = QuoteAnswer(0x0201, NextRequestSerial(1), {{member->m_code, {}, block}});
    // Only the code in the header is replaced. The record inside still names the member, and that
    // decides which row is filled.
    PutCode(answer, 8, index->m_code);  // the answer names the index it was asked for
    Send(answer);
    ASSERT_EQ(table->GetRowCount(), 1);
    EXPECT_EQ(table->CellText(0, 0), "上证50");
    EXPECT_EQ(table->CellText(2, 0), "+50.00");
    PutI32(block, 12, 245000);
    // The push names the same member again, so the existing row must change in place and the count
    // stays at one.
    Send(QuoteAnswer(0x0A01, 0, {{member->m_code, {}, block}}));
    ASSERT_EQ(table->GetRowCount(), 1);
    EXPECT_EQ(table->CellText(1, 0), "-2450.00");
    EXPECT_EQ(table->CellText(2, 0), "-50.00");
}

// The related-stock request announces n codes and carries all n.
TEST_F(TickTableTest, TheRelatedStockRequestCarriesEveryCodeItAnnounces)
{
    std::vector<std::unique_ptr<CStockInfo>> members;
    // Each member is allocated separately, so the raw pointers the finder returns stay valid
    // however the vector grows. Six digits and the terminator fit the eight-byte buffer.
    for (int i = 0; i < 25; ++i) {
        members.push_back(std::make_unique<CStockInfo>());
        char code[8];
        std::snprintf(code, sizeof(code), "%06d", i + 1);
        members.back()->m_code.Set(0x1201, code);
    }
    struct Case {
        const char* name;
        int found;
        int expected;
    };
    for (const Case& c : {Case{"three members", 3, 3}, Case{"twenty-five members, at most 20", 25, 20}}) {
        SCOPED_TRACE(c.name);
        SetRelatedStockFinder([&](const CStockInfo&) {
            std::vector<const CStockInfo*> list;
            for (int i = 0; i < c.found; ++i)
                list.push_back(members[static_cast<size_t>(i)].get());
            return list;
        });
        CStockInfo shenzhen;
        shenzhen.m_code.Set(0x1200, "399001");
        Make(5, &shenzhen);
        short length = 0;
        CPtrArray extra;
        auto* p = static_cast<uint8_t*>(table->MakeRequest(nullptr, 9, &length, 0, &extra, nullptr, nullptr));
        ASSERT_NE(p, nullptr);
        int16_t count = 0;
        std::memcpy(&count, p + 16, 2);
        EXPECT_EQ(count, c.expected);
        // Length and count must agree: three codes give 20 + 24 = 44 bytes, and the capped list
        // gives 20 + 160 = 180. Comparing each code then shows that the announced entries are
        // really filled, in the finder's order.
        EXPECT_EQ(length, 20 + 8 * c.expected);
        for (int j = 0; j < c.expected; ++j)
            EXPECT_EQ(std::memcmp(p + 20 + 8 * j, &members[static_cast<size_t>(j)]->m_code, 8), 0) << "entry " << j;
        // The caller's array receives one entry per requested code, so the limit of 20 applies to
        // it as well.
        EXPECT_EQ(extra.GetSize(), c.expected);
        FreeRequestPacket(p);
    }
    Make(0, stock);
    short length = -1;
    EXPECT_EQ(table->MakeRequest(nullptr, 9, &length, 0, nullptr, nullptr, nullptr), nullptr) << "a stock asks nothing";
}

// Without the page frame's finder an index asks for its own sub-market.
TEST_F(TickTableTest, WithoutAFinderAnIndexAsksForTheStocksOfItsSubMarket)
{
    // No finder is set here, so the list has to come from the installed market. Both 0x1100
    // entries appear in the order they were installed, the index itself first, at offsets 20 and
    // 28.
    CStockInfo* index = FindStock(0x1100, "000001");
    ASSERT_NE(index, nullptr);
    Make(5, index);
    short length = 0;
    auto* p = static_cast<uint8_t*>(table->MakeRequest(nullptr, 9, &length, 0, nullptr, nullptr, nullptr));
    ASSERT_NE(p, nullptr);
    int16_t count = 0;
    std::memcpy(&count, p + 16, 2);
    ASSERT_EQ(count, 2) << "the two indices of 0x1100, not the stock of 0x1101";
    EXPECT_EQ(length, 20 + 8 * 2);
    EXPECT_EQ(std::memcmp(p + 20, &index->m_code, 8), 0);
    EXPECT_EQ(std::memcmp(p + 28, &FindStock(0x1100, "000016")->m_code, 8), 0);
    FreeRequestPacket(p);
}

TEST_F(TickTableTest, PushedQuotesAppendTradesAndTheListDraws)
{
    Make(0, stock);
    // Builds one pushed quote: the minute goes at the start of the trade part, and price, volume,
    // bid and ask at 12, 16, 24 and 64 of the block.
    auto push = [&](uint16_t minute, int32_t price, uint32_t volume, int32_t bid, int32_t ask) {
        QuoteRecord r;
        r.code = stock->m_code;
        Put16(r.trade, 0, minute);
        r.block.assign(112, 0);
        PutI32(r.block, 12, price);
        Put32(r.block, 16, volume);
        PutI32(r.block, 24, bid);
        PutI32(r.block, 64, ask);
        Send(QuoteAnswer(0x0A01, 0, {r}));
    };
    // The total rises by 1000 each time, because a repeated total would add no row. Prices
    // alternate around the close of 10.00, and the last push (i = 11) is 10.11, so the bottom line
    // must be drawn in the rising colour.
    for (int i = 0; i < 12; ++i)
        push(static_cast<uint16_t>(i), i % 2 ? 1011 : 990, static_cast<uint32_t>(1000 * (i + 1)), 990, 1011);
    ASSERT_EQ(table->GetRowCount(), 12);
    EXPECT_EQ(table->GetFirstRow(), 12 - table->GetRowsPerGroup()) << "the newest trade stays in view";
    tt::ScratchDC scratch(240, 200, RGB(0, 0, 0));
    table->Draw(CDC::FromHandle(scratch.dc()), &table->m_rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("tick-table.png"));
    tt::PixelGrid px = scratch.Pixels();
    RECT last{};
    ASSERT_TRUE(table->GetCellRect(1, 11, &last));
    int up = 0;
    for (int y = last.top; y < last.bottom; ++y)
        for (int x = last.left; x < last.right; ++x)
            up += px.at(x, y) == *TableColor(9);
    EXPECT_GT(up, 10) << "the newest price, above the previous close, in 上涨 on the last line";
    // One key press moves the window up by a single line, from 12 - rows per group to 11 - rows
    // per group.
    EXPECT_EQ(table->OnNavigateKey(VK_UP, 1, 0, nullptr), 1);
    EXPECT_EQ(table->GetFirstRow(), 11 - table->GetRowsPerGroup()) << "keys scroll the list";
}

}  // namespace
