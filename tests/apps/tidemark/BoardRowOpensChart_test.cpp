// The quote board's row opens its stock: a click picks the third row
// (招商银行) and Enter opens the technical-analysis page on that stock, whose
// day chart replaces the board.

#include <gtest/gtest.h>

#include <QColor>

#include <csignal>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// After the Qt headers: Xlib defines macros (Status, None) that they use.
#include <X11/keysym.h>

namespace {

using namespace e2e;

bool IsTitleYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; }
bool ShowsRightBarTitle(const QImage& s)
{
    return ShowsDayChart(s) && CountIn(s, QRect(1055, 100, 220, 22), IsTitleYellow) > 150;
}

class BoardRowOpensChartTest : public VirtualScreenTest {};

TEST_F(BoardRowOpensChartTest, EnterOnAChosenRowOpensItsStocksChart)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    ASSERT_TRUE(ShowsBoard(GrabUntil(program, &ShowsBoard, 30s))) << "no board";

    // The third data row on a 1280 x 1024 screen, in its name column.
    m_x->Click(window->id, 200 - window->x, 170 - window->y);
    QImage chart;
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (std::chrono::steady_clock::now() < deadline && !program.Ended()) {
        m_x->PressKey(window->id, XK_Return);
        chart = GrabUntil(program, &ShowsDayChart, 5s);
        if (ShowsDayChart(chart))
            break;
    }
    // The page's right bar follows with the stock's code and name in yellow.
    chart = GrabUntil(program, &ShowsRightBarTitle, 10s);
    const std::string picture = testing_support::PicturePath("board-row-chart.png");
    chart.save(QString::fromStdString(picture));
    ASSERT_TRUE(ShowsDayChart(chart)) << "no day chart after Enter on the row; see " << picture;
    EXPECT_FALSE(ShowsBoard(chart)) << "the board is still in front";
    EXPECT_TRUE(ShowsRightBarTitle(chart)) << "the right bar's title; see " << picture;
    ASSERT_FALSE(program.Ended());
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

}  // namespace
