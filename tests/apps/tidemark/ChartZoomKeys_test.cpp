// Up on the running program's day chart with the cross cursor on the newest
// bar: the bars widen and the window keeps the cursor's bar in view, so the
// newest bar stays at the right end of the chart.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <optional>

#include "tests/apps/tidemark/DayChartScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;

// The price chart's plot on the 1280-pixel screen: under its title row,
// clear of the page's frame at the left and of the value axis and the
// quote panel at the right.
constexpr int kPlotTop = 130;
constexpr int kPlotBottom = 450;
constexpr int kPlotLeft = 20;
constexpr int kPlotRight = 1010;

// The cross cursor's vertical line: the column of the plot that is white
// over most of its height; nullopt when there is none.
std::optional<int> CursorColumn(const QImage& s)
{
    for (int x = kPlotLeft; x < kPlotRight && x < s.width(); ++x) {
        int white = 0;
        for (int y = kPlotTop; y < kPlotBottom; ++y)
            white += s.pixel(x, y) == qRgb(255, 255, 255);
        if (white > (kPlotBottom - kPlotTop) * 8 / 10)
            return x;
    }
    return std::nullopt;
}

class ChartZoomKeysTest : public DayChartScreenTest {};

TEST_F(ChartZoomKeysTest, UpWithTheCursorOnTheNewestBarKeepsItAtTheRightEnd)
{
    // Down first, so Up has room to widen the bars.
    m_x->PressKey(m_window->id, XK_Down);
    m_x->PressKey(m_window->id, XK_Down);
    // Left shows the cross cursor on the newest bar.
    m_x->PressKey(m_window->id, XK_Left);
    const QImage before =
        Save(GrabUntil(*m_program, [](const QImage& s) { return CursorColumn(s).has_value(); }, 30s), "zoom-before.png");
    const std::optional<int> x0 = CursorColumn(before);
    ASSERT_TRUE(x0) << "Left showed no cross cursor; see zoom-before.png";
    // The newest bar stands in the right part of the chart.
    EXPECT_GT(*x0, kPlotRight * 3 / 4) << "see zoom-before.png";

    m_x->PressKey(m_window->id, XK_Up);
    const QRect plot(kPlotLeft, kPlotTop, *x0 - 2 - kPlotLeft, kPlotBottom - kPlotTop);
    const auto zoomed = [&](const QImage& s) { return Differing(before, s, plot) > 2000 && CursorColumn(s); };
    const QImage after = Save(GrabUntil(*m_program, zoomed, 30s), "zoom-after.png");
    ASSERT_GT(Differing(before, after, plot), 2000) << "Up did not widen the bars; see zoom-after.png";
    const std::optional<int> x1 = CursorColumn(after);
    ASSERT_TRUE(x1) << "the cursor's bar left the window; see zoom-after.png";
    // The bar may sit a few pixels over as its width grows, never a bar away.
    EXPECT_NEAR(*x1, *x0, 12) << "the newest bar moved from the right end; see zoom-before.png and zoom-after.png";
}

}  // namespace
