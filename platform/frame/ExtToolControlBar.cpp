/*
 * Fits a plain tool bar to the docking kit's calls: the caption is set once the window exists, and
 * floating and docking are passed on to the docking frame and to DockKitBar.
 */
#include "platform/frame/ExtToolControlBar.h"

#include "platform/frame/DockBar.h"
#include "platform/frame/ExtControlBar.h"
#include "platform/frame/FrameWnd.h"

IMPLEMENT_DYNCREATE(CExtToolControlBar, CToolBar)

CExtToolControlBar::CExtToolControlBar() = default;
CExtToolControlBar::~CExtToolControlBar() = default;

BOOL CExtToolControlBar::Create(LPCSTR lpszWindowName, CWnd* pParentWnd, UINT nID, DWORD dwStyle)
{
    if (!CToolBar::CreateEx(pParentWnd, TBSTYLE_FLAT, dwStyle, CRect(1, 1, 1, 1), nID))
        return FALSE;
    if (lpszWindowName)
        SetWindowText(lpszWindowName);
    return TRUE;
}

void CExtToolControlBar::SetInitDesiredSizeFloating(CSize size)
{
    // A zero or negative width keeps the wrap width already set; the height plays no part.
    if (size.cx > 0)
        m_nMRUWidth = static_cast<UINT>(size.cx);
}

void CExtToolControlBar::FloatControlBar(CPoint ptFloat, UINT)
{
    // A bar that has no docking frame stays where it is.
    if (CFrameWnd* frame = GetDockingFrame())
        frame->FloatControlBar(this, ptFloat, CBRS_ALIGN_TOP);
}

BOOL CExtToolControlBar::DockControlBar(UINT nDockBarID, CFrameWnd* pDockSite, bool bRecalcLayout)
{
    return DockKitBar(this, nDockBarID, pDockSite, bRecalcLayout);
}
