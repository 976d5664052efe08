// The day chart's information marks in the running program: on a root whose
// stocks have after-hours titles, the day chart of 600000, opened straight
// after start-up with no information page before it, asks for the stock's
// after-hours list and marks the day of the newest titles with the red
// information icon in the strip along the top of its price chart; a double
// click on the icon opens the information browser on that day's items.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <optional>
#include <string>

#include "tests/apps/tidemark/DayChartScreenTest.h"

namespace {

using namespace e2e;

// The icon's red "X" (the candles' red is brighter).
bool IsInfoRed(QRgb c) { return std::abs(qRed(c) - 220) < 20 && qGreen(c) < 30 && qBlue(c) < 30; }

// Where the icons may be: the left three quarters of the window, below the
// menus and tool bars, down to the middle (the candles' reds and the
// ex-rights mark's green are not the icon's red).
QRect MarkArea(const XSession::Window& window)
{
    return QRect(window.x, window.y + 90, window.width * 3 / 4, window.height / 2 - 90);
}

int MarkPixels(const QImage& s, const XSession::Window& window) { return CountIn(s, MarkArea(window), IsInfoRed); }

// The centre of the rightmost icon (the newest day's): the red pixels
// within an icon's width of the rightmost one.
std::optional<QPoint> NewestMarkCentre(const QImage& s, const XSession::Window& window)
{
    const QRect area = MarkArea(window).intersected(s.rect());
    int right = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (IsInfoRed(s.pixel(x, y)))
                right = std::max(right, x);
    if (right < 0)
        return std::nullopt;
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = std::max(area.left(), right - 16); x <= right; ++x)
            if (IsInfoRed(s.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box.height() <= 20 ? std::optional<QPoint>(box.center()) : std::nullopt;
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

TEST_F(ChartInfoMarksTest, ADoubleClickOnTheMarkOpensTheInformationBrowserOnTheDaysItems)
{
    const QImage chart = Save(
        GrabUntil(*m_program, [&](const QImage& s) { return MarkPixels(s, *m_window) >= 30; }, 60s),
        "chart-info-mark-before-click.png");
    const std::optional<QPoint> mark = NewestMarkCentre(chart, *m_window);
    ASSERT_TRUE(mark) << "no information mark on the day chart of 600000";
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.Click(mark->x(), mark->y(), 2);
    // The browser takes the stock's name into its caption once it lists the items.
    const std::string suffix = "-信息地雷";
    const std::optional<XSession::Window> browser = m_x->WaitForWindow(
        *m_program,
        [&](const XSession::Window& w) { return w.title.size() > suffix.size() && w.title.ends_with(suffix); },
        30s);
    ASSERT_TRUE(browser) << "the double click opened no information browser; see "
                         << KeepPicture(m_x->GrabScreen(), "chart-info-mark-click.png");
    // It lists the day's two titles, newest first, with the list's first
    // item (the earlier one) chosen and the other above it.
    const QImage shown = Save(
        GrabUntil(*m_program, [&](const QImage& s) { return BrowserLinesAboveChosen(s, *browser) == 1; }, 30s),
        "chart-info-browser.png");
    EXPECT_EQ(BrowserLinesAboveChosen(shown, *browser), 1) << "not the day's other title above the chosen one";
    ASSERT_FALSE(m_program->Ended()) << "the program ended";
}

}  // namespace
