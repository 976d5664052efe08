/*
 * Checks how block files, which are lists of stock codes, are read, resolved to stocks and
 * converted from an older layout. NewForm and OldForm build the bytes, WriteBlock stores them
 * under the block's path, and ReadBlock fetches them again to show whether loading rewrote them.
 * ReadBlockCodes deals with raw records, while LoadBlockStocks looks the codes up in the market
 * table, so the fixture registers a small market before each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/BlockFiles.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "platform/base/File.h"

namespace {

void WriteBlock(const char* name, const std::vector<uint8_t>& bytes)
{
    // modeCreate cuts an existing file to zero length, so an empty vector leaves an empty file.
    CFile file(GetBlockFilePath(name), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

std::vector<uint8_t> ReadBlock(const char* name)
{
    CFile file(GetBlockFilePath(name), CFile::modeRead | CFile::typeBinary);
    std::vector<uint8_t> bytes(static_cast<size_t>(file.GetLength()));
    if (!bytes.empty())
        bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    return bytes;
}

// Builds the current layout: a 4-byte 888, then 8 bytes per code holding market type and text. Two
// codes give 4 + 2 x 8 = 20 bytes.
std::vector<uint8_t> NewForm(std::initializer_list<std::pair<uint16_t, const char*>> codes)
{
    std::vector<uint8_t> bytes(4);
    int32_t magic = 888;
    std::memcpy(bytes.data(), &magic, 4);
    for (auto [type, text] : codes) {
        StockCode code{};
        code.Set(type, text);
        const auto* p = reinterpret_cast<const uint8_t*>(&code);
        bytes.insert(bytes.end(), p, p + 8);
    }
    return bytes;
}

// Builds the older layout: 165 in the first two of four header bytes, then 12-byte records with
// the code at offset 2 and no market type. Each text must have at least six characters, because
// six bytes are copied.
std::vector<uint8_t> OldForm(std::initializer_list<const char*> codes)
{
    std::vector<uint8_t> bytes(4, 0);
    int16_t magic = 165;
    std::memcpy(bytes.data(), &magic, 2);
    for (const char* text : codes) {
        std::vector<uint8_t> record(12, 0);
        std::memcpy(record.data() + 2, text, 6);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

class BlockFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeAllMarkets();
        auto* m = new CMarketData(0x1100);
        m->m_nTradeDate = 20240506;
        CPtrArray* stocks = m->AllocMarketStocks(2);
        const char* codes[] = {"600000", "600036"};
        for (int i = 0; i < 2; ++i) {
            auto* s = static_cast<CStockInfo*>(stocks->GetAt(i));
            s->m_code.Set(0x1101, codes[i]);
            m->AddStockKeys(codes[i], "", "", i);
        }
        // Sub-market 1 covers both stocks with the type 0x1101, the type that conversion later
        // writes beside their codes.
        m->m_nSubMarkets = 2;
        m->m_subMarkets[1].m_wType = 0x1101;
        m->m_subMarkets[1].m_nStockCount = 2;
        ASSERT_TRUE(AddMarket(m));
    }
    void TearDown() override { FreeAllMarkets(); }
};

TEST_F(BlockFilesTest, ReadBlockCodes)
{
    // 000001 is not in the fixture's market but still counts, since this call does not resolve
    // codes.
    WriteBlock("自选股", NewForm({{0x1101, "600000"}, {0x1201, "000001"}}));
    GlobalBuffer buffer;
    EXPECT_EQ(ReadBlockCodes(buffer, "  自选股 "), 2) << "the name is trimmed";
    buffer.Free();
    WriteBlock("empty", NewForm({}));
    EXPECT_EQ(ReadBlockCodes(buffer, "empty"), 0) << "888 alone holds no record";
    WriteBlock("other", OldForm({"600000"}));
    EXPECT_EQ(ReadBlockCodes(buffer, "other"), 0);
    EXPECT_EQ(ReadBlockCodes(buffer, "missing"), 0);
    EXPECT_EQ(ReadBlockCodes(buffer, "  "), 0);
}

TEST_F(BlockFilesTest, OldFormIsConvertedOnce)
{
    WriteBlock("old", OldForm({"600036", "600000"}));
    CPtrArray stocks;
    EXPECT_EQ(LoadBlockStocks(&stocks, "old"), 2);
    ASSERT_EQ(stocks.GetSize(), 2);
    EXPECT_EQ(static_cast<CStockInfo*>(stocks[0])->GetCode(), "600036");
    // Conversion keeps the order of the records and adds the market type found in the table.
    EXPECT_EQ(ReadBlock("old"), NewForm({{0x1101, "600036"}, {0x1101, "600000"}}));
    EXPECT_EQ(LoadBlockStocks(nullptr, "old"), 2) << "the converted file reads the same";
}

TEST_F(BlockFilesTest, OldFormWithUnknownCodesIsNotRewritten)
{
    auto old = OldForm({"600000", "999999"});
    WriteBlock("partly", old);
    CPtrArray stocks;
    EXPECT_EQ(LoadBlockStocks(&stocks, "partly"), 1);
    EXPECT_EQ(ReadBlock("partly"), old) << "no code is lost while the tables cannot resolve it";
    WriteBlock("garbage", std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // With no failure string passed, an unreadable file gives 0. The next test passes one and gets
    // -1 for the same bytes.
    EXPECT_EQ(LoadBlockStocks(&stocks, "garbage"), 0);
}

// A block the board cannot show is told from an empty one: the reason is
// given, and a torn last record costs only that record.
TEST_F(BlockFilesTest, LoadingTellsWhyABlockCannotBeShown)
{
    std::vector<uint8_t> torn = NewForm({{0x1101, "600000"}, {0x1101, "600036"}});
    // 20 - 3 = 17 bytes remain: the header, one whole record and five bytes of the second.
    torn.resize(torn.size() - 3);
    WriteBlock("torn", torn);
    WriteBlock("empty", NewForm({}));
    WriteBlock("garbage", std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // These bytes are 888 in little-endian order, but two bytes are less than the 4-byte header.
    WriteBlock("short", std::vector<uint8_t>{0x78, 3});
    struct Case {
        const char* name;
        int count;
        bool told;
    };
    for (const Case& c : {Case{"torn", 1, true}, Case{"empty", 0, false}, Case{"garbage", -1, true},
                          Case{"short", -1, true}, Case{"missing", -1, true}}) {
        CPtrArray stocks;
        CString failure;
        EXPECT_EQ(LoadBlockStocks(&stocks, c.name, &failure), c.count) << c.name;
        EXPECT_EQ(!failure.IsEmpty(), c.told) << c.name << ": " << failure.GetString();
        // The reason names the file as the file system writes it.
        EXPECT_EQ(failure.Find('\\'), -1) << c.name << ": " << failure.GetString();
        if (c.told)
            EXPECT_NE(failure.Find(CString(c.name) + ".blk"), -1) << c.name << ": " << failure.GetString();
        EXPECT_EQ(stocks.GetSize(), std::max(c.count, 0)) << c.name;
    }
}

}  // namespace
