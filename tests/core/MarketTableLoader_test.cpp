/*
 * Feeds binary market blocks to the table loader and checks the resulting market, its stock
 * records and its lookup indexes, then the cache files that restore them without a server. A test
 * builds a block with the fixture helpers, loads it and looks at the outcome through the market
 * registry and FindStock. Registry, type filter and pinyin table are process-wide, so every test
 * begins by resetting them. Many tests load twice: the first load is the baseline that the second
 * must replace, reuse or leave alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketTable.h"
#include "core/MarketTableLoader.h"
#include "core/PinyinTable.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "tests/comm/MarketBlockFixture.h"
#include "tests/support/Unpacked.h"

using namespace market_fixture;

namespace {

class MarketTableLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeAllMarkets();
        // Undoes the filter that FilteredMarketsLoseCodeAndName installs and does not take back
        // itself.
        SetMarketTypeFilter(nullptr);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when LoadPinyinTable reads it.
        std::ofstream(ToNativePath(std::string(GetFolderPath(FOLDER_SETTING).GetString()) + "pyjc.dat")) << PinyinFileText();
        LoadPinyinTable();
        // Cache files are named after the market type in decimal: 4352 is 0x1100, 4608 is 0x1200
        // and 4864 is 0x1300. Any left by an earlier run are deleted so they cannot supply a
        // table.
        for (const char* name : {"4352.int", "4608.int", "4864.int"})
            DeleteFileA(GetFolderPath(FOLDER_INIT_DAT) + name);
    }
    void TearDown() override { FreeAllMarkets(); }

    // Drops the market pointer, so callers fetch the market with GetMarketInfo. Tests that need
    // the pointer or a progress object call LoadMarketTables themselves.
    static BOOL Load(const std::vector<uint8_t>& block, int maxStocks = 1000, BOOL keepVolume = TRUE)
    {
        CMarketData* out = nullptr;
        return LoadMarketTables(block.data(), block.size(), maxStocks, &out, nullptr, keepVolume);
    }
    // FIND_NO_PLACEHOLDER makes a miss come back as null instead of the shared placeholder record.
    // Type 0 searches every market.
    static CStockInfo* Find(const char* text, int flags, uint16_t type = 0)
    {
        return FindStock(text, type, flags | FIND_NO_PLACEHOLDER, FALSE);
    }
};

} // namespace

TEST_F(MarketTableLoaderTest, BlockFillsTheMarketAndItsIndexes)
{
    ASSERT_TRUE(Load(Shanghai()));
    CMarketData* sh = GetMarketInfo(0x1100);
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(Unpacked(sh->m_nTradeDate), 20240105);
    EXPECT_EQ(Unpacked(sh->m_dwCrc), 0xC0FFEEu);
    EXPECT_EQ(Unpacked(sh->m_nSubMarkets), 2);
    EXPECT_EQ(sh->GetMarketStockCount(), 3);
    EXPECT_EQ(sh->GetSubMarketDisplayName(1), "上证A股");

    // The lookups by name and by pinyin are compared with this pointer, so all three indexes must
    // lead to the same record object, not just to equal data.
    CStockInfo* byCode = Find("600000", FIND_BY_CODE, 0x1100);
    ASSERT_NE(byCode, nullptr);
    EXPECT_EQ(byCode->m_nRefPrice, 1023);
    EXPECT_EQ(byCode->m_nAvgVolume5, 900);
    EXPECT_EQ(Find("浦发银行", FIND_BY_NAME), byCode);
    EXPECT_EQ(Find("PFYH", FIND_BY_PINYIN), byCode);
    EXPECT_EQ(byCode->GetPinyin(), "PFYH");
}

TEST_F(MarketTableLoaderTest, InvalidBlocksChangeNothing)
{
    ASSERT_TRUE(Load(Shanghai()));
    // The last of the 60 sub-markets holds a stock because an empty last one is itself a reason
    // for refusal, as the third case shows. Dropping the first entry gives 59 with the same
    // ending, so the two cases differ only in the number of sub-markets.
    std::vector<Sub> sixty(60, Sub{"板块", 0x1101, 0, 0});
    sixty.back() = Sub{"尾", 0x1101, 1, 0};
    std::vector<Sub> fiftyNine(sixty.begin() + 1, sixty.end());
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        BOOL loaded;
    } cases[] = {
        {"60 sub-markets", Block(0x1100, "上海", 20240108, sixty, {{0x1101, "600001", "甲"}}), FALSE},
        {"date 0", Block(0x1100, "上海", 0, {{"A", 0x1101, 1, 0}}, {{0x1101, "600001", "甲"}}), FALSE},
        {"last sub-market empty", Block(0x1100, "上海", 20240108, {{"A", 0x1101, 0, 0}}, {}), FALSE},
        {"head cut", std::vector<uint8_t>(20, 0), FALSE},
        {"59 sub-markets", Block(0x1100, "上海", 20240108, fiftyNine, {{0x1101, "600001", "甲"}}), TRUE},
    };
    // The accepted block has to come last: each refusal is checked against the date 20240105 and
    // stock 600036 of the first load, and the 59 sub-markets replace both.
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.block), c.loaded) << c.name;
        if (!c.loaded) {
            EXPECT_EQ(Unpacked(GetMarketInfo(0x1100)->m_nTradeDate), 20240105) << c.name;
            EXPECT_NE(Find("600036", FIND_BY_CODE), nullptr) << c.name;
        }
    }
    EXPECT_EQ(Unpacked(GetMarketInfo(0x1100)->m_nSubMarkets), 59);
}

TEST_F(MarketTableLoaderTest, ReloadKeepsRecordsOfStocksStillListed)
{
    ASSERT_TRUE(Load(Shanghai()));
    CStockInfo* pufa = Find("600000", FIND_BY_CODE);
    // The new table puts 600519 ahead of 600000, changes the price of 600000 to 1050 and leaves
    // 600036 out, so reuse must go by code and not by position. The blanks around the first
    // display name are there for the trimming check.
    auto next = Block(0x1100, "上海", 20240108, {{"  指数  ", 0x1100, 0, 0}, {"A股", 0x1101, 2, 0}},
                      {{0x1101, "600519", "贵州茅台"}, {0x1101, "600000", "浦发银行", 1050}});
    ASSERT_TRUE(Load(next, 1000, FALSE));
    EXPECT_EQ(Find("600000", FIND_BY_CODE), pufa) << "the same record object";
    EXPECT_EQ(pufa->m_nRefPrice, 1050);
    EXPECT_EQ(pufa->m_nAvgVolume5, 0) << "volume not kept";
    EXPECT_EQ(Find("600036", FIND_BY_CODE), nullptr) << "a vanished stock is gone";
    EXPECT_EQ(GetMarketInfo(0x1100)->GetMarketStockCount(), 2);
    EXPECT_EQ(GetMarketInfo(0x1100)->GetSubMarketDisplayName(0), "指数") << "display names are trimmed";

    // The block lists three stocks and the limit is 2, so 600036, the third, is never entered.
    ASSERT_TRUE(Load(Shanghai(), 2));
    EXPECT_EQ(GetMarketInfo(0x1100)->GetMarketStockCount(), 2) << "maxStocks limits the entries read";
    EXPECT_EQ(Find("600036", FIND_BY_CODE), nullptr);
}

// A board row, a chart or an alarm list may still hold a stock the new table
// dropped: its record stays whole (under the sanitizers a freed one would be
// reported here), and the stock takes the same record when it comes back.
TEST_F(MarketTableLoaderTest, AStockTheReloadDropsKeepsItsRecordAndTakesItBackOnItsReturn)
{
    ASSERT_TRUE(Load(Shanghai()));
    const CStockInfo* dropped = Find("600036", FIND_BY_CODE);
    ASSERT_NE(dropped, nullptr);
    // Copied out now, so that the later check compares the record with its text from before the
    // reload and not with itself.
    const std::string name = dropped->GetName().GetString();
    // Differs from the baseline in one stock only, 600519 in place of 600036, so exactly one
    // record retires.
    auto without = Block(0x1100, "上海", 20240108, {{"指数", 0x1100, 1, 0}, {"A股", 0x1101, 2, 1}},
                         {{0x1100, "1A0001", "上证指数"}, {0x1101, "600519", "贵州茅台"}, {0x1101, "600000", "浦发银行"}});
    ASSERT_TRUE(Load(without));
    ASSERT_EQ(Find("600036", FIND_BY_CODE), nullptr);
    EXPECT_EQ(dropped->GetCode(), "600036");
    EXPECT_EQ(dropped->GetName().GetString(), name);
    EXPECT_EQ(GetMarketInfo(0x1100)->GetRetiredStockCount(), 1u);

    ASSERT_TRUE(Load(Shanghai()));
    EXPECT_EQ(Find("600036", FIND_BY_CODE), dropped) << "the stock back in the table takes its record";
    EXPECT_EQ(GetMarketInfo(0x1100)->GetRetiredStockCount(), 1u) << "600519 is retired in its place";

    // Emptied for a rebuild (the block-index and former-name markets), the
    // records are retired too.
    const CStockInfo* pufa = Find("600000", FIND_BY_CODE);
    GetMarketInfo(0x1100)->FreeMarketStocks();
    EXPECT_EQ(dropped->GetCode(), "600036");
    // The three stocks in the table join the one retired before, 600519: 3 + 1 = 4.
    EXPECT_EQ(GetMarketInfo(0x1100)->GetRetiredStockCount(), 4u);

    // Retired together with the one retired before, they are all found again.
    ASSERT_TRUE(Load(Shanghai()));
    EXPECT_EQ(Find("600036", FIND_BY_CODE), dropped);
    EXPECT_EQ(Find("600000", FIND_BY_CODE), pufa);
}

TEST_F(MarketTableLoaderTest, LongDisplayNamesAreCutOnWholeCharacters)
{
    // 1 + 9 x 2 = 19 GBK bytes: 18 bytes would end inside the last character.
    ASSERT_TRUE(Load(Block(0x1100, "上海", 20240105, {{"A一二三四五六七八九", 0x1101, 1, 0}},
                           {{0x1101, "600000", "浦发银行"}})));
    // The cut falls back to 1 + 8 x 2 = 17 bytes, since the ninth character would take bytes 18
    // and 19.
    EXPECT_EQ(GetMarketInfo(0x1100)->GetSubMarketDisplayName(0), "A一二三四五六七八");
}

TEST_F(MarketTableLoaderTest, BlockTypeWithASubMarketNibbleReusesItsMarket)
{
    // The server should send 0x1100; a block of 0x1101 is registered under
    // that type and must be found again, not made anew on every answer.
    auto block = Block(0x1101, "上海", 20240105, {{"A股", 0x1101, 1, 0}}, {{0x1101, "600000", "浦发银行"}});
    CMarketData* first = nullptr;
    CMarketData* second = nullptr;
    ASSERT_TRUE(LoadMarketTables(block.data(), block.size(), 10, &first, nullptr, TRUE));
    ASSERT_TRUE(LoadMarketTables(block.data(), block.size(), 10, &second, nullptr, TRUE));
    EXPECT_EQ(first, second);
    EXPECT_EQ(GetMarketInfo(0x1101), first) << "the loaded market is the registered one";
}

TEST_F(MarketTableLoaderTest, ProgressCanStopTheLoad)
{
    // A nonzero result lets the load go on. The first call returns 1 < 2, true; the second returns
    // 2 < 2, false, and stops it.
    struct StopAfterTwo : CMarketLoadProgress {
        int calls = 0;
        int OnProgress(int index, int total, BOOL isFirst, const CString&) override
        {
            EXPECT_EQ(total, 3);
            EXPECT_EQ(isFirst, index == 0);
            return ++calls < 2;
        }
    } progress;
    CMarketData* out = nullptr;
    auto block = Shanghai();
    // Stopping early is not a failure: the load returns TRUE and keeps the stocks read so far. The
    // entry reported by the stopping call is among them, hence two stocks after two calls.
    ASSERT_TRUE(LoadMarketTables(block.data(), block.size(), 1000, &out, &progress, TRUE));
    EXPECT_EQ(progress.calls, 2);
    EXPECT_EQ(out->GetMarketStockCount(), 2);
    EXPECT_EQ(Find("600036", FIND_BY_CODE), nullptr);
}

TEST_F(MarketTableLoaderTest, ShortBlockReadsOnlyTheEntriesItHolds)
{
    auto block = Shanghai();
    // An entry that is only partly there is dropped whole, and the entries before it still load.
    block.resize(block.size() - 10);  // the last entry is cut
    ASSERT_TRUE(Load(block));
    EXPECT_EQ(GetMarketInfo(0x1100)->GetMarketStockCount(), 2);
}

TEST_F(MarketTableLoaderTest, FilteredMarketsLoseCodeAndName)
{
    // The filter returns TRUE for the types to blank out. Only 0x1101 matches, so the index
    // 1A0001, of type 0x1100, can still be found.
    SetMarketTypeFilter([](int type) -> BOOL { return type == 0x1101; });
    ASSERT_TRUE(Load(Shanghai()));
    EXPECT_EQ(Find("600000", FIND_BY_CODE), nullptr);
    EXPECT_NE(Find("1A0001", FIND_BY_CODE), nullptr);
}

TEST_F(MarketTableLoaderTest, CacheFilesRestoreTheTablesWithoutAServer)
{
    ASSERT_TRUE(Load(Shanghai()));
    ASSERT_TRUE(Load(Shenzhen()));
    ASSERT_TRUE(SaveMarketFile(GetMarketInfo(0x1100)));
    ASSERT_TRUE(SaveMarketFileByType(0x1201));
    // The file is a 4-byte version, a 6272-byte market header, a 4-byte record count and 52 bytes
    // per stock: 6436 bytes for three stocks. The two tests that damage a cache file rely on these
    // offsets.
    EXPECT_EQ(GetFileLength(GetMarketFilePath(0x1100)), 4 + 6272 + 4 + 3 * 52);

    // Empties the memory but leaves the files, so whatever is found from here on was read from
    // them.
    FreeAllMarkets();
    EXPECT_EQ(ReadStockByFile(""), 0);
    CStockInfo* pufa = Find("600000", FIND_BY_CODE);
    ASSERT_NE(pufa, nullptr);
    EXPECT_EQ(pufa->m_nRefPrice, 1023);
    EXPECT_EQ(Find("平安银行", FIND_BY_NAME)->GetCode(), "000001");
    EXPECT_EQ(Find("ZSYH", FIND_BY_PINYIN)->GetCode(), "600036");
    EXPECT_EQ(GetMarketInfo(0x1100)->m_nCommandIds[0], 26637) << "sub-markets numbered";
    // Command ids run on from 26637, the id of the first sub-market, so 26637 + 70 = 26707 belongs
    // to a class-list slot and not to a sub-market from the block.
    EXPECT_EQ(FindSubMarketTypeById(26637 + 70), 0x1140) << "class-list slots added";
    EXPECT_EQ(GetMarketInfo(0x1100)->GetSubMarketDisplayName(34), "所有基金 ");
    EXPECT_EQ(ReadIniStringOr("qkid", "上证指数", "", GetFolderPath(FOLDER_SETTING) + "Formgate.INI"), "26637");
}

TEST_F(MarketTableLoaderTest, CacheFileOfAnotherVersionIsEmptied)
{
    ASSERT_TRUE(Load(Shanghai()));
    ASSERT_TRUE(SaveMarketFile(GetMarketInfo(0x1100)));
    CString path = GetMarketFilePath(0x1100);
    {
        // Opening for reading and writing keeps the rest of the file; for writing alone it would
        // be truncated. The braces close the stream, so the changed version is on disk before the
        // loader opens the file.
        std::fstream f(ToNativePath(path.GetString()), std::ios::in | std::ios::out | std::ios::binary);
        int32_t version = 999;
        f.write(reinterpret_cast<const char*>(&version), 4);
    }
    EXPECT_FALSE(LoadMarketFile(GetMarketInfo(0x1100)));
    // The refused file is cut to length 0 but not deleted.
    EXPECT_EQ(GetFileLength(path), 0);
}

TEST_F(MarketTableLoaderTest, RecordCountBeyondTheFileIsCut)
{
    ASSERT_TRUE(Load(Shanghai()));
    ASSERT_TRUE(SaveMarketFile(GetMarketInfo(0x1100)));
    CString path = GetMarketFilePath(0x1100);
    {
        std::fstream f(ToNativePath(path.GetString()), std::ios::in | std::ios::out | std::ios::binary);
        // Skips the version and the header, so the write replaces only the record count.
        f.seekp(4 + 6272);
        int32_t count = 5000;
        f.write(reinterpret_cast<const char*>(&count), 4);
    }
    // The count now claims 5000, but only 3 x 52 bytes follow it, so three records are read.
    ASSERT_TRUE(LoadMarketFile(GetMarketInfo(0x1100)));
    EXPECT_EQ(GetMarketInfo(0x1100)->GetMarketStockCount(), 3);
}

TEST_F(MarketTableLoaderTest, ShenzhenSubMarketsAreRecountedFromCodes)
{
    // All four A shares are sent as type 0x1201, and sub-markets 6 and 11 claim no stocks. Their
    // ranges have to come from the code prefixes 002 and 300. The table order is 2A01, 000001,
    // 002001, 002002, 300750, at positions 0 to 4.
    auto block = Block(0x1200, "深圳", 20240105,
                       {{"深证指数", 0x1200, 1, 0}, {"深证A股", 0x1201, 4, 1}, {"B", 0x1202, 0, 5}, {"C", 0x1203, 0, 5},
                        {"D", 0x1204, 0, 5}, {"E", 0x1205, 0, 5}, {"中小盘股", 0x1206, 0, 0}, {"F", 0x1207, 0, 5},
                        {"G", 0x1208, 0, 5}, {"H", 0x1209, 0, 5}, {"I", 0x120A, 0, 5}, {"创业板", 0x120B, 0, 5}},
                       {{0x1200, "2A01", "深证成指"}, {0x1201, "000001", "平安银行"}, {0x1201, "002001", "新和成"},
                        {0x1201, "002002", "鸿达"}, {0x1201, "300750", "宁德时代"}});
    ASSERT_TRUE(Load(block));
    ASSERT_TRUE(SaveMarketFile(GetMarketInfo(0x1200)));
    ASSERT_TRUE(LoadMarketFile(GetMarketInfo(0x1200)));
    const MarketInfo* info = GetMarketInfo(0x1200);
    // The A shares start at position 1 and one of them, 000001, precedes the 002 codes, so that
    // range starts at 2.
    EXPECT_EQ(info->m_subMarkets[6].m_nFirstIndex, 1 + 1);
    EXPECT_EQ(info->m_subMarkets[6].m_nStockCount, 2);
    // The 002 range starts at 2 and holds two stocks, so 300750 is at position 4.
    EXPECT_EQ(info->m_subMarkets[11].m_nFirstIndex, 2 + 2);
    EXPECT_EQ(info->m_subMarkets[11].m_nStockCount, 1);
}

TEST_F(MarketTableLoaderTest, StaleIntradayFileIsDropped)
{
    ASSERT_TRUE(Load(Shanghai(20240105)));
    CString path = GetFolderPath(FOLDER_FENSHI) + "4352.fen";
    // Writes a 16-byte header with the date as its second integer. Each call truncates the file,
    // and the temporary stream closes before the caller goes on.
    auto writeDate = [&](int32_t date) {
        int32_t header[4] = {1, date, 0, 0};
        std::ofstream(ToNativePath(path.GetString()), std::ios::binary).write(reinterpret_cast<const char*>(header), 16);
    };
    // The date equals the loaded market's trade date, so the file stays; one day earlier and it is
    // deleted.
    writeDate(20240105);
    DropStaleIntradayFile(GetMarketInfo(0x1100));
    EXPECT_TRUE(PathFileExistsA(path));
    writeDate(20240104);
    DropStaleIntradayFile(GetMarketInfo(0x1100));
    EXPECT_FALSE(PathFileExistsA(path));
}
