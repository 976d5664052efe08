// The minute chart of 600000 over several days in the running program,
// logged in on the loopback quote server: Down adds an earlier day, which
// the chart asks the server for and draws before today; Alt+5 (最近5日) shows
// five days at once, Up takes the oldest away again and Alt+1 (当日分时)
// goes back to today alone. PgDn pages to the next stock over as many
// days; a code chosen in the keyboard wizard shows its stock's day alone.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"

namespace {

using namespace e2e;

bool IsWhite(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }

// The minute chart's price plot, between its price and percent axes (its
// title row above, the volume below).
const QRect kPricePlot(72, 116, 916, 548);

// The minute chart: its white price line across the plot, no candles.
bool ShowsMinuteLine(const QImage& s) { return !ShowsCandles(s) && CountIn(s, kPricePlot, &IsWhite) > 400; }

// The days the chart is divided into and how much of each the line covers.
std::string Shares(const QImage& s, int days)
{
    std::string text = std::to_string(DayDividers(s, kPricePlot) + 1) + " days: ";
    for (int share : LineCoverage(s, kPricePlot, days))
        text += std::to_string(share) + "% ";
    return text;
}

// The right bar's title row: the name of the stock the page shows.
const QRect kRightTitle(1280 - 226, 95, 226, 22);

class MultiDayMinuteChartTest : public ConnectedScreenTest {
protected:
    // 600000's minute chart at the day's last minute, then Down: two days.
    QImage OpenTwoDays()
    {
        [&] { ASSERT_NO_FATAL_FAILURE(ReplayThenMinuteChart(239)); }();
        const QImage one = GrabUntil(*m_program, [](const QImage& s) { return DrawsDays(s, kPricePlot, 1); }, 30s);
        EXPECT_TRUE(DrawsDays(one, kPricePlot, 1)) << "no minute chart: " << KeepPicture(one, "multi-day-no-chart.png");
        m_x->PressKey(m_window->id, XK_Down);
        const QImage two = GrabUntil(*m_program, [](const QImage& s) { return DrawsDays(s, kPricePlot, 2); }, 30s);
        EXPECT_TRUE(DrawsDays(two, kPricePlot, 2)) << "two days not drawn: " << Shares(two, 2);
        return two;
    }
};

TEST_F(MultiDayMinuteChartTest, DownAddsAnEarlierDayAndTheDayKeysShowThatManyDays)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    // Today stands at its last minute: a whole day, as the earlier ones.
    ASSERT_NO_FATAL_FAILURE(ReplayThenMinuteChart(239));
    const auto oneDay = [](const QImage& s) { return ShowsMinuteLine(s) && DrawsDays(s, kPricePlot, 1); };
    const QImage today = GrabUntil(*m_program, oneDay, 30s);
    const std::string todayPicture = KeepPicture(today, "multi-day-minute-today.png");
    ASSERT_TRUE(oneDay(today)) << "no minute chart of the day: " << todayPicture;

    const auto days = [](int n) { return [n](const QImage& s) { return DrawsDays(s, kPricePlot, n); }; };
    // Down: yesterday in the left half, today moved to the right half.
    m_x->PressKey(m_window->id, XK_Down);
    const QImage two = Save(GrabUntil(*m_program, days(2), 30s), "multi-day-minute-two.png");
    EXPECT_TRUE(days(2)(two)) << "two days not drawn: " << Shares(two, 2);
    // The earlier day is another day than today: its half is no copy of it.
    const QRect leftHalf(kPricePlot.left(), kPricePlot.top(), kPricePlot.width() / 2, kPricePlot.height());
    const QRect rightHalf = leftHalf.translated(kPricePlot.width() / 2, 0);
    EXPECT_GT(Differing(two.copy(leftHalf), two.copy(rightHalf), QRect(QPoint(0, 0), leftHalf.size())), 500)
        << "the two halves show the same day";

    // Down again: three days.
    m_x->PressKey(m_window->id, XK_Down);
    const QImage three = GrabUntil(*m_program, days(3), 30s);
    EXPECT_TRUE(days(3)(three)) << "three days not drawn: " << Shares(three, 3) << " in "
                                << KeepPicture(three, "multi-day-minute-three.png");

    // Alt+5, 最近5日: five days at once, the two missing asked for together.
    m_x->PressKeyWith(m_window->id, XK_Alt_L, XK_5);
    m_x->ReleaseModifier(m_window->id, XK_Alt_L);
    const QImage five = Save(GrabUntil(*m_program, days(5), 30s), "multi-day-minute-five.png");
    EXPECT_TRUE(days(5)(five)) << "five days not drawn: " << Shares(five, 5);

    // Up: the oldest goes, four days stay.
    m_x->PressKey(m_window->id, XK_Up);
    const QImage four = GrabUntil(*m_program, days(4), 30s);
    EXPECT_TRUE(days(4)(four)) << "four days not drawn: " << Shares(four, 4) << " in "
                               << KeepPicture(four, "multi-day-minute-four.png");

    // Alt+1, 当日分时: today alone across the plot again.
    m_x->PressKeyWith(m_window->id, XK_Alt_L, XK_1);
    m_x->ReleaseModifier(m_window->id, XK_Alt_L);
    const auto alone = [&](const QImage& s) { return oneDay(s) && Differing(s, four, kPricePlot) > 1000; };
    const QImage one = GrabUntil(*m_program, alone, 30s);
    EXPECT_TRUE(alone(one)) << "当日分时 did not go back to today: " << KeepPicture(one, "multi-day-minute-one.png");
    EXPECT_LT(Differing(one, today, kPricePlot), Differing(four, today, kPricePlot))
        << "the day drawn alone is not today";
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

TEST_F(MultiDayMinuteChartTest, PageDownShowsTheNextStockOverAsManyDays)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    const QImage first = OpenTwoDays();
    ASSERT_FALSE(HasFailure());

    // PgDn: the next stock of the board, its two days asked for and drawn.
    m_x->PressKey(m_window->id, XK_Next);
    const auto nextOverTwo = [&](const QImage& s) {
        return Differing(first, s, kRightTitle) > 50 && DrawsDays(s, kPricePlot, 2) &&
               Differing(first, s, kPricePlot) > 1000;
    };
    const QImage next = GrabUntil(*m_program, nextOverTwo, 30s);
    const std::string nextPicture = KeepPicture(next, "multi-day-minute-next-stock.png");
    ASSERT_GT(Differing(first, next, kRightTitle), 50) << "the page kept its stock: " << nextPicture;
    EXPECT_TRUE(DrawsDays(next, kPricePlot, 2)) << "the next stock is not drawn over two days: " << Shares(next, 2);

    // PgUp: back to 600000, over two days again.
    m_x->PressKey(m_window->id, XK_Prior);
    const auto backOverTwo = [&](const QImage& s) {
        return Differing(next, s, kRightTitle) > 50 && DrawsDays(s, kPricePlot, 2) &&
               Differing(first, s, kPricePlot) < Differing(next, s, kPricePlot);
    };
    const QImage back = GrabUntil(*m_program, backOverTwo, 30s);
    EXPECT_TRUE(backOverTwo(back)) << "PgUp did not bring 600000's two days back: " << Shares(back, 2) << " in "
                                   << KeepPicture(back, "multi-day-minute-back.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

TEST_F(MultiDayMinuteChartTest, AStockChosenInTheWizardShowsItsDayAlone)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    const QImage two = OpenTwoDays();
    ASSERT_FALSE(HasFailure());

    ASSERT_NO_FATAL_FAILURE(TypeCode(*m_program, *m_window, "600036"));
    const auto aloneForTheNew = [&](const QImage& s) {
        return Differing(two, s, kRightTitle) > 50 && ShowsMinuteLine(s) && DrawsDays(s, kPricePlot, 1);
    };
    const QImage alone = GrabUntil(*m_program, aloneForTheNew, 30s);
    const std::string picture = KeepPicture(alone, "multi-day-minute-typed-stock.png");
    ASSERT_GT(Differing(two, alone, kRightTitle), 50) << "the page kept its stock: " << picture;
    EXPECT_TRUE(DrawsDays(alone, kPricePlot, 1)) << "the chosen stock is not drawn alone: " << Shares(alone, 1);
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
