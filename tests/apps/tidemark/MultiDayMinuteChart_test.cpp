// The minute chart of 600000 over several days in the running program,
// logged in on the loopback quote server: Down adds an earlier day, which
// the chart asks the server for and draws before today; Alt+5 (最近5日) shows
// five days at once, Up takes the oldest away again and Alt+1 (当日分时)
// goes back to today alone.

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

class MultiDayMinuteChartTest : public ConnectedScreenTest {};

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

}  // namespace
