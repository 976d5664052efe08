/*
 * Drives a CGridCtrl with direct calls and with the mouse and key messages a user would cause,
 * then checks its cells, notices, geometry and painted pixels. The fixture puts the grid in a
 * frame window, fills it with a small parameter table and hooks the parent's notify handler, which
 * logs the grid's notices and chooses the answer to an ended edit. Cell editing runs from a double
 * click or a typed character through the grid's editor factory to a child window, whose closing
 * key stores or drops the text and places the focus cell. The closing test repeats an edit inside
 * a modal dialog, where Enter also has a default button to go to.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "platform/controls/Dialog.h"
#include "platform/controls/GridCtrl.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Window.h"
#include "tests/platform/controls/ControlsTestSupport.h"

using namespace controls_test;
using tidemark::testing::PixelGrid;

namespace {

constexpr int kGridId = 1025;
constexpr int kParams = 8;
// Indexed by column, so the number of entries has to match the six columns SetupParamTable makes;
// the empty one stands above the numbering column.
const char* const kTitles[] = {"", "参数名", "最小", "最大", "当前值", "步长"};
constexpr UINT kNumberFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

// The values are copied out of the notification, so a test can still read them after the handler
// has returned.
struct GridNotice {
    UINT code;
    int row;
    int col;
};

// A grid that records the editors it makes (the seam a subclass uses to
// put an edit of its own over the cell).
class CRecordingGrid : public CGridCtrl {
public:
    struct EditorMade {
        int row;
        int col;
        CString text;
        UINT firstChar;
    };
    std::vector<EditorMade> editors;

protected:
    // The call is noted before the base class makes the editor, so an entry appears whatever the
    // base returns; the tests read firstChar here to tell a mouse start from a typed one.
    CWnd* CreateInPlaceEditor(const CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nCol, const CString& strText,
                              UINT nFirstChar) override
    {
        editors.push_back({nRow, nCol, strText, nFirstChar});
        return CGridCtrl::CreateInPlaceEditor(rect, dwStyle, nID, nRow, nCol, strText, nFirstChar);
    }
};

class GridCtrlTest : public ControlsTest {
protected:
    CRecorderWnd parent;
    CRecordingGrid grid;
    std::vector<GridNotice> notices;
    // What the parent returns for GVN_ENDLABELEDIT: 0 lets the new text stand, and a test sets -1
    // to refuse it.
    LRESULT endAnswer = 0;

    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame(520, 300));
        parent.onNotify = [this](NMHDR* header) -> LRESULT {
            // Notices from other windows get 0 and are not logged. The cast below relies on this
            // test, since NM_GRIDVIEW is the layout of the grid's own notices.
            if (header->hwndFrom != grid.m_hWnd)
                return 0;
            auto* nm = reinterpret_cast<NM_GRIDVIEW*>(header);
            notices.push_back({header->code, nm->iRow, nm->iColumn});
            return header->code == GVN_ENDLABELEDIT ? endAnswer : 0;
        };
        ASSERT_TRUE(grid.Create(CRect(10, 10, 500, 200), &parent, kGridId));
        SetupParamTable();
        // Building the table may itself send notices; dropping them here lets the tests count from
        // zero.
        notices.clear();
    }
    void TearDown() override
    {
        // The handler captures this fixture and logs into it, so it is unhooked before the windows
        // go and notices sent during their destruction are not recorded.
        parent.onNotify = nullptr;
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }

    // The parameter table as the formula editor sets it up: a heading row,
    // a numbering column, every cell with its text and format, sized to
    // its contents, the heading row as high as the text "a".
    void SetupParamTable()
    {
        // The counts include the fixed cells: kParams + 1 is 9, one heading row and eight
        // parameter rows.
        ASSERT_TRUE(grid.SetRowCount(kParams + 1));
        ASSERT_TRUE(grid.SetColumnCount(6));
        ASSERT_TRUE(grid.SetFixedRowCount(1));
        ASSERT_TRUE(grid.SetFixedColumnCount(1));
        for (int row = 0; row <= kParams; ++row)
            for (int col = 0; col < 6; ++col) {
                GV_ITEM item;
                // The mask names the fields SetItem is to take. Ordinary cells leave strText
                // empty, so they are written with an empty text and the number format.
                item.mask = GVIF_TEXT | GVIF_FORMAT;
                item.row = row;
                item.col = col;
                // The heading row is tested before the numbering column, so the corner cell (0, 0)
                // gets the empty title and the heading format instead of the number 0.
                if (row == 0) {
                    item.nFormat = DT_WORDBREAK;
                    item.strText = kTitles[col];
                } else if (col == 0) {
                    item.nFormat = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
                    item.strText.Format("%d", row);
                } else {
                    item.nFormat = kNumberFormat;
                }
                // A failed ASSERT returns from this helper alone, and SetUp goes on; gtest still
                // skips the test body because a fatal failure was recorded.
                ASSERT_TRUE(grid.SetItem(&item));
            }
        // Sizing has to follow the filling, as it measures the texts, and has to precede
        // SetRowHeight below, which replaces the height found for the heading row.
        grid.AutoSize();
        CDC* dc = grid.GetDC();
        // The text is measured in the grid's own font, so that font is selected first; the old one
        // goes back before the DC is released.
        HGDIOBJ old = ::SelectObject(dc->GetSafeHdc(), grid.GetFontHandle());
        SIZE a{};
        ::GetTextExtentPoint32A(dc->GetSafeHdc(), "a", 1, &a);
        ::SelectObject(dc->GetSafeHdc(), old);
        grid.ReleaseDC(dc);
        grid.SetRowHeight(0, a.cy);
        headingHeight = a.cy;
    }

    // The point is in the grid's client coordinates, which is what the lParam of the mouse
    // messages carries.
    CPoint Centre(int row, int col)
    {
        CRect rect;
        grid.GetCellRect(row, col, &rect);
        return rect.CenterPoint();
    }
    // The editor over the cell, once a double click opened it.
    HWND OpenEditor(int row, int col)
    {
        const CPoint at = Centre(row, col);
        // The messages are sent, not posted, so the grid has handled them on return and the focus
        // can be read at once. The first press also makes this the focus cell, wherever the
        // previous edit left it.
        grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        grid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        grid.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        HWND editor = ::GetFocus();
        // The editor is recognised as a focused direct child of the grid. If the focus is on the
        // grid itself or elsewhere the result is null, which is how a refused edit shows.
        return editor != grid.m_hWnd && ::GetParent(editor) == grid.m_hWnd ? editor : nullptr;
    }
    // One value serves for both the key and the character message. That holds for Enter (13), Tab
    // (9) and Escape (27), whose virtual key codes equal their control characters, but not for the
    // arrow keys.
    void Press(HWND editor, UINT key)
    {
        ::SendMessageA(editor, WM_KEYDOWN, key, 0);
        ::SendMessageA(editor, WM_CHAR, key, 0);
        ::SendMessageA(editor, WM_KEYUP, key, 0);
        DrainQueue();  // the editor closes itself
    }
    int Count(UINT code) const
    {
        int n = 0;
        for (const GridNotice& notice : notices)
            n += notice.code == code ? 1 : 0;
        return n;
    }

    int headingHeight = 0;
};

TEST_F(GridCtrlTest, ShapeAndFailuresLeaveTheGridAsItWas)
{
    EXPECT_EQ(grid.GetRowCount(), kParams + 1);
    EXPECT_EQ(grid.GetColumnCount(), 6);
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    EXPECT_EQ(grid.GetFixedColumnCount(), 1);
    EXPECT_EQ(grid.GetItemText(0, 1), "参数名");
    EXPECT_EQ(grid.GetItemText(3, 0), "3");
    EXPECT_EQ(grid.GetItemFormat(2, 4), kNumberFormat);
    EXPECT_EQ(grid.GetRowHeight(0), headingHeight);

    // A count the grid cannot take changes nothing.
    EXPECT_FALSE(grid.SetRowCount(-1));
    EXPECT_FALSE(grid.SetColumnCount(-5));
    EXPECT_EQ(grid.GetRowCount(), kParams + 1);
    EXPECT_EQ(grid.GetItemText(0, 5), "步长");
    // Valid rows run from 0 to kParams, so kParams + 1 is the first one outside; likewise column 6
    // below is one past the last.
    EXPECT_FALSE(grid.SetItemText(kParams + 1, 1, "越界")) << "a cell outside the grid is refused";
    EXPECT_FALSE(grid.IsValid(0, 6));

    // Rows in and out; the non-fixed rows go, the headings stay.
    EXPECT_EQ(grid.InsertRow("新", 2), 2);
    // The inserted text lands in column 0. The numbers are plain texts and are not renumbered, so
    // the old row 2 still reads "2" at row 3.
    EXPECT_EQ(grid.GetItemText(2, 0), "新");
    EXPECT_EQ(grid.GetItemText(3, 0), "2") << "the rows below moved down";
    EXPECT_TRUE(grid.DeleteRow(2));
    EXPECT_EQ(grid.GetItemText(2, 0), "2");
    EXPECT_TRUE(grid.DeleteNonFixedRows());
    EXPECT_EQ(grid.GetRowCount(), 1);
    EXPECT_EQ(grid.GetItemText(0, 2), "最小");
}

TEST_F(GridCtrlTest, ItemsCarryTextDataStateAndColours)
{
    GV_ITEM item;
    item.mask = GVIF_TEXT | GVIF_PARAM | GVIF_BKCLR | GVIF_FGCLR | GVIF_STATE;
    item.row = 2;
    item.col = 1;
    item.strText = "N";
    item.lParam = 4711;
    item.crBkClr = RGB(255, 255, 0);
    item.crFgClr = RGB(255, 0, 0);
    item.nState = GVIS_READONLY;
    ASSERT_TRUE(grid.SetItem(&item));
    GV_ITEM back;
    // GVIF_FORMAT is asked for here although the SetItem above left it out, so the format read
    // back must be the one SetupParamTable stored.
    back.mask = GVIF_TEXT | GVIF_PARAM | GVIF_BKCLR | GVIF_FGCLR | GVIF_STATE | GVIF_FORMAT;
    back.row = 2;
    back.col = 1;
    ASSERT_TRUE(grid.GetItem(&back));
    EXPECT_EQ(back.strText, "N");
    EXPECT_EQ(back.lParam, 4711);
    EXPECT_EQ(back.crBkClr, RGB(255, 255, 0));
    EXPECT_EQ(back.crFgClr, RGB(255, 0, 0));
    EXPECT_TRUE(back.nState & GVIS_READONLY);
    EXPECT_EQ(back.nFormat, kNumberFormat) << "fields not asked for are left as they were";
    EXPECT_TRUE(grid.GetItemState(0, 3) & GVIS_FIXED);
    EXPECT_FALSE(grid.IsCellEditable(2, 1)) << "read-only";
    EXPECT_FALSE(grid.IsCellEditable(0, 1)) << "fixed";
    EXPECT_TRUE(grid.IsCellEditable(2, 2));
    EXPECT_EQ(OpenEditor(2, 1), nullptr) << "a read-only cell opens no editor";
}

TEST_F(GridCtrlTest, AutoSizeFitsColumnsAndRowsToTheirTexts)
{
    grid.SetItemText(3, 1, "一个很长的参数名称");
    grid.AutoSizeColumn(1);
    CDC* dc = grid.GetDC();
    HGDIOBJ old = ::SelectObject(dc->GetSafeHdc(), grid.GetFontHandle());
    SIZE text{};
    // The ANSI measuring call takes its length in bytes, which is what size() gives; a count of
    // characters would measure just part of this Chinese text.
    const std::string longest = "一个很长的参数名称";
    ::GetTextExtentPoint32A(dc->GetSafeHdc(), longest.c_str(), static_cast<int>(longest.size()), &text);
    ::SelectObject(dc->GetSafeHdc(), old);
    grid.ReleaseDC(dc);
    EXPECT_GE(grid.GetColumnWidth(1), text.cx) << "the widest text fits";
    // The lower bound shows that nothing is cut off; the 12 pixels of slack leave room for margins
    // yet fail a column that is far too wide.
    EXPECT_LE(grid.GetColumnWidth(1), text.cx + 12);
    grid.AutoSizeRow(3);
    EXPECT_GE(grid.GetRowHeight(3), text.cy);
    EXPECT_GE(grid.GetColumnWidth(0), 8) << "the numbering column holds its numbers";
}

TEST_F(GridCtrlTest, ACellIsEditedInPlaceAndTheEndingKeyMovesTheFocus)
{
    HWND editor = OpenEditor(2, 4);
    ASSERT_NE(editor, nullptr) << "a double click opens the editor over the cell";
    ASSERT_EQ(grid.editors.size(), 1u);
    // An edit begun with the mouse passes VK_LBUTTON as its first character, while one begun by
    // typing passes the character itself, as with 'M' further down.
    EXPECT_EQ(grid.editors[0].firstChar, static_cast<UINT>(VK_LBUTTON));
    EXPECT_EQ(Count(GVN_BEGINLABELEDIT), 1);
    CRect cell;
    grid.GetCellRect(2, 4, &cell);
    CRect where;
    ::GetWindowRect(editor, &where);
    // GetWindowRect answers in screen coordinates and GetCellRect in the grid's client
    // coordinates, so one has to be converted before the corners can be compared.
    grid.ScreenToClient(&where);
    EXPECT_EQ(where.TopLeft(), cell.TopLeft()) << "over the cell";
    ::SetWindowTextA(editor, "12.5");
    Press(editor, VK_RETURN);
    EXPECT_FALSE(::IsWindow(editor)) << "the editor closed itself";
    EXPECT_EQ(grid.GetItemText(2, 4), "12.5");
    EXPECT_TRUE(grid.GetItemState(2, 4) & GVIS_MODIFIED);
    ASSERT_EQ(Count(GVN_ENDLABELEDIT), 1);
    // The ASSERT above guarantees one such notice, so the iterator can be used without a test
    // against end().
    const auto ended = std::find_if(notices.begin(), notices.end(), [](const GridNotice& n) { return n.code == GVN_ENDLABELEDIT; });
    EXPECT_EQ(ended->row, 2);
    EXPECT_EQ(ended->col, 4);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 4)) << "Enter goes down a row";

    // Tab goes right; Escape puts the old text back and stays.
    editor = OpenEditor(3, 2);
    ASSERT_NE(editor, nullptr);
    ::SetWindowTextA(editor, "0");
    Press(editor, VK_TAB);
    EXPECT_EQ(grid.GetItemText(3, 2), "0");
    EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 3));
    // Tab left the focus cell at (3, 3); the click inside OpenEditor brings it back to (3, 2),
    // where Escape then has to leave it.
    editor = OpenEditor(3, 2);
    ASSERT_NE(editor, nullptr);
    ::SetWindowTextA(editor, "丢弃");
    Press(editor, VK_ESCAPE);
    EXPECT_EQ(grid.GetItemText(3, 2), "0");
    EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 2));

    // An arrow ends an edit opened from the keyboard, and moves.
    grid.SetFocus();
    grid.SetFocusCell(4, 1);
    grid.SendMessage(WM_CHAR, 'M', 0);
    editor = ::GetFocus();
    ASSERT_NE(editor, grid.m_hWnd);
    EXPECT_EQ(grid.editors.back().firstChar, static_cast<UINT>('M'));
    char typed[16] = {};
    ::GetWindowTextA(editor, typed, sizeof typed);
    EXPECT_STREQ(typed, "M") << "the typed character replaces the text";
    ::SendMessageA(editor, WM_CHAR, 'A', 0);
    ::SendMessageA(editor, WM_KEYDOWN, VK_UP, 0);
    // The arrow was sent by hand because Press would also send it as WM_CHAR, and VK_UP is 0x26,
    // the code of '&', which an edit takes as text.
    DrainQueue();
    EXPECT_EQ(grid.GetItemText(4, 1), "MA");
    EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 1));

    // The parent may refuse the text.
    endAnswer = -1;
    editor = OpenEditor(5, 3);
    ASSERT_NE(editor, nullptr);
    ::SetWindowTextA(editor, "99");
    Press(editor, VK_RETURN);
    // SetupParamTable left this cell empty, so an empty text shows that "99" was dropped.
    EXPECT_EQ(grid.GetItemText(5, 3), "") << "refused by the parent";
}

TEST_F(GridCtrlTest, TheEditorGrowsWithItsTextWithinTheGrid)
{
    HWND editor = OpenEditor(1, 5);
    ASSERT_NE(editor, nullptr);
    CRect before;
    ::GetWindowRect(editor, &before);
    // Forty digits are far wider than a column sized to a two-character title, so the editor has
    // to grow; column 5 is the last one, which makes the grid's right edge matter.
    for (char c : std::string("0123456789012345678901234567890123456789"))
        ::SendMessageA(editor, WM_CHAR, static_cast<WPARAM>(c), 0);
    CRect after;
    ::GetWindowRect(editor, &after);
    CRect client;
    grid.GetClientRect(&client);
    grid.ClientToScreen(&client);
    EXPECT_GT(after.Width(), before.Width()) << "it widened";
    EXPECT_LE(after.right, client.right) << "not past the grid";
    Press(editor, VK_RETURN);
}

TEST_F(GridCtrlTest, SelectionFollowsTheMouseAndTheKeys)
{
    grid.SetFocus();
    const CPoint from = Centre(2, 2);
    const CPoint to = Centre(4, 3);
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    // MK_LBUTTON in the move marks it as a drag. From (2, 2) to (4, 3) it covers rows 2 to 4 and
    // columns 2 to 3, so 3 * 2 = 6 cells.
    grid.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    grid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    EXPECT_EQ(grid.GetSelectedCellRange(), CCellRange(2, 2, 4, 3));
    EXPECT_EQ(grid.GetSelectedCount(), 6);
    EXPECT_TRUE(grid.GetItemState(3, 3) & GVIS_SELECTED);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(4, 3));
    EXPECT_GT(Count(GVN_SELCHANGED), 0);
    EXPECT_EQ(Count(NM_CLICK), 1);

    grid.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(4, 4));
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    grid.SendMessage(WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 4));
    // The focus starts in column 4: three presses take it to column 1, and the fourth has to be
    // stopped by fixed column 0.
    grid.SendMessage(WM_KEYDOWN, VK_LEFT, 0);
    grid.SendMessage(WM_KEYDOWN, VK_LEFT, 0);
    grid.SendMessage(WM_KEYDOWN, VK_LEFT, 0);
    grid.SendMessage(WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 1)) << "the focus stays off the fixed column";

    // A heading selects its column.
    const CPoint heading = Centre(0, 3);
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(heading.x, heading.y));
    // The range starts at row 1, so the heading that was clicked is not part of the selection.
    EXPECT_EQ(grid.GetSelectedCellRange(), CCellRange(1, 3, kParams, 3));
}

TEST_F(GridCtrlTest, RowsSortByTextOrByValueWithTheirCells)
{
    const char* names[] = {"N", "M1", "P", "A"};
    for (int i = 0; i < 4; ++i) {
        grid.SetItemText(i + 1, 1, names[i]);
        grid.SetItemText(i + 1, 2, std::to_string(i).c_str());
        // Rows 1 to 4 get the data 10, 9, 8 and 7, the reverse of column 2, so a sort by value is
        // distinguishable from one by the texts.
        grid.SetItemData(i + 1, 3, 10 - i);
    }
    ASSERT_TRUE(grid.SortTextItems(1, TRUE));
    // Empty names come first, then "A" "M1" "N" "P".
    EXPECT_EQ(grid.GetItemText(kParams, 1), "P");
    // Of the eight rows four have no name and fill rows 1 to 4, so "A" is at row 5, which is
    // kParams - 3. It came from row 4, hence the "3" and the number "4" checked next.
    EXPECT_EQ(grid.GetItemText(kParams - 3, 1), "A");
    EXPECT_EQ(grid.GetItemText(kParams - 3, 2), "3") << "the row's other cells moved with it";
    EXPECT_EQ(grid.GetItemText(kParams - 3, 0), "4") << "the whole row moved, its number too";
    EXPECT_EQ(grid.GetSortColumn(), 1);

    // The comparison receives the item data of column 3. FALSE sorts downwards, so the row holding
    // 10, named "N", comes first.
    ASSERT_TRUE(grid.SortItems([](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(a - b); }, 3, FALSE));
    EXPECT_EQ(grid.GetItemData(1, 3), 10);
    EXPECT_EQ(grid.GetItemText(1, 1), "N");
    EXPECT_EQ(grid.GetItemText(0, 1), "参数名") << "headings never sort";
}

TEST_F(GridCtrlTest, ScrollingKeepsTheFixedCellsAndBringsCellsIntoView)
{
    ASSERT_TRUE(grid.SetRowCount(101));
    for (int row = 1; row <= 100; ++row)
        grid.SetItemText(row, 0, std::to_string(row).c_str());
    CRect client;
    grid.GetClientRect(&client);
    EXPECT_FALSE(grid.IsCellVisible(80, 1));
    grid.EnsureVisible(80, 1);
    EXPECT_TRUE(grid.IsCellVisible(80, 1));
    CRect heading;
    grid.GetCellRect(0, 1, &heading);
    EXPECT_EQ(heading.top, 0) << "the heading row stays at the top";
    CRect row80;
    grid.GetCellRect(80, 1, &row80);
    EXPECT_LE(row80.bottom, client.bottom);
    // A row that starts above the heading's lower edge would be partly covered by it, so being
    // inside the client area is not enough.
    EXPECT_GT(row80.top, heading.bottom - 1);
    // The hit test has to undo the scroll offset that GetCellRect applied, so the two must agree
    // while the grid is scrolled.
    EXPECT_EQ(grid.GetCellFromPt(row80.CenterPoint()), CCellID(80, 1));
    grid.SendMessage(WM_VSCROLL, SB_TOP, 0);
    EXPECT_TRUE(grid.IsCellVisible(1, 1));
}

TEST_F(GridCtrlTest, WhatAPersonSeesOfAGridWithAnEditedCell)
{
    grid.SetItemText(1, 1, "N");
    grid.SetItemText(1, 2, "1");
    grid.SetItemText(1, 3, "100");
    grid.SetItemText(1, 4, "12");
    grid.SetItemText(1, 5, "1");
    HWND editor = OpenEditor(2, 1);
    ASSERT_NE(editor, nullptr);
    ::SetWindowTextA(editor, "M");
    Press(editor, VK_RETURN);
    grid.SetFocus();
    const std::string path = SavePicture(grid.m_hWnd, "grid_edited.png");
    std::cout << "grid picture: " << path << "\n";
    const PixelGrid picture = Repainted(grid.m_hWnd);
    // Counts the pixels that differ from one near the cell's top left corner, taken as the
    // background. The rectangle is shrunk by 2 first, so that grid lines and the focus frame do
    // not count as text.
    auto ink = [&](int row, int col) {
        CRect rect;
        grid.GetCellRect(row, col, &rect);
        rect.DeflateRect(2, 2);
        int n = 0;
        const COLORREF back = picture.at(rect.left + 1, rect.top + 1);
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                n += picture.at(x, y) != back ? 1 : 0;
        return n;
    };
    CRect title;
    grid.GetCellRect(0, 2, &title);
    EXPECT_EQ(picture.at(title.left + 2, title.top + 1), ::GetSysColor(COLOR_BTNFACE)) << "the heading row is a button face";
    EXPECT_GT(ink(0, 2), 10) << "\"最小\" is written in it";
    EXPECT_GT(ink(2, 1), 5) << "the edited cell shows its new text";
    CRect empty;
    grid.GetCellRect(4, 3, &empty);
    EXPECT_EQ(picture.at(empty.CenterPoint().x, empty.CenterPoint().y), ::GetSysColor(COLOR_WINDOW)) << "an empty cell";
    EXPECT_EQ(picture.at(empty.right - 1, empty.CenterPoint().y), RGB(192, 192, 192)) << "the grid line at its right";
    CRect focus;
    grid.GetCellRect(3, 1, &focus);
    // Enter ended the edit at (2, 1) and moved the focus cell down, so the frame is expected at
    // (3, 1).
    EXPECT_EQ(picture.at(focus.left, focus.CenterPoint().y), RGB(0, 0, 0)) << "the focus cell's frame, below the edited one";
}

// The grid in a dialog, as the formula editor has it: the keys that end an
// edit belong to the edit, not to the dialog (Enter is no OK).
constexpr UINT kGridDialog = 30950;
// Static 7021 merely marks the place for the grid. Buttons 1 and 2 are IDOK and IDCANCEL, and the
// first is the default button, which an Enter reaching the dialog would press.
const char* const kGridDialogTemplate = R"(
DIALOG 30950 0 0 240 140
CAPTION "参数"
FONT 9 "宋体"
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CONTROL Static 7021 "" 5 5 230 100
CONTROL Button 1 "确定" 120 115 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL Button 2 "取消" 180 115 50 14 WS_TABSTOP
)";

class CGridDialog : public CDialog {
public:
    CGridDialog() : CDialog(kGridDialog) {}
    CGridCtrl grid;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        CRect place;
        // The placeholder's rectangle comes in screen coordinates and has to be turned into the
        // dialog's client coordinates before the grid is created there.
        GetDlgItem(7021)->GetWindowRect(&place);
        ScreenToClient(&place);
        grid.Create(place, this, kGridId, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
        grid.SetRowCount(4);
        grid.SetColumnCount(3);
        grid.SetFixedRowCount(1);
        grid.SetFixedColumnCount(1);
        return TRUE;
    }
};

TEST_F(GridCtrlTest, EnterInTheEditorOfAGridInADialogEndsTheEditNotTheDialog)
{
    UseTemplate(kGridDialogTemplate);
    CGridDialog dialog;
    std::string stored;
    tidemark::testing::OnNextDialog([&](tidemark::testing::DialogDriver& d) {
        CRect cell;
        dialog.grid.GetCellRect(1, 1, &cell);
        const CPoint at = cell.CenterPoint();
        dialog.grid.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        HWND editor = ::GetFocus();
        ::SetWindowTextA(editor, "5");
        d.Key(VK_RETURN);
        // The cell is read in a follow-up step, not straight after the key, and that step ends the
        // dialog with IDCANCEL. A result of IDOK would therefore mean that Enter had reached the
        // default button.
        d.Then([&](tidemark::testing::DialogDriver& after) {
            stored = dialog.grid.GetItemText(1, 1).GetString();
            after.End(IDCANCEL);
        });
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << "Enter did not end the dialog: the script did";
    EXPECT_EQ(stored, "5");
}

}  // namespace
