/*
 * Checks how watched stocks become alarm requests and how a fired alarm becomes a prompt. Stocks
 * are first filtered by type and code, then split into ten groups, and each non-empty group
 * becomes one binary request. StartAlarmFeed joins the requests into a single batch, handed to a
 * send callback, and announces the number of stocks in a named shared block. That block has to
 * exist before the start, or nothing is sent.
 */
#include "frames/AlarmFeed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <unistd.h>

#include "comm/BatchPacket.h"
#include "core/StockInfo.h"
#include "formula/engine/SharedResultFile.h"

namespace {

// Stocks that outlive the maps pointing at them.
struct Stocks {
    // A deque does not move its elements when it grows at the end, so the pointers handed out by
    // Add stay valid. A vector would break them.
    std::deque<CStockInfo> all;
    CStockInfo* Add(uint16_t type, const char* code)
    {
        CStockInfo& stock = all.emplace_back();
        stock.m_code.Set(type, code);
        return &stock;
    }
    // Codes run from 600000 upwards and have equal length, so the map's text order is also their
    // numeric order.
    std::map<std::string, CStockInfo*> Shares(int count)
    {
        std::map<std::string, CStockInfo*> items;
        for (int i = 0; i < count; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "6%05d", i);
            items[code] = Add(0x1101, code);
        }
        return items;
    }
};

// Copies the bytes out, as an offset in a packet need not be aligned for the type. There is no
// bounds check, so callers check the size first.
template <class T>
T At(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

TEST(AlarmFeed, OnlySharesOfTheMainBoardsAreFed)
{
    Stocks stocks;
    // Type and code both decide: 0x1101 is fed with code 600000 but not with 900901, and 600000 is
    // not fed with type 0x1100.
    struct Case {
        uint16_t type;
        const char* code;
        bool fed;
    } cases[] = {
        {0x1101, "600000", true},  {0x1201, "000001", true},  {0x1203, "300750", true},
        {0x1001, "600000", true},  {0x1100, "600000", false}, {0x110E, "600000", false},
        {0x1109, "600000", false}, {0x1101, "900901", false}, {0x2001, "600000", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAlarmFeedStock(stocks.Add(c.type, c.code)), c.fed) << std::hex << c.type << " " << c.code;
    EXPECT_FALSE(IsAlarmFeedStock(nullptr));
}

TEST(AlarmFeed, StocksAreSplitIntoTheTenGroups)
{
    Stocks stocks;
    // The first group takes 301 stocks and the next seven 300 each. Of 2600 stocks that places 301
    // + 2100 = 2401; the ninth group takes 100 of the remaining 199 and the tenth gets 99.
    struct Case {
        int kept;
        std::array<size_t, ALARM_FEED_GROUPS> sizes;
    } cases[] = {
        {301, {301, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {302, {301, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {2600, {301, 300, 300, 300, 300, 300, 300, 300, 100, 99}},
    };
    for (const Case& c : cases) {
        auto items = stocks.Shares(c.kept);
        items["900901"] = stocks.Add(0x1101, "900901");  // never fed, never counted
        const AlarmFeedGroups groups = SplitAlarmFeed(items);
        for (size_t g = 0; g < groups.size(); ++g)
            EXPECT_EQ(groups[g].size(), c.sizes[g]) << c.kept << " kept, group " << g + 1;
    }
}

TEST(AlarmFeed, TheRequestOfAGroup)
{
    Stocks stocks;
    const std::vector<CStockInfo*> group = {stocks.Add(0x1101, "600000"), stocks.Add(0x1201, "000002")};
    const std::vector<uint8_t> request = BuildAlarmRequest(group, 0x1234, 200);
    // The codes start at offset 32 with 8 bytes each, so two of them end at 48, and 16 zero bytes
    // follow. In general the size is 48 plus 8 per stock.
    ASSERT_EQ(request.size(), 48u + 16u);
    EXPECT_EQ(At<uint16_t>(request, 0), 0x8000);
    EXPECT_EQ(request[2], 0);
    EXPECT_EQ(At<uint32_t>(request, 4), 0x1234u);
    EXPECT_EQ(At<StockCode>(request, 8).GetCode(), "600000");
    EXPECT_EQ(At<uint16_t>(request, 16), 5) << "count + 3";
    EXPECT_EQ(At<uint16_t>(request, 20), 1);
    EXPECT_EQ(At<uint16_t>(request, 22), ALARM_FEED_DEFAULT_PERIOD) << "a period above 150 is taken as 70";
    // The length of the code list in bytes, 2 × 8, followed by the number of stocks.
    EXPECT_EQ(At<uint32_t>(request, 24), 16u);
    EXPECT_EQ(At<uint32_t>(request, 28), 2u);
    EXPECT_EQ(At<StockCode>(request, 40).GetCode(), "000002");
    EXPECT_EQ(At<StockCode>(request, 40).m_wMarket, 0x1201);
    for (size_t i = 48; i < request.size(); ++i)
        ASSERT_EQ(request[i], 0) << "the tail is zero";
    EXPECT_EQ(At<uint16_t>(BuildAlarmRequest(group, 1, 150), 22), 150);
    EXPECT_TRUE(BuildAlarmRequest({}, 1, 70).empty());
}

class AlarmFeedStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test runs at the same time from opening each other's block.
        name = "AlarmFeedTest_" + std::to_string(::getpid());
        entry.stocks = &watched;
        for (auto& [code, stock] : stocks.Shares(350))
            watched.Add(stock);
        watched.Add(stocks.Add(0x1100, "000001"));  // an index: not fed
        entries.Add(&entry);
    }
    // Runs the feed with period 30 and records what is sent. The argument becomes the callback's
    // answer, that is, whether a quote channel took the batch.
    int Start(bool channel)
    {
        return StartAlarmFeed(&entries, 77, 30,
                              [&](const std::vector<uint8_t>& bytes) {
                                  batch = bytes;
                                  ++sends;
                                  return channel;
                              },
                              name.c_str());
    }

    std::string name;
    Stocks stocks;
    CPtrArray watched;
    AlarmWatchEntry entry;
    CPtrArray entries;
    std::vector<uint8_t> batch;
    int sends = 0;
};

TEST_F(AlarmFeedStart, WithoutTheManagersBlockNothingIsRequested)
{
    // No block of this name was created, so the start gives up before the callback. The map still
    // holds the 350 shares and the index.
    EXPECT_EQ(Start(true), 0);
    EXPECT_EQ(sends, 0);
    EXPECT_EQ(GetAlarmItemMap().size(), 351u) << "the item map is filled all the same";
}

TEST_F(AlarmFeedStart, TheBlockIsToldWhatComesAndOneBatchGoesOnTheQuoteChannel)
{
    SharedResultFile manager;
    ASSERT_EQ(manager.Create(name.c_str()), 1);
    manager.SetReaderWindow(reinterpret_cast<HWND>(0x55));
    // The old count and the marked data byte make it visible that a start overwrites both.
    manager.Header()->pending = 9;  // a batch still pending
    manager.Data()[100] = 0xAB;

    EXPECT_EQ(Start(true), 1);
    EXPECT_EQ(manager.GetPendingCount(), 350);
    EXPECT_EQ(manager.Data()[100], 0) << "the pending batch's data is cleared";
    EXPECT_EQ(manager.GetReaderWindow(), reinterpret_cast<HWND>(0x55)) << "the reader window stays";
    ASSERT_EQ(sends, 1);
    int members = 0;
    std::vector<size_t> sizes;
    EXPECT_GT(SplitBatchPacket(
                  batch.data(), static_cast<int>(batch.size()),
                  [&](uint8_t* packet, int length) {
                      ++members;
                      sizes.push_back(static_cast<size_t>(length));
                      EXPECT_EQ(At<uint16_t>(std::vector<uint8_t>(packet, packet + length), 22), 30);
                  }),
              0);
    // 350 shares fill the first group with 301 and leave 49 for the second, so the single batch
    // holds two requests.
    EXPECT_EQ(members, 2);
    EXPECT_EQ(sizes, (std::vector<size_t>{48 + 8 * 301, 48 + 8 * 49}));

    // The block still exists at this point, so the 0 comes from the callback's answer.
    EXPECT_EQ(Start(false), 0) << "no quote channel: the feed does not run";
}

TEST(AlarmFeed, ThePromptOfAFiredAlarm)
{
    AlarmHit hit;
    // The digits read as month, day, hour and minute, two each except for the month's missing
    // leading zero: 3 05 14 05. The prompt pads the month to 03.
    hit.time = 3051405;  // March 5th, 14:05
    hit.stock.Set(0x1101, "600000");
    hit.condition = "MA5>MA10";
    // No description was set on the hit, and the prompt prints 无 in its place.
    EXPECT_EQ(FormatAlarmPrompt(hit),
              "股票600000预警提示信息开始\r\n\r\n预警条件:MA5>MA10\r\n预警时间:03-05 14:05\r\n预警描述:无\r\n\r\n"
              "股票600000预警提示信息终止\r\n\r\n");
}

}  // namespace
