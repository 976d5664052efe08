// The board's tab strip in the running program: 设置 of its class menu opens
// the tab-page manager on the board's market category, listing its tabs;
// TAB属性 there edits a tab's definition and 新建 starts a new category,
// both kept in the user's tab file. A block added from the manager's tree
// becomes a tab of the strip that shows the block's stocks as a board.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;

// The strip's 设置 button, at the right end of the strip under the board.
constexpr int kStripButtonX = 1118;
constexpr int kStripButtonY = 961;

class TabManagerTest : public RunningProgramTest {
protected:
    std::optional<XSession::Window> OpenManager(const XSession::Window& window);
    static QPoint ManagerPoint(const XSession::Window& manager, int unitsX, int unitsFromBottom);
    bool WaitForFileWith(const std::filesystem::path& file, const std::string& text);
    bool WaitGone(unsigned long id);
};

// 设置 of the strip's class menu; the manager's window, or none.
std::optional<XSession::Window> TabManagerTest::OpenManager(const XSession::Window& window)
{
    std::optional<XSession::Window> manager;
    const auto deadline = testing_support::DeadlineAfter(60s);
    while (!manager && std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
        const std::vector<XSession::Window> before = m_x->WindowsOf(m_program->pid());
        Click(window, kStripButtonX - window.x, kStripButtonY - window.y);
        const std::optional<XSession::Window> menu = WaitForPopup(*m_program, before, 10s);
        if (!menu)
            continue;
        Save(m_x->GrabScreen(), "tab-class-menu.png");
        // 设置 closes the menu.
        m_x->PressKey(menu->id, XK_Up);
        m_x->PressKey(menu->id, XK_Return);
        manager = m_x->WaitForWindowTitled(*m_program, "定义常用TAB页", 10s);
    }
    return manager;
}

// The manager's template is 330 x 220 units of 1.5 pixels; its controls are
// found from the window's bottom-left corner, below a caption of any height.
QPoint TabManagerTest::ManagerPoint(const XSession::Window& manager, int unitsX, int unitsFromBottom)
{
    return {static_cast<int>(unitsX * 1.5), manager.height - static_cast<int>(unitsFromBottom * 1.5)};
}

bool TabManagerTest::WaitForFileWith(const std::filesystem::path& file, const std::string& text)
{
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        if (bytes.find(text) != std::string::npos)
            return true;
        m_x->GrabScreen();
    }
    return false;
}

bool TabManagerTest::WaitGone(unsigned long id)
{
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
        const std::vector<XSession::Window> windows = m_x->WindowsOf(m_program->pid());
        if (std::none_of(windows.begin(), windows.end(), [id](const XSession::Window& w) { return w.id == id; }))
            return true;
        m_x->GrabScreen();
    }
    return false;
}

TEST_F(TabManagerTest, TheStripsSettingsItemOpensTheTabManagerOnTheBoardsTabs)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 40));
    // The delivered tab sets: the Shanghai and Shenzhen class's tabs.
    std::filesystem::create_directories(m_root.path() / "Setting");
    std::ofstream(m_root.path() / "Setting" / "ReportTab.ini")
        << "[1000]\r\n上证A股=82;8100;1101;上证A股\r\n自选股=82;300;;40\r\n";
    std::optional<XSession::Window> window = Start(m_program, m_root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "the program did not show its board";
    std::optional<XSession::Window> manager = OpenManager(*window);
    ASSERT_TRUE(manager) << "设置 opened no tab manager; see "
                         << KeepPicture(m_x->GrabScreen(), "tab-manager-none.png");
    // The chosen tabs' list, right of the tree: the category's tabs.
    const QRect list(manager->x + manager->width * 62 / 100, manager->y + 40, manager->width * 30 / 100, 60);
    const auto dark = [](QRgb c) { return Luminance(c) < 100; };
    const auto light = [](QRgb c) { return Luminance(c) > 200; };
    const auto listed = [&](const QImage& s) {
        return CountIn(s, list, light) > list.width() * list.height() / 2 && CountIn(s, list, dark) > 40;
    };
    const QImage shown = GrabUntil(*m_program, listed, 30s);
    Save(shown, "tab-manager.png");
    EXPECT_TRUE(listed(shown)) << "the tab manager lists none of the board's tabs";
    m_x->PressKey(manager->id, XK_Escape);
}

// TAB属性 opens 设置Tab属性 on the chosen line's definition, and its OK
// composes the definition the manager's OK keeps; 新建 asks for a category
// name and the manager's OK keeps that category, empty, in the user's file.
TEST_F(TabManagerTest, TabPropertiesAndANewCategoryAreKeptInTheUsersTabFile)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 40));
    const std::filesystem::path setting = m_root.path() / "Setting";
    std::filesystem::create_directories(setting);
    std::ofstream(setting / "ReportTab.ini") << "[1000]\r\n上证A股=82;8100;1101;上证A股;80\r\n";
    std::optional<XSession::Window> window = Start(m_program, m_root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "the program did not show its board";
    std::optional<XSession::Window> manager = OpenManager(*window);
    ASSERT_TRUE(manager) << "设置 opened no tab manager; see " << KeepPicture(m_x->GrabScreen(), "tab-manager-none.png");

    // The list's first line (template 201..323 across, from 7 down), then TAB属性.
    const QPoint firstLine(static_cast<int>(240 * 1.5), manager->height - static_cast<int>((220 - 12) * 1.5));
    Click(*manager, firstLine.x(), firstLine.y());
    const QPoint properties = ManagerPoint(*manager, 304, 220 - 188);
    Click(*manager, properties.x(), properties.y());
    const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*m_program, "上证A股属性设置", 30s);
    ASSERT_TRUE(dialog) << "TAB属性 opened no property dialog; see "
                        << KeepPicture(m_x->GrabScreen(), "tab-properties-none.png");
    // Page tag 分类股, market 上证A股 and menu 排名 as the definition gives them.
    const QImage shown = GrabUntil(*m_program, [&](const QImage& s) {
        return CountIn(s, QRect(dialog->x + 80, dialog->y + 25, dialog->width - 100, dialog->height - 60),
                       [](QRgb c) { return Luminance(c) < 100; }) > 150;
    }, 30s);
    Save(shown, "tab-properties.png");
    m_x->PressKey(dialog->id, XK_Return);
    ASSERT_TRUE(WaitGone(dialog->id)) << "确认 did not close the property dialog";
    m_x->PressKey(manager->id, XK_Return);
    const std::filesystem::path user = setting / "ReportTabUsr.ini";
    EXPECT_TRUE(WaitForFileWith(user, "上证A股=82;8100;1101;上证A股;80;"))
        << "the composed definition was not kept: " << ReadFile(user);

    manager = OpenManager(*window);
    ASSERT_TRUE(manager) << "设置 opened no tab manager again";
    const QPoint newCategory = ManagerPoint(*manager, 164, 220 - 155);
    Click(*manager, newCategory.x(), newCategory.y());
    const std::optional<XSession::Window> name = m_x->WaitForWindowTitled(*m_program, "输入", 30s);
    ASSERT_TRUE(name) << "新建 asked for no name; see " << KeepPicture(m_x->GrabScreen(), "tab-new-none.png");
    Type(name->id, "mine");
    m_x->PressKey(name->id, XK_Return);
    ASSERT_TRUE(WaitGone(name->id)) << "确认 did not close the name dialog";
    Save(m_x->GrabScreen(), "tab-new-category.png");
    m_x->PressKey(manager->id, XK_Return);
    EXPECT_TRUE(WaitForFileWith(user, "[mine]")) << "the new category was not kept: " << ReadFile(user);
    EXPECT_TRUE(WaitForFileWith(user, "上证A股=82;8100;1101;上证A股;80;")) << "the other category changed";
}

// A user block from the tree's 自选板块 branch, added and moved up to be the
// first tab: the manager's OK keeps its block definition, the strip shows
// it, and the tab shows the block as a board of its two stocks.
TEST_F(TabManagerTest, ABlockAddedAsATabShowsItsStocksAsABoard)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 40));
    const std::filesystem::path setting = m_root.path() / "Setting";
    std::filesystem::create_directories(setting);
    std::ofstream(setting / "ReportTab.ini") << "[1000]\r\n上证A股=82;8100;1101;上证A股\r\n";
    const std::filesystem::path blocks = m_root.path() / "Block";
    WriteBlockFile(blocks / "我的组合.blk", {{0x1101, "600519"}, {0x1201, "000001"}});
    std::ofstream(blocks / "UsrDefblock.def") << "[自定义板块]\r\n自选板块=-\r\n我的组合=\r\n";
    std::optional<XSession::Window> window = Start(m_program, m_root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "the program did not show its board";
    std::optional<XSession::Window> manager = OpenManager(*window);
    ASSERT_TRUE(manager) << "设置 opened no tab manager; see " << KeepPicture(m_x->GrabScreen(), "tab-manager-none.png");

    // The tree's first root (template 7..127 across, from 24 down), then by
    // keys: the fourth root 自选板块 opened, its second block 我的组合.
    // Each step waits for the highlight on its row (rows of 16 pixels).
    const QPoint treeTop = ManagerPoint(*manager, 7, 220 - 24);
    const auto row = [&](int i) { return QRect(manager->x + treeTop.x() + 20, manager->y + treeTop.y() + 2 + 16 * i, 80, 14); };
    const auto highlighted = [&](int i) {
        return [&, i](const QImage& s) { return CountIn(s, row(i), &IsNavy) > 20; };
    };
    const QPoint firstRoot = ManagerPoint(*manager, 40, 220 - 30);
    Click(*manager, firstRoot.x(), firstRoot.y());
    QImage tree = GrabUntil(*m_program, highlighted(0), 30s);
    ASSERT_TRUE(highlighted(0)(tree)) << "the first root was not chosen; see " << KeepPicture(tree, "tab-tree-none.png");
    for (unsigned long key : {XK_Down, XK_Down, XK_Down, XK_Right, XK_Down, XK_Down})
        m_x->PressKey(manager->id, key);
    tree = GrabUntil(*m_program, highlighted(5), 30s);
    Save(tree, "tab-block-chosen.png");
    ASSERT_TRUE(highlighted(5)(tree)) << "我的组合 was not chosen in the tree";
    // The list's lines (template 201..323 across, from 7 down) in screen
    // terms; the keys and clicks may be taken in any order the program gets
    // them, so each step is repeated until the list shows it.
    const QPoint listTop = ManagerPoint(*manager, 204, 220 - 7);
    const QRect first(manager->x + listTop.x(), manager->y + listTop.y() + 1, 150, 15);
    const QRect second = first.translated(0, 16);
    const auto dark = [](QRgb c) { return Luminance(c) < 100; };
    const QPoint add = ManagerPoint(*manager, 164, 220 - 47);
    QImage shown;
    for (int attempt = 0; attempt < 5 && CountIn(shown, second, dark) < 20 && !m_program->Ended(); ++attempt) {
        Click(*manager, add.x(), add.y());
        shown = GrabUntil(*m_program, [&](const QImage& s) { return CountIn(s, second, dark) >= 20; }, 10s);
    }
    ASSERT_GE(CountIn(shown, second, dark), 20) << "添加 added no line; see " << KeepPicture(shown, "tab-block-none.png");
    const QImage before = shown;
    const QPoint up = ManagerPoint(*manager, 220, 220 - 188);
    for (int attempt = 0; attempt < 5 && Differing(shown, before, first) == 0 && !m_program->Ended(); ++attempt) {
        Click(*manager, up.x(), up.y());
        shown = GrabUntil(*m_program, [&](const QImage& s) { return Differing(s, before, first) > 0; }, 10s);
    }
    Save(shown, "tab-block-added.png");
    // 确认 (Enter would press 上移, which holds the focus).
    const QPoint ok = ManagerPoint(*manager, 230, 220 - 206);
    Click(*manager, ok.x(), ok.y());
    const std::filesystem::path user = setting / "ReportTabUsr.ini";
    ASSERT_TRUE(WaitForFileWith(user, "我的组合=82;200;1101;我的组合")) << "the block tab was not kept: " << ReadFile(user);
    const std::string kept = ReadFile(user);
    EXPECT_LT(kept.find("我的组合="), kept.find("上证A股=")) << "the block tab is not first: " << kept;
    ASSERT_TRUE(WaitGone(manager->id)) << "确认 did not close the tab manager";
    Save(m_x->GrabScreen(), "tab-block-reloaded.png");

    // The strip's first tab: the block's two stocks, and no third row.
    const auto bright = [](QRgb c) { return Luminance(c) > 120; };
    const QRect secondRow(100, 150, 200, 14);
    const QRect thirdRow(100, 172, 200, 14);
    const auto twoRows = [&](const QImage& s) {
        return CountIn(s, secondRow, bright) > 20 && CountIn(s, thirdRow, bright) == 0;
    };
    // The strip may still be drawn as it was: clicked again until the board changes.
    QImage board;
    for (int attempt = 0; attempt < 4 && !twoRows(board) && !m_program->Ended(); ++attempt) {
        Click(*window, 25 - window->x, kStripButtonY - window->y);
        board = GrabUntil(*m_program, twoRows, 10s);
    }
    Save(board, "tab-block-board.png");
    EXPECT_TRUE(twoRows(board)) << "the block's tab does not show its two stocks";
}

}  // namespace
