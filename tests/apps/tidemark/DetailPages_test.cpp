// The detail pages of a stock reached from its chart: F1 lists the day's
// trades (time, price, change, bid, ask, volume) in rows over two panels,
// F2 the day's volumes by price, highest price first, with fading bars of
// the buy and sell sides, and Esc brings the page before forward again; F1 on the
// index chart lists the index's minutes of the day so far.

#include <gtest/gtest.h>

#include <QColor>

#include <csignal>

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"

// After the Qt headers: Xlib defines macros (Status, None) that they use.
#include <X11/keysym.h>

namespace {

using namespace e2e;

// The page area left of the right bar, below the menu band.
const QRect kPage(0, 110, 1040, 800);

// Rows of a table: lines of the grids' light-grey text (times) at the left
// of a panel, each with rising or falling prices beside it. The number of
// pixel rows with both in the band.
int TableRows(const QImage& s, const QRect& band)
{
    int rows = 0;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        int text = 0, price = 0;
        for (int x = band.left(); x <= band.right(); ++x) {
            const QRgb c = s.pixel(x, y);
            text += IsBoardText(c);
            price += IsUpOrDown(c);
        }
        rows += text > 0 && price > 0;
    }
    return rows;
}

class DetailPagesTest : public ConnectedScreenTest {
protected:
    void TearDown() override
    {
        if (m_program && !m_program->Ended()) {
            m_program->Signal(SIGTERM);
            m_program->Wait(30s);
        }
    }
};

TEST_F(DetailPagesTest, F1ListsTheDaysTradesAndF2TheVolumesByPrice)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    ASSERT_NO_FATAL_FAILURE(OpenChart(*m_program, *m_window, "600000", "detail-pages-"));

    // F1: the trades fill both panels of the page.
    m_x->PressKey(m_window->id, XK_F1);
    const QRect left(0, kPage.top(), kPage.width() / 2 - 10, kPage.height());
    const QRect right(kPage.width() / 2 + 5, kPage.top(), kPage.width() / 2 - 10, kPage.height());
    const auto trades = [&](const QImage& s) {
        return !ShowsDayChart(s) && TableRows(s, left) > 200 && TableRows(s, right) > 200;
    };
    const QImage ticks = GrabUntil(*m_program, trades, 60s);
    EXPECT_TRUE(trades(ticks)) << "F1 shows no rows of trades; see " << KeepPicture(ticks, "detail-pages-f1.png");

    // F2: one row per price, its bars in the rise and fall colours.
    m_x->PressKey(m_window->id, XK_F2);
    const auto prices = [&](const QImage& s) {
        return Differing(s, ticks, kPage) > 5000 && CountIn(s, kPage, &IsUpOrDown) > 3000 && !ShowsDayChart(s);
    };
    const QImage spread = GrabUntil(*m_program, prices, 60s);
    EXPECT_TRUE(prices(spread)) << "F2 shows no prices; see " << KeepPicture(spread, "detail-pages-f2.png");
    // The bars fade from their side's colour at the top towards dark red at
    // the bottom: shades between green and dark red, and darker reds, show.
    const auto greenToDarkRed = [](QRgb c) {
        return qRed(c) > 25 && qRed(c) < 120 && qGreen(c) > 30 && qGreen(c) < 190 && qBlue(c) < 40;
    };
    const auto darkerRed = [](QRgb c) { return qRed(c) > 135 && qRed(c) < 225 && qGreen(c) < 30 && qBlue(c) < 30; };
    EXPECT_GT(CountIn(spread, kPage, greenToDarkRed), 100)
        << "no sell bars fading to dark red; see " << KeepPicture(spread, "detail-pages-f2-bars.png");
    EXPECT_GT(CountIn(spread, kPage, darkerRed), 100)
        << "no buy bars fading to dark red; see " << KeepPicture(spread, "detail-pages-f2-bars.png");

    // Esc leaves the table: the page before it comes forward again.
    m_x->PressKey(m_window->id, XK_Escape);
    const auto back = [&](const QImage& s) {
        return ShowsDayChart(s) || (trades(s) && Differing(s, spread, kPage) > 5000);
    };
    const QImage previous = GrabUntil(*m_program, back, 30s);
    EXPECT_TRUE(back(previous)) << "Esc left the volumes by price standing; see "
                                << KeepPicture(previous, "detail-pages-esc.png");
}

// F1 with Shift is not the trades' key: the page hands it to its frame and
// the chart stays. F2 then opens the volumes by price over the chart, and
// Esc brings the chart back, not a list of trades.
TEST_F(DetailPagesTest, ShiftF1LeavesTheChartAndEscFromF2ComesBackToIt)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    ASSERT_NO_FATAL_FAILURE(OpenChart(*m_program, *m_window, "600000", "detail-shift-f1-"));
    const QImage chart = GrabUntil(*m_program, &ShowsDayChart, 30s);
    ASSERT_TRUE(ShowsDayChart(chart)) << "no day chart; see " << KeepPicture(chart, "detail-shift-f1-chart.png");
    m_x->PressKeyWith(m_window->id, XK_Shift_L, XK_F1);
    m_x->ReleaseModifier(m_window->id, XK_Shift_L);
    m_x->PressKey(m_window->id, XK_F2);
    const auto prices = [&](const QImage& s) { return !ShowsDayChart(s) && CountIn(s, kPage, &IsUpOrDown) > 3000; };
    const QImage spread = GrabUntil(*m_program, prices, 60s);
    ASSERT_TRUE(prices(spread)) << "F2 shows no prices; see " << KeepPicture(spread, "detail-shift-f1-f2.png");
    m_x->PressKey(m_window->id, XK_Escape);
    const QImage back = GrabUntil(*m_program, &ShowsDayChart, 30s);
    EXPECT_TRUE(ShowsDayChart(back)) << "Esc after Shift+F1 and F2 did not bring the chart back; see "
                                     << KeepPicture(back, "detail-shift-f1-esc.png");
}

TEST_F(DetailPagesTest, F1OnTheIndexChartListsTheIndexsMinutesOfTheDay)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    // Noon: the index's day so far is two hours of minutes.
    ASSERT_TRUE(m_server->Command("replay 119")) << "the quote server took no command";
    ASSERT_TRUE(m_server->WaitLine("REPLAY 119 ", 30s)) << "the market stands at noon";
    ASSERT_NO_FATAL_FAILURE(OpenChart(*m_program, *m_window, "600000", "detail-pages-index-"));

    // F3: the index's minute chart; F1 there: its minutes, a page full.
    m_x->PressKey(m_window->id, XK_F3);
    const QImage chart = GrabUntil(*m_program, [](const QImage& s) { return !ShowsDayChart(s); }, 30s);
    ASSERT_FALSE(ShowsDayChart(chart)) << "F3 left the day chart; see " << KeepPicture(chart, "detail-pages-f3.png");
    m_x->PressKey(m_window->id, XK_F1);
    const QRect table(0, kPage.top(), kPage.width(), kPage.height());
    const auto minutes = [&](const QImage& s) { return TableRows(s, table) > 400; };
    const QImage listed = GrabUntil(*m_program, minutes, 60s);
    EXPECT_TRUE(minutes(listed)) << "F1 on the index lists not the day's minutes; see "
                                 << KeepPicture(listed, "detail-pages-index-f1.png");
}

}  // namespace
