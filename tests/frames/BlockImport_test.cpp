/*
 * Checks the import of stock lists from text files into block files, the choice of the target
 * block, and the indicator menu read from an ini file. Text lines are parsed into codes, then the
 * import leaves out unknown and repeated stocks and appends the rest to the block's file, which
 * BlockCodes reads back. The fixture sets up two small markets to look codes up in and collects
 * message boxes instead of showing them.
 */
#include "frames/BlockImport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "frames/FrameCommandActions.h"
#include "frames/InfoMenuPage.h"
#include "platform/base/PathMap.h"
#include "platform/controls/Menu.h"
#include "platform/testing/Dialogs.h"
#include "tests/frames/FramesTestSupport.h"
#include "tests/frames/TestMarkets.h"
#include "tests/support/TempDir.h"

using namespace frames_test;

namespace {

std::vector<std::string> BlockCodes(const char* name)
{
    const auto path = std::filesystem::path(ToNativePath(GetFolderPath(FOLDER_MARKET_BLOCK).GetString())) /
                      (std::string(name) + ".blk");
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> codes;
    // A missing file ends here as well, so an empty list means either no file or one without a
    // header.
    if (bytes.size() < 4)
        return codes;
    int32_t magic = 0;
    std::memcpy(&magic, bytes.data(), 4);
    EXPECT_EQ(magic, 888) << "a block file starts with 888";
    EXPECT_EQ((bytes.size() - 4) % 8, 0u) << "then 8-byte codes";
    for (size_t at = 4; at + 8 <= bytes.size(); at += 8) {
        StockCode code;
        std::memcpy(&code, bytes.data() + at, 8);
        codes.push_back(code.GetCode().GetString());
    }
    return codes;
}

TEST(BlockText, LinesOfATypeAndACodeSeparatedByOneBlank)
{
    const auto codes = ParseBlockText("4353 600000\r\n600000\r\n4353  600000\r\n4609 000001\r\n4353 600000\r\nx 12345678");
    ASSERT_EQ(codes.size(), 4u) << "a line of one piece and one whose second piece is empty are skipped";
    EXPECT_EQ(codes[0].m_wMarket, 4353);
    EXPECT_EQ(codes[0].GetCode(), "600000");
    EXPECT_EQ(codes[1].m_wMarket, 4609);
    EXPECT_EQ(codes[3].m_wMarket, 0) << "no leading digits: type 0";
    EXPECT_EQ(codes[3].GetCode(), "123456") << "the first six characters";
}

class BlockImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        FreeAllMarkets();
        // The types in the text files are decimal: 4353 is 0x1101 and 4609 is 0x1201.
        AddTestMarket(0x1100, {{0x1101, {"600000", "600036"}}});
        AddTestMarket(0x1200, {{0x1201, {"000001"}}});
        SetFrameMessageBox([this](HWND, const CString& text, const char*, UINT, const char*) {
            boxes.push_back(text.GetString());
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The installed handler captures this fixture, so it has to go before the fixture does.
        SetFrameMessageBox(nullptr);
        FreeAllMarkets();
    }
    // A file its owner may only read (root, who may write it all the same,
    // cannot tell the difference).
    std::string Write(const std::string& text)
    {
        // A new name per call, because the previous file was made read-only and could not be
        // rewritten.
        const auto path = dir / ("block" + std::to_string(++files) + ".txt");
        std::ofstream(path, std::ios::binary) << text;
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
        return path.string();
    }
    testing_support::TempDir dir;
    std::vector<std::string> boxes;
    int files = 0;
};

TEST_F(BlockImportTest, AReadOnlyFileIsImportedAndEachStockWrittenOnce)
{
    const std::string path = Write("4353 600000\r\n600000\r\n4353  600000\r\n4609 000001\r\n4353 600000\r\n4353 999999\r\n");
    ASSERT_TRUE(ImportBlockTextFile(path.c_str(), "自选股"));
    EXPECT_TRUE(boxes.empty());
    // 999999 is in neither test market and is left out; the second 600000 is a repeat.
    EXPECT_EQ(BlockCodes("自选股"), (std::vector<std::string>{"600000", "000001"}));

    // Imported again with a new stock: appended, nothing doubled.
    const std::string more = Write("4353 600036\r\n4353 600000\r\n");
    ASSERT_TRUE(ImportBlockTextFile(more.c_str(), "自选股"));
    EXPECT_EQ(BlockCodes("自选股"), (std::vector<std::string>{"600000", "000001", "600036"}));
}

TEST_F(BlockImportTest, AFileThatCannotBeOpenedIsReportedAndAnEmptyOneChangesNothing)
{
    EXPECT_FALSE(ImportBlockTextFile((dir / "none.txt").string().c_str(), "自选股"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "导入板块失败, 请重试!");
    const std::string empty = Write("");
    EXPECT_TRUE(ImportBlockTextFile(empty.c_str(), "空板块"));
    EXPECT_TRUE(BlockCodes("空板块").empty());
    // Still the one box from the missing file: an empty file counts as success and is not
    // reported.
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(BlockImportTest, TheCommandAsksForTheFile)
{
    const std::string path = Write("4609 000001\r\n");
    // The answer must be queued before the command runs, since the command opens the dialog
    // itself.
    tidemark::testing::AnswerNextFileDialog({path});
    ImportBlockFromText("命令板块");
    EXPECT_EQ(BlockCodes("命令板块"), std::vector<std::string>{"000001"});
}

TEST(BlockImportTarget, TheReportTabsBlockElseTheOwnStocks)
{
    CQKBaseView* page = reinterpret_cast<CQKBaseView*>(uintptr_t{0x10});  // only passed on
    EXPECT_EQ(ImportTargetBlock(page), CString("自选股")) << "no finder installed";
    // This finder ignores what the page points to and tests for null alone, so the made-up address
    // is not dereferenced.
    SetImportTargetFinder([](CQKBaseView* p) { return p ? CString("银行") : CString(); });
    EXPECT_EQ(ImportTargetBlock(page), CString("银行"));
    EXPECT_EQ(ImportTargetBlock(nullptr), CString("自选股")) << "without a page";
    SetImportTargetFinder([](CQKBaseView*) { return CString(); });
    EXPECT_EQ(ImportTargetBlock(page), CString("自选股")) << "a page without a report tab";
    // The finder is global and would otherwise stay in force for later tests.
    SetImportTargetFinder(nullptr);
}

TEST(TechListMenu, KeysWithAValueBecomeNumberedEntries)
{
    App();
    WriteTextFile(GetFolderPath(FOLDER_SETTING) + "TechList.ini",
                  "[摆动指标]\nKDJ指标=KDJ\n空=\nRSI指标=RSI\n[趋势指标]\n均线=MA\n");
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    EXPECT_TRUE(FillTechListMenu(&popup, 28776));
    // With 28776 the entries come from the first section alone. The key without a value takes no
    // number, so RSI gets id 2 and not 3.
    ASSERT_EQ(popup.GetMenuItemCount(), 2);
    CString text;
    popup.GetMenuString(1, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "KDJ指标\tKDJ");
    popup.GetMenuString(2, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "RSI指标\tRSI");
}

}  // namespace
