// The block combination calculator over a market and a block folder of the
// test's own: both blocks chosen in the block manager, each operation
// worked out, stocks dropped from the result and the rest added to a block.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "blocks/BlockCalDlg.h"
#include "blocks/BlockManageDlg.h"
#include "core/FolderTable.h"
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

// Replaces the block's file with the layout BlockCodes reads back: a 4-byte header, then one
// record per code in the given order. Neither the open nor the writes are checked, and a stream
// creates no folders, so the folder has to exist by then.
void WriteBlock(const char* name, const std::vector<const char*>& codes)
{
    std::ofstream out(Native(BlockFile(name)), std::ios::binary | std::ios::trunc);
    // The length is passed because the header holds zero bytes that would end a C string. Read low
    // byte first it is 0x78 + 0x03 * 256 = 888.
    out.write("\x78\x03\0\0", 4);
    for (const char* code : codes) {
        StockCode record{};
        record.Set(0x1101, code);
        // The record goes out as it lies in memory. BlockCodes steps 8 bytes at a time and takes
        // six characters from offset 2, so the size and layout of StockCode are part of the file
        // format.
        out.write(reinterpret_cast<const char*>(&record), sizeof record);
    }
}

// Reads the first column from top to bottom through window messages, so comparing the result
// checks the order of the rows as well as their codes.
std::vector<std::string> Rows(HWND table)
{
    std::vector<std::string> rows;
    const int count = static_cast<int>(::SendMessageA(table, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        // Starts zeroed, so a row that yields no text becomes an empty string. Text beyond 31
        // characters would be cut.
        char text[32] = {};
        LVITEMA item{};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ::SendMessageA(table, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        rows.emplace_back(text);
    }
    return rows;
}

// Selects and focuses a row by setting its state, without a mouse click. The result of the message
// is dropped, so a row that does not exist goes unnoticed here.
void SelectListItem(HWND list, int item)
{
    LVITEMA state{};
    // The mask names the bits to change; a bit set in state but absent from the mask is ignored.
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
}

class BlockCalDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The markets outlive a single test, so they are freed before the setup as well as after
        // it.
        FreeAllMarkets();
        AddTestMarket(0x1100, {{0x1101, {"600000", "600001", "600002", "600003"}}});
        std::filesystem::create_directories(std::filesystem::path(Native(UserCataloguePath())).parent_path());
        // The order of the keys fixes the rows the tests choose by number: 自选板块 is 0, 甲 1, 乙 2 and
        // 丙 3. The stream bypasses the profile functions, so the call with null arguments
        // afterwards drops any cached copy of the file.
        std::ofstream(Native(UserCataloguePath()), std::ios::binary | std::ios::trunc)
            << "[自定义板块]\n自选板块=\n甲=\n乙=\n丙=\n";
        ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, UserCataloguePath());
        WriteBlock("甲", {"600000", "600001", "600002"});
        WriteBlock("乙", {"600001", "600003"});
        WriteBlock("丙", {"600003"});
    }
    void TearDown() override
    {
        for (const char* name : {"甲", "乙", "丙", "自选板块"})
            std::filesystem::remove(Native(BlockFile(name)));
        std::filesystem::remove(Native(UserCataloguePath()));
        ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, UserCataloguePath());
        // A hook left over from a test that failed midway would otherwise answer a dialog of the
        // next test.
        tt::ClearPendingHooks();
        testing_support::DrainQueue();
        FreeAllMarkets();
    }
    // The button opens the block manager, where the block of the user's
    // list at that row is chosen.
    static void ChooseBlock(tt::DialogDriver& d, int button, int row, const char* caption)
    {
        // Armed before the click, because the manager opens and closes while the click is still
        // being handled. This runs inside the hook of the calculator, whose dialog stays open
        // beneath.
        tt::OnNextDialog([row, caption](tt::DialogDriver& manager) {
            EXPECT_EQ(manager.Caption(), caption);
            SelectListItem(manager.Item(CBlockManageDlg::kBlockList), row);
            manager.Click(IDOK);
        });
        d.Click(button);
    }
};

TEST_F(BlockCalDlgTest, EachOperationCombinesTheTwoChosenBlocks)
{
    // 甲 and 乙 share just 600001, so each operation gives a different count: 3 + 2 - 1 = 4 for the
    // union, 3 - 1 = 2 for 甲 less 乙, and 1 for the intersection.
    struct Case {
        int operation;
        std::vector<std::string> result;
    } const cases[] = {
        {0, {"600000", "600001", "600002", "600003"}},
        {1, {"600000", "600002"}},
        {2, {"600001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        CBlockCalDlg dialog;
        tt::OnNextDialog([&](tt::DialogDriver& d) {
            EXPECT_EQ(d.Caption(), "板块组合计算");
            ChooseBlock(d, CBlockCalDlg::kChooseFirst, 1, "选择板块...");
            ChooseBlock(d, CBlockCalDlg::kChooseSecond, 2, "选择板块...");
            EXPECT_EQ(d.Text(CBlockCalDlg::kFirstName), "甲");
            EXPECT_EQ(d.Text(CBlockCalDlg::kSecondName), "乙");
            d.Select(CBlockCalDlg::kOperation, c.operation);
            d.Click(CBlockCalDlg::kCalculate);
            EXPECT_EQ(Rows(d.Item(CBlockCalDlg::kResult)), c.result);
            char label[64];
            // The count is padded to four places, so a result of 4 stands after three extra
            // spaces; the text has to match to the space.
            std::snprintf(label, sizeof label, "计算结果:共 %4d 只股票", static_cast<int>(c.result.size()));
            EXPECT_EQ(d.Text(CBlockCalDlg::kResultLabel), label);
            d.Click(IDCANCEL);
        });
        dialog.DoModal();
    }
}

TEST_F(BlockCalDlgTest, TheSameBlockTwiceAndAMissingBlock)
{
    EXPECT_TRUE(CombineBlocks("甲", "甲", BlockOperation::Difference).empty());
    // Three and not six: a code found in both blocks is counted once. A block without a file, as
    // in the next check, counts as empty.
    EXPECT_EQ(CombineBlocks("甲", "甲", BlockOperation::Union).size(), 3u);
    EXPECT_EQ(CombineBlocks("甲", "无", BlockOperation::Union).size(), 3u);
    EXPECT_TRUE(CombineBlocks("无", "甲", BlockOperation::Intersection).empty());
}

TEST_F(BlockCalDlgTest, TheResultLessADroppedStockIsAddedToTheChosenBlock)
{
    CBlockCalDlg dialog;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        // 开始计算 comes with a chosen operation; without blocks it asks for them.
        EXPECT_FALSE(::IsWindowEnabled(d.Item(CBlockCalDlg::kCalculate)));
        d.Select(CBlockCalDlg::kOperation, 0);
        tt::MessageBoxSeen missing;
        tt::AnswerNextMessageBox(IDOK, &missing);
        d.Click(CBlockCalDlg::kCalculate);
        EXPECT_EQ(missing.text, "请选择两个股票组合!");
        ChooseBlock(d, CBlockCalDlg::kChooseFirst, 1, "选择板块...");
        ChooseBlock(d, CBlockCalDlg::kChooseSecond, 2, "选择板块...");
        d.Click(CBlockCalDlg::kCalculate);
        const HWND table = d.Item(CBlockCalDlg::kResult);
        // The last row dropped: the new last row is selected.
        SelectListItem(table, 3);
        d.Click(CBlockCalDlg::kDeleteStock);
        EXPECT_EQ(Rows(table), (std::vector<std::string>{"600000", "600001", "600002"}));
        // A search from -1 starts before the first row. With row 3 gone, the selection has moved
        // to row 2.
        EXPECT_EQ(::SendMessageA(table, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
        EXPECT_EQ(d.Text(CBlockCalDlg::kResultLabel), "删除结果:还有    3 只股票");
        ChooseBlock(d, CBlockCalDlg::kAddToBlock, 3, "保存到板块...");
        d.Click(IDCANCEL);
    });
    dialog.DoModal();
    // 丙 keeps its own 600003 in front, and the three remaining rows follow in table order. The
    // dialog was left with IDCANCEL, so the addition does not wait for OK.
    EXPECT_EQ(BlockCodes("丙"), (std::vector<std::string>{"600003", "600000", "600001", "600002"}));
}

}  // namespace
