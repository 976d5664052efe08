/*
 * Passes key and button messages to the control's default handling. After a right press it also
 * calls the column menu, if one is set, with the column found and the screen point.
 */
#include "grid/detail/ReportHeaderCtrl.h"

BEGIN_MESSAGE_MAP(CReportHeaderCtrl, CHeaderCtrl)
    ON_WM_KEYDOWN()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

void CReportHeaderCtrl::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CReportHeaderCtrl::OnLButtonDown(UINT, CPoint) { Default(); }
void CReportHeaderCtrl::OnLButtonUp(UINT, CPoint) { Default(); }
void CReportHeaderCtrl::OnRButtonDown(UINT, CPoint point)
{
    Default();
    if (!m_columnMenu)
        return;
    CPoint screen = point;
    ClientToScreen(&screen);
    m_columnMenu(ColumnAt(screen), screen);
}

int CReportHeaderCtrl::ColumnAt(CPoint screen) const
{
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        CRect rect;
        GetItemRect(i, &rect);
        // Item rectangles come in client coordinates, while the point is on the screen.
        ClientToScreen(&rect);
        if (rect.PtInRect(screen))
            return i;
    }
    return count;
}
void CReportHeaderCtrl::OnRButtonUp(UINT, CPoint) { Default(); }
