// The minute chart of 000001 (previous close 7.12, the day's close 7.07)
// filling the chart page: F5 on its day chart. Its price axis left of the
// plot and its percent axis right of it colour their labels by the previous
// close, red above it and green below, as the small chart in a page's cell
// does.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <csignal>
#include <optional>

#include "tests/apps/tidemark/MinuteAxisProbes.h"
#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ScreenProbes.h"

namespace {

using namespace e2e;

// The axis strips beside the price plot, under the page's white top edge
// and down to the volume figure.
const QRect kPriceAxis(4, 104, 62, 596);
const QRect kPercentAxis(1003, 104, 48, 596);

class MinuteAxisColoursTest : public RunningProgramTest {};

TEST_F(MinuteAxisColoursTest, TheFullPageMinuteChartColoursItsLabelsByThePreviousClose)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 60));
    m_window = Start(m_program, m_root.str(), &ShowsBoard);
    ASSERT_TRUE(m_window) << "no board";
    const std::optional<QImage> day = OpenDayChart(*m_program, *m_window, "000001");
    ASSERT_TRUE(day && ShowsDayChart(*day)) << "no day chart of 000001";

    m_x->PressKey(m_window->id, XK_F5);
    const auto drawn = [](const QImage& s) {
        return ShowsMinuteChart(s) && ShowsAxisLabels(ReadAxisLabels(s, kPriceAxis)) &&
               ShowsAxisLabels(ReadAxisLabels(s, kPercentAxis));
    };
    const QImage minute = Save(GrabUntil(*m_program, drawn, 30s), "minute-axes-full-page.png");
    ASSERT_TRUE(drawn(minute)) << "no minute chart with labels on both sides of a plain close label";

    const AxisLabelInk prices = ReadAxisLabels(minute, kPriceAxis);
    const AxisLabelInk percents = ReadAxisLabels(minute, kPercentAxis);
    EXPECT_TRUE(FollowsTheClose(prices)) << "price axis: " << Describe(prices);
    EXPECT_TRUE(FollowsTheClose(percents)) << "percent axis: " << Describe(percents);
    // Both axes name the close on the same row.
    EXPECT_NEAR(prices.closeRow, percents.closeRow, 2);

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
