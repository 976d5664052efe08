// The cell-coloured list with its flat, locked header: cell colours, grey
// rows, bold cells, the dotted line under odd rows, the empty prompt, the
// number format, and the header refusing column sizing.

#include "controls/OwnerDrawListCtrl.h"

#include <gtest/gtest.h>

#include "platform/gdi/WinUserDraw.h"
#include "tests/platform/controls/ControlsTestSupport.h"

namespace {

using namespace controls_test;

// A parent that lets the list's notifications be reflected to it.
class ListParent : public CWnd {
public:
    BOOL CreateFrame() { return CreateEx(0, nullptr, "list parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr); }
};

class OwnerDrawListCtrlTest : public ControlsTest {
protected:
    // The columns take 80 + 100 + 100 = 280 of the list's 300 pixels. The strip left over at the
    // right is where the underline test looks for its dots, so widening a column would break that
    // test.
    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame());
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &parent, 500));
        list.InsertColumn(0, "代码", LVCFMT_LEFT, 80);
        list.InsertColumn(1, "名称", LVCFMT_CENTER, 100);
        list.InsertColumn(2, "涨幅", LVCFMT_RIGHT, 100);
        DrainQueue();
    }
    // Undone in reverse order: the child list goes before its parent, and both go before the base
    // fixture cleans up.
    void TearDown() override
    {
        list.DestroyWindow();
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }
    ListParent parent;
    COwnerDrawListCtrl list;
};

TEST_F(OwnerDrawListCtrlTest, EmptyListShowsItsPrompt)
{
    ASSERT_TRUE(list.Header().m_hWnd != nullptr) << "the header is the flat one";
    // The list has columns but no rows here, so text-coloured pixels in the band below the header
    // can come only from the prompt. Its wording is not checked.
    const auto shown = Repainted(list.m_hWnd);
    SavePicture(list.m_hWnd, "empty-list.png");
    int text = 0;
    for (int y = 30; y < 80; ++y)
        for (int x = 0; x < 300; ++x)
            text += shown.at(x, y) == ::GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_GT(text, 20);
}

TEST_F(OwnerDrawListCtrlTest, CellsHaveTheirColoursAndOddRowsAreUnderlined)
{
    // Row 0 asks for no decimals, so 2.6 is rounded to 3. The other rows ask for two and show
    // 2.60.
    for (int row = 0; row < 4; ++row) {
        list.InsertItem(row, "600000", RGB(200, 0, 0), RGB(255, 255, 200));
        list.SetItemText(row, 1, "浦发银行");
        list.SetItemFloat(row, 2, 2.6, row == 0 ? 0 : 2);
    }
    EXPECT_EQ(list.GetItemText(0, 2), CString("3"));
    EXPECT_EQ(list.GetItemText(1, 2), CString("2.60"));
    // Cell gives direct access to one cell, whose own colours then replace those given to the row
    // by InsertItem. The changes are made before the first repaint below, so no separate
    // invalidation is needed.
    list.Cell(1, 1)->background = RGB(0, 80, 0);
    list.Cell(1, 1)->text = RGB(255, 255, 255);
    list.Cell(2, 0)->enabled = 0;
    list.Cell(3, 1)->bold = 1;
    const auto shown = Repainted(list.m_hWnd);
    SavePicture(list.m_hWnd, "cell-list.png");
    // Painting must not depend on what an earlier paint left behind, so a second repaint has to
    // match pixel for pixel.
    EXPECT_EQ(Repainted(list.m_hWnd), shown) << "the same picture each time";

    const CRect code0 = list.GetCellRect(0, 0);
    const CRect name1 = list.GetCellRect(1, 1);
    EXPECT_EQ(code0.right, list.GetCellRect(0, 1).left);
    // Sampled near the right edge, because the text in this column is left-aligned and could cover
    // a point at the left.
    EXPECT_EQ(shown.at(code0.right - 3, code0.top + 2), RGB(255, 255, 200));
    EXPECT_GT(shown.Count(RGB(200, 0, 0)), 10) << "row text colour";
    EXPECT_EQ(shown.at(name1.left + 2, name1.top + 2), RGB(0, 80, 0));
    const CRect code2 = list.GetCellRect(2, 0);
    int grey = 0;
    for (int y = code2.top; y < code2.bottom; ++y)
        for (int x = code2.left; x < code2.right; ++x)
            grey += shown.at(x, y) == ::GetSysColor(COLOR_GRAYTEXT);
    EXPECT_GT(grey, 5) << "a greyed row";
    // The dotted line lies one pixel below odd rows only; the next row's cells
    // cover it, so it shows right of the last column.
    int dots1 = 0, dots0 = 0;
    // Rows count from 0, so row 1 is odd and row 0 is even. The line is dotted, hence a minimum of
    // 5 hits in 20 pixels instead of a full count.
    for (int x = 280; x < 300; ++x) {
        dots1 += shown.at(x, list.GetCellRect(1, 0).bottom + 1) == RGB(0x0A, 0, 0xFF);
        dots0 += shown.at(x, list.GetCellRect(0, 0).bottom + 1) == RGB(0x0A, 0, 0xFF);
    }
    EXPECT_GE(dots1, 5);
    EXPECT_EQ(dots0, 0);

    list.DeleteAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(OwnerDrawListCtrlTest, LockedHeaderRefusesSizingAndPaintsFlatBlueCaptions)
{
    CWexHeaderCtrl& header = list.Header();
    EXPECT_TRUE(header.IsLocked());
    // The header reports the start of a column drag to its parent, the list. Answering TRUE to
    // this notification is what stops the drag, so the test sends it by hand and checks the
    // answer.
    NMHEADERA track{{header.m_hWnd, static_cast<UINT_PTR>(header.GetDlgCtrlID()), HDN_BEGINTRACKA}, 0, 0, nullptr};
    EXPECT_EQ(list.SendMessage(WM_NOTIFY, track.hdr.idFrom, reinterpret_cast<LPARAM>(&track)), TRUE);
    const auto shown = Repainted(header.m_hWnd);
    SavePicture(header.m_hWnd, "flat-header.png");
    EXPECT_GT(shown.Count(RGB(0, 0, 255)), 10) << "blue captions";
    // The first column is 80 wide, so x = 79 is its last pixel, where a separator would show.
    EXPECT_EQ(shown.at(79, 8), ::GetSysColor(COLOR_BTNFACE)) << "no separators while locked";
}

}  // namespace
