/*
 * Runs the block-file and block-catalogue code against real files in the market block folder. The
 * fixture wipes that folder and installs a Shanghai market of two stocks before each test, so
 * whether a code resolves depends on that table. Files are compared after each step, because what
 * stays on disk matters as much as the lists returned. The tests move from .blk files of stock
 * codes to the .def catalogues that name blocks, then to the market of pseudo-stocks built from
 * both, and on to adding and removing single records.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "core/BlockFiles.h"
#include "core/FolderTable.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "platform/base/PathMap.h"
#include "tests/draw/base/MarketFixture.h"
#include "tests/draw/panes/FileSizeLimit.h"

namespace {

// An empty name gives the folder itself, which the fixture uses to wipe and recreate it.
std::string BlockPath(const std::string& name)
{
    return ToNativePath((GetFolderPath(FOLDER_MARKET_BLOCK) + name.c_str()).GetString());
}

// Replaces the whole file. The stream is a temporary, so it is flushed and closed before the
// function returns and the code under test sees all the bytes.
void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::ofstream(BlockPath(name), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A missing file also gives an empty vector, so a test that must tell the two apart checks for
// existence as well.
std::vector<uint8_t> ReadBytes(const std::string& name)
{
    std::ifstream in(BlockPath(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteText(const std::string& name, const std::string& text) { std::ofstream(BlockPath(name)) << text; }

// An old-form block file: 165, then 12-byte records with the code at byte 2.
std::vector<uint8_t> OldForm(std::initializer_list<const char*> codes)
{
    // The header is four bytes; with 165 in the first and zeros after it, it reads as the
    // little-endian number 165.
    std::vector<uint8_t> bytes(4, 0);
    bytes[0] = 165;
    for (const char* code : codes) {
        // Unused bytes are spaces: a six-digit code fills bytes 2 to 7 and leaves 8 to 11 blank.
        std::vector<uint8_t> record(12, ' ');
        std::memcpy(record.data() + 2, code, std::strlen(code));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

class BlocksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::remove_all(BlockPath(""));
        std::filesystem::create_directories(BlockPath(""));
        // This frees every market before adding its own, so the special markets have to be created
        // after it.
        draw_test::InstallShanghai({{0x1101, "600000"}, {0x1101, "600036"}});
        CreateSpecialMarkets();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(BlockPath(""));
        FreeAllMarkets();
    }
    CPublicData data;
};

TEST_F(BlocksTest, OldBlockFileIsRewrittenOnceEveryCodeIsKnown)
{
    WriteBytes("老.blk", OldForm({"600036", "600000"}));
    CPtrArray stocks;
    CStringArray names;
    // The spaces around the name are trimmed before the file is looked up.
    EXPECT_EQ(data.LoadUserBlockFile(&stocks, " 老 ", FALSE, nullptr, nullptr, &names), 2);
    ASSERT_EQ(stocks.GetSize(), 2);
    EXPECT_STREQ(static_cast<CStockInfo*>(stocks[0])->GetCode().GetString(), "600036");
    std::vector<uint8_t> now = ReadBytes("老.blk");
    // The new form is a four-byte number followed by eight-byte StockCode records, 4 + 2 * 8 = 20
    // bytes. The second record therefore starts at byte 12.
    ASSERT_EQ(now.size(), 4u + 16u) << "888 and two codes";
    int32_t magic = 0;
    std::memcpy(&magic, now.data(), 4);
    EXPECT_EQ(magic, 888);
    StockCode second;
    std::memcpy(&second, now.data() + 12, 8);
    EXPECT_STREQ(second.GetCode().GetString(), "600000");
    // With TRUE and a code the call answers for that one code, so the result is 1 although the
    // block holds two stocks.
    EXPECT_EQ(data.LoadUserBlockFile(nullptr, "老", TRUE, &second, nullptr, nullptr), 1);
}

// A code the tables do not know (yet) is never lost: the old file stays
// and is read in the new form meanwhile.
TEST_F(BlocksTest, OldBlockFileWithAnUnknownCodeIsReadButKept)
{
    // 999999 is not in the fixture's market, so two of the three codes resolve.
    const std::vector<uint8_t> old = OldForm({"600036", "999999", "600000"});
    WriteBytes("老.blk", old);
    CPtrArray stocks;
    EXPECT_EQ(data.LoadUserBlockFile(&stocks, "老", FALSE, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(ReadBytes("老.blk"), old);
}

TEST_F(BlocksTest, BlockFileOfAnotherFormLoadsNothingAndStays)
{
    // The header reads 7, which is neither 165 nor 888.
    std::vector<uint8_t> other = {7, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    WriteBytes("怪.blk", other);
    EXPECT_EQ(data.LoadUserBlockFile(nullptr, "怪", FALSE, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ReadBytes("怪.blk"), other);
    EXPECT_EQ(data.LoadUserBlockFile(nullptr, "   ", FALSE, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(data.LoadUserBlockFile(nullptr, "无", FALSE, nullptr, nullptr, nullptr), 0);
}

TEST_F(BlocksTest, BlockNamesByKind)
{
    // 自选板块 stands second here but is expected first in the result, and the hot list below returns
    // it without naming it at all.
    WriteText("UsrDefblock.def", "[自定义板块]\n科技=\n自选板块=\n金融=\n");
    // The section 自定义板块 belongs to the user's own blocks, so 不算 must not show up among the system
    // blocks.
    WriteText("block.def", "[行业]\n银行=1\n地产=2\n[自定义板块]\n不算=\n[地区]\n上海=3\n");
    WriteText("UsrDefHot.def", "[热门板块定义]\n热点=\n");
    // 0x78 0x03 is 888 in little-endian order: a header of the new form with no records after it.
    std::vector<uint8_t> empty = {0x78, 0x03, 0, 0};
    WriteBytes("科技.blk", empty);
    // This file is expected to be left out of the list of block files, as is notes.txt, which is
    // not a .blk file.
    WriteBytes("条件选股.blk", empty);
    WriteBytes("自选板块.blk", empty);
    WriteText("notes.txt", "x");
    struct Case {
        const char* label;
        // The mode selects the source: 0xF1 reads UsrDefblock.def, 0xF2 block.def, 0xF0
        // UsrDefHot.def, and 0xF3 lists the .blk files.
        UINT mode;
        std::vector<std::string> names;
    } cases[] = {
        {"user blocks, favourites once and first", 0xF1, {"自选板块", "科技", "金融"}},
        {"system blocks", 0xF2, {"银行", "地产", "上海"}},
        {"hot blocks", 0xF0, {"自选板块", "热点"}},
        {"block files", 0xF3, {"自选板块", "科技"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CStringArray names;
        EXPECT_EQ(data.LoadBlockDefinitions(c.mode, &names, nullptr), static_cast<int>(c.names.size()));
        std::vector<std::string> got;
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            got.emplace_back(names[i].GetString());
        EXPECT_EQ(got, c.names);
    }
    // With no list to fill and a name given, the result tells whether that one block exists.
    EXPECT_EQ(data.LoadBlockDefinitions(0xF3, nullptr, nullptr, "科技"), 1);
    // IsBlockName knows the user's blocks and not the system ones, while the count and the index
    // lookup below go through the system blocks.
    EXPECT_TRUE(data.IsBlockName("金融"));
    EXPECT_FALSE(data.IsBlockName(""));
    EXPECT_FALSE(data.IsBlockName("银行"));
    EXPECT_EQ(data.GetBlockNameCount(), 3);
    EXPECT_STREQ(data.GetBlockNameAt(2).GetString(), "上海");
    EXPECT_TRUE(data.GetBlockNameAt(3).IsEmpty());
}

TEST_F(BlocksTest, CatalogueSyncRunsOncePerReceivedCatalogue)
{
    WriteText("block.def", "[行业]\n银行=17\n");
    // There is no block.def.def yet, so the catalogue counts as newly received and the reset runs.
    data.SyncBlockDef();
    std::ifstream shadow(BlockPath("block.def.def"));
    std::stringstream s;
    s << std::ifstream(BlockPath("block.def")).rdbuf();
    EXPECT_NE(s.str().find("银行="), std::string::npos);
    EXPECT_EQ(s.str().find("17"), std::string::npos) << "values emptied";
    EXPECT_TRUE(std::filesystem::exists(BlockPath("block.def.def")));
    EXPECT_TRUE(std::filesystem::exists(BlockPath("UsrblockInfo.dat")));

    // Serves as a marker: a second reset would empty this file.
    WriteText("UsrblockInfo.dat", "kept");
    // The write time also reveals a rewrite that leaves the same content.
    auto before = std::filesystem::last_write_time(BlockPath("block.def"));
    data.SyncBlockDef();
    EXPECT_EQ(std::filesystem::last_write_time(BlockPath("block.def")), before);
    std::stringstream info;
    info << std::ifstream(BlockPath("UsrblockInfo.dat")).rdbuf();
    EXPECT_EQ(info.str(), "kept") << "an unchanged catalogue touches nothing";
}

// A received catalogue is rebuilt with the user's categorised blocks: the
// received sections first, then the user's, every value empty.
TEST_F(BlocksTest, TheCatalogueRebuiltAtStartHoldsTheUsersCategorisedBlocks)
{
    WriteText("block.def", "[行业]\n银行=17\n");
    // 行业 is in both files, so 军工 must join 银行 in the one section instead of opening a second. The
    // value after 自选板块 must go too, which the last check proves by finding no '-' anywhere.
    WriteText("UsrDefblock.def", "[自定义板块]\n自选板块=-\nmine=\n[行业]\n军工=\n[概念]\n芯片=\n");
    data.SyncBlockDef();
    // Reads the keys of a section in file order; a null section lists the section names instead.
    const auto keys = [](const char* section) {
        CStringArray found;
        CPublicData::ReadIniKeys(section, found, GetFolderPath(FOLDER_MARKET_BLOCK) + "block.def");
        std::vector<std::string> out;
        for (INT_PTR i = 0; i < found.GetSize(); ++i)
            out.emplace_back(found[i].GetString());
        return out;
    };
    EXPECT_EQ(keys(nullptr), (std::vector<std::string>{"行业", "自定义板块", "概念"}));
    EXPECT_EQ(keys("行业"), (std::vector<std::string>{"银行", "军工"}));
    EXPECT_EQ(keys("自定义板块"), (std::vector<std::string>{"自选板块", "mine"}));
    EXPECT_EQ(keys("概念"), (std::vector<std::string>{"芯片"}));
    std::stringstream text;
    text << std::ifstream(BlockPath("block.def")).rdbuf();
    EXPECT_EQ(text.str().find("17"), std::string::npos) << "values emptied";
    EXPECT_EQ(text.str().find("-"), std::string::npos) << "values emptied";
}

TEST_F(BlocksTest, ACatalogueResetThatCannotBeWrittenLeavesTheCatalogueAndTheUserBlockInfoAsTheyWere)
{
    WriteText("block.def", "[行业]\n银行=17\n保险=4\n");
    WriteText("UsrblockInfo.dat", "kept");
    {
        // Kept in its own scope so that the limit is lifted before the files are checked and the
        // reset is tried again.
        pane_fixtures::FileSizeLimit full(8);
        data.SyncBlockDef();
    }
    std::stringstream primary;
    primary << std::ifstream(BlockPath("block.def")).rdbuf();
    EXPECT_EQ(primary.str(), "[行业]\n银行=17\n保险=4\n");
    EXPECT_FALSE(std::filesystem::exists(BlockPath("block.def.def")));
    EXPECT_EQ(ReadBytes("UsrblockInfo.dat"), std::vector<uint8_t>({'k', 'e', 'p', 't'}));
    // A failed write must not leave its temporary file in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(BlockPath("")))
        EXPECT_EQ(entry.path().filename().string().find(".new"), std::string::npos) << entry.path();

    // With room again the next start does the reset whole.
    data.SyncBlockDef();
    std::stringstream shadow, emptied;
    shadow << std::ifstream(BlockPath("block.def.def")).rdbuf();
    emptied << std::ifstream(BlockPath("block.def")).rdbuf();
    // The shadow keeps the received text with its values, and block.def holds the same names with
    // the values emptied. The shadow is what lets a later start see that nothing new has come in.
    EXPECT_EQ(shadow.str(), "[行业]\n银行=17\n保险=4\n");
    EXPECT_NE(emptied.str().find("保险="), std::string::npos);
    EXPECT_EQ(emptied.str().find("17"), std::string::npos);
    EXPECT_TRUE(ReadBytes("UsrblockInfo.dat").empty());
}

TEST_F(BlocksTest, FreshRootGetsAnEmptyCatalogueInStep)
{
    // The folder holds no catalogue at all, so the call has to make both files of the pair.
    data.SyncBlockDef();
    EXPECT_TRUE(std::filesystem::exists(BlockPath("block.def")));
    ASSERT_TRUE(std::filesystem::exists(BlockPath("block.def.def")));
    WriteText("UsrblockInfo.dat", "kept");
    data.SyncBlockDef();
    std::stringstream info;
    info << std::ifstream(BlockPath("UsrblockInfo.dat")).rdbuf();
    EXPECT_EQ(info.str(), "kept") << "the second start finds the pair in step";
}

TEST_F(BlocksTest, BlockIndexMarketGetsOnePseudoStockPerUserBlock)
{
    WriteText("UsrDefblock.def", "[自定义板块]\n科技=\n金融=\n");
    // The catalogue names two user blocks and 自选板块 joins them, which makes three pseudo-stocks.
    ASSERT_TRUE(data.InitBlockIndexMarket(FALSE));
    CMarketData* market = GetMarketInfo(MARKET_BLOCK_INDEX);
    ASSERT_EQ(market->GetMarketStockCount(), 3) << "自选板块 is added to the catalogue first";
    EXPECT_STREQ(market->GetMarketStock(0)->GetCode().GetString(), "BK0001");
    // The pseudo-stocks carry the market number with sub-market 1 in its low bits.
    EXPECT_EQ(market->GetMarketStock(2)->m_code.m_wMarket, MARKET_BLOCK_INDEX | 1);
    EXPECT_STREQ(market->GetMarketStock(2)->GetName().GetString(), "金融");
    ASSERT_TRUE(data.BuildBlockIndexStocks(market));
    EXPECT_EQ(market->GetMarketStockCount(), 3) << "blocks with a stock already are not added again";
}

TEST_F(BlocksTest, NewCatalogueRebuildsTheMarketAsOneListOfEveryBlockFile)
{
    WriteText("block.def", "[行业]\n银行=0,1\n");
    WriteBytes("银行.blk", {0x78, 0x03, 0, 0});
    // 地产 has a file but no entry in the catalogue. It is still listed, because the rebuild goes by
    // the .blk files.
    WriteBytes("地产.blk", {0x78, 0x03, 0, 0});
    WriteText("UsrDefblock.def", "[自定义板块]\n科技=\n");
    // Taken before the rebuild and used after it, so the test relies on the market being refilled
    // in place and not replaced by a new object.
    CMarketData* market = GetMarketInfo(MARKET_BLOCK_INDEX);
    ASSERT_TRUE(data.InitBlockIndexMarket(FALSE));
    // 自选板块 and the two block files; the user block without a file is not listed.
    ASSERT_EQ(market->GetMarketStockCount(), 3);
    const int32_t tradeDate = market->m_nTradeDate;  // packed: a reference would be misaligned
    EXPECT_GT(tradeDate, 19780101) << "the catalogue's date is kept";
    ASSERT_EQ(market->m_nSubMarkets, 1);
    EXPECT_EQ(market->m_subMarkets[0].m_wType, MARKET_BLOCK_INDEX | 1);
    EXPECT_EQ(market->m_subMarkets[0].m_nStockCount, 3);
    EXPECT_EQ(market->m_subMarkets[0].GetName(), "热门板块报价表");
    EXPECT_EQ(GetMarketItemName(MARKET_BLOCK_INDEX, 1), "热门板块报价表");
    // Codes are numbered from 1 by position, so the stock at index 2 is BK0003 and the one added
    // later at index 3 is BK0004.
    EXPECT_STREQ(market->GetMarketStock(2)->GetCode().GetString(), "BK0003");
    EXPECT_NE(FindBlockStock("银行", 2), nullptr) << "the pseudo-stocks are found by name";

    // The same catalogue again: only the user blocks that lack a stock are
    // added, and the list grows with them.
    ASSERT_TRUE(data.InitBlockIndexMarket(FALSE));
    EXPECT_EQ(market->GetMarketStockCount(), 4) << "科技 is added after the block files";
    EXPECT_EQ(market->m_subMarkets[0].m_nStockCount, 4);
    EXPECT_STREQ(market->GetMarketStock(3)->GetCode().GetString(), "BK0004");

    // A rebuild asked for starts again from the block files.
    ASSERT_TRUE(data.InitBlockIndexMarket(TRUE));
    // 科技 has no .blk file and drops out again, taking the count from 4 back to 3.
    EXPECT_EQ(market->GetMarketStockCount(), 3);
    EXPECT_EQ(market->m_subMarkets[0].m_nStockCount, 3);
}

// Copies exactly six characters without a terminator, so text must have at least that many.
StockCode Code(uint16_t market, const char* text)
{
    StockCode code{};
    code.m_wMarket = market;
    std::memcpy(code.m_szCode, text, 6);
    return code;
}

// Gives the bytes of a new-form file, 888 and then the records as they lie in memory, so that
// files can be compared byte for byte.
std::vector<uint8_t> BlockBytes(const std::vector<StockCode>& codes)
{
    std::vector<uint8_t> bytes = {0x78, 0x03, 0, 0};
    for (const StockCode& code : codes) {
        const auto* p = reinterpret_cast<const uint8_t*>(&code);
        bytes.insert(bytes.end(), p, p + sizeof code);
    }
    return bytes;
}

TEST_F(BlocksTest, AddingToABlockFileKeepsEachCodeOnceAndRefusesOtherFiles)
{
    const StockCode pf = Code(0x1101, "600000");
    const StockCode unknown = Code(0x1201, "300999");
    const std::vector<uint8_t> other = {7, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    // In the torn case the file has 4 + 8 + 1 = 13 bytes. The odd byte must go before the new
    // record is added, giving 20; otherwise that record would start one byte late and be misread.
    struct Case {
        const char* what;
        std::optional<std::vector<uint8_t>> before;  // none: no file
        std::vector<uint8_t> after;
    } cases[] = {
        {"an empty block gets 888 and the record", std::vector<uint8_t>{}, BlockBytes({pf})},
        {"a missing block is made", std::nullopt, BlockBytes({pf})},
        {"a held code is not added again", BlockBytes({unknown, pf}), BlockBytes({unknown, pf})},
        {"the code goes after an unknown one", BlockBytes({unknown}), BlockBytes({unknown, pf})},
        {"another form is left alone", other, other},
        {"a torn last record is dropped", [&] { auto b = BlockBytes({unknown}); b.push_back(1); return b; }(),
         BlockBytes({unknown, pf})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the case with no file would find the one left by the case before it.
        std::filesystem::remove(BlockPath("甲.blk"));
        if (c.before)
            WriteBytes("甲.blk", *c.before);
        AppendBlockCodes("甲", {pf}, true);
        EXPECT_EQ(ReadBytes("甲.blk"), c.after);
    }
}

TEST_F(BlocksTest, AddingAListAppendsAndClearingLeavesAnEmptyFile)
{
    const StockCode unknown = Code(0x1201, "300999");
    WriteBytes("乙.blk", BlockBytes({unknown}));
    CPtrArray two;
    // The list runs against the market's own order, so the comparison below also proves that the
    // file follows the list.
    two.Add(FindStock("600036", 0, FIND_BY_CODE, FALSE));
    two.Add(FindStock("600000", 0, FIND_BY_CODE, FALSE));
    // Both lookups must succeed before the pointers are dereferenced below.
    ASSERT_TRUE(two[0] && two[1]);
    EXPECT_TRUE(data.SaveBlockFile("乙", 1, &two));
    // Mode 1 appends, and codes already in the file are skipped, so the second save changes
    // nothing.
    EXPECT_TRUE(data.SaveBlockFile("乙", 1, &two));
    EXPECT_EQ(ReadBytes("乙.blk"), BlockBytes({unknown, static_cast<CStockInfo*>(two[0])->m_code,
                                               static_cast<CStockInfo*>(two[1])->m_code}));
    // Mode 2 needs no list and leaves no bytes at all, not even the 888 header.
    EXPECT_TRUE(data.SaveBlockFile("乙", 2, nullptr));
    EXPECT_TRUE(ReadBytes("乙.blk").empty());
}

TEST_F(BlocksTest, RemovingAStockKeepsTheCodesNoStockAnswersTo)
{
    const StockCode pf = FindStock("600000", 0, FIND_BY_CODE, FALSE)->m_code;
    const StockCode unknown = Code(0x1201, "300999");
    // No stock answers to 300999. A removal that loaded the stocks and wrote them back would lose
    // both of its records; here they stay, the duplicate included.
    WriteBytes("丙.blk", BlockBytes({unknown, pf, unknown}));
    EXPECT_TRUE(RemoveBlockRecord("丙", pf));
    EXPECT_EQ(ReadBytes("丙.blk"), BlockBytes({unknown, unknown}));
    EXPECT_FALSE(RemoveBlockRecord("丙", pf)) << "nothing left to take out";
}

TEST_F(BlocksTest, TheSelfChosenBlockIsMadeEmptyOnceAndThenKept)
{
    EXPECT_TRUE(EnsureSelfBlockFile());
    EXPECT_TRUE(std::filesystem::exists(BlockPath("自选板块.blk")));
    // The new file has no 888 header. AppendBlockCodes accepts such a file and writes the header
    // with the first record.
    EXPECT_TRUE(ReadBytes("自选板块.blk").empty());
    const std::vector<uint8_t> held = BlockBytes({Code(0x1101, "600000")});
    WriteBytes("自选板块.blk", held);
    // The second call finds the file and must not truncate it, or the user's stocks would be gone.
    EXPECT_TRUE(EnsureSelfBlockFile());
    EXPECT_EQ(ReadBytes("自选板块.blk"), held);
}

TEST(MarketCategoryTest, AllCategoriesHaveFixedNames)
{
    // No market is installed here: the name follows from the category number alone. A number
    // without a category, such as 0x1145, gives an empty name.
    EXPECT_STREQ(GetMarketCategoryName(0x1141).GetString(), "所有A股");
    EXPECT_STREQ(GetMarketCategoryName(0x114A).GetString(), "所有权证");
    EXPECT_TRUE(GetMarketCategoryName(0x1145).IsEmpty());
}

}  // namespace
