// The 窗口 menu with the board and a chart page open: it lists the pages,
// 水平平铺 shows both with their data (the chart its candles, the board its
// rows), and 新建窗口 opens a third page on the chart's stock.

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

class WindowMenuTest : public ProgramScreenTest {
protected:
    // The 窗口 menu opened and closed again; its height (0 when it did not come).
    int WindowMenuHeight()
    {
        const std::optional<XSession::Window> popup = OpenMenu(*m_program, *m_window, kWindowMenu);
        if (!popup)
            return 0;
        m_x->PressKey(m_window->id, XK_Escape);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!Popups(*m_program, m_window->id).empty() && std::chrono::steady_clock::now() < deadline)
            m_x->GrabScreen();
        return popup->height;
    }

    void OpenChartOfFirstRow()
    {
        Click(*m_window, 200 - m_window->x, 137 - m_window->y);
        QImage chart;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            m_x->PressKey(m_window->id, XK_Return);
            chart = GrabUntil(*m_program, &ShowsDayChart, 5s);
            if (ShowsDayChart(chart))
                break;
        }
        ASSERT_TRUE(ShowsDayChart(chart)) << "no day chart; see " << KeepPicture(chart, "window-menu-no-chart.png");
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

TEST_F(WindowMenuTest, ListsThePagesTilesThemWithTheirDataAndOpensANewWindowOnTheStock)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 60));
    m_window = Start(m_program, m_root.str(), &ShowsBoard);
    ASSERT_TRUE(m_window) << "no board at the start";
    const int boardOnly = WindowMenuHeight();
    ASSERT_GT(boardOnly, 0) << "no 窗口 menu";

    OpenChartOfFirstRow();
    // One more line: the chart page joins the list.
    const int withChart = WindowMenuHeight();
    EXPECT_GT(withChart, boardOnly) << "the 窗口 menu does not list the chart page";

    // 水平平铺 (the fourth item): the chart above with its candles, the board below with its rows.
    const std::optional<XSession::Window> popup = OpenMenu(*m_program, *m_window, kWindowMenu);
    ASSERT_TRUE(popup);
    for (unsigned long key : {XK_Down, XK_Down, XK_Down, XK_Down, XK_Return})
        m_x->PressKey(m_window->id, key);
    auto tiled = [](const QImage& s) {
        return ShowsDayChart(s) && CountIn(s, QRect(100, 560, 140, 300), IsBoardText) > 300;
    };
    QImage screen = GrabUntil(*m_program, tiled, 30s);
    EXPECT_TRUE(tiled(screen)) << "the tiled pages do not both show their data; see "
                               << KeepPicture(screen, "window-menu-tiled.png");

    // 新建窗口 (the first item) on the chart page: a third page, on the chart's stock.
    Click(*m_window, 500 - m_window->x, 300 - m_window->y);
    ASSERT_TRUE(OpenMenu(*m_program, *m_window, kWindowMenu));
    for (unsigned long key : {XK_Down, XK_Return})
        m_x->PressKey(m_window->id, key);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    int withNew = 0;
    while (std::chrono::steady_clock::now() < deadline && (withNew = WindowMenuHeight()) <= withChart)
        m_x->GrabScreen();
    EXPECT_GT(withNew, withChart) << "新建窗口 made no page";
    screen = GrabUntil(*m_program, &ShowsDayChart, 30s);
    EXPECT_TRUE(ShowsDayChart(screen)) << "the new window shows no chart; see "
                                       << KeepPicture(screen, "window-menu-new.png");
}

}  // namespace
