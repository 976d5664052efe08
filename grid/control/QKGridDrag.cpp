// CQKGridCtrl: the modal drags of a header cell (column move) and of a
// stock's name (row move, or a drop into a page view), with the drop marker.

#include <algorithm>

#include "grid/columns/ReportColumn.h"
#include "grid/control/GridStyle.h"
#include "grid/control/PYMDragWnd.h"
#include "grid/control/QKGridCtrl.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"

namespace {

// Each drag runs its own message loop inside RunDragLoop, which captures the mouse, moves a small
// drag window with the cursor and asks TrackDragFeedback for a target on every mouse move.
// TrackDragFeedback also places the drop marker, whose rectangle and style live in m_dropMarker
// and m_dropMarkerFrame so that it can be erased later. A column drag ends in MoveColumn with the
// last tracked target, while a row drag ends in EndRowDrag, which works out the drop from the
// release point. m_buttonDownCell and m_mouseMode must be set before the loop starts.
COLORREF MarkerColour()
{
    const COLORREF c = GridColor(kColorBackground);
    // Each channel is inverted, so a white background gives a black marker and a black one a white
    // marker.
    return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c));
}

// Returns the mouse position in the grid's client coordinates, whichever window the message was
// addressed to.
CPoint MessagePoint(const MSG& msg, CWnd* grid)
{
    // The casts keep the sign: with the mouse captured, a point left of or above the grid is
    // negative, so a low word of 0xFFF6 must read as -10 and not 65526.
    CPoint at(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
    if (msg.hwnd != grid->m_hWnd) {
        ::ClientToScreen(msg.hwnd, &at);
        grid->ScreenToClient(&at);
    }
    return at;
}

}  // namespace

// False without a sort column or its descriptor; otherwise true while the descriptor's id differs
// from m_sortCache.key. RowDragRecord refuses a row drag while this is true.
bool CQKGridCtrl::IsSortActive()
{
    if (m_sortColumn < 0)
        return false;
    ReportColumn* descriptor = GetColumnDescriptor(0, m_sortColumn);
    return descriptor && descriptor->Id() != m_sortCache.key;
}

void CQKGridCtrl::ShowDropMarker(const CRect& rect, bool frame)
{
    // Mouse moves arrive in quick succession, so an unchanged marker is left alone instead of
    // being erased and redrawn, which would flicker.
    if (rect == m_dropMarker && frame == m_dropMarkerFrame)
        return;
    EraseDropMarker();
    m_dropMarker = rect;
    m_dropMarkerFrame = frame;
    // An empty rectangle means no marker: the old one is already erased and nothing new is drawn.
    if (rect.IsRectEmpty())
        return;
    CClientDC dc(this);
    if (frame)
        dc.Draw3dRect(&rect, MarkerColour(), MarkerColour());
    else
        dc.FillSolidRect(&rect, MarkerColour());
}

void CQKGridCtrl::EraseDropMarker()
{
    if (m_dropMarker.IsRectEmpty())
        return;
    CRect wider = m_dropMarker;
    wider.InflateRect(2, 0);
    // The marker is painted straight onto the window, so repainting the cells below removes it.
    // UpdateWindow makes that happen at once; a paint left pending would later wipe out the next
    // marker.
    m_dropMarker.SetRectEmpty();
    InvalidateRect(&wider, FALSE);
    UpdateWindow();
}

// Returns the column index to insert at, or -1 for none. A row drag gets -1 whatever the point,
// because only its marker matters here.
int CQKGridCtrl::TrackDragFeedback(CPoint point, int movedColumn)
{
    if (m_mouseMode == GMM_DRAG_ROW) {
        // A frame round the first cell of the data row under the cursor.
        const GridCellID cell = GetCellFromPt(point);
        CRect rect;
        if (cell.row >= m_fixedRows && cell.row != m_buttonDownCell.row && GetCellRect(cell.row, 0, &rect))
            ShowDropMarker(rect, true);
        else
            ShowDropMarker(CRect(), true);
        return -1;
    }
    CRect client;
    GetClientRect(&client);
    const int bottom = client.bottom + ::GetSystemMetrics(SM_CYHSCROLL);
    GridCellRange visible;
    GetVisibleNonFixedCellRange(&visible);
    for (int c = visible.minCol; c <= visible.maxCol && c >= 0; ++c) {
        CRect rect;
        if (c == movedColumn || !GetCellRect(0, c, &rect))
            continue;
        // The catch zone is centred on the column's left edge: with left 200 and width 80, x from
        // 160 to 239 selects this column and marks its left edge.
        const int half = GetColumnWidth(c) / 2;
        if (point.x >= rect.left - half && point.x < rect.left + half) {
            ShowDropMarker(CRect(rect.left - 1, client.top, rect.left + 2, bottom), false);
            return c;
        }
    }
    CRect last;
    if (visible.maxCol == m_columns - 1 && GetCellRect(0, visible.maxCol, &last) && point.x >= last.right) {
        // Past the last column: the column goes last.
        ShowDropMarker(CRect(last.right - 1, client.top, last.right + 2, bottom), false);
        return m_columns;
    }
    ShowDropMarker(CRect(), false);
    return -1;
}

// A null result vetoes the row drag. The record is the focused one; it is not looked up from
// pressed.row.
const CStockInfo* CQKGridCtrl::RowDragRecord(const GridCellID& pressed)
{
    if (IsSortActive() || pressed.row < m_fixedRows || m_currentPage != 0)
        return nullptr;
    ReportColumn* descriptor = GetColumnDescriptor(0, pressed.col);
    if (!descriptor || descriptor->Id() != 10047)
        return nullptr;
    return GetFocusRecord();
}

bool CQKGridCtrl::RunDragLoop(UINT flags, CPoint point)
{
    // Copied because messages dispatched inside the loop may change the member.
    const GridCellID pressed = m_buttonDownCell;
    CRect cell;
    if ((m_mouseMode != GMM_MOVE_COLUMN && m_mouseMode != GMM_DRAG_ROW) ||
        !GetCellRect(pressed.row, pressed.col, &cell))
        return false;
    const bool rowDrag = m_mouseMode == GMM_DRAG_ROW;
    const CStockInfo* record = rowDrag ? RowDragRecord(pressed) : nullptr;
    if (rowDrag && !record)
        return false;
    CRect onScreen = cell;
    ClientToScreen(&onScreen);
    CRect band = onScreen;
    // A column drag passes the pressed cell as both rectangles; a row drag passes the whole grid
    // client area as the band.
    if (rowDrag) {
        GetGridClientRect(&band);
        ClientToScreen(&band);
    }
    auto* drag = new PYMDragWnd;
    if (!drag->CreateDragWindow(onScreen, band, this, pressed.row, pressed.col, reinterpret_cast<LPARAM>(record),
                                0)) {
        delete drag;
        return false;
    }
    SetCapture();
    int target = -1;
    CPoint last = point;
    bool shown = false;
    // Losing the capture to another window also ends the loop.
    for (bool done = false; !done && ::GetCapture() == m_hWnd;) {
        MSG msg;
        // Zero means WM_QUIT, which is posted again so that the outer message loop sees it too.
        if (!::GetMessageA(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        switch (msg.message) {
        case WM_MOUSEMOVE: {
            const CPoint at = MessagePoint(msg, this);
            last = at;
            CPoint centre = at;
            ClientToScreen(&centre);
            // Centres the window on the cursor: a 100 by 20 cell with the cursor at (500, 300)
            // goes to (450, 290).
            drag->SetWindowPos(nullptr, centre.x - onScreen.Width() / 2, centre.y - onScreen.Height() / 2, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            // Shown once the mouse went right of or below the press.
            if (!shown && (at.x > point.x || at.y > point.y)) {
                drag->ShowWindow(SW_SHOWNOACTIVATE);
                shown = true;
            }
            target = TrackDragFeedback(at, pressed.col);
            break;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            last = MessagePoint(msg, this);
            done = true;
            break;
        case WM_KEYDOWN:
            if (msg.wParam == VK_ESCAPE) {
                target = -1;
                last = point;  // nothing moves
                done = true;
            }
            break;
        default:
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
            break;
        }
    }
    if (::GetCapture() == m_hWnd)
        ReleaseCapture();
    drag->DestroyWindow();
    EraseDropMarker();
    // Escape depends on this test: it sets last back to the press point, so neither kind of drop
    // runs.
    if (last.x == point.x)
        return false;
    if (!rowDrag)
        return target != -1 && target != pressed.col && MoveColumn(pressed.col, target, true) != 0;
    return EndRowDrag(pressed.row, record, last);
}

// Inside the grid the record's row is moved; outside, the record is offered to the owner page view
// if dropping there is allowed.
bool CQKGridCtrl::EndRowDrag(int row, const CStockInfo* record, CPoint last)
{
    CRect client;
    GetGridClientRect(&client);
    if (client.PtInRect(last)) {
        const GridCellID over = GetCellFromPt(last);
        if (over.row < m_fixedRows)
            return false;
        MoveRecordRow(row, over.row, 0);
        return true;
    }
    CWnd* view = CanDropToView() ? GetOwnerPageView() : nullptr;
    if (!view || !view->m_hWnd)
        return false;
    // This is a local whose address goes out with the message, so a receiver must not keep the
    // pointer.
    const PaneStockCommand drop{kGridDropCode, this, record};
    tidemark::window::SendPayloadWith<ObjectActionMessage>(view->m_hWnd, kGridDropMessage,
                                                           reinterpret_cast<WPARAM>(m_hWnd), &drop);
    return true;
}
