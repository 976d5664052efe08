// Page kinds opened in the running program: the board's "主页" item (a
// fixed item of the user's tab file) opens the main menu page; Enter on its
// first entry shows the 大盘分析 level in two columns; Enter on that level's
// second entry (上证走势) opens the technical-analysis page on the index; the
// typed code "61" brings the quote board back; 特别报道's 综合指标排名 opens
// the multi-chart page as nine ranking grids.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/base/DataRoot.h"
#include "platform/testing/Window.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

std::string ProgramPath() { return ExecutableFolder() + "tidemark"; }

bool IsYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60; }

// Entries in the right half of the page: the two-column 大盘分析 level.
bool ShowsSecondColumn(const QImage& s)
{
    return ShowsMenuTitle(s) && CountIn(s, QRect(700, 200, 560, 700), IsYellow) > 300;
}

// Red runs crossing a line of the page area: the grid lines between cells.
int RedRunsAcross(const QImage& s, bool horizontal, int at)
{
    int runs = 0;
    bool inRun = false;
    const int length = horizontal ? s.width() : s.height();
    for (int i = horizontal ? 10 : 110; i < length - (horizontal ? 10 : 60); ++i) {
        const QRgb c = horizontal ? s.pixel(i, at) : s.pixel(at, i);
        const bool red = qRed(c) > 100 && qGreen(c) < 40 && qBlue(c) < 40;
        runs += red && !inRun;
        inRun = red;
    }
    return runs;
}

// Three by three cells: two red lines across the middle of the first row
// and two down the middle of the first column.
bool ShowsNineGrids(const QImage& s)
{
    return !ShowsMenuTitle(s) && RedRunsAcross(s, true, 250) >= 2 && RedRunsAcross(s, false, 150) >= 2;
}

// Two by two cells below the menu band: the red lines between them, and a
// minute chart's red frame in at least one cell (the market list starts
// with its indices, whose cells stay dark on the generated data).
bool ShowsTwoByTwoCharts(const QImage& s)
{
    const int top = 110, bottom = s.height() - 60, middleY = (top + bottom) / 2, middleX = s.width() / 2;
    const QRect quarters[] = {QRect(0, top, middleX, middleY - top), QRect(middleX, top, middleX, middleY - top),
                              QRect(0, middleY, middleX, bottom - middleY),
                              QRect(middleX, middleY, middleX, bottom - middleY)};
    int charts = 0;
    for (const QRect& q : quarters)
        charts += CountIn(s, q, [](QRgb c) { return qRed(c) > 100 && qGreen(c) < 40 && qBlue(c) < 40; }) > 2000;
    return !ShowsMenuTitle(s) && charts >= 1 && RedRunsAcross(s, true, top + 50) >= 1 &&
           RedRunsAcross(s, false, middleX / 2) >= 1;
}

class PageKindsTest : public VirtualScreenTest {
protected:
    void Press(const XSession::Window& window, unsigned long keysym, int times)
    {
        for (int i = 0; i < times; ++i)
            m_x->PressKey(window.id, keysym);
    }
};

TEST_F(PageKindsTest, TheHomeItemOpensTheMainMenuPageAndItsEntriesOpenTheirPages)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    // The user's tab file puts a home item before the board's tabs.
    std::filesystem::create_directories(root.path() / "Setting");
    std::ofstream(root.path() / "Setting" / "ReportTab.ini") << "[1000]\n主页=82;0;1101;;400\n";
    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    ASSERT_TRUE(ShowsBoard(GrabUntil(program, &ShowsBoard, 30s)));

    // The home item stands first at the left of the board's tab strip.
    QImage screen = Save(m_x->GrabScreen(), "page-kinds-board.png");
    const std::optional<QPoint> home = HomeItem(screen);
    ASSERT_TRUE(home) << "no 主页 item on the board's strip";
    m_x->Click(window->id, home->x() - window->x, home->y() - window->y);
    screen = Save(GrabUntil(program, &ShowsRootLevel, 30s), "page-kinds-main-menu.png");
    ASSERT_TRUE(ShowsRootLevel(screen)) << "no main menu page";

    m_x->PressKey(window->id, XK_Return);
    screen = Save(GrabUntil(program, &ShowsSecondColumn, 30s), "page-kinds-main-menu-index-level.png");
    ASSERT_TRUE(ShowsSecondColumn(screen)) << "Enter on 大盘分析 shows no two-column level";

    // 上证走势, the index trend of 1A0001.
    m_x->PressKey(window->id, XK_Down);
    m_x->PressKey(window->id, XK_Return);
    screen = Save(GrabUntil(program, [](const QImage& s) { return !ShowsMenuTitle(s); }, 30s),
                  "page-kinds-index-trend.png");
    EXPECT_FALSE(ShowsMenuTitle(screen)) << "the index entry opened no page";

    TypeCode(program, *window, "61", "page-kinds-wizard-61.png");
    screen = Save(GrabUntil(program, &ShowsBoard, 30s), "page-kinds-board-again.png");
    EXPECT_TRUE(ShowsBoard(screen)) << "\"61\" brings the board back";

    // The menu page comes forward where it was left; Esc climbs to the root,
    // 特别报道 (the sixth entry) and its 综合指标排名 (the seventh) open the
    // multi-chart page as nine ranking grids.
    const std::optional<QPoint> homeAgain = HomeItem(screen);
    ASSERT_TRUE(homeAgain);
    m_x->Click(window->id, homeAgain->x() - window->x, homeAgain->y() - window->y);
    ASSERT_TRUE(ShowsMenuTitle(GrabUntil(program, &ShowsMenuTitle, 30s)));
    m_x->PressKey(window->id, XK_Escape);
    ASSERT_TRUE(ShowsRootLevel(GrabUntil(program, &ShowsRootLevel, 30s)));
    Press(*window, XK_Down, 5);
    m_x->PressKey(window->id, XK_Return);
    Press(*window, XK_Down, 6);
    m_x->PressKey(window->id, XK_Return);
    screen = Save(GrabUntil(program, &ShowsNineGrids, 30s), "page-kinds-ranking.png");
    EXPECT_TRUE(ShowsNineGrids(screen)) << "no ranking grids";

    // Back on the board, the menu's 多股同列 and its 分类股 (the second entry)
    // open the multi-chart page on the market's stocks.
    TypeCode(program, *window, "61", "page-kinds-wizard-61.png");
    // The ranking grids' text is the board's grey: the board is back with its strip.
    screen = Save(GrabUntil(program, [](const QImage& s) { return ShowsBoard(s) && HomeItem(s).has_value(); }, 30s),
                  "page-kinds-board-third.png");
    const std::optional<QPoint> homeThird = HomeItem(screen);
    ASSERT_TRUE(homeThird);
    m_x->Click(window->id, homeThird->x() - window->x, homeThird->y() - window->y);
    ASSERT_TRUE(ShowsMenuTitle(Save(GrabUntil(program, &ShowsMenuTitle, 30s), "page-kinds-menu-third.png")));
    m_x->PressKey(window->id, XK_Escape);
    ASSERT_TRUE(ShowsRootLevel(GrabUntil(program, &ShowsRootLevel, 30s)));
    // Esc left 特别报道 selected: 多股同列 is the entry above it.
    m_x->PressKey(window->id, XK_Up);
    m_x->PressKey(window->id, XK_Return);
    m_x->PressKey(window->id, XK_Down);
    m_x->PressKey(window->id, XK_Return);
    screen = Save(GrabUntil(program, &ShowsTwoByTwoCharts, 30s), "page-kinds-multi-stock.png");
    EXPECT_TRUE(ShowsTwoByTwoCharts(screen)) << "分类股 shows no two-by-two minute charts";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

// The main menu page's right-button menu: a right click on the page shows
// it (返回, the connections, 公式管理, 退出), and its 返回 climbs a level as
// Esc does.
TEST_F(PageKindsTest, TheMainMenuPagesRightButtonMenuTakesTheUserBack)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    std::filesystem::create_directories(root.path() / "Setting");
    std::ofstream(root.path() / "Setting" / "ReportTab.ini") << "[1000]\n主页=82;0;1101;;400\n";
    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    QImage screen = GrabUntil(program, [](const QImage& s) { return ShowsBoard(s) && HomeItem(s).has_value(); }, 30s);
    const std::optional<QPoint> home = HomeItem(screen);
    ASSERT_TRUE(home) << "no 主页 item on the board's strip";
    m_x->Click(window->id, home->x() - window->x, home->y() - window->y);
    ASSERT_TRUE(ShowsRootLevel(GrabUntil(program, &ShowsRootLevel, 30s))) << "no main menu page";
    m_x->PressKey(window->id, XK_Return);
    ASSERT_TRUE(ShowsSecondColumn(GrabUntil(program, &ShowsSecondColumn, 30s)));

    // A right click below the entries, on the page's bare ground.
    const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
    m_x->RightClick(window->id, window->width / 2, window->height - 120);
    std::optional<XSession::Window> menu;
    const auto deadline = testing_support::DeadlineAfter(15s);
    while (!menu && std::chrono::steady_clock::now() < deadline && !program.Ended()) {
        for (const XSession::Window& w : m_x->WindowsOf(program.pid())) {
            if (std::none_of(before.begin(), before.end(), [&](const auto& b) { return b.id == w.id; }))
                menu = w;
        }
        m_x->GrabScreen();
    }
    ASSERT_TRUE(menu) << "no menu came on the right button";
    // Rows of dark text on the light menu: 返回, the connection items (断开连接
    // stands greyed without a connection), 公式管理, 退出.
    const auto textRows = [&](const QImage& s) {
        std::vector<int> rows;
        bool inRow = false;
        for (int y = menu->y + 2; y < menu->y + menu->height - 2; ++y) {
            const bool ink =
                CountIn(s, QRect(menu->x + 4, y, menu->width - 8, 1), [](QRgb c) { return Luminance(c) < 60; }) > 0;
            if (ink && !inRow)
                rows.push_back(y);
            inRow = ink;
        }
        return rows;
    };
    screen = Save(GrabUntil(program, [&](const QImage& s) { return textRows(s).size() >= 6; }, 15s),
                  "page-kinds-main-menu-right-button.png");
    const std::vector<int> rows = textRows(screen);
    ASSERT_GE(rows.size(), 6u) << "the menu does not show its items";

    // 返回: the level climbs back to the root.
    m_x->Click(menu->id, menu->width / 2, rows.front() - menu->y + 5);
    screen = Save(GrabUntil(program, &ShowsRootLevel, 30s), "page-kinds-main-menu-back.png");
    EXPECT_TRUE(ShowsRootLevel(screen)) << "返回 did not climb back to the root level";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

}  // namespace
