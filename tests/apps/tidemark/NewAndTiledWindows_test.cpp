// The 窗口 menu with the board and a chart page open: 新建窗口 on the chart
// opens a second page on the chart's stock, and 水平平铺 shows all three with
// their data: the two charts their candles, the board its rows, each page in
// its thin frame without a caption strip of its own (the page's name stands
// in the 窗口 menu). The menu lists the open pages below its commands, by
// their names, while the main window's title stays its own. Two boards tiled
// on the live server both show prices and move with the pushed quotes, the
// page in the background too. Cascaded, a click on the page behind brings it
// forward as the active page. A code typed on a tiled chart shows in it,
// and the page comes up maximised, as every page the program activates.

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <csignal>
#include <utility>
#include <vector>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// After the Qt headers: Xlib defines macros (Status, None) that they use.
#include <X11/keysym.h>

namespace {

using namespace e2e;

constexpr int kWindowMenu = 5;  // 报价, 分析, 资讯, 工具, 公式, 窗口

bool IsCyan(QRgb c) { return qRed(c) < 40 && qGreen(c) > 200 && qBlue(c) > 200; }

bool IsMenuText(QRgb c) { return Luminance(c) < 90; }

// The rightmost column of dark text in the popup's rows from `top` to
// `bottom` (popup coordinates); -1 when none.
int TextRight(const QImage& s, const XSession::Window& popup, int top, int bottom)
{
    for (int x = popup.x + popup.width - 4; x > popup.x; --x)
        for (int y = popup.y + top; y < popup.y + bottom; ++y)
            if (IsMenuText(s.pixel(x, y)))
                return x - popup.x;
    return -1;
}

bool IsPageBlack(QRgb c) { return Luminance(c) < 16; }

// The first row below the menu bar where a page's black stands, over a
// span of columns in the middle of the screen (the lowest such row of the
// columns: a title's text may cover the top row in some of them); how far
// down the page's own drawing starts.
int PageTop(const QImage& s)
{
    int top = s.height();
    for (int x = 560; x < 720; x += 8)
        for (int y = 45; y < 300; ++y)
            if (IsPageBlack(s.pixel(x, y))) {
                top = std::min(top, y);
                break;
            }
    return top;
}

class NewAndTiledWindowsTest : public ProgramScreenTest {
protected:
    // The keys on the 窗口 menu, once it stands; the menu's height.
    int ChooseFromWindowMenu(const std::vector<unsigned long>& keys)
    {
        const std::optional<XSession::Window> menu = OpenMenu(*m_program, *m_window, kWindowMenu);
        EXPECT_TRUE(menu) << "no 窗口 menu";
        if (!menu)
            return 0;
        for (unsigned long key : keys)
            m_x->PressKey(m_window->id, key);
        const auto deadline = testing_support::DeadlineAfter(10s);
        while (!Popups(*m_program, m_window->id).empty() && std::chrono::steady_clock::now() < deadline)
            m_x->GrabScreen();
        return menu->height;
    }

    // The 窗口 menu's lowest row (the last page listed) reaches past the
    // middle of the popup: the page's name stands there, not only its number.
    void ExpectWindowListNamesPages()
    {
        // The list is made when the menu opens: a page named a moment later
        // shows at the next opening, so the menu is opened again until it
        // names the page (bounded).
        QImage screen;
        bool shown = false;
        const auto deadline = testing_support::DeadlineAfter(30s);
        do {
            const std::optional<XSession::Window> menu = OpenMenu(*m_program, *m_window, kWindowMenu);
            ASSERT_TRUE(menu) << "no 窗口 menu";
            auto named = [&](const QImage& s) {
                return TextRight(s, *menu, menu->height - 22, menu->height - 4) > menu->width / 2;
            };
            screen = GrabUntil(*m_program, named, 3s);
            shown = named(screen);
            m_x->PressKey(m_window->id, XK_Escape);
            const auto closing = testing_support::DeadlineAfter(10s);
            while (!Popups(*m_program, m_window->id).empty() && std::chrono::steady_clock::now() < closing)
                m_x->GrabScreen();
        } while (!shown && std::chrono::steady_clock::now() < deadline && !m_program->Ended());
        EXPECT_TRUE(shown) << "the 窗口 menu lists a page without its name; see "
                           << KeepPicture(screen, "window-menu-list.png");
    }

    // The 窗口 menu's rows of the open pages (the last text rows), from the
    // first page to the last: whether each carries the check mark of the
    // active page at its left. Empty when the menu did not come.
    std::vector<bool> CheckedPages(int pages)
    {
        const std::optional<XSession::Window> menu = OpenMenu(*m_program, *m_window, kWindowMenu);
        if (!menu)
            return {};
        // The text rows: runs of rows with dark ink right of the check column.
        auto rowsOf = [&](const QImage& s) {
            std::vector<std::pair<int, int>> rows;
            int start = -1;
            for (int y = menu->y + 2; y <= menu->y + menu->height - 2; ++y) {
                const bool ink = y < menu->y + menu->height - 2 &&
                                 CountIn(s, QRect(menu->x + 20, y, menu->width - 26, 1), &IsMenuText) > 0;
                if (ink && start < 0)
                    start = y;
                if (!ink && start >= 0) {
                    rows.emplace_back(start, y - 1);
                    start = -1;
                }
            }
            return rows;
        };
        // Painted: the commands (five, a line, one more) and the pages listed.
        const QImage s = GrabUntil(*m_program, [&](const QImage& g) { return rowsOf(g).size() >= 6u + pages; }, 10s);
        const auto rows = rowsOf(s);
        std::vector<bool> checked;
        if (rows.size() >= 6u + pages)
            for (size_t i = rows.size() - pages; i < rows.size(); ++i)
                checked.push_back(CountIn(s, QRect(menu->x + 3, rows[i].first, 14, rows[i].second - rows[i].first + 1),
                                          &IsMenuText) > 4);
        Save(s, "window-menu-checked.png");
        m_x->PressKey(m_window->id, XK_Escape);
        const auto deadline = testing_support::DeadlineAfter(10s);
        while (!Popups(*m_program, m_window->id).empty() && std::chrono::steady_clock::now() < deadline)
            m_x->GrabScreen();
        return checked;
    }

    // Grabs until the area has stood still over three grabs (bounded); the
    // last grab. Tiling moves and repaints the pages for a while.
    QImage GrabSettled(const QRect& area)
    {
        QImage last;
        int still = 0;
        return GrabUntil(
            *m_program,
            [&](const QImage& s) {
                still = !last.isNull() && Differing(last, s, area) == 0 ? still + 1 : 0;
                last = s;
                return still >= 2;
            },
            60s);
    }

    void TearDown() override
    {
        if (m_program && !m_program->Ended()) {
            m_program->Signal(SIGTERM);
            EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
        }
        ProgramScreenTest::TearDown();
    }

    testing_support::TempDir m_root;
    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
};

TEST_F(NewAndTiledWindowsTest, ANewWindowShowsTheChartsStockAndTiledPagesAllShowTheirData)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 60));
    m_window = Start(m_program, m_root.str(), &ShowsBoard);
    ASSERT_TRUE(m_window) << "no board at the start";
    OpenFirstRowChart(*m_program, *m_window, "window-menu-no-chart.png");
    // The maximised page's drawing starts right under the bars.
    const int maximisedTop = PageTop(GrabUntil(*m_program, &ShowsDayChart, 10s));

    const int twoPages = ChooseFromWindowMenu({XK_Down, XK_Return});                   // 新建窗口
    // The new page shows maximised; its name does not join the main window's title.
    const std::optional<XSession::Window> main = m_x->MainWindowOf(m_program->pid());
    ASSERT_TRUE(main);
    EXPECT_EQ(main->title, "星桥财富终端");
    ExpectWindowListNamesPages();
    const int threePages = ChooseFromWindowMenu({XK_Down, XK_Down, XK_Down, XK_Down, XK_Return});  // 水平平铺
    // The menu lists the open pages below its commands: one line more.
    EXPECT_GT(threePages, twoPages) << "the 窗口 menu lists no pages";
    // Three rows: a chart, the new window's chart, the board.
    auto tiled = [](const QImage& s) {
        return CountIn(s, QRect(70, 110, 930, 240), IsCyan) > 300 && CountIn(s, QRect(70, 400, 930, 240), IsCyan) > 300 &&
               CountIn(s, QRect(100, 700, 140, 200), IsBoardText) > 300;
    };
    const QImage screen = GrabUntil(*m_program, tiled, 30s);
    EXPECT_TRUE(tiled(screen)) << "the tiled pages do not all show their data; see "
                               << KeepPicture(screen, "new-and-tiled-windows.png");
    // A tiled page stands in its frame: a few rows of edge above its
    // drawing, no caption strip (some 18 rows) between them.
    const int tiledTop = PageTop(screen);
    EXPECT_GT(tiledTop, maximisedTop) << "the tiled page has no frame; see "
                                      << KeepPicture(screen, "new-and-tiled-windows.png");
    EXPECT_LE(tiledTop, maximisedTop + 8) << "the tiled page has a caption strip above its drawing; see "
                                          << KeepPicture(screen, "new-and-tiled-windows.png");
}

TEST_F(NewAndTiledWindowsTest, AClickOnTheCascadedPageBehindBringsItForwardAsTheActivePage)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 60));
    m_window = Start(m_program, m_root.str(), &ShowsBoard);
    ASSERT_TRUE(m_window) << "no board at the start";
    OpenFirstRowChart(*m_program, *m_window, "cascade-no-chart.png");

    ChooseFromWindowMenu({XK_Down, XK_Down, XK_Down, XK_Return});  // 层叠
    // The chart in front, the board behind it, showing only a strip at the
    // left and at the top.
    const QRect front(300, 300, 500, 400);
    auto chartInFront = [&](const QImage& s) { return CountIn(s, front, IsCyan) > 300; };
    const QImage cascaded = GrabUntil(*m_program, chartInFront, 30s);
    ASSERT_TRUE(chartInFront(cascaded)) << "the chart is not in front; see " << KeepPicture(cascaded, "cascaded.png");
    EXPECT_EQ(CheckedPages(2), (std::vector<bool>{false, true})) << "the chart is not the active page";

    // The board's strip left of the chart, halfway down.
    Click(*m_window, 10 - m_window->x, 500 - m_window->y);
    auto boardInFront = [&](const QImage& s) {
        return CountIn(s, front, IsCyan) < 50 && CountIn(s, QRect(60, 300, 300, 400), &IsBoardText) > 300;
    };
    const QImage clicked = GrabUntil(*m_program, boardInFront, 30s);
    EXPECT_TRUE(boardInFront(clicked)) << "the board did not come forward; see "
                                       << KeepPicture(clicked, "cascaded-clicked.png") << " and "
                                       << KeepPicture(cascaded, "cascaded.png");
    EXPECT_EQ(CheckedPages(2), (std::vector<bool>{true, false})) << "the board is not the active page";
}

TEST_F(NewAndTiledWindowsTest, TwoTiledBoardsBothShowPricesAndMoveWithThePushedQuotes)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 60));
    QuoteServerProcess server(m_root.str(), {"--speed", "0"});
    ASSERT_GT(server.port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(server.Command("replay 0")) << "the quote server took no command";
    ASSERT_TRUE(server.WaitLine("REPLAY 0 ", 30s)) << "the market stands at the opening";
    ASSERT_TRUE(WriteSite(m_root.str(), server.port()));
    m_window = Start(m_program, m_root.str(), &ShowsBoard);
    ASSERT_TRUE(m_window) << "no board at the start";
    ASSERT_TRUE(server.WaitLine("LOGIN 258", 60s)) << "the program did not log in on the quote channel";

    ChooseFromWindowMenu({XK_Down, XK_Return});                             // 新建窗口: a second board
    ChooseFromWindowMenu({XK_Down, XK_Down, XK_Down, XK_Down, XK_Return});  // 水平平铺
    // Two boards one above the other, each with prices in its first rows.
    const QRect upper(260, 130, 640, 180);
    const QRect lower(260, 570, 640, 180);
    const QImage before = GrabSettled(QRect(0, 100, 1280, 820));
    EXPECT_GT(CountIn(before, upper, IsUpOrDown), 300) << "no prices on the upper board; see "
                                                       << KeepPicture(before, "tiled-boards.png");
    EXPECT_GT(CountIn(before, lower, IsUpOrDown), 300) << "no prices on the lower board; see "
                                                       << KeepPicture(before, "tiled-boards.png");

    // Noon: the pushed quotes change the prices of both boards, the one in
    // the background as well as the active one.
    ASSERT_TRUE(server.Command("replay 119")) << "the quote server took no command";
    auto moved = [&](const QImage& s) { return Differing(before, s, upper) > 200 && Differing(before, s, lower) > 200; };
    const QImage after = GrabUntil(*m_program, moved, 30s);
    EXPECT_TRUE(moved(after)) << "a tiled board did not move with the pushes; see "
                              << KeepPicture(after, "tiled-boards-noon.png") << " and "
                              << KeepPicture(before, "tiled-boards.png");
}

// A code typed while the pages stand tiled goes to the active page, the
// chart: it shows the typed stock, no page is added, and, as every page
// the program activates, it comes up maximised over the board.
TEST_F(NewAndTiledWindowsTest, ACodeTypedOnATiledChartShowsInThatPageWhichComesUpMaximised)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 60));
    m_window = Start(m_program, m_root.str(), &ShowsBoard);
    ASSERT_TRUE(m_window) << "no board at the start";
    OpenFirstRowChart(*m_program, *m_window, "typed-tiled-no-chart.png");
    const int maximisedTop = PageTop(GrabUntil(*m_program, &ShowsDayChart, 10s));

    ChooseFromWindowMenu({XK_Down, XK_Down, XK_Down, XK_Down, XK_Return});  // 水平平铺
    // The chart above, the board below.
    const QRect boardRows(100, 560, 140, 300);
    const auto tiled = [&](const QImage& s) {
        return CountIn(s, QRect(70, 110, 930, 240), IsCyan) > 300 && CountIn(s, boardRows, IsBoardText) > 300;
    };
    ASSERT_TRUE(tiled(GrabUntil(*m_program, tiled, 30s))) << "the pages are not tiled";
    const QImage before = Save(GrabSettled(QRect(0, 100, 1280, 820)), "typed-tiled-before.png");
    ASSERT_GT(PageTop(before), maximisedTop) << "the tiled chart stands in no frame";

    ASSERT_TRUE(ChooseInWizard(*m_program, *m_window, "600519")) << "the keyboard wizard did not choose 600519";
    // The right bar's stock title (the chart's own) changes, and the chart's
    // drawing starts right under the bars, as a page without the frame a
    // tiled page stands in.
    const QRect stockTitle(1050, 102, 220, 18);
    const auto typed = [&](const QImage& s) { return Differing(s, before, stockTitle) > 30 && ShowsDayChart(s); };
    const auto maximised = [&](const QImage& s) { return PageTop(s) <= maximisedTop; };
    const QImage after =
        Save(GrabUntil(*m_program, [&](const QImage& s) { return typed(s) && maximised(s); }, 30s), "typed-tiled-after.png");
    EXPECT_TRUE(typed(after)) << "the chart did not show 600519; see " << KeepPicture(after, "typed-tiled-after.png");
    EXPECT_TRUE(maximised(after)) << "the chart did not come up maximised; see " << KeepPicture(after, "typed-tiled-after.png");
    EXPECT_EQ(CheckedPages(2), (std::vector<bool>{false, true})) << "the chart is not the active page of two";
}

}  // namespace
