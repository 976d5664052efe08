/*
 * Tracks the drag of the gap between two panes and shows it as an inverted bar, while the panes
 * stay where they are until the button is released. The owner passes its mouse events in its own
 * client coordinates: the press must hit the gap to start a drag, moves shift the bar, and the
 * release sends the distance to the owner. GetGapRect also refreshes the gap size that Clamp
 * relies on.
 */
#include "pages/SplitDragTracker.h"

#include <algorithm>

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

CSplitDragTracker::CSplitDragTracker()
{
    m_hCursor = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(SideBySide() ? 28549 : 28551));
}

CSplitDragTracker::~CSplitDragTracker()
{
    if (m_hCursor)
        ::DestroyCursor(m_hCursor);
}

// Besides the rectangle this stores the gap's width and height. Panes ending at 100 and starting
// at 104 give a width of 4.
BOOL CSplitDragTracker::GetGapRect(CRect& out)
{
    if (!m_pFirst || !m_pSecond || !m_pOwner)
        return FALSE;
    CRect first;
    CRect second;
    m_pFirst->GetWindowRect(&first);
    m_pSecond->GetWindowRect(&second);
    m_pOwner->ScreenToClient(&first);
    m_pOwner->ScreenToClient(&second);
    if (SideBySide()) {
        out = CRect(first.right, first.top, second.left, first.bottom);
        m_nGapWidth = second.left - first.right;
        m_nGapHeight = first.Height();
        return TRUE;
    }
    out = CRect(first.left, first.bottom, first.right, second.top);
    m_nGapHeight = second.top - first.bottom;
    m_nGapWidth = first.Width();
    return first.bottom < second.top;
}

// Keeps the bar two gap widths away from both ends: a client width of 300 and a gap of 4 allow 8
// to 292. The inner max keeps the upper limit from falling below the lower one in a tiny owner,
// which std::clamp does not allow.
int CSplitDragTracker::Clamp(int coordinate)
{
    CRect client;
    m_pOwner->GetClientRect(&client);
    if (SideBySide())
        return std::clamp<int>(coordinate, client.left + 2 * m_nGapWidth,
                               std::max<int>(client.left + 2 * m_nGapWidth, client.right - 2 * m_nGapWidth));
    return std::clamp<int>(coordinate, client.top + 2 * m_nGapHeight,
                           std::max<int>(client.top + 2 * m_nGapHeight, client.bottom - 2 * m_nGapHeight));
}

void CSplitDragTracker::OnButtonDown(CPoint point)
{
    CRect gap;
    if (!GetGapRect(gap) || !gap.PtInRect(point))
        return;
    // With the capture, moves and the release still arrive when the mouse leaves the owner.
    m_pOwner->SetCapture();
    if (m_hCursor)
        ::SetCursor(m_hCursor);
    m_bDragging = 1;
    m_ptStart = m_ptLast = point;
    m_rectBar = gap;
    m_rectRepaint = gap;
    DrawBar(m_rectBar);
}

void CSplitDragTracker::OnMouseMove(CPoint point)
{
    CRect gap;
    if (GetGapRect(gap) && gap.PtInRect(point) && m_hCursor)
        ::SetCursor(m_hCursor);
    if (!m_bDragging || point == m_ptLast)
        return;
    if (SideBySide())
        point.x = Clamp(point.x);
    else
        point.y = Clamp(point.y);
    // Drawing is an inversion, so a second draw at the same place erases the bar. It has to happen
    // before the rectangle moves.
    DrawBar(m_rectBar);
    if (SideBySide())
        m_rectBar.OffsetRect(point.x - m_ptLast.x, 0);
    else
        m_rectBar.OffsetRect(0, point.y - m_ptLast.y);
    // Grows to cover each place the bar has been, for the repaint on release.
    m_rectRepaint.UnionRect(&m_rectRepaint, &m_rectBar);
    DrawBar(m_rectBar);
    m_ptLast = point;
}

void CSplitDragTracker::OnButtonUp(CPoint point)
{
    if (!m_bDragging)
        return;
    if (SideBySide())
        point.x = Clamp(point.x);
    else
        point.y = Clamp(point.y);
    // Measured from the press point, not from the gap's edge: pressed at 102 and released at 150
    // gives 48.
    const int distance = SideBySide() ? point.x - m_ptStart.x : point.y - m_ptStart.y;
    if (distance != 0)
        m_pOwner->SendMessage(kGapMovedMessage, SideBySide() ? 1 : 0, static_cast<LPARAM>(distance));
    m_pOwner->InvalidateRect(&m_rectRepaint);
    ::ReleaseCapture();
    m_ptStart = CPoint(-1, -1);
    m_bDragging = 0;
}

void CSplitDragTracker::DrawBar(const CRect& rect)
{
    if (!m_pOwner || !::IsWindow(m_pOwner->m_hWnd))
        return;
    CClientDC dc(m_pOwner);
    CBrush brush(::GetSysColor(COLOR_BTNFACE));
    CBrush* old = dc.SelectObject(&brush);
    dc.PatBlt(rect.left, rect.top, rect.Width(), rect.Height(), PATINVERT);
    // The brush must be deselected before its destructor deletes it.
    dc.SelectObject(old);
}

void CSplitDragTracker::AdjustPane(CWnd* wnd, int distance, int edge, BOOL sideBySide)
{
    if (!wnd || !m_pOwner)
        return;
    CRect rect;
    wnd->GetWindowRect(&rect);
    // MoveWindow takes a child's position in its parent's client coordinates, so the panes have to
    // be children of the owner.
    m_pOwner->ScreenToClient(&rect);
    if (sideBySide) {
        // Edge 2 shifts both sides and keeps the size: with distance 10 a pane at 0 to 100 goes to
        // 10 to 110, while edge 1 makes it 0 to 110.
        if (edge == 0 || edge == 2)
            rect.left += distance;
        if (edge == 1 || edge == 2)
            rect.right += distance;
    } else {
        if (edge == 0 || edge == 2)
            rect.top += distance;
        if (edge == 1 || edge == 2)
            rect.bottom += distance;
    }
    wnd->MoveWindow(&rect);
}
