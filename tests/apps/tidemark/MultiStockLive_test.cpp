// The multi-stock page (多股同列) logged in on the loopback quote server:
// every cell asks for its stock's minute data and draws the morning's line,
// and every cell follows the pushed quotes on.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <csignal>
#include <string>

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;

bool IsWhite(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }

// The 多股同列 button of the bar under the menu.
constexpr int kMultiButtonX = 407;
constexpr int kMultiButtonY = 71;

// A cell's price plot, right of its price labels and below its title, left
// of its percent labels (two by two cells over the page).
QRect PricePlot(int cell)
{
    const int left = cell % 2 ? 640 : 0;
    const int top = cell / 2 ? 538 : 100;
    return QRect(left + 72, top + 22, 510, 240);
}

// The rows of the cell's plot the white price line passes: a line of one
// price (a cell without its minute data) passes one or two.
int LineRows(const QImage& s, int cell)
{
    const QRect plot = PricePlot(cell);
    int rows = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        rows += CountIn(s, QRect(plot.left(), y, plot.width(), 1), &IsWhite) > 0;
    return rows;
}

// The same between the tenth and the twenty-fifth minute of the day (about
// two pixels a minute): a cell that missed its minute data shows there only
// the flat line the pushes drew.
int MorningLineRows(const QImage& s, int cell)
{
    const QRect plot = PricePlot(cell);
    int rows = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        rows += CountIn(s, QRect(plot.left() + 20, y, 32, 1), &IsWhite) > 0;
    return rows;
}

// The rightmost column of the cell's plot with the price line in it, -1 for none.
int LineEnd(const QImage& s, int cell)
{
    const QRect plot = PricePlot(cell);
    for (int x = plot.right(); x >= plot.left(); --x)
        if (CountIn(s, QRect(x, plot.top(), 1, plot.height()), &IsWhite) > 0)
            return x;
    return -1;
}

class MultiStockLiveTest : public ConnectedScreenTest {};

TEST_F(MultiStockLiveTest, EveryCellDrawsItsStocksMinuteLineAndFollowsThePushes)
{
    // The demo's bar under the menu carries the 多股同列 button.
    ASSERT_NO_FATAL_FAILURE(StartConnected({"--speed", "0"}, {"--top-page"}));
    ASSERT_TRUE(m_server->Command("replay 90"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 90 ", 30s));
    ASSERT_TRUE(ShowsBoard(GrabUntil(*m_program, &ShowsBoard, 30s))) << "no board";
    if (auto tip = m_x->WaitForWindowTitled(*m_program, "每日提示", 3s))
        m_x->PressKey(tip->id, XK_Escape);

    // Each of the four cells draws its stock's morning: a line of many
    // prices, not the flat line of a cell left without its minute data.
    const auto drawn = [](const QImage& s) {
        for (int cell = 0; cell < 4; ++cell)
            if (LineRows(s, cell) <= 6)
                return false;
        return true;
    };
    QImage opened;
    for (int attempt = 0; attempt < 3 && !drawn(opened); ++attempt) {
        m_x->Click(m_window->id, kMultiButtonX - m_window->x, kMultiButtonY - m_window->y);
        opened = GrabUntil(*m_program, drawn, 20s);
    }
    const std::string openedPicture = KeepPicture(opened, "multi-live-at-90.png");
    for (int cell = 0; cell < 4; ++cell)
        EXPECT_GT(LineRows(opened, cell), 6) << "cell " << cell << " has no minute line in " << openedPicture;
    ASSERT_FALSE(HasFailure());

    // An hour of pushes later every cell's line reaches the new minute
    // (about two pixels a minute across a cell's plot).
    int ends[4];
    for (int cell = 0; cell < 4; ++cell)
        ends[cell] = LineEnd(opened, cell);
    ASSERT_TRUE(m_server->Command("replay 150"));
    const auto followed = [&](const QImage& s) {
        for (int cell = 0; cell < 4; ++cell)
            if (LineEnd(s, cell) < ends[cell] + 60)
                return false;
        return true;
    };
    const QImage later = GrabUntil(*m_program, followed, 30s);
    const std::string laterPicture = KeepPicture(later, "multi-live-at-150.png");
    for (int cell = 0; cell < 4; ++cell)
        EXPECT_GE(LineEnd(later, cell), ends[cell] + 60)
            << "cell " << cell << " did not follow the pushes: " << openedPicture << " and " << laterPicture;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The demo's market of 3,000 stocks replayed at sixty times the market's
// clock, as scripts/run runs it: the cells' answers come back late, after
// other requests of the program, and each cell still takes its own.
TEST_F(MultiStockLiveTest, EveryCellTakesItsMinuteDataWhileTheReplayRuns)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected({"--speed", "60"}, {"--top-page", "--stocks", "3000"}));
    ASSERT_TRUE(ShowsBoard(GrabUntil(*m_program, &ShowsBoard, 30s))) << "no board";
    if (auto tip = m_x->WaitForWindowTitled(*m_program, "每日提示", 3s))
        m_x->PressKey(tip->id, XK_Escape);
    ASSERT_TRUE(m_server->Command("replay 30"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 30 ", 30s));
    const auto cells = [](const QImage& s) {
        for (int cell = 0; cell < 4; ++cell)
            if (CountIn(s, PricePlot(cell), [](QRgb c) { return qRed(c) > 100 && qGreen(c) < 40 && qBlue(c) < 40; }) < 1000)
                return false;
        return true;
    };
    QImage shown;
    for (int attempt = 0; attempt < 5 && !cells(shown); ++attempt) {
        m_x->Click(m_window->id, kMultiButtonX - m_window->x, kMultiButtonY - m_window->y);
        shown = GrabUntil(*m_program, cells, 10s);
    }
    ASSERT_TRUE(cells(shown)) << "多股同列 showed no cells in " << KeepPicture(shown, "multi-replay-none.png");
    const auto morning = [](const QImage& s) {
        for (int cell = 0; cell < 4; ++cell)
            if (MorningLineRows(s, cell) <= 4)
                return false;
        return true;
    };
    const QImage drawn = GrabUntil(*m_program, morning, 30s);
    const std::string picture = KeepPicture(drawn, "multi-replay-morning.png");
    for (int cell = 0; cell < 4; ++cell)
        EXPECT_GT(MorningLineRows(drawn, cell), 4) << "cell " << cell << " has no minute data in " << picture;
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
