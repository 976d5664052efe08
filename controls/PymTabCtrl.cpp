/*
 * Routes the tab control's messages and queries through overridable methods, which mostly pass
 * straight on to the standard control. The background fill, the repaint after scrolling and the
 * zero tab offset are what it adds.
 */
#include "controls/PymTabCtrl.h"

#include "platform/gdi/DC.h"
#include "controls/ControlScheme.h"

// The map below holds pointers to virtual members, and a call through one reaches the subclass's
// override, so overriding a handler needs no map entry of its own.
IMPLEMENT_DYNCREATE(CPymTabCtrl, CTabCtrl)

BEGIN_MESSAGE_MAP(CPymTabCtrl, CTabCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_CTLCOLOR()
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

void CPymTabCtrl::OnLButtonDown(UINT, CPoint) { Default(); }

void CPymTabCtrl::OnRButtonUp(UINT, CPoint) { Default(); }

int CPymTabCtrl::OnCreate(LPCREATESTRUCT) { return Default() == -1 ? -1 : 0; }

void CPymTabCtrl::OnPaint() { Default(); }

BOOL CPymTabCtrl::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, GetControlScheme().buttonFace);
    return TRUE;
}

void CPymTabCtrl::OnSize(UINT, int, int) { Default(); }

HBRUSH CPymTabCtrl::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    return CTabCtrl::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CPymTabCtrl::GetTabOffset(SIZE* out)
{
    if (out)
        *out = SIZE{0, 0};
}

BOOL CPymTabCtrl::GetItemRect(int item, RECT* out) { return CTabCtrl::GetItemRect(item, out); }

int CPymTabCtrl::HitTest(TCHITTESTINFO* info) { return CTabCtrl::HitTest(info); }

BOOL CPymTabCtrl::HighlightItem(int item, BOOL highlight) { return CTabCtrl::HighlightItem(item, highlight); }

void CPymTabCtrl::OnHScroll(UINT, UINT, CScrollBar*)
{
    // The control scrolls first; the repaint then shows the new positions.
    Default();
    Invalidate();
}
