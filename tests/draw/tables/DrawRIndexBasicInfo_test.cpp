/*
 * Feeds hand-built answer packets to the index quote table and checks the texts, the filtering and
 * the colours that come out. IndexBlockBytes packs the figures into a quote block, SendQuote wraps
 * it in a 0x0201 answer, and OnAnswer turns it into cells that the tests read back with CellText.
 * The fixture installs the market before it hands the table its stock, whose previous close of
 * 300000 is the base of the expected changes. An answer to a request must bear the serial drawn
 * last, so tests take one from NextRequestSerial first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/Packet.h"
#include "draw/panes/CutStockTrend.h"
#include "draw/tables/DrawRIndexBasicInfo.h"
#include "draw/tables/TableShared.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/draw/tables/TableFixture.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;
using namespace tables_test;

// Prices are in hundredths. Against the previous close of 300000 the defaults give a change of
// 5000, which is 1.67%, and a range of 310000 - 295000 = 15000, which is 5.00%.
struct IndexValues {
    int32_t open = 300000, high = 310000, low = 295000, last = 305000;
    uint32_t volume = 0;
    float amount = 0;
    int16_t rising = 0, falling = 0, members = 0;
    uint32_t bid = 0, ask = 0;
};

std::vector<uint8_t> IndexBlockBytes(const IndexValues& v)
{
    // The zero fill lets bytes without a field below read as zero, so a figure left at its default
    // counts as absent.
    std::vector<uint8_t> b(INDEX_BLOCK_SIZE, 0);
    PutI32(b, 0, v.open);
    PutI32(b, 4, v.high);
    PutI32(b, 8, v.low);
    PutI32(b, 12, v.last);
    Put32(b, 16, v.volume);
    PutF(b, 20, v.amount);
    Put16(b, 24, static_cast<uint16_t>(v.rising));
    Put16(b, 26, static_cast<uint16_t>(v.falling));
    Put16(b, 58, static_cast<uint16_t>(v.members));
    Put32(b, 32, v.bid);
    Put32(b, 36, v.ask);
    return b;
}

class IndexTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        InstallMarket({{0x1100, "000001", "上证指数", 300000}, {0x1101, "600000", "浦发银行", 1000}});
        index = FindStock(0x1100, "000001");
        // A fatal failure in SetUp keeps the test body from running, so SendQuote can use index
        // without a check of its own.
        ASSERT_NE(index, nullptr);
        table.InitRows(nullptr);
        table.UpdateCells(index, 1, nullptr);
    }
    void TearDown() override { FreeAllMarkets(); }

    // Sends a 0x0201 answer of the current serial with the values.
    void SendQuote(const IndexValues& v, BYTE serial)
    {
        std::vector<uint8_t> packet = QuoteAnswer(0x0201, serial, {{index->m_code, {}, IndexBlockBytes(v)}});
        Delivery e = Event(packet);
        table.OnAnswer(e.data, e.length);
    }

    // Declared before the table, because members are initialised in this order and the table's
    // constructor is given the address of rect.
    RECT rect{0, 0, 260, 240};
    CDrawRIndexBasicInfo table{&rect};
    CStockInfo* index = nullptr;
};

TEST_F(IndexTableTest, FiguresShowWithTheirUnitsAndTheNoValueText)
{
    struct Case {
        const char* name;
        IndexValues values;
        int row;
        const char* shown;
    };
    IndexValues v;
    // Changes a copy, so a case differs from the defaults in nothing but its own figures and v
    // itself stays fit for the last two cases.
    auto with = [&](auto change) {
        IndexValues c = v;
        change(c);
        return c;
    };
    // Worked figures: bid 300 and ask 100 give (300 - 100) / (300 + 100) = 50%. An amount counts
    // hundreds of yuan, so 300 is 30000 yuan or 3万, and 50 is 5000. Of 30 members, 12 rising and 8
    // falling leave 10 flat.
    const Case cases[] = {
        {"volume in 亿", with([](IndexValues& c) { c.volume = 123456789; }), 3, "1.23亿"},
        {"volume in 万", with([](IndexValues& c) { c.volume = 54321; }), 3, "5万"},
        {"small volume", with([](IndexValues& c) { c.volume = 9999; }), 3, "9999"},
        {"amount in 万", with([](IndexValues& c) { c.amount = 300; }), 4, "3万"},
        {"small amount in yuan", with([](IndexValues& c) { c.amount = 50; }), 4, "5000"},
        {"bid/ask ratio", with([](IndexValues& c) { c.bid = 300; c.ask = 100; }), 5, "50.00%"},
        {"equal totals", with([](IndexValues& c) { c.bid = 200; c.ask = 200; }), 5, " －"},
        {"no rising stocks", with([](IndexValues& c) { c.rising = 0; }), 19, "-- "},
        {"rising count", with([](IndexValues& c) { c.rising = 12; }), 19, "12"},
        {"flat = members - rising - falling", with([](IndexValues& c) { c.members = 30; c.rising = 12; c.falling = 8; }), 20, "10"},
        {"unchanged last: no change", with([](IndexValues& c) { c.last = 300000; }), 1, " －"},
        {"unchanged last: no percent", with([](IndexValues& c) { c.last = 300000; }), 2, " －"},
        {"unchanged last: price shows", with([](IndexValues& c) { c.last = 300000; }), 0, "3000.00"},
        {"percent change", v, 2, "1.67%"},
        {"range", v, 15, "5.00%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendQuote(c.values, NextRequestSerial(1));
        std::string text = table.CellText(0, c.row).GetString();
        // Cell texts begin with one marker character, a sign or a blank, which is cut off here.
        // The no-value text is compared whole.
        std::string shown = text == " －" ? text : text.substr(1);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(IndexTableTest, OnlyAnswersOfTheCurrentRequestAndTheRightModeAreTaken)
{
    IndexValues v;
    v.volume = 54321;
    // Drawn once and kept for the whole test, since a further call would turn this serial into an
    // old one. The cast below makes the serial before 0 come out as 255.
    BYTE serial = NextRequestSerial(1);
    SendQuote(v, static_cast<BYTE>(serial - 1));
    EXPECT_TRUE(table.CellText(0, 3).IsEmpty()) << "an answer to an older request";

    // A 0x0304 answer has 24 bytes ahead of the block, with the past day's previous close at byte
    // 20.
    std::vector<uint8_t> trend = tables_test::Answer(0x0304, serial, index->m_code, 24 + INDEX_BLOCK_SIZE);
    std::vector<uint8_t> block = IndexBlockBytes(v);
    std::copy(block.begin(), block.end(), trend.begin() + 24);
    PutI32(trend, 20, 290000);
    Delivery e = Event(trend);
    table.OnAnswer(e.data, e.length);
    EXPECT_TRUE(table.CellText(0, 3).IsEmpty()) << "a trend answer outside history mode";

    // The same bytes are delivered again, so the style alone decides that they are now taken.
    table.AddStyle(RT_HISTORY);
    table.OnAnswer(e.data, e.length);
    EXPECT_EQ(table.CellText(0, 3), "+5万");
    EXPECT_EQ(HistoryRefPrice(), 290000);
    EXPECT_EQ(table.CellText(0, 11), " 2900.00") << "the past day's previous close";

    // Here the block starts at byte 16 instead of 24. The volume differs from the one on display,
    // so a wrongly accepted answer would show as 9999.
    std::vector<uint8_t> live = tables_test::Answer(0x0702, serial, index->m_code, 16 + INDEX_BLOCK_SIZE);
    v.volume = 9999;
    block = IndexBlockBytes(v);
    std::copy(block.begin(), block.end(), live.begin() + 16);
    Delivery l = Event(live);
    table.OnAnswer(l.data, l.length);
    EXPECT_EQ(table.CellText(0, 3), "+5万") << "a live index answer in history mode";
    table.RemoveStyle(RT_HISTORY);
    table.OnAnswer(l.data, l.length);
    EXPECT_EQ(table.CellText(0, 3), "+9999");

    v.volume = 54321;
    SendQuote(v, serial);
    EXPECT_EQ(table.CellText(0, 3), "+5万");
}

TEST_F(IndexTableTest, APastDaysAnswerCountsOnlyForTheDayTheTrendPaneShows)
{
    CQKView view;
    RECT none{};
    CCutStockTrend trend(&none, &view, index);
    trend.SetTradingDate(20240503);
    // The table learns the day through its view's current pane, so both links must be in place
    // before the answers arrive.
    view.SetCurrentPane(&trend);
    table.SetView(&view);
    table.AddStyle(RT_HISTORY);
    IndexValues v;
    v.volume = 54321;
    std::vector<uint8_t> answer = tables_test::Answer(0x0304, NextRequestSerial(1), index->m_code, 24 + INDEX_BLOCK_SIZE);
    std::vector<uint8_t> block = IndexBlockBytes(v);
    std::copy(block.begin(), block.end(), answer.begin() + 24);
    // Byte 16 holds the day as a yyyymmdd number. It is the one field that differs between the two
    // deliveries.
    PutI32(answer, 16, 20240502);
    table.OnAnswer(answer.data(), static_cast<int>(answer.size()));
    EXPECT_TRUE(table.CellText(0, 3).IsEmpty()) << "another day than the trend pane's";
    PutI32(answer, 16, 20240503);
    table.OnAnswer(answer.data(), static_cast<int>(answer.size()));
    EXPECT_EQ(table.CellText(0, 3), "+5万");
    // view and trend are locals that end before the fixture's table does, so the table must let go
    // of the view here.
    table.SetView(nullptr);
}

TEST_F(IndexTableTest, PushedQuotesFillTheTableAndItDrawsInTheSignColours)
{
    IndexValues v;
    v.volume = 123456789;
    v.amount = 2500000;
    v.rising = 600;
    v.falling = 300;
    v.members = 1000;
    v.bid = 300;
    v.ask = 100;
    std::vector<uint8_t> other = IndexBlockBytes(IndexValues{});
    StockCode stockCode;
    stockCode.Set(0x1101, "600000");
    // A record for another code goes first, so the table has to find its own in second place. The
    // push bears serial 0, not one drawn from NextRequestSerial.
    std::vector<uint8_t> stockBlock(112, 0);
    std::vector<uint8_t> pushed =
        QuoteAnswer(0x0A01, 0, {{stockCode, {}, stockBlock}, {index->m_code, {}, IndexBlockBytes(v)}});
    Delivery e = Event(pushed);
    table.OnAnswer(e.data, e.length);
    ASSERT_EQ(table.CellText(0, 3), "+1.23亿");
    EXPECT_EQ(table.CellText(0, 4), "+2.50亿") << "2,500,000 hundreds of yuan";

    tt::ScratchDC scratch(260, 240, RGB(0, 0, 0));
    table.Draw(CDC::FromHandle(scratch.dc()), &table.m_rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("index-basic-info.png"));
    tt::PixelGrid px = scratch.Pixels();
    // Counts exact colour matches, so blended edge pixels of the glyphs are left out and the
    // checks below ask for a minimum. GetCellRect is checked with EXPECT, as an ASSERT returns no
    // value and cannot stand in a lambda that returns int.
    auto count = [&](int row, COLORREF color) {
        RECT cell{};
        EXPECT_TRUE(table.GetCellRect(0, row, &cell));
        int n = 0;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x)
                n += px.at(x, y) == color;
        return n;
    };
    EXPECT_GT(count(0, *TableColor(9)), 10) << "a last price above the previous close in 上涨";
    EXPECT_GT(count(18, *TableColor(10)), 5) << "the ask total in 下跌";
    EXPECT_GT(count(20, *TableColor(11)), 5) << "the flat count in 平盘";
    EXPECT_EQ(count(6, *TableColor(9)), 0) << "the captioned rows of the left group stay blank";
}

}  // namespace
