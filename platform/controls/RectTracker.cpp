/*
 * Draws a selection rectangle with resize handles and lets the user drag it with the mouse. Hit
 * testing, drawing and the cursor share the same handle geometry, worked out from a normalised
 * copy of m_rect, so m_rect itself may stay inverted. Track and TrackRubberBand both end in
 * TrackHandle, a modal message loop that captures the mouse, changes m_rect on each move and
 * returns once the button is released or the drag is cancelled. During that loop m_rectLast and
 * m_sizeLast remember the frame on screen, so that the next DrawTrackerRect call can take it away.
 */
#include "platform/controls/RectTracker.h"

#include <algorithm>
#include <mutex>

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/Wnd.h"

// Shared by all trackers and indexed by hit code, so the order of the names in LoadCursors must
// match the hit values.
HCURSOR CRectTracker::s_cursors[10] = {};

void CRectTracker::LoadCursors()
{
    static std::once_flag once;
    // Both constructors call this, but the loading runs once even with several threads. A slot
    // that is already filled keeps its cursor. Predefined system cursors are shared, so nothing
    // here has to destroy them.
    std::call_once(once, [] {
        // Corners diagonal, sides straight, moving with the four-way arrow.
        const LPCSTR names[10] = {IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENS,
                                  IDC_SIZEWE,   IDC_SIZENS,   IDC_SIZEWE,   IDC_SIZEALL,  IDC_SIZEALL};
        for (int i = 0; i < 10; ++i)
            if (!s_cursors[i])
                s_cursors[i] = ::LoadCursorA(nullptr, names[i]);
    });
}

CRectTracker::CRectTracker() { LoadCursors(); }

CRectTracker::CRectTracker(LPCRECT lpSrcRect, UINT nStyle) : m_nStyle(nStyle)
{
    LoadCursors();
    if (lpSrcRect)
        m_rect = *lpSrcRect;
    // Twice the handle size leaves room for two corner handles side by side along an edge.
    m_sizeMin = CSize(m_nHandleSize * 2, m_nHandleSize * 2);
}

// A null lpRect means m_rect. Inside handles shrink with the shorter side but never below 1: with
// a handle size of 8, a 12 by 30 rectangle has room for 12 / 3 = 4, so its handles are 4 wide.
// Outside handles keep their full size, since they take no space from the rectangle.
int CRectTracker::GetHandleSize(LPCRECT lpRect) const
{
    CRect rect = lpRect ? CRect(*lpRect) : m_rect;
    rect.NormalizeRect();
    // A handle never takes more than a third of a small rectangle.
    const int room = std::min(rect.Width(), rect.Height()) / 3;
    return (m_nStyle & resizeOutside) ? m_nHandleSize : std::max(1, std::min(m_nHandleSize, std::max(room, 1)));
}

// Returns one bit per handle, numbered by hit code. Side handles appear only where an edge is
// longer than three handles, so they stay clear of the corners: at size 6, a width of 18 shows no
// top and bottom handles, and a width of 19 does.
UINT CRectTracker::GetHandleMask() const
{
    UINT mask = 0x0F;  // the corners
    CRect rect = m_rect;
    rect.NormalizeRect();
    const int size = m_nHandleSize;
    if (rect.Width() > 3 * size)
        mask |= (1u << hitTop) | (1u << hitBottom);
    if (rect.Height() > 3 * size)
        mask |= (1u << hitLeft) | (1u << hitRight);
    return mask;
}

void CRectTracker::GetHandleRect(int nHandle, CRect* pHandleRect) const
{
    CRect rect = m_rect;
    rect.NormalizeRect();
    const int size = GetHandleSize();
    // Outside handles sit on the far side of the border.
    if (m_nStyle & resizeOutside)
        rect.InflateRect(size, size);
    // Centres the handle on the edge: with left 10, width 100 and size 6, midX is 10 + 94 / 2 =
    // 57, and the handle covers 57 to 63.
    const int midX = rect.left + (rect.Width() - size) / 2;
    const int midY = rect.top + (rect.Height() - size) / 2;
    int x = rect.left;
    int y = rect.top;
    switch (nHandle) {
    case hitTopLeft: break;
    case hitTopRight: x = rect.right - size; break;
    case hitBottomRight: x = rect.right - size; y = rect.bottom - size; break;
    case hitBottomLeft: y = rect.bottom - size; break;
    case hitTop: x = midX; break;
    case hitRight: x = rect.right - size; y = midY; break;
    case hitBottom: x = midX; y = rect.bottom - size; break;
    case hitLeft: y = midY; break;
    default: break;
    }
    *pHandleRect = CRect(x, y, x + size, y + size);
}

// The area the tracker covers on screen, including outside handles. The extra pixel at right and
// bottom matches Draw, which passes right + 1 and bottom + 1 to Rectangle.
void CRectTracker::GetTrueRect(LPRECT lpTrueRect) const
{
    CRect rect = m_rect;
    rect.NormalizeRect();
    if (m_nStyle & resizeOutside)
        rect.InflateRect(GetHandleSize(), GetHandleSize());
    if (m_nStyle & (solidLine | dottedLine))
        rect.InflateRect(0, 0, 1, 1);  // the border's last pixels
    *lpTrueRect = rect;
}

// Draw and HitTestHandles both use this list, so a handle can be hit exactly when it is drawn.
// Without a resize style the list is empty and the rectangle can only be moved.
std::vector<std::pair<int, CRect>> CRectTracker::ShownHandles() const
{
    std::vector<std::pair<int, CRect>> shown;
    if (!(m_nStyle & (resizeInside | resizeOutside)))
        return shown;
    const UINT mask = GetHandleMask();
    for (int i = 0; i < 8; ++i) {
        if (!(mask & (1u << i)))
            continue;
        CRect handle;
        GetHandleRect(i, &handle);
        shown.emplace_back(i, handle);
    }
    return shown;
}

int CRectTracker::HitTestHandles(CPoint point) const
{
    // Handles are tested before the body because inside handles lie within it; the other way
    // round, they would all report hitMiddle.
    for (const auto& [hit, handle] : ShownHandles())
        if (handle.PtInRect(point))
            return hit;
    // PtInRect needs a normalised rectangle: it finds no point in an inverted one.
    CRect rect = m_rect;
    rect.NormalizeRect();
    if (m_nStyle & hatchedBorder) {
        CRect outer = rect;
        outer.InflateRect(GetHandleSize(), GetHandleSize());
        if (outer.PtInRect(point))
            return hitMiddle;
    }
    return rect.PtInRect(point) ? hitMiddle : hitNothing;
}

int CRectTracker::NormalizeHit(int nHandle) const
{
    // Negative codes would index outside the tables, and the middle is the same after any flip.
    if (nHandle < 0 || nHandle == hitMiddle)
        return nHandle;
    const bool flipX = m_rect.Width() < 0;
    const bool flipY = m_rect.Height() < 0;
    // Which handle of the normalised rectangle the handle of the inverted one is.
    static const int mirrorX[8] = {hitTopRight, hitTopLeft, hitBottomLeft, hitBottomRight, hitTop, hitLeft, hitBottom, hitRight};
    static const int mirrorY[8] = {hitBottomLeft, hitBottomRight, hitTopRight, hitTopLeft, hitBottom, hitRight, hitTop, hitLeft};
    // The two flips combine: with both width and height negative, hitTopLeft becomes hitTopRight
    // and then hitBottomRight.
    int hit = nHandle;
    if (flipX)
        hit = mirrorX[hit];
    if (flipY)
        hit = mirrorY[hit];
    return hit;
}

int CRectTracker::HitTest(CPoint point) const
{
    CRect trueRect;
    GetTrueRect(&trueRect);
    if (!trueRect.PtInRect(point))
        return hitNothing;
    return HitTestHandles(point);
}

BOOL CRectTracker::SetCursor(CWnd* pWnd, UINT nHitTest) const
{
    // FALSE tells the caller that no cursor was set here, so it can fall back to its own handling.
    if (nHitTest != HTCLIENT || !pWnd)
        return FALSE;
    CPoint point;
    ::GetCursorPos(&point);
    pWnd->ScreenToClient(&point);
    const int hit = HitTestHandles(point);
    // This check also keeps a negative code from being used as an index into s_cursors.
    if (hit < 0)
        return FALSE;
    ::SetCursor(s_cursors[NormalizeHit(hit)]);
    return TRUE;
}

void CRectTracker::Draw(CDC* pDC) const
{
    if (!pDC)
        return;
    const int saved = pDC->SaveDC();
    CRect rect = m_rect;
    rect.NormalizeRect();
    if (m_nStyle & (solidLine | dottedLine)) {
        CPen pen(m_nStyle & dottedLine ? PS_DOT : PS_SOLID, 1, RGB(0, 0, 0));
        pDC->SelectObject(&pen);
        pDC->SelectStockObject(NULL_BRUSH);
        pDC->SetBkMode(TRANSPARENT);
        pDC->Rectangle(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
        // Puts the old pen back before this one goes out of scope; a GDI pen must not be deleted
        // while it is selected into a DC.
        pDC->RestoreDC(saved);
    }
    if (m_nStyle & (hatchInside | hatchedBorder)) {
        CBrush hatch(HS_BDIAGONAL, RGB(0, 0, 0));
        pDC->SetBkMode(TRANSPARENT);
        if (m_nStyle & hatchInside) {
            pDC->FillRect(&rect, &hatch);
        } else {
            const int size = GetHandleSize();
            CRect outer = rect;
            outer.InflateRect(size, size);
            // The top and bottom bands take the full outer width, and the side bands only the
            // height of the inner rectangle, so no corner is hatched twice.
            const CRect bands[4] = {{outer.left, outer.top, outer.right, rect.top},
                                    {outer.left, rect.bottom, outer.right, outer.bottom},
                                    {outer.left, rect.top, rect.left, rect.bottom},
                                    {rect.right, rect.top, outer.right, rect.bottom}};
            for (const CRect& band : bands)
                pDC->FillRect(&band, &hatch);
        }
    }
    for (const auto& [hit, handle] : ShownHandles())
        pDC->FillSolidRect(&handle, RGB(0, 0, 0));
    pDC->RestoreDC(saved);
}

// lpRect must not be null. Each call replaces the previous frame, so calls depend on the state
// left by the last one; TrackHandle resets that state before a drag.
void CRectTracker::DrawTrackerRect(LPCRECT lpRect, CWnd* pWndClipTo, CDC* pDC, CWnd* pWnd)
{
    CRect rect = *lpRect;
    rect.NormalizeRect();
    // Keep the frame inside the clip window (in pWnd's coordinates).
    if (pWndClipTo && pWnd && pWndClipTo != pWnd) {
        CRect clip;
        pWndClipTo->GetClientRect(&clip);
        pWndClipTo->MapWindowPoints(pWnd, &clip);
        rect.IntersectRect(&rect, &clip);
    }
    // The new frame drawn and the last one taken away in one pass; the
    // final pass only takes the last one away.
    const CSize size = m_bFinalErase ? CSize(0, 0) : CSize(1, 1);
    // An all-zero m_rectLast means that no frame is on screen yet, so there is nothing to take
    // away.
    pDC->DrawDragRect(&rect, size, m_rectLast.IsRectNull() ? nullptr : &m_rectLast, m_sizeLast);
    m_rectLast = rect;
    m_sizeLast = size;
}

// Applies the minimum size to the dragged edges only, so the opposite edges stay put. With right
// at 100 and a minimum width of 12, a left edge dragged to 95 is set back to 88. Moving keeps the
// size, and a drag that allows inversion has no minimum.
void CRectTracker::AdjustRect(int nHandle, LPRECT lpRect)
{
    if (nHandle == hitMiddle || m_bAllowInvert)
        return;
    CRect& rect = *reinterpret_cast<CRect*>(lpRect);
    // The moved edges stop at the minimum size from the fixed ones.
    const bool movesLeft = nHandle == hitTopLeft || nHandle == hitBottomLeft || nHandle == hitLeft;
    const bool movesRight = nHandle == hitTopRight || nHandle == hitBottomRight || nHandle == hitRight;
    const bool movesTop = nHandle == hitTopLeft || nHandle == hitTopRight || nHandle == hitTop;
    const bool movesBottom = nHandle == hitBottomLeft || nHandle == hitBottomRight || nHandle == hitBottom;
    if (movesLeft)
        rect.left = std::min<LONG>(rect.left, rect.right - m_sizeMin.cx);
    if (movesRight)
        rect.right = std::max<LONG>(rect.right, rect.left + m_sizeMin.cx);
    if (movesTop)
        rect.top = std::min<LONG>(rect.top, rect.bottom - m_sizeMin.cy);
    if (movesBottom)
        rect.bottom = std::max<LONG>(rect.bottom, rect.top + m_sizeMin.cy);
}

// Does nothing here. TrackHandle calls it with the previous rectangle once m_rect holds the new
// one: after drawing a move, and after a cancelled drag has put the starting rectangle back.
void CRectTracker::OnChangedRect(const CRect&) {}

BOOL CRectTracker::Track(CWnd* pWnd, CPoint point, BOOL bAllowInvert, CWnd* pWndClipTo)
{
    const int hit = HitTestHandles(point);
    if (hit < 0)
        return FALSE;
    m_bAllowInvert = bAllowInvert;
    return TrackHandle(hit, pWnd, point, pWndClipTo);
}

BOOL CRectTracker::TrackRubberBand(CWnd* pWnd, CPoint point, BOOL bAllowInvert)
{
    m_bAllowInvert = bAllowInvert;
    // The drag starts from an empty rectangle at the press point, and this is also what a cancel
    // restores; the rectangle held before the call is lost.
    m_rect.SetRect(point.x, point.y, point.x, point.y);
    return TrackHandle(hitBottomRight, pWnd, point, nullptr);
}

BOOL CRectTracker::TrackHandle(int nHandle, CWnd* pWnd, CPoint point, CWnd* pWndClipTo)
{
    // A capture already held in this thread means another drag or menu is using the mouse, so
    // tracking refuses to start.
    if (!pWnd || !pWnd->GetSafeHwnd() || ::GetCapture())
        return FALSE;
    // Which coordinates the mouse carries, and how far the press was from them.
    const bool left = nHandle == hitTopLeft || nHandle == hitBottomLeft || nHandle == hitLeft;
    const bool right = nHandle == hitTopRight || nHandle == hitBottomRight || nHandle == hitRight;
    const bool top = nHandle == hitTopLeft || nHandle == hitTopRight || nHandle == hitTop;
    const bool bottom = nHandle == hitBottomLeft || nHandle == hitBottomRight || nHandle == hitBottom;
    const CRect start = m_rect;
    // Keeps the distance between the press and the dragged edge, so the edge doesn't jump to the
    // pointer. Pressing at x 103 with the right edge at 100 gives 3; moving to 150 then puts the
    // edge at 147.
    const CPoint offset(point.x - (left ? start.left : right ? start.right : start.left),
                        point.y - (top ? start.top : bottom ? start.bottom : start.top));

    pWnd->SetCapture();
    // Pending painting is done now, so that it can't overwrite the drag frame once that is on
    // screen.
    pWnd->UpdateWindow();
    CDC* dc = pWndClipTo ? pWndClipTo->GetDC() : pWnd->GetDC();
    m_rectLast.SetRectEmpty();
    m_sizeLast = CSize(0, 0);
    m_bErase = FALSE;
    m_bFinalErase = FALSE;
    bool moved = false;
    bool accepted = false;
    MSG msg{};
    for (;;) {
        // Checked on each pass because a message dispatched below may have moved the capture
        // elsewhere.
        if (::GetCapture() != pWnd->m_hWnd)
            break;  // somebody took the mouse: cancelled
        // WM_QUIT is posted again so that the outer message loop also sees it and ends; here it
        // cancels the drag.
        if (!::GetMessageA(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.message == WM_LBUTTONUP || msg.message == WM_MOUSEMOVE) {
            // With the capture set, these are client coordinates of pWnd. The macros keep the
            // sign, which matters when the pointer is left of or above the window.
            const CPoint at(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
            const CRect old = m_rect;
            if (nHandle == hitMiddle) {
                // Moves are measured from the starting rectangle, so successive steps don't add
                // up.
                m_rect = start;
                m_rect.OffsetRect(at.x - point.x, at.y - point.y);
            } else {
                if (left)
                    m_rect.left = at.x - offset.x;
                if (right)
                    m_rect.right = at.x - offset.x;
                if (top)
                    m_rect.top = at.y - offset.y;
                if (bottom)
                    m_rect.bottom = at.y - offset.y;
            }
            // Done before the release is accepted, so the final rectangle keeps to the minimum
            // size too.
            AdjustRect(nHandle, &m_rect);
            if (msg.message == WM_LBUTTONUP) {
                accepted = true;
                break;
            }
            if (m_rect != old) {
                moved = true;
                DrawTrackerRect(&m_rect, pWndClipTo, dc, pWnd);
                OnChangedRect(old);
            }
            continue;
        }
        // Leaves accepted false, so the code after the loop restores the starting rectangle.
        if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) || msg.message == WM_RBUTTONDOWN)
            break;
        if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR)
            continue;  // keys belong to the track
        ::DispatchMessageA(&msg);
    }
    // Erase the last frame shown.
    if (moved) {
        // Makes DrawTrackerRect use a zero frame size, which removes the last frame without
        // drawing a new one.
        m_bFinalErase = TRUE;
        DrawTrackerRect(&m_rectLast, pWndClipTo, dc, pWnd);
    }
    if (pWndClipTo)
        pWndClipTo->ReleaseDC(dc);
    else
        pWnd->ReleaseDC(dc);
    // If another window has taken the capture, releasing it here would take the mouse away from
    // that window.
    if (::GetCapture() == pWnd->m_hWnd)
        ::ReleaseCapture();
    if (!accepted) {
        const CRect old = m_rect;
        m_rect = start;
        if (old != m_rect)
            OnChangedRect(old);
        return FALSE;
    }
    // A release that leaves the rectangle as it started also returns FALSE, so callers can't tell
    // it from a cancel.
    return m_rect != start;
}
