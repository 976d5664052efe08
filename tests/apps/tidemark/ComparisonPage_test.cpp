// The comparison page in the running program: 分析 → 两股对比 over the day
// chart of 600000 opens the stock's day K-lines alone with the Shanghai
// index's candles drawn over them on the stock's scale (told on the screen
// by the columns that cross two candles), and Delete leaves the index there.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <csignal>
#include <optional>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Last: the X headers define names that Qt's headers use.
#include <X11/Xlib.h>

namespace {

using namespace e2e;

// The main chart's title row names the index overlaid on it behind a red
// mark (the stock's own title has no red in it).
int IndexMarkInTitle(const QImage& s)
{
    return CountIn(s, QRect(200, 98, 600, 16),
                   [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 100 && qBlue(c) < 100; });
}

// Columns of the chart's plot that cross two candle bodies: two runs of
// candle ink (the rises' red, the falls' cyan), each at least 3 pixels
// tall, with ground between them, here and in the next three columns. A
// single candle gives that only in the middle of a hollow rise (its wicks
// above and below), one column wide; a candle drawn over another away from
// it gives its body's width.
int TwoCandleColumns(const QImage& s, const QRect& plot)
{
    const auto candle = [](QRgb c) {
        return (qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90) ||
               (qRed(c) < 90 && qGreen(c) > 180 && qBlue(c) > 180);
    };
    const auto twoRuns = [&](int x) {
        int runs = 0;
        int length = 0;
        for (int y = plot.top(); y <= plot.bottom() + 1 && y < s.height(); ++y) {
            if (y <= plot.bottom() && candle(s.pixel(x, y))) {
                ++length;
                continue;
            }
            runs += length >= 3;
            length = 0;
        }
        return runs >= 2;
    };
    std::vector<bool> two;
    for (int x = plot.left(); x <= plot.right() && x < s.width(); ++x)
        two.push_back(twoRuns(x));
    int columns = 0;
    for (size_t x = 0; x + 3 < two.size(); ++x)
        columns += two[x] && two[x + 1] && two[x + 2] && two[x + 3];
    return columns;
}

// The rows of menu text in a popup: bands of dark pixels, top to bottom.
std::vector<int> TextRows(const QImage& s, const QRect& popup)
{
    std::vector<int> rows;
    bool inText = false;
    int start = 0;
    for (int y = popup.top() + 2; y < popup.bottom() - 1; ++y) {
        int dark = 0;
        for (int x = popup.left() + 20; x < popup.right() - 4; ++x)
            dark += Luminance(s.pixel(x, y)) < 160;
        const bool text = dark > 2;
        if (text && !inText)
            start = y;
        if (!text && inText)
            rows.push_back((start + y) / 2);
        inText = text;
    }
    return rows;
}

class ComparisonPageTest : public ProgramScreenTest {};

TEST_F(ComparisonPageTest, TheAnalysisMenuComparesTheStockWithItsMarketIndex)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    ASSERT_TRUE(ShowsBoard(GrabUntil(program, &ShowsBoard, 30s)));
    const std::optional<QImage> chart = OpenDayChart(program, *window, "600000");
    ASSERT_TRUE(chart) << "no day chart of 600000";
    Save(*chart, "comparison-day-chart.png");
    ASSERT_LT(IndexMarkInTitle(*chart), 5) << "the day chart overlays nothing";

    // 分析, the second title: 两股对比 is its fourth entry.
    std::optional<XSession::Window> popup = OpenMenu(program, *window, 1);
    ASSERT_TRUE(popup) << "no 分析 menu";
    const QRect box(popup->x, popup->y, popup->width, popup->height);
    QImage screen;
    std::vector<int> rows;
    const auto deadline = testing_support::DeadlineAfter(10s);
    do {
        screen = m_x->GrabScreen();
        rows = TextRows(screen, box);
    } while (rows.size() < 8 && std::chrono::steady_clock::now() < deadline);
    Save(screen, "comparison-menu.png");
    ASSERT_GE(rows.size(), 4u) << "the menu's entries";
    ClickAt(m_display, *popup, popup->width / 2, rows[3] - popup->y);

    // The page is the K-line alone (the day chart's volume and MACD go),
    // with the index over it.
    const QRect lower(70, 640, 870, 250);
    const QRect plot(10, 125, 1190, 780);
    auto compared = [&](const QImage& s) {
        return Differing(*chart, s, lower) > 5000 && IndexMarkInTitle(s) >= 10 && TwoCandleColumns(s, plot) > 200;
    };
    const QImage page = Save(GrabUntil(program, compared, 30s), "comparison-page.png");
    EXPECT_GT(Differing(*chart, page, lower), 5000) << "the page is not the K-line alone";
    EXPECT_GE(IndexMarkInTitle(page), 10) << "no index over the stock's candles";
    // The index's candles stand over the stock's: a page that titled the
    // index but drew nothing of it crossed two candles in about 110 columns
    // (hollow rises' middles and crossing lines), with the index over 280.
    EXPECT_GT(TwoCandleColumns(page, plot), 200) << "the index's candles are not drawn; see "
                                                 << KeepPicture(page, "comparison-page.png");

    // The followed index is not an overlay the user takes away: after
    // Delete, the cross cursor of the Left key shows the keys were taken.
    m_x->PressKey(window->id, XK_Delete);
    m_x->PressKey(window->id, XK_Left);
    auto moved = [&](const QImage& s) { return Differing(page, s, plot) > 200; };
    const QImage after = Save(GrabUntil(program, moved, 30s), "comparison-after-delete.png");
    ASSERT_TRUE(moved(after)) << "Left drew no cross cursor";
    EXPECT_GE(IndexMarkInTitle(after), 10) << "Delete took the index away";
    ASSERT_FALSE(program.Ended()) << "the program ended";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

}  // namespace
