// In-place editing: the editor over a cell, its end, and the owner's notice.

#include <gtest/gtest.h>

#include <vector>

#include "GridTestSupport.h"
#include "grid/control/QKGridCtrl.h"
#include "platform/controls/GridCtrl.h"
#include "platform/controls/Menu.h"
#include "platform/frame/FrameDefs.h"
#include "platform/testing/Window.h"
#include "platform/window/Clipboard.h"
#include "tests/support/MessageLoop.h"

namespace tt = tidemark::testing;

namespace {

// A grid that edits the cell a key or click starts on.
class EditGrid : public CQKGridCtrl {
public:
    // Three data rows below the header and two data columns. The grid is a member of the fixture,
    // so it must not delete itself with its window.
    EditGrid() : CQKGridCtrl(4, 3, 1, 1) { m_deleteOnDestroy = 0; }
    // Puts an editor over the cell, filled with the cell's text, and passes on the character that
    // started the edit. A cell that is not editable or has no rectangle gets no editor, so the
    // focus stays on the grid. Tests reach this by typing or call it directly with a key code.
    void OnEditCell(int row, int column, UINT character) override
    {
        CRect rect;
        if (IsCellEditable(row, column) && GetCellRect(row, column, &rect))
            CreateInPlaceEditor(rect, 0, row, column, GetItemText(row, column), character);
    }
};

// The grid's parent, keeping the notices it gets.
class NoticeHost : public grid_test::HostWnd {
public:
    // Stores a copy, because the sender's structure need not outlive the call. The cast relies on
    // the grid being the one child that sends notices here.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        const auto* notice = reinterpret_cast<const GridNotify*>(lParam);
        notices.push_back(*notice);
        return TRUE;
    }
    std::vector<GridNotify> notices;
};

class GridEditingTest : public ::testing::Test {
protected:
    // GGF_EDITABLE lets the editor open and GGF_NOTIFY lets the host hear of a change. Setting the
    // text from code does not mark the grid as modified, which the Escape test relies on. The
    // focus cell and the keyboard focus are both needed, as typing goes to the focus cell.
    void SetUp() override
    {
        ASSERT_TRUE(m_host.CreateHost(300, 200));
        ASSERT_NE(m_grid.Create(CRect(0, 0, 300, 200), &m_host, 0, WS_CHILD | WS_VISIBLE), 0u);
        m_grid.SetGridFlags(m_grid.GetGridFlags() | GGF_EDITABLE | GGF_NOTIFY);
        m_grid.SetItemText(1, 1, "old");
        m_grid.SetFocusCell(1, 1);
        m_grid.SetFocus();
        tt::DrainMessages();
    }
    void TearDown() override
    {
        m_grid.DestroyWindow();
        m_host.DestroyWindow();
        testing_support::DrainQueue();
    }
    std::string Text(int row, int column) { return m_grid.GetItemText(row, column).GetString(); }

    NoticeHost m_host;
    EditGrid m_grid;
};

// The 7 both opens the editor and replaces its content, so Enter stores 7 and not old7. The stored
// change sets the modified flag and sends exactly one notice.
TEST_F(GridEditingTest, TypedCharacterReplacesTheTextAndEnterStoresIt)
{
    tt::TypeText(m_grid.m_hWnd, "7");
    tt::DrainMessages();
    HWND editor = ::GetFocus();
    ASSERT_NE(editor, m_grid.m_hWnd) << "the editor has the focus";
    tt::Key(m_grid.m_hWnd, VK_RETURN);
    tt::DrainMessages();
    EXPECT_EQ(Text(1, 1), "7");
    EXPECT_TRUE(m_grid.GetGridFlags() & GGF_MODIFIED);
    ASSERT_EQ(m_host.notices.size(), 1u);
    // The code field of a notification header is unsigned, so it is cast back to compare with a
    // negative number.
    EXPECT_EQ(static_cast<int>(m_host.notices[0].hdr.code), -106);
    EXPECT_EQ(m_host.notices[0].row, 1);
    EXPECT_EQ(m_host.notices[0].column, 1);
}

// Opened as if by a mouse click. Escape must drop xyz and leave the modified flag clear.
TEST_F(GridEditingTest, EscapeKeepsTheOldText)
{
    m_grid.OnEditCell(1, 1, VK_LBUTTON);
    tt::DrainMessages();
    tt::TypeText(m_grid.m_hWnd, "xyz");
    tt::Key(m_grid.m_hWnd, VK_ESCAPE);
    tt::DrainMessages();
    EXPECT_EQ(Text(1, 1), "old");
    EXPECT_FALSE(m_grid.GetGridFlags() & GGF_MODIFIED);
}

TEST_F(GridEditingTest, ArrowEndsTheEditAndEditsTheNextCell)
{
    m_grid.OnEditCell(1, 1, VK_RETURN);
    tt::DrainMessages();
    tt::Key(m_grid.m_hWnd, VK_DOWN);
    tt::DrainMessages();
    EXPECT_EQ(m_grid.GetFocusCell(), (GridCellID{2, 1}));
    EXPECT_NE(::GetFocus(), m_grid.m_hWnd) << "a new editor over the next cell";
    // Closes the second editor before the windows are torn down.
    tt::Key(m_grid.m_hWnd, VK_ESCAPE);
    tt::DrainMessages();
}

TEST_F(GridEditingTest, ReadOnlyCellIsNotEdited)
{
    m_grid.SetItemState(1, 1, GCS_READONLY);
    tt::TypeText(m_grid.m_hWnd, "7");
    tt::DrainMessages();
    EXPECT_EQ(::GetFocus(), m_grid.m_hWnd);
    EXPECT_EQ(Text(1, 1), "old");
}

// A popup the grid owns shows the edit items enabled only as they can act.
TEST_F(GridEditingTest, EditItemsOfTheGridsPopupFollowWhatTheyCanDo)
{
    // With text on the clipboard, a greyed Paste item comes from the grid's own state and not from
    // an empty clipboard.
    ASSERT_TRUE(tidemark::window::SetClipboardText("600000", m_grid.m_hWnd));
    // Builds a new popup for each call, so greying from an earlier call cannot carry over. Items
    // start enabled, and the grid greys them while handling WM_INITMENUPOPUP. The results are in
    // the order copy, cut, paste, select all.
    const auto states = [&] {
        CMenu popup;
        popup.CreatePopupMenu();
        for (UINT id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL})
            popup.AppendMenu(MF_STRING, id, "item");
        m_grid.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup.m_hMenu), 0);
        std::vector<bool> enabled;
        for (UINT id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL})
            enabled.push_back((popup.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) == 0);
        popup.DestroyMenu();
        return enabled;
    };
    m_grid.SetGridFlags(m_grid.GetGridFlags() | GGF_SELECTION);
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true})) << "editable, focus on a writable cell";

    m_grid.SetItemState(1, 1, GCS_READONLY);
    EXPECT_EQ(states(), (std::vector<bool>{true, true, false, true})) << "nothing is pasted into a read-only cell";

    m_grid.SetGridFlags(m_grid.GetGridFlags() & ~(GGF_EDITABLE | GGF_SELECTION));
    EXPECT_EQ(states(), (std::vector<bool>{true, false, false, false})) << "a grid that is not edited only copies";

    // Without a focus cell, and with the selection flag already cleared, even Copy has nothing to
    // act on.
    m_grid.SetFocusCell(-1, -1);
    EXPECT_EQ(states()[0], false) << "nothing to copy";
}

}  // namespace
