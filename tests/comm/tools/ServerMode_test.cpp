// The server maintenance mode: its kind list and rules, today's file sets
// and the packets it would send. With the switch off the dialog offers none
// of it.

#include <gtest/gtest.h>

#include <cstring>

#include "comm/tools/DataDownload.h"
#include "comm/tools/ServerMode.h"
#include "tests/support/TempDir.h"

namespace {

// Tests the helpers behind the maintenance mode without a server. DownloadKindList and
// EnableRuleOfKind decide what the dialog offers and which inputs it enables, CheckTodayFileSet
// judges a market's files by presence and size, and the builders and converters are checked byte
// by byte. The file tests write their sets into a temporary directory, using the same
// TodayFilePath that the check is tested against. Item numbers tie the kind list to the rules.
TEST(ServerModeTest, SwitchedOffTheListHoldsTheThreeBarKinds)
{
    const auto off = DownloadKindList(false);
    ASSERT_EQ(off.size(), 3u);
    EXPECT_STREQ(off[0].text, "1分钟数据");
    EXPECT_EQ(off[2].data, DOWNLOAD_ITEM_DAY);
    const auto on = DownloadKindList(true);
    // Entries are checked by position, so inserting a kind or a separator shifts the indexes
    // below.
    ASSERT_EQ(on.size(), 11u);
    EXPECT_EQ(on[0].data, 100);
    EXPECT_EQ(on[4].period, 0x304u);
    EXPECT_EQ(on[5].data, 0) << "a separator";
    EXPECT_EQ(on[6].requestKind, 0x10) << "deletes on the server";
    EXPECT_EQ(on.back().data, 111);
}

TEST(ServerModeTest, EnableRulesPerKind)
{
    // The three loops together cover the separator's 0 and the items 100 to 111. The first group
    // has a fill-all box that governs the date pickers, the second has pickers alone, and the rest
    // have neither.
    for (int item : {102, 103, 104}) {
        const auto rule = EnableRuleOfKind(item);
        EXPECT_TRUE(rule.fillAll && rule.pickersFollowFillAll) << item;
    }
    for (int item : {105, 106, 107}) {
        const auto rule = EnableRuleOfKind(item);
        EXPECT_TRUE(!rule.fillAll && rule.pickers && !rule.pickersFollowFillAll) << item;
    }
    for (int item : {0, 100, 101, 108, 109, 110, 111}) {
        const auto rule = EnableRuleOfKind(item);
        EXPECT_TRUE(!rule.fillAll && !rule.pickers) << item;
    }
}

class TodayFilesTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;

    void Write(const char* kind, size_t size)
    {
        CString path = TodayFilePath((dir.str()).c_str(), 0x1100, kind);
        // TodayFilePath returns a full path while TempDir takes a name inside its directory, so
        // the directory part is cut off again.
        dir.write(std::string(path.GetString()).substr(dir.str().size()), std::string(size, '\0'));
    }
    void WriteCompleteSet()
    {
        // Three records of 112 bytes, matching the three of 712 in stockinfo; the check reports
        // this stock count.
        Write("real", 112 * 3);
        Write("trend", 10);
        Write("stockinfo", 712 * 3);
        Write("bourseinfo", 0);
        Write("initinfo", 32);
        Write("other", 24);
    }
};

TEST_F(TodayFilesTest, CompleteSetGivesItsStockCount)
{
    EXPECT_STREQ(TodayFilePath("/d/", 0x1101, "real"), "/d/国内股票-上证证券-real.1101");
    WriteCompleteSet();
    EXPECT_EQ(CheckTodayFileSet(dir.str().c_str(), 0x1100, false), 3);
    EXPECT_FALSE(CheckTodayFileSet(dir.str().c_str(), 0x1100, true)) << "the tick file is wanted too";
    // An empty tick file is enough: it has to exist, but its size does not count against the set.
    Write("tick", 0);
    EXPECT_EQ(CheckTodayFileSet(dir.str().c_str(), 0x1100, true), 3);
}

TEST_F(TodayFilesTest, WrongSizesMakeTheSetIncomplete)
{
    WriteCompleteSet();
    // One byte more than a single 112-byte record, so the size is no whole number of stocks.
    Write("real", 113);
    EXPECT_FALSE(CheckTodayFileSet(dir.str().c_str(), 0x1100, false));
    // Restores the real file, so that the empty "other" file is the one thing wrong in the second
    // check.
    WriteCompleteSet();
    Write("other", 0);
    EXPECT_FALSE(CheckTodayFileSet(dir.str().c_str(), 0x1100, false));
}

TEST(ServerModeTest, EmptyTickFileMarksEveryStock)
{
    const auto file = EmptyTickFile(2);
    ASSERT_EQ(file.size(), 2u * 14008u);
    int32_t mark;
    // Each stock takes 14008 bytes with the mark at offset 4. Reading it from the second record
    // shows that the mark is repeated per stock.
    std::memcpy(&mark, file.data() + 14008 + 4, 4);
    EXPECT_EQ(mark, -1);
    EXPECT_EQ(file[0], 0);
    EXPECT_EQ(file[8], 0);
}

TEST(ServerModeTest, ReplaceAndForwardPackets)
{
    StockCode code{};
    code.Set(0x1101, "600000");
    std::vector<KLineRecord> bars(2);
    bars[1].m_nDate = 20080103;
    auto request = BuildReplaceBarsRequest(7, 0x10, code, bars);
    // Two bars of 40 bytes follow 325 bytes of other content; the byte count at offset 304 covers
    // the bars alone.
    ASSERT_EQ(request.size(), 325u + 80u);
    uint16_t count, kind;
    uint32_t bytes;
    std::memcpy(&count, request.data() + 16, 2);
    std::memcpy(&kind, request.data() + 20, 2);
    std::memcpy(&bytes, request.data() + 304, 4);
    EXPECT_EQ(count, 298);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(bytes, 80u);
    EXPECT_EQ(std::memcmp(request.data() + 46, &code, 8), 0);

    const uint8_t answer[30] = {3, 4, 0, 0, 9};
    auto forward = BuildForwardPacket(1234, 1, answer, sizeof answer);
    ASSERT_EQ(forward.size(), 58u);
    uint32_t password;
    std::memcpy(&password, forward.data() + 4, 4);
    std::memcpy(&kind, forward.data() + 18, 2);
    EXPECT_EQ(password, 1234u);
    EXPECT_EQ(kind, 1);
    // The answer is carried unchanged from offset 20, including the zeros that fill the rest of
    // its 30 bytes.
    EXPECT_EQ(std::memcmp(forward.data() + 20, answer, sizeof answer), 0);
}

TEST(ServerModeTest, WordOrderAndTrendConversion)
{
    KLineRecord bar{};
    bar.m_nDate = 0x01020304;
    bar.m_nLevel = 0x0A0B0C0D;
    bar.m_nExtra = 0x11223344;
    // Reverses the bytes within each four-byte field. Only the first 32 of the bar's 40 bytes are
    // touched, so m_nExtra keeps its value.
    SwapBarWordOrder(reinterpret_cast<uint8_t*>(&bar), sizeof bar);
    EXPECT_EQ(bar.m_nDate, 0x04030201);
    EXPECT_EQ(bar.m_nLevel, 0x0D0C0B0A);
    EXPECT_EQ(bar.m_nExtra, 0x11223344) << "only the first eight fields";

    // A 170-byte head whose last two bytes hold the item count, then two items of 20 bytes each.
    std::vector<uint8_t> record(170 + 40, 0);
    record[0] = 1;
    record[119] = 2;
    record[120] = 0xEE;  // dropped
    const uint16_t items = 2;
    std::memcpy(record.data() + 168, &items, 2);
    record[170] = 5;
    auto converted = ConvertTrendRecords(record.data(), record.size());
    // Bytes 120 to 167 are dropped and the count moves up behind the first 120, so the items start
    // at 122 instead of 170.
    ASSERT_EQ(converted.size(), 120u + 2u + 40u);
    EXPECT_EQ(converted[119], 2);
    EXPECT_EQ(converted[120], 2) << "M follows the head";
    EXPECT_EQ(converted[122], 5);
    // One byte short of what the count promises, and the result is empty, not a partial
    // conversion.
    EXPECT_TRUE(ConvertTrendRecords(record.data(), record.size() - 1).empty());
}

}  // namespace
