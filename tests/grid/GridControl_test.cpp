// The grid control: shape, deferred row deletion, sorting, geometry, keys,
// printing and the text exchange.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>

#include "GridTestSupport.h"
#include "grid/control/QKGridCtrl.h"
#include "platform/frame/PrintInfo.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/TimerClock.h"
#include "platform/testing/Window.h"
#include "tests/draw/panes/FileSizeLimit.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempDir.h"

using namespace std::chrono_literals;

namespace {

// A grid of texts "r<row>c<col>" in a host window of its own.
class GridControlTest : public ::testing::Test {
protected:
    // Returns void because the ASSERT macros leave the function with a plain return. The host
    // window must exist first, since it is the grid's parent. With the default arguments row 0 and
    // column 0 are fixed, so the tests count data rows from 1.
    void Make(int rows, int columns, int fixedRows = 1, int fixedColumns = 1, int width = 400, int height = 300)
    {
        ASSERT_TRUE(m_host.CreateHost(width, height));
        m_grid = std::make_unique<CQKGridCtrl>(rows, columns, fixedRows, fixedColumns);
        // The unique_ptr owns the grid; if the window also deleted it on destruction, the later
        // reset would delete it a second time.
        m_grid->m_deleteOnDestroy = 0;
        ASSERT_NE(m_grid->Create(CRect(0, 0, width, height), &m_host, 0, WS_CHILD | WS_VISIBLE), 0u);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                CString text;
                text.Format("r%dc%d", r, c);
                m_grid->SetItemText(r, c, text);
            }
    }
    // The child window goes before its parent, and the grid object is released once its window is
    // gone. The handle checks let this run after a Make that stopped half way. Draining last keeps
    // leftover messages from reaching the next test.
    void TearDown() override
    {
        if (m_grid && m_grid->GetSafeHwnd())
            m_grid->DestroyWindow();
        m_grid.reset();
        if (m_host.GetSafeHwnd())
            m_host.DestroyWindow();
        testing_support::DrainQueue();
    }
    std::string Text(int row, int column) { return m_grid->GetItemText(row, column).GetString(); }

    grid_test::HostWnd m_host;
    std::unique_ptr<CQKGridCtrl> m_grid;
};

TEST_F(GridControlTest, NewWindowTakesDefaultSizesAndNoGridLines)
{
    Make(3, 3);
    EXPECT_EQ(m_grid->GetDefaultRowHeight(), 20);
    EXPECT_EQ(m_grid->GetDefaultColumnWidthField(), 49);
    // The header height belongs to row 0 alone here: row 1 keeps the default 20. The cell geometry
    // test further down builds its coordinates from these values of 49, 27 and 20.
    EXPECT_EQ(m_grid->GetHeaderRowHeight(), 27) << "23 + 4";
    EXPECT_EQ(m_grid->GetRowHeight(0), 27);
    EXPECT_EQ(m_grid->GetRowHeight(1), 20);
    EXPECT_EQ(m_grid->GetGridFlags() & kGridLineBits, GGF_NO_LINES);
    EXPECT_EQ(m_grid->GetFocusCell(), GridCellID{});
    EXPECT_EQ(m_grid->GetSortColumn(), -1);
}

// No window is created, so the queries must answer from the bare object. For index -1 the two size
// getters differ: the width is -1, the height is 0.
TEST(GridShape, EmptyGridHasNoCells)
{
    CQKGridCtrl grid;
    grid.m_deleteOnDestroy = 0;
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetCell(0, 0), nullptr);
    EXPECT_EQ(grid.GetColumnWidth(-1), -1);
    EXPECT_EQ(grid.GetRowHeight(-1), 0);
    EXPECT_EQ(grid.GetPanelCount(), 1);
}

TEST_F(GridControlTest, ShrunkRowsLiveTwoSecondsThenGo)
{
    // Time moves by Advance alone, so the test reaches the two-second limit without waiting.
    tidemark::testing::ManualTimerClock clock;
    Make(100, 3);
    m_grid->SetRowCount(100);
    EXPECT_EQ(m_grid->PendingDeletedRows(), 0) << "the same count starts nothing";
    m_grid->SetRowCount(10);
    EXPECT_EQ(m_grid->PendingDeletedRows(), 90);
    // 1999 ms and then 1 ms pin the limit to exactly 2000 ms. The queue is drained after each step
    // so that a timer that has come due is handled before the count is read.
    clock.Advance(1999ms);
    testing_support::DrainQueue();
    EXPECT_EQ(m_grid->PendingDeletedRows(), 90);
    clock.Advance(1ms);
    testing_support::DrainQueue();
    EXPECT_EQ(m_grid->PendingDeletedRows(), 0);

    // Going from 10 to 8 leaves two rows pending, and from 8 to 5 three more. The expected 3 shows
    // that the first two are already gone; batches that added up would give 5.
    m_grid->SetRowCount(8);
    m_grid->SetRowCount(5);
    EXPECT_EQ(m_grid->PendingDeletedRows(), 3) << "a second shrink deletes the first batch at once";
}

// Rows are counted with the header as row 0. A focusAfter of -1 means that no row has the focus
// any more.
struct DeleteCase {
    const char* name;
    int focusRow;
    int deleted;
    int focusAfter;
};

class GridDeleteRowTest : public GridControlTest, public ::testing::WithParamInterface<DeleteCase> {};

// Starts with six rows, the header included. With the focus on row 3, deleting row 1 moves the
// focus to 2 so that it stays on the same record, while deleting row 4 leaves it at 3. Afterwards
// the rows are 0 to 4, so deleting row 5 must be refused.
TEST_P(GridDeleteRowTest, FocusFollowsTheRows)
{
    const DeleteCase& c = GetParam();
    Make(6, 2);
    m_grid->SetFocusCell(c.focusRow, 1);
    ASSERT_TRUE(m_grid->DeleteRow(c.deleted));
    EXPECT_EQ(m_grid->GetFocusCell().row, c.focusAfter);
    EXPECT_EQ(m_grid->GetRowCount(), 5);
    EXPECT_FALSE(m_grid->DeleteRow(5)) << "past the end";
}

INSTANTIATE_TEST_SUITE_P(Cases, GridDeleteRowTest,
                         ::testing::Values(DeleteCase{"focusRowDeleted", 3, 3, -1},
                                           DeleteCase{"rowAboveDeleted", 3, 1, 2},
                                           DeleteCase{"rowBelowDeleted", 3, 4, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The last argument of 1 starts the sort below the header. Column 1 holds a, c, b in rows 1 to 3;
// the flag true gives c, b, a, the reverse of what its name suggests, and false gives a, b, c.
// Since c came from row 2, the first data row then shows r2c0 in column 0.
TEST_F(GridControlTest, TextSortWithTheAscendingFlagRunsBackwards)
{
    Make(4, 2);
    const char* texts[] = {"a", "c", "b"};
    for (int r = 1; r < 4; ++r)
        m_grid->SetItemText(r, 1, texts[r - 1]);
    ASSERT_TRUE(m_grid->SortTextItems(1, true, 1));
    EXPECT_EQ(Text(1, 1) + Text(2, 1) + Text(3, 1), "cba");
    EXPECT_EQ(Text(1, 0), "r2c0") << "the whole row moves";
    ASSERT_TRUE(m_grid->SortTextItems(1, false, 1));
    EXPECT_EQ(Text(1, 1) + Text(2, 1) + Text(3, 1), "abc");
    EXPECT_FALSE(m_grid->SortTextItems(5, true, 1)) << "no such column";
    EXPECT_FALSE(m_grid->SortTextItems(1, true, 3, 3)) << "empty range";
}

// A positive free width is room left over, a negative one is the amount by which the columns are
// too wide. The deltas are the expected width changes and add up to free.
struct ExpandCase {
    const char* name;
    int free;
    int deltas[3];
};

class GridExpandTest : public GridControlTest, public ::testing::WithParamInterface<ExpandCase> {};

// With a client right of 300 and 10 free, the columns total 288, or 96 each. The spread gives 100,
// 99, 99, which is 298: three pixels each and the odd one to the first column. With -10 the widths
// 102, 102, 104 become 98, 99, 101, again 298.
TEST_P(GridExpandTest, SpreadsTheFreeWidth)
{
    const ExpandCase& c = GetParam();
    Make(2, 3, 1, 0, 300, 100);
    CRect client;
    m_grid->GetClientRect(&client);
    // Columns so that (client right - 2) - total = free.
    const int total = client.right - 2 - c.free;
    // The last column takes the rounding remainder, so the three widths add up to total exactly
    // and the free width is the one the case names.
    const int widths[3] = {total / 3, total / 3, total - 2 * (total / 3)};
    for (int k = 0; k < 3; ++k)
        m_grid->SetColumnWidth(k, widths[k]);
    m_grid->ExpandColumnsToFit();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(m_grid->GetColumnWidth(k) - widths[k], c.deltas[k]) << "column " << k;
}

INSTANTIATE_TEST_SUITE_P(Cases, GridExpandTest,
                         ::testing::Values(ExpandCase{"grow", 10, {4, 3, 3}}, ExpandCase{"shrink", -10, {-4, -3, -3}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Columns are 49 wide and start at 0, 49, 98 and 147, ending before 196, so x 380 hits none. Row 0
// covers y 0 to 26, row 1 covers 27 to 46 and row 2 covers 47 to 66. The point (108, 52) therefore
// lies in row 2, column 2.
TEST_F(GridControlTest, PointsFindTheirCells)
{
    Make(5, 4);
    EXPECT_EQ(m_grid->GetCellFromPt(CPoint(10, 5)), (GridCellID{0, 0}));
    EXPECT_EQ(m_grid->GetCellFromPt(CPoint(10, 5), false).col, -1) << "fixed area without fixed cells";
    EXPECT_EQ(m_grid->GetCellFromPt(CPoint(49 + 49 + 10, 27 + 20 + 5)), (GridCellID{2, 2}));
    EXPECT_EQ(m_grid->GetCellFromPt(CPoint(380, 5)).col, -1) << "past the last column";
    CRect rect;
    ASSERT_TRUE(m_grid->GetCellRect(2, 2, &rect));
    // Right and bottom are inclusive: 98 + 49 - 1 = 146 and 47 + 20 - 1 = 66.
    EXPECT_EQ(rect, CRect(98, 47, 146, 66));
}

struct KeyCase {
    const char* name;
    int focusRow;
    UINT key;
    int focusAfter;
};

class GridKeyTest : public GridControlTest, public ::testing::WithParamInterface<KeyCase> {};

// Calls the key handler directly on a grid whose rows all fit the window, so a page reaches from
// the first data row to the last. Page down from row 2 stops at 4 first; pressed again on row 4 it
// wraps to 1, and page up mirrors this. Up and Down stop at the ends instead, and the header row
// does not take the focus.
TEST_P(GridKeyTest, MovesTheFocus)
{
    const KeyCase& c = GetParam();
    Make(5, 3);  // fits the window
    m_grid->SetFocusCell(c.focusRow, 1);
    m_grid->OnKeyDown(c.key, 1, 0);
    EXPECT_EQ(m_grid->GetFocusCell().row, c.focusAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridKeyTest,
                         ::testing::Values(KeyCase{"upOnFirstDataRow", 1, VK_UP, 1},
                                           KeyCase{"downOnLastRow", 4, VK_DOWN, 4},
                                           KeyCase{"down", 2, VK_DOWN, 3},
                                           KeyCase{"pageDownReachesLastRowFirst", 2, VK_NEXT, 4},
                                           KeyCase{"pageDownOnLastRowWrapsToTop", 4, VK_NEXT, 1},
                                           KeyCase{"pageUpReachesFirstRowFirst", 3, VK_PRIOR, 1},
                                           KeyCase{"pageUpAtTopWrapsToBottom", 1, VK_PRIOR, 4},
                                           KeyCase{"end", 1, VK_END, 4},
                                           KeyCase{"home", 3, VK_HOME, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// 200 rows need 27 + 199 * 20 = 4007 pixels in a window 300 high, so rows 1 and 199 cannot be
// visible together. Each key must therefore scroll as well as move the focus.
TEST_F(GridControlTest, KeysScrollALongGrid)
{
    Make(200, 3);
    m_grid->SetFocusCell(1, 1);
    m_grid->OnKeyDown(VK_END, 1, 0);
    EXPECT_EQ(m_grid->GetFocusCell().row, 199);
    EXPECT_TRUE(m_grid->IsCellVisible(199, 1));
    EXPECT_FALSE(m_grid->IsCellVisible(1, 1));
    m_grid->OnKeyDown(VK_HOME, 1, 0);
    EXPECT_TRUE(m_grid->IsCellVisible(1, 1));
    m_grid->OnKeyDown(VK_NEXT, 1, 0);
    EXPECT_GT(m_grid->GetFocusCell().row, 1);
    EXPECT_TRUE(m_grid->IsCellVisible(m_grid->GetFocusCell().row, 1));
}

// Print pages counted on a printing context.
int CountPages(CQKGridCtrl& grid)
{
    tidemark::testing::ScratchDC scratch(600, 800);
    CDC dc;
    dc.Attach(scratch.dc());
    // Marks the context as a printing one before the grid sees it in OnBeginPrinting.
    dc.m_bPrinting = TRUE;
    CPrintInfo info;
    // Starts from a large maximum, so that a small result must have been set by OnBeginPrinting.
    info.SetMaxPage(0xFFFF);
    grid.OnBeginPrinting(&dc, &info);
    // The scratch object keeps the device context; without the detach, the CDC destructor would
    // delete the handle too.
    dc.Detach();
    return static_cast<int>(info.GetMaxPage());
}

TEST_F(GridControlTest, GridWithOnlyItsHeaderPrintsOnePage)
{
    Make(1, 3);
    EXPECT_EQ(CountPages(*m_grid), 1);
}

// Checks bounds instead of exact counts, which depend on the page metrics. The tall row may end
// the page before it and start a new one after it, so it adds at least one page and at most two.
TEST_F(GridControlTest, PrintPagesFollowTheRows)
{
    Make(4, 8);
    EXPECT_EQ(CountPages(*m_grid), 1) << "all rows fit";
    m_grid->SetRowCount(400);
    const int pages = CountPages(*m_grid);
    EXPECT_GT(pages, 1);
    EXPECT_LT(pages, 400) << "several rows share a page";
    m_grid->SetRowHeight(200, 5000);
    const int withTallRow = CountPages(*m_grid);
    EXPECT_GT(withTallRow, pages) << "a row taller than a page is a page of its own";
    EXPECT_LE(withTallRow, pages + 2);
}

TEST_F(GridControlTest, SavesTheTabSeparatedList)
{
    testing_support::TempDir dir;
    Make(2, 3);
    const std::string path = (dir / "list.txt").string();
    ASSERT_EQ(m_grid->SaveGridList(path.c_str(), 0), 1);
    // A tab follows each cell, the last one of a row included, before the line end.
    EXPECT_EQ(dir.read("list.txt"), "r0c0\tr0c1\tr0c2\t\r\nr1c0\tr1c1\tr1c2\t\r\n");
}

TEST_F(GridControlTest, CsvExportQuotesAndAsksBeforeReplacing)
{
    testing_support::TempDir dir;
    Make(2, 3);
    m_grid->SetItemText(1, 1, "a,b");
    m_grid->SetItemText(1, 2, "say \"hi\"");
    // The file must already exist, as that is what brings up the question about replacing it.
    const std::string path = dir.write("out.txt", "old");

    tidemark::testing::MessageBoxSeen seen;
    // The answer is set up before the export starts, because a message box blocks the call until
    // it is answered.
    tidemark::testing::AnswerNextMessageBox(IDNO, &seen);
    EXPECT_EQ(m_grid->ExportGridText(path.c_str()), 0);
    EXPECT_EQ(dir.read("out.txt"), "old") << "No leaves the file as it was";
    EXPECT_EQ(seen.caption, "提示：");
    EXPECT_NE(seen.text.find("已经存在"), std::string::npos) << seen.text;

    tidemark::testing::AnswerNextMessageBox(IDYES);
    ASSERT_EQ(m_grid->ExportGridText(path.c_str()), 1);
    // The field with a comma is put in quotes; in the one with quotes, the inner quotes are
    // doubled as well. Plain fields stay bare, and unlike the tab-separated list no separator
    // follows the last one.
    EXPECT_EQ(dir.read("out.txt"), "r0c0,r0c1,r0c2\r\nr1c0,\"a,b\",\"say \"\"hi\"\"\"\r\n");
}

// The first data written, r0c0,r0c1,r0c2 and its line end, is already 16 characters long, so
// twenty rows cannot fit under the limit. Two boxes appear in order: Yes to replacing the file,
// then OK to the failure message.
TEST_F(GridControlTest, AnExportCutShortLeavesTheEarlierFile)
{
    testing_support::TempDir dir;
    Make(20, 3);
    const std::string path = dir.write("out.txt", "old");
    tidemark::testing::AnswerNextMessageBox(IDYES);
    tidemark::testing::MessageBoxSeen failure;
    tidemark::testing::AnswerNextMessageBox(IDOK, &failure);
    {
        pane_fixtures::FileSizeLimit full(16);
        EXPECT_EQ(m_grid->ExportGridText(path.c_str()), 0);
    }
    EXPECT_EQ(dir.read("out.txt"), "old");
    EXPECT_NE(failure.text.find("out.txt"), std::string::npos) << "the user is told: " << failure.text;
    // One directory entry, out.txt itself, means that no partly written file remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "nothing is left beside it";
}

TEST_F(GridControlTest, PasteSplitsAtTabsAndCommas)
{
    Make(4, 4);
    m_grid->SetGridFlags(m_grid->GetGridFlags() | GGF_EDITABLE);
    EXPECT_EQ(m_grid->PasteText(1, 1, ""), 0) << "nothing to paste";
    // Comma and tab both move to the next column, and the blanks round x and y are trimmed. The
    // line end closes the row without making the paste fail.
    ASSERT_EQ(m_grid->PasteText(1, 1, " x , y\tz\n"), 1);
    EXPECT_EQ(Text(1, 1) + "|" + Text(1, 2) + "|" + Text(1, 3), "x|y|z");
    // Row 3 is the last, so q has no row to go to; the paste still counts as done because p was
    // stored.
    ASSERT_EQ(m_grid->PasteText(3, 1, "p\nq"), 1);
    EXPECT_EQ(Text(3, 1), "p") << "lines past the last row are dropped";
    m_grid->SetItemState(2, 1, GCS_READONLY);
    EXPECT_EQ(m_grid->PasteText(2, 1, "w"), 0) << "read-only cell";
    m_grid->SetGridFlags(m_grid->GetGridFlags() & ~GGF_EDITABLE);
    EXPECT_EQ(m_grid->PasteText(1, 1, "v"), 0) << "not editable";
}

}  // namespace

namespace {

// The target is a position in the old order: the column goes in before it, and 5 stands for the
// end of the five columns. A sortBefore or sortAfter of -1 means no sorted column.
struct MoveCase {
    const char* name;
    int from;
    int to;
    int sortBefore;
    const char* order;  // column 0 texts after the move, by original column number
    int sortAfter;
};

class GridMoveColumnTest : public GridControlTest, public ::testing::WithParamInterface<MoveCase> {};

// Moving column 1 to 4 takes it out and puts it before old column 4, giving 0 2 3 1 4. If column 1
// was the sorted one, the highlight is then at index 3; if it was column 2, that column has slid
// left to index 1. A move that does not cross the sorted column leaves its index alone.
TEST_P(GridMoveColumnTest, ColumnsAndTheSortHighlightMove)
{
    const MoveCase& c = GetParam();
    Make(2, 5);
    // 77 differs from the default width of 49 and so marks the moved column.
    m_grid->SetColumnWidth(c.from, 77);
    if (c.sortBefore >= 0) {
        // A sort column without a descriptor: set through a header click.
        m_grid->SetGridFlags(m_grid->GetGridFlags() | GGF_ROW_SELECT | GGF_HEADER_SORT);
        m_grid->OnHeaderClick({0, c.sortBefore}, 1);
    }
    m_grid->MoveColumn(c.from, c.to, true);
    std::string order;
    // The header texts keep their original numbers: substr(3) cuts r0c4 down to 4. This needs
    // single-digit column numbers, as does the search for the moved column below.
    for (int col = 0; col < 5; ++col)
        order += Text(0, col).substr(3);
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(m_grid->GetSortColumn(), c.sortAfter);
    const int moved = static_cast<int>(order.find(std::to_string(c.from)));
    EXPECT_EQ(m_grid->GetColumnWidth(moved), 77) << "the width moves with the column";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridMoveColumnTest,
    ::testing::Values(MoveCase{"ontoRightNeighbourDoesNothing", 1, 2, -1, "01234", -1},
                      MoveCase{"rightMovesBeforeTarget", 1, 4, -1, "02314", -1},
                      MoveCase{"toTheEnd", 1, 5, -1, "02341", -1},
                      MoveCase{"left", 3, 1, -1, "03124", -1},
                      MoveCase{"sortedColumnKeepsItsHighlight", 1, 4, 1, "02314", 3},
                      MoveCase{"crossingTheSortedColumnShiftsIt", 1, 4, 2, "02314", 1},
                      MoveCase{"leftAcrossTheSortedColumn", 4, 1, 2, "04123", 3},
                      MoveCase{"besideTheSortedColumnLeavesIt", 3, 5, 1, "01243", 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST_F(GridControlTest, CtrlClickAddsRowsAndAPlainClickStartsAgain)
{
    namespace tt = tidemark::testing;
    Make(8, 3);
    tt::DrainMessages();  // the window is shown before it is clicked
    // Ctrl is given both as a pressed key and as a modifier of the mouse message, and is let go
    // again so that the next click is a plain one. The press is handled before the release is
    // sent.
    const auto click = [this](int row, bool control) {
        CRect rect;
        ASSERT_TRUE(m_grid->GetCellRect(row, 1, &rect));
        const POINT at{rect.CenterPoint().x, rect.CenterPoint().y};
        if (control)
            tt::KeyDown(m_grid->m_hWnd, VK_CONTROL);
        tt::MousePress(m_grid->m_hWnd, at, tt::MouseButton::Left, tt::Modifiers{false, control, false});
        tt::DrainMessages();
        tt::MouseRelease(m_grid->m_hWnd, at, tt::MouseButton::Left, tt::Modifiers{false, control, false});
        if (control)
            tt::KeyUp(m_grid->m_hWnd, VK_CONTROL);
        tt::DrainMessages();
    };
    // Looks at column 1 alone, the column that is clicked, as the sign for the row.
    const auto selected = [this](int row) { return (m_grid->GetItemState(row, 1) & GCS_SELECTED) != 0; };
    click(2, false);
    click(5, true);
    EXPECT_TRUE(selected(2)) << "Ctrl keeps the earlier row";
    EXPECT_TRUE(selected(5));
    click(3, false);
    EXPECT_FALSE(selected(2));
    EXPECT_FALSE(selected(5));
    EXPECT_TRUE(selected(3));
    EXPECT_EQ(m_grid->GetFocusCell().row, 3);
}

}  // namespace
