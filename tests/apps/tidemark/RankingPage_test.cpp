// The ranking page in the running program on a generated data root: the
// main menu page's 特别报道 → 综合指标排名 opens nine ranking grids, which the
// local data server fills from the day's stored ranking answer. Every cell
// shows its title, and nothing of the page behind (the menu page's scroll
// bars, restored as the ranking page opened maximised) shows through a cell,
// neither as the page opens nor once it is filled.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

std::string ProgramPath() { return ExecutableFolder() + "tidemark"; }

bool IsRedLine(QRgb c) { return qRed(c) > 100 && qGreen(c) < 40 && qBlue(c) < 40; }
// The light face of a scroll bar's track, thumb and arrows.
bool IsScrollFace(QRgb c) { return Luminance(c) > 170 && std::abs(qRed(c) - qBlue(c)) < 40; }
// Text of the titles (light grey) and of the rows (names, prices, values).
bool IsText(QRgb c) { return Luminance(c) > 90 && !IsRedLine(c); }

// The page area below the menu and tool band and above the status bar, cut
// in three by three at the red lines between the cells.
struct Cells {
    int xs[4];
    int ys[4];
    QRect Cell(int k) const { return QRect(xs[k % 3] + 2, ys[k / 3] + 2, xs[k % 3 + 1] - xs[k % 3] - 4, ys[k / 3 + 1] - ys[k / 3] - 4); }
    QRect Title(int k) const { QRect c = Cell(k); return QRect(c.left(), c.top(), c.width(), 18); }
    QRect Rows(int k) const { QRect c = Cell(k); return QRect(c.left(), c.top() + 24, c.width(), c.height() - 24); }
};

std::optional<Cells> FindCells(const QImage& s)
{
    // The page's top edge: the first black row under the tool band.
    int top = -1;
    for (int y = 60; y < 200 && top < 0; ++y)
        if (Luminance(s.pixel(s.width() / 2, y)) < 10 && Luminance(s.pixel(20, y + 2)) < 10)
            top = y;
    if (top < 0)
        return std::nullopt;
    std::vector<int> xs, ys;
    for (int x = 10; x < s.width() - 10; ++x)
        if (IsRedLine(s.pixel(x, top + 60)) && (xs.empty() || x - xs.back() > 20))
            xs.push_back(x);
    for (int y = top + 10; y < s.height() - 60; ++y)
        if (IsRedLine(s.pixel(60, y)) && (ys.empty() || y - ys.back() > 20))
            ys.push_back(y);
    if (xs.size() != 2 || ys.size() != 2)
        return std::nullopt;
    int bottom = ys[1];
    while (bottom < s.height() - 1 && Luminance(s.pixel(4, bottom + 1)) < 40)
        ++bottom;
    return Cells{{0, xs[0], xs[1], s.width() - 1}, {top, ys[0], ys[1], bottom}};
}

// Scroll bars: lines of the light face at least 40 pixels long, down or
// across (no text of the page has such strokes).
int ScrollBarLines(const QImage& s, const QRect& r)
{
    int lines = 0;
    for (int x = r.left(); x <= r.right(); ++x) {
        int run = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            if ((run = IsScrollFace(s.pixel(x, y)) ? run + 1 : 0) == 40)
                ++lines;
    }
    for (int y = r.top(); y <= r.bottom(); ++y) {
        int run = 0;
        for (int x = r.left(); x <= r.right(); ++x)
            if ((run = IsScrollFace(s.pixel(x, y)) ? run + 1 : 0) == 40)
                ++lines;
    }
    return lines;
}

bool AllCellsFilled(const QImage& s)
{
    std::optional<Cells> cells = FindCells(s);
    if (!cells)
        return false;
    for (int k = 0; k < 9; ++k)
        if (CountIn(s, cells->Rows(k), IsText) < 400)
            return false;
    return true;
}

class RankingPageTest : public VirtualScreenTest {};

TEST_F(RankingPageTest, NineGridsShowTheDaysRankingsUnderTheirTitles)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    std::filesystem::create_directories(root.path() / "Setting");
    std::ofstream(root.path() / "Setting" / "ReportTab.ini") << "[1000]\n主页=82;0;1101;;400\n";
    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    QImage screen = GrabUntil(program, &ShowsBoard, 30s);
    ASSERT_TRUE(ShowsBoard(screen));

    const std::optional<QPoint> home = HomeItem(screen);
    ASSERT_TRUE(home) << "no 主页 item on the board's strip";
    m_x->Click(window->id, home->x() - window->x, home->y() - window->y);
    ASSERT_TRUE(ShowsRootLevel(GrabUntil(program, &ShowsRootLevel, 30s))) << "no main menu page";
    for (int i = 0; i < 5; ++i)
        m_x->PressKey(window->id, XK_Down);
    m_x->PressKey(window->id, XK_Return);
    for (int i = 0; i < 6; ++i)
        m_x->PressKey(window->id, XK_Down);
    m_x->PressKey(window->id, XK_Return);

    screen = Save(GrabUntil(program, [](const QImage& s) { return FindCells(s).has_value(); }, 30s),
                  "ranking-page-opened.png");
    for (int k = 0; k < 9 && FindCells(screen); ++k) {
        SCOPED_TRACE("opened, cell " + std::to_string(k + 1));
        EXPECT_EQ(ScrollBarLines(screen, FindCells(screen)->Cell(k)), 0) << "a scroll bar stands in the cell";
    }
    screen = Save(GrabUntil(program, &AllCellsFilled, 30s), "ranking-page.png");
    std::optional<Cells> cells = FindCells(screen);
    ASSERT_TRUE(cells) << "no three by three cells";
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE("cell " + std::to_string(k + 1));
        EXPECT_GT(CountIn(screen, cells->Title(k), IsText), 40) << "the cell shows no title";
        EXPECT_GT(CountIn(screen, cells->Rows(k), IsText), 400) << "the cell shows no ranked stocks";
        EXPECT_EQ(ScrollBarLines(screen, cells->Cell(k)), 0) << "a scroll bar stands in the cell";
    }



    // "61" brings the board back in front; the ranking page, restored behind
    // it, shrinks its grids below their rows (this ended the program once).
    TypeCode(program, *window, "61");
    screen = Save(GrabUntil(program, &ShowsBoard, 30s), "ranking-page-board-again.png");
    EXPECT_TRUE(ShowsBoard(screen)) << "\"61\" brings the board back";
    ASSERT_FALSE(program.Ended()) << "the program ended";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

// "81" on the board: the comprehensive ranking of the Shanghai A shares.
TEST_F(RankingPageTest, EightyOneShowsTheShanghaiRankings)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    ASSERT_TRUE(ShowsBoard(GrabUntil(program, &ShowsBoard, 30s)));
    TypeCode(program, *window, "81");
    const QImage screen = Save(GrabUntil(program, &AllCellsFilled, 30s), "ranking-page-81.png");
    EXPECT_TRUE(AllCellsFilled(screen)) << "no filled ranking grids after \"81\"";
    ASSERT_FALSE(program.Ended()) << "the program ended";
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

// The focus row's texts turn yellow (names are white, values red or green).
bool IsYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; }
int FocusInk(const QImage& s, const QRect& r) { return CountIn(s, r, &IsYellow); }

// A click puts the focus row in the clicked grid and takes it from the grid
// that had it; a right click offers the page menu; F5 opens the focus row's
// stock in place of the rankings.
TEST_F(RankingPageTest, ClickRightClickAndF5OnARankingRow)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    ASSERT_TRUE(ShowsBoard(GrabUntil(program, &ShowsBoard, 30s)));
    TypeCode(program, *window, "81");
    QImage screen = GrabUntil(program, &AllCellsFilled, 30s);
    std::optional<Cells> cells = FindCells(screen);
    ASSERT_TRUE(cells) << "no ranking grids after \"81\"";
    const auto click = [&](int cell, int row, bool right) {
        const QRect rows = cells->Rows(cell);
        const int x = rows.left() + rows.width() / 3 - window->x;
        const int y = rows.top() + 6 + 21 * row - window->y;
        right ? m_x->RightClick(window->id, x, y) : m_x->Click(window->id, x, y);
    };

    click(0, 0, false);
    screen = Save(GrabUntil(program, [&](const QImage& s) { return FocusInk(s, cells->Rows(0)) > 200; }, 30s),
                  "ranking-page-click-first.png");
    EXPECT_GT(FocusInk(screen, cells->Rows(0)), 200) << "the clicked row is not the focus row";

    click(4, 1, false);
    const auto movedOn = [&](const QImage& s) {
        return FocusInk(s, cells->Rows(4)) > 200 && FocusInk(s, cells->Rows(0)) == 0;
    };
    screen = Save(GrabUntil(program, movedOn, 30s), "ranking-page-click-second.png");
    EXPECT_GT(FocusInk(screen, cells->Rows(4)), 200) << "the second grid shows no focus row";
    EXPECT_EQ(FocusInk(screen, cells->Rows(0)), 0) << "the first grid keeps its focus row";

    const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
    click(4, 1, true);
    std::vector<XSession::Window> added;
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (added.empty() && std::chrono::steady_clock::now() < deadline && !program.Ended()) {
        m_x->GrabScreen();
        for (const XSession::Window& w : m_x->WindowsOf(program.pid()))
            if (std::none_of(before.begin(), before.end(), [&](const XSession::Window& b) { return b.id == w.id; }))
                added.push_back(w);
    }
    ASSERT_FALSE(added.empty()) << "a right click on a row shows no menu";
    // The popup is the tallest of the new windows.
    const XSession::Window menu = *std::max_element(
        added.begin(), added.end(), [](const XSession::Window& a, const XSession::Window& b) { return a.height < b.height; });
    // Six items in four groups: rows of ink down the popup, once they are
    // painted (the popup's window stands before its rows).
    const auto inkRows = [&](const QImage& s) {
        int rows = 0;
        bool inRow = false;
        for (int y = menu.y + 2; y < menu.y + menu.height - 2; ++y) {
            const bool ink = CountIn(s, QRect(menu.x + 20, y, menu.width - 40, 1),
                                     [](QRgb c) { return Luminance(c) < 60; }) > 0;
            rows += ink && !inRow ? 1 : 0;
            inRow = ink;
        }
        return rows;
    };
    screen = Save(GrabUntil(program, [&](const QImage& s) { return inkRows(s) >= 6; }, 30s), "ranking-page-menu.png");
    EXPECT_GE(inkRows(screen), 6) << "the page menu's items";
    m_x->PressKey(menu.id, XK_Escape);
    GrabUntil(program, [&](const QImage&) { return m_x->WindowsOf(program.pid()).size() <= before.size(); }, 30s);

    m_x->PressKey(window->id, XK_F5);
    screen = Save(GrabUntil(program, [](const QImage& s) { return !FindCells(s).has_value(); }, 30s),
                  "ranking-page-f5.png");
    EXPECT_FALSE(FindCells(screen).has_value()) << "F5 left the rankings standing";
    EXPECT_TRUE(ShowsDayChart(screen)) << "F5 opens no chart of the focus row's stock";
    ASSERT_FALSE(program.Ended()) << "the program ended";
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

// Down on a ranking's last row carries the focus row into the ranking
// below; Up on its first row back into the one above.
TEST_F(RankingPageTest, DownOnTheLastRowMovesTheFocusIntoTheRankingBelow)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    ASSERT_TRUE(ShowsBoard(GrabUntil(program, &ShowsBoard, 30s)));
    TypeCode(program, *window, "81");
    QImage screen = GrabUntil(program, &AllCellsFilled, 30s);
    std::optional<Cells> cells = FindCells(screen);
    ASSERT_TRUE(cells) << "no ranking grids after \"81\"";
    const QRect first = cells->Rows(0);
    m_x->Click(window->id, first.left() + first.width() / 3 - window->x, first.top() + 6 - window->y);
    const auto focusIn = [&](int cell, int other) {
        return [&, cell, other](const QImage& s) {
            return FocusInk(s, cells->Rows(cell)) > 200 && FocusInk(s, cells->Rows(other)) == 0;
        };
    };
    screen = GrabUntil(program, [&](const QImage& s) { return FocusInk(s, first) > 200; }, 30s);
    ASSERT_GT(FocusInk(screen, first), 200) << "the clicked row is not the focus row";

    // End takes the focus row to the grid's last row; Down then leaves it.
    m_x->PressKey(window->id, XK_End);
    m_x->PressKey(window->id, XK_Down);
    screen = Save(GrabUntil(program, focusIn(3, 0), 30s), "ranking-page-down.png");
    EXPECT_TRUE(focusIn(3, 0)(screen)) << "Down on the last row left the focus in the first ranking";

    m_x->PressKey(window->id, XK_Up);
    screen = Save(GrabUntil(program, focusIn(0, 3), 30s), "ranking-page-up.png");
    EXPECT_TRUE(focusIn(0, 3)(screen)) << "Up on the first row did not go back to the ranking above";
    ASSERT_FALSE(program.Ended()) << "the program ended";
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

}  // namespace
