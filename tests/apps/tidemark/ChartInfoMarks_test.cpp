// The day chart's information marks in the running program: on a root whose
// stocks have after-hours titles, the day chart of 600000, opened straight
// after start-up with no information page before it, asks for the stock's
// after-hours list and marks the day of the newest titles with the red
// information icon in the strip along the top of its price chart.

#include <gtest/gtest.h>

#include <QImage>

#include <optional>

#include "tests/apps/tidemark/DayChartScreenTest.h"

namespace {

using namespace e2e;

// The icon's red "X" (the candles' red is brighter).
bool IsInfoRed(QRgb c) { return std::abs(qRed(c) - 220) < 20 && qGreen(c) < 30 && qBlue(c) < 30; }

// The icon's pixels over the chart (the left three quarters of the window,
// below the menus and tool bars, down to the middle): the candles' reds and
// the ex-rights mark's green are not the icon's red.
int MarkPixels(const QImage& s, const XSession::Window& window)
{
    return CountIn(s, QRect(window.x, window.y + 90, window.width * 3 / 4, window.height / 2 - 90), IsInfoRed);
}

class ChartInfoMarksTest : public DayChartScreenTest {
protected:
    ChartInfoMarksTest() { m_rootOptions = {"--after-hours-info"}; }
};

TEST_F(ChartInfoMarksTest, TheDayChartOpenedFirstMarksTheDayOfItsAfterHoursTitles)
{
    const QImage chart = Save(
        GrabUntil(*m_program, [&](const QImage& s) { return MarkPixels(s, *m_window) >= 30; }, 60s),
        "chart-info-mark.png");
    EXPECT_GE(MarkPixels(chart, *m_window), 12) << "no information mark on the day chart of 600000";
    EXPECT_TRUE(ShowsDayChart(chart));
    ASSERT_FALSE(m_program->Ended()) << "the program ended";
}

}  // namespace
