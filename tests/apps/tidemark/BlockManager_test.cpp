// The block manager in the running program: 加入到板块 of the day chart's
// menu and of the board's row menu opens it to add the stock to a block,
// and 报价 → 自定义板块... opens it on the user's blocks; 批量加入板块 of
// the board's row menu puts the ticked rows into the block chosen there.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;

// The first data row of the board, in its name column.
constexpr int kFirstRowX = 200;
constexpr int kFirstRowY = 130;

class BlockManagerTest : public RunningProgramTest {
protected:
    // The program on a fresh root, its board shown.
    void StartOnBoard()
    {
        ASSERT_TRUE(GenerateDataRoot(m_root.str(), 40));
        m_window = Start(m_program, m_root.str(), &ShowsBoard);
        ASSERT_TRUE(m_window) << "the program did not show its board";
    }
    // The block manager under its caption, its picture kept.
    std::optional<XSession::Window> WaitForManager(const std::string& caption, const std::string& picture)
    {
        std::optional<XSession::Window> manager = m_x->WaitForWindowTitled(*m_program, caption, 30s);
        if (manager)
            Save(GrabUntil(*m_program, [&](const QImage& s) { return CountIn(s, QRect(manager->x, manager->y, manager->width, manager->height), [](QRgb c) { return Luminance(c) > 200; }) > manager->width * manager->height / 4; }, 10s),
                 picture);
        return manager;
    }
    std::string UserBlock(const std::string& name) { return ReadFile(m_root.path() / "Block" / (name + ".blk")); }
};

TEST_F(BlockManagerTest, AddToBlockOnTheDayChartPutsTheChartsStockIntoTheChosenBlock)
{
    ASSERT_NO_FATAL_FAILURE(StartOnBoard());
    const std::optional<QImage> chart = OpenDayChart(*m_program, *m_window, "600000");
    ASSERT_TRUE(chart && ShowsDayChart(*chart)) << "no day chart of 600000";
    // From the menu's foot: 画线工具, 加入到自选板块, then 加入到板块.
    ASSERT_TRUE(ChooseFromMenu(QPoint(500, 420), {XK_Up, XK_Up, XK_Up, XK_Return}, "block-manager-chart-menu.png"))
        << "no menu on the day chart";
    const std::optional<XSession::Window> manager = WaitForManager("添加到板块...", "block-manager-add.png");
    ASSERT_TRUE(manager) << "加入到板块 did not open the block manager";
    // OK adds the chart's stock to the chosen block, 自选板块 at first.
    m_x->PressKey(manager->id, XK_Return);
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (UserBlock("自选板块").find("600000") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    EXPECT_NE(UserBlock("自选板块").find("600000"), std::string::npos) << "600000 is not in 自选板块";
}

TEST_F(BlockManagerTest, AddToBlockOnABoardRowPutsTheRowsStockIntoTheChosenBlock)
{
    ASSERT_NO_FATAL_FAILURE(StartOnBoard());
    // The first row chosen, then its menu: 加入到板块 is the seventh item.
    Click(*m_window, kFirstRowX - m_window->x, kFirstRowY - m_window->y);
    ASSERT_TRUE(ChooseFromMenu(QPoint(kFirstRowX, kFirstRowY), std::vector<unsigned long>(7, XK_Down),
                               "block-manager-board-menu.png"))
        << "no menu on a board row";
    m_x->PressKey(m_window->id, XK_Return);
    const std::optional<XSession::Window> manager = WaitForManager("添加到板块...", "block-manager-board-add.png");
    ASSERT_TRUE(manager) << "加入到板块 of the board's menu did not open the block manager";
    m_x->PressKey(manager->id, XK_Return);
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (UserBlock("自选板块").size() <= 4 && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    EXPECT_GT(UserBlock("自选板块").size(), 4u) << "no stock went into 自选板块";
}

// 批量加入板块 lists the board's visible rows; 全选中 ticks them all and
// 加入到板块 appends them, in row order and each once, to the block chosen
// in the manager.
TEST_F(BlockManagerTest, BatchAddPutsEveryTickedRowIntoTheChosenBlock)
{
    ASSERT_NO_FATAL_FAILURE(StartOnBoard());
    Click(*m_window, kFirstRowX - m_window->x, kFirstRowY - m_window->y);
    // 加入到板块 is the seventh item of the row menu, 批量加入板块 the eighth.
    ASSERT_TRUE(ChooseFromMenu(QPoint(kFirstRowX, kFirstRowY), std::vector<unsigned long>(8, XK_Down),
                               "block-batch-menu.png"))
        << "no menu on a board row";
    m_x->PressKey(m_window->id, XK_Return);
    const std::optional<XSession::Window> batch = WaitForManager("批量操作", "block-batch.png");
    ASSERT_TRUE(batch) << "批量加入板块 opened no batch dialog; see " << KeepPicture(m_x->GrabScreen(), "block-batch-none.png");
    // 全选中, then 加入到板块 (template 124..179 across of 185, from 27 and 7 down of 191).
    const double unit = batch->width / 185.0;
    Click(*batch, static_cast<int>(151 * unit), batch->height - static_cast<int>((191 - 34) * unit));
    Click(*batch, static_cast<int>(151 * unit), batch->height - static_cast<int>((191 - 14) * unit));
    const std::optional<XSession::Window> manager = WaitForManager("添加到板块...", "block-batch-manager.png");
    ASSERT_TRUE(manager) << "加入到板块 opened no block manager; see "
                         << KeepPicture(m_x->GrabScreen(), "block-batch-no-manager.png");
    // 确定 on 自选板块, the first block (template 233..295 across of 370, 188 down of 209).
    const double managerUnit = manager->width / 370.0;
    Click(*manager, static_cast<int>(264 * managerUnit), manager->height - static_cast<int>((209 - 195) * managerUnit));
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (UserBlock("自选板块").size() < 4 + 20 * 8 && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    Save(m_x->GrabScreen(), "block-batch-added.png");
    const std::string block = UserBlock("自选板块");
    ASSERT_GE(block.size(), 4u + 20 * 8) << "the board's rows did not go into 自选板块";
    std::vector<std::string> codes;
    for (size_t at = 4; at + 8 <= block.size(); at += 8)
        codes.push_back(block.substr(at + 2, 6));
    EXPECT_EQ(codes.front(), "600000") << "the first row first";
    std::vector<std::string> sorted = codes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a stock went in twice";
    m_x->PressKey(batch->id, XK_Escape);
}

// 报价 → 自定义板块... opens the manager on the user's blocks; its 增加代码
// opens the stock picker, where a code typed into the keyboard wizard is
// the stock picked for the block.
TEST_F(BlockManagerTest, AddCodesTakesTheStockTypedIntoThePicker)
{
    ASSERT_NO_FATAL_FAILURE(StartOnBoard());
    const std::optional<XSession::Window> quotes = OpenMenu(*m_program, *m_window, 0);
    ASSERT_TRUE(quotes) << "报价 did not open";
    // 动态显示牌, 明细表, 系统板块, then 自定义板块....
    for (int i = 0; i < 4; ++i)
        m_x->PressKey(quotes->id, XK_Down);
    m_x->PressKey(quotes->id, XK_Return);
    const std::optional<XSession::Window> manager = WaitForManager("自定义板块", "block-manager-user-blocks.png");
    ASSERT_TRUE(manager) << "报价 → 自定义板块... did not open the block manager";
    // 增加代码 stands right of the block list, third row of buttons.
    Click(*manager, manager->width * 711 / 1000, manager->height * 436 / 1000);
    const std::optional<XSession::Window> picker = m_x->WaitForWindowTitled(*m_program, "选择股票", 30s);
    ASSERT_TRUE(picker) << "增加代码 did not open the stock picker; see "
                        << KeepPicture(m_x->GrabScreen(), "block-manager-no-picker.png");
    Save(GrabUntil(*m_program, [](const QImage&) { return true; }, 1s), "block-manager-picker.png");
    ASSERT_TRUE(ChooseInWizard(*m_program, *picker, "600000")) << "no keyboard wizard over the picker";
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (UserBlock("自选板块").find("600000") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    Save(m_x->GrabScreen(), "block-manager-added.png");
    EXPECT_NE(UserBlock("自选板块").find("600000"), std::string::npos) << "600000 is not in 自选板块";
}

}  // namespace
