// Raised cell edges (grid style 0x8000).

#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "grid/control/QKGridCtrl.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/Pictures.h"

namespace tt = tidemark::testing;

namespace {

// Paints a 5 by 3 grid with row 2 focused and samples one pixel at the middle of the four sides of
// six cells. A raised cell must have the highlight colour at top and left and the dark shadow
// colour at right and bottom. In the focus row none of the four pixels may match, so a single
// leftover edge fails the test.
TEST(GridCellEdges, RaisedCellsButTheFocusRowIsFlat)
{
    grid_test::HostWnd host;
    ASSERT_TRUE(host.CreateHost(300, 200));
    CQKGridCtrl grid(5, 3, 1, 1);
    // The grid is a local variable, so its deletion on window destruction is switched off before
    // the window exists.
    grid.m_deleteOnDestroy = 0;
    ASSERT_NE(grid.Create(CRect(0, 0, 300, 200), &host, 0, WS_CHILD | WS_VISIBLE), 0u);
    grid.SetGridFlags(grid.GetGridFlags() | GGF_RAISED_FIXED | GGF_BOTH_LINES);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            grid.SetItemText(r, c, "12");
    grid.SetFocusCell(2, 1);
    grid.InvalidateGrid();
    // Pending paints must run before the grab, or the pixels would not yet show the flags, texts
    // and focus set above.
    tt::DrainMessages();
    tt::SaveWindowPng(grid.m_hWnd, testing_support::PicturePath("raised.png"), true);
    const tt::PixelGrid grab = tt::GrabWindow(grid.m_hWnd, true);

    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    ASSERT_NE(light, dark);
    struct Case {
        int row, column;
        bool raised;
    };
    const Case cases[] = {
        {0, 0, true},   // header, fixed column
        {0, 2, true},   // header
        {1, 0, true},   // fixed column of a data row
        {3, 2, true},   // data cell
        {2, 0, false},  // focus row, fixed column
        {2, 2, false},  // focus row, data cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        CRect rect;
        ASSERT_TRUE(grid.GetCellRect(c.row, c.column, &rect));
        const int midX = rect.CenterPoint().x, midY = rect.CenterPoint().y;
        const bool top = grab.at(midX, rect.top) == light;
        const bool left = grab.at(rect.left, midY) == light;
        // The right and bottom pixels are read at the rectangle's own coordinates because the cell
        // rectangle includes its last pixel column and row.
        const bool right = grab.at(rect.right, midY) == dark;
        const bool bottom = grab.at(midX, rect.bottom) == dark;
        EXPECT_EQ(top, c.raised);
        EXPECT_EQ(left, c.raised);
        EXPECT_EQ(right, c.raised);
        EXPECT_EQ(bottom, c.raised);
    }
    grid.DestroyWindow();
    host.DestroyWindow();
    testing_support::DrainQueue();
}

}  // namespace
