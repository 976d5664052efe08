// Row heights set by dragging a row divider in the fixed columns, kept in the
// profile for the next start; the auto-scroll while the button is held.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "GridTestSupport.h"
#include "grid/control/QKGridCtrl.h"
#include "platform/testing/TimerClock.h"
#include "platform/testing/Window.h"
#include "platform/window/WinApp.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempDir.h"

namespace tt = tidemark::testing;
using namespace std::chrono_literals;

namespace {

using grid_test::ScopedProfileApp;

class GridRowResizeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(AfxGetApp(), nullptr) << "the grid tests run without an application object";
        // The application object has to exist before the grid is created, because creation reads
        // the kept heights from its profile. The ini file lies in a temporary folder, so each test
        // starts without kept heights.
        m_app = std::make_unique<ScopedProfileApp>((m_dir / "profile.ini").string());
        ASSERT_TRUE(m_host.CreateHost(300, 300));
        m_grid.m_deleteOnDestroy = 0;
        ASSERT_NE(m_grid.Create(CRect(0, 0, 300, 300), &m_host, 0, WS_CHILD | WS_VISIBLE), 0u);
        // Row dividers react to the mouse with the row flag set; the flags are added to the grid's
        // defaults so that the others stay on.
        m_grid.SetGridFlags(m_grid.GetGridFlags() | GGF_ROW_RESIZE | GGF_COLUMN_RESIZE);
        tt::DrainMessages();
    }
    void TearDown() override
    {
        m_grid.DestroyWindow();
        m_host.DestroyWindow();
        testing_support::DrainQueue();
        // Released after the windows, and needed for the next test, whose SetUp demands that there
        // is no application object.
        m_app.reset();
    }
    CRect Rect(int row)
    {
        CRect rect;
        EXPECT_TRUE(m_grid.GetCellRect(row, 0, &rect));
        return rect;
    }
    // Hover at y in the fixed column, press, and release at y + by.
    void Drag(int y, int by)
    {
        // The hover comes first because the press acts on the mode that the move has set. From
        // GMM_OVER_ROW_DIVIDE it goes to sizing.
        m_grid.OnMouseMove(0, CPoint(10, y));
        ASSERT_EQ(m_grid.GetMouseMode(), GMM_OVER_ROW_DIVIDE) << "y " << y;
        m_grid.OnLButtonDown(MK_LBUTTON, CPoint(10, y));
        ASSERT_EQ(m_grid.GetMouseMode(), GMM_SIZING_ROW);
        // No move is sent between press and release, so the new height has to come from the
        // release point itself.
        m_grid.OnLButtonUp(0, CPoint(10, y + by));
        EXPECT_EQ(m_grid.GetMouseMode(), GMM_NOTHING);
    }
    // The default of -1 stands for a key that was not written, which no real height can be
    // mistaken for.
    int Profile(const char* key) { return static_cast<int>(AfxGetApp()->GetProfileInt("system", key, -1)); }

    testing_support::TempDir m_dir;
    std::unique_ptr<ScopedProfileApp> m_app;
    grid_test::HostWnd m_host;
    // Declared last and so destroyed first, before the host window object and the application
    // object.
    CQKGridCtrl m_grid{12, 3, 1, 1};
};

TEST_F(GridRowResizeTest, DataRowDividerSizesEveryDataRow)
{
    struct Case {
        int to;      // release point below the sized row's top
        int height;  // resulting height of every data row
    };
    // Releasing 31 pixels below the row's top gives a height of 31. Releasing at 10 would make the
    // row too low, and the height stops at 20.
    for (const Case& c : {Case{31, 31}, Case{10, 20}}) {
        SCOPED_TRACE(c.to);
        // Read again in each pass, because the first drag has changed the heights and moved the
        // dividers.
        const CRect row2 = Rect(2);
        const int headerHeight = m_grid.GetRowHeight(0);
        // The case gives a distance from the row's top, while Drag wants a movement from the press
        // point. If bottom - top is 19, the press is 18 below the top, and reaching 31 takes a
        // movement of 13.
        Drag(row2.bottom - 1, c.to - (row2.bottom - 1 - row2.top));
        for (int row = 1; row < m_grid.GetRowCount(); ++row)
            EXPECT_EQ(m_grid.GetRowHeight(row), c.height) << "row " << row;
        EXPECT_EQ(m_grid.GetRowHeight(0), headerHeight);
        EXPECT_EQ(Profile("表格行高度"), c.height);
        // Data rows and header have separate keys, so sizing a data row must leave the header's
        // key unwritten.
        EXPECT_EQ(Profile("表格头高度"), -1);
    }
}

TEST_F(GridRowResizeTest, HeaderHeightIsKeptForTheNextStart)
{
    const int dataHeight = m_grid.GetRowHeight(3);
    // The divider under the header, taken at the top edge of the first data row.
    const CRect row1 = Rect(1);
    // The movement is chosen so that the release falls at y = 40. The header begins at the top of
    // the window, so that is also its new height.
    Drag(row1.top + 1, 40 - (row1.top + 1));
    EXPECT_EQ(m_grid.GetRowHeight(0), 40);
    EXPECT_EQ(m_grid.GetRowHeight(3), dataHeight);
    // The stored value is 40 - 4 = 36, and a grid created later gets 36 + 4 = 40. Writer and
    // reader must keep the same difference, or the header would change at each start.
    EXPECT_EQ(Profile("表格头高度"), 36) << "the reader adds 4";

    // A second grid under the same application object plays the part of the next start: its height
    // comes from the profile and not from m_grid.
    CQKGridCtrl next(3, 2, 1, 1);
    next.m_deleteOnDestroy = 0;
    ASSERT_NE(next.Create(CRect(0, 0, 200, 100), &m_host, 0, WS_CHILD | WS_VISIBLE), 0u);
    EXPECT_EQ(next.GetRowHeight(0), 40);
    next.DestroyWindow();
}

TEST_F(GridRowResizeTest, ReleaseWithoutMovingKeepsTheHeights)
{
    const CRect row2 = Rect(2);
    Drag(row2.bottom - 1, 0);
    // The cell rectangle is one pixel less than the row height, hence the + 1. The rectangle was
    // taken before the drag, so this compares old with new.
    EXPECT_EQ(m_grid.GetRowHeight(2), row2.Height() + 1);
    EXPECT_EQ(Profile("表格行高度"), -1);
}

class GridAutoScrollTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_host.CreateHost(300, 200));
        m_grid.m_deleteOnDestroy = 0;
        ASSERT_NE(m_grid.Create(CRect(0, 0, 300, 200), &m_host, 0, WS_CHILD | WS_VISIBLE | WS_VSCROLL), 0u);
        m_grid.SetFocus();
        tt::DrainMessages();
    }
    void TearDown() override
    {
        m_grid.DestroyWindow();
        m_host.DestroyWindow();
        testing_support::DrainQueue();
    }
    void CursorAt(CPoint client)
    {
        // The cursor position is in screen coordinates. The tests send no mouse moves after this,
        // so the scrolling has to ask for the position itself at each tick.
        m_grid.ClientToScreen(&client);
        ::SetCursorPos(client.x, client.y);
    }
    GridCellRange Visible()
    {
        GridCellRange range;
        m_grid.GetVisibleNonFixedCellRange(&range);
        return range;
    }
    // Presses the focus row on the last visible row.
    void PressLastVisibleRow()
    {
        const int last = Visible().maxRow;
        // The row is focused and selected before the press, so the press lands on the current cell
        // and gives GMM_PREPARE_EDIT, the mode the scroll tests start from.
        m_grid.SetFocusCell(last, 1);
        m_grid.SetRowsSelected(last, last, true);
        CRect rect;
        ASSERT_TRUE(m_grid.GetCellRect(last, 1, &rect));
        m_grid.OnLButtonDown(MK_LBUTTON, rect.CenterPoint());
        ASSERT_EQ(m_grid.GetMouseMode(), GMM_PREPARE_EDIT);
    }

    // Declared before the grid, so the clock is there when the grid sets a timer and is still
    // there when the grid is destroyed.
    tt::ManualTimerClock m_clock;
    grid_test::HostWnd m_host;
    CQKGridCtrl m_grid{100, 3, 1, 1};
};

TEST_F(GridAutoScrollTest, HeldBelowTheGridScrollsDownARowPerTick)
{
    const int top = Visible().minRow;
    PressLastVisibleRow();
    const int pressed = m_grid.GetFocusCell().row;
    CRect client;
    m_grid.GetClientRect(&client);
    // 30 pixels under the client area; the cursor stays there, so each tick finds it outside and
    // scrolls again.
    CursorAt(CPoint(50, client.bottom + 30));
    for (int tick = 1; tick <= 3; ++tick) {
        // One tick is 25 ms and moves the focus by one row. As the press was on the last visible
        // row, the view has to move along, three rows in all.
        m_clock.Advance(25ms);
        tt::DrainMessages();
        EXPECT_EQ(m_grid.GetFocusCell().row, pressed + tick) << "tick " << tick;
    }
    EXPECT_EQ(Visible().minRow, top + 3) << "the view followed";
    const int focus = m_grid.GetFocusCell().row;
    EXPECT_TRUE(m_grid.GetItemState(focus, 1) & GCS_SELECTED);
    EXPECT_FALSE(m_grid.GetItemState(pressed, 1) & GCS_SELECTED) << "the old row lost the selection";

    // Released, the timer stops.
    m_grid.OnLButtonUp(0, CPoint(50, client.bottom + 30));
    // Long enough for four more ticks, so a timer left running would move the focus.
    m_clock.Advance(100ms);
    tt::DrainMessages();
    EXPECT_EQ(m_grid.GetFocusCell().row, focus);
}

TEST_F(GridAutoScrollTest, PressInsideTheViewStartsNoTimer)
{
    // Two rows below the first visible one, away from the edge where a press starts the scrolling.
    const int inner = Visible().minRow + 2;
    m_grid.SetFocusCell(inner, 1);
    CRect rect;
    ASSERT_TRUE(m_grid.GetCellRect(inner, 1, &rect));
    m_grid.OnLButtonDown(MK_LBUTTON, rect.CenterPoint());
    EXPECT_EQ(m_grid.GetMouseMode(), GMM_PREPARE_EDIT);
    // Without the capture, a cursor outside the window has no effect here: the 100 ms below cover
    // four ticks and the focus stays.
    EXPECT_NE(::GetCapture(), m_grid.m_hWnd);
    CRect client;
    m_grid.GetClientRect(&client);
    CursorAt(CPoint(50, client.bottom + 30));
    m_clock.Advance(100ms);
    tt::DrainMessages();
    EXPECT_EQ(m_grid.GetFocusCell().row, inner);
    m_grid.OnLButtonUp(0, rect.CenterPoint());
}

}  // namespace
