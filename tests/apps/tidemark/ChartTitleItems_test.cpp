// The day chart's title items in the running program: a click on a
// sub-chart's indicator-tools item (the small square at the right end of
// its title row) brings the frequent indicators (the demo root has none)
// and "选择其他指标..." as a popup menu at the pointer.

#include <gtest/gtest.h>

#include <QImage>

#include <optional>

#include "tests/apps/tidemark/DayChartScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;

// The indicator-tools item: an orange square of the chart image list.
bool IsItemOrange(QRgb c) { return qRed(c) > 200 && qGreen(c) > 100 && qGreen(c) < 200 && qBlue(c) < 80; }

// The first sub-chart's item (the volume figure's, under the price chart):
// the first orange square from the top in the value-axis column.
std::optional<QPoint> FirstSubChartItem(const QImage& s)
{
    for (int y = 560; y < 900 && y < s.height(); ++y)
        for (int x = 900; x < 1060 && x < s.width(); ++x)
            if (IsItemOrange(s.pixel(x, y)) &&
                CountIn(s, QRect(x, y, 6, 6), IsItemOrange) >= 30)
                return QPoint(x + 3, y + 3);
    return std::nullopt;
}

// Rows of a menu that carry text: bands of dark ink at least 6 pixels high.
int TextRows(const QImage& s, const XSession::Window& menu)
{
    int rows = 0;
    int start = -1;
    for (int y = menu.y + 2; y < menu.y + menu.height - 1; ++y) {
        const bool ink = CountIn(s, QRect(menu.x + 24, y, menu.width - 40, 1), [](QRgb c) { return Luminance(c) < 100; }) > 0;
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            rows += y - start >= 6 ? 1 : 0;
            start = -1;
        }
    }
    return rows;
}

class ChartTitleItemsTest : public DayChartScreenTest {};

TEST_F(ChartTitleItemsTest, TheSubChartsToolsItemBringsTheFrequentIndicators)
{
    const QImage chart = GrabUntil(*m_program, [](const QImage& s) { return FirstSubChartItem(s).has_value(); }, 30s);
    const std::optional<QPoint> item = FirstSubChartItem(chart);
    ASSERT_TRUE(item) << "no tools item on the volume figure; see " << KeepPicture(chart, "title-items-none.png");

    const std::vector<XSession::Window> before = m_x->WindowsOf(m_program->pid());
    Click(*m_window, item->x() - m_window->x, item->y() - m_window->y);
    const std::optional<XSession::Window> popup = WaitForPopup(*m_program, before, 30s);
    ASSERT_TRUE(popup) << "the item brought no menu; see " << KeepPicture(m_x->GrabScreen(), "title-items-no-menu.png");
    const XSession::Window menu = *popup;
    // At the pointer, and painted with the indicators and the last entry.
    EXPECT_LE(std::abs(menu.x - item->x()), 40);
    EXPECT_LE(std::abs(menu.y - item->y()), 40);
    const QImage shown =
        Save(GrabUntil(*m_program, [&](const QImage& s) { return TextRows(s, menu) >= 1; }, 30s), "title-items-menu.png");
    EXPECT_GE(TextRows(shown, menu), 1) << "the menu shows no entry";
    m_x->PressKey(menu.id, XK_Escape);
    ASSERT_FALSE(m_program->Ended()) << "the program ended";
}

}  // namespace
