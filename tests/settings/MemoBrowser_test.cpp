// The memo browser over the memo folder: what a save writes (index and
// body), the placeholder body and title, a new memo on an empty stock and
// its save on closing, two
// memos within one second, memos of another market with the same code, a
// delete that empties the list, a failed index open that must not cost the
// folder, and an index write that fails and loses nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/FolderTable.h"
#include "platform/base/PathMap.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "settings/tools/MemoInfoDataBrowseDlg.h"
#include "tests/grid/GridTestSupport.h"

namespace fs = std::filesystem;
namespace tt = tidemark::testing;
using Dlg = CMemoInfoDataBrowseDlg;

namespace {

CWinApp& App()
{
    static CWinApp app("MemoBrowserTest");
    return app;
}

StockCode Code(uint16_t market, const char* code)
{
    StockCode c;
    c.Set(market, code);
    return c;
}

fs::path Native(const CString& path) { return ToNativePath(path.GetString()); }

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MemoBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        grid_test::InstallMarketStocks(4);
        fs::remove_all(Native(GetFolderPath(FOLDER_MEMO)));
        fs::create_directories(Native(GetFolderPath(FOLDER_MEMO)));
    }
    void TearDown() override
    {
        tt::ClearPendingHooks();
        if (Dlg* browser = GetMemoBrowser())
            browser->DestroyWindow();
        fs::remove_all(Native(GetFolderPath(FOLDER_MEMO)));
    }
    Dlg& Open(const StockCode& code)
    {
        Dlg* browser = ShowMemoBrowser(nullptr, &code, true);
        EXPECT_NE(browser, nullptr);
        return *browser;
    }
    static void Type(Dlg& d, int id, const char* text) { d.GetDlgItem(id)->SetWindowText(text); }
    static void Press(Dlg& d, int id) { d.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    static void Close(Dlg& d) { d.SendMessage(WM_COMMAND, IDCANCEL, 0); }
    fs::path Folder(const StockCode& code) { return Native(MemoFolder(code)); }
};

TEST_F(MemoBrowserTest, ASaveWritesTheBodyAndTheIndexWithPlaceholdersForEmptyFields)
{
    const StockCode code = Code(0x1101, "600000");
    Dlg& d = Open(code);
    Type(d, Dlg::kBodyEditor, "第一行\r\n第二行");
    Press(d, Dlg::kSave);
    Press(d, Dlg::kNew);
    Type(d, Dlg::kTitleEditor, "空的");
    Press(d, Dlg::kSave);
    ASSERT_EQ(d.ListedMemos().size(), 2u);
    Close(d);
    ASSERT_EQ(GetMemoBrowser(), nullptr);

    const std::string index = Slurp(Folder(code) / "600000.idx");
    ASSERT_EQ(index.size(), 2u * 335);
    MemoIndexRecord first, second;
    std::memcpy(&first, index.data(), 335);
    std::memcpy(&second, index.data() + 335, 335);
    EXPECT_EQ(first.Title(), "第一行") << "the body's first line";
    EXPECT_EQ(second.Title(), "空的");
    EXPECT_EQ(first.market, 0x1101);
    EXPECT_EQ(Slurp(Native(MemoBodyPath(code, first.id))), "\xB5\xDA\xD2\xBB\xD0\xD0\r\n\xB5\xDA\xB6\xFE\xD0\xD0");
    EXPECT_EQ(Slurp(Native(MemoBodyPath(code, second.id))), "\xC7\xEB\xCA\xE4\xC8\xEB") << "请输入";
    const int32_t firstId = first.id, secondId = second.id;  // packed: a reference would be misaligned
    EXPECT_NE(firstId, secondId) << "two memos within one second keep their own bodies";
}

TEST_F(MemoBrowserTest, NewOnAnEmptyStockKeepsWhatTheEditorsHeldAndClosingSavesTheNewMemo)
{
    const StockCode code = Code(0x1101, "600001");
    {
        Dlg& d = Open(code);
        Press(d, Dlg::kNew);
        ASSERT_EQ(d.ListedMemos().size(), 2u) << "the editors' memo first, then the new row";
        EXPECT_EQ(d.ListedMemos()[0]->Title(), "请输入");
        Close(d);
    }
    Dlg& again = Open(code);
    ASSERT_EQ(again.ListedMemos().size(), 2u) << "closing saved the new memo";
    EXPECT_EQ(again.ListedMemos()[0]->Title(), "请输入");
    const int32_t firstId = again.ListedMemos()[0]->id, secondId = again.ListedMemos()[1]->id;  // packed
    EXPECT_NE(firstId, secondId);
}

TEST_F(MemoBrowserTest, EqualCodesOfTwoMarketsKeepTheirOwnMemos)
{
    const StockCode shanghai = Code(0x1101, "600002"), other = Code(0x1201, "600002");
    {
        Dlg& d = Open(shanghai);
        Type(d, Dlg::kTitleEditor, "沪");
        Press(d, Dlg::kSave);
        Close(d);
    }
    {
        Dlg& d = Open(other);
        EXPECT_TRUE(d.ListedMemos().empty()) << "the Shanghai memo is not this stock's";
        Type(d, Dlg::kTitleEditor, "另");
        Press(d, Dlg::kSave);
        Close(d);
    }
    EXPECT_EQ(Slurp(Folder(shanghai) / "600002.idx").size(), 2u * 335) << "both memos kept in the shared index";
    Dlg& d = Open(shanghai);
    ASSERT_EQ(d.ListedMemos().size(), 1u);
    EXPECT_EQ(d.ListedMemos()[0]->Title(), "沪");
}

TEST_F(MemoBrowserTest, DeletingTheLastMemoRemovesTheFolderButAFailedOpenKeepsIt)
{
    const StockCode code = Code(0x1101, "600003");
    {
        Dlg& d = Open(code);
        Type(d, Dlg::kTitleEditor, "一");
        Press(d, Dlg::kSave);
        Close(d);
    }
    ASSERT_TRUE(fs::exists(Folder(code)));
    {
        Dlg& d = Open(code);
        ASSERT_EQ(d.ListedMemos().size(), 1u);
        tt::AnswerNextMessageBox(IDYES);
        Press(d, Dlg::kDelete);
        EXPECT_TRUE(d.ListedMemos().empty());
        Close(d);
    }
    EXPECT_FALSE(fs::exists(Folder(code))) << "the user emptied the list";

    // An index that cannot be opened (a folder stands in its place) lists
    // nothing; closing must not take the memos with it.
    fs::create_directories(Folder(code) / "600003.idx");
    std::ofstream(Folder(code) / "1700000000.cnt", std::ios::binary) << "kept";
    Dlg& d = Open(code);
    EXPECT_TRUE(d.ListedMemos().empty());
    Close(d);
    EXPECT_TRUE(fs::exists(Folder(code) / "1700000000.cnt"));
}

}  // namespace

namespace {

// A save whose index cannot be written (a folder stands where the index
// goes) loses nothing: the memo stays listed, and the index written at the
// close, once it can be, holds it.
TEST_F(MemoBrowserTest, AnIndexThatCannotBeWrittenKeepsTheMemoForTheNextWrite)
{
    const StockCode code = Code(0x1101, "600004");
    const fs::path index = Folder(code) / "600004.idx";
    fs::create_directories(index);
    Dlg& d = Open(code);
    Type(d, Dlg::kTitleEditor, "留");
    Press(d, Dlg::kSave);
    ASSERT_EQ(d.ListedMemos().size(), 1u);
    ASSERT_TRUE(fs::is_directory(index)) << "the failed write replaced what stood there";

    fs::remove_all(index);
    Close(d);
    const std::string written = Slurp(index);
    ASSERT_EQ(written.size(), 335u) << "the close wrote the memo";
    MemoIndexRecord record;
    std::memcpy(&record, written.data(), 335);
    EXPECT_EQ(record.Title(), "留");
}

}  // namespace
