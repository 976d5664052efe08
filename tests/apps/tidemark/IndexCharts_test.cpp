// The index charts reached from a stock's day chart with F3 and F4: F3 shows
// the Shanghai index's minute chart (its grid, line and volume drawn where
// the page stood black), F4 then the Shenzhen index's, with other values on
// its axis. Both are the leading-index pages: over the index line stand its
// leading line and the breadth sticks, rising and falling. Left puts the
// cursor on the last minute and its values in a strip across the chart's
// top, the figures moving down under it; Esc takes both away.

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <csignal>

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"

// After the Qt headers: Xlib defines macros (Status, None) that they use.
#include <X11/keysym.h>

namespace {

using namespace e2e;

bool IsInk(QRgb c) { return qRed(c) > 90 || qGreen(c) > 90 || qBlue(c) > 90; }

// The page's chart area left of the right bar, below the menu band.
const QRect kChart(0, 110, 1080, 820);
// The value axis at the chart's left edge.
const QRect kAxis(0, 110, 60, 560);

// An index minute chart: its dashed grid, labels, line and volume bars.
bool ShowsIndexChart(const QImage& s) { return CountIn(s, kChart, IsInk) > 4000 && !ShowsDayChart(s); }

// The index figure right of its value axis, above the volume figure.
const QRect kIndexFigure(70, 130, 1000, 440);
bool IsLeadingLine(QRgb c) { return c == qRgb(255, 255, 84); }
bool IsRisingStick(QRgb c) { return c == qRgb(255, 60, 60); }
bool IsFallingStick(QRgb c) { return c == qRgb(0, 230, 0); }
// The leading line and breadth sticks of both kinds over the index line.
bool ShowsLeadingIndex(const QImage& s)
{
    return ShowsIndexChart(s) && CountIn(s, kIndexFigure, IsLeadingLine) > 200 &&
           CountIn(s, kIndexFigure, IsRisingStick) + CountIn(s, kIndexFigure, IsFallingStick) > 200;
}

class IndexChartsTest : public ConnectedScreenTest {};

TEST_F(IndexChartsTest, F3AndF4ShowTheShanghaiAndShenzhenIndexCharts)
{
    StartConnected();
    if (HasFatalFailure())
        return;
    OpenChart(*m_program, *m_window, "600000", "index-charts-");
    if (HasFatalFailure())
        return;

    m_x->PressKey(m_window->id, XK_F3);
    const QImage shanghai = GrabUntil(*m_program, &ShowsLeadingIndex, 30s);
    ASSERT_TRUE(ShowsIndexChart(shanghai)) << "F3 shows no index chart; see "
                                           << KeepPicture(shanghai, "index-charts-f3.png");
    EXPECT_TRUE(ShowsLeadingIndex(shanghai)) << "F3's chart has no leading line or breadth sticks; see "
                                             << KeepPicture(shanghai, "index-charts-f3.png");

    m_x->PressKey(m_window->id, XK_F4);
    // Another index: other values down the axis.
    const auto otherIndex = [&](const QImage& s) { return ShowsLeadingIndex(s) && Differing(s, shanghai, kAxis) > 200; };
    const QImage shenzhen = GrabUntil(*m_program, otherIndex, 30s);
    EXPECT_TRUE(otherIndex(shenzhen)) << "F4 after F3 left the chart as it was; see "
                                      << KeepPicture(shenzhen, "index-charts-f4.png");

    // The index pages' push registrations get no packet back that would
    // read as a quote list.
    const std::string log = ReadFile(m_root.str() + "Setting/runlog.dat");
    const size_t dropped = log.find("dropped answer");
    EXPECT_EQ(dropped, std::string::npos) << log.substr(std::min(dropped, log.size()), 200);
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

TEST_F(IndexChartsTest, TheCursorsValuesStandInAStripAcrossTheIndexChart)
{
    StartConnected();
    if (HasFatalFailure())
        return;
    OpenChart(*m_program, *m_window, "600000", "index-strip-");
    if (HasFatalFailure())
        return;
    m_x->PressKey(m_window->id, XK_F3);
    const QImage chart = GrabUntil(*m_program, &ShowsLeadingIndex, 30s);
    ASSERT_TRUE(ShowsLeadingIndex(chart)) << "F3 shows no index chart; see " << KeepPicture(chart, "index-strip-f3.png");

    // The strip's row of texts across the top where the legend stood, and
    // the legend pushed down under it.
    const QRect top(0, kChart.top() - 14, 1000, 28);
    m_x->PressKey(m_window->id, XK_Left);
    auto stripped = [&](const QImage& s) { return Differing(chart, s, top) > 300; };
    const QImage strip = GrabUntil(*m_program, stripped, 30s);
    ASSERT_TRUE(stripped(strip)) << "Left showed no strip; see " << KeepPicture(strip, "index-strip-left.png");
    KeepPicture(strip, "index-strip-left.png");

    m_x->PressKey(m_window->id, XK_Escape);
    auto back = [&](const QImage& s) { return Differing(chart, s, top) < 50; };
    const QImage after = GrabUntil(*m_program, back, 30s);
    EXPECT_TRUE(back(after)) << "Esc left the strip; see " << KeepPicture(after, "index-strip-esc.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
