/*
 * Drives the stock quote table with answers and pushes, and checks its cells, its rows per kind,
 * its colours and the money-flow file written along the way. A Quote becomes a QuoteRecord through
 * Record, and PushedWithFlow adds fund-flow figures to a pushed one. Besides the cells, such a
 * push can update a shared day record and the exchange file. The exchange object, the day record
 * and the today flag outlive a test, so the fixture redirects the exchange and the tests compare
 * write counts with a starting value.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "draw/tables/DrawRStockBasicInfo.h"
#include "draw/tables/MoneyFlowExchange.h"
#include "draw/tables/TableShared.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/draw/tables/TableFixture.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

namespace tt = tidemark::testing;
using namespace tables_test;

// Against the previous close of 1000, the last price of 1050 is a change of 0.50 or 5.00%. Bid and
// ask volumes are equal and the best prices differ, so by default there is no order imbalance and
// no call auction.
struct Quote {
    int32_t open = 1000, high = 1080, low = 990, last = 1050;
    uint32_t volume = 1234500;  // shares
    float amount = 8000;
    int32_t bid[5] = {1049, 1048, 1047, 1046, 1045};
    uint32_t bidVol[5] = {100, 100, 100, 100, 100};
    int32_t ask[5] = {1051, 1052, 1053, 1054, 1055};
    uint32_t askVol[5] = {100, 100, 100, 100, 100};
    int32_t extra = 0;
    uint32_t outside = 0, inside = 0, hand = 0;
};

QuoteRecord Record(const StockCode& code, const Quote& q)
{
    QuoteRecord r;
    r.code = code;
    r.block.assign(STOCK_BLOCK_SIZE, 0);
    PutI32(r.block, 0, q.open);
    PutI32(r.block, 4, q.high);
    PutI32(r.block, 8, q.low);
    PutI32(r.block, 12, q.last);
    Put32(r.block, 16, q.volume);
    PutF(r.block, 20, q.amount);
    for (int n = 0; n < 5; ++n) {
        PutI32(r.block, 24 + 8 * n, q.bid[n]);
        Put32(r.block, 28 + 8 * n, q.bidVol[n]);
        PutI32(r.block, 64 + 8 * n, q.ask[n]);
        Put32(r.block, 68 + 8 * n, q.askVol[n]);
    }
    // The lot size of 100 shares, by which volumes are divided before they are shown.
    Put16(r.block, 104, 100);
    PutI32(r.block, 108, q.extra);
    // These go into the trade part of the record, which is not sized here as the block is. The
    // code relies on QuoteRecord to provide it.
    Put32(r.trade, 4, q.hand);
    Put32(r.trade, 8, q.outside);
    Put32(r.trade, 12, q.inside);
    return r;
}

// A pushed record carrying fund-flow figures: amounts C, D and volumes B, A
// per class from 超大 down.
std::vector<uint8_t> PushedWithFlow(const StockCode& code, const Quote& q, float base)
{
    std::vector<uint8_t> p = QuoteAnswer(0x0A01, 0, {Record(code, q)});
    // Amounts C and D alternate from byte 32 of the record and volumes B and A from byte 64, in
    // steps of 8 per class. With base 500 the last class, k = 3, has C 503, D 513, B 400 and A
    // 4000.
    for (int k = 0; k < 4; ++k) {
        PutF(p, 20 + 32 + 8 * k, base + k);          // amount C
        PutF(p, 20 + 36 + 8 * k, base + 10 + k);     // amount D
        PutI32(p, 20 + 64 + 8 * k, 100 * (k + 1));  // volume B
        PutI32(p, 20 + 68 + 8 * k, 1000 * (k + 1)); // volume A
    }
    return p;
}

class StockTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        InstallMarket({{0x1100, "000001", "上证指数", 300000}, {0x1101, "600000", "浦发银行", 1000}});
        stock = FindStock(0x1101, "600000");
        ASSERT_NE(stock, nullptr);
        // The exchange object is shared by the whole process, so its output is sent to this test's
        // temporary folder.
        MoneyFlowExchange().SetFolder(CString(dir.str().c_str()));
        MoneyFlowExchange().SetFailureReporter([this](const char* text) { reports.push_back(text); });
    }
    void TearDown() override
    {
        MoneyFlowExchange().SetFolder(CString());
        // The reporter captured this fixture, so it has to be removed before the fixture is
        // destroyed.
        MoneyFlowExchange().SetFailureReporter(nullptr);
        FreeAllMarkets();
    }
    // Must come first in a test, since table is null until then. A second call replaces the table,
    // which starts again with empty cells.
    void Make(int kind)
    {
        table = std::make_unique<CDrawRStockBasicInfo>(&rect, kind);
        table->InitRows(nullptr);
        table->UpdateCells(stock, 1, nullptr);
    }
    void SendQuote(const Quote& q)
    {
        std::vector<uint8_t> packet = QuoteAnswer(0x0201, NextRequestSerial(1), {Record(stock->m_code, q)});
        Delivery e = Event(packet);
        table->OnAnswer(e.data, e.length);
    }
    void Push(std::vector<uint8_t> packet)
    {
        Delivery e = Event(packet);
        table->OnAnswer(e.data, e.length);
    }
    // Drops the marker character in front of a figure. Empty text is returned as it is, because
    // substr(1) would throw on it.
    std::string Shown(int row) const
    {
        std::string text = table->CellText(0, row).GetString();
        return text == " －" || text.empty() ? text : text.substr(1);
    }
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < table->GetRowCount(); ++i)
            names.push_back(table->RowItem(i)->name);
        return names;
    }
    // The match is exact, leading blank included, so \" 总额\" and \"总额\" are different captions.
    // Returns -1 when the kind has no such row.
    int Row(const char* caption) const
    {
        auto names = Captions();
        auto it = std::find(names.begin(), names.end(), caption);
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    }

    testing_support::TempDir dir;
    std::vector<std::string> reports;
    RECT rect{0, 0, 280, 420};
    std::unique_ptr<CDrawRStockBasicInfo> table;
    CStockInfo* stock = nullptr;
};

TEST_F(StockTableTest, FiguresOfTheQuote)
{
    Make(RSTOCK_KIND_STOCK);
    struct Case {
        const char* name;
        void (*change)(Quote&);
        const char* caption;
        const char* shown;
    };
    // Some figures traced: five bids of 60 against five asks of 20 give 200 / 400 = 50%. A volume
    // of 123456700 shares is 1234567 lots, shown as 123.46万. An amount of 26000 rounds to 3万. When
    // best bid and best ask are both 1060, the change is taken from that price, 0.60, while the
    // last price stays 10.40.
    const Case cases[] = {
        {"bid 300 against ask 100", [](Quote& q) { for (auto& v : q.bidVol) v = 60; for (auto& v : q.askVol) v = 20; }, "委比", "50.00%"},
        {"equal totals", [](Quote&) {}, "委比", " －"},
        {"amount in yuan", [](Quote& q) { q.amount = 8000; }, " 总额", "8000"},
        {"amount in 万, rounded", [](Quote& q) { q.amount = 26000; }, " 总额", "3万"},
        {"volume in 万 lots", [](Quote& q) { q.volume = 123456700; }, "总手", "123.46万"},
        {"no finance record: no turnover", [](Quote&) {}, "换手", " －"},
        {"last price", [](Quote&) {}, "成交", "10.50"},
        {"change", [](Quote&) {}, "涨跌", "0.50"},
        {"percent", [](Quote&) {}, "幅度", "5.00%"},
        {"call auction keeps the last price", [](Quote& q) { q.bid[0] = q.ask[0] = 1060; q.last = 1040; }, "成交", "10.40"},
        {"call auction changes from the matched price", [](Quote& q) { q.bid[0] = q.ask[0] = 1060; q.last = 1040; }, "涨跌", "0.60"},
        {"best ask", [](Quote&) {}, "卖①", "10.51"},
        {"fifth bid", [](Quote&) {}, "买⑤", "10.45"},
        {"outside volume", [](Quote& q) { q.outside = 2500000; }, "外盘", "2.50万"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quote q;
        c.change(q);
        SendQuote(q);
        int row = Row(c.caption);
        // Stops the test when a caption is missing, as -1 is no row to read.
        ASSERT_GE(row, 0);
        EXPECT_EQ(Shown(row), c.shown);
    }
    Quote q;
    q.askVol[0] = 1200;  // level 1 ask volume, in the right group on the line of 卖①
    SendQuote(q);
    EXPECT_EQ(Shown(table->GetRowsPerGroup() + 5), "12");
}

TEST_F(StockTableTest, EachKindShowsItsOwnRows)
{
    struct Case {
        int kind;
        int rows;
        std::vector<const char*> has;
        std::vector<const char*> lacks;
    };
    // The captions come from the row setup in Make, so no quote is needed. The lacks lists matter
    // as much as the counts: a stock and a fund both have 36 rows, but not the same ones.
    const Case cases[] = {
        {RSTOCK_KIND_STOCK, 36, {"换手", "现手", "外盘", " 总额", " 内盘"}, {"净值", "利息"}},
        {RSTOCK_KIND_BOND, 34, {"利息", " 全价", "换手"}, {"外盘", " 总额", " 内盘", "现手"}},
        {RSTOCK_KIND_FUND, 36, {"净值", "累计净值", "外盘", " 内盘"}, {"换手", "现手"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Make(c.kind);
        EXPECT_EQ(table->GetRowCount(), c.rows);
        for (const char* name : c.has)
            EXPECT_GE(Row(name), 0) << name;
        for (const char* name : c.lacks)
            EXPECT_EQ(Row(name), -1) << name;
    }
}

TEST_F(StockTableTest, PushedFundFlowFillsTheDayRecordAndWritesTheExchangeFileOnlyWhenItChanges)
{
    Make(RSTOCK_KIND_STOCK);
    // The flag allows pushes to reach the day record. It is shared, so it is set before the first
    // push and put back to 1 at the end.
    MoneyFlowTodayFlag() = 1;
    Quote q;
    int writes = MoneyFlowExchange().GetWriteCount();
    SendQuote(q);
    EXPECT_EQ(MoneyFlowExchange().GetWriteCount(), writes) << "a 0x0201 answer carries no fund flow";

    Push(PushedWithFlow(stock->m_code, q, 500));
    EXPECT_EQ(Shown(Row("成交")), "10.50");
    EXPECT_EQ(MoneyFlowExchange().GetWriteCount(), writes + 1);
    // A reference to the shared record, so it shows the effect of the later pushes too. The
    // classes are stored in reverse: packet entry k lands at index 3 - k, and amountD[0] is (500 +
    // 10 + 3) * 0.01 = 5.13.
    MoneyFlowDayRecord& day = MoneyFlowDay();
    EXPECT_FLOAT_EQ(day.amountC[3], 5.0f) << "超大 is the last class of the day record; amounts x 0.01";
    EXPECT_FLOAT_EQ(day.amountD[0], 5.13f);
    EXPECT_FLOAT_EQ(day.volumeB[3], 100.0f);
    EXPECT_FLOAT_EQ(day.volumeA[0], 4000.0f);

    std::ifstream file(MoneyFlowExchange().GetFilePath().GetString(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The size is checked first, because the copy below reads from fixed positions. The file keeps
    // the amount as sent, 500, without the factor 0.01 of the day record.
    ASSERT_EQ(bytes.size(), 156u);
    float amountC = 0;
    std::memcpy(&amountC, bytes.data() + 30 - 20 + 8, 4);
    EXPECT_FLOAT_EQ(amountC, 500.0f) << "entry 0's amount C, 20 bytes into the record";

    Push(PushedWithFlow(stock->m_code, q, 500));
    EXPECT_EQ(MoneyFlowExchange().GetWriteCount(), writes + 1) << "the same figures are not written again";
    Push(PushedWithFlow(stock->m_code, q, 600));
    EXPECT_EQ(MoneyFlowExchange().GetWriteCount(), writes + 2);

    MoneyFlowTodayFlag() = 0;
    // With the flag at 0 the figures of base 700 are not taken over, so the 6.0 from base 600
    // remains.
    Push(PushedWithFlow(stock->m_code, q, 700));
    EXPECT_FLOAT_EQ(day.amountC[3], 6.0f) << "the money-flow page shows another day";
    MoneyFlowTodayFlag() = 1;
}

TEST_F(StockTableTest, AFolderThatCannotBeMadeIsReportedOnceAndTheCellsStillFill)
{
    Make(RSTOCK_KIND_STOCK);
    // A plain file in the place of the parent folder makes creating the directory below it fail.
    std::string blocker = dir.write("blocker", "a file where the folder should go");
    MoneyFlowExchange().SetFolder(CString((blocker + "/WLSS\\").c_str()));
    Quote q;
    Push(PushedWithFlow(stock->m_code, q, 500));
    q.last = 1060;
    // The flow figures differ from the first push, so this one is not passed over as unchanged and
    // the write fails again, yet the report must stay single. The new last price proves that the
    // cells still follow.
    Push(PushedWithFlow(stock->m_code, q, 501));
    EXPECT_EQ(reports, std::vector<std::string>{"创建沃澜目录失败"});
    EXPECT_EQ(Shown(Row("成交")), "10.60");
}

TEST_F(StockTableTest, StaleAndForeignAnswersChangeNothingAndTheTableDraws)
{
    Make(RSTOCK_KIND_STOCK);
    Quote q;
    BYTE serial = NextRequestSerial(1);
    std::vector<uint8_t> stale = QuoteAnswer(0x0201, static_cast<BYTE>(serial - 1), {Record(stock->m_code, q)});
    Delivery e = Event(stale);
    table->OnAnswer(e.data, e.length);
    EXPECT_TRUE(table->CellText(0, Row("成交")).IsEmpty());
    StockCode other;
    other.Set(0x1100, "000001");
    // This one has the current serial, so the code alone is the reason to refuse it.
    std::vector<uint8_t> foreign = QuoteAnswer(0x0201, serial, {Record(other, q)});
    Delivery f = Event(foreign);
    table->OnAnswer(f.data, f.length);
    EXPECT_TRUE(table->CellText(0, Row("成交")).IsEmpty());

    // The last price falls below the previous close of 1000 while the asks from 1051 stay above
    // it, so one picture holds both sign colours.
    q.last = 960;
    q.outside = 3000000;
    q.inside = 1000000;
    SendQuote(q);
    tt::ScratchDC scratch(280, 420, RGB(0, 0, 0));
    table->Draw(CDC::FromHandle(scratch.dc()), &table->m_rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("stock-basic-info.png"));
    tt::PixelGrid px = scratch.Pixels();
    auto count = [&](int row, COLORREF color) {
        RECT cell{};
        EXPECT_TRUE(table->GetCellRect(0, row, &cell));
        int n = 0;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x)
                n += px.at(x, y) == color;
        return n;
    };
    EXPECT_GT(count(Row("成交"), *TableColor(10)), 10) << "a last price below the previous close in 下跌";
    EXPECT_GT(count(Row("卖①"), *TableColor(9)), 10) << "an ask above the previous close in 上涨";
    EXPECT_GT(count(Row("外盘"), *TableColor(9)), 5);
    EXPECT_GT(count(Row(" 内盘"), *TableColor(10)), 5);
}

}  // namespace
