// The ex-rights mode reaching the day chart in the running program: 600000
// of the demo data goes ex-dividend within the chart's first screen, so its
// bars before that day stand a dividend above the bars after it. 前复权
// picked from the 分析 menu brings the earlier candles down to the later
// ones' level, 后复权 raises the later ones, and 不复权 shows them as they
// were.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/apps/tidemark/DayChartScreenTest.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;

// The main price chart, above the volume chart and left of the value axis.
constexpr int kPlotTop = 130;
constexpr int kPlotBottom = 440;
constexpr int kPlotRight = 960;

// The ex-rights mark's green fill.
bool IsMarkGreen(QRgb c) { return qRed(c) < 20 && std::abs(qGreen(c) - 140) < 16 && std::abs(qBlue(c) - 60) < 16; }

// The column of the mark: the middle of the one cluster of its green.
std::optional<int> MarkColumn(const QImage& s, const XSession::Window& window)
{
    QRect box;
    int count = 0;
    for (int y = window.y + 60; y < window.y + window.height - 60 && y < s.height(); ++y)
        for (int x = std::max(window.x, 0); x < window.x + window.width * 4 / 5 && x < s.width(); ++x)
            if (IsMarkGreen(s.pixel(x, y))) {
                box |= QRect(x, y, 1, 1);
                ++count;
            }
    if (count < 20 || box.width() > 20 || box.height() > 20)
        return std::nullopt;
    return box.center().x();
}

bool IsCandle(QRgb c)
{
    const bool cyan = qRed(c) < 40 && qGreen(c) > 200 && qBlue(c) > 200;
    const bool red = qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90;
    return cyan || red;
}

// The mean height of the candles' ink over the columns [from, to); -1 with none.
double MeanCandleHeight(const QImage& s, int from, int to)
{
    double sum = 0;
    int n = 0;
    for (int x = std::max(from, 0); x < std::min(to, s.width()); ++x)
        for (int y = kPlotTop; y < kPlotBottom; ++y)
            if (IsCandle(s.pixel(x, y))) {
                sum += y;
                ++n;
            }
    return n > 0 ? sum / n : -1;
}

// How far (pixels, down positive) the candles before the ex-rights day
// stand below those from it on, relative to the plot's height; the mark
// sits under the day's bar.
std::optional<double> StepAtMark(const QImage& s, int mark)
{
    const double before = MeanCandleHeight(s, mark - 160, mark - 8);
    const double after = MeanCandleHeight(s, mark + 8, kPlotRight);
    if (before < 0 || after < 0)
        return std::nullopt;
    return before - after;
}

// Text, greyed text and the check mark on the menu's light face.
bool IsInk(QRgb c) { return Luminance(c) < 190; }

// The rows of a menu popup that carry text, top to bottom.
std::vector<Span> TextRows(const QImage& s, const XSession::Window& popup)
{
    std::vector<Span> rows;
    int start = -1;
    for (int y = popup.y + 2; y < popup.y + popup.height - 1; ++y) {
        const bool ink = CountIn(s, QRect(popup.x + 28, y, popup.width - 60, 1), &IsInk) > 0;
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            if (y - start >= 6)
                rows.push_back({start, y - 1});
            start = -1;
        }
    }
    return rows;
}

// The rows from the foot of 分析: 无定义, then 不复权, 后复权 and 前复权 above it.
constexpr size_t kForwardFromFoot = 4;
constexpr size_t kBackwardFromFoot = 3;
constexpr size_t kNoneFromFoot = 2;

class ExRightsChartTest : public DayChartScreenTest {
protected:
    // Picks the entry of 分析 that many rows from its foot.
    bool Pick(size_t fromFoot)
    {
        std::optional<XSession::Window> popup;
        for (int attempt = 0; attempt < 3 && !popup; ++attempt)
            popup = OpenMenu(*m_program, *m_window, 1);
        if (!popup)
            return false;
        const QImage screen = GrabUntil(
            *m_program, [&](const QImage& s) { return TextRows(s, *popup).size() >= kForwardFromFoot; }, 10s);
        const std::vector<Span> rows = TextRows(screen, *popup);
        if (rows.size() < kForwardFromFoot)
            return false;
        Click(*popup, 60, rows[rows.size() - fromFoot].centre() - popup->y);
        return true;
    }

    // The screen once the step at the mark satisfies the test (bounded).
    QImage WaitStep(int mark, const std::function<bool(double)>& test)
    {
        return GrabUntil(
            *m_program,
            [&](const QImage& s) {
                const std::optional<double> step = StepAtMark(s, mark);
                return step && test(*step);
            },
            30s);
    }
};

TEST_F(ExRightsChartTest, TheMenuAdjustsTheCandlesBeforeTheExRightsDay)
{
    const QImage plain = Save(
        GrabUntil(*m_program, [&](const QImage& s) { return MarkColumn(s, *m_window).has_value(); }, 30s),
        "ex-rights-chart-none.png");
    const std::optional<int> mark = MarkColumn(plain, *m_window);
    ASSERT_TRUE(mark) << "the day chart of 600000 shows no ex-rights mark";
    const std::optional<double> none = StepAtMark(plain, *mark);
    ASSERT_TRUE(none) << "no candles on both sides of the mark";

    // A dividend of 3% of the price: several pixels on a chart of a few
    // months' prices, whatever the value axis does.
    constexpr double kMoved = 6;
    ASSERT_TRUE(Pick(kForwardFromFoot)) << "分析 did not open";
    const QImage forward = Save(WaitStep(*mark, [&](double step) { return step >= *none + kMoved; }),
                                "ex-rights-chart-forward.png");
    const std::optional<double> adjusted = StepAtMark(forward, *mark);
    ASSERT_TRUE(adjusted);
    EXPECT_GE(*adjusted, *none + kMoved) << "前复权 did not bring the earlier candles down: step " << *none
                                         << " -> " << *adjusted;
    EXPECT_EQ(MarkColumn(forward, *m_window), mark) << "the chart shows another window of bars";

    ASSERT_TRUE(Pick(kNoneFromFoot)) << "分析 did not open again";
    const QImage again = Save(WaitStep(*mark, [&](double step) { return std::abs(step - *none) < 2; }),
                              "ex-rights-chart-none-again.png");
    const std::optional<double> restored = StepAtMark(again, *mark);
    ASSERT_TRUE(restored);
    EXPECT_NEAR(*restored, *none, 2) << "不复权 did not show the bars as they were";

    ASSERT_TRUE(Pick(kBackwardFromFoot)) << "分析 did not open a third time";
    const QImage backward = Save(WaitStep(*mark, [&](double step) { return step >= *none + kMoved; }),
                                 "ex-rights-chart-backward.png");
    const std::optional<double> raised = StepAtMark(backward, *mark);
    ASSERT_TRUE(raised);
    EXPECT_GE(*raised, *none + kMoved) << "后复权 did not raise the later candles: step " << *none << " -> "
                                       << *raised;
    ASSERT_FALSE(m_program->Ended()) << "the program ended";
}

}  // namespace
