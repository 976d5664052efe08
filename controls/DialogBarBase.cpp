/*
 * Sends translation, creation, colouring, destruction and left-button presses directly to
 * CControlBar, passing over CDialogBar, the immediate base. A handler added to CDialogBar for one
 * of these would not run for bars derived from this class.
 */
#include "controls/DialogBarBase.h"

#include "platform/gdi/DC.h"

IMPLEMENT_DYNAMIC(CDialogBarBase, CDialogBar)

BEGIN_MESSAGE_MAP(CDialogBarBase, CDialogBar)
    ON_WM_CREATE()
    ON_WM_CTLCOLOR()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_NCPAINT()
    ON_WM_SIZE()
    ON_WM_KEYDOWN()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CDialogBarBase::CDialogBarBase() = default;
CDialogBarBase::~CDialogBarBase() = default;

BOOL CDialogBarBase::PreTranslateMessage(MSG* pMsg) { return CControlBar::PreTranslateMessage(pMsg); }
void CDialogBarBase::PostNcDestroy() { CControlBar::PostNcDestroy(); }
int CDialogBarBase::OnCreate(LPCREATESTRUCT lpCreateStruct) { return CControlBar::OnCreate(lpCreateStruct); }
HBRUSH CDialogBarBase::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    return CControlBar::OnCtlColor(pDC, pWnd, nCtlColor);
}
void CDialogBarBase::OnDestroy() { CControlBar::OnDestroy(); }
void CDialogBarBase::OnLButtonDown(UINT nFlags, CPoint point) { CControlBar::OnLButtonDown(nFlags, point); }
void CDialogBarBase::OnLButtonDblClk(UINT nFlags, CPoint point) { CControlBar::OnLButtonDblClk(nFlags, point); }

BOOL CDialogBarBase::SetContentHeight(int height)
{
    // A default height of zero or less marks a bar without a fixed height. Going from 40 to 60
    // stores 60 and gives TRUE; asking for 60 again gives FALSE. The new height is only stored, so
    // laying out again is left to the caller.
    if (m_sizeDefault.cy <= 0 || height <= 0 || m_sizeDefault.cy == height)
        return FALSE;
    m_sizeDefault.cy = height;
    return TRUE;
}
