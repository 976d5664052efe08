// The cells of a split page in the running program: the cell menu's 右插入
// divides the page's cell into two, 删除单元 takes one away again, a stock
// one linked cell steps to is shown by the other, and the divided page
// opens again after a restart with both cells' units; 插入内容 → 日线存档
// keeps the cell's stock's day bars in a file and shows the file's name;
// the cell's title strip floats over it or stands docked at its top or
// bottom as the cell menu, 关联设置... and the option list leave it.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <filesystem>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/MinuteAxisProbes.h"
#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;

bool IsLight(QRgb c) { return Luminance(c) > 180; }
bool IsRed(QRgb c) { return qRed(c) > 100 && qGreen(c) < 40 && qBlue(c) < 40; }

class SplitPageCellsTest : public ProgramScreenTest {
protected:
    // The program goes before its screen does.
    void TearDown() override
    {
        m_program.reset();
        ProgramScreenTest::TearDown();
    }

    // The prompt of an empty cell, centred in the cell's area.
    static QRect Prompt(int centreX) { return QRect(centreX - 200, 525, 400, 45); }
    static bool ShowsPrompt(const QImage& s, int centreX) { return CountIn(s, Prompt(centreX), IsLight) > 100; }
    // A cell shows the minute chart: its frame's lines stand, and its
    // volume sticks (yellow rising, cyan falling) have come.
    static bool ShowsChart(const QImage& s, int left, int right)
    {
        return CountIn(s, QRect(left, 140, right - left, 800), IsRed) > 1000 &&
               CountIn(s, QRect(left, 680, right - left, 250), IsVolumeStick) > 200;
    }

    // The cell menu at the point, then the item of its 单元操作 popup that
    // stands `fromEnd` items above the popup's last one (插入内容).
    void CellOperation(Process& program, const XSession::Window& window, QPoint at, int fromEnd)
    {
        m_x->RightClick(window.id, at.x() - window.x, at.y() - window.y);
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (Popups(program, window.id).empty() && std::chrono::steady_clock::now() < deadline && !program.Ended())
            m_x->GrabScreen();
        ASSERT_FALSE(Popups(program, window.id).empty()) << "no cell menu";
        PointCellOperation(window, fromEnd);
    }
    // In the open cell menu, the item of its 单元操作 popup `fromEnd` items
    // above the popup's last one.
    void PointCellOperation(const XSession::Window& window, int fromEnd)
    {
        for (unsigned long key : {XK_Down, XK_Down, XK_Right, XK_Up})
            m_x->PressKey(window.id, key);
        for (int i = 0; i < fromEnd; ++i)
            m_x->PressKey(window.id, XK_Up);
    }
    // The cell menu's 插入内容 → 走势图 (the second unit).
    void InsertMinuteChart(Process& program, const XSession::Window& window, QPoint at)
    {
        ASSERT_NO_FATAL_FAILURE(CellOperation(program, window, at, 0));
        for (unsigned long key : {XK_Right, XK_Down, XK_Return})
            m_x->PressKey(window.id, key);
    }

    static bool ShowsTwoCells(const QImage& s) { return ShowsPrompt(s, 320) && ShowsPrompt(s, 960); }
    // The prompt stands centred at x: its 180 pixels or so lie within 100
    // of it, and nothing of it in the 60 pixels beyond on either side
    // (short of the bars between the cells).
    static bool PromptCentredAt(const QImage& s, int x)
    {
        return CountIn(s, QRect(x - 100, 525, 200, 45), IsLight) > 100 &&
               CountIn(s, QRect(x - 160, 525, 60, 45), IsLight) == 0 &&
               CountIn(s, QRect(x + 100, 525, 60, 45), IsLight) == 0;
    }

    // A split page whose one cell shows a minute chart, with its strip's
    // cell menu open.
    void OpenCellMenuOverChart(const std::string& prefix);
    // The cell menu of the strip's 菜单 over the chart of the cell whose top
    // edge and right end are given (the pointer at the edge, at `x`, brings
    // the strip).
    void OpenStripMenu(int top, int right, int x = 640);
    // The strip of that cell brought by the pointer at its top edge.
    void ShowStrip(XTestMouse& mouse, int top, int right, int x);
    // The minute chart's price and percent axes in the strips given, once
    // both show their labels (waited for, bounded): red labels above the
    // previous close's, green ones below; the picture kept under the name.
    void ExpectAxesFollowTheClose(const QRect& priceAxis, const QRect& percentAxis, const std::string& picture)
    {
        const auto labelled = [&](const QImage& s) {
            return ShowsAxisLabels(ReadAxisLabels(s, priceAxis)) && ShowsAxisLabels(ReadAxisLabels(s, percentAxis));
        };
        const QImage s = Save(GrabUntil(*m_program, labelled, 30s), picture);
        ASSERT_TRUE(labelled(s)) << "the chart's axes show no labels, or none in the plain colour at the close, in "
                                 << picture;
        const AxisLabelInk prices = ReadAxisLabels(s, priceAxis);
        const AxisLabelInk percents = ReadAxisLabels(s, percentAxis);
        EXPECT_TRUE(FollowsTheClose(prices)) << picture << ", price axis: " << Describe(prices);
        EXPECT_TRUE(FollowsTheClose(percents)) << picture << ", percent axis: " << Describe(percents);
    }

    // The user page 我的拆分 of one empty cell open on a fresh data root
    // (pictures named from `prefix`).
    void OpenSplitPage(const std::string& prefix)
    {
        ASSERT_TRUE(GenerateSplitPageRoot(m_root, 40));
        ASSERT_NO_FATAL_FAILURE(OpenFirstUserPage(m_program, m_window, m_root.str(), m_row, prefix));
        const QImage one = Save(GrabUntil(*m_program, [](const QImage& s) { return ShowsPrompt(s, 640); }, 30s),
                                prefix + "one.png");
        ASSERT_TRUE(ShowsPrompt(one, 640)) << "the page's one empty cell does not show";
    }

    // 右插入 on the page's one cell: two empty cells side by side, the
    // picture that shows them.
    void DivideTheCell(const std::string& picture, QImage& two)
    {
        ASSERT_NO_FATAL_FAILURE(CellOperation(*m_program, *m_window, QPoint(640, 400), kInsertRight));
        m_x->PressKey(m_window->id, XK_Return);
        const auto drawn = [](const QImage& s) { return ShowsTwoCells(s) && BarBetweenCells(s) >= 0; };
        two = Save(GrabUntil(*m_program, drawn, 30s), picture);
        ASSERT_TRUE(drawn(two)) << "右插入 did not divide the cell (or no bar between the cells)";
    }

    // The split page divided into two cells side by side (pictures named
    // from `prefix`): the picture that shows them and the bar between them.
    void OpenTwoCells(const std::string& prefix, QImage& two, int& bar)
    {
        ASSERT_NO_FATAL_FAILURE(OpenSplitPage(prefix));
        ASSERT_NO_FATAL_FAILURE(DivideTheCell(prefix + "two.png", two));
        bar = BarBetweenCells(two);
        ASSERT_GE(bar, 0) << "no bar between the cells";
    }

    // The bar between two cells side by side: the middle of the columns
    // that differ from both cells; -1 when there is none, or while only one
    // cell has drawn its frame beside it (the columns are not yet the same
    // on both sides, and their middle would miss the bar).
    static int BarBetweenCells(const QImage& s)
    {
        const auto differs = [&](int x) { return s.pixel(x, 300) != s.pixel(560, 300) && s.pixel(x, 300) != s.pixel(720, 300); };
        int first = -1;
        int last = -1;
        for (int x = 600; x < 680; ++x)
            if (differs(x)) {
                first = first < 0 ? x : first;
                last = x;
            }
        if (first < 0)
            return -1;
        for (int x = first; x <= last; ++x)
            if (differs(x) != differs(first + last - x))
                return -1;
        return (first + last) / 2;
    }

    // Two prompts on the right, one above the other (the one cell's stood
    // between them).
    static bool ShowsRightRows(const QImage& s)
    {
        return CountIn(s, QRect(860, 300, 200, 90), IsLight) > 100 && CountIn(s, QRect(860, 720, 200, 90), IsLight) > 100;
    }
    // Two cells side by side, the right one divided by 下插入 into two rows
    // (pictures named from `prefix`): the picture of the two and their bar.
    void OpenNestedCells(const std::string& prefix, QImage& two, int& bar)
    {
        ASSERT_NO_FATAL_FAILURE(OpenTwoCells(prefix, two, bar));
        ASSERT_NO_FATAL_FAILURE(RunCellOperation(QPoint(960, 400), kInsertBelow));
        const QImage rows = Save(GrabUntil(*m_program, ShowsRightRows, 30s), prefix + "rows.png");
        ASSERT_TRUE(ShowsRightRows(rows)) << "下插入 did not divide the right cell";
    }

    void RunCellOperation(QPoint at, int fromEnd);
    // With the width of the cell at `cell` locked (its menu closing): the
    // bar dragged from (bar, y) to (toX, y), then 锁定宽度 again from the
    // cell menu opened at `cell`, which frees the width. The screen once the
    // drag was taken; a null image when no cell menu came.
    QImage DragLockedBarThenUnlock(QPoint cell, int bar, int y, int toX, const std::string& picture);
    // Drags the bar at x `bar` to `toX` until the screen shows `moved`: on a
    // loaded machine the unlock may still be on its way when the first drag
    // comes, which then leaves the bar where it was. The last screen.
    template <typename Moved>
    QImage DragUntil(int bar, int y, int toX, Moved moved)
    {
        QImage screen;
        for (int attempt = 0; attempt < 3; ++attempt) {
            m_x->Drag(m_window->id, bar - m_window->x, y - m_window->y, toX - m_window->x, y - m_window->y);
            screen = GrabUntil(*m_program, moved, attempt < 2 ? 10s : 30s);
            if (moved(screen))
                break;
        }
        return screen;
    }
    // The system settings' colour page (工具's eighth entry): the last line
    // of its list, the option 拆分页面, 标题栏自动隐藏, clicked (off, or on
    // again), and the settings closed with 确定; pictures named from `prefix`.
    void ToggleHidingTitles(const std::string& prefix);

    // Counted up from 插入内容: 右插入 stands twelve above it, 删除单元 nine,
    // 放大/缩小单元 eight, 锁定宽度 seven.
    static constexpr int kInsertRight = 12;
    static constexpr int kInsertBelow = 10;
    static constexpr int kDeleteCell = 9;
    static constexpr int kZoomCell = 8;
    static constexpr int kLockWidth = 7;

    testing_support::TempDir m_root;
    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
    int m_row = 0;
};

TEST_F(SplitPageCellsTest, CellsAreInsertedDeletedLinkedAndKeptInThePageFile)
{
    ASSERT_NO_FATAL_FAILURE(OpenSplitPage("split-cells-"));
    QImage screen;
    ASSERT_NO_FATAL_FAILURE(DivideTheCell("split-cells-two.png", screen));

    // 删除单元 in the right cell: the left one has the page again.
    ASSERT_NO_FATAL_FAILURE(CellOperation(*m_program, *m_window, QPoint(960, 400), kDeleteCell));
    m_x->PressKey(m_window->id, XK_Return);
    screen = Save(GrabUntil(*m_program, [](const QImage& s) { return ShowsPrompt(s, 640); }, 30s),
                  "split-cells-deleted.png");
    ASSERT_TRUE(ShowsPrompt(screen, 640)) << "删除单元 did not give the page back to one cell";

    // Divided again, each cell with the minute chart.
    ASSERT_NO_FATAL_FAILURE(DivideTheCell("split-cells-two-again.png", screen));
    ASSERT_NO_FATAL_FAILURE(InsertMinuteChart(*m_program, *m_window, QPoint(320, 400)));
    ASSERT_TRUE(ShowsChart(GrabUntil(*m_program, [](const QImage& s) { return ShowsChart(s, 0, 640); }, 30s), 0, 640))
        << "the left cell shows no chart";
    ASSERT_NO_FATAL_FAILURE(InsertMinuteChart(*m_program, *m_window, QPoint(960, 400)));
    const auto bothCharts = [](const QImage& s) { return ShowsChart(s, 0, 640) && ShowsChart(s, 640, 1280); };
    const QImage charts = Save(GrabUntil(*m_program, bothCharts, 30s), "split-cells-charts.png");
    ASSERT_TRUE(bothCharts(charts)) << "the two cells do not show their charts";

    // PgDn in the left cell steps its stock; the linked right cell follows:
    // both cells' titles name the same stock again, another one than before.
    // (The right cell begins a bar's width or so past the middle.)
    const QRect leftTitle(62, 128, 400, 13);
    const auto sameTitles = [&](const QImage& s) {
        for (int shift = 630; shift <= 650; ++shift) {
            int differing = 0;
            for (int y = leftTitle.top(); y <= leftTitle.bottom(); ++y)
                for (int x = leftTitle.left(); x <= leftTitle.right(); ++x)
                    differing += s.pixel(x, y) != s.pixel(x + shift, y);
            if (differing < 20)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(sameTitles(charts)) << "the two cells do not start on the same stock";
    m_x->Click(m_window->id, 320 - m_window->x, 700 - m_window->y);
    m_x->PressKey(m_window->id, XK_Next);
    const auto followed = [&](const QImage& s) { return Differing(s, charts, leftTitle) > 100 && sameTitles(s); };
    screen = Save(GrabUntil(*m_program, followed, 30s), "split-cells-linked.png");
    EXPECT_TRUE(followed(screen)) << "the right cell did not follow the left cell's stock";

    // The page is kept at the end; after a restart it opens divided, with
    // both units.
    m_program->Signal(SIGTERM);
    ASSERT_EQ(m_program->Wait(30s).value_or(-1), 0);
    m_program.reset();
    ASSERT_NO_FATAL_FAILURE(OpenFirstUserPage(m_program, m_window, m_root.str(), m_row, "split-cells-again-"));
    screen = Save(GrabUntil(*m_program, bothCharts, 30s), "split-cells-reopened.png");
    EXPECT_TRUE(bothCharts(screen)) << "the reopened page lost its cells";

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// A board in the left cell and a minute chart in the right one: moving the
// board's row brings the chart that stock with its minutes.
TEST_F(SplitPageCellsTest, TheLinkedChartFollowsTheBoardsRow)
{
    ASSERT_NO_FATAL_FAILURE(OpenSplitPage("linked-cells-"));
    QImage two;
    ASSERT_NO_FATAL_FAILURE(DivideTheCell("linked-cells-two.png", two));

    // 插入内容 → 行情报价表 → 沪深报价 on the left, 走势图 on the right.
    ASSERT_NO_FATAL_FAILURE(CellOperation(*m_program, *m_window, QPoint(320, 400), 0));
    for (unsigned long key : {XK_Right, XK_Right, XK_Return})
        m_x->PressKey(m_window->id, key);
    const auto board = [](const QImage& s) { return PriceInk(s, 140) > 200; };
    QImage screen = Save(GrabUntil(*m_program, board, 30s), "linked-cells-board.png");
    ASSERT_TRUE(board(screen)) << "the left cell shows no board";
    ASSERT_NO_FATAL_FAILURE(InsertMinuteChart(*m_program, *m_window, QPoint(960, 400)));
    const auto chart = [](const QImage& s) { return ShowsChart(s, 660, 1280); };
    const QImage before = Save(GrabUntil(*m_program, chart, 30s), "linked-cells-chart.png");
    ASSERT_TRUE(chart(before)) << "the right cell shows no chart";

    // The minute chart's price line: light pixels inside its frame.
    const auto priceLine = [](const QImage& s, int left) { return CountIn(s, QRect(left, 150, 1265 - left, 510), IsLight); };
    const QRect rightTitle(700, 129, 220, 14);
    const QImage withData = Save(GrabUntil(*m_program, [&](const QImage& s) { return priceLine(s, 705) > 300; }, 30s),
                                 "linked-cells-minutes.png");
    ASSERT_GT(priceLine(withData, 705), 300) << "the chart's minutes did not come";

    // The board's third row, then one row down: the chart shows the new
    // row's stock (its title changes) with that stock's minutes.
    m_x->Click(m_window->id, 200 - m_window->x, 205 - m_window->y);
    m_x->PressKey(m_window->id, XK_Down);
    const auto followed = [&](const QImage& s) {
        return Differing(s, withData, rightTitle) > 30 && priceLine(s, 705) > 300 &&
               Differing(s, withData, QRect(705, 150, 560, 510)) > 300;
    };
    screen = Save(GrabUntil(*m_program, followed, 30s), "linked-cells-followed.png");
    EXPECT_GT(Differing(screen, withData, rightTitle), 30) << "the chart did not take the board's row";
    EXPECT_GT(priceLine(screen, 705), 300) << "the chart took the stock but not its minutes";

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The index chart in the left cell, the minute chart in the right one: the
// cell that is the page's active view marks its index chart's title row
// (a frame round it), and the mark goes when the other cell is clicked.
TEST_F(SplitPageCellsTest, TheActiveCellMarksItsIndexChartsTitleRow)
{
    ASSERT_NO_FATAL_FAILURE(OpenSplitPage("marked-cells-"));
    QImage two;
    ASSERT_NO_FATAL_FAILURE(DivideTheCell("marked-cells-two.png", two));

    // 插入内容 → 大盘分析 (the fifth unit) on the left, 走势图 on the right.
    ASSERT_NO_FATAL_FAILURE(CellOperation(*m_program, *m_window, QPoint(320, 400), 0));
    for (unsigned long key : {XK_Right, XK_Down, XK_Down, XK_Down, XK_Down, XK_Return})
        m_x->PressKey(m_window->id, key);
    // The index chart's red grid fills the left cell. Its absent prompt
    // proves nothing: the white index line can cross where the prompt stood.
    const auto indexChart = [](const QImage& s) {
        return CountIn(s, QRect(20, 140, 600, 800), IsRed) > 1000 && ShowsPrompt(s, 960);
    };
    QImage screen = Save(GrabUntil(*m_program, indexChart, 30s), "marked-cells-index.png");
    ASSERT_TRUE(indexChart(screen)) << "the left cell shows no index chart";
    ASSERT_NO_FATAL_FAILURE(InsertMinuteChart(*m_program, *m_window, QPoint(960, 400)));
    const auto chart = [](const QImage& s) { return ShowsChart(s, 660, 1280); };
    screen = Save(GrabUntil(*m_program, chart, 30s), "marked-cells-chart.png");
    ASSERT_TRUE(chart(screen)) << "the right cell shows no chart";

    // The index chart's title row, marked: a light frame round it (its top
    // line stands above the legend's letters).
    const auto marked = [](const QImage& s) {
        for (int y = 124; y <= 136; ++y)
            if (CountIn(s, QRect(200, y, 400, 1), IsLight) > 380)
                return true;
        return false;
    };
    m_x->Click(m_window->id, 320 - m_window->x, 500 - m_window->y);
    screen = Save(GrabUntil(*m_program, marked, 30s), "marked-cells-left.png");
    EXPECT_TRUE(marked(screen)) << "the clicked index cell shows no mark";
    m_x->Click(m_window->id, 960 - m_window->x, 500 - m_window->y);
    screen = Save(GrabUntil(*m_program, [&](const QImage& s) { return !marked(s); }, 30s), "marked-cells-right.png");
    EXPECT_FALSE(marked(screen)) << "the index cell kept its mark after the other cell was clicked";
    m_x->Click(m_window->id, 320 - m_window->x, 500 - m_window->y);
    screen = Save(GrabUntil(*m_program, marked, 30s), "marked-cells-left-again.png");
    EXPECT_TRUE(marked(screen)) << "the index cell did not take the mark back";

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The bar between two cells dragged to the left: the cells take the new
// sizes (each cell's prompt centred in its new area) and, once the button
// is up, nothing of the dragged outline stays on the screen.
TEST_F(SplitPageCellsTest, DraggingTheBarResizesTheCellsAndLeavesNoOutline)
{
    QImage before;
    int bar = -1;
    ASSERT_NO_FATAL_FAILURE(OpenTwoCells("split-drag-", before, bar));

    // Dragged from the middle to x 400: the left cell is 400 wide, the right one the rest.
    m_x->Drag(m_window->id, bar - m_window->x, 300 - m_window->y, 400 - m_window->x, 300 - m_window->y);
    const auto resized = [](const QImage& s) { return ShowsPrompt(s, 200) && ShowsPrompt(s, 840); };
    // Where the bar was, and the way it went, the right cell's plain
    // background stands again (the prompt's rows left aside).
    const QRgb background = before.pixel(720, 300);
    const auto outline = [&](const QImage& s) {
        int marks = 0;
        for (int y = 150; y < 500; ++y)
            for (int x = 420; x < 700; ++x)
                marks += s.pixel(x, y) != background;
        return marks;
    };
    const QImage after = Save(GrabUntil(*m_program, [&](const QImage& s) { return resized(s) && outline(s) == 0; }, 30s),
                              "split-drag-moved.png");
    EXPECT_TRUE(resized(after)) << "the cells did not take the dragged sizes";
    EXPECT_EQ(outline(after), 0) << "the dragged outline stays on the right cell";

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// 锁定宽度 on the left of two cells: the bar between them, dragged to the
// left, stays where it is; 锁定宽度 again frees it, and the bar then dragged
// to the right gives the left cell 880 pixels. (Had the locked drag moved
// the bar, the second drag would find no bar at the middle.)
TEST_F(SplitPageCellsTest, ALockedWidthKeepsTheBarFromMovingTheCell)
{
    QImage before;
    int bar = -1;
    ASSERT_NO_FATAL_FAILURE(OpenTwoCells("split-lock-", before, bar));

    ASSERT_NO_FATAL_FAILURE(RunCellOperation(QPoint(320, 400), kLockWidth));
    const QImage locked = DragLockedBarThenUnlock(QPoint(320, 400), bar, 300, 400, "split-lock-dragged.png");
    ASSERT_FALSE(locked.isNull());
    EXPECT_TRUE(PromptCentredAt(locked, 320) && PromptCentredAt(locked, 960))
        << "the locked cell took the dragged width";

    const auto resized = [](const QImage& s) { return PromptCentredAt(s, 440) && PromptCentredAt(s, 1080); };
    const QImage freed = Save(DragUntil(bar, 300, 880, resized), "split-lock-freed.png");
    EXPECT_TRUE(resized(freed)) << "the bar did not move once the width was free again";

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace

namespace {

using namespace e2e;

// A code typed on the tiled page goes to its active cell: with the board
// in the left cell and the minute chart in the right one, a code chosen in
// the keyboard wizard after a click on the chart shows in the chart, and
// the board stays in its cell; the page is not left for another. (The
// chart starts on 000001: 600519 is typed.)
TEST_F(SplitPageCellsTest, ACodeTypedGoesToTheActiveCell)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateSplitPageRoot(root, 40));

    std::optional<Process> program;
    std::optional<XSession::Window> window;
    int row = 0;
    ASSERT_NO_FATAL_FAILURE(OpenFirstUserPage(program, window, root.str(), row, "typed-cells-"));
    ASSERT_TRUE(ShowsPrompt(GrabUntil(*program, [](const QImage& s) { return ShowsPrompt(s, 640); }, 30s), 640));
    ASSERT_NO_FATAL_FAILURE(CellOperation(*program, *window, QPoint(640, 400), kInsertRight));
    m_x->PressKey(window->id, XK_Return);
    const auto twoCells = [](const QImage& s) { return ShowsPrompt(s, 320) && ShowsPrompt(s, 960); };
    ASSERT_TRUE(twoCells(GrabUntil(*program, twoCells, 30s))) << "右插入 did not divide the cell";
    ASSERT_NO_FATAL_FAILURE(CellOperation(*program, *window, QPoint(320, 400), 0));
    for (unsigned long key : {XK_Right, XK_Right, XK_Return})
        m_x->PressKey(window->id, key);
    const auto board = [](const QImage& s) { return PriceInk(s, 140) > 200; };
    ASSERT_TRUE(board(GrabUntil(*program, board, 30s))) << "the left cell shows no board";
    ASSERT_NO_FATAL_FAILURE(InsertMinuteChart(*program, *window, QPoint(960, 400)));
    const auto priceLine = [](const QImage& s) { return CountIn(s, QRect(705, 150, 560, 510), IsLight); };
    const auto chart = [&](const QImage& s) { return ShowsChart(s, 660, 1280) && priceLine(s) > 300; };
    const QImage before = Save(GrabUntil(*program, chart, 30s), "typed-cells-before.png");
    ASSERT_TRUE(chart(before)) << "the right cell shows no chart with its minutes";

    m_x->Click(window->id, 960 - window->x, 700 - window->y);
    ASSERT_TRUE(ChooseInWizard(*program, *window, "600519")) << "the keyboard wizard did not choose 600519";
    const QRect rightTitle(700, 129, 220, 14);
    const auto typed = [&](const QImage& s) { return Differing(s, before, rightTitle) > 30 && chart(s); };
    const QImage screen = Save(GrabUntil(*program, typed, 30s), "typed-cells-typed.png");
    EXPECT_TRUE(typed(screen)) << "the active cell did not show 600519";
    EXPECT_TRUE(board(screen)) << "the board left its cell";
    EXPECT_LT(Differing(screen, before, QRect(100, 140, 480, 500)), 200) << "the board took the code too";
    EXPECT_TRUE(ShowsChart(screen, 660, 1280)) << "the page was left";

    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// 插入内容 → 日线存档 (the ninth unit) in the page's one cell: the cell asks
// for its stock's day bars, keeps them in LMEDATA and shows the file's name.
TEST_F(SplitPageCellsTest, TheDayBarStoreKeepsItsStocksDaysInAFileAndNamesIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenSplitPage("split-store-"));
    const QImage empty = m_x->GrabScreen();
    ASSERT_NO_FATAL_FAILURE(CellOperation(*m_program, *m_window, QPoint(640, 400), 0));
    m_x->PressKey(m_window->id, XK_Right);
    for (int i = 0; i < 8; ++i)
        m_x->PressKey(m_window->id, XK_Down);
    m_x->PressKey(m_window->id, XK_Return);

    const std::filesystem::path file = m_root / "LMEDATA" / "1-600000.dat";
    // The name stands at the cell's top right, dark on the cell's colour;
    // "1-600000.dat" reaches further left than the code alone.
    const QRect name(1190, 120, 36, 20);
    const auto stored = [&](const QImage& s) {
        return std::filesystem::exists(file) && std::filesystem::file_size(file) >= 28 * 20 &&
               Differing(s, empty, QRect(0, 100, 1280, 800)) > 100000 &&
               CountIn(s, name, [](QRgb c) { return Luminance(c) < 60; }) > 30;
    };
    const QImage screen = Save(GrabUntil(*m_program, stored, 30s), "split-store.png");
    EXPECT_TRUE(stored(screen)) << "日线存档 kept no file of 600000's days or does not name it";
    EXPECT_EQ(std::filesystem::file_size(file) % 28, 0u) << "the file holds whole day records";
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace

namespace {

using namespace e2e;

// The page's one cell on the screen: its top edge and right end, and the
// row of its unit tabs with the first two tabs' middles.
constexpr int kCellTop = 125;
constexpr int kCellBottom = 975;
constexpr int kLeftCellRight = 638;
constexpr int kCellRight = 1276;
constexpr int kTabY = 962;
constexpr int kFirstTabX = 27;
constexpr int kSecondTabX = 80;
// The strip's 菜单 button, 77 + 88 pixels left of the strip's right end.
constexpr int kMenuButtonX = 1136;
// The lower right cell of a page whose right cell is divided into two rows:
// its top edge, and its right end (inside two splitters' frames), which it
// keeps when it has the page.
constexpr int kLowerCellTop = 551;
constexpr int kZoomedCellTop = kCellTop + 6;
constexpr int kNestedCellRight = kCellRight - 6;

// The strip over a cell: the pointer at the cell's top edge shows it at the
// cell's top right, leaving the cell hides it. Its row of background stands
// at the cell's top, as wide as the strip; the width says which tool bar it
// carries. 0 when no strip shows.
int StripWidth(const QImage& s, int top, int right)
{
    const QRgb band = s.pixel(right - 20, top);
    if (Luminance(band) < 15)
        return 0;  // the chart's black background: no strip
    int left = right - 20;
    while (left > 0 && s.pixel(left - 1, top) == band)
        --left;
    return right - left;
}

// A split page whose one cell shows a minute chart, with the cell menu of
// its strip's 菜单 open (the pointer at the cell's top edge brings the
// strip).
void SplitPageCellsTest::OpenCellMenuOverChart(const std::string& prefix)
{
    ASSERT_NO_FATAL_FAILURE(OpenSplitPage(prefix));
    ASSERT_NO_FATAL_FAILURE(InsertMinuteChart(*m_program, *m_window, QPoint(640, 400)));
    const auto chart = [](const QImage& s) { return ShowsChart(s, 0, 1280); };
    ASSERT_TRUE(chart(GrabUntil(*m_program, chart, 30s))) << "the cell shows no chart";
    ASSERT_NO_FATAL_FAILURE(OpenStripMenu(kCellTop, kCellRight));
}

void SplitPageCellsTest::ShowStrip(XTestMouse& mouse, int top, int right, int x)
{
    const auto strip = [&](const QImage& s) { return StripWidth(s, top, right); };
    mouse.MoveTo(x, top + 300);
    mouse.MoveTo(x, top);
    ASSERT_GT(strip(GrabUntil(*m_program, [&](const QImage& g) { return strip(g) > 0; }, 30s)), 0)
        << "no strip at the cell's top edge";
}

void SplitPageCellsTest::OpenStripMenu(int top, int right, int x)
{
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    ASSERT_NO_FATAL_FAILURE(ShowStrip(mouse, top, right, x));
    mouse.Click(right - (kCellRight - kMenuButtonX), top + 11);
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (Popups(*m_program, m_window->id).empty() && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    ASSERT_FALSE(Popups(*m_program, m_window->id).empty()) << "菜单 showed no cell menu";
}

// The chart's cell: 下插入 of its strip's cell menu puts an empty cell below
// the chart (the chart keeps the upper half); the chart clicked and 删除单元
// of its strip's menu then takes the chart's cell away, and the empty cell
// has the page.
TEST_F(SplitPageCellsTest, TheCellMenuOverAChartInsertsAndDeletesCells)
{
    ASSERT_NO_FATAL_FAILURE(OpenCellMenuOverChart("chart-cell-ops-"));
    PointCellOperation(*m_window, kInsertBelow);
    m_x->PressKey(m_window->id, XK_Return);
    // The grid's red lines fill the upper half and have left the lower one,
    // where the empty cell's prompt stands.
    const auto upperChart = [](const QImage& s) {
        return CountIn(s, QRect(0, 140, 1280, 380), IsRed) > 1000 && CountIn(s, QRect(0, 600, 1280, 340), IsRed) < 50 &&
               CountIn(s, QRect(440, 720, 400, 90), IsLight) > 100;
    };
    QImage screen = Save(GrabUntil(*m_program, upperChart, 30s), "chart-cell-ops-below.png");
    ASSERT_TRUE(upperChart(screen)) << "下插入 put no empty cell below the chart";

    // Clicked, the chart is the page's active view; its cell's strip stands
    // inside the splitter's frame.
    m_x->Click(m_window->id, 640 - m_window->x, 300 - m_window->y);
    ASSERT_NO_FATAL_FAILURE(OpenStripMenu(kCellTop + 3, kCellRight - 3));
    PointCellOperation(*m_window, kDeleteCell);
    m_x->PressKey(m_window->id, XK_Return);
    const auto onlyEmpty = [](const QImage& s) {
        return CountIn(s, QRect(0, 140, 1280, 800), IsRed) < 50 && PromptCentredAt(s, 640);
    };
    screen = Save(GrabUntil(*m_program, onlyEmpty, 30s), "chart-cell-ops-deleted.png");
    EXPECT_TRUE(onlyEmpty(screen)) << "删除单元 did not take the chart's cell away";

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The right of two cells divided into two rows, 锁定宽度 on its upper part:
// the bar between the left cell and the right part, dragged to the right,
// stays (the locked part would get narrower); 锁定宽度 again frees it, and
// the bar then gives the left cell 900 pixels.
TEST_F(SplitPageCellsTest, ALockedWidthInADividedCellHoldsTheBarBesideIt)
{
    QImage two;
    int bar = -1;
    ASSERT_NO_FATAL_FAILURE(OpenNestedCells("split-nested-lock-", two, bar));

    ASSERT_NO_FATAL_FAILURE(RunCellOperation(QPoint(960, 300), kLockWidth));
    const QImage held = DragLockedBarThenUnlock(QPoint(960, 300), bar, 200, 900, "split-nested-lock-dragged.png");
    ASSERT_FALSE(held.isNull());
    EXPECT_TRUE(PromptCentredAt(held, 320)) << "the bar beside the locked part moved";

    const auto freed = [](const QImage& s) { return PromptCentredAt(s, 450); };
    const QImage screen = Save(DragUntil(bar, 200, 900, freed), "split-nested-lock-freed.png");
    EXPECT_TRUE(freed(screen)) << "the bar did not move once the width was free again";

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The right of two cells divided into two rows, a minute chart in its lower
// part: 放大/缩小单元 of the chart's strip menu gives the chart the whole
// page in both splits (its grid reaches over the left cell and the upper
// right one), and chosen again gives every cell its place back. The strip's
// own maximise glyph, left of its close glyph, does the same. At either size
// the chart's value axes colour their labels by the previous close: red
// above it, green below.
TEST_F(SplitPageCellsTest, ZoomingANestedCellGivesItThePageAndBack)
{
    QImage two;
    int bar = -1;
    ASSERT_NO_FATAL_FAILURE(OpenNestedCells("cell-zoom-", two, bar));
    ASSERT_NO_FATAL_FAILURE(InsertMinuteChart(*m_program, *m_window, QPoint(960, 765)));
    const auto grid = [](const QImage& s, const QRect& area) { return CountIn(s, area, IsRed); };
    const QRect leftCell(20, 160, 580, 760);
    const QRect upperRight(700, 160, 540, 330);
    const QRect lowerRight(700, 600, 540, 330);
    const auto laidOut = [&](const QImage& s) {
        return grid(s, lowerRight) > 300 && grid(s, leftCell) == 0 && grid(s, upperRight) == 0 &&
               PromptCentredAt(s, 320) && CountIn(s, QRect(860, 300, 200, 90), IsLight) > 100;
    };
    QImage screen = Save(GrabUntil(*m_program, laidOut, 30s), "cell-zoom-chart.png");
    ASSERT_TRUE(laidOut(screen)) << "the lower right cell shows no chart";

    const auto zoomed = [&](const QImage& s) { return grid(s, leftCell) > 1000 && grid(s, upperRight) > 500; };
    ASSERT_NO_FATAL_FAILURE(OpenStripMenu(kLowerCellTop, kNestedCellRight, 960));
    PointCellOperation(*m_window, kZoomCell);
    m_x->PressKey(m_window->id, XK_Return);
    screen = Save(GrabUntil(*m_program, zoomed, 30s), "cell-zoom-zoomed.png");
    ASSERT_TRUE(zoomed(screen)) << "放大/缩小单元 did not give the chart the page";
    // The axis strips beside the price plot, under the cell's white top
    // edge and down to the volume figure.
    ASSERT_NO_FATAL_FAILURE(
        ExpectAxesFollowTheClose(QRect(8, 126, 66, 574), QRect(1218, 126, 52, 574), "cell-zoom-axes-zoomed.png"));

    ASSERT_NO_FATAL_FAILURE(OpenStripMenu(kZoomedCellTop, kNestedCellRight, 960));
    PointCellOperation(*m_window, kZoomCell);
    m_x->PressKey(m_window->id, XK_Return);
    screen = Save(GrabUntil(*m_program, laidOut, 30s), "cell-zoom-restored.png");
    ASSERT_TRUE(laidOut(screen)) << "放大/缩小单元 again did not give the cells their places back";
    ASSERT_NO_FATAL_FAILURE(
        ExpectAxesFollowTheClose(QRect(650, 548, 62, 282), QRect(1218, 548, 52, 282), "cell-zoom-axes-small.png"));

    // The glyph 16 to 32 pixels left of the strip's right end.
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    ASSERT_NO_FATAL_FAILURE(ShowStrip(mouse, kLowerCellTop, kNestedCellRight, 960));
    mouse.Click(kNestedCellRight - 24, kLowerCellTop + 9);
    screen = Save(GrabUntil(*m_program, zoomed, 30s), "cell-zoom-glyph.png");
    EXPECT_TRUE(zoomed(screen)) << "the strip's maximise glyph did not give the chart the page";

    // The glyph offers to restore now: the top left corner of its box stays
    // empty (the window behind it starts three pixels to the right), and
    // once restored it is a whole box again. The strip ends at the page's
    // right edge, past the cell's frame.
    const auto boxCorner = [&](const QImage& s, int top) {
        return CountIn(s, QRect(kCellRight - 29, top + 4, 3, 2), IsLight);
    };
    ASSERT_NO_FATAL_FAILURE(ShowStrip(mouse, kZoomedCellTop, kNestedCellRight, 960));
    screen = Save(m_x->GrabScreen(), "cell-zoom-restore-glyph.png");
    EXPECT_EQ(boxCorner(screen, kZoomedCellTop), 0) << "the zoomed cell's strip still offers to maximise";
    mouse.Click(kNestedCellRight - 24, kZoomedCellTop + 9);
    screen = Save(GrabUntil(*m_program, laidOut, 30s), "cell-zoom-glyph-restored.png");
    ASSERT_TRUE(laidOut(screen)) << "the strip's restore glyph did not give the cells their places back";
    ASSERT_NO_FATAL_FAILURE(ShowStrip(mouse, kLowerCellTop, kNestedCellRight, 960));
    screen = Save(m_x->GrabScreen(), "cell-zoom-max-glyph.png");
    EXPECT_GE(boxCorner(screen, kLowerCellTop), 3) << "the restored cell's strip does not offer to maximise";

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// A board in the left of two cells, zoomed by 放大/缩小单元 to the whole
// page: a double click on a stock's row gives the cells their places back
// before the stock opens, so the split page shows both cells again when
// the user comes back to it.
TEST_F(SplitPageCellsTest, ADoubleClickedRowOfAZoomedBoardGivesTheCellsBackFirst)
{
    QImage two;
    int bar = -1;
    ASSERT_NO_FATAL_FAILURE(OpenTwoCells("cell-relay-", two, bar));
    // 插入内容 → 行情报价表 → 沪深报价 in the left cell.
    ASSERT_NO_FATAL_FAILURE(CellOperation(*m_program, *m_window, QPoint(320, 400), 0));
    for (unsigned long key : {XK_Right, XK_Right, XK_Return})
        m_x->PressKey(m_window->id, key);
    const auto boardIn = [](const QImage& s, int left, int right) {
        return CountIn(s, QRect(left, 160, right - left, 300), IsUpOrDown) > 100;
    };
    const auto laidOut = [&](const QImage& s) { return boardIn(s, 200, 630) && ShowsPrompt(s, 960); };
    QImage screen = Save(GrabUntil(*m_program, laidOut, 30s), "cell-relay-board.png");
    ASSERT_TRUE(laidOut(screen)) << "the left cell shows no board";

    // The board takes the right click itself: the cell menu comes from the
    // strip's 菜单; the left cell's frame puts its top three pixels down.
    ASSERT_NO_FATAL_FAILURE(OpenStripMenu(kCellTop + 3, kLeftCellRight, 320));
    PointCellOperation(*m_window, kZoomCell);
    m_x->PressKey(m_window->id, XK_Return);
    const auto zoomed = [&](const QImage& s) { return !ShowsPrompt(s, 960) && boardIn(s, 200, 630); };
    screen = Save(GrabUntil(*m_program, zoomed, 30s), "cell-relay-zoomed.png");
    ASSERT_TRUE(zoomed(screen)) << "放大/缩小单元 did not give the board the page";

    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.Click(300, 200, 2);
    screen = Save(GrabUntil(*m_program, ShowsRightTitle, 30s), "cell-relay-opened.png");
    ASSERT_TRUE(ShowsRightTitle(screen)) << "the double click opened no chart page of the row's stock";
    // Back on the split page by its tab, 我的拆分, beside the board's.
    mouse.Click(97, 109);
    screen = Save(GrabUntil(*m_program, laidOut, 30s), "cell-relay-back.png");
    EXPECT_TRUE(laidOut(screen)) << "the split page kept its board zoomed over the other cell";
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// A minute chart in the page's one cell; the pointer at the cell's top edge
// brings the cell's strip, and away from it the strip goes. A board added
// beside the chart as a second tab, then each tab clicked: the strip
// carries the tool bar of the unit shown, wider for the chart's four
// buttons than for the board's two, and narrowest before any was loaded.
TEST_F(SplitPageCellsTest, TheCellsStripShowsAtItsTopEdgeWithTheToolBarOfTheUnitShown)
{
    ASSERT_NO_FATAL_FAILURE(OpenSplitPage("cell-strip-"));
    ASSERT_NO_FATAL_FAILURE(InsertMinuteChart(*m_program, *m_window, QPoint(640, 400)));
    const auto chart = [](const QImage& s) { return ShowsChart(s, 0, 1280); };
    const QImage shown = Save(GrabUntil(*m_program, chart, 30s), "cell-strip-chart.png");
    ASSERT_TRUE(chart(shown)) << "the cell shows no chart";

    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    const auto strip = [&](const QImage& s) { return StripWidth(s, kCellTop, kCellRight); };
    // The pointer rests on the chart first, then touches the cell's top edge.
    mouse.MoveTo(640, 500);
    mouse.MoveTo(640, kCellTop);
    QImage screen = Save(GrabUntil(*m_program, [&](const QImage& s) { return strip(s) > 0; }, 30s), "cell-strip-bare.png");
    const int bare = strip(screen);
    EXPECT_GE(bare, 150) << "no strip at the cell's top edge";
    EXPECT_LE(bare, 185) << "the strip carries a tool bar before any was loaded";
    mouse.MoveTo(640, 500);
    screen = Save(GrabUntil(*m_program, [&](const QImage& s) { return strip(s) == 0; }, 30s), "cell-strip-gone.png");
    ASSERT_EQ(strip(screen), 0) << "the strip stayed when the pointer left it";

    // The strip's 菜单 shows the cell's menu; Ctrl with 插入内容 → 行情报价表
    // → 沪深报价 there: the board joins the chart as a second tab.
    mouse.MoveTo(640, kCellTop);
    GrabUntil(*m_program, [&](const QImage& g) { return strip(g) > 0; }, 30s);
    mouse.Click(kMenuButtonX, kCellTop + 11);
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (Popups(*m_program, m_window->id).empty() && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    Save(m_x->GrabScreen(), "cell-strip-cell-menu.png");
    ASSERT_FALSE(Popups(*m_program, m_window->id).empty()) << "菜单 showed no cell menu";
    for (unsigned long key : {XK_Down, XK_Down, XK_Right, XK_Up, XK_Right, XK_Right})
        m_x->PressKey(m_window->id, key);
    m_x->PressKeyWith(m_window->id, XK_Control_L, XK_Return);
    const auto board = [](const QImage& s) { return PriceInk(s, 140) > 200; };
    screen = Save(GrabUntil(*m_program, board, 30s), "cell-strip-board.png");
    m_x->ReleaseModifier(m_window->id, XK_Control_L);
    ASSERT_TRUE(board(screen)) << "the board did not come beside the chart";

    const auto widthAfterTab = [&](int tabX, const std::string& picture) {
        mouse.Click(tabX, kTabY);
        mouse.MoveTo(640, 500);
        mouse.MoveTo(640, kCellTop);
        const QImage s = Save(GrabUntil(*m_program, [&](const QImage& g) { return strip(g) > 0; }, 30s), picture);
        const int width = strip(s);
        mouse.MoveTo(640, 500);
        GrabUntil(*m_program, [&](const QImage& g) { return strip(g) == 0; }, 30s);
        return width;
    };
    const int withChart = widthAfterTab(kFirstTabX, "cell-strip-chart-tools.png");
    const int withBoard = widthAfterTab(kSecondTabX, "cell-strip-board-tools.png");
    EXPECT_GT(withBoard, bare + 30) << "the board's tab gave the strip no tool bar";
    EXPECT_GT(withChart, withBoard + 30) << "the chart's tab did not give the strip its four buttons";

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The strip's 图表 offers the units a cell takes: its one entry 插入内容
// holds the unit menu, and Ctrl with 行情报价表 → 沪深报价 there brings the
// board beside the chart as a second tab.
TEST_F(SplitPageCellsTest, TheStripsChartButtonInsertsAUnitIntoTheCell)
{
    ASSERT_NO_FATAL_FAILURE(OpenSplitPage("cell-strip-units-"));
    ASSERT_NO_FATAL_FAILURE(InsertMinuteChart(*m_program, *m_window, QPoint(640, 400)));
    const auto chart = [](const QImage& s) { return ShowsChart(s, 0, 1280); };
    ASSERT_TRUE(chart(GrabUntil(*m_program, chart, 30s))) << "the cell shows no chart";

    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    const auto strip = [&](const QImage& s) { return StripWidth(s, kCellTop, kCellRight); };
    mouse.MoveTo(640, 500);
    mouse.MoveTo(640, kCellTop);
    ASSERT_GT(strip(GrabUntil(*m_program, [&](const QImage& g) { return strip(g) > 0; }, 30s)), 0)
        << "no strip at the cell's top edge";
    mouse.Click(kMenuButtonX + 44, kCellTop + 11);
    // A menu of one entry: lower than the popups the other menus show.
    const auto menuShown = [&] {
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            if (w.id != m_window->id && w.width < 400 && w.height > 10)
                return true;
        return false;
    };
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (!menuShown() && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    Save(m_x->GrabScreen(), "cell-strip-units-menu.png");
    ASSERT_TRUE(menuShown()) << "图表 showed no menu";
    for (unsigned long key : {XK_Down, XK_Right, XK_Right})
        m_x->PressKey(m_window->id, key);
    m_x->PressKeyWith(m_window->id, XK_Control_L, XK_Return);
    const auto board = [](const QImage& s) { return PriceInk(s, 140) > 200; };
    const QImage screen = Save(GrabUntil(*m_program, board, 30s), "cell-strip-units-board.png");
    m_x->ReleaseModifier(m_window->id, XK_Control_L);
    EXPECT_TRUE(board(screen)) << "插入内容 of 图表 did not bring the board beside the chart";

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The cell menu's title strip entries, counted up from 插入内容 as the
// cell operations are, and 关联设置... among them.
constexpr int kLinkSettings = 3;
constexpr int kTitleStripTop = 4;
constexpr int kShowTitleStrip = 5;

// Runs the cell operation `fromEnd` on the cell at the point; 关联设置...
// opens its dialog, which is closed again with Escape.
QImage SplitPageCellsTest::DragLockedBarThenUnlock(QPoint cell, int bar, int y, int toX, const std::string& picture)
{
    const auto menuGone = [&] { return Popups(*m_program, m_window->id).empty(); };
    for (const auto deadline = testing_support::DeadlineAfter(30s); !menuGone() && std::chrono::steady_clock::now() < deadline;)
        m_x->GrabScreen();
    m_x->Drag(m_window->id, bar - m_window->x, y - m_window->y, toX - m_window->x, y - m_window->y);
    // The cell menu comes only after the drag was taken; a click that came
    // while the bar still held the mouse brings none and is given again.
    for (int attempt = 0; attempt < 3 && menuGone(); ++attempt) {
        m_x->RightClick(m_window->id, cell.x() - m_window->x, cell.y() - m_window->y);
        for (const auto deadline = testing_support::DeadlineAfter(10s); menuGone() && std::chrono::steady_clock::now() < deadline;)
            m_x->GrabScreen();
    }
    if (menuGone()) {
        ADD_FAILURE() << "no cell menu after the drag; see " << KeepPicture(m_x->GrabScreen(), "no-menu-" + picture);
        return QImage();
    }
    const QImage held = Save(m_x->GrabScreen(), picture);
    PointCellOperation(*m_window, kLockWidth);
    m_x->PressKey(m_window->id, XK_Return);
    for (const auto deadline = testing_support::DeadlineAfter(30s); !menuGone() && std::chrono::steady_clock::now() < deadline;)
        m_x->GrabScreen();
    return held;
}

void SplitPageCellsTest::RunCellOperation(QPoint at, int fromEnd)
{
    const std::vector<XSession::Window> before = m_x->WindowsOf(m_program->pid());
    ASSERT_NO_FATAL_FAILURE(CellOperation(*m_program, *m_window, at, fromEnd));
    m_x->PressKey(m_window->id, XK_Return);
    if (fromEnd != kLinkSettings)
        return;
    const std::optional<XSession::Window> dialog = WaitForPopup(*m_program, before, 30s, 200);
    ASSERT_TRUE(dialog) << "关联设置... showed no dialog";
    Save(m_x->GrabScreen(), "cell-title-link-settings.png");
    m_x->PressKey(dialog->id, XK_Escape);
    const auto gone = [&] {
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            if (w.id == dialog->id)
                return false;
        return true;
    };
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (!gone() && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    ASSERT_TRUE(gone()) << "the link settings dialog stayed";
}

// The rows of the list's selection frame (its top and bottom edges) in the
// area: runs of its colour at least 100 pixels long; the first run's left end.
std::vector<int> FrameRows(const QImage& s, const QRect& area, int* left)
{
    const QRgb frame = qRgb(0, 125, 250);
    std::vector<int> rows;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(), run = 0; x <= area.right(); ++x) {
            run = s.pixel(x, y) == frame ? run + 1 : 0;
            if (run == 100) {
                if (rows.empty() && left)
                    *left = x - 99;
                rows.push_back(y);
                break;
            }
        }
    return rows;
}

void SplitPageCellsTest::ToggleHidingTitles(const std::string& prefix)
{
    const std::vector<XSession::Window> before = m_x->WindowsOf(m_program->pid());
    ASSERT_TRUE(ChooseMenuEntry(*m_program, *m_window, 3, 8)) << "工具 showed no menu";
    const std::optional<XSession::Window> sheet = WaitForPopup(*m_program, before, 30s, 300);
    ASSERT_TRUE(sheet) << "系统设置 did not open";
    const QRect area(sheet->x, sheet->y, sheet->width, sheet->height);
    // The list's first line stands selected; a click on its text gives the
    // list the keys, and End selects the last line.
    const auto framed = [&](const QImage& s) { return FrameRows(s, area, nullptr).size() >= 2; };
    const QImage first = Save(GrabUntil(*m_program, framed, 30s), prefix + "settings.png");
    int left = 0;
    const std::vector<int> firstRows = FrameRows(first, area, &left);
    ASSERT_GE(firstRows.size(), 2u) << "the colour page shows no selected line";
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.Click(left + 150, (firstRows.front() + firstRows.back()) / 2);
    m_x->PressKey(sheet->id, XK_End);
    const auto moved = [&](const QImage& s) {
        const std::vector<int> rows = FrameRows(s, area, nullptr);
        return rows.size() >= 2 && rows.front() > firstRows.back();
    };
    const QImage last = Save(GrabUntil(*m_program, moved, 30s), prefix + "last-option.png");
    const std::vector<int> lastRows = FrameRows(last, area, nullptr);
    ASSERT_TRUE(moved(last)) << "End did not select the list's last line";
    // Up leaves the last line, whose box a click then toggles.
    m_x->PressKey(sheet->id, XK_Up);
    GrabUntil(*m_program, [&](const QImage& s) { return !moved(s) || FrameRows(s, area, nullptr) != lastRows; }, 30s);
    mouse.Click(left + 6, (lastRows.front() + lastRows.back()) / 2);
    GrabUntil(*m_program, [&](const QImage& s) { return FrameRows(s, area, nullptr) == lastRows; }, 30s);
    Save(m_x->GrabScreen(), prefix + "option-toggled.png");

    SetGlyphDisplay(m_xvfb->name());
    static const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"确定"});
    const QRect foot(sheet->x, sheet->y + sheet->height - 40, sheet->width, 40);
    bool (*dark)(QRgb) = [](QRgb c) { return Luminance(c) < 100; };
    const QImage shown = GrabUntil(*m_program, [&](const QImage& s) {
        return FindTextCentre(s, foot, "确定", dark, glyphs).has_value();
    }, 30s);
    const std::optional<QPoint> ok = FindTextCentre(shown, foot, "确定", dark, glyphs);
    ASSERT_TRUE(ok) << "no 确定; see " << KeepPicture(shown, prefix + "no-ok.png");
    mouse.Click(ok->x(), ok->y());
    const auto closed = [&](const QImage&) { return m_x->WindowsOf(m_program->pid()).size() == before.size(); };
    ASSERT_TRUE(closed(GrabUntil(*m_program, closed, 30s))) << "the settings stayed open";
}

// With the chart titles hiding by themselves (the program's default) the
// strip floats over the cell: 显示标题栏 shows it at the cell's top right
// and keeps it when the pointer goes elsewhere, and 关联设置... refreshes
// the cells, which hides it again.
TEST_F(SplitPageCellsTest, ShowingTheTitleKeepsTheFloatingStripUntilTheLinkSettingsRefreshTheCell)
{
    ASSERT_NO_FATAL_FAILURE(OpenSplitPage("cell-title-float-"));
    const auto strip = [&](const QImage& s) { return StripWidth(s, kCellTop, kCellRight); };
    ASSERT_EQ(strip(m_x->GrabScreen()), 0) << "the strip shows before it was asked for";

    ASSERT_NO_FATAL_FAILURE(RunCellOperation(QPoint(640, 400), kShowTitleStrip));
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.MoveTo(640, 600);
    mouse.MoveTo(600, 700);
    QImage screen = Save(GrabUntil(*m_program, [&](const QImage& s) { return strip(s) > 0; }, 30s),
                         "cell-title-float-shown.png");
    EXPECT_GE(strip(screen), 150) << "显示标题栏 did not keep the strip over the cell";

    ASSERT_NO_FATAL_FAILURE(RunCellOperation(QPoint(640, 400), kLinkSettings));
    screen = Save(GrabUntil(*m_program, [&](const QImage& s) { return strip(s) == 0; }, 30s),
                  "cell-title-float-refreshed.png");
    EXPECT_EQ(strip(screen), 0) << "the strip stayed after the link settings refreshed the cell";

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// A row of the strip's one colour across the left cell: the strip docked
// there. The cell's background is black, the chart's lines and texts break
// a row.
bool StripRowAt(const QImage& s, int y)
{
    const QRgb band = s.pixel(10, y);
    if (Luminance(band) < 15)
        return false;
    for (int x = 10; x < 400; ++x)
        if (s.pixel(x, y) != band)
            return false;
    return true;
}

enum class Docked { Top, Bottom, Hidden };

// The chart titles made to stay (the system settings' colour page: the
// last option, 拆分页面, 标题栏自动隐藏, clicked off), the cell divided:
// the new cells' strips dock in them. In the empty left cell 显示标题栏
// brings its strip to its top, 标题栏顶部显示 moves it to the bottom, and
// after 关联设置... (whose refresh clears both bits) 显示标题栏 shows it at
// the bottom. A chart inserted then keeps the rest of the cell, and the
// strip's own 菜单 moves the strip to the top again.
TEST_F(SplitPageCellsTest, TheCellMenuDocksTheStayingStripAtTheCellsTopOrBottom)
{
    ASSERT_NO_FATAL_FAILURE(OpenSplitPage("cell-title-dock-"));
    ASSERT_NO_FATAL_FAILURE(ToggleHidingTitles("cell-title-dock-"));
    QImage screen;
    ASSERT_NO_FATAL_FAILURE(DivideTheCell("cell-title-dock-two.png", screen));

    const int top = kCellTop + 11;
    const int bottom = kCellBottom - 11;
    const auto docked = [&](const QImage& s) {
        if (StripRowAt(s, top))
            return Docked::Top;
        return StripRowAt(s, bottom) ? Docked::Bottom : Docked::Hidden;
    };
    struct Step {
        int entry;
        Docked expected;
        const char* picture;
    };
    const Step steps[] = {
        {kShowTitleStrip, Docked::Top, "cell-title-dock-top.png"},
        {kTitleStripTop, Docked::Bottom, "cell-title-dock-bottom.png"},
        {kLinkSettings, Docked::Hidden, "cell-title-dock-refreshed.png"},
        {kShowTitleStrip, Docked::Bottom, "cell-title-dock-bottom-after-refresh.png"},
        {kTitleStripTop, Docked::Top, "cell-title-dock-top-again.png"},
    };
    for (const Step& step : steps) {
        ASSERT_NO_FATAL_FAILURE(RunCellOperation(QPoint(320, 500), step.entry));
        const auto reached = [&](const QImage& s) { return docked(s) == step.expected && ShowsPrompt(s, 320); };
        screen = Save(GrabUntil(*m_program, reached, 30s), step.picture);
        EXPECT_EQ(docked(screen), step.expected) << "see " << step.picture;
    }

    ASSERT_NO_FATAL_FAILURE(InsertMinuteChart(*m_program, *m_window, QPoint(320, 500)));
    const auto chartUnder = [&](const QImage& s) { return ShowsChart(s, 0, 640) && docked(s) == Docked::Top; };
    screen = Save(GrabUntil(*m_program, chartUnder, 30s), "cell-title-dock-top-chart.png");
    ASSERT_TRUE(chartUnder(screen)) << "the chart did not come under the strip";
    // The strip's 菜单 (77 + 88 pixels left of the cell's right end) shows
    // the cell menu, whose 标题栏顶部显示 moves the strip below the chart.
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.Click(kLeftCellRight - 144, top);
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (Popups(*m_program, m_window->id).empty() && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    ASSERT_FALSE(Popups(*m_program, m_window->id).empty()) << "菜单 showed no cell menu";
    PointCellOperation(*m_window, kTitleStripTop);
    m_x->PressKey(m_window->id, XK_Return);
    const auto chartAbove = [&](const QImage& s) { return ShowsChart(s, 0, 640) && docked(s) == Docked::Bottom; };
    screen = Save(GrabUntil(*m_program, chartAbove, 30s), "cell-title-dock-bottom-chart.png");
    EXPECT_TRUE(chartAbove(screen)) << "the strip did not go below the chart";

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// A strip made docked (the chart titles staying) and held shown by 显示标题栏
// floats at the cell's top right once the titles hide by themselves again:
// 标题栏顶部显示 lays the cell out, and the strip shows there rather than in
// a band across the cell.
TEST_F(SplitPageCellsTest, ADockedStripFloatsShownOnceTheTitlesHideThemselves)
{
    ASSERT_NO_FATAL_FAILURE(OpenSplitPage("cell-title-refloat-"));
    ASSERT_NO_FATAL_FAILURE(ToggleHidingTitles("cell-title-refloat-off-"));
    QImage screen;
    ASSERT_NO_FATAL_FAILURE(DivideTheCell("cell-title-refloat-two.png", screen));
    const int band = kCellTop + 11;
    ASSERT_NO_FATAL_FAILURE(RunCellOperation(QPoint(320, 500), kShowTitleStrip));
    const auto dockedTop = [&](const QImage& s) { return StripRowAt(s, band); };
    screen = Save(GrabUntil(*m_program, dockedTop, 30s), "cell-title-refloat-docked.png");
    ASSERT_TRUE(dockedTop(screen)) << "显示标题栏 did not dock the strip at the cell's top";

    ASSERT_NO_FATAL_FAILURE(ToggleHidingTitles("cell-title-refloat-on-"));
    ASSERT_NO_FATAL_FAILURE(RunCellOperation(QPoint(320, 500), kTitleStripTop));
    // A divided page's cells stand 3 pixels lower, inside the splitter's frame.
    const auto floating = [&](const QImage& s) {
        const int width = StripWidth(s, kCellTop + 3, kLeftCellRight);
        return width >= 150 && width <= 185 && !StripRowAt(s, band);
    };
    screen = Save(GrabUntil(*m_program, floating, 30s), "cell-title-refloat-floating.png");
    EXPECT_TRUE(floating(screen)) << "the docked strip did not float shown at the cell's top right";

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// A right-side table beside a chart: Ctrl with 插入内容 → 股票信息 → 报价 of
// the strip's 菜单 adds it as a second tab named by the table's short name,
// "报".
TEST_F(SplitPageCellsTest, ARightSideTablesTabCarriesItsShortName)
{
    ASSERT_NO_FATAL_FAILURE(OpenCellMenuOverChart("cell-short-tab-"));
    for (unsigned long key : {XK_Down, XK_Down, XK_Right, XK_Up, XK_Right})
        m_x->PressKey(m_window->id, key);
    for (int i = 0; i < 10; ++i)
        m_x->PressKey(m_window->id, XK_Down);
    m_x->PressKey(m_window->id, XK_Right);
    m_x->PressKeyWith(m_window->id, XK_Control_L, XK_Return);
    // The new tab is the selected one: its top edge is a black line across
    // the strip's grey, as wide as its text and 8 pixels more ("报价"
    // would take 32).
    const auto selectedTabWidth = [](const QImage& s) {
        const QRgb grey = qRgb(72, 72, 72);
        for (int y = kTabY - 12; y < kTabY; ++y)
            for (int x = 1, run = 0; x < 300; ++x) {
                if (s.pixel(x, y) == qRgb(0, 0, 0) && (run > 0 || s.pixel(x - 1, y) == grey)) {
                    ++run;
                } else {
                    if (run >= 10 && s.pixel(x, y) == grey)
                        return run;
                    run = 0;
                }
            }
        return 0;
    };
    const QImage screen =
        Save(GrabUntil(*m_program, [&](const QImage& s) { return selectedTabWidth(s) > 0; }, 30s), "cell-short-tab.png");
    m_x->ReleaseModifier(m_window->id, XK_Control_L);
    EXPECT_GE(selectedTabWidth(screen), 14) << "no tab for the table";
    EXPECT_LE(selectedTabWidth(screen), 26) << "the table's tab is not named 报";

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// The board beside the chart as a second tab (Ctrl with 插入内容 → 行情报价表
// → 沪深报价 of the strip's 菜单): 关闭当前页面 of the tab strip's menu (a right
// click beside the tabs) goes to the page, which closes the cell's shown
// unit, the board; the chart is shown again.
TEST_F(SplitPageCellsTest, TheTabStripsCloseEntryClosesTheShownUnit)
{
    ASSERT_NO_FATAL_FAILURE(OpenCellMenuOverChart("cell-close-unit-"));
    const auto menuShown = [&] { return !Popups(*m_program, m_window->id).empty(); };
    const auto chart = [](const QImage& s) { return ShowsChart(s, 0, 1280); };
    for (unsigned long key : {XK_Down, XK_Down, XK_Right, XK_Up, XK_Right, XK_Right})
        m_x->PressKey(m_window->id, key);
    m_x->PressKeyWith(m_window->id, XK_Control_L, XK_Return);
    const auto board = [](const QImage& s) { return PriceInk(s, 140) > 200; };
    QImage screen = Save(GrabUntil(*m_program, board, 30s), "cell-close-unit-board.png");
    m_x->ReleaseModifier(m_window->id, XK_Control_L);
    ASSERT_TRUE(board(screen)) << "the board did not come beside the chart";

    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.MoveTo(640, 500);
    m_x->RightClick(m_window->id, 600 - m_window->x, kTabY - m_window->y);
    for (const auto deadline = testing_support::DeadlineAfter(30s); !menuShown() && std::chrono::steady_clock::now() < deadline;)
        m_x->GrabScreen();
    Save(m_x->GrabScreen(), "cell-close-unit-menu.png");
    ASSERT_TRUE(menuShown()) << "the tab strip showed no menu";
    for (int i = 0; i < 4; ++i)
        m_x->PressKey(m_window->id, XK_Down);
    m_x->PressKey(m_window->id, XK_Return);
    const auto closed = [&](const QImage& s) { return chart(s) && !board(s); };
    screen = Save(GrabUntil(*m_program, closed, 30s), "cell-close-unit-closed.png");
    EXPECT_TRUE(closed(screen)) << "关闭当前页面 did not close the board";

    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
