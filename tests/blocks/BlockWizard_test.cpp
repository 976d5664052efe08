// The block manager's 增加代码 and 板块向导 over a market and a block folder
// of the test's own: the stock picker's picks and the wizard's composed
// list reach the block files in the order chosen.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "blocks/BlockManageDlg.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "platform/controls/CommCtrl.h"
#include "platform/testing/Dialogs.h"
#include "tests/blocks/BlockFiles.h"
#include "tests/frames/TestMarkets.h"
#include "tests/support/MessageLoop.h"

namespace tt = tidemark::testing;

namespace {

using blocks_test::BlockCodes;
using blocks_test::BlockFile;
using blocks_test::Native;

void SelectListItem(HWND list, int item)
{
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
}

class BlockWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeAllMarkets();
        AddTestMarket(0x1100, {{0x1101, {"600000", "600001", "600002"}}});
        CMarketData* market = GetMarketInfo(0x1100);
        std::strcpy(market->m_szSubNames[1], "A-shares");
        market->m_nCommandIds[1] = 26577;
        const char* names[] = {"Alpha", "Beta", "Gamma"};
        for (int i = 0; i < 3; ++i)
            market->GetMarketStock(i)->SetName(names[i]);
        for (const auto& [path, text] : {std::pair{BlockCataloguePath(), "[行业板块]\n银行=1\n"},
                                         std::pair{UserCataloguePath(), "[自定义板块]\n自选板块=\n我的板块=\n"}}) {
            std::filesystem::create_directories(std::filesystem::path(Native(path)).parent_path());
            std::ofstream(Native(path), std::ios::binary | std::ios::trunc) << text;
            ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
        }
    }
    void TearDown() override
    {
        for (const CString& path : {BlockCataloguePath(), UserCataloguePath(), BlockFile("新建板块"),
                                    BlockFile("我的板块"), BlockFile("自选板块")}) {
            std::filesystem::remove(Native(path));
            ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
        }
        tt::ClearPendingHooks();
        testing_support::DrainQueue();
        FreeAllMarkets();
    }
};

TEST_F(BlockWizardTest, AddCodesPutsThePickedStocksIntoTheBlock)
{
    CBlockManageDlg dialog(8, nullptr);
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        dialog.BlockList().SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ASSERT_EQ(dialog.SelectedBlock(), CString("我的板块"));
        tt::OnNextDialog([](tt::DialogDriver& picker) {
            EXPECT_EQ(picker.Caption(), "选择股票");
            // The first tab lists the sub-market, and its stocks.
            const HWND stocks = picker.Item(1037);
            ASSERT_EQ(::SendMessageA(stocks, LVM_GETITEMCOUNT, 0, 0), 3);
            SelectListItem(stocks, 2);
            SelectListItem(stocks, 0);
            picker.Click(IDOK);
        });
        d.Click(1011);
        EXPECT_EQ(dialog.StockList().GetItemCount(), 2);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(BlockCodes("我的板块"), (std::vector<std::string>{"600000", "600002"}));
}

TEST_F(BlockWizardTest, TheWizardWritesANewBlockWithItsStocksInTheChosenOrder)
{
    CBlockManageDlg dialog(8, nullptr);
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        tt::OnNextDialog([](tt::DialogDriver& wizard) {
            EXPECT_EQ(wizard.Caption(), "选择板块");
            EXPECT_FALSE(::IsWindowEnabled(wizard.Item(IDOK))) << "完成 only on the last page";
            wizard.Click(10371);  // 新建板块, its name left as offered
            wizard.Click(12324);
            EXPECT_EQ(wizard.Caption(), "新建板块维护");
            // Gamma, then Alpha; Up puts Alpha first; adding Gamma again
            // from a refilled list leaves it once.
            wizard.Select(10004, 2);
            wizard.Click(10009);
            wizard.Select(10004, 0);
            wizard.Click(10009);
            wizard.Click(10010);
            wizard.Click(10010);  // at the top already
            wizard.SetText(10375, "");
            wizard.Select(10004, 2);
            wizard.Click(10009);
            EXPECT_EQ(::SendMessageA(wizard.Item(10008), LB_GETCOUNT, 0, 0), 2);
            wizard.Click(IDOK);
        });
        d.Click(1012);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(BlockCodes("新建板块"), (std::vector<std::string>{"600000", "600002"}));
    CStringArray keys;
    ReadIniSectionKeys("自定义板块", keys, UserCataloguePath());
    ASSERT_EQ(keys.GetSize(), 3);
    EXPECT_EQ(keys[2], CString("新建板块")) << "the new block joins its category";
}

// A block may hold codes this program has no stock for (another market's
// list, a stock gone): the manager does not show them, so taking a stock
// out and running the wizard over the block must leave them be.
TEST_F(BlockWizardTest, CodesWithoutAStockSurviveRemovingAStockAndTheWizard)
{
    {
        std::ofstream out(Native(BlockFile("我的板块")), std::ios::binary | std::ios::trunc);
        out.write("\x78\x03\0\0", 4);
        for (const auto& [market, code] : {std::pair<uint16_t, const char*>{0x1101, "600000"}, {0x1201, "300999"},
                                           {0x1101, "600001"}}) {
            StockCode record{};
            record.Set(market, code);
            out.write(reinterpret_cast<const char*>(&record), sizeof record);
        }
    }
    CBlockManageDlg dialog(8, nullptr);
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        dialog.BlockList().SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ASSERT_EQ(dialog.StockList().GetItemCount(), 2) << "the unknown code is not shown";
        dialog.StockList().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        d.Click(1010);
        EXPECT_EQ(BlockCodes("我的板块"), (std::vector<std::string>{"300999", "600001"}));
        tt::OnNextDialog([](tt::DialogDriver& wizard) {
            wizard.Click(12324);
            EXPECT_EQ(::SendMessageA(wizard.Item(10008), LB_GETCOUNT, 0, 0), 1);
            wizard.Click(IDOK);
        });
        d.Click(1012);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(BlockCodes("我的板块"), (std::vector<std::string>{"600001", "300999"}));
}

// A new block's name typed in the wizard becomes its file in the block
// folder: a name that would put the file anywhere else is refused with a
// message, nothing is written or catalogued, and the wizard stays open with
// the stocks chosen.
TEST_F(BlockWizardTest, ANewBlockNamedOutsideTheBlockFolderIsRefusedAndTheWizardStays)
{
    const char* names[] = {"..\\逃出", "../逃出", "子\\..\\..\\逃出", "/逃出", "\\逃出", "C:\\逃出"};
    CBlockManageDlg dialog(8, nullptr);
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        for (const char* name : names) {
            tt::OnNextDialog([&](tt::DialogDriver& wizard) {
                wizard.Click(10371);
                wizard.SetText(10370, name);
                wizard.Click(12324);
                wizard.Select(10004, 0);
                wizard.Click(10009);
                tt::MessageBoxSeen seen;
                tt::AnswerNextMessageBox(IDOK, &seen);
                wizard.Click(IDOK);
                EXPECT_NE(seen.text.find("请换一个板块名"), std::string::npos) << name;
                EXPECT_TRUE(::IsWindow(wizard.Item(10008))) << name << ": the wizard closed";
                EXPECT_EQ(::SendMessageA(wizard.Item(10008), LB_GETCOUNT, 0, 0), 1) << name << ": the stock went";
                wizard.Click(IDCANCEL);
            });
            d.Click(1012);
        }
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    for (const char* name : names) {
        EXPECT_FALSE(std::filesystem::exists(Native(GetFolderPath(FOLDER_BLOCK) + name + ".blk"))) << name;
        CStringArray keys;
        ReadIniSectionKeys("自定义板块", keys, UserCataloguePath());
        for (INT_PTR i = 0; i < keys.GetSize(); ++i)
            EXPECT_NE(keys[i], CString(name)) << "catalogued";
    }
    EXPECT_FALSE(std::filesystem::exists(Native(GetFolderPath(FOLDER_BLOCK) + "../逃出.blk")));
}

}  // namespace
