/*
 * Keeps the cells of a split frame in proportion while the maximized frame changes size. OnSize
 * leads to LayoutCells, which scales the live windows and the stored rectangles from
 * m_rectLastLayout to the new client area and then makes that area the next starting point. A
 * click on a placeholder reveals its window.
 */
#include "pages/ChildFrameSplit.h"

#include "platform/gdi/DC.h"

namespace {

// Rounds to the nearest integer for values from zero up; the cast truncates toward zero, so
// negative values come out differently.
int Round(float value) { return static_cast<int>(value + 0.5f); }

struct Factors {
    float left, right, top, bottom;
};

// Expresses the four edge distances as fractions of the last layout. That rectangle must have a
// width and height, as they are the divisors.
Factors FactorsOf(const CRect& cell, const CRect& last)
{
    const float width = static_cast<float>(last.Width());
    const float height = static_cast<float>(last.Height());
    return {static_cast<float>(cell.left - last.left) / width, static_cast<float>(last.right - cell.right) / width,
            static_cast<float>(cell.top - last.top) / height, static_cast<float>(last.bottom - cell.bottom) / height};
}

}  // namespace

IMPLEMENT_DYNCREATE(CChildFrameSplit, CPageFrameBase)

BEGIN_MESSAGE_MAP(CChildFrameSplit, CPageFrameBase)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SETFOCUS()
    ON_WM_LBUTTONDOWN()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CRect CChildFrameSplit::ScaleWindowRect(const CRect& cell, const CRect& last, const CRect& now)
{
    const Factors f = FactorsOf(cell, last);
    const float w = static_cast<float>(now.Width());
    const float h = static_cast<float>(now.Height());
    return CRect(Round(w * f.left), Round(h * f.top), now.right - Round(w * f.right), now.bottom - Round(h * f.bottom));
}

// Rounds the finished edge instead of the distance. With 25 of 100 pixels free on the right and a
// new width of 202, the distance is 50.5: this gives 152, ScaleWindowRect 151.
CRect CChildFrameSplit::ScaleCellRect(const CRect& cell, const CRect& last, const CRect& now)
{
    const Factors f = FactorsOf(cell, last);
    const float w = static_cast<float>(now.Width());
    const float h = static_cast<float>(now.Height());
    return CRect(Round(w * f.left), Round(h * f.top), Round(static_cast<float>(now.right) - w * f.right),
                 Round(static_cast<float>(now.bottom) - h * f.bottom));
}

void CChildFrameSplit::OnSize(UINT nType, int cx, int cy)
{
    CPageFrameBase::OnSize(nType, cx, cy);
    if (cx > 0 && cy > 0 && IsZoomed())
        LayoutCells();
}

void CChildFrameSplit::LayoutCells()
{
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    if (!m_rectLastLayout.IsRectEmpty()) {
        MoveCellWindows(client);
        ScaleCellRects(client);
        Invalidate();
    }
    // Has to come last, since both scaling steps read the old rectangle.
    m_rectLastLayout = client;
}

void CChildFrameSplit::MoveCellWindows(const CRect& now)
{
    if (m_rectLastLayout.IsRectEmpty())
        return;
    for (CWnd* wnd : m_cellWindows) {
        if (!wnd || !::IsWindow(wnd->m_hWnd))
            continue;
        CRect rect;
        wnd->GetWindowRect(&rect);
        // Window rectangles are in screen coordinates, while the scaling works in the frame's
        // client coordinates.
        ScreenToClient(&rect);
        CRect moved = ScaleWindowRect(rect, m_rectLastLayout, now);
        wnd->MoveWindow(&moved, TRUE);
    }
}

void CChildFrameSplit::ScaleCellRects(const CRect& now)
{
    if (m_rectLastLayout.IsRectEmpty())
        return;
    for (CRect& rect : m_cellRects)
        rect = ScaleCellRect(rect, m_rectLastLayout, now);
}

void CChildFrameSplit::OnPaint()
{
    // The cells paint themselves; the frame only validates.
    CPaintDC dc(this);
}

BOOL CChildFrameSplit::OnEraseBkgnd(CDC*) { return TRUE; }

void CChildFrameSplit::OnSetFocus(CWnd* pOldWnd)
{
    if (CView* view = GetActiveView(); view && ::IsWindow(view->m_hWnd)) {
        view->SetFocus();
        return;
    }
    CPageFrameBase::OnSetFocus(pOldWnd);
}

void CChildFrameSplit::OnLButtonDown(UINT nFlags, CPoint point)
{
    for (auto it = m_placeholders.begin(); it != m_placeholders.end(); ++it) {
        if (!it->second.PtInRect(point))
            continue;
        // Copied because erasing the entry destroys the rectangle that is still needed for the
        // repaint.
        CRect area = it->second;
        if (::IsWindow(it->first->m_hWnd))
            it->first->ShowWindow(SW_SHOW);
        m_placeholders.erase(it);
        InvalidateRect(&area);
        break;
    }
    CPageFrameBase::OnLButtonDown(nFlags, point);
}

void CChildFrameSplit::OnDestroy()
{
    // Drops the pointers only; the windows are not deleted here.
    m_placeholders.clear();
    m_cellWindows.clear();
    CPageFrameBase::OnDestroy();
}

IMPLEMENT_DYNCREATE(CViewNewSplit, CPageViewBase)

void CViewNewSplit::OnDraw(CDC* pDC)
{
    CRect rect;
    GetClientRect(&rect);
    pDC->FillSolidRect(&rect, RGB(255, 0, 0));
}

void CViewNewSplit::OnInitialUpdate()
{
    CPageViewBase::OnInitialUpdate();
    ShowWindow(SW_HIDE);
}
