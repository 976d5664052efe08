// Drags out of the grid: the drop marker of a header drag, and a stock's
// name dragged onto another row or out onto the page view.

#include <gtest/gtest.h>

#include <vector>

#include "GridTestSupport.h"
#include "grid/control/GridStyle.h"
#include "grid/table/QKGridTable.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "platform/window/detail/ThreadQueue.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"

namespace tt = tidemark::testing;

namespace {

inline constexpr UINT kLook = WM_APP + 1;

// Posted in the middle of a drag, kLook reaches the host while the drag loop
// runs: it notes the grid's drop marker and grabs the grid.
class LookingHost : public grid_test::HostWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kLook && grid) {
            marker = grid->GetDropMarker();
            tt::SaveWindowPng(grid->m_hWnd, testing_support::PicturePath("drag.png"), true);
            grab = tt::GrabWindow(grid->m_hWnd, true);
            return 0;
        }
        if (message == kGridDropMessage) {
            dropWindow = reinterpret_cast<HWND>(wParam);
            drop = *tidemark::window::PayloadFrom<ObjectActionMessage>(lParam);
            ++drops;
            return 0;
        }
        return grid_test::HostWnd::WindowProc(message, wParam, lParam);
    }
    CQKGridCtrl* grid = nullptr;
    CRect marker;
    tt::PixelGrid grab;
    HWND dropWindow = nullptr;
    PaneStockCommand drop{};
    int drops = 0;
};

// A table in a page view: it may drop stocks into it, and notes row moves.
class DroppingTable : public CQKGridTable {
public:
    int MoveRecordRow(int from, int to, int flag) override
    {
        moves.push_back({from, to});
        return 1;
    }
    bool CanDropToView() override { return true; }
    CWnd* GetOwnerPageView() override { return view; }
    CWnd* view = nullptr;
    std::vector<std::pair<int, int>> moves;
};

class GridDragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_stocks = grid_test::MakeStocks(6);
        ASSERT_TRUE(m_host.CreateHost(700, 400));
        m_table.m_deleteOnDestroy = 0;
        ASSERT_NE(m_table.Create(CRect(0, 0, 500, 250), &m_host, 0, WS_CHILD | WS_VISIBLE), 0u);
        m_table.SetColumnIDs({10058, 10047, 10049, 10050, 10057}, 2);
        m_table.SetRecords(grid_test::Pointers(m_stocks));
        m_table.view = &m_host;
        m_host.grid = &m_table;
        tt::DrainMessages();
    }
    void TearDown() override
    {
        m_table.DestroyWindow();
        m_host.DestroyWindow();
        testing_support::DrainQueue();
    }
    CRect Rect(int row, int column)
    {
        CRect rect;
        EXPECT_TRUE(m_table.GetCellRect(row, column, &rect));
        return rect;
    }
    // Press at a point, move sideways and on to the end point, look, release.
    void Drag(CPoint from, CPoint to)
    {
        const HWND grid = m_table.m_hWnd;
        tt::MousePress(grid, POINT{from.x, from.y});
        tt::MouseMove(grid, POINT{from.x + 20, from.y});
        tt::MouseMove(grid, POINT{to.x, to.y});
        // Moves wait for the press to be handled; the look keeps its place
        // among them, after the moves and before the release.
        const HWND host = m_host.m_hWnd;
        tidemark::window::detail::RunMouseOnWindowThread(grid, [host] { ::PostMessage(host, kLook, 0, 0); });
        tt::MouseRelease(grid, POINT{to.x, to.y});
        tt::DrainMessages();
    }

    std::vector<std::unique_ptr<CStockInfo>> m_stocks;
    LookingHost m_host;
    DroppingTable m_table;
};

TEST_F(GridDragTest, HeaderDragShowsABarBeforeTheTargetColumn)
{
    const CRect price = Rect(0, 2);
    const CRect percent = Rect(0, 4);
    Drag(price.CenterPoint(), CPoint(percent.left + 2, percent.CenterPoint().y));

    EXPECT_EQ(m_host.marker.left, percent.left - 1);
    EXPECT_EQ(m_host.marker.Width(), 3);
    const COLORREF background = GridColor(kColorBackground);
    const COLORREF marker = RGB(255 - GetRValue(background), 255 - GetGValue(background), 255 - GetBValue(background));
    for (int y : {percent.CenterPoint().y, Rect(3, 4).CenterPoint().y})
        EXPECT_EQ(m_host.grab.at(percent.left, y), marker) << "y " << y;
    EXPECT_TRUE(m_table.GetDropMarker().IsRectEmpty()) << "erased at the end";
    EXPECT_EQ(m_table.FindColumnIndex(10049), 3);
    EXPECT_EQ(m_table.FindColumnIndex(10050), 2);
}

TEST_F(GridDragTest, NameDraggedOntoAnotherRowMovesItsRecord)
{
    const CRect name = Rect(2, 1);
    const CRect target = Rect(4, 1);
    Drag(name.CenterPoint(), CPoint(target.CenterPoint().x + 30, target.CenterPoint().y));
    EXPECT_EQ(m_host.marker, Rect(4, 0)) << "a frame round the target row's first cell";
    ASSERT_EQ(m_table.moves.size(), 1u);
    EXPECT_EQ(m_table.moves[0], std::make_pair(2, 4));
    EXPECT_EQ(m_host.drops, 0);
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(GridDragTest, NameDraggedOutOfTheGridGoesToThePageView)
{
    const CRect name = Rect(3, 1);
    Drag(name.CenterPoint(), CPoint(600, name.CenterPoint().y));
    ASSERT_EQ(m_host.drops, 1);
    EXPECT_EQ(m_host.dropWindow, m_table.m_hWnd);
    EXPECT_EQ(m_host.drop.code, kGridDropCode);
    EXPECT_EQ(m_host.drop.page, &m_table);
    EXPECT_EQ(m_host.drop.stock, m_stocks[2].get());
    EXPECT_TRUE(m_table.moves.empty());
}

TEST_F(GridDragTest, RowsDoNotDragFromOtherColumnsOrWhileServerSorted)
{
    struct Case {
        const char* name;
        int column;
        bool sorted;
    };
    for (const Case& c : {Case{"code column", 0, false}, Case{"server-sorted", 1, true}}) {
        SCOPED_TRACE(c.name);
        if (c.sorted) {
            // Sorted, and not by the local sort cache: the server's order.
            m_table.OnHeaderClick(GridCellID{0, 4}, -1);
            m_table.GetLocalSortCache().Reset();
            ASSERT_EQ(m_table.GetSortColumn(), 4);
            ASSERT_TRUE(m_table.IsSortActive());
        }
        const CRect from = Rect(2, c.column);
        Drag(from.CenterPoint(), CPoint(from.CenterPoint().x + 30, Rect(4, 1).CenterPoint().y));
        EXPECT_TRUE(m_table.moves.empty());
        EXPECT_EQ(m_host.drops, 0);
        EXPECT_EQ(m_table.GetFocusCell().row, 2) << "an ordinary press";
    }
}

}  // namespace
