// Answers whose counts or records run past the bytes received, fed to the
// right-side tables with their real lengths: each table keeps what it showed,
// and the readers that judge a count name the dropped answer in the run log.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "platform/base/PathMap.h"
#include "draw/tables/DrawRPriceTable.h"
#include "draw/tables/DrawRStockBasicInfo.h"
#include "draw/tables/DrawRStockTitle.h"
#include "draw/tables/DrawRTickTable.h"
#include "tests/draw/tables/TableFixture.h"

namespace {

using namespace tables_test;

// Builds packets by hand, some whole and some cut or miscounted, and checks what four table
// classes make of them. In the first test an object is brought up with a good answer and its state
// taken as one string, which the bad packet must leave unchanged. The second test gives one push
// to a fresh tick table and a fresh price table and compares what they took. The run log is a file
// shared by the cases, so it is deleted before a packet under test goes in and read back
// afterwards.
constexpr int kMargins[4] = {60, 30, 30, 40};

// A log file that does not exist reads as an empty string, because the stream simply fails to
// open. Cases that write no line depend on this, since the file is removed before each of them.
std::string RunLog()
{
    std::ifstream in(ToNativePath(GetRunLogPath().GetString()), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A trade list (0x0601 and its relatives: count at 16, 24-byte trades from 20).
std::vector<uint8_t> Trades(uint16_t type, const StockCode& code, int count, int32_t claimed)
{
    // The buffer is sized by count while the header carries claimed, so the two can disagree: a
    // count of 1 gives 20 + 24 = 44 bytes whatever claimed says.
    std::vector<uint8_t> p = Answer(type, NextRequestSerial(1), code, 20 + 24 * static_cast<size_t>(count));
    Put32(p, 16, static_cast<uint32_t>(claimed));
    for (int i = 0; i < count; ++i) {
        const size_t at = 20 + 24 * static_cast<size_t>(i);
        Put16(p, at, static_cast<uint16_t>(i));
        PutI32(p, at + 4, 1000 + i);
        Put32(p, at + 8, 1000u * static_cast<uint32_t>(i + 1));
        PutI32(p, at + 12, 999);
        PutI32(p, at + 16, 1001);
    }
    return p;
}

// A quote answer of one 600000 record with a price and its markers.
std::vector<uint8_t> Quote(uint16_t type, const StockCode& code, int32_t price)
{
    // The whole packet is 20 + 192 + 112 = 324 bytes. The price lands at 20 + 192 + 12 = 224 and
    // the marker at 20 + 8 + 20 = 48, so a cut at 212 keeps the marker and loses the price.
    QuoteRecord r;
    r.code = code;
    r.block.assign(112, 0);
    PutI32(r.block, 12, price);
    Put32(r.block, 16, 5000);
    r.trade[20] = 'A';
    std::vector<uint8_t> p = QuoteAnswer(type, type == 0x0A01 ? 0 : NextRequestSerial(1), {r});
    return p;
}

// A 0x0301 answer (the fund-flow record, then the stock block at 200 and the
// markers at 196) of the given length.
std::vector<uint8_t> Summary(const StockCode& code, size_t length)
{
    // Answer writes the code into bytes 8 to 15, so the buffer starts with at least 16 bytes and
    // is brought to the wanted length only at the end.
    std::vector<uint8_t> p = Answer(0x0301, NextRequestSerial(1), code, std::max<size_t>(length, 16));
    if (length >= 200)
        std::memcpy(p.data() + 196, "BCDE", 4);
    // The price goes in only when the whole 112-byte block fits. A length of 312 has it at 212; a
    // length of 250 has the markers but just 50 bytes of the block.
    if (length >= 200 + 112)
        PutI32(p, 200 + 12, 1077);
    p.resize(length);
    return p;
}

// Gives each test a newly installed market of one index and one stock. The stock pointer is
// borrowed from the market table, so it must not be used once TearDown has freed the markets.
class TruncatedAnswersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseTestDataRoot();
        CreateFolderPath(GetFolderPath(FOLDER_SETTING), TRUE);
        GetPublicData()->InitDefaults();
        InstallMarket({{0x1100, "000001", "上证指数", 300000}, {0x1101, "600000", "浦发银行", 1000}});
        stock = FindStock(0x1101, "600000");
        // A fatal failure in SetUp keeps the test body from running, so the tests use stock
        // without a null check of their own.
        ASSERT_NE(stock, nullptr);
    }
    void TearDown() override { FreeAllMarkets(); }

    CStockInfo* stock = nullptr;
    RECT rect{0, 0, 300, 320};
};

// Every cell's text, as the table would paint it.
std::string Cells(const CDrawRTable& table)
{
    // The bar after each cell keeps texts apart, so a text that moves to another cell changes the
    // result. A table of blank cells gives nothing but bars, which the first test looks for.
    std::string all;
    for (int i = 0; i < table.GetCellCount(); ++i) {
        CString text;
        table.GetCellText(i, &text);
        all += text.GetString();
        all += '|';
    }
    return all;
}

// Runs one table of cases over four classes through their common base. Good answers go in by
// OnAnswer on the concrete class, the bad ones by OnUpdate on the base with the length as last
// argument.
TEST_F(TruncatedAnswersTest, EachTableKeepsWhatItShowedAndCountsBeyondThePacketAreLogged)
{
    struct Reader {
        const char* label;
        // Makes the object, shows a good answer; the object and its state.
        std::function<std::unique_ptr<CQKBase>(CStockInfo*)> make;
        // Only this string is compared before and after, so a change it does not render would go
        // unnoticed.
        std::function<std::string(CQKBase*)> state;
        std::function<std::vector<uint8_t>(const StockCode&)> bad;
        const char* logged;  // null: dropped without a line
    };
    // The good answer holds three trades and says three. Its buffer ends with the lambda, while
    // the table lives on into the checks.
    auto tickTable = [this](CStockInfo* s) {
        auto table = std::make_unique<CDrawRTickTable>(&rect);
        table->SetMode(nullptr, 0);
        table->UpdateCells(s, 1, nullptr);
        const auto good = Trades(0x0601, s->m_code, 3, 3);
        table->OnAnswer(good.data(), static_cast<int>(good.size()));
        return std::unique_ptr<CQKBase>(std::move(table));
    };
    // The downcast is unchecked: a row must pair a state reader with a make that builds that
    // class.
    auto tableCells = [](CQKBase* o) { return Cells(*static_cast<CDrawRTable*>(o)); };
    auto basicInfo = [this](CStockInfo* s) {
        auto table = std::make_unique<CDrawRStockBasicInfo>(&rect, 0);
        table->InitRows(nullptr);
        table->UpdateCells(s, 1, nullptr);
        const auto good = Quote(0x0201, s->m_code, 1050);
        table->OnAnswer(good.data(), static_cast<int>(good.size()));
        return std::unique_ptr<CQKBase>(std::move(table));
    };
    // Starts from a 312-byte summary, the shortest one with a complete stock block, whose markers
    // are BCDE.
    auto title = [this](CStockInfo* s) {
        auto table = std::make_unique<CDrawRStockTitle>(&rect);
        table->UpdateCells(s, 1, nullptr);
        const auto good = Summary(s->m_code, 200 + 112);
        table->OnAnswer(good.data(), static_cast<int>(good.size()));
        return std::unique_ptr<CQKBase>(std::move(table));
    };
    auto priceTable = [this](CStockInfo* s) {
        auto chart = std::make_unique<CDrawRPriceTable>(&rect, kMargins);
        chart->SetStock(s, 0, nullptr);
        const auto good = Trades(0x0601, s->m_code, 3, 3);
        chart->OnAnswer(good.data(), static_cast<int>(good.size()));
        return std::unique_ptr<CQKBase>(std::move(chart));
    };
    // With no levels the string is empty, which the check on the good answer rejects.
    auto levels = [](CQKBase* o) {
        std::string all;
        for (const PriceLevel& l : static_cast<CDrawRPriceTable*>(o)->GetLevels())
            all += std::to_string(l.price) + ":" + std::to_string(l.buyVolume) + "/" + std::to_string(l.sellVolume) + " ";
        return all;
    };
    // Starts from the bare 20-byte header and grows it with zeros to 156 + 120 = 276 bytes. Thirty
    // trades would need 156 + 720 = 876.
    auto cutSummary = [](const StockCode& c) {
        auto p = Trades(0x0305, c, 0, 0);
        p.resize(156 + 24 * 5);
        Put32(p, 152, 30);  // thirty trades claimed, five came
        return p;
    };
    const Reader readers[] = {
        {"tick table, count 1,280,068,684 in 44 bytes", tickTable, tableCells,
         [](const StockCode& c) { return Trades(0x0601, c, 1, 1280068684); }, "trade count beyond the packet"},
        {"tick table, 0x0603 count one past the trades", tickTable, tableCells,
         [](const StockCode& c) { return Trades(0x0603, c, 4, 5); }, "trade count beyond the packet"},
        {"tick table, summary cut short", tickTable, tableCells, cutSummary, "trade count beyond the packet"},
        {"tick table, negative count", tickTable, tableCells,
         [](const StockCode& c) { return Trades(0x0601, c, 2, -1); }, "trade count beyond the packet"},
        {"price table, 118 bytes whose count says 1,072", priceTable, levels,
         [](const StockCode& c) {
             // Four trades make 116 bytes, and the resize adds two stray ones. The claimed 1072
             // trades would need 20 + 25728 bytes.
             auto p = Trades(0x0601, c, 4, 1072);
             p.resize(118);
             return p;
         },
         "trade count beyond the packet"},
        {"basic info, 44-byte 0x0301", basicInfo, tableCells, [](const StockCode& c) { return Summary(c, 44); },
         "fund-flow record beyond the packet"},
        {"basic info, 0x0301 without its stock block", basicInfo, tableCells,
         [](const StockCode& c) { return Summary(c, 250); }, "quote block beyond the packet"},
        {"basic info, 0x0201 cut inside its record", basicInfo, tableCells,
         [](const StockCode& c) {
             // The cut at 230 leaves 18 bytes of the block, enough for the price at 224. A reader
             // that took it would show 1200 in place of 1050.
             auto p = Quote(0x0201, c, 1200);
             p.resize(230);
             return p;
         },
         "quote block beyond the packet"},
        {"title, 0x0301 ending inside its markers", title, [](CQKBase* o) {
             return std::string(static_cast<CDrawRStockTitle*>(o)->GetMarkers());
         },
         [](const StockCode& c) {
             // Cut at 198, only W and X arrive. Markers that differ from BCDE make even a partial
             // copy visible.
             auto p = Summary(c, 200 + 112);
             std::memcpy(p.data() + 196, "WXYZ", 4);
             p.resize(198);
             return p;
         },
         nullptr},
        {"title, pushed record of only its common part", title, [](CQKBase* o) {
             return std::string(static_cast<CDrawRStockTitle*>(o)->GetMarkers());
         },
         [](const StockCode& c) {
             // Ends after the 192-byte common part, so the marker A is present but the block is
             // missing altogether.
             auto p = Quote(0x0A01, c, 1200);
             p.resize(20 + 192);
             return p;
         },
         nullptr},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.label);
        std::unique_ptr<CQKBase> object = r.make(stock);
        const std::string shown = r.state(object.get());
        // Without this check the comparisons below could pass on a table that never showed
        // anything.
        ASSERT_FALSE(shown.empty() || shown.find_first_not_of('|') == std::string::npos) << "the good answer showed nothing";
        ::remove(ToNativePath(GetRunLogPath().GetString()).c_str());
        // Exactly the bytes received: a reader that reads on runs off the buffer.
        const std::vector<uint8_t> bad = r.bad(stock->m_code);
        object->OnUpdate(const_cast<uint8_t*>(bad.data()), nullptr, static_cast<int>(bad.size()));
        EXPECT_EQ(r.state(object.get()), shown);
        const std::string log = RunLog();
        // For a null entry the log is left unchecked, so a line there would not fail the case.
        if (r.logged) {
            EXPECT_NE(log.find("dropped answer"), std::string::npos) << log;
            EXPECT_NE(log.find(r.logged), std::string::npos) << log;
        }
        // Without a length nothing is read at all.
        object->OnUpdate(const_cast<uint8_t*>(bad.data()), nullptr, -1);
        EXPECT_EQ(r.state(object.get()), shown);
    }
}

// A 0x0A06 push of trade entries: each a 32-byte head (the code, its trade
// count at 28) and its 24-byte trades; claimed overrides the count written.
struct PushEntry {
    StockCode code;
    int trades;
    // A negative value means the true count is written, so this builder cannot produce a negative
    // count.
    int32_t claimed = -1;
};
std::vector<uint8_t> PushedTrades(const StockCode& header, const std::vector<PushEntry>& entries)
{
    size_t size = 20;
    for (const PushEntry& e : entries)
        size += 32 + 24 * static_cast<size_t>(e.trades);
    std::vector<uint8_t> p = Answer(0x0A06, 0, header, size);
    Put32(p, 16, static_cast<uint32_t>(entries.size()));
    size_t at = 20;
    for (const PushEntry& e : entries) {
        PutCode(p, at, e.code);
        PutI32(p, at + 28, e.claimed >= 0 ? e.claimed : e.trades);
        for (int i = 0; i < e.trades; ++i) {
            const size_t t = at + 32 + 24 * static_cast<size_t>(i);
            Put16(p, t, static_cast<uint16_t>(600 + i));
            PutI32(p, t + 4, 1000 + i);
            Put32(p, t + 8, 1000u * static_cast<uint32_t>(i + 1));
            PutI32(p, t + 12, 999);
            PutI32(p, t + 16, 1001);
        }
        // The step follows the trades really present, not the claimed count, so an overstated
        // entry still has its successor right behind it.
        at += 32 + 24 * static_cast<size_t>(e.trades);
    }
    return p;
}

// Both tables walk the push's entries to their stock's; the price table takes
// an entry of the stock with no trades as the end, the tick table passes it
// by; a count past the packet before the stock's entry drops the push.
TEST_F(TruncatedAnswersTest, PushedTradesAreFoundByTheirStocksEntry)
{
    const StockCode own = stock->m_code;
    const StockCode other = FindStock(0x1100, "000001")->m_code;
    struct Case {
        const char* label;
        std::vector<PushEntry> entries;
        int tickRows;
        bool priceLevels;
        bool logged;
    };
    // In the fourth case the first entry claims 1000 trades, 24000 bytes, in a push of 156, so the
    // stock's own entry cannot be reached. In the last, 100 bytes came where three trades need
    // 124.
    const Case cases[] = {
        {"another stock's entry first", {{other, 2}, {own, 3}}, 3, true, false},
        {"the stock's empty entry, then one with trades", {{own, 0}, {own, 2}}, 2, false, false},
        {"no entry of the stock", {{other, 2}}, 0, false, false},
        {"an earlier count past the packet", {{other, 1, 1000}, {own, 2}}, 0, false, true},
        {"the stock's count past the packet", {{own, 2, 3}}, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> push = PushedTrades(own, c.entries);
        // Both tables are new in each case and get no good answer first, so zero rows or no levels
        // means that nothing was taken from the push.
        CDrawRTickTable ticks(&rect);
        ticks.SetMode(nullptr, 0);
        ticks.UpdateCells(stock, 1, nullptr);
        CDrawRPriceTable prices(&rect, kMargins);
        prices.SetStock(stock, 0, nullptr);
        ::remove(ToNativePath(GetRunLogPath().GetString()).c_str());
        ticks.OnUpdate(const_cast<uint8_t*>(push.data()), nullptr, static_cast<int>(push.size()));
        prices.OnUpdate(const_cast<uint8_t*>(push.data()), nullptr, static_cast<int>(push.size()));
        EXPECT_EQ(ticks.GetRowCount(), c.tickRows);
        EXPECT_EQ(!prices.GetLevels().empty(), c.priceLevels);
        const std::string log = RunLog();
        // The comparison works both ways: a line in a case that should log nothing fails too. Both
        // tables have run by now, so the line is not tied to either one.
        EXPECT_EQ(log.find("trade count beyond the packet") != std::string::npos, c.logged) << log;
    }
}

}  // namespace
