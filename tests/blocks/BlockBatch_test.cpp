// The batch add: the report page's visible rows with check marks, the
// ticked ones appended to the block chosen in the block manager.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "blocks/BlockBatch.h"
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

// Each test gets one market with three stocks and a catalogue holding the single block 自选板块, whose
// file is removed before and after, so no codes carry over between tests.
class BlockBatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeAllMarkets();
        AddTestMarket(0x1100, {{0x1101, {"600000", "600001", "600002"}}});
        // Nine characters, longer than the list's name column keeps, so the cut can be checked.
        GetMarketInfo(0x1100)->GetMarketStock(0)->SetName("浦发银行很长的名字");
        std::filesystem::create_directories(std::filesystem::path(Native(UserCataloguePath())).parent_path());
        // The null profile call after the write drops the cached copy of the catalogue; without it
        // a profile read could still see the previous contents.
        std::ofstream(Native(UserCataloguePath()), std::ios::binary | std::ios::trunc) << "[自定义板块]\n自选板块=\n";
        ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, UserCataloguePath());
        std::filesystem::remove(Native(BlockFile("自选板块")));
    }
    void TearDown() override
    {
        std::filesystem::remove(Native(BlockFile("自选板块")));
        std::filesystem::remove(Native(UserCataloguePath()));
        ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, UserCataloguePath());
        // A hook whose dialog never opened must not fire in a later test.
        tt::ClearPendingHooks();
        testing_support::DrainQueue();
        FreeAllMarkets();
    }
    // The pointers belong to the market table, so they hold only until FreeAllMarkets.
    static std::vector<CStockInfo*> Rows()
    {
        std::vector<CStockInfo*> rows;
        for (int i = 0; i < 3; ++i)
            rows.push_back(GetMarketInfo(0x1100)->GetMarketStock(i));
        return rows;
    }
};

TEST_F(BlockBatchTest, TheTickedRowsJoinTheChosenBlockOnce)
{
    CBlockBatch dialog(nullptr, Rows());
    // Registered before DoModal, which does not return until the dialog closes; the steps run from
    // inside it.
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "批量操作");
        ASSERT_EQ(dialog.List().GetItemCount(), 3);
        // Eight bytes hold four of the nine characters, at two bytes each.
        EXPECT_EQ(dialog.List().GetItemText(0, 1), CString("浦发银行")) << "the name cut to 8 bytes";
        EXPECT_FALSE(::IsWindowEnabled(d.Item(CBlockBatch::kAdd)));
        d.Click(CBlockBatch::kCheckAll);
        EXPECT_TRUE(::IsWindowEnabled(d.Item(CBlockBatch::kAdd)));
        d.Click(CBlockBatch::kCheckNone);
        EXPECT_FALSE(::IsWindowEnabled(d.Item(CBlockBatch::kAdd)));
        // Ticked in reverse, row 2 before row 0, yet the block is expected in row order: 600000,
        // then 600002.
        dialog.List().SetChecked(2, true);
        dialog.List().SetChecked(0, true);
        EXPECT_TRUE(::IsWindowEnabled(d.Item(CBlockBatch::kAdd))) << "a tick enables 加入到板块";
        // The second round adds the same two rows again, and the block must still hold each code
        // once.
        for (int round = 0; round < 2; ++round) {
            // The hook for the nested dialog has to stand before the click that opens it.
            tt::OnNextDialog([](tt::DialogDriver& manager) {
                EXPECT_EQ(manager.Caption(), "添加到板块...");
                manager.Click(IDOK);  // 自选板块, selected first
            });
            d.Click(CBlockBatch::kAdd);
        }
        d.Click(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(BlockCodes("自选板块"), (std::vector<std::string>{"600000", "600002"}));
}

TEST(VisiblePageStocksTest, TheRowsInViewOrTheFirstThirtyOfAShortView)
{
    // Never resized after this, since rows keeps the addresses of its elements.
    std::vector<CStockInfo> stocks(40);
    std::vector<const CStockInfo*> rows;
    for (const CStockInfo& stock : stocks)
        rows.push_back(&stock);
    // With 40 rows, a view of 3 from the top gives 30, but the same view from row 5 gives just its
    // 3. From row 35 only 5 of 20 remain, and a top of 50 is past the end and gives none.
    struct Case {
        int top, visible;
        size_t count, first;
    } const cases[] = {
        {0, 20, 20, 0}, {10, 20, 20, 10}, {0, 3, 30, 0}, {5, 3, 3, 5}, {35, 20, 5, 35}, {50, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << "+" << c.visible);
        const std::vector<CStockInfo*> listed = VisiblePageStocks(rows, c.top, c.visible);
        ASSERT_EQ(listed.size(), c.count);
        // An empty result has no first element to look at. Comparing addresses shows that the very
        // stocks passed in come back.
        if (c.count)
            EXPECT_EQ(listed[0], &stocks[c.first]);
    }
}

}  // namespace
