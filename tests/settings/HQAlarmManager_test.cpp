// The quote alarm's engine on quote answers built as the server sends them:
// the reasons each condition gives and their order, the records it keeps,
// the settings file it writes and reads back, and damaged input.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "platform/base/PathMap.h"
#include "settings/alarm/HQAlarmManager.h"
#include "tests/grid/GridTestSupport.h"

namespace {

// Builds quote answers byte by byte, runs them through a CHQAlarmManager and compares the records,
// return counts and file bytes that come out. Answer turns Quote values into a packet, Watch puts
// a stock with its break prices into an engine, and CheckQuotePacket then gives the number of new
// records. The engines lean on shared state outside themselves: the installed stocks, the market's
// sessions and the values behind AlarmShowListFlag and AlarmRunningState. The fixture sets that
// state before each test, so a test has to change it before its packet is checked or its file is
// loaded.
constexpr uint16_t kShanghaiA = 0x1101;

StockCode Code(const char* code)
{
    StockCode c;
    c.Set(kShanghaiA, code);
    return c;
}

// One Shanghai stock record of a quote answer (common part + 112-byte part).
struct Quote {
    StockCode code = Code("600000");
    // Counts from the session's start: 5 minutes after 570 (09:30) is the 09:35 that a record is
    // expected to show.
    uint16_t minute = 5;
    uint32_t current = 0;  // shares of the latest trade
    int32_t open = 0, low = 0, last = 0;
    uint32_t total = 0;
    float amount = 0.0f;
    int32_t bid = 0, ask = 0;  // first level volumes
    int32_t perHand = 0;
};

// Does not grow the buffer, so at + size must already lie within p. The bytes go in as the machine
// holds them.
void Put(std::vector<uint8_t>& p, size_t at, const void* value, size_t size)
{
    std::memcpy(p.data() + at, value, size);
}

// Lays out a 20-byte head, with the type at 0 and the record count at 16, then 304 bytes a record.
// Two quotes make 20 + 2 * 304 = 628 bytes. The buffer starts as zeros, so a field that Quote does
// not name reads as 0.
std::vector<uint8_t> Answer(const std::vector<Quote>& quotes, uint16_t type = 0x0201)
{
    std::vector<uint8_t> p(20 + quotes.size() * (192 + 112), 0);
    Put(p, 0, &type, 2);
    const auto count = static_cast<int32_t>(quotes.size());
    Put(p, 16, &count, 4);
    size_t at = 20;
    for (const Quote& q : quotes) {
        // The object's first 8 bytes are copied as they lie in memory, so StockCode's own layout
        // has to match the record's.
        Put(p, at, &q.code, 8);
        Put(p, at + 8, &q.minute, 2);
        Put(p, at + 12, &q.current, 4);
        // Offsets from 192 on belong to the 112-byte part: the last price at 204 is its byte 12,
        // and perHand at 296 is its byte 104.
        Put(p, at + 192, &q.open, 4);
        Put(p, at + 200, &q.low, 4);
        Put(p, at + 204, &q.last, 4);
        Put(p, at + 208, &q.total, 4);
        Put(p, at + 212, &q.amount, 4);
        Put(p, at + 220, &q.bid, 4);
        Put(p, at + 260, &q.ask, 4);
        Put(p, at + 296, &q.perHand, 4);
        at += 192 + 112;
    }
    return p;
}

std::string ReadBytes(const CString& path)
{
    // Binary mode keeps line-end translation away from the bytes, since the tests compare exact
    // sizes and offsets. A file that cannot be opened reads as an empty string.
    std::ifstream in(ToNativePath(path.GetString()), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const CString& path, const std::string& bytes)
{
    // The unnamed stream is closed at the end of the statement, so the bytes are in the file
    // before the caller opens it. Earlier content is replaced.
    std::ofstream(ToNativePath(path.GetString()), std::ios::binary) << bytes;
}

class HQAlarmManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 600000 and 600001 at a previous close of 10.000 yuan, 09:30-11:30
        // and 13:00-15:00, a five-day volume of 1,000,000 shares.
        for (const CStockInfo* stock : grid_test::InstallMarketStocks(2, 10000))
            const_cast<CStockInfo*>(stock)->m_nAvgVolume5 = 1000000;
        SubMarketInfo* sub = GetSubMarketInfo(kShanghaiA);
        // Sessions are minutes since midnight: 570 is 9 * 60 + 30 and 900 is 15:00. The two spans
        // of 120 minutes add up to the 240 of m_nLastMinute.
        sub->m_sessions[0] = {570, 690};
        sub->m_sessions[1] = {780, 900};
        sub->m_nLastMinute = 240;
        // Both values outlive an engine, so they are put back here. Otherwise a flag loaded by one
        // test would show up in the next.
        AlarmShowListFlag() = 0;
        AlarmRunningState() = -1;
    }
    void TearDown() override
    {
        FreeAllMarkets();
        AlarmRunningState() = -1;
    }

    // An engine of no file, watching 600000 with break prices up and down.
    static void Watch(CHQAlarmManager& engine, double up, double down, const char* code = "600000")
    {
        // A close of 10.0 with a 0.05 share gives breaks of 10.5 and 9.5, which the two setters
        // below replace. A price of 0 leaves that break unset.
        auto stock = std::make_unique<HQAlarmStock>(Code(code), -1, 10.0, 0.05);
        stock->SetUpBreak(up);
        stock->SetDownBreak(down);
        engine.stocks.push_back(std::move(stock));
    }
    // Gives the newest record's reasons, or an empty text when nothing fired, so a case that
    // expects no alarm can be compared like the others.
    static CString Reasons(CHQAlarmManager& engine)
    {
        return engine.GetRecords().empty() ? CString() : engine.GetRecords().back()->reason;
    }
};

TEST_F(HQAlarmManagerTest, EachConditionGivesItsReasonAndSeveralFollowTheFixedOrder)
{
    // A 100,000-share trade at 11.00 on a day of 10,000,000 shares: past the
    // up-break, 110 (10,000 yuan) over the big-order limit, a volume ratio
    // of 40,166, 10% up, a new high.
    Quote big;
    big.last = 11000;
    big.current = 100000;
    big.total = 10000000;
    struct Case {
        const char* name;
        int32_t mask;
        double up, down;
        Quote quote;
        const char* reasons;
    };
    // Its last price of 0 lies under the down-break of 9.5, yet no case expects a down-break from
    // it: a zero price means no trade.
    Quote flat;  // all zero: no trade yet
    Quote falling;
    falling.last = 9000;
    Quote book;
    book.last = 10000;
    // The difference is 90,000 shares, and the usual ratio (bid - ask) / (bid + ask) is 90,000 /
    // 110,000, about 81.8%.
    book.bid = 100000;
    book.ask = 10000;
    Quote edge = book;  // a server's volumes whose sum passes the int's end
    // The sum is 2147483648, one more than int32_t holds, so the ratio needs a wider type to come
    // out at all.
    edge.bid = INT32_MAX;
    edge.ask = 1;
    const Case cases[] = {
        {"combined", kDefaultAlarmMask & ~alarm_bits::kBigOrderShare, 10.5, 0, big,
         "冲破上破价预警|大笔限值预警|单笔升跌预警|量比预警|涨幅预警|创新高预警"},
        {"big-order share alone", alarm_bits::kBigOrderShare, 0, 0, big, "大笔份额预警"},
        {"limit stop on an all-zero record", kDefaultAlarmMask | alarm_bits::kLimitStop, 10.5, 9.5, flat, "停板预警"},
        {"no trade yet, limit stop off", kDefaultAlarmMask, 10.5, 9.5, flat, ""},
        {"fall, down-break and new low", kDefaultAlarmMask, 10.5, 9.5, falling, "冲破下破价预警|跌幅预警|创新低预警"},
        {"order difference and ratio", alarm_bits::kOrderDifference | alarm_bits::kOrderRatio, 0, 0, book,
         "委差预警|委比预警"},
        {"volumes at the int's end", alarm_bits::kOrderDifference | alarm_bits::kOrderRatio, 0, 0, edge,
         "委差预警|委比预警"},
        {"unset break prices never fire", alarm_bits::kNewHigh, 0, 0, big, "创新高预警"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh engine for each case: records and a stock's highest and lowest price carry over
        // from packet to packet and would change the next case's reasons.
        CHQAlarmManager engine{CString()};
        engine.mask = c.mask;
        Watch(engine, c.up, c.down);
        // Both temporary packets live until the call returns, so the pointer into the first one
        // stays valid. The second has the same size.
        engine.CheckQuotePacket(Answer({c.quote}).data(), Answer({c.quote}).size());
        EXPECT_STREQ(Reasons(engine).GetString(), c.reasons);
    }
}

TEST_F(HQAlarmManagerTest, ARecordCarriesTimePriceAndHandsAndAnEqualQuoteIsListedOnce)
{
    // The braces matter: with round brackets the line would declare a function instead of an
    // engine.
    CHQAlarmManager engine{CString()};
    // Break prices do not depend on the mask. With every bit off, 10.8 against an up-break of 10.5
    // still gives a record.
    engine.mask = 0;
    Watch(engine, 10.5, 0);
    Quote q;
    q.last = 10800;
    // With 100 shares a hand these are the 25 hands expected below.
    q.current = 2500;
    q.perHand = -3;  // read as 100
    const std::vector<uint8_t> packet = Answer({q});
    EXPECT_EQ(engine.CheckQuotePacket(packet.data(), packet.size()), 1);
    EXPECT_EQ(engine.CheckQuotePacket(packet.data(), packet.size()), 0) << "the same quote again";
    ASSERT_EQ(engine.GetRecords().size(), 1u);
    const HQAlarmRecord& record = *engine.GetRecords()[0];
    EXPECT_STREQ(record.GetTimeText().GetString(), "09:35");
    EXPECT_EQ(record.time, 935);
    EXPECT_DOUBLE_EQ(record.price, 10.8);
    EXPECT_EQ(record.hands, 25);
    EXPECT_STREQ(record.GetCodeText().GetString(), "600000");
    EXPECT_STREQ(record.GetStockName().GetString(), "股票0");
    q.current = 3000;  // another trade in the same minute
    const std::vector<uint8_t> second = Answer({q});
    // Time and price are the same as before, but the differing trade volume is enough to make this
    // a new record.
    EXPECT_EQ(engine.CheckQuotePacket(second.data(), second.size()), 1);
    EXPECT_EQ(engine.GetRecords().size(), 2u);
}

TEST_F(HQAlarmManagerTest, OnlyWatchedStocksFireAndTheLastVolumeIsKept)
{
    CHQAlarmManager engine{CString()};
    Watch(engine, 10.5, 0, "600001");
    Quote q;
    q.last = 11000;
    q.total = 777;
    Quote other = q;
    other.code = Code("600001");
    // The unwatched 600000 comes first, so the walk has to step over its record to reach the
    // watched one.
    const std::vector<uint8_t> packet = Answer({q, other});
    EXPECT_EQ(engine.CheckQuotePacket(packet.data(), packet.size()), 1);
    ASSERT_EQ(engine.GetRecords().size(), 1u);
    EXPECT_STREQ(engine.GetRecords()[0]->GetCodeText().GetString(), "600001");
    EXPECT_EQ(engine.GetStock(Code("600001"))->lastTotalVolume, 777);
}

TEST_F(HQAlarmManagerTest, APreviousCloseOfZeroGivesNoRiseOrFall)
{
    const StockCode code = Code("600000");
    // Changes the installed stock itself. Watch still passes 10.0 as the close, and measured from
    // that a last price of 12.00 would be a 20% rise, so a count of 0 shows that the stock's own
    // zero is what counts.
    FindStockByCode(&code, FALSE)->m_nRefPrice = 0;
    CHQAlarmManager engine{CString()};
    engine.mask = alarm_bits::kRise | alarm_bits::kFall;
    Watch(engine, 0, 0);
    Quote q;
    q.last = 12000;
    const std::vector<uint8_t> packet = Answer({q});
    EXPECT_EQ(engine.CheckQuotePacket(packet.data(), packet.size()), 0);
}

TEST_F(HQAlarmManagerTest, ANewStockStartsItsHighAndLowInTheMarketsPriceUnit)
{
    // Must be set before the stock is built, because the constructor turns 10.0 into 10.0 * 100 =
    // 1000. With the usual unit it would be 10000.
    GetSubMarketInfo(kShanghaiA)->m_nPriceUnit = 100;
    const HQAlarmStock stock(Code("600000"), -1, 10.0, 0.05);
    EXPECT_EQ(stock.highest, 1000);
    EXPECT_EQ(stock.lowest, 1000);
    EXPECT_DOUBLE_EQ(stock.upBreak, 10.5);
    EXPECT_DOUBLE_EQ(stock.downBreak, 9.5);
    // And a quote at the previous close is no new high there.
    CHQAlarmManager engine{CString()};
    engine.mask = alarm_bits::kNewHigh | alarm_bits::kNewLow;
    engine.stocks.push_back(std::make_unique<HQAlarmStock>(stock));
    Quote q;
    q.last = 1000;
    const std::vector<uint8_t> packet = Answer({q});
    // A price equal to the high and low passes neither. Had they started at 10000, the quote's
    // 1000 would count as a new low.
    EXPECT_EQ(engine.CheckQuotePacket(packet.data(), packet.size()), 0);
}

TEST_F(HQAlarmManagerTest, TheWalkStaysInsideTheAnswerAndStopsAtAnUnknownMarket)
{
    CHQAlarmManager engine{CString()};
    engine.mask = 0;
    Watch(engine, 10.5, 0);
    Quote q;
    q.last = 11000;
    std::vector<uint8_t> packet = Answer({q});
    const int32_t claimed = 50;  // more records than the answer holds
    std::memcpy(packet.data() + 16, &claimed, 4);
    // The count in the head is not trusted: after one record no bytes are left for another, and
    // the walk ends there.
    EXPECT_EQ(engine.CheckQuotePacket(packet.data(), packet.size()), 1);
    // A record needs 304 bytes after the head, and here only 303 remain.
    EXPECT_EQ(engine.CheckQuotePacket(packet.data(), packet.size() - 1), 0) << "a cut record is not read";
    // Takes out the record of q made above, so that it cannot be the reason for the 0 of the next
    // packet.
    engine.ClearRecords();
    Quote unknown = q;
    unknown.code.m_wMarket = 0x3101;  // no record layout: the next cannot be found
    const std::vector<uint8_t> mixed = Answer({unknown, q});
    EXPECT_EQ(engine.CheckQuotePacket(mixed.data(), mixed.size()), 0);
    EXPECT_EQ(engine.CheckQuotePacket(nullptr, 0), 0);
}

TEST_F(HQAlarmManagerTest, TheSettingsFileHoldsItsFieldsInOrderAndReadsBack)
{
    const CString path = GetFolderPath(FOLDER_SETTING) + "HqAlarmTest.Dat";
    {
        CHQAlarmManager engine{CString()};
        engine.mask = 0x7FF;
        engine.thresholds[kThresholdRise] = 3.5;
        Watch(engine, 10.5, 9.5);
        AlarmShowListFlag() = 1;
        ASSERT_EQ(engine.Save(path), 1);
    }
    const std::string bytes = ReadBytes(path);
    // Eight thresholds take 64 bytes, the three head integers 12, the one stock 37 and the flag 4,
    // together 117. The offsets below follow from this: the stock starts at 76 and its market at
    // 76 + 7 = 83.
    ASSERT_EQ(bytes.size(), 8u * 8 + 12 + (1 + 6 + 2 + 16 + 12) + 4);
    double rise;
    std::memcpy(&rise, bytes.data(), 8);
    EXPECT_DOUBLE_EQ(rise, 3.5);
    int32_t head[3];
    std::memcpy(head, bytes.data() + 64, 12);
    EXPECT_EQ(head[0], 1) << "stock count";
    EXPECT_EQ(head[1], 0x7FF) << "mask";
    EXPECT_EQ(head[2], 0) << "reserved";
    // The length byte stands in a literal of its own because a hex escape takes in all hex digits
    // that follow it, here those of the code.
    EXPECT_EQ(bytes.substr(76, 7), std::string("\x06" "600000"));
    uint16_t market;
    std::memcpy(&market, bytes.data() + 83, 2);
    EXPECT_EQ(market, kShanghaiA);
    // The flag is a four-byte integer with its low byte first, so a 1 is stored as 01 00 00 00.
    EXPECT_EQ(bytes.back(), '\0');
    EXPECT_EQ(bytes[bytes.size() - 4], '\x01') << "show-list flag";

    // Cleared so that the 1 checked at the end can only come from the file, which the constructor
    // below loads.
    AlarmShowListFlag() = 0;
    CHQAlarmManager loaded{path};
    ASSERT_EQ(loaded.stocks.size(), 1u);
    EXPECT_EQ(loaded.stocks[0]->code, Code("600000"));
    EXPECT_DOUBLE_EQ(loaded.stocks[0]->upBreak, 10.5);
    EXPECT_DOUBLE_EQ(loaded.stocks[0]->downBreak, 9.5);
    EXPECT_EQ(loaded.stocks[0]->highest, 10000);
    EXPECT_EQ(loaded.mask, 0x7FF);
    EXPECT_DOUBLE_EQ(loaded.thresholds[kThresholdRise], 3.5);
    EXPECT_EQ(AlarmShowListFlag(), 1);
}

TEST_F(HQAlarmManagerTest, ADamagedFileIsKeptAndNotWrittenOverOnTheWayOut)
{
    const CString path = GetFolderPath(FOLDER_SETTING) + "HqAlarmTest.Dat";
    {
        CHQAlarmManager engine{CString()};
        engine.thresholds[kThresholdFall] = 7.0;
        Watch(engine, 10.5, 9.5);
        ASSERT_EQ(engine.Save(path), 1);
    }
    const std::string cut = ReadBytes(path).substr(0, 64);  // the thresholds only
    WriteBytes(path, cut);
    {
        // The engine knows the damaged file's path and leaves this scope before the bytes are
        // compared, so its destructor is part of what is tested.
        CHQAlarmManager engine{path};
        EXPECT_DOUBLE_EQ(engine.thresholds[kThresholdFall], 7.0) << "what was read stays";
        EXPECT_TRUE(engine.stocks.empty());
        EXPECT_EQ(engine.Load(path), 0);
    }
    EXPECT_EQ(ReadBytes(path), cut) << "the damaged file is still there as it was";
}

TEST_F(HQAlarmManagerTest, AnEmptyWatchListLoadsWithItsMaskAndFlag)
{
    const CString path = GetFolderPath(FOLDER_SETTING) + "HqAlarmTest.Dat";
    {
        CHQAlarmManager engine{CString()};
        engine.mask = 0x12;
        AlarmShowListFlag() = 1;
        ASSERT_EQ(engine.Save(path), 1);
    }
    AlarmShowListFlag() = 0;
    CHQAlarmManager engine{CString()};
    EXPECT_EQ(engine.Load(path), 1);
    EXPECT_TRUE(engine.stocks.empty());
    EXPECT_EQ(engine.mask, 0x12);
    EXPECT_EQ(AlarmShowListFlag(), 1);
}

TEST_F(HQAlarmManagerTest, WatchedCodesAreGivenOnlyWhileTheAlarmRuns)
{
    CHQAlarmManager engine{CString()};
    Watch(engine, 10.5, 9.5);
    std::vector<StockCode> codes;
    // The fixture leaves the running state at -1, so the list is withheld although a stock is
    // watched.
    EXPECT_EQ(engine.GetWatchedStocks(&codes), 0);
    AlarmRunningState() = 1;
    EXPECT_EQ(engine.GetWatchedStocks(&codes), 1);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0], Code("600000"));
}

TEST(IsNumericTextTest, DigitsOnePointAndALeadingMinus)
{
    // An empty text counts as numeric, so a caller has to settle what it means. Spaces are not
    // skipped, and trimming is the caller's task too.
    const struct {
        const char* text;
        bool numeric;
    } cases[] = {{"", true},      {"12", true},  {"5.5", true},  {"-1", true},  {"5.5.1", false},
                 {"1-", false},   {"3 ", false}, {"a1", false},  {"-.5", true}, {"--1", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsNumericText(c.text), c.numeric) << c.text;
}

}  // namespace
