/*
 * Tests how mass data records are stored per market and read back. MassRecords builds records that
 * carry a market type and a one-byte tag, WriteMassData splits a batch among the markets' files,
 * and Tags reads one market's records back as a list of tags to compare. The fixture starts each
 * test with an empty data root and two markets, whose trade date decides whether a stored file
 * still counts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "comm/local/MassDataFile.h"
#include "tests/comm/local/LocalTestSupport.h"

using namespace local_test;

namespace {

// Each record is 24 bytes filled with the tag, then bytes 4 and 5 are overwritten with the type.
// Byte 0 therefore still holds the tag, and that is the byte Tags picks out.
std::vector<uint8_t> MassRecords(std::initializer_list<std::pair<uint16_t, uint8_t>> records)
{
    std::vector<uint8_t> bytes;
    for (auto [type, tag] : records) {
        std::vector<uint8_t> r(24, tag);
        std::memcpy(r.data() + 4, &type, 2);
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    return bytes;
}

std::vector<uint8_t> Tags(uint16_t type)
{
    std::vector<uint8_t> records;
    ReadMassData(records, type);
    std::vector<uint8_t> tags;
    for (size_t at = 0; at + 24 <= records.size(); at += 24)
        tags.push_back(records[at]);
    return tags;
}

class MassDataFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ResetDataRoot frees all markets, so it has to run before the two are made.
        ResetDataRoot();
        sh = MakeMarket(0x1100, {{0x1101, "600000"}});
        sz = MakeMarket(0x1200, {{0x1201, "000001"}});
    }
    void TearDown() override { FreeAllMarkets(); }
    CMarketData* sh = nullptr;
    CMarketData* sz = nullptr;
};

TEST_F(MassDataFileTest, RunsReplaceTheirMarketsFiles)
{
    auto aabb = MassRecords({{0x1100, 1}, {0x1100, 2}, {0x1200, 3}, {0x1200, 4}});
    ASSERT_TRUE(WriteMassData(aabb.data(), 4));
    EXPECT_EQ(Tags(0x1100), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(Tags(0x1200), (std::vector<uint8_t>{3, 4}));

    // Market 0x1100 appears in two runs here, split by a 0x1200 record. The second run starts the
    // file again, so 7 stays and 5 is gone.
    auto aba = MassRecords({{0x1100, 5}, {0x1200, 6}, {0x1100, 7}});
    ASSERT_TRUE(WriteMassData(aba.data(), 3));
    EXPECT_EQ(Tags(0x1100), (std::vector<uint8_t>{7})) << "a market keeps only its later run";
    EXPECT_EQ(Tags(0x1200), (std::vector<uint8_t>{6}));

    CString path = GetMassDataPath(0x1100, 0x0901);
    EXPECT_EQ(path, GetAfterCloseRoot() + "国内股票-上证证券\\OTHER\\901.MSS");
    auto bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 16u + 24);
    EXPECT_EQ(At<int32_t>(bytes, 0), 20031005);
    EXPECT_EQ(At<int32_t>(bytes, 4), kTradeDate);
    EXPECT_EQ(At<int32_t>(bytes, 8), 2003);
    // The kind 0x0205 gives a file named after the market type, 1100, while 0x0901 above gives one
    // named after the kind.
    EXPECT_EQ(GetMassDataPath(0x1100, 0x0205), GetAfterCloseRoot() + "国内股票-上证证券\\OTHER\\1100.GEN");
}

// Records carry their stocks' full market types (sub-market in the low
// nibble), and a request names the market by a stock's type: both find the
// market's file.
TEST_F(MassDataFileTest, ASubMarketsTypeFindsItsMarketsFile)
{
    auto records = MassRecords({{0x1101, 1}, {0x1101, 2}});
    ASSERT_TRUE(WriteMassData(records.data(), 2));
    EXPECT_EQ(Tags(0x1101), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(Tags(0x1100), (std::vector<uint8_t>{1, 2}));
    EXPECT_TRUE(Tags(0x1201).empty());
}

TEST_F(MassDataFileTest, AFileOfAnotherDayOrFormatHoldsNothing)
{
    auto records = MassRecords({{0x1100, 1}});
    ASSERT_TRUE(WriteMassData(records.data(), 1));
    // Only the market's date moves. The file's header still holds kTradeDate, and the mismatch
    // hides the record.
    sh->m_nTradeDate = kTradeDate + 1;
    EXPECT_TRUE(Tags(0x1100).empty()) << "yesterday's records are not today's";
    CFile file;
    ASSERT_TRUE(OpenMassDataFile(file, 0x1100, FALSE));
    file.Close();
    auto bytes = ReadFile(GetMassDataPath(0x1100, 0x0901));
    EXPECT_EQ(bytes.size(), 16u) << "opened for writing on a new day, the file starts over";
    EXPECT_EQ(At<int32_t>(bytes, 4), kTradeDate + 1);

    auto wrong = MassRecords({{0x1100, 9}});
    // The date matches the market's current one, so the first field, 12345 instead of 20031005, is
    // what makes the reader refuse the file.
    MassDataHeader header{12345, kTradeDate + 1, 2003, 0};
    std::vector<uint8_t> other(sizeof(header));
    std::memcpy(other.data(), &header, sizeof(header));
    other.insert(other.end(), wrong.begin(), wrong.end());
    WriteFile(GetMassDataPath(0x1100, 0x0901), other.data(), other.size());
    EXPECT_TRUE(Tags(0x1100).empty());
    EXPECT_FALSE(WriteMassData(MassRecords({{0x7700, 1}}).data(), 1)) << "an unknown market stores nothing";
}

}  // namespace
