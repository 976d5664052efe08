// The block category dialog over catalogues of the test's own: every block,
// then the system catalogue's sections, then the user's (a name in both is
// listed twice); OK and a double click take the marked category.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "blocks/BlockSubTypeSelect.h"
#include "core/FolderTable.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "platform/controls/ListCtrl.h"
#include "platform/testing/Dialogs.h"
#include "tests/support/MessageLoop.h"

namespace tt = tidemark::testing;

namespace {

std::string Native(const CString& path) { return ToNativePath(path.GetString()); }

// Both catalogues lie in the market block folder; the name is appended as it is, extension
// included.
CString Catalogue(const char* name) { return GetFolderPath(FOLDER_MARKET_BLOCK) + name; }

// The cached profile contents are dropped after the write, so the dialog reads the sections just
// written and not those of an earlier test.
void WriteFile(const CString& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(Native(path)).parent_path());
    std::ofstream(Native(path), std::ios::binary | std::ios::trunc) << text;
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
}

// Takes the window handle the dialog driver hands out and reads the first column row by row, so
// the order of the categories is checked too.
std::vector<std::string> Texts(HWND list)
{
    CListCtrl* control = static_cast<CListCtrl*>(CWnd::FromHandle(list));
    std::vector<std::string> texts;
    for (int k = 0; k < control->GetItemCount(); ++k)
        texts.emplace_back(control->GetItemText(k, 0).GetString());
    return texts;
}

// There is no setup: a test starts without catalogues and writes those it needs. The second test
// depends on TearDown having removed both files and their cached contents.
class BlockSubTypeSelectTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const char* name : {"block.def", "UsrDefblock.def"}) {
            std::filesystem::remove(Native(Catalogue(name)));
            ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, Catalogue(name));
        }
        tt::ClearPendingHooks();
        testing_support::DrainQueue();
    }
};

TEST_F(BlockSubTypeSelectTest, TheCategoriesOfBothCataloguesFollowEveryBlockAndOkTakesTheMarkedOne)
{
    WriteFile(Catalogue("block.def"), "[行业板块]\n银行=\n[概念板块]\n芯片=\n");
    // 行业板块 stands in both files and is not merged, which makes 1 + 2 + 2 = 5 rows.
    WriteFile(Catalogue("UsrDefblock.def"), "[自定义板块]\n自选板块=-\n[行业板块]\n军工=\n");
    CBlockSubTypeSelect dialog(nullptr);
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "板块类型选择");
        EXPECT_EQ(Texts(d.Item(CBlockSubTypeSelect::kList)),
                  (std::vector<std::string>{"全部板块股", "行业板块", "概念板块", "自定义板块", "行业板块"}));
        auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(d.Item(CBlockSubTypeSelect::kList)));
        // Moves the mark without a click. Row 0 is the entry for every block, so row 2 is 概念板块,
        // the second section of the system catalogue.
        list->SetSelectionMark(2);
        d.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // Read after DoModal has returned, so the choice has to be kept in the object and not just in
    // the list window.
    EXPECT_EQ(dialog.GetSelection(), CString("概念板块"));
}

TEST_F(BlockSubTypeSelectTest, WithoutCataloguesOnlyEveryBlockIsOfferedUnderTheGivenCaption)
{
    CBlockSubTypeSelect dialog(nullptr, "选择分类");
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "选择分类");
        EXPECT_EQ(Texts(d.Item(CBlockSubTypeSelect::kList)), (std::vector<std::string>{"全部板块股"}));
        // OK is pressed without marking anything, which leaves the choice to the dialog's initial
        // mark.
        d.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetSelection(), CString("全部板块股")) << "the first item stands marked";
}

}  // namespace
