// The ex-rights mark of the day chart in the running program: 600000 of the
// demo data goes ex-dividend within the chart's first screen, the chart
// draws the day's mark (a green triangle) at the foot of the price chart
// under its bar, and a double click on the mark opens the one 高级复权
// window, listing the dividend.

#include <gtest/gtest.h>

#include <QImage>

#include <optional>

#include "tests/apps/tidemark/DayChartScreenTest.h"

namespace {

using namespace e2e;

// The mark's green fill.
bool IsMarkGreen(QRgb c) { return qRed(c) < 20 && std::abs(qGreen(c) - 140) < 16 && std::abs(qBlue(c) - 60) < 16; }

// The centre of the one cluster of the mark's green in the chart's area.
std::optional<QPoint> MarkCentre(const QImage& s, const XSession::Window& window)
{
    QRect box;
    int count = 0;
    for (int y = window.y + 60; y < window.y + window.height - 60 && y < s.height(); ++y)
        for (int x = window.x; x < window.x + window.width * 4 / 5 && x < s.width(); ++x)
            if (IsMarkGreen(s.pixel(x, y))) {
                box |= QRect(x, y, 1, 1);
                ++count;
            }
    // One 16-pixel icon: a few dozen pixels, not spread over the chart.
    if (count < 20 || box.width() > 20 || box.height() > 20)
        return std::nullopt;
    return box.center();
}

class ExRightsMarkTest : public DayChartScreenTest {};

TEST_F(ExRightsMarkTest, ADoubleClickOnTheMarkOpensTheExRightsWindow)
{
    const QImage chart = Save(
        GrabUntil(*m_program, [&](const QImage& s) { return MarkCentre(s, *m_window).has_value(); }, 30s),
        "ex-rights-mark.png");
    const std::optional<QPoint> mark = MarkCentre(chart, *m_window);
    ASSERT_TRUE(mark) << "the day chart of 600000 shows no ex-rights mark";
    EXPECT_TRUE(ShowsDayChart(chart));

    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.Click(mark->x(), mark->y(), 2);
    const std::optional<XSession::Window> window = m_x->WaitForWindowTitled(*m_program, "高级复权", 30s);
    ASSERT_TRUE(window) << "the double click opened no 高级复权 window; see "
                        << KeepPicture(m_x->GrabScreen(), "ex-rights-mark-click.png");
    // Painted: its light face over most of it.
    const QRect face(window->x, window->y, window->width, window->height);
    Save(GrabUntil(*m_program,
                   [&](const QImage& s) {
                       return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) >
                              face.width() * face.height() / 2;
                   },
                   30s),
         "ex-rights-window.png");

    ASSERT_FALSE(m_program->Ended()) << "the program ended";
}

}  // namespace
