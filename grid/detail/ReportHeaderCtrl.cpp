/*
 * The message map routes these key and button messages to handlers that end in Default(), which
 * passes on the message as it arrived, so their parameters stay unnamed.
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
void CReportHeaderCtrl::OnRButtonDown(UINT, CPoint) { Default(); }
void CReportHeaderCtrl::OnRButtonUp(UINT, CPoint) { Default(); }
