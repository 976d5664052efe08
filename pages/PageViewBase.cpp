/*
 * Paints the whole client area black and does nothing else.
 */
#include "pages/PageViewBase.h"

#include "platform/gdi/DC.h"

IMPLEMENT_DYNCREATE(CPageViewBase, CView)

void CPageViewBase::OnDraw(CDC* pDC)
{
    CRect rect;
    GetClientRect(&rect);
    pDC->FillSolidRect(&rect, RGB(0, 0, 0));
}
