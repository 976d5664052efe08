// The quote board's row opens its stock: a click picks the third row
// (招商银行) and Enter opens the technical-analysis page on that stock, whose
// day chart replaces the board.

#include <gtest/gtest.h>

#include <QColor>

#include <csignal>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

// After the Qt headers: Xlib defines macros (Status, None) that they use.
#include <X11/keysym.h>

namespace {

using namespace e2e;

int CountIn(const QImage& screen, const QRect& r, bool (*colour)(QRgb))
{
    int n = 0;
    for (int y = std::max(r.top(), 0); y <= r.bottom() && y < screen.height(); ++y)
        for (int x = std::max(r.left(), 0); x <= r.right() && x < screen.width(); ++x)
            n += colour(screen.pixel(x, y));
    return n;
}

bool ShowsBoard(const QImage& s) { return CountIn(s, QRect(100, 130, 140, 230), IsBoardText) > 300; }

// Cyan candles across the page: the day chart.
bool ShowsDayChart(const QImage& s)
{
    int candles = 0;
    for (int y = 120; y < 500; ++y)
        for (int x = 100; x < 950; x += 2) {
            const QRgb c = s.pixel(x, y);
            candles += (qRed(c) < 40 && qGreen(c) > 200 && qBlue(c) > 200);
        }
    return candles > 400;
}

bool IsTitleYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; }
bool ShowsRightBarTitle(const QImage& s)
{
    return ShowsDayChart(s) && CountIn(s, QRect(1055, 100, 220, 22), IsTitleYellow) > 150;
}

class BoardRowOpensChartTest : public VirtualScreenTest {
protected:
    QImage GrabUntil(Process& program, bool (*accept)(const QImage&), std::chrono::milliseconds limit)
    {
        QImage screen;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            screen = m_x->GrabScreen();
        } while (!accept(screen) && std::chrono::steady_clock::now() < deadline && !program.Ended());
        return screen;
    }
};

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
    const auto deadline = std::chrono::steady_clock::now() + 30s;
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
