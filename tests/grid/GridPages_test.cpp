// Server-paged grids: the page list, the page keys and the 50 ms page timer.

#include <gtest/gtest.h>

#include <chrono>

#include "GridTestSupport.h"
#include "grid/control/QKGridCtrl.h"
#include "platform/testing/TimerClock.h"
#include "tests/support/MessageLoop.h"

using namespace std::chrono_literals;

namespace {

// A paged grid that records what it is asked to show and to fetch.
class PagedGrid : public CQKGridCtrl {
public:
    // The grid starts with just its fixed header row. It is a member of the fixture and not a heap
    // object, so it must not delete itself with its window.
    PagedGrid() : CQKGridCtrl(1, 3, 1, 1) { m_deleteOnDestroy = 0; }
    // A page's records become the rows under the header, as in a report table.
    void SetPageRange(const PageRecord& page) override
    {
        shown.push_back(page);
        // Both ends of the range are included and the header adds one: records 1 to 20 give 21
        // rows, 81 to 95 give 16.
        SetRowCount(1 + page.last - page.first + 1);
    }
    // Counting the calls lets the tests see how often data is asked for, apart from how often a
    // page is shown.
    void OnDataChanged(int, int) override { ++dataChanged; }
    std::vector<PageRecord> shown;
    int dataChanged = 0;
};

class GridPagesTest : public ::testing::Test {
protected:
    // A data area of 20 rows of 20 pixels under the 27-pixel header.
    void Make(int panels)
    {
        ASSERT_TRUE(m_host.CreateHost(800, 27 + 400));
        ASSERT_NE(m_grid.Create(CRect(0, 0, 800, 27 + 400), &m_host, 0, WS_CHILD | WS_VISIBLE | WS_VSCROLL), 0u);
        // Paging and the panel count are set before any test calls ComputePages, since the page
        // size depends on the number of panels.
        m_grid.SetServerPaged(true);
        m_grid.SetPanelCount(panels);
    }
    void TearDown() override
    {
        m_grid.DestroyWindow();
        m_host.DestroyWindow();
        testing_support::DrainQueue();
    }
    grid_test::HostWnd m_host;
    PagedGrid m_grid;
};

TEST_F(GridPagesTest, NinetyFiveRecordsMakeFivePages)
{
    Make(1);
    // The count of 96 yields records 1 to 95, which fill four pages of 20 and leave 15 for a
    // fifth.
    ASSERT_TRUE(m_grid.ComputePages(96, 1, 0));
    EXPECT_EQ(m_grid.GetRowsPerPanel(), 20);
    ASSERT_EQ(m_grid.GetPageCount(), 5);
    ASSERT_FALSE(m_grid.shown.empty());
    EXPECT_EQ(m_grid.shown.back().first, 1);
    EXPECT_EQ(m_grid.shown.back().last, 20);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE;
    m_grid.GetScrollInfo(SB_VERT, &si);
    EXPECT_EQ(si.nMin, 0);
    // The scroll bar counts pages and not rows, so its range ends at the page count.
    EXPECT_EQ(si.nMax, 5);
    m_grid.OnPageKey(VK_END);
    EXPECT_EQ(m_grid.shown.back().first, 81);
    EXPECT_EQ(m_grid.shown.back().last, 95) << "the last page holds 15";
}

TEST_F(GridPagesTest, TwoPanelPagesHoldForty)
{
    Make(2);
    // Two panels of 20 rows hold 40 records, so 95 records split into 40, 40 and 15.
    ASSERT_TRUE(m_grid.ComputePages(96, 1, 0));
    EXPECT_EQ(m_grid.GetPageCount(), 3);
    EXPECT_EQ(m_grid.shown.back().last - m_grid.shown.back().first + 1, 40);
}

TEST_F(GridPagesTest, PageDownWrapsAndPutsTheThumbAtTheBottom)
{
    Make(1);
    ASSERT_TRUE(m_grid.ComputePages(96, 1, 0));
    // Going to the last page and back one puts the grid at index 3, so that the next page down is
    // the step that enters the last page.
    m_grid.OnPageKey(VK_END);
    m_grid.OnPageKey(VK_PRIOR);
    EXPECT_EQ(m_grid.GetCurrentPageIndex(), 3);
    m_grid.OnPageKey(VK_NEXT);
    EXPECT_EQ(m_grid.GetCurrentPageIndex(), 4);
    // The last page has index 4, but the thumb is put at 5 to reach the end of the range.
    EXPECT_EQ(m_grid.GetScrollPos32(SB_VERT), 5) << "the last page puts the thumb at the page count";
    m_grid.OnPageKey(VK_NEXT);
    EXPECT_EQ(m_grid.GetCurrentPageIndex(), 0) << "page down on the last page wraps to the first";
    m_grid.OnPageKey(VK_PRIOR);
    EXPECT_EQ(m_grid.GetCurrentPageIndex(), 4) << "page up on the first wraps to the last";
}

TEST_F(GridPagesTest, QuickPageKeysAskForDataOnce)
{
    // The manual clock is in place before the grid exists, so the page timer runs on the time the
    // test hands out.
    tidemark::testing::ManualTimerClock clock;
    Make(1);
    ASSERT_TRUE(m_grid.ComputePages(96, 1, 0));
    // Laying out the pages may already have asked for data, so the count starts again here.
    m_grid.dataChanged = 0;
    // The keys fall at 0, 10 and 20 ms and the loop ends at 30 ms, 10 ms after the last key.
    // Draining after each step gives a due timer the chance to fire.
    for (int k = 0; k < 3; ++k) {
        m_grid.OnPageKey(VK_NEXT);
        clock.Advance(10ms);
        testing_support::DrainQueue();
    }
    EXPECT_EQ(m_grid.dataChanged, 0) << "still within 50 ms of the last key";
    // This reaches 70 ms, 50 ms after the last key. Three keys lead to one request, although the
    // page index moved with each of them.
    clock.Advance(40ms);
    testing_support::DrainQueue();
    EXPECT_EQ(m_grid.dataChanged, 1);
    EXPECT_EQ(m_grid.GetCurrentPageIndex(), 3);
}

}  // namespace

namespace {

TEST_F(GridPagesTest, DownOnTheLastRowOfAPageSlidesByOneRecord)
{
    Make(1);
    ASSERT_TRUE(m_grid.ComputePages(96, 1, 0));
    // Row 19 is the last but one of the 20 data rows, so the first Down still has room and the
    // second does not.
    m_grid.SetFocusCell(19, 1);
    m_grid.dataChanged = 0;
    m_grid.OnKeyDown(VK_DOWN, 1, 0);
    EXPECT_EQ(m_grid.GetFocusCell().row, 20) << "inside the page the focus just moves";
    EXPECT_EQ(m_grid.dataChanged, 0);

    // The range slides from records 1 to 20 to records 2 to 21. The focus keeps row 20, which now
    // stands for record 2 + 20 - 1 = 21.
    m_grid.OnKeyDown(VK_DOWN, 1, 0);
    EXPECT_EQ(m_grid.dataChanged, 1) << "the slid rows are asked for";
    ASSERT_FALSE(m_grid.shown.empty());
    EXPECT_EQ(m_grid.shown.back().first, 2);
    EXPECT_EQ(m_grid.shown.back().last, 21);
    EXPECT_EQ(m_grid.GetFocusCell().row, 20) << "the focus stays at the bottom on the next record";
    EXPECT_EQ(m_grid.GetFocusRecordIndex(), 21);

    // Row 1 now shows record 2, so Up has to slide the range back by one to reach record 1.
    m_grid.SetFocusCell(1, 1);
    m_grid.OnKeyDown(VK_UP, 1, 0);
    EXPECT_EQ(m_grid.shown.back().first, 1) << "Up on the first row slides back";
    EXPECT_EQ(m_grid.GetFocusRecordIndex(), 1);
    EXPECT_EQ(m_grid.GetPageCount(), 5) << "back at the first page the pages are laid out again";
}

TEST_F(GridPagesTest, TwoPanelsSlideFromTheirLastDisplayRow)
{
    Make(2);
    ASSERT_TRUE(m_grid.ComputePages(96, 1, 0));
    // With two panels the data rows run from 1 to 40, so the slide is due at row 40, the foot of
    // the second panel, and not at row 20. After it the range is 2 to 41.
    m_grid.SetFocusCell(39, 1);
    m_grid.dataChanged = 0;
    m_grid.OnKeyDown(VK_DOWN, 1, 0);
    EXPECT_EQ(m_grid.GetFocusCell().row, 40);
    EXPECT_EQ(m_grid.dataChanged, 0);
    m_grid.OnKeyDown(VK_DOWN, 1, 0);
    EXPECT_EQ(m_grid.dataChanged, 1);
    EXPECT_EQ(m_grid.GetFocusRecordIndex(), 41);
}

}  // namespace
