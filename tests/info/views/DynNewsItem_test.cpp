/*
 * Checks the parts behind a scrolling news line without opening a window. Lines come from INI
 * sections, stocks and announcement records and are gathered in one DynNewsItems list. Offsets are
 * then moved and wrapped over the strip, and a point is traced back to the line under it.
 * Announcement lines point into the records of PendingAnnouncements, so those have to outlive the
 * lines. Packets are laid out byte by byte, so the offsets here must agree with those the tested
 * code uses.
 */
#include "info/views/DynNewsItem.h"
#include "info/views/DynNewsSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "comm/Packet.h"
#include "core/StockInfo.h"
#include "grid/columns/CellValues.h"
#include "info/InfoPaths.h"
#include "platform/base/TextEncoding.h"
#include "tests/support/TempDir.h"

namespace {

// Binary mode keeps the "\r\n" of the texts as written. The stream is a temporary that closes at
// the end of the statement, so the file is complete when the function returns.
void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The title is cut to leave one byte free, and the zeroed record supplies the terminator. The path
// is made from date and second key, so it differs from record to record and shows which one a line
// came from.
InfoRecord MakeRecord(int32_t date, int32_t second, const char* title)
{
    InfoRecord record{};
    record.title.date = date;
    record.title.secondKey = second;
    const std::string gbk = Utf8ToGbk(title);
    std::memcpy(record.title.title, gbk.data(), std::min(gbk.size(), sizeof record.title.title - 1));
    std::snprintf(record.title.filePath, sizeof record.title.filePath, "news/%d-%d.txt", date, second);
    return record;
}

// The values are taken by position and the key names do not matter: the first two are joined with
// a blank and a third is the link. Section 二 has a single value and gives no line, so three
// sections make two items.
TEST(DynNewsItemTest, NewsLinesComeFromSectionsWithAtLeastTwoValues)
{
    testing_support::TempDir dir;
    const std::string path = dir.str() + "/dynnews.ini";
    WriteText(path, "[一]\r\n1=早盘\r\n2=沪指高开\r\n3=http://127.0.0.1/a.htm\r\n"
                    "[二]\r\n1=只有一个\r\n"
                    "[三]\r\nt=午评\r\nb=成交放大\r\n");
    DynNewsItems items;
    AppendNewsItems(path.c_str(), items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->text, "早盘 沪指高开");
    EXPECT_EQ(items[0]->link, "http://127.0.0.1/a.htm");
    EXPECT_EQ(items[0]->image, DYNNEWS_IMAGE_NEWS);
    EXPECT_EQ(items[1]->text, "午评 成交放大");
    EXPECT_TRUE(items[1]->link.IsEmpty());

    // A file that does not exist adds nothing.
    DynNewsItems none;
    AppendNewsItems((dir.str() + "/missing.ini").c_str(), none);
    EXPECT_TRUE(none.empty());
}

// Each requested column gets an entry in the values at once, holding " -" until a quote arrives.
// The line keeps a pointer to the stock and no copy, so the stock must outlive it.
TEST(DynNewsItemTest, QuoteLinesNameTheirStockAndStartWithoutValues)
{
    CStockInfo stock;
    stock.SetName("浦发银行");
    CPtrArray stocks;
    stocks.Add(&stock);
    DynNewsItems items;
    AppendQuoteItems(stocks, {10047, 10049, 10050}, items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->text, "浦发银行");
    EXPECT_EQ(items[0]->stock, &stock);
    EXPECT_EQ(items[0]->image, DYNNEWS_IMAGE_QUOTE);
    ASSERT_EQ(items[0]->values.size(), 3u);
    EXPECT_EQ(items[0]->values.at(10049), " -");
}

TEST(DynNewsItemTest, PendingAnnouncementsAreTheLastTitledRecordsAndAreWrittenBack)
{
    testing_support::TempDir dir;
    const std::string path = dir.str() + "/当前实时公告.fav";
    {
        std::ofstream file(path, std::ios::binary);
        // Records 0 to 24 are written and the last twenty are 5 to 24. Number 22 has no title: it
        // counts among the twenty but is not loaded, so 19 remain and 公告4 does not move up in its
        // place.
        for (int i = 0; i < 25; ++i) {
            const InfoRecord record = MakeRecord(20261201 + i, i, i == 22 ? "" : ("公告" + std::to_string(i)).c_str());
            file.write(reinterpret_cast<const char*>(&record), sizeof record);
        }
    }
    PendingAnnouncements pending;
    // The last 20 records, the untitled one left out.
    EXPECT_EQ(LoadPendingAnnouncements(path.c_str(), DYNNEWS_NEWEST_ANNOUNCEMENTS, pending), 19);
    EXPECT_EQ(pending.front()->title.Title(), "公告5");
    EXPECT_EQ(pending.back()->title.Title(), "公告24");

    DynNewsItems items;
    AppendAnnouncementItems(pending, items);
    ASSERT_EQ(items.size(), 19u);
    EXPECT_EQ(items[0]->kind, DYNNEWS_KIND_ANNOUNCEMENT);
    EXPECT_EQ(items[0]->link, "news/20261206-5.txt");
    // The line refers to the record owned by the pending list. Emptying that list ends the record,
    // so lines must not be used after the flush below.
    EXPECT_EQ(items[0]->record, pending[0].get());

    // Writes the list back and empties it. The file now holds 19 records instead of 25: the older
    // ones and the untitled one are gone, and loading it again gives the same 19.
    FlushPendingAnnouncements(path.c_str(), pending, true);
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(std::filesystem::file_size(path), 19 * sizeof(InfoRecord));
    EXPECT_EQ(LoadPendingAnnouncements(path.c_str(), DYNNEWS_NEWEST_ANNOUNCEMENTS, pending), 19);
}

// A 0x0502 list answer of the announcements' path key.
std::vector<uint8_t> ListAnswer(const std::vector<InfoRecord>& records)
{
    // The answer carries 256 bytes for each record, the title part alone. Stock and tree line
    // stand once in the header and hold for the whole list. The type is written twice, at byte 0
    // and as an echo at byte 4.
    std::vector<uint8_t> packet(kInfoAnswerData + 256 * records.size(), 0);
    const uint16_t type = 0x0502;
    const uint32_t echoed = 0x0502;
    std::memcpy(packet.data(), &type, 2);
    std::memcpy(packet.data() + 4, &echoed, 4);
    std::memcpy(packet.data() + 8 + 2, "600000", 6);  // the code after its market word
    const std::string line = Utf8ToGbk(std::string(kInfoKeyIntraday) + ";1;实时公告;infopath.ini");
    std::memcpy(packet.data() + kInfoAnswerTreeLine, line.data(), line.size());
    const auto length = static_cast<int32_t>(256 * records.size());
    std::memcpy(packet.data() + kInfoAnswerLength, &length, 4);
    for (size_t i = 0; i < records.size(); ++i)
        std::memcpy(packet.data() + kInfoAnswerData + 256 * i, &records[i].title, 256);
    return packet;
}

TEST(DynNewsItemTest, AListAnswerAppendsTheTwentyNewestTitledRecordsNewestFirst)
{
    testing_support::TempDir dir;
    const std::string path = dir.str() + "/当前实时公告.fav";
    std::vector<InfoRecord> records;
    // Dates repeat every three records, so the newest day has 2, 5, 8 up to 23. With 23 left out
    // for want of a title, 20 and 17 lead the list.
    for (int i = 0; i < 24; ++i)
        records.push_back(MakeRecord(20261201 + i % 3, i, i == 23 ? "" : ("快讯" + std::to_string(i)).c_str()));
    std::vector<uint8_t> packet = ListAnswer(records);
    CommEvent event;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = packet.data();
    event.m_nTotal = event.m_nReceived = static_cast<int32_t>(packet.size());

    PendingAnnouncements pending;
    // An older record is already waiting. Together with the 23 titled ones that makes 24
    // candidates, yet the list ends at 20.
    pending.push_back(std::make_unique<InfoRecord>(MakeRecord(20200101, 1, "旧")));
    ASSERT_TRUE(TakeAnnouncementList(&event, path.c_str(), pending));
    ASSERT_EQ(pending.size(), 20u);
    // Newest first: the third day's records by second key downwards; the
    // untitled record 23 (a third-day one) is skipped.
    EXPECT_EQ(pending[0]->title.Title(), "快讯20");
    EXPECT_EQ(pending[1]->title.Title(), "快讯17");
    for (size_t i = 1; i < pending.size(); ++i) {
        // Date and second key in one number: the key stays below 1000000, so the date decides
        // first. The product is about 20 million million, far beyond 32 bits, hence int64_t.
        const auto key = [](const InfoRecord& r) { return int64_t{r.title.date} * 1000000 + r.title.secondKey; };
        EXPECT_GT(key(*pending[i - 1]), key(*pending[i])) << "at " << i;
    }
    EXPECT_EQ(std::memcmp(pending[0]->stock.m_szCode, "600000", 6), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 20 * sizeof(InfoRecord));

    // Another answer kind leaves everything as it was.
    const uint32_t other = 0x0501;
    // Only the echo at byte 4 changes while the type at byte 0 stays 0x0502, so it is the echo
    // that makes the answer be refused.
    std::memcpy(packet.data() + 4, &other, 4);
    EXPECT_FALSE(TakeAnnouncementList(&event, path.c_str(), pending));
    EXPECT_EQ(pending.size(), 20u);
}

// Offsets run from 1 to the total. 97 + 3 = 100 is still allowed, 98 + 3 = 101 starts again at 1,
// and 3 - 3 = 0 goes to 100 when moving backward. A total of 0 gives 0.
TEST(DynNewsItemTest, TheOffsetWrapsAtBothEnds)
{
    struct Row {
        const char* name;
        int offset, step, total, direction, expected;
    } rows[] = {
        {"forward", 10, 3, 100, DYNNEWS_FORWARD, 13},
        {"forward to the end", 97, 3, 100, DYNNEWS_FORWARD, 100},
        {"forward past the end", 98, 3, 100, DYNNEWS_FORWARD, 1},
        {"backward", 10, 3, 100, DYNNEWS_BACKWARD, 7},
        {"backward below one", 3, 3, 100, DYNNEWS_BACKWARD, 100},
        {"nothing to scroll", 0, 3, 0, DYNNEWS_FORWARD, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AdvanceTickerOffset(row.offset, row.step, row.total, row.direction), row.expected) << row.name;
    // Dragging subtracts the distance and wraps by whole totals: 50 - 80 = -30 becomes 70, and 250
    // - 20 = 230 becomes 30.
    EXPECT_EQ(DragTickerOffset(50, 80, 100), 70);
    EXPECT_EQ(DragTickerOffset(250, 20, 100), 30);
}

// From 450 a strip of 500 has 50 left, which fill the start of the view of 200. The second piece
// takes the remaining 150 from the strip's beginning and is drawn at 50, right behind the first.
TEST(DynNewsItemTest, TheStripsBeginningFollowsItsEnd)
{
    const std::vector<StripPiece> inside = VisibleStripPieces(10, 500, 200);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0].length, 200);
    const std::vector<StripPiece> wrapped = VisibleStripPieces(450, 500, 200);
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(wrapped[0].from, 450);
    EXPECT_EQ(wrapped[0].length, 50);
    EXPECT_EQ(wrapped[1].from, 0);
    EXPECT_EQ(wrapped[1].to, 50);
    EXPECT_EQ(wrapped[1].length, 150);
}

TEST(DynNewsItemTest, AHitFindsTheLineUnderThePointAlsoWhereTheStripWraps)
{
    DynNewsItems items;
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_unique<DynNewsItem>();
        item->rect = CRect(i * 105, 0, i * 105 + 100, 20);  // 100 wide, gap 5
        items.push_back(std::move(item));
    }
    TickerView view;
    // The three items take 3 * 105 = 315. The extra 20 are a stretch without an item before the
    // strip repeats.
    view.total = 315 + 20;
    view.client = CRect(0, 0, 200, 20);
    view.gap = 5;
    view.offset = 0;
    EXPECT_EQ(TickerHitTest(items, view, CPoint(10, 5)), 0);
    // The rectangle reaches to 100, but its last 5 count as gap, so 97 hits nothing.
    EXPECT_EQ(TickerHitTest(items, view, CPoint(97, 5)), -1) << "the gap at an item's far edge";
    view.offset = 250;
    // The offset is added to the point: 250 + 10 = 260 lies in item 2, which begins at 210.
    // Further on, 250 + 100 = 350 is past the total of 335 and wraps to 15, in item 0.
    EXPECT_EQ(TickerHitTest(items, view, CPoint(10, 5)), 2);
    // Past the strip's end the beginning shows again.
    EXPECT_EQ(TickerHitTest(items, view, CPoint(100, 5)), 0);
    EXPECT_EQ(TickerHitTest(items, view, CPoint(10, 30)), -1);
}

// Multi-line: the item whose rectangle (less the gap at its foot) holds the
// point, not the one before it; past the strip's foot its top shows again.
TEST(DynNewsItemTest, AMultiLineHitFindsTheItemUnderThePoint)
{
    DynNewsItems items;
    for (int i = 0; i < 4; ++i) {
        auto item = std::make_unique<DynNewsItem>();
        item->rect = CRect(0, i * 25, 200, i * 25 + 25);  // 20 high, gap 5 at the foot
        items.push_back(std::move(item));
    }
    TickerView view;
    view.multiLine = true;
    view.total = 100;
    view.client = CRect(0, 0, 200, 60);
    // Offset plus y is the place in the strip. 22 lies in the last 5 of item 0's 25, 60 + 5 = 65
    // falls in item 2 (50 to 70), and 60 + 25 = 85 in item 3 (75 to 95).
    struct Row {
        int offset;
        int y;
        int item;
    } rows[] = {
        {0, 5, 0},  {0, 30, 1},  {0, 22, -1},  // the gap
        {60, 5, 2}, {60, 25, 3}, {90, 15, 0},  // wrapped: 105 is 5 of the top
    };
    for (const Row& row : rows) {
        view.offset = row.offset;
        EXPECT_EQ(TickerHitTest(items, view, CPoint(50, row.y)), row.item) << "offset " << row.offset << " y " << row.y;
    }
}

TEST(DynNewsItemTest, QuoteColumnsReadTheirRecordFields)
{
    uint8_t record[304] = {};
    auto put = [&](int offset, int32_t value) { std::memcpy(record + offset, &value, 4); };
    put(192, 10100);   // open
    put(196, 10800);   // high
    put(200, 9900);    // low
    put(204, 10500);   // last
    put(208, 123400);  // total volume
    put(12, 500);      // current volume
    put(216, 10490);   // bid
    put(220, 3000);
    put(260, 1000);
    QuoteInputs in;
    in.record = record;
    in.prevClose = 10000;
    in.priceUnit = 1000;
    in.decimals = 2;
    // Prices are divided by the unit of 1000, and the sign tells whether they lie above or below
    // the previous close of 10000: "-9.90" is a low under it, not a negative price. The change is
    // 10500 - 10000, or 5.00%, and the range (10800 - 9900) / 10000 is 9.00%. Volumes are shown in
    // hundreds. From 3000 and 1000 come 2000 / 4000 = 50.00 and 2000 / 100 = 20.
    struct Row {
        int id;
        const char* text;
    } rows[] = {
        {10049, "+10.50"}, {10048, "+10.10"}, {10054, "-9.90"}, {10050, "+0.50"},
        {10057, "+5.00%"}, {10051, " 1234"},  {10052, " 5"},    {10070, " 9.00%"},
        {10071, "+50.00"}, {10072, "+20"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DynNewsColumnValue(row.id, in), row.text) << row.id;
    // No trade yet: no change.
    put(204, 0);
    EXPECT_EQ(DynNewsColumnValue(10050, in), NoValueText());
    EXPECT_TRUE(DynNewsColumnValue(DYNNEWS_COLUMN_NAME, in).IsEmpty());
}

TEST(DynNewsItemTest, TheQuoteRequestListsTheCodes)
{
    StockCode a{};
    StockCode b{};
    std::memcpy(a.m_szCode, "600000", 6);
    std::memcpy(b.m_szCode, "000001", 6);
    const std::vector<uint8_t> packet = BuildTickerQuoteRequest({a, b}, 0x37, 0x11223344);
    // The size is 28 bytes plus 8 for each stock, a two-byte market word and six digits: 44 for
    // two, 52 for three. An empty list gives an empty packet, so there is nothing to send.
    ASSERT_EQ(packet.size(), 28u + 16u);
    uint16_t type = 0;
    uint16_t count = 0;
    uint32_t owner = 0;
    std::memcpy(&type, packet.data(), 2);
    std::memcpy(&owner, packet.data() + 4, 4);
    std::memcpy(&count, packet.data() + 16, 2);
    EXPECT_EQ(type, 0x0A03);
    EXPECT_EQ(packet[2], 0x37);
    EXPECT_EQ(owner, 0x11223344u);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::memcmp(packet.data() + 28 + 2, "000001", 6), 0);
    EXPECT_EQ(BuildTickerQuoteRequest({a, b, a}, 1, 1).size(), 52u) << "three stocks";
    EXPECT_TRUE(BuildTickerQuoteRequest({}, 1, 1).empty());
}

}  // namespace

namespace {

TEST(DynNewsItemTest, AQuoteAnswerIsWalkedRecordByRecordByItsMarketsLength)
{
    // A share (192 + 112 bytes), an index (192 + 80), then a record of an
    // unknown market, which ends the walk.
    struct Record {
        uint16_t market;
        const char* code;
        int length;
    } records[] = {{0x1101, "600000", 304}, {0x1100, "000001", 272}, {0x0000, "999999", 304}};
    // The header takes 20 bytes with the count at 16, and the records follow without gaps. They
    // differ in length, so each one can be found only by adding up the lengths before it.
    std::vector<uint8_t> packet(20, 0);
    const uint16_t type = 0x0A03;
    const int16_t count = 3;
    std::memcpy(packet.data(), &type, 2);
    std::memcpy(packet.data() + 16, &count, 2);
    for (const Record& r : records) {
        std::vector<uint8_t> record(static_cast<size_t>(r.length), 0);
        std::memcpy(record.data(), &r.market, 2);
        std::memcpy(record.data() + 2, r.code, 6);
        // The same value at byte 204 of each record. The callback reads it back, which fails if
        // the walk steps by a wrong length and lands beside the second record's start.
        const int32_t last = 1234;
        std::memcpy(record.data() + 204, &last, 4);
        packet.insert(packet.end(), record.begin(), record.end());
    }
    std::vector<std::string> seen;
    const int walked = ForEachTickerQuote(packet.data(), static_cast<int>(packet.size()),
                                          [&](const StockCode& code, const uint8_t* record) {
                                              int32_t last = 0;
                                              std::memcpy(&last, record + 204, 4);
                                              EXPECT_EQ(last, 1234) << code.GetCode();
                                              seen.emplace_back(code.GetCode().GetString());
                                          });
    // The header announces 3, but the result counts only the records handed to the callback.
    EXPECT_EQ(walked, 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"600000", "000001"}));
    // Cut inside the second record: only the first is read.
    EXPECT_EQ(ForEachTickerQuote(packet.data(), 20 + 304 + 100, nullptr), 1);
}

}  // namespace
