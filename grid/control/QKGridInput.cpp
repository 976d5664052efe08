// CQKGridCtrl: focus, selection, mouse, keys, timers and the edit commands.

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/StockInfo.h"
#include "grid/control/PYMDragWnd.h"
#include "grid/control/QKGridCtrl.h"
#include "platform/controls/GridCtrl.h"
#include "controls/InPlaceEdit.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/WinControls.h"
#include "platform/frame/MDIFrameWnd.h"
#include "platform/window/WinApp.h"
#include "platform/controls/Menu.h"
#include "platform/window/Clipboard.h"

namespace {

// Turns mouse, key, timer and menu input into changes of the focus cell, the selection and the
// cell text. A selected cell is recorded twice, as GCS_SELECTED in the cell and as an entry in
// m_selectedCells, and SelectCell changes both together; the entry's key holds the column in the
// high word and the row in the low, so row 3, column 2 is 0x00020003. m_mouseMode carries the
// mouse state: hovering finds a divider, a press starts sizing, selecting, dragging or editing,
// and the release finishes it and resets the mode. Auto-scroll and the in-place editor move the
// focus through OnKeyDown, so the rules for keys hold for them too.
DWORD CellKey(int row, int col) { return (static_cast<DWORD>(col) << 16) | (static_cast<DWORD>(row) & 0xFFFF); }

// The high bit of the key state means the key is down; the low bit is only the toggle state.
bool ControlHeld() { return (::GetKeyState(VK_CONTROL) & 0x8000) != 0; }
bool ShiftHeld() { return (::GetKeyState(VK_SHIFT) & 0x8000) != 0; }

// Puts UTF-8 text on the clipboard as GBK CF_TEXT, zero-terminated.
bool PutTextOnClipboard(HWND owner, const CString& text)
{
    const std::string gbk = Utf8ToGbk(text.GetString());
    // The clipboard needs movable global memory. The extra byte holds the closing zero.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, gbk.size() + 1);
    if (!memory)
        return false;
    auto* bytes = static_cast<char*>(::GlobalLock(memory));
    std::memcpy(bytes, gbk.c_str(), gbk.size() + 1);
    ::GlobalUnlock(memory);
    // The block is still ours until SetClipboardData succeeds, so each failure path has to free
    // it.
    if (!::OpenClipboard(owner)) {
        ::GlobalFree(memory);
        return false;
    }
    ::EmptyClipboard();
    const bool ok = ::SetClipboardData(CF_TEXT, memory) != nullptr;
    ::CloseClipboard();
    // After a successful call the system owns the block, and freeing it here would damage the
    // clipboard.
    if (!ok)
        ::GlobalFree(memory);
    return ok;
}

}  // namespace

// ---- Focus and selection ----

void CQKGridCtrl::SetFocusCell(int row, int column)
{
    const GridCellID old = m_focusCell;
    // An invalid position clears the focus instead of being ignored. The call neither scrolls nor
    // selects; callers do that themselves.
    m_focusCell = IsValid(row, column) ? GridCellID{row, column} : GridCellID{};
    if (old != m_focusCell) {
        InvalidateCellRect(old);
        InvalidateCellRect(m_focusCell);
    }
}

// Sets or clears both records of the selection but does not repaint, so callers redraw the row or
// the grid afterwards.
void CQKGridCtrl::SelectCell(int row, int column, bool select)
{
    GridCell* cell = GetCell(row, column);
    if (!cell)
        return;
    if (select) {
        cell->state |= GCS_SELECTED;
        m_selectedCells[CellKey(row, column)] = {row, column};
    } else {
        cell->state &= ~GCS_SELECTED;
        m_selectedCells.erase(CellKey(row, column));
    }
}

void CQKGridCtrl::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, bool forceRedraw)
{
    // The entries tell which cells carry the flag, so the flags are cleared before the list is
    // emptied.
    for (auto& [key, id] : m_selectedCells)
        if (GridCell* cell = GetCell(id.row, id.col))
            cell->state &= ~GCS_SELECTED;
    m_selectedCells.clear();
    // A negative start only clears the selection, which is how ResetSelectedRange uses it. The end
    // is cut to the grid's size.
    if (minRow >= 0 && minCol >= 0)
        for (int r = minRow; r <= maxRow && r < m_rows; ++r)
            for (int c = minCol; c <= maxCol && c < m_columns; ++c)
                SelectCell(r, c, true);
    if (forceRedraw)
        InvalidateGrid();
}

void CQKGridCtrl::ResetSelectedRange()
{
    SetSelectedRange(-1, -1, -1, -1);
    m_focusCell = {};
}

GridCellRange CQKGridCtrl::GetSelectedCellRange() const
{
    if (m_selectedCells.empty())
        return {};
    // Starts with the limits reversed so that the first cell sets all four. The result is a
    // bounding box: cells (2,1) and (5,3) give rows 2 to 5 and columns 1 to 3, including cells
    // that are not selected.
    GridCellRange range{m_rows, m_columns, -1, -1};
    for (const auto& [key, id] : m_selectedCells) {
        range.minRow = std::min(range.minRow, id.row);
        range.minCol = std::min(range.minCol, id.col);
        range.maxRow = std::max(range.maxRow, id.row);
        range.maxCol = std::max(range.maxCol, id.col);
    }
    return range;
}

void CQKGridCtrl::SelectAllCells()
{
    if (!(m_flags & GGF_SELECTION))
        return;
    // Fixed rows and columns are left out here, whereas SetRowsSelected also selects the fixed
    // columns of a row.
    SetSelectedRange(m_fixedRows, m_fixedColumns, m_rows - 1, m_columns - 1, true);
}

void CQKGridCtrl::SetRowsSelected(int firstRow, int lastRow, bool select)
{
    // A first row in the header or below zero is ignored, so callers may pass the row of a focus
    // cell that is not set.
    if (firstRow < m_fixedRows || firstRow >= m_rows)
        return;
    lastRow = std::min(lastRow, m_rows - 1);
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int c = 0; c < m_columns; ++c)
            SelectCell(r, c, select);
        RedrawRow(r);
    }
}

// ---- Mouse ----

int CQKGridCtrl::ResolveSelection(UINT flags, GridCellID cell)
{
    if (flags & MK_CONTROL) {
        // Ctrl keeps what was selected and adds to it.
        m_previousSelection = m_selectedCells;
        return 0;
    }
    m_previousSelection.clear();
    std::vector<int> rows;
    // The rows are gathered first because deselecting removes entries from m_selectedCells, which
    // must not happen while it is being walked. The check on the last row drops only neighbouring
    // repeats; the sort and unique below remove the rest.
    for (const auto& [key, id] : m_selectedCells)
        if (id.row != cell.row && (rows.empty() || rows.back() != id.row))
            rows.push_back(id.row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        if (row >= m_fixedRows) {
            SetRowsSelected(row, row, false);
        } else {
            // SetRowsSelected refuses fixed rows, so their cells are cleared one by one.
            for (int c = 0; c < m_columns; ++c)
                SelectCell(row, c, false);
        }
    }
    return 0;
}

void CQKGridCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    SetFocus();
    m_buttonDownPoint = m_lastMousePoint = point;
    // The divider modes tested below were set by the last OnMouseMove, so a press acts on what the
    // pointer was hovering over.
    m_buttonDownCell = GetCellFromPt(point);
    if (!IsValid(m_buttonDownCell.row, m_buttonDownCell.col))
        return;
    // A press near a column divider in the header starts a resize.
    if (m_mouseMode == GMM_OVER_COL_DIVIDE) {
        m_mouseMode = GMM_SIZING_COLUMN;
        SetCapture();
        return;
    }
    if (m_mouseMode == GMM_OVER_ROW_DIVIDE) {
        m_mouseMode = GMM_SIZING_ROW;
        SetCapture();
        return;
    }
    if (m_buttonDownCell.row < m_fixedRows) {
        // A header press may become a column drag; a press that moved
        // nothing ends as a header click on release.
        if (!IsHeaderHidden() && m_buttonDownCell.col >= m_fixedColumns) {
            m_mouseMode = GMM_MOVE_COLUMN;
            if (RunDragLoop(flags, point)) {
                m_mouseMode = GMM_NOTHING;
                return;
            }
            m_mouseMode = GMM_NOTHING;
        }
        OnHeaderClick(m_buttonDownCell, -1);
        return;
    }
    // A press on the focus cell does not open the editor yet. OnLButtonUp does so when it finds
    // this mode.
    if (m_buttonDownCell == m_focusCell) {
        m_mouseMode = GMM_PREPARE_EDIT;
        // On the first or last visible row the held button may lead out of
        // the grid: the view follows it.
        if (!(flags & MK_RBUTTON) && !IsRowInsideView(m_focusCell.row)) {
            SetCapture();
            // Ticks every 25 ms until StopAutoScroll. The capture is needed so that a release
            // outside the window still arrives here.
            m_autoScrollTimer = SetTimer(kAutoScrollTimer, 25, nullptr);
        }
        return;
    }
    ResolveSelection(flags, m_buttonDownCell);
    const GridCellID old = m_focusCell;
    if (m_flags & GGF_ROW_SELECT) {
        // Without Ctrl the old focus row loses its selection before the new row gains one.
        if (old.row != m_buttonDownCell.row && !(flags & MK_CONTROL))
            SetRowsSelected(old.row, old.row, false);
        SetRowsSelected(m_buttonDownCell.row, m_buttonDownCell.row, true);
        m_mouseMode = GMM_SELECT_ROWS;
    } else {
        SetSelectedRange(m_buttonDownCell.row, m_buttonDownCell.col, m_buttonDownCell.row, m_buttonDownCell.col,
                         true);
        m_mouseMode = GMM_SELECT_CELLS;
    }
    m_selectionStart = m_buttonDownCell;
    // The focus is kept out of the fixed columns: a press there selects the row but puts the focus
    // in its first scrolling column.
    SetFocusCell(m_buttonDownCell.row, std::max(m_buttonDownCell.col, m_fixedColumns));
    // A press on a fixed cell of a data row may drag the row's stock.
    if (m_buttonDownCell.col < m_fixedColumns && !(flags & MK_RBUTTON)) {
        // The drag loop runs under its own mode. If nothing was dragged, the selection mode from
        // above is put back.
        const int mode = m_mouseMode;
        m_mouseMode = GMM_DRAG_ROW;
        m_mouseMode = RunDragLoop(flags, point) ? GMM_NOTHING : mode;
    }
}

void CQKGridCtrl::OnLButtonUp(UINT flags, CPoint point)
{
    // Each release ends auto-scroll, whatever mode the press had started.
    StopAutoScroll();
    if (m_mouseMode == GMM_SIZING_ROW && m_sizingIndex >= 0) {
        // A click on a row divider without movement changes no height and writes no setting.
        if (point != m_buttonDownPoint)
            FinishRowResize(point);
        ReleaseCapture();
    } else if (m_mouseMode == GMM_SIZING_COLUMN && m_sizingIndex >= 0) {
        CPoint origin;
        CRect cellRect;
        // The new width runs from the column's left edge to the pointer, at least 1 pixel: an edge
        // at 100 and a release at 180 give 80. If the column has no rectangle the old width stays.
        if (GetCellRect(0, m_sizingIndex, &cellRect)) {
            const int width = std::max(static_cast<int>(point.x - cellRect.left), 1);
            SetColumnWidth(m_sizingIndex, width);
            UpdateScrollBars();
            InvalidateGrid();
        }
        ReleaseCapture();
    } else if (m_mouseMode == GMM_PREPARE_EDIT) {
        // Capture was taken for this mode only if auto-scroll was started, so it is checked before
        // being released.
        if (::GetCapture() == m_hWnd)
            ReleaseCapture();
        OnEditCell(m_focusCell.row, m_focusCell.col, VK_LBUTTON);
    }
    m_mouseMode = GMM_NOTHING;
    m_sizingIndex = -1;
}

void CQKGridCtrl::FinishRowResize(CPoint point)
{
    CRect rect;
    if (!GetCellRect(m_sizingIndex, 0, &rect))
        return;
    // A row cannot be dragged below 20 pixels.
    const int height = std::max(static_cast<int>(point.y - rect.top), 20);
    CWinApp* app = AfxGetApp();
    if (m_sizingIndex < m_fixedRows) {
        SetRowHeight(m_sizingIndex, height);
        m_headerRowHeight = height;
        // The reader adds the 4 back.
        if (app)
            app->WriteProfileInt("system", "表格头高度", height - 4);
    } else {
        // Dragging one data row resizes them all. The scroll and visibility calculations use one
        // row's height for the rest, so data rows must stay equal.
        SetRowHeights(height, m_fixedRows, m_rows);
        m_defaultRowHeight = height;
        if (app)
            app->WriteProfileInt("system", "表格行高度", height);
    }
    UpdateScrollBars();
    InvalidateGrid();
}

bool CQKGridCtrl::IsRowInsideView(int row)
{
    GridCellRange visible;
    GetVisibleNonFixedCellRange(&visible);
    // Both comparisons are strict: with rows 3 to 12 visible, only 4 to 11 are inside. A press on
    // an edge row can therefore start auto-scroll.
    return row > visible.minRow && row < visible.maxRow;
}

void CQKGridCtrl::StopAutoScroll()
{
    // Zero means that no timer is running, so repeated calls do nothing.
    if (m_autoScrollTimer) {
        KillTimer(m_autoScrollTimer);
        m_autoScrollTimer = 0;
    }
}

void CQKGridCtrl::OnAutoScroll()
{
    if (m_mouseMode == GMM_MOVE_COLUMN)
        return;
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    CRect client;
    GetClientRect(&client);
    const GridCellID old = m_focusCell;
    // Scrolls by acting as if an arrow key had been pressed, which moves the focus one row on each
    // tick and brings it into view.
    if (point.y > client.bottom)
        OnKeyDown(VK_DOWN, 1, 0);
    else if (point.y < GetFixedRowHeight())
        OnKeyDown(VK_UP, 1, 0);
    if ((m_flags & GGF_ROW_SELECT) && m_focusCell.row >= m_fixedRows && m_focusCell.row != old.row) {
        SetRowsSelected(old.row, old.row, false);
        SetRowsSelected(m_focusCell.row, m_focusCell.row, true);
    }
    // Sideways scrolling is left out when rows run on through several panels.
    if (m_panelCount == 1) {
        if (point.x > client.right)
            OnKeyDown(VK_RIGHT, 1, 0);
        else if (point.x < GetFixedColumnWidth())
            OnKeyDown(VK_LEFT, 1, 0);
    }
}

void CQKGridCtrl::OnLButtonDblClk(UINT flags, CPoint point)
{
    // A double click on a column divider fits the column to its widest text.
    if (m_mouseMode == GMM_OVER_COL_DIVIDE && m_sizingIndex >= 0) {
        if (m_flags & GGF_COLUMN_RESIZE)
            AutoSizeColumn(m_sizingIndex);
        InvalidateGrid();
        return;
    }
    // Windows sends a double click in place of the second press, so it is passed on as one. On the
    // cell that the first press focused, this prepares an edit.
    OnLButtonDown(flags, point);
}

void CQKGridCtrl::OnRButtonDown(UINT flags, CPoint point)
{
    const GridCellID cell = GetCellFromPt(point);
    // The selection moves only if the pointer is on another data row. A right press on the header
    // or on the focus row changes nothing.
    if (cell.row >= m_fixedRows && IsValid(cell.row, cell.col) && cell.row != m_focusCell.row) {
        SetRowsSelected(m_focusCell.row, m_focusCell.row, false);
        SetRowsSelected(cell.row, cell.row, true);
        SetFocusCell(cell.row, std::max(cell.col, m_fixedColumns));
    }
}

void CQKGridCtrl::OnMouseMove(UINT flags, CPoint point)
{
    m_lastMousePoint = point;
    // The mode and the column index must survive until the release, which uses them to set the
    // width.
    if (m_mouseMode == GMM_SIZING_COLUMN)
        return;
    if (flags & MK_LBUTTON)
        return;
    // Hovering over a column divider in the header rows, or a row divider
    // in the fixed columns.
    m_mouseMode = GMM_NOTHING;
    m_sizingIndex = -1;
    if ((m_flags & GGF_COLUMN_RESIZE) && point.y < GetFixedRowHeight())
        HoverColumnDivider(point);
    // Column dividers come first: where the header meets the fixed columns, a row divider is
    // looked for only if no column divider was found.
    if (m_mouseMode == GMM_NOTHING && (m_flags & GGF_ROW_RESIZE) && point.x < GetFixedColumnWidth())
        HoverRowDivider(point);
}

void CQKGridCtrl::HoverColumnDivider(CPoint point)
{
    const GridCellID cell = GetCellFromPt(point);
    if (cell.col < 0)
        return;
    CRect rect;
    if (!GetCellRect(0, cell.col, &rect))
        return;
    // Near its right edge a cell stands for its own divider, near its left edge for that of the
    // column before. With a cell from 100 to 149 and a range of 3, x = 146 sizes this column and x
    // = 103 the previous one.
    if (point.x >= rect.right - m_resizeCaptureRange) {
        m_mouseMode = GMM_OVER_COL_DIVIDE;
        m_sizingIndex = cell.col;
    } else if (point.x <= rect.left + m_resizeCaptureRange && cell.col > 0) {
        m_mouseMode = GMM_OVER_COL_DIVIDE;
        m_sizingIndex = cell.col - 1;
    }
    // A column that may not be adjusted drops the hover, so a press there is handled as an
    // ordinary header press.
    if (m_mouseMode == GMM_OVER_COL_DIVIDE && !CanAdjustColumn(m_sizingIndex)) {
        m_mouseMode = GMM_NOTHING;
        m_sizingIndex = -1;
    }
}

void CQKGridCtrl::HoverRowDivider(CPoint point)
{
    const GridCellID cell = GetCellFromPt(point);
    CRect rect;
    if (cell.row < 0 || !GetCellRect(cell.row, 0, &rect))
        return;
    // The top edge belongs to the row above, so hovering at the top of row 5 sizes row 4. Row 0
    // has no row above it.
    if (point.y <= rect.top + m_resizeCaptureRange && cell.row > 0) {
        m_mouseMode = GMM_OVER_ROW_DIVIDE;
        m_sizingIndex = cell.row - 1;
    } else if (point.y >= rect.bottom - m_resizeCaptureRange) {
        m_mouseMode = GMM_OVER_ROW_DIVIDE;
        m_sizingIndex = cell.row;
    }
}

BOOL CQKGridCtrl::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (hitTest == HTCLIENT) {
        // Follows the mode from the last mouse move. Windows does not send this message while the
        // mouse is captured, so the sizing modes need no case of their own.
        LPCSTR cursor = m_mouseMode == GMM_OVER_ROW_DIVIDE   ? IDC_SIZENS
                        : m_mouseMode == GMM_OVER_COL_DIVIDE ? IDC_SIZEWE
                                                             : IDC_ARROW;
        ::SetCursor(::LoadCursorA(nullptr, cursor));
    }
    return FALSE;
}

void CQKGridCtrl::OnCaptureChanged(CWnd* wnd)
{
    // The window passed in is the one gaining the capture. Once another window has it, the release
    // may not come here, so the timer has to stop now.
    if (wnd != this)
        StopAutoScroll();
}

void CQKGridCtrl::OnTimer(UINT_PTR id)
{
    if (id == kDeferredDeleteTimer) {
        // The two one-shot timers are killed and their ids cleared before the work is done, so the
        // work itself may start a new one. The auto-scroll timer is left running.
        KillTimer(id);
        m_deferredTimer = 0;
        DeleteDeferredRows();
    } else if (id == kPageTimer) {
        KillTimer(id);
        m_pageTimer = 0;
        OnDataChanged(0, 0);
    } else if (id == kAutoScrollTimer) {
        OnAutoScroll();
    } else {
        CWnd::OnTimer(id);
    }
}

// ---- Keys ----

UINT CQKGridCtrl::OnGetDlgCode()
{
    // Without these codes a dialog would take the arrow keys, and Tab, for moving between
    // controls. Ctrl+Tab is still left to the dialog.
    UINT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if ((m_flags & GGF_WANT_TAB) && !ControlHeld())
        code |= DLGC_WANTTAB;
    return code;
}

void CQKGridCtrl::OnChar(UINT character, UINT repeat, UINT flags)
{
    // Typing a character opens the editor on the focus cell and hands it that character. Ctrl is
    // excluded because its combinations also arrive as characters and are handled in OnKeyDown.
    if (!ControlHeld() && m_mouseMode == GMM_NOTHING && !(character == VK_TAB && (m_flags & GGF_WANT_TAB)))
        OnEditCell(m_focusCell.row, m_focusCell.col, character);
    Default();
}

void CQKGridCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // Without a valid focus, the key starts from the row above the view: with row 5 at the top the
    // focus is 4, and Down moves it to 5. At the start of the data it is the first data row.
    if (!IsValid(m_focusCell.row, m_focusCell.col))
        m_focusCell = {std::max(GetTopLeftNonFixedCell().row - 1, m_fixedRows), m_fixedColumns};
    GridCellID next = m_focusCell;
    const GridCellID old = m_focusCell;
    int scrollRequest = 0;  // -1 one column left, 1 one column right
    // After one of these commands the letter reaches the default case of the switch, where the
    // focus stays put and the method returns.
    if (ControlHeld()) {
        if (key == 'A')
            OnEditSelectAll();
        else if (key == 'C')
            OnEditCopy();
        else if (key == 'V')
            OnEditPaste();
        else if (key == 'X')
            OnEditCut();
    }
    const int lastRow = m_rows - 1;
    const auto topRow = [this] { return GetTopLeftNonFixedCell().row; };
    bool wrap = true;
    // Runs a second time only when a page key wraps round: the key is replaced by Home or End, and
    // that case then does the move.
    while (wrap) {
        wrap = false;
        switch (key) {
        case VK_ESCAPE:
            // Esc first ends a sort; else the page goes back.
            if (!OnEscape())
                if (auto* frame = dynamic_cast<CMDIChildWnd*>(GetParentFrame()))
                    frame->SendMessage(WM_COMMAND, kGridBackCommand, 0);
            return;
        case VK_F1:
        case VK_F2:
        case VK_F9:
        case VK_F10:
        case VK_F11:
            // These keys need a stock under the focus; without one they do nothing.
            if (const CStockInfo* record = GetFocusRecord())
                HandGridStockKey(key, record);
            return;
        case VK_TAB: {
            if (!CanSwitchTabGroup())
                return;
            // Shanghai and Shenzhen stocks (or no stock) switch between the
            // quote and the finance column sets.
            const CStockInfo* record = GetFocusRecord();
            if (!record || (record->m_code.m_wMarket & 0xF000) == 0x1000)
                SetTabGroupName(GetTabGroupName().CompareNoCase("股票") == 0 ? "财务" : "股票");
            SetFocusCell(next.row, m_fixedColumns);
            return;
        }
        case VK_PRIOR:
            if (m_serverPaged) {
                OnPageKey(key);
                return;
            }
            if (next.row != 0) {
                const int before = topRow();
                HandleVScroll(SB_PAGEUP, 0, false);
                // The focus moves as far as the view really moved. If the top row goes from 40 to
                // 20, focus row 45 becomes 25 and keeps its place on screen.
                const int moved = before - topRow();
                if (moved != 0) {
                    next.row = std::max(next.row - moved, m_fixedRows);
                } else if (next.row > m_fixedRows) {
                    // The view is at its top: the focus goes to the first row
                    // before a further key wraps to the bottom.
                    next.row = m_fixedRows;
                } else {
                    SetRowsSelected(old.row, old.row, false);
                    key = VK_END;
                    wrap = true;
                }
            }
            break;
        case VK_NEXT:
            if (m_serverPaged) {
                OnPageKey(key);
                return;
            }
            if (next.row == lastRow) {
                key = VK_HOME;
                wrap = true;
                break;
            }
            {
                const int before = topRow();
                HandleVScroll(SB_PAGEDOWN, 0, false);
                const int moved = topRow() - before;
                if (moved != 0) {
                    next.row = std::min(next.row + moved, lastRow);
                } else {
                    // The view is at its bottom (a scroll bar stops a page
                    // short of its maximum): the focus reaches the last row
                    // first; only a page down from there wraps to the top.
                    next.row = lastRow;
                }
            }
            break;
        case VK_END:
            if (m_serverPaged) {
                OnPageKey(key);
                return;
            }
            HandleVScroll(SB_BOTTOM, 0, false);
            next.row = lastRow;
            break;
        case VK_HOME:
            if (m_serverPaged) {
                OnPageKey(key);
                return;
            }
            HandleVScroll(SB_TOP, 0, false);
            next.row = m_fixedRows;
            break;
        case VK_UP:
            // On the first data row of a later page, Up slides the page instead. When that
            // succeeds there is no focus left to move here.
            if (next.row > m_fixedRows)
                --next.row;
            else if (m_serverPaged && m_currentPage > 0 && SlidePages(false))
                return;
            break;
        case VK_DOWN:
            // True on the last row of the last panel, for example row 30 with 3 panels of 10,
            // unless the focus is already on the final record of the final page.
            if (m_serverPaged && m_rowsPerPanel > 0 && next.row == m_panelCount * m_rowsPerPanel &&
                !(m_currentPage == m_pageCount - 1 && GetFocusRecordIndex() >= m_totalRecords - 1)) {
                if (SlidePages(true))
                    return;
            }
            if (next.row < lastRow)
                ++next.row;
            break;
        case VK_LEFT: {
            GridCellRange visible;
            GetVisibleNonFixedCellRange(&visible);
            // Left jumps to the first visible column, or to the one before it when the view is
            // scrolled, which then needs a scroll.
            next.col = visible.minCol;
            if (visible.minCol > m_fixedColumns) {
                next.col = visible.minCol - 1;
                scrollRequest = -1;
            }
            break;
        }
        case VK_RIGHT: {
            GridCellRange visible;
            GetVisibleNonFixedCellRange(&visible);
            // Right aims for the column after the last visible one, limited to the last column of
            // the grid.
            next.col = std::min(visible.maxCol + 1, m_columns - 1);
            if (next.col == m_columns - 1 && visible.maxCol > visible.minCol)
                scrollRequest = 1;
            break;
        }
        case VK_DELETE:
            // Clears the focus cell only, not the whole selection, and only if that cell can be
            // edited.
            if (IsCellEditable(next.row, next.col)) {
                SetItemText(next.row, next.col, "");
                RedrawCell(next.row, next.col);
                m_flags |= GGF_MODIFIED;
            }
            return;
        default:
            Default();
            break;
        }
    }
    if (next == old && scrollRequest == 0)
        return;
    if (m_mouseMode == GMM_NOTHING) {
        m_previousSelection.clear();
        // With Shift held, the start of the selection stays where it was.
        if (!ShiftHeld())
            m_selectionStart = next;
    }
    SetFocusCell(next.row, next.col);
    // The scroll comes after the focus has been set, and only if the cell is not fully in view or
    // a sideways move was asked for.
    if (!IsCellVisible(next.row, next.col) || scrollRequest != 0) {
        ScrollToRow(next.row, next.col, scrollRequest < 0 ? 1 : -1, scrollRequest > 0 ? 1 : -1);
        InvalidateGrid();
    }
    if (key != VK_PRIOR && key != VK_NEXT && next.row != old.row)
        SetRowsSelected(old.row, old.row, false);
    SetRowsSelected(next.row, next.row, true);
}

// ---- Edit commands ----

void CQKGridCtrl::OnEditCopy()
{
    // The selected cells as text: tabs between cells, CR LF between rows (a
    // focus row alone when nothing is selected).
    GridCellRange range = GetSelectedCellRange();
    if (!range.IsValid()) {
        if (!IsValid(m_focusCell.row, m_focusCell.col))
            return;
        range = {m_focusCell.row, 0, m_focusCell.row, m_columns - 1};
    }
    CString text;
    for (int r = range.minRow; r <= range.maxRow; ++r) {
        bool firstCell = true;
        for (int c = range.minCol; c <= range.maxCol; ++c) {
            GridCell* cell = GetCell(r, c);
            // The range is a bounding box, so unselected cells inside it are skipped, without a
            // tab: if columns 1 and 3 of a row are selected, their texts are joined by one tab.
            // The second test lets the focus row through when nothing is selected.
            if (!cell || !(cell->state & GCS_SELECTED || m_selectedCells.empty()))
                continue;
            if (!firstCell)
                text += "\t";
            text += CellTextForExchange(r, c);
            firstCell = false;
        }
        if (r < range.maxRow)
            text += "\r\n";
    }
    PutTextOnClipboard(m_hWnd, text);
}

void CQKGridCtrl::OnEditCut()
{
    if (!(m_flags & GGF_EDITABLE))
        return;
    // Must come before the clearing, which empties the very cells that are copied.
    OnEditCopy();
    ClearSelectedCells();
}

void CQKGridCtrl::OnEditPaste()
{
    if (!(m_flags & GGF_EDITABLE))
        return;
    GridCellID target = m_focusCell;
    // Without a valid focus the paste starts at the first visible data cell.
    if (!IsValid(target.row, target.col))
        target = GetTopLeftNonFixedCell();
    if (IsCellEditable(target.row, target.col))
        PasteFromData(target.row, target.col);
}

void CQKGridCtrl::OnEditSelectAll() { SelectAllCells(); }

bool CQKGridCtrl::CanCopy() const
{
    const GridCellRange range = GetSelectedCellRange();
    // Mirrors OnEditCopy, which falls back to the focus row when there is no selection.
    return (!m_selectedCells.empty() && range.IsValid()) || IsValid(m_focusCell.row, m_focusCell.col);
}

bool CQKGridCtrl::CanCut() const { return (m_flags & GGF_EDITABLE) && CanCopy(); }

bool CQKGridCtrl::CanPaste() const
{
    return (m_flags & GGF_EDITABLE) && IsValid(m_focusCell.row, m_focusCell.col) &&
           IsCellEditable(m_focusCell.row, m_focusCell.col) && ::IsClipboardFormatAvailable(CF_TEXT);
}

void CQKGridCtrl::OnUpdateEditCopy(CCmdUI* ui) { ui->Enable(CanCopy()); }
void CQKGridCtrl::OnUpdateEditCut(CCmdUI* ui) { ui->Enable(CanCut()); }
void CQKGridCtrl::OnUpdateEditPaste(CCmdUI* ui) { ui->Enable(CanPaste()); }
void CQKGridCtrl::OnUpdateEditSelectAll(CCmdUI* ui) { ui->Enable(CanSelectAll()); }

void CQKGridCtrl::OnInitMenuPopup(CMenu* popup, UINT, BOOL systemMenu)
{
    if (systemMenu || !popup)
        return;
    // The standard menu update is done by frame windows, so the grid does the same work for menus
    // it opens itself. The index and the item count are part of the state that DoUpdate uses.
    CCmdUI state;
    state.m_pMenu = popup;
    state.m_nIndexMax = popup->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = popup->GetMenuItemID(static_cast<int>(state.m_nIndex));
        // Separators and sub-menus are left as they are.
        if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1))
            continue;
        // FALSE keeps items without a handler as they are instead of greying them.
        state.DoUpdate(this, FALSE);
    }
}

namespace {

GridStockKeyHandler& StockKeyHandler()
{
    // Created on first use, so a handler can be registered during program start, whatever the
    // order of static objects.
    static GridStockKeyHandler handler;
    return handler;
}

}  // namespace

// There is one handler for all grids; setting another replaces it.
void SetGridStockKeyHandler(GridStockKeyHandler handler) { StockKeyHandler() = std::move(handler); }

bool HandGridStockKey(UINT key, const CStockInfo* stock)
{
    // The handler is tested first, so with none registered the key simply counts as not handled.
    return StockKeyHandler() && StockKeyHandler()(key, stock);
}

void CQKGridCtrl::ClearSelectedCells()
{
    if (!(m_flags & GGF_EDITABLE))
        return;
    for (auto& [key, id] : m_selectedCells) {
        GridCell* cell = GetCell(id.row, id.col);
        // Read-only cells keep their text, and the modified mark is set only if some cell was
        // emptied. The cells stay selected.
        if (cell && !(cell->state & GCS_READONLY)) {
            EmptyCell(cell, id.row, id.col);
            m_flags |= GGF_MODIFIED;
        }
    }
    InvalidateGrid();
}

// ---- In-place editing ----

CWnd* CQKGridCtrl::CreateInPlaceEditor(const CRect& rect, DWORD style, int row, int column, const CString& text,
                                       UINT startKey)
{
    // The control id 8 is what OnNotify looks for when the editor reports that it has ended.
    return new CInPlaceEdit(this, rect, style, 8, row, column, text.GetString(), startKey);
}

BOOL CQKGridCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == 8 && header->code == static_cast<UINT>(GVN_ENDLABELEDIT)) {
        const auto* info = reinterpret_cast<const GV_DISPINFO*>(lParam);
        // The item's lParam carries the key that ended the edit.
        OnEndInPlaceEdit(info->item.row, info->item.col, info->item.strText, static_cast<UINT>(info->item.lParam));
        if (result)
            *result = 0;
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, result);
}

void CQKGridCtrl::OnEndInPlaceEdit(int row, int column, const CString& text, UINT key)
{
    // Compared before SetItemText, as afterwards the texts would be the same. Esc never sets the
    // modified mark.
    if (key != VK_ESCAPE && text != GetItemText(row, column))
        m_flags |= GGF_MODIFIED;
    SetItemText(row, column, text);
    InvalidateCellRect({row, column});
    SendNotifyToParent(row, column, static_cast<int>(GVN_ENDLABELEDIT));
    // The range covers Page Up, Page Down, End, Home and the four arrows. Such a key moves the
    // focus first, and the editor then opens on the new cell.
    if (key >= VK_PRIOR && key <= VK_DOWN) {
        OnKeyDown(key, 1, 0);
        OnEditCell(m_focusCell.row, m_focusCell.col, key);
    }
}

LRESULT CQKGridCtrl::SendNotifyToParent(int row, int column, int code)
{
    if (!(m_flags & GGF_NOTIFY) || !m_hWnd)
        return 0;
    // A local structure is enough because SendMessage returns only after the receiver has handled
    // it. The receiver must not keep the pointer.
    GridNotify notify{};
    notify.hdr.hwndFrom = m_hWnd;
    notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    notify.hdr.code = static_cast<UINT>(code);
    notify.row = row;
    notify.column = column;
    // The owner is asked first and the parent is the fallback. With no receiver, or with
    // notifications switched off, the result is 0.
    CWnd* target = GetOwner();
    if (!target)
        target = GetParent();
    return target ? target->SendMessage(WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify)) : 0;
}

