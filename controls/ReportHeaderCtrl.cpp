/*
 * Lets the header handle a right click first, then passes the column under it to the owner's
 * callback, if one is set.
 */
#include "controls/ReportHeaderCtrl.h"

BEGIN_MESSAGE_MAP(CReportHeaderCtrl, CHeaderCtrl)
    ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

void CReportHeaderCtrl::OnRButtonDown(UINT flags, CPoint point)
{
    CHeaderCtrl::OnRButtonDown(flags, point);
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
        // Item rectangles are in client coordinates, so they must be converted before the test.
        ClientToScreen(&rect);
        if (rect.PtInRect(screen))
            return i;
    }
    return count;
}
