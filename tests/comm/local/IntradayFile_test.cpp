/*
 * Exercises the per-market intraday file: a 16-byte header, one 318-byte index entry per stock,
 * then data blocks made of a 432-byte tick head and a fixed number of 36-byte minute records.
 * Tests build a market in memory, open its file, write through WriteIntradayBlock or the file
 * object, and check either the read functions or the raw bytes on disk. Opening again with the
 * same stock list and date keeps the data, while another list or date starts the file over. One
 * test reopens the file on a second thread during writes.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "comm/local/MarketIntradayFile.h"
#include "tests/comm/local/LocalTestSupport.h"

using namespace local_test;

namespace {

// Builds n rows of type 0x1101 with codes from 600000 upward. The code texts live in a static
// vector so that pointers to them outlast the call, but the next call clears that vector, so
// finish with one list before asking for another.
std::vector<StockRow> Stocks(int n)
{
    static std::vector<std::string> codes;
    codes.clear();
    codes.reserve(static_cast<size_t>(n));
    std::vector<StockRow> rows;
    for (int i = 0; i < n; ++i) {
        char text[16];
        std::snprintf(text, sizeof(text), "%06d", 600000 + i);
        codes.emplace_back(text);
    }
    // Pointers are taken only after the vector has reached its final size, since growing it could
    // move the short strings and leave earlier pointers dangling.
    for (const std::string& c : codes)
        rows.push_back({0x1101, c.c_str()});
    return rows;
}

std::vector<uint8_t> Records(int n, int size, int base)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(n) * size);
    // Each record is filled with one value, base + i cut to a byte, which lets a test name the
    // record a byte came from. Values wrap: with base 1, record 255 holds 0.
    for (int i = 0; i < n; ++i)
        for (int b = 0; b < size; ++b)
            bytes[static_cast<size_t>(i) * size + b] = static_cast<uint8_t>(base + i);
    return bytes;
}

class IntradayFileTest : public ::testing::Test {
protected:
    void SetUp() override { ResetDataRoot(); }
    void TearDown() override
    {
        // Files are closed while the markets that refer to them through m_pDataFile still exist.
        CloseAllIntradayFiles();
        FreeAllMarkets();
    }
    IntradayLocation Location(CMarketData* market, const char* code)
    {
        // An unknown code gives an all-zero location, so a failed lookup shows up as a wrong
        // offset rather than a crash.
        IntradayLocation* l = market->FindIntradayLocation(code);
        return l ? *l : IntradayLocation{};
    }
};

TEST_F(IntradayFileTest, NewFileHoldsHeaderAndIndex)
{
    CMarketData* market = MakeMarket(0x1100, Stocks(3));
    ASSERT_TRUE(OpenMarketIntradayFile(market, TRUE));
    auto bytes = ReadFile(GetIntradayFilePath(market));
    // Three stocks give 16 + 954 = 970 bytes. Each index entry starts with eight bytes of stock
    // code, two for the type and six for the text, which is why the recorded entry offset is 8
    // past the start of the entry.
    ASSERT_EQ(bytes.size(), 16u + 3 * 318);
    EXPECT_EQ(At<uint32_t>(bytes, 0), 12344321u);
    EXPECT_EQ(At<uint32_t>(bytes, 4), static_cast<uint32_t>(kTradeDate));
    EXPECT_EQ(At<uint32_t>(bytes, 8), 4000u);
    EXPECT_EQ(At<uint32_t>(bytes, 12), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 16 + 318 + 2, 6), "600001");
    EXPECT_EQ(Location(market, "600001").m_dwEntryOffset, 16u + 318 + 8);
}

TEST_F(IntradayFileTest, BlockSizeFollowsTheLastMinuteIndex)
{
    struct Case {
        int16_t lastMinute;
        int m;
    };
    // The capacity is the last minute index raised to the next odd number unless it is odd
    // already: 240 and 241 both give 241, 242 gives 243. An index of 2000 is first lowered to
    // 1440, giving 1441.
    for (Case c : {Case{240, 241}, Case{241, 241}, Case{242, 243}, Case{2000, 1441}}) {
        ResetDataRoot();
        CMarketData* market = MakeMarket(0x1100, Stocks(2), c.lastMinute);
        ASSERT_TRUE(OpenMarketIntradayFile(market, TRUE));
        EXPECT_EQ(GetIntradayMinuteCapacity(0x1101), c.m) << c.lastMinute;
        StockCode code = Code(0x1101, "600000");
        auto minutes = Records(3, 36, 1);
        EXPECT_EQ(WriteIntradayBlock(&code, nullptr, nullptr, nullptr, 0, minutes.data(), 3), 1);
        // With 241 minutes this is 16 + 636 + 432 + 8676 = 9760 bytes, although just three minutes
        // were written. Reserving the full block lets later minutes go in without moving it.
        uint64_t expected = 16u + 2 * 318 + 432 + 36u * static_cast<unsigned>(c.m);
        EXPECT_EQ(ReadFile(GetIntradayFilePath(market)).size(), expected) << "the whole block is reserved";
        if (c.lastMinute == 2000) {
            EXPECT_EQ(market->m_subMarkets[1].m_nLastMinute, 1440) << "lowered in the market record";
        }
        CloseAllIntradayFiles();
        FreeAllMarkets();
    }
}

TEST_F(IntradayFileTest, MinutesAndTicksKeepToTheirParts)
{
    CMarketData* market = MakeMarket(0x1100, Stocks(2));
    ASSERT_TRUE(OpenMarketIntradayFile(market, TRUE));
    StockCode code = Code(0x1101, "600001");

    auto minutes = Records(300, 36, 1);
    ASSERT_EQ(WriteIntradayBlock(&code, nullptr, nullptr, nullptr, 0, minutes.data(), 300), 1);
    int count = 0;
    const uint8_t* read = ReadMinuteRecords(&code, &count);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(count, 241) << "only the first m minutes are stored";
    EXPECT_EQ(std::vector<uint8_t>(read, read + 241 * 36), std::vector<uint8_t>(minutes.begin(), minutes.begin() + 241 * 36));

    auto ticks = Records(25, 24, 100);
    ASSERT_EQ(WriteIntradayBlock(&code, nullptr, nullptr, ticks.data(), 25, nullptr, 0), 1);
    IntradayBlock block;
    ASSERT_TRUE(ReadIntradayBlock(&code, block));
    EXPECT_EQ(block.m_nMinutes, 241) << "ticks leave the minutes and the data length alone";
    // The head has room for 432 / 24 = 18 ticks. Of 25 ticks the first seven drop out, so slot 0
    // holds index 7 (value 107) and slot 17 holds index 24 (value 124).
    EXPECT_EQ(block.m_pHead[0], 100 + 7) << "25 ticks leave ticks 8 to 25 in the head";
    EXPECT_EQ(block.m_pHead[17 * 24], 100 + 24);
    EXPECT_EQ(std::vector<uint8_t>(block.m_pMinutes, block.m_pMinutes + 36), std::vector<uint8_t>(minutes.begin(), minutes.begin() + 36));

    EXPECT_EQ(WriteIntradayBlock(&code, nullptr, nullptr, nullptr, 0, nullptr, 0), 0) << "nothing to write";
}

TEST_F(IntradayFileTest, QuoteImageSlices)
{
    CMarketData* market = MakeMarket(0x1100, {{0x1100, "1A0001"}, {0x1101, "600000"}});
    ASSERT_TRUE(OpenMarketIntradayFile(market, TRUE));
    StockCode stock = Code(0x1101, "600000");
    StockCode index = Code(0x1100, "1A0001");
    std::vector<uint8_t> block(112, 0xAB), common(24, 0xCD);
    WriteIntradayBlock(&stock, block.data(), common.data(), nullptr, 0, Records(1, 36, 1).data(), 1);
    WriteIntradayBlock(&index, block.data(), nullptr, nullptr, 0, nullptr, 0);
    uint8_t entry[310] = {};
    CStockDataFile* file = nullptr;
    ASSERT_TRUE(FindIntradayFile(&stock, &file));
    ASSERT_TRUE(file->ReadEntry(&stock, entry, 310));
    // Within an entry, bytes 0 to 15 are the location, 16 to 39 the common part, and the market
    // block begins at 40. A stock's block therefore ends at 151 and an index's at 119.
    EXPECT_EQ(entry[16], 0xCD);
    EXPECT_EQ(entry[40], 0xAB);
    EXPECT_EQ(entry[40 + 111], 0xAB);
    EXPECT_EQ(entry[40 + 112], 0) << "the market block of a stock is 112 bytes";
    ASSERT_TRUE(file->ReadEntry(&index, entry, 310));
    EXPECT_EQ(entry[16], 0) << "no common part was given";
    EXPECT_EQ(entry[40 + 79], 0xAB);
    EXPECT_EQ(entry[40 + 80], 0) << "an index's market block is 80 bytes";

    EXPECT_FALSE(file->WriteEntrySlice(&stock, common.data(), -1, 4));
    EXPECT_FALSE(file->WriteEntrySlice(&stock, common.data(), 0, 0));
    // Slice offset 0 is byte 16 of the 310-byte entry, leaving 294 bytes. An end of 290 + 5 = 295
    // is one byte too far.
    EXPECT_FALSE(file->WriteEntrySlice(&stock, common.data(), 290, 5)) << "a slice may not reach the next entry";
    StockCode unknown = Code(0x1101, "688888");
    EXPECT_FALSE(file->WriteEntrySlice(&unknown, common.data(), 0, 4));
}

TEST_F(IntradayFileTest, ReopeningKeepsDataAndAnotherStockListStartsOver)
{
    CMarketData* market = MakeMarket(0x1100, Stocks(3));
    ASSERT_TRUE(OpenMarketIntradayFile(market, TRUE));
    StockCode code = Code(0x1101, "600002");
    auto minutes = Records(5, 36, 9);
    WriteIntradayBlock(&code, nullptr, nullptr, nullptr, 0, minutes.data(), 5);
    std::vector<uint8_t> common(24, 0x11);
    // This stock gets quote data but no minute block, so the reopening must keep index entries
    // that have no block behind them.
    StockCode quiet = Code(0x1101, "600000");
    ASSERT_TRUE(WriteEntrySliceOf(&quiet, common.data(), 0, 24));

    // A restart: the same list and date read the file back.
    CloseAllIntradayFiles();
    // Clearing the locations in memory makes sure that what is found after the reopening came from
    // the file.
    market->ClearIntradayLocations();
    ASSERT_TRUE(OpenMarketIntradayFile(market, FALSE));
    int count = 0;
    ASSERT_NE(ReadMinuteRecords(&code, &count), nullptr);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(Location(market, "600000").m_dwEntryOffset, 24u) << "entries keep their fixed places";
    uint8_t entry[40] = {};
    CStockDataFile* file = nullptr;
    ASSERT_TRUE(FindIntradayFile(&quiet, &file));
    ASSERT_TRUE(file->ReadEntry(&quiet, entry, 40));
    EXPECT_EQ(entry[16], 0x11);

    // One stock more: the file is made anew and nobody has a block.
    CloseAllIntradayFiles();
    FreeAllMarkets();
    market = MakeMarket(0x1100, Stocks(4));
    ASSERT_TRUE(OpenMarketIntradayFile(market, FALSE));
    EXPECT_EQ(ReadMinuteRecords(&code, &count), nullptr);
    EXPECT_EQ(ReadFile(GetIntradayFilePath(market)).size(), 16u + 4 * 318);
}

TEST_F(IntradayFileTest, ResetDropsTheFileOfAnotherDay)
{
    CMarketData* market = MakeMarket(0x1100, Stocks(2));
    ASSERT_TRUE(OpenMarketIntradayFile(market, TRUE));
    StockCode code = Code(0x1101, "600000");
    WriteIntradayBlock(&code, nullptr, nullptr, nullptr, 0, Records(2, 36, 1).data(), 2);
    // The date in the header no longer matches the market's, so the reopening starts a new file
    // and the two stored minutes are gone.
    market->m_nTradeDate = kTradeDate + 1;
    ASSERT_TRUE(OpenMarketIntradayFile(market, TRUE));
    int count = 0;
    EXPECT_EQ(ReadMinuteRecords(&code, &count), nullptr);
    auto bytes = ReadFile(GetIntradayFilePath(market));
    EXPECT_EQ(At<uint32_t>(bytes, 4), static_cast<uint32_t>(kTradeDate + 1));
}

// The market worker reopens a market's file while the user-interface thread
// stores answers through the file object it looked up: that object must
// stay the market's, and both sides must be able to go on at once.
TEST_F(IntradayFileTest, AReopenKeepsTheFileObjectAWriterHolds)
{
    CMarketData* market = MakeMarket(0x1100, Stocks(2));
    ASSERT_TRUE(OpenMarketIntradayFile(market, TRUE));
    StockCode code = Code(0x1101, "600001");
    CStockDataFile* held = nullptr;
    ASSERT_TRUE(FindIntradayFile(&code, &held));
    ASSERT_TRUE(OpenMarketIntradayFile(market, TRUE));
    EXPECT_EQ(market->m_pDataFile, held) << "the reopened file is the same object";
    // A whole block: the first write of a stock takes its full capacity.
    std::vector<uint8_t> block(432 + 241 * 36, 7);
    // The data length is 432 + 108 = 540 bytes while the capacity is 432 + 8676 = 9108. The two
    // are passed separately because the block keeps its reserved size as minutes are added.
    EXPECT_TRUE(held->WriteBlock(&code, block.data(), 432 + 3 * 36, static_cast<int>(block.size())));
    auto minutes = Records(3, 36, 7);

    std::thread worker([market] {
        // The flag alternates, so both ways of opening run against the writer.
        for (int i = 0; i < 200; ++i)
            OpenMarketIntradayFile(market, i % 2 == 0);
    });
    // Results are not checked inside the race. Only the write after join has to succeed, and since
    // each round stores the same three minutes, the count must end at 3.
    for (int i = 0; i < 200; ++i)
        WriteIntradayBlock(&code, nullptr, nullptr, nullptr, 0, minutes.data(), 3);
    worker.join();
    ASSERT_EQ(WriteIntradayBlock(&code, nullptr, nullptr, nullptr, 0, minutes.data(), 3), 1);
    int count = 0;
    ASSERT_NE(ReadMinuteRecords(&code, &count), nullptr);
    EXPECT_EQ(count, 3);
}

TEST_F(IntradayFileTest, AtMostTenThousandStocksAreIndexed)
{
    CMarketData* market = MakeMarket(0x1100, Stocks(12000));
    ASSERT_TRUE(OpenMarketIntradayFile(market, TRUE));
    EXPECT_EQ(market->GetIntradayLocationCount(), 10000u);
    EXPECT_EQ(ReadFile(GetIntradayFilePath(market)).size(), 16u + 10000u * 318);
    // The index stops at 10000 entries, so the file has 3180016 bytes and the last 2000 stocks
    // have no place in it.
    int count = 0;
    EXPECT_NE(market->m_pDataFile, nullptr);
    EXPECT_NE(static_cast<CStockDataFile*>(market->m_pDataFile)->ReadIndex(&count), nullptr);
    EXPECT_EQ(count, 10000);
}

TEST_F(IntradayFileTest, CorruptBlockPointersAreNotFollowed)
{
    CMarketData* market = MakeMarket(0x1100, Stocks(2));
    ASSERT_TRUE(OpenMarketIntradayFile(market, TRUE));
    CString path = GetIntradayFilePath(market);
    // The file is closed and the locations cleared before the bytes are patched; otherwise the
    // opening below could go on with good values from memory.
    CloseAllIntradayFiles();
    market->ClearIntradayLocations();
    {
        CFile file(path, CFile::modeReadWrite | CFile::typeBinary);
        // The location sits at byte 24, the start of the first entry after its stock code. The
        // third field points almost 2 GB into a file of a few hundred bytes; 52308 is 432 + 36 *
        // 1441, the largest block size.
        IntradayLocation bad{0, 24, 0x7FFFFFF0u, 52308};
        file.Seek(24, CFile::begin);
        file.Write(&bad, sizeof(bad));
    }
    ASSERT_TRUE(OpenMarketIntradayFile(market, FALSE));
    StockCode code = Code(0x1101, "600000");
    int count = 0;
    EXPECT_EQ(ReadMinuteRecords(&code, &count), nullptr);
    // And the stock can be written again normally.
    EXPECT_EQ(WriteIntradayBlock(&code, nullptr, nullptr, nullptr, 0, Records(1, 36, 3).data(), 1), 1);
    EXPECT_NE(ReadMinuteRecords(&code, &count), nullptr);
    EXPECT_EQ(count, 1);
}

}  // namespace
