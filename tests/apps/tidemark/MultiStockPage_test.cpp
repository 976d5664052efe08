// The multi-stock page in the running program: 分析's 多图组合 opens it on
// the board's stocks, Page Down pages all its cells on through the list,
// F5 and F8 turn every cell, and Enter opens the current cell's stock in
// the technical-analysis page; 多周期组合 shows one stock in eight periods.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <vector>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;

bool IsInk(QRgb c) { return Luminance(c) < 190; }
bool IsRed(QRgb c) { return qRed(c) > 100 && qGreen(c) < 40 && qBlue(c) < 40; }

class MultiStockPageTest : public ProgramScreenTest {
protected:
    // 分析 → 多图组合 (the menu's first row).
    void OpenMultiChart(Process& program, const XSession::Window& window)
    {
        std::optional<XSession::Window> popup;
        for (int attempt = 0; attempt < 3 && !popup; ++attempt)
            popup = OpenMenu(program, window, 1);
        ASSERT_TRUE(popup) << "分析 did not open";
        const QImage screen = m_x->GrabScreen();
        int first = -1;
        for (int y = popup->y + 2; y < popup->y + popup->height && first < 0; ++y)
            if (CountIn(screen, QRect(popup->x + 28, y, popup->width - 60, 1), &IsInk) > 0)
                first = y + 5;
        ASSERT_GT(first, 0);
        Click(*popup, 60, first - popup->y);
    }
    // 分析's entry n (from 0), once the popup shows all its rows.
    void ChooseAnalysisEntry(Process& program, const XSession::Window& window, size_t entry)
    {
        std::optional<XSession::Window> popup;
        for (int attempt = 0; attempt < 3 && !popup; ++attempt)
            popup = OpenMenu(program, window, 1);
        ASSERT_TRUE(popup) << "分析 did not open";
        const QRect box(popup->x, popup->y, popup->width, popup->height);
        std::vector<int> rows;
        const auto deadline = testing_support::DeadlineAfter(10s);
        do {
            // Bands of text, top to bottom.
            const QImage s = m_x->GrabScreen();
            rows.clear();
            bool inText = false;
            int start = 0;
            for (int y = box.top() + 2; y < box.bottom() - 1; ++y) {
                const bool text = CountIn(s, QRect(box.left() + 20, y, box.width() - 24, 1),
                                          [](QRgb c) { return Luminance(c) < 160; }) > 2;
                if (text && !inText)
                    start = y;
                if (!text && inText)
                    rows.push_back((start + y) / 2);
                inText = text;
            }
        } while (rows.size() < 8 && std::chrono::steady_clock::now() < deadline);
        ASSERT_GT(rows.size(), entry) << "分析's entries";
        Click(*popup, popup->width / 2, rows[entry] - popup->y);
    }
    static QRect Quarter(int index) { return QRect(index % 2 ? 640 : 0, index / 2 ? 540 : 100, 640, 440); }
    // The volume sticks of a cell's chart, below its 成交量 label.
    static bool Sticks(const QImage& s, int index)
    {
        const QRect q = Quarter(index);
        return CountIn(s, QRect(q.left() + 75, q.top() + 320, 500, 100), &IsVolumeStick) > 300;
    }
};

TEST_F(MultiStockPageTest, PageDownPagesF5AndF8TurnEveryCellAndEnterOpensTheChart)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";

    ASSERT_NO_FATAL_FAILURE(OpenMultiChart(*program, *window));
    const auto quarter = &Quarter;
    const auto sticks = &Sticks;
    // The page opens on the board's list from its current row, the start
    // board's first stock: a stock's chart with its volume in every cell.
    const auto opened = [&](const QImage& s) {
        for (int i = 0; i < 4; ++i)
            if (!sticks(s, i))
                return false;
        return CountIn(s, quarter(0), &IsRed) > 1000;
    };
    QImage screen = Save(GrabUntil(*program, opened, 30s), "multi-open.png");
    ASSERT_TRUE(opened(screen)) << "多图组合 opened no two-by-two page of the board's stocks";
    const QImage opening = screen;

    // Page Down: every cell pages on by the four, the first cell now a stock.
    const QRect firstTitle(64, 102, 220, 14);
    m_x->PressKey(window->id, XK_Next);
    const auto paged = [&](const QImage& s) { return Differing(s, opening, firstTitle) > 30 && sticks(s, 0) && sticks(s, 1); };
    screen = Save(GrabUntil(*program, paged, 30s), "multi-paged.png");
    ASSERT_TRUE(paged(screen)) << "Page Down did not page the cells";
    const QImage second = screen;

    // F5 in the current cell reaches the page through its grid: every cell
    // turns to its day chart (the page's cells change together).
    m_x->PressKey(window->id, XK_F5);
    const auto allTurned = [&](const QImage& s) {
        for (int i = 0; i < 4; ++i)
            if (Differing(s, second, quarter(i)) < 2000)
                return false;
        return true;
    };
    screen = Save(GrabUntil(*program, allTurned, 30s), "multi-f5.png");
    EXPECT_TRUE(allTurned(screen)) << "F5 did not turn every cell";
    const QImage turned = screen;

    // F8 steps every cell to the next period.
    m_x->PressKey(window->id, XK_F8);
    const auto stepped = [&](const QImage& s) {
        for (int i = 0; i < 4; ++i)
            if (Differing(s, turned, quarter(i)) < 500)
                return false;
        return true;
    };
    screen = Save(GrabUntil(*program, stepped, 30s), "multi-f8.png");
    EXPECT_TRUE(stepped(screen)) << "F8 did not step every cell's period";

    // Shift+Right makes the cell beside the first one current, and Enter
    // opens the technical-analysis page on it: one chart over the page.
    // (Shift stays held over Enter: the program reads the key state when
    // it takes the keys.)
    m_x->PressKeyWith(window->id, XK_Shift_L, XK_Right);
    m_x->PressKeyWith(window->id, XK_Shift_L, XK_Return);
    m_x->ReleaseModifier(window->id, XK_Shift_L);
    const QImage cells = screen;
    const auto chartPage = [&](const QImage& s) { return ShowsDayChart(s) && Differing(s, cells, quarter(1)) > 2000; };
    screen = Save(GrabUntil(*program, chartPage, 30s), "multi-enter.png");
    EXPECT_TRUE(chartPage(screen)) << "Enter opened no technical-analysis page";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// The board's chosen row is where the page starts: opened on the fourth
// row, the first cell shows another stock than when opened on the first.
TEST_F(MultiStockPageTest, TheBoardsChosenRowIsTheFirstCell)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    const QRect firstTitle(64, 102, 220, 14);
    const auto openFrom = [&](int downs, const std::string& picture) {
        std::optional<Process> program;
        std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
        EXPECT_TRUE(window) << "no board at the start";
        if (!window)
            return QImage();
        Click(*window, 200 - window->x, 130 - window->y);
        for (int i = 0; i < downs; ++i)
            m_x->PressKey(window->id, XK_Down);
        OpenMultiChart(*program, *window);
        const auto opened = [](const QImage& s) { return CountIn(s, Quarter(0), &IsRed) > 1000 && Sticks(s, 0); };
        const QImage screen = Save(GrabUntil(*program, opened, 30s), picture);
        EXPECT_TRUE(opened(screen)) << "多图组合 opened no page with a chart in its first cell";
        program->Signal(SIGTERM);
        EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
        return screen;
    };
    const QImage onFirst = openFrom(0, "multi-first-row.png");
    ASSERT_FALSE(HasFailure());
    const QImage onFourth = openFrom(3, "multi-fourth-row.png");
    ASSERT_FALSE(HasFailure());
    EXPECT_GT(Differing(onFourth, onFirst, firstTitle), 30) << "the first cell does not follow the chosen row";
}

// 分析 → 多周期组合 on a stock of the board: a two-by-four page of that
// stock, its minute trend first and then K-lines of the following periods,
// each with its volume.
TEST_F(MultiStockPageTest, MultiPeriodShowsTheChosenStockInEveryCell)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    // The fourth row, the first stock after the three indices.
    Click(*window, 200 - window->x, 130 - window->y);
    for (int i = 0; i < 3; ++i)
        m_x->PressKey(window->id, XK_Down);
    const QImage board = m_x->GrabScreen();
    ASSERT_NO_FATAL_FAILURE(ChooseAnalysisEntry(*program, *window, 6));

    // Every cell titles its chart; the minute trend has its volume, and the
    // day, week and month charts their candles (the generated data has no
    // minute bars for the periods between).
    const auto cell = [](int index) { return QRect(index % 4 * 320, 100 + index / 4 * 440, 320, 420); };
    const auto eight = [&](const QImage& s) {
        for (int i = 0; i < 8; ++i) {
            const QRect title(cell(i).left(), cell(i).top(), 320, 16);
            if (CountIn(s, title, [](QRgb c) { return Luminance(c) > 100; }) < 100)
                return false;
        }
        for (const int i : {0, 5, 6, 7})
            if (CountIn(s, cell(i), &IsVolumeStick) < 300)
                return false;
        return true;
    };
    const QImage screen = Save(GrabUntil(*program, eight, 30s), "multi-period.png");
    EXPECT_TRUE(eight(screen)) << "多周期组合 showed no two-by-four page of the stock's charts";
    EXPECT_GT(Differing(screen, board, QRect(0, 100, 1280, 880)), 100000) << "the board is still in front";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// 分析 → 多分时组合 on a stock of the board: the multi-day page, two by
// two minute-trend cells of the stock's last four trading days, today
// last, under a caption naming it (the cells do not), with the price and
// volume axes on the page's outer sides; each cell a multi-day chart of
// its one day, with the chart's menu.
TEST_F(MultiStockPageTest, MultiDayTrendsOpenFromTheAnalysisMenu)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    Click(*window, 200 - window->x, 130 - window->y);
    for (int i = 0; i < 3; ++i)
        m_x->PressKey(window->id, XK_Down);
    const QImage board = m_x->GrabScreen();
    ASSERT_NO_FATAL_FAILURE(ChooseAnalysisEntry(*program, *window, 7));

    // Below the caption strip, four cells, each with its minute volume.
    const auto cell = [](int index) { return QRect(index % 2 * 640, 130 + index / 2 * 420, 640, 400); };
    const auto four = [&](const QImage& s) {
        for (int i = 0; i < 4; ++i)
            if (CountIn(s, cell(i), &IsVolumeStick) < 300)
                return false;
        return Differing(s, board, QRect(0, 100, 1280, 880)) > 100000;
    };
    const QImage screen = Save(GrabUntil(*program, four, 30s), "multi-day.png");
    ASSERT_TRUE(four(screen)) << "多分时组合 showed no two-by-two page of minute trends";
    // The caption above the cells: light text on the page's black.
    EXPECT_GT(CountIn(screen, QRect(300, 100, 680, 24), [](QRgb c) { return Luminance(c) > 100; }), 40)
        << "no caption above the cells";
    // The outer columns carry the price axes: labels (red above the
    // previous close, green below it) along the first column's left edge
    // and the last column's right edge, none where the two columns meet.
    const auto labels = [&](int x) {
        return CountIn(screen, QRect(x, 140, 70, 250), [](QRgb c) {
            return (qRed(c) > 200 && qGreen(c) < 100 && qBlue(c) < 100) || (qGreen(c) > 200 && qRed(c) < 50 && qBlue(c) < 50);
        });
    };
    EXPECT_GT(labels(0), 200) << "no price axis on the left of the first column";
    EXPECT_GT(labels(1280 - 70), 200) << "no price axis on the right of the last column";
    EXPECT_LT(labels(642), 20) << "an axis where the columns meet";
    // The volume charts label their scale on the same sides: the last
    // column's on its right, as the first column's on its left.
    const auto volumeLabels = [&](int x) {
        return CountIn(screen, QRect(x, 420, 46, 100), [](QRgb c) { return Luminance(c) > 100; });
    };
    // (Clear of the window's edges and of the sticks beside the strips.)
    EXPECT_GT(volumeLabels(8), 40) << "no volume labels on the left of the first column";
    EXPECT_GT(volumeLabels(1280 - 50), 40) << "no volume labels on the right of the last column";
    // The caption names the stock; a cell's title row starts with its day,
    // so its first price text (red or green) stands a date's width from
    // where the title starts, not a name and a date's.
    const auto titleGap = [&](int plotLeft) {
        const QRect row(plotLeft, 126, 400, 12);
        int start = -1;
        for (int x = row.left(); x < row.right() && start < 0; ++x)
            if (CountIn(screen, QRect(x, row.top(), 1, row.height()), [](QRgb c) { return Luminance(c) > 150; }) > 0)
                start = x;
        for (int x = std::max(start, row.left()); x < row.right(); ++x)
            if (CountIn(screen, QRect(x, row.top(), 1, row.height()), [](QRgb c) {
                    return (qRed(c) > 200 && qGreen(c) < 100) || (qGreen(c) > 200 && qRed(c) < 50);
                }) > 0)
                return start < 0 ? -1 : x - start;
        return -1;
    };
    // The past days of the top row, from their plots' left edges.
    for (const int left : {66, 643}) {
        const int gap = titleGap(left);
        EXPECT_GT(gap, 40) << "no day before the prices in the cell at x " << left;
        EXPECT_LT(gap, 110) << "the cell at x " << left << " names the stock before its day";
    }
    // Each cell one trading day, the last today: no two cells' charts
    // alike however they are laid over each other (the splitter's bars
    // leave the cells a few pixels apart).
    const auto light = [](const QImage& s, int x, int y) { return Luminance(s.pixel(x, y)) > 150; };
    const auto alike = [&](const QImage& s, int a, int b) {
        int fewest = 1 << 30;
        for (int dy = -8; dy <= 8; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                int differing = 0;
                for (int y = 20; y < 380; y += 2)
                    for (int x = 60; x < 560; x += 2)
                        differing += light(s, cell(a).left() + x, cell(a).top() + y) !=
                                     light(s, cell(b).left() + x + dx, cell(b).top() + y + dy);
                fewest = std::min(fewest, differing);
            }
        return fewest < 300;
    };
    const auto days = [&](const QImage& s) {
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                if (alike(s, a, b))
                    return false;
        return true;
    };
    const QImage apart = Save(GrabUntil(*program, days, 30s), "multi-days-apart.png");
    EXPECT_TRUE(days(apart)) << "two cells show the same day";

    // Each cell is a day of a multi-day chart, not a history window's
    // chart (which has no menu): a right click on a past day brings the
    // minute chart's menu.
    const QPoint past = cell(0).center();
    m_x->RightClick(window->id, past.x() - window->x, past.y() - window->y);
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (Popups(*program, window->id).empty() && std::chrono::steady_clock::now() < deadline && !program->Ended())
        m_x->GrabScreen();
    Save(m_x->GrabScreen(), "multi-day-cell-menu.png");
    EXPECT_FALSE(Popups(*program, window->id).empty()) << "no chart menu on a past day's cell";
    m_x->PressKey(window->id, XK_Escape);
    const auto menuGone = testing_support::DeadlineAfter(30s);
    while (!Popups(*program, window->id).empty() && std::chrono::steady_clock::now() < menuGone)
        m_x->GrabScreen();

    // Down in that cell adds the trading day before its own, asked for and
    // drawn in the cell's left half, its own day moved to the right half;
    // the other cells keep their one day.
    const QRect plot(cell(0).left() + 70, cell(0).top() + 12, 566, 266);
    const QImage oneDay = m_x->GrabScreen();
    m_x->PressKey(window->id, XK_Down);
    const auto twoDays = [&](const QImage& s) { return DrawsDays(s, plot, 2); };
    const QImage added = Save(GrabUntil(*program, twoDays, 30s), "multi-day-cell-two-days.png");
    EXPECT_TRUE(twoDays(added)) << "the cell does not show two days (" << DayDividers(added, plot) + 1 << " days)";
    EXPECT_GT(Differing(added, oneDay, plot), 2000) << "the cell did not change";
    EXPECT_LT(Differing(added, oneDay, cell(3)), 200) << "today's cell changed too";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
