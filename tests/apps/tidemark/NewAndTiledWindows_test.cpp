// The 窗口 menu with the board and a chart page open: 新建窗口 on the chart
// opens a second page on the chart's stock, and 水平平铺 shows all three with
// their data: the two charts their candles, the board its rows. The menu
// lists the open pages below its commands.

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

}  // namespace
