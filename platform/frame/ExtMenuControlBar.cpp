#include "platform/frame/ExtMenuControlBar.h"

#include "platform/controls/WinMenu.h"
#include "platform/frame/FrameWnd.h"
#include "platform/frame/MDIFrameWnd.h"

IMPLEMENT_DYNCREATE(CExtMenuControlBar, CMenuBar)

CExtMenuControlBar::CExtMenuControlBar() = default;
CExtMenuControlBar::~CExtMenuControlBar() = default;

BOOL CExtMenuControlBar::Create(LPCSTR lpszWindowName, CWnd* pParentWnd, UINT nID, DWORD dwStyle)
{
    if (!CMenuBar::Create(pParentWnd, dwStyle, nID))
        return FALSE;
    if (lpszWindowName)
        SetWindowText(lpszWindowName);
    return TRUE;
}

BOOL CExtMenuControlBar::LoadMenuBar(UINT nResourceID)
{
    HMENU menu = ::LoadMenuA(nullptr, MAKEINTRESOURCEA(nResourceID));
    if (!menu)
        return FALSE;
    // The frame's menu is the bar's: commands and updates go through the frame.
    if (CFrameWnd* frame = GetTopLevelFrame()) {
        HMENU old = ::GetMenu(frame->m_hWnd);
        ::SetMenu(frame->m_hWnd, menu);
        // The page list goes into this menu's window popup: the client was
        // given the popup of the menu this one replaces.
        if (auto* mdi = dynamic_cast<CMDIFrameWnd*>(frame); mdi && ::IsWindow(mdi->m_hWndMDIClient))
            ::SendMessageA(mdi->m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu),
                           reinterpret_cast<LPARAM>(mdi->GetWindowMenuPopup(menu)));
        if (old && old != menu && old != frame->m_hMenuDefault && ::IsMenu(old))
            ::DestroyMenu(old);
        frame->m_hMenuDefault = menu;
    } else {
        SetMenu(menu);
    }
    UpdateMenuBar();
    return TRUE;
}

int CExtMenuControlBar::PaintBand(CDC* pDC, const CRect& rcBand)
{
    if (m_pfnPaintBand) {
        CMenuBar::PaintBand(pDC, rcBand);
        return m_pfnPaintBand(pDC, rcBand);
    }
    return CMenuBar::PaintBand(pDC, rcBand);
}

void CExtMenuControlBar::PaintFreeArea(CDC* pDC, const CRect& rcFree)
{
    if (m_pfnPaintGroup)
        m_pfnPaintGroup(pDC, rcFree);
}

BOOL CExtMenuControlBar::OnFreeAreaMouse(UINT message, CPoint point)
{
    // The group's buttons first, then the band itself.
    if (m_pfnGroupMouse && m_pfnGroupMouse(message, point))
        return TRUE;
    if (m_pfnBandMouse && (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK))
        return m_pfnBandMouse(message, point);
    return FALSE;
}
