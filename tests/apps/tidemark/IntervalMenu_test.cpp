// The day chart's interval in the running program: the right button
// dragged over the bars brings the interval menu, whose 阶段统计 opens the
// statistics of the dragged bars, and their 阶段排名 the stage sort over
// the same dates; a right click without a drag still brings the page's own
// menu.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/DayChartScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;

class IntervalMenuTest : public DayChartScreenTest {
protected:
    // The price chart's title strip, over its candles.
    static constexpr int kTitleY = 110;
    // The popup that stands after the gesture; nullopt when none came.
    std::optional<XSession::Window> WaitForMenu()
    {
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (Popups(*m_program, m_window->id).empty() && std::chrono::steady_clock::now() < deadline &&
               !m_program->Ended())
            m_x->GrabScreen();
        const std::vector<XSession::Window> popups = Popups(*m_program, m_window->id);
        if (popups.empty())
            return std::nullopt;
        return popups.front();
    }
    // The right drag over the bars and 阶段统计 from its menu: the
    // statistics once they show their values.
    std::optional<XSession::Window> OpenStatistics(const char* picturePrefix)
    {
        m_x->Drag(m_window->id, 300 - m_window->x, 350 - m_window->y, 700 - m_window->x, 350 - m_window->y, 3);
        const std::optional<XSession::Window> menu = WaitForMenu();
        if (!menu) {
            ADD_FAILURE() << "no menu after the right drag; see "
                          << KeepPicture(m_x->GrabScreen(), std::string(picturePrefix) + "-none.png");
            return std::nullopt;
        }
        Save(m_x->GrabScreen(), std::string(picturePrefix) + "-menu.png");
        // 放大, 阶段统计, 区间数据复制: three rows, where the page's menu has many.
        EXPECT_LT(menu->height, 100) << "the page's menu came instead of the interval menu";
        for (unsigned long key : {XK_Down, XK_Down, XK_Return})
            m_x->PressKey(m_window->id, key);
        // The dialog names the stock in its caption.
        const std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*m_program, "浦发银行 区间统计", 30s);
        if (!dialog) {
            ADD_FAILURE() << "阶段统计 opened no statistics; see "
                          << KeepPicture(m_x->GrabScreen(), std::string(picturePrefix) + "-no-statistics.png");
            return std::nullopt;
        }
        // The values stand right of their labels, 起始价 down to 换手率.
        const QRect values(dialog->x + dialog->width * 40 / 100, dialog->y + dialog->height * 30 / 100,
                           dialog->width * 55 / 100, dialog->height * 50 / 100);
        // The light face first: the black chart behind the dialog has dark pixels too.
        const QRect face(dialog->x, dialog->y, dialog->width, dialog->height);
        const auto filled = [&](const QImage& s) {
            return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) > face.width() * face.height() / 2 &&
                   CountIn(s, values, [](QRgb c) { return Luminance(c) < 100; }) > 100;
        };
        const QImage screen =
            Save(GrabUntil(*m_program, filled, 30s), std::string(picturePrefix) + "-statistics.png");
        EXPECT_TRUE(filled(screen)) << "the statistics show no values";
        return dialog;
    }
};

bool Dark(QRgb c) { return Luminance(c) < 100; }

// The dates the area shows, top down, as their month and day: "2024/4/15"
// and "2024年04月15日" both give {4, 15}. (A picker with the focus shows
// its year selected, light on dark: only month and day are read.)
std::vector<std::pair<int, int>> DatesIn(const QImage& s, const QRect& area)
{
    static const std::vector<Glyph> glyphs =
        Glyphs(Face("AR PL UMing CN", 12), {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "/", "年", "月", "日"});
    std::vector<std::pair<int, int>> dates;
    const QRect inside = area.intersected(s.rect());
    for (int y = inside.top(); y + kGlyphCellHeight <= inside.bottom() + 1; ++y) {
        const std::string line = ReadLine(s, QRect(inside.left(), y, inside.width(), kGlyphCellHeight), &Dark, glyphs);
        std::vector<int> numbers;
        for (size_t i = 0; i < line.size();) {
            if (line[i] < '0' || line[i] > '9') {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < line.size() && line[end] >= '0' && line[end] <= '9')
                ++end;
            numbers.push_back(std::atoi(line.substr(i, end - i).c_str()));
            i = end;
        }
        if (numbers.size() < 2)
            continue;
        const int month = numbers[numbers.size() - 2];
        const int day = numbers.back();
        if (month < 1 || month > 12 || day < 1 || day > 31)
            continue;
        dates.emplace_back(month, day);
        y += kGlyphCellHeight - 1;
    }
    return dates;
}

TEST_F(IntervalMenuTest, ARightDragOverTheBarsOffersTheIntervalStatistics)
{
    ASSERT_TRUE(OpenStatistics("interval"));
    // Asked to end while the modal dialog stands, the program closes it
    // first, then ends in order.
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// 阶段排名 closes the statistics and opens the stage sort over the dates
// the statistics showed.
TEST_F(IntervalMenuTest, TheStatisticsStageRankingOpensTheStageSortOverTheirDates)
{
    SetGlyphDisplay(m_xvfb->name());
    const std::optional<XSession::Window> dialog = OpenStatistics("stage-rank");
    ASSERT_TRUE(dialog);
    // The dates in the pickers at the top, the button along the bottom.
    const QRect dates(dialog->x + dialog->width / 3, dialog->y + 20, dialog->width * 2 / 3 - 4, dialog->height / 5);
    const QRect bottom(dialog->x, dialog->y + dialog->height * 4 / 5, dialog->width, dialog->height / 5);
    static const std::vector<Glyph> captions = Glyphs(Face("AR PL UMing CN", 12), {"阶段排名"});
    const auto ready = [&](const QImage& s) {
        return DatesIn(s, dates).size() == 2 && FindTextCentre(s, bottom, "阶段排名", &Dark, captions).has_value();
    };
    const QImage statistics = GrabUntil(*m_program, ready, 30s);
    const std::string picture = KeepPicture(statistics, "stage-rank-statistics-dates.png");
    const std::vector<std::pair<int, int>> shownDates = DatesIn(statistics, dates);
    ASSERT_EQ(shownDates.size(), 2u) << "no start and end date read in " << picture;
    EXPECT_NE(shownDates[0], shownDates[1]) << "the dragged bars span more than a day: " << picture;
    const std::optional<QPoint> button = FindTextCentre(statistics, bottom, "阶段排名", &Dark, captions);
    ASSERT_TRUE(button) << "no 阶段排名 button in " << picture;
    Click(*dialog, button->x() - dialog->x, button->y() - dialog->y);

    const std::optional<XSession::Window> sort = m_x->WaitForWindowTitled(*m_program, "阶段排序", 30s);
    ASSERT_TRUE(sort) << "阶段排名 opened no stage sort; see " << KeepPicture(m_x->GrabScreen(), "stage-rank-none.png");
    const auto statisticsGone = [&] {
        const std::vector<XSession::Window> open = m_x->WindowsOf(m_program->pid());
        return std::none_of(open.begin(), open.end(), [](const XSession::Window& w) { return w.title == "浦发银行 区间统计"; });
    };
    // The stage sort's two pickers carry the statistics' dates.
    const QRect sortArea(sort->x, sort->y, sort->width, sort->height);
    const auto showsDates = [&](const QImage& s) { return statisticsGone() && DatesIn(s, sortArea) == shownDates; };
    const QImage shown = Save(GrabUntil(*m_program, showsDates, 30s), "stage-rank-sort.png");
    EXPECT_TRUE(statisticsGone()) << "the statistics stayed open beside the stage sort";
    EXPECT_EQ(DatesIn(shown, sortArea), shownDates) << "the stage sort does not span the statistics' dates";
    m_x->PressKey(sort->id, XK_Escape);
}

// Asked to end (SIGTERM) while the interval menu stands, the program closes
// the menu first and ends once the gesture that opened it has unwound: the
// chart it runs in is not freed under it.
TEST_F(IntervalMenuTest, AnEndAskedForWhileTheIntervalMenuStandsWaitsForTheMenu)
{
    m_x->Drag(m_window->id, 300 - m_window->x, 350 - m_window->y, 700 - m_window->x, 350 - m_window->y, 3);
    const std::optional<XSession::Window> menu = WaitForMenu();
    ASSERT_TRUE(menu) << "no menu after the right drag; see " << KeepPicture(m_x->GrabScreen(), "interval-none.png");
    EXPECT_LT(menu->height, 100) << "the page's menu came instead of the interval menu";
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

TEST_F(IntervalMenuTest, ARightClickWithoutADragStillBringsThePagesMenu)
{
    m_x->RightClick(m_window->id, 500 - m_window->x, 420 - m_window->y);
    const std::optional<XSession::Window> menu = WaitForMenu();
    ASSERT_TRUE(menu) << "no menu on the day chart; see " << KeepPicture(m_x->GrabScreen(), "interval-click-none.png");
    Save(m_x->GrabScreen(), "interval-click-menu.png");
    EXPECT_GT(menu->height, 200) << "a plain right click did not bring the page's menu";
    m_x->PressKey(m_window->id, XK_Escape);
}

// The price chart's title strip offers the K-line styles, the one drawn
// marked: the candles at first; after 美国线 is chosen, 美国线.
TEST_F(IntervalMenuTest, TheTitleStripsStyleMenuMarksTheStyleDrawn)
{
    // The mark's ink in the menu's left margin, row by row.
    const auto marks = [](const QImage& s, const XSession::Window& menu, int rows) {
        std::vector<int> ink;
        const int rowHeight = (menu.height - 4) / rows;
        for (int r = 0; r < rows; ++r)
            ink.push_back(CountIn(s, QRect(menu.x + 3, menu.y + 2 + r * rowHeight, 18, rowHeight),
                                  [](QRgb c) { return Luminance(c) < 100; }));
        return ink;
    };
    const auto styleMenu = [&](const char* picture) -> std::optional<std::vector<int>> {
        m_x->RightClick(m_window->id, 400 - m_window->x, kTitleY - m_window->y);
        const std::optional<XSession::Window> menu = WaitForMenu();
        if (!menu)
            return std::nullopt;
        // Painted: its light face over most of it, and text on it.
        const QRect face(menu->x, menu->y, menu->width, menu->height);
        const auto painted = [&](const QImage& s) {
            return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) > face.width() * face.height() / 2 &&
                   CountIn(s, face, [](QRgb c) { return Luminance(c) < 100; }) > 200;
        };
        const QImage screen = Save(GrabUntil(*m_program, painted, 30s), picture);
        // Ｋ线图 .. 圈叉线, 删除: seven rows above the separator and 复制数据.
        return marks(screen, *menu, 9);
    };
    const std::optional<std::vector<int>> first = styleMenu("style-menu-candles.png");
    ASSERT_TRUE(first) << "no menu on the title strip; see " << KeepPicture(m_x->GrabScreen(), "style-none.png");
    EXPECT_GT((*first)[0], 10) << "Ｋ线图 is not marked";
    EXPECT_LT((*first)[2], 5) << "美国线 is marked while candles are drawn";
    // 美国线: the third row.
    for (unsigned long key : {XK_Down, XK_Down, XK_Down, XK_Return})
        m_x->PressKey(m_window->id, key);
    const auto gone = [&](const QImage&) { return Popups(*m_program, m_window->id).empty(); };
    GrabUntil(*m_program, gone, 30s);
    m_x->Click(m_window->id, 500 - m_window->x, 400 - m_window->y);
    const std::optional<std::vector<int>> second = styleMenu("style-menu-us-bars.png");
    ASSERT_TRUE(second) << "no menu on the title strip the second time; see "
                        << KeepPicture(m_x->GrabScreen(), "style-none-again.png");
    EXPECT_GT((*second)[2], 10) << "美国线 is not marked after it was chosen";
    EXPECT_LT((*second)[0], 5) << "Ｋ线图 kept its mark";
    m_x->PressKey(m_window->id, XK_Escape);
}

}  // namespace
