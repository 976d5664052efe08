/*
 * Drives the Hong Kong tables with built answers, static records and mouse clicks, and checks cell
 * texts, page contents and painted pixels. Sample values become a quote record, an answer and a
 * delivery, and the table under test works out levels, ratios and shares from it. Paged lists are
 * filled from queue answers or static records, and clicks on their cells turn pages or choose a
 * security. Rows or columns are laid out first, then the stock is set, then answers arrive. The
 * installed market, the stored lot sizes and the restriction source live outside the tables, so
 * one test could affect the next.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "core/HkStaticTable.h"
#include "draw/base/RequestGrouping.h"
#include "draw/tables/DrawRHKOrderBook.h"
#include "draw/tables/DrawRHKPagedList.h"
#include "draw/tables/DrawRHKQuoteSummary.h"
#include "draw/tables/DrawRHKStaticData.h"
#include "draw/tables/DrawRHKTextQuote.h"
#include "draw/tables/TableShared.h"
#include "platform/base/PathMap.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/draw/tables/TableFixture.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;
using namespace tables_test;

struct HK {
    int32_t open = 12000, high = 12600, low = 11900, nominal = 12340;
    uint32_t volume = 1500000;
    float amount = 18500000;
    int32_t bid = 12300, ask = 12340;
    uint32_t bidVolume[5] = {600, 600, 600, 600, 600};
    uint32_t askVolume[5] = {200, 200, 200, 200, 200};
    uint16_t bidOrders[5] = {3, 4, 5, 6, 7};
    uint16_t askOrders[5] = {1, 2, 3, 4, 5};
    int32_t unit = 500;
    uint32_t trades = 1001;
};

QuoteRecord HKRecord(const StockCode& code, const HK& h)
{
    QuoteRecord r;
    r.code = code;
    // The number of trades travels in the record's trade part, not in the block.
    Put32(r.trade, 16, h.trades);
    r.block.assign(HK_BLOCK_SIZE, 0);
    PutI32(r.block, 0, h.open);
    PutI32(r.block, 4, h.high);
    PutI32(r.block, 8, h.low);
    PutI32(r.block, 12, h.nominal);
    Put32(r.block, 16, h.volume);
    PutF(r.block, 20, h.amount);
    PutI32(r.block, 24, h.bid);
    PutI32(r.block, 28, h.ask);
    for (int n = 0; n < 5; ++n) {
        Put32(r.block, 36 + 4 * n, h.bidVolume[n]);
        Put32(r.block, 56 + 4 * n, h.askVolume[n]);
        // The sides change order here: for volumes the bids come first, at 36, but for orders the
        // asks come first, at 76, and the bids follow at 86.
        Put16(r.block, 76 + 2 * n, h.askOrders[n]);
        Put16(r.block, 86 + 2 * n, h.bidOrders[n]);
    }
    PutI32(r.block, 104, h.unit);
    return r;
}

class HKTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseTestDataRoot();
        GetPublicData()->InitDefaults();
        // Prices of this market are thousandths with three decimals, so 12000 is 12.000 and the
        // warrant's 300 is 0.300. These installed prices also decide the signs: 12340 is above
        // 12000 and reads +12.340.
        InstallMarket({{0x2101, "00700", "腾讯控股", 12000}, {0x2103, "12345", "腾讯认购", 300}}, 0x2100, 1000, 3);
        share = FindStock(0x2101, "00700");
        warrant = FindStock(0x2103, "12345");
        ASSERT_NE(share, nullptr);
        ASSERT_NE(warrant, nullptr);
    }
    void TearDown() override
    {
        // The order book test installs a source that refers to a local variable. It has to be
        // taken out once that test has ended, or a later quote would read a variable that is gone.
        SetHongKongRestrictionSource(nullptr);
        FreeAllMarkets();
    }
    template <typename Table>
    void Quote(Table& table, const CStockInfo* stock, const HK& h)
    {
        std::vector<uint8_t> answer = QuoteAnswer(0x0201, NextRequestSerial(1), {HKRecord(stock->m_code, h)});
        Delivery e = Event(answer);
        table.OnAnswer(e.data, e.length);
    }
    CStockInfo* share = nullptr;
    CStockInfo* warrant = nullptr;
};

TEST(HKFormTest, VolumesReadInMillionsAndThousands)
{
    EXPECT_EQ(MKText(1500000), " 1.50M");
    EXPECT_EQ(MKText(999), " 999");
    // Thousands keep two decimals, so the odd unit of 1001 is lost; 999 is still written in full.
    EXPECT_EQ(MKText(1001), " 1.00K");
    EXPECT_EQ(CDrawRHKOrderBook::LevelText(1234567, 12), " 1.23M (012)");
    // Order counts are padded to three places, and large ones are cut to whole thousands: 1500
    // becomes 01K. With no volume the text is empty, whatever the order count.
    EXPECT_EQ(CDrawRHKOrderBook::LevelText(999, 1500), " 999 (01K)");
    EXPECT_EQ(CDrawRHKOrderBook::LevelText(0, 5), "");
}

TEST_F(HKTest, TheSummaryDerivesFiveLevelsFromTheBestPricesAndTheirSteps)
{
    RECT rect{0, 0, 280, 420};
    CDrawRHKQuoteSummary table(&rect);
    table.InitRows(nullptr);
    table.UpdateCells(share, 1, nullptr);
    HK h;
    // Only the best bid is removed; the bid volumes stay at 600 a level, so the ratio in row 0 can
    // still be worked out.
    h.bid = 0;
    Quote(table, share, h);
    // Rows 1 to 5 run from ask level 5 down to level 1, and rows 6 to 10 hold the bids. 12340 + 4
    // * 50 = 12540.
    EXPECT_EQ(table.CellText(0, 1), "+12.540") << "卖⑤: four steps of 0.05 above the best ask";
    EXPECT_EQ(table.CellText(0, 5), "+12.340") << "卖①";
    for (int row = 6; row <= 10; ++row)
        EXPECT_EQ(table.CellText(0, row), " －") << "no best bid, no bid rows";
    // (3000 - 1000) / (3000 + 1000) = 50%.
    EXPECT_EQ(table.CellText(0, 0), "+50.00%") << "3,000 bid against 1,000 ask shares";
    int r = table.GetRowsPerGroup();
    // Cells one group of rows further on hold the volume and orders of the same level, here
    // askVolume[4] and askOrders[4].
    EXPECT_EQ(table.CellText(0, r + 1), "+200(  5)") << "ask level 5: volume and orders";

    CDrawRHKQuoteSummary cheap(&rect);
    cheap.InitRows(nullptr);
    cheap.UpdateCells(warrant, 1, nullptr);
    HK w;
    w.ask = 300;
    w.bid = 295;
    std::vector<uint8_t> answer = QuoteAnswer(0x0201, NextRequestSerial(1), {HKRecord(warrant->m_code, w)});
    Delivery e = Event(answer);
    cheap.OnAnswer(e.data, e.length);
    // Row 4 is ask level 2, one step above the best: 300 + 50 = 350.
    EXPECT_EQ(cheap.CellText(0, 4), "+0.350") << "a warrant's step of 0.05 is 50 whole units";
}

TEST_F(HKTest, TheTextQuoteShowsTheStoredUnitAndTheWarrantRows)
{
    // A stored unit other than the 500 of the quote, so the test can tell which of the two sources
    // the cell shows.
    SetHkLotSize(&share->m_code, 100);
    RECT rect{0, 0, 200, 420};
    CDrawRHKTextQuote table(&rect, 1);
    table.InitRows(nullptr);
    table.UpdateCells(share, 1, nullptr);
    EXPECT_EQ(table.CellText(0, 10), " 100") << "the unit before any quote";
    HK h;
    Quote(table, share, h);
    EXPECT_EQ(table.CellText(0, 10), " 500");
    EXPECT_EQ(GetHkLotSize(&share->m_code), 500) << "the quote records the unit";
    EXPECT_EQ(table.CellText(0, 7), " 1.50M");
    EXPECT_EQ(table.CellText(0, 9), " 1.00K");
    // 12340 - 12000 = 340, the change from the installed price.
    EXPECT_EQ(table.CellText(0, 5), "+0.340");

    // Built with 0 instead of 1, the table has warrant rows at 13 and 14. The names are there
    // after InitRows alone, without a stock or a quote.
    CDrawRHKTextQuote warrantQuote(&rect, 0);
    warrantQuote.InitRows(nullptr);
    EXPECT_STREQ(warrantQuote.RowItem(13)->name, " 溢价 %");
    EXPECT_STREQ(warrantQuote.RowItem(14)->name, "认股价");
    CDrawRHKValues values(&rect);
    values.InitRows(nullptr, 0);
    EXPECT_STREQ(values.RowItem(5)->name, "引申波幅(%)");
    EXPECT_STREQ(values.RowItem(6)->name, "控股比率");
}

TEST_F(HKTest, TheStaticAnswerFillsTheHistoricRowsAndTheQuoteTheRest)
{
    RECT rect{0, 0, 280, 200};
    CDrawRHKStaticData table(&rect, 1);
    table.InitRows(nullptr);
    table.UpdateCells(share, 1, nullptr);
    std::vector<uint8_t> request;
    short length = 0;
    auto* p = static_cast<uint8_t*>(table.MakeRequest(nullptr, 3, &length, 0, nullptr, nullptr, nullptr));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ReadU16(p), PKT_HK_STATIC);
    FreeRequestPacket(p);

    // The 80 bytes end right after the volatility, which is written at 76.
    std::vector<uint8_t> answer = Answer(PKT_HK_STATIC, NextRequestSerial(1), share->m_code, 80);
    PutI32(answer, 28, 12000);
    PutI32(answer, 60, 13000);
    PutI32(answer, 64, 11000);
    PutI32(answer, 76, 25500);
    Delivery e = Event(answer);
    table.OnAnswer(e.data, e.length);
    EXPECT_EQ(table.CellText(0, 1), " 25.500") << "historic volatility";
    EXPECT_EQ(table.CellText(0, 2), "+13.000");
    // Rows 0 and 4 need quote values that a static answer does not bring, so they stay empty and
    // not zero until the quote arrives.
    EXPECT_TRUE(table.CellText(0, 0).IsEmpty()) << "the range waits for a quote";
    EXPECT_TRUE(table.CellText(0, 4).IsEmpty());
    HK h;
    Quote(table, share, h);
    // 1500000 / 1001 = 1498.5, cut to 1498.
    EXPECT_EQ(table.CellText(0, 4), " 1498") << "shares per trade";
    EXPECT_EQ(table.CellText(0, 1), " 25.500") << "kept";
}

TEST_F(HKTest, TheOrderBookSplitsItsBarByTheVolumesAndPaintsTheBestPrices)
{
    RECT rect{0, 0, 300, 300};
    CDrawRHKOrderBook book(&rect);
    book.InitRows(nullptr);
    book.UpdateCells(share, 1, nullptr);
    // Without volumes there is no total to divide by, so the bar stands at one half.
    EXPECT_DOUBLE_EQ(book.BidShare(), 0.5) << "no volumes yet";
    int restriction = 10;
    // The source is asked again for later quotes and refers to the local variable, so setting
    // restriction to 0 below is enough to let the next quote through.
    SetHongKongRestrictionSource([&restriction] { return restriction; });
    HK h;
    Quote(book, share, h);
    EXPECT_DOUBLE_EQ(book.BidShare(), 0.5) << "restricted: the quote is not taken";
    restriction = 0;
    Quote(book, share, h);
    // 3000 / (3000 + 1000) = 0.75. It differs from the neutral 0.5, so it also proves that this
    // quote was taken.
    EXPECT_DOUBLE_EQ(book.BidShare(), 0.75);
    EXPECT_EQ(book.BidText(), "+12.300 ");

    tt::ScratchDC scratch(320, 300, RGB(0, 0, 0));
    book.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("hk-order-book.png"));
    RECT bar{};
    ASSERT_TRUE(book.GetCellRect(0, 10, &bar));
    int y = (bar.top + bar.bottom) / 2;
    // The table is 300 wide, so the colours meet near 300 * 0.75 = 225: x = 200 falls on the bid
    // side and x = 240 on the ask side.
    EXPECT_EQ(scratch.Pixel(rect.left + 200, y), *TableColor(129)) << "three quarters in the bid colour";
    EXPECT_EQ(scratch.Pixel(rect.left + 240, y), *TableColor(130));
}

// A 0x0A05 answer with one record of (seat, side, level) entries.
std::vector<uint8_t> Queue(BYTE serial, const StockCode& code, const std::vector<std::tuple<const char*, int, int>>& entries)
{
    // 20 bytes of packet header, 20 of record head and 8 for each entry. The record head holds the
    // code at 20 and the entry count at 36, and the entries start at 40.
    std::vector<uint8_t> p = Answer(PKT_BROKER_QUEUE, serial, code, 20 + 20 + 8 * entries.size());
    Put32(p, 16, 1);
    PutCode(p, 20, code);
    PutI32(p, 36, static_cast<int32_t>(entries.size()));
    size_t at = 40;
    for (const auto& [seat, side, level] : entries) {
        // A seat has four bytes and no terminator. An empty seat copies nothing.
        std::memcpy(p.data() + at, seat, std::min<size_t>(4, std::strlen(seat)));
        Put16(p, at + 4, static_cast<uint16_t>(side));
        // A negative level is stored in 16 bits: -1 is sent as 0xFFFF and reads as -1 again when
        // taken as a signed value.
        Put16(p, at + 6, static_cast<uint16_t>(level));
        at += 8;
    }
    return p;
}

TEST_F(HKTest, TheBrokerQueueGroupsItsSideByLevelAndPages)
{
    RECT rect{0, 0, 300, 200};
    // The 1 selects the side: the entry 9999 with side 0 must not turn up among the texts below.
    CDrawRHKBrokerQueue queue(&rect, 1);
    queue.InitColumns(nullptr, 1);
    queue.UpdateCells(share, 1, nullptr);
    std::vector<uint8_t> answer = Queue(NextRequestSerial(1), share->m_code,
                                        {{"1234", 1, -1}, {"", 1, -1}, {"2345", 1, -1}, {"9999", 0, 1}, {"3456", 1, -2}});
    Delivery e = Event(answer);
    queue.OnAnswer(e.data, e.length);
    std::vector<std::string> shown;
    for (int i = 0; i < 5; ++i)
        shown.push_back(queue.CellText(i / queue.GetColCount(), 1 + i % queue.GetColCount()).GetString());
    // Texts are stored row by row but filled down the columns, so consecutive slots of the first
    // column lie cols apart. The leading mark changes together with the level.
    const auto& texts = queue.GetPageTexts();
    int cols = queue.GetColCount();
    EXPECT_EQ(std::string(texts[0].GetString()), "`  -1s") << "the first level's heading";
    EXPECT_EQ(std::string(texts[cols].GetString()), "` 1234");
    EXPECT_EQ(std::string(texts[2 * cols].GetString()), "` 2345") << "an empty seat takes no slot";
    EXPECT_EQ(std::string(texts[3 * cols].GetString()), "^  -2s");
    EXPECT_EQ(std::string(texts[4 * cols].GetString()), "^ 3456");

    // 28 slots a page (7 rows of 4 columns): 30 entries of one level open a second page.
    std::vector<std::tuple<const char*, int, int>> many(30, {"1111", 1, -1});
    // The level heading takes a slot too, so there are 31 slots: 28 on the first page and 3 on the
    // second.
    std::vector<uint8_t> longQueue = Queue(NextRequestSerial(1), share->m_code, many);
    Delivery l = Event(longQueue);
    queue.OnAnswer(l.data, l.length);
    ASSERT_EQ(queue.GetPageCount(), 2);
    RECT arrow{};
    // Row 0 holds the page arrows, with the one for the next page in the last column and the one
    // for the previous page in the first.
    ASSERT_TRUE(queue.GetCellRect(cols - 1, 0, &arrow));
    queue.OnLButtonDown(0, (arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2, nullptr);
    EXPECT_EQ(queue.GetCurPage(), 1) << ">>> turns to the next page";
    // The level runs on from page one, and its heading is not repeated: the first slot here is a
    // seat.
    EXPECT_EQ(queue.CellText(0, 1), "` 1111");
    queue.OnLButtonDown(0, (arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2, nullptr);
    EXPECT_EQ(queue.GetCurPage(), 1) << "no page after the last";
    ASSERT_TRUE(queue.GetCellRect(0, 0, &arrow));
    queue.OnLButtonDown(0, arrow.left + 2, (arrow.top + arrow.bottom) / 2, nullptr);
    EXPECT_EQ(queue.GetCurPage(), 0) << "<<< back";

    CDrawRHKBrokerQueue names(&rect, 1);
    names.InitColumns(nullptr, 2);
    names.UpdateCells(share, 1, nullptr);
    // Takes over the record that the other table has received, so this one is filled without an
    // answer of its own.
    names.CopyRecordFrom(&queue);
    EXPECT_EQ(names.GetPageCount(), queue.GetPageCount() == 2 ? 2 : names.GetPageCount()) << "the same queue, no request";
    tt::ScratchDC scratch(300, 200, RGB(0, 0, 0));
    queue.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("hk-broker-queue.png"));
    EXPECT_GT(scratch.Pixels().Count(0xFFCECE), 500) << "the band";
}

TEST_F(HKTest, RelatedSecuritiesListPutWarrantsAndTheName)
{
    RECT rect{0, 0, 300, 140};
    CDrawRHKRelated related(&rect);
    related.InitColumns(nullptr, 3);
    // An empty record is valid input and still leaves one page to draw.
    related.BuildList({});
    EXPECT_EQ(related.GetPageCount(), 1) << "one empty page";
    std::vector<uint8_t> record(152 + 16, 0);
    // The name starts at 80 and fills exactly 16 bytes. The zeros after it end the text.
    std::memcpy(record.data() + 80, "TENCENT HOLDINGS", 16);
    // The number of put warrants is at 148, and their codes follow from 152, 8 bytes each.
    Put16(record, 148, 2);
    StockCode a, b;
    a.Set(0x2103, "12345");
    b.Set(0x2103, "23456");
    PutCode(record, 152, a);
    PutCode(record, 160, b);
    related.BuildList(record);
    EXPECT_STREQ(related.GetSecurityName().GetString(), "TENCENT HOLDINGS");
    EXPECT_EQ(std::string(related.GetPageTexts()[0].GetString()), "^ 认沽证") << "puts first when there is nothing else";
    // Row 0 is kept for the arrows and row 1 has the 认沽证 heading, so the first code stands in row
    // 2.
    EXPECT_EQ(std::string(related.CellText(0, 2).GetString()), "^ 12345") << "down the first column";
    RECT code{};
    ASSERT_TRUE(related.GetCellRect(0, 2, &code));
    related.OnLButtonDown(0, code.left + 2, (code.top + code.bottom) / 2, nullptr);
    EXPECT_EQ(related.GetChosenCode(), warrant->m_code) << "a click chooses the security";
    tt::ScratchDC scratch(300, 140, RGB(0, 0, 0));
    related.Draw(CDC::FromHandle(scratch.dc()), &rect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("hk-related.png"));
}

// hkstatic.dat records as the index sizes them: a record too short for the
// name, and one whose warrant count runs past its codes. The related list
// reads only what the record holds.
TEST_F(HKTest, TheRelatedListReadsOnlyWhatTheStaticRecordHolds)
{
    // Filled with x and not with zeros, so a name read from this record would be seen. The name
    // field starts at 80, and only 20 bytes are left after that.
    std::vector<uint8_t> shortRecord(100, 'x');
    std::vector<uint8_t> overlong(152 + 16, 0);
    std::memcpy(overlong.data() + 80, "TENCENT HOLDINGS", 16);
    // 30000 codes would need 240000 bytes, while 16 are there.
    Put16(overlong, 148, 30000);  // put warrants claimed; two codes held
    StockCode a, b;
    a.Set(0x2103, "12345");
    b.Set(0x2103, "23456");
    PutCode(overlong, 152, a);
    PutCode(overlong, 160, b);
    const std::vector<uint8_t>* records[] = {&shortRecord, &overlong};
    HkStaticHeader header{HK_STATIC_MAGIC, 0, 4000, 2};
    std::vector<uint8_t> file(reinterpret_cast<const uint8_t*>(&header),
                              reinterpret_cast<const uint8_t*>(&header) + sizeof header);
    // Offsets count from the start of the file, so the first record begins after the header and
    // both index entries. The records are appended in the order of the index, and each offset
    // grows by the size before it.
    int32_t offset = static_cast<int32_t>(sizeof header + 2 * sizeof(HkStaticIndexEntry));
    const StockCode codes[] = {share->m_code, warrant->m_code};
    for (int i = 0; i < 2; ++i) {
        HkStaticIndexEntry entry{codes[i], offset, static_cast<int32_t>(records[i]->size())};
        file.insert(file.end(), reinterpret_cast<const uint8_t*>(&entry),
                    reinterpret_cast<const uint8_t*>(&entry) + sizeof entry);
        offset += entry.m_nSize;
    }
    for (const auto* r : records)
        file.insert(file.end(), r->begin(), r->end());
    const CString folder = GetFolderPath(FOLDER_SETTING);
    CreateFolderPath(folder, TRUE);
    {
        // The inner scope closes the stream, so all bytes are in the file before Load reads it.
        std::ofstream out(ToNativePath((folder + "hkstatic.dat").GetString()), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    CHkStaticTable table;
    ASSERT_EQ(table.Load(), 1);

    RECT rect{0, 0, 300, 140};
    CDrawRHKRelated related(&rect);
    related.InitColumns(nullptr, 3);
    related.BuildList(table.GetRecord(&share->m_code));
    EXPECT_TRUE(related.GetSecurityName().IsEmpty()) << "no name in a 100-byte record";
    EXPECT_EQ(related.GetPageCount(), 1) << "one empty page";

    related.BuildList(table.GetRecord(&warrant->m_code));
    EXPECT_STREQ(related.GetSecurityName().GetString(), "TENCENT HOLDINGS");
    std::vector<std::string> texts;
    for (const CString& t : related.GetPageTexts())
        if (!t.IsEmpty())
            texts.push_back(t.GetString());
    // One heading and two codes: the count is limited by the bytes of the record, not by the
    // number it claims.
    EXPECT_EQ(texts, (std::vector<std::string>{"^ 认沽证", "^ 12345", "^ 23456"})) << "the two codes held, no more";
}

// Every cell's text, as the table would paint it, and a paged list's texts.
std::string AllCells(const CDrawRTable& table)
{
    // The separators keep cell borders in the result, so a text that moves to another cell makes a
    // difference even if the characters stay the same.
    std::string all;
    for (int i = 0; i < table.GetCellCount(); ++i) {
        CString text;
        table.GetCellText(i, &text);
        all += text.GetString();
        all += '|';
    }
    // The cells show one page at a time; the page texts also cover entries on pages not being
    // shown.
    if (const auto* paged = dynamic_cast<const CDrawRHKPagedList*>(&table))
        for (const CString& text : paged->GetPageTexts())
            all += std::string(text.GetString()) + '/';
    return all;
}

// Answers cut inside their quote block or with counts past their bytes, fed
// with their real lengths after a good one: each table keeps what it showed.
TEST_F(HKTest, CutOrOverlongAnswersLeaveTheTablesAsTheyWere)
{
    RECT rect{0, 0, 300, 420};
    // Each of these makers returns a table that has already taken a good answer, so there is
    // something to lose when the bad one arrives.
    auto summary = [&] {
        auto table = std::make_unique<CDrawRHKQuoteSummary>(&rect);
        table->InitRows(nullptr);
        table->UpdateCells(share, 1, nullptr);
        Quote(*table, share, HK{});
        return std::unique_ptr<CDrawRTable>(std::move(table));
    };
    auto staticData = [&] {
        auto table = std::make_unique<CDrawRHKStaticData>(&rect, 1);
        table->InitRows(nullptr);
        table->UpdateCells(share, 1, nullptr);
        std::vector<uint8_t> answer = Answer(PKT_HK_STATIC, NextRequestSerial(1), share->m_code, 80);
        PutI32(answer, 76, 25500);
        Delivery e = Event(answer);
        table->OnAnswer(e.data, e.length);
        return std::unique_ptr<CDrawRTable>(std::move(table));
    };
    auto queue = [&] {
        auto table = std::make_unique<CDrawRHKBrokerQueue>(&rect, 1);
        table->InitColumns(nullptr, 1);
        table->UpdateCells(share, 1, nullptr);
        std::vector<uint8_t> answer = Queue(NextRequestSerial(1), share->m_code, {{"1234", 1, -1}, {"2345", 1, -1}});
        Delivery e = Event(answer);
        table->OnAnswer(e.data, e.length);
        return std::unique_ptr<CDrawRTable>(std::move(table));
    };
    auto cut = [](std::vector<uint8_t> p, size_t length) {
        p.resize(length);
        return p;
    };
    // Both members are functions, so nothing is built before its case runs. The bad packet takes
    // its serial after the good answer has been delivered.
    struct Case {
        const char* label;
        std::function<std::unique_ptr<CDrawRTable>()> make;
        std::function<std::vector<uint8_t>()> bad;
    };
    const Case cases[] = {
        {"quote list cut inside the block", summary,
         [&] {
             // The changed nominal lies at 12 in the block, well within the 60 bytes that are
             // left. A table that read the cut block would show 13.000 instead of 12.340.
             HK h;
             h.nominal = 13000;
             return cut(QuoteAnswer(0x0201, NextRequestSerial(1), {HKRecord(share->m_code, h)}), 20 + 192 + 60);
         }},
        {"0x0301 ending before its block", summary,
         [&] {
             auto p = Answer(0x0301, NextRequestSerial(1), share->m_code, 300);
             PutI32(p, 200 + 12, 13000);
             return p;
         }},
        {"0x0305 ending inside its block", summary,
         [&] {
             auto p = Answer(0x0305, NextRequestSerial(1), share->m_code, 100);
             PutI32(p, 40 + 12, 13000);
             return p;
         }},
        {"static answer of 60 bytes", staticData,
         [&] {
             // At 60 bytes the answer ends before the historic prices at 60 and 64 and the
             // volatility at 76.
             auto p = Answer(PKT_HK_STATIC, NextRequestSerial(1), share->m_code, 60);
             PutI32(p, 40, 1);
             return p;
         }},
        {"queue record whose count would overflow its size", queue,
         [&] {
             auto p = Queue(NextRequestSerial(1), share->m_code, {{"9999", 0, 1}});
             // 0x7FFFFFFF * 8 wraps to -8 in 32 bits, and with the 20 bytes of the record head
             // that makes 12, which would seem to fit. The limit has to be checked without that
             // product.
             PutI32(p, 36, 0x7FFFFFFF);
             return p;
         }},
        {"queue record count past the bytes", queue,
         [&] {
             auto p = Queue(NextRequestSerial(1), share->m_code, {{"9999", 0, 1}});
             // Two entries would end at 40 + 2 * 8 = 56, but the packet has 48 bytes. Its one
             // entry is for side 0, so accepting it would empty this side's list and the
             // comparison would fail.
             PutI32(p, 36, 2);
             return p;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<CDrawRTable> table = c.make();
        const std::string shown = AllCells(*table);
        const std::vector<uint8_t> bad = c.bad();
        // The real size of the packet is passed on, since it is all the table has to tell that the
        // bytes end early.
        table->OnUpdate(const_cast<uint8_t*>(bad.data()), nullptr, static_cast<int>(bad.size()));
        EXPECT_EQ(AllCells(*table), shown);
    }
}

}  // namespace
