// The 窗口 menu with the board and a chart page open: 新建窗口 on the chart
// opens a second page on the chart's stock, and 水平平铺 shows all three with
// their data: the two charts their candles, the board its rows. The menu
// lists the open pages below its commands, by their names, while the main
// window's title stays its own. Two boards tiled on the live server both
// show prices and move with the pushed quotes, the page in the background
// too.

#include <gtest/gtest.h>

#include <QColor>

#include <csignal>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"

// After the Qt headers: Xlib defines macros (Status, None) that they use.
#include <X11/keysym.h>

namespace {

using namespace e2e;

constexpr int kWindowMenu = 4;  // 报价, 分析, 资讯, 工具, 窗口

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
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!Popups(*m_program, m_window->id).empty() && std::chrono::steady_clock::now() < deadline)
            m_x->GrabScreen();
        return menu->height;
    }

    // The 窗口 menu's lowest row (the last page listed) reaches past the
    // middle of the popup: the page's name stands there, not only its number.
    void ExpectWindowListNamesPages()
    {
        const std::optional<XSession::Window> menu = OpenMenu(*m_program, *m_window, kWindowMenu);
        ASSERT_TRUE(menu) << "no 窗口 menu";
        auto named = [&](const QImage& s) {
            return TextRight(s, *menu, menu->height - 22, menu->height - 4) > menu->width / 2;
        };
        const QImage screen = GrabUntil(*m_program, named, 10s);
        EXPECT_TRUE(named(screen)) << "the 窗口 menu lists a page without its name; see "
                                   << KeepPicture(screen, "window-menu-list.png");
        m_x->PressKey(m_window->id, XK_Escape);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!Popups(*m_program, m_window->id).empty() && std::chrono::steady_clock::now() < deadline)
            m_x->GrabScreen();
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

}  // namespace
