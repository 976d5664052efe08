#include "platform/frame/ExtPopupMenuWnd.h"

#include <string>

#include "platform/controls/WinMenu.h"

namespace {

// A deep copy of the menu's items (the popup owns what it shows).
void CopyItems(HMENU from, HMENU to)
{
    for (int i = 0; i < ::GetMenuItemCount(from); ++i) {
        char text[256] = {};
        ::GetMenuStringA(from, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        const UINT state = ::GetMenuState(from, static_cast<UINT>(i), MF_BYPOSITION);
        if (HMENU sub = ::GetSubMenu(from, i)) {
            HMENU copy = ::CreatePopupMenu();
            CopyItems(sub, copy);
            ::AppendMenuA(to, MF_POPUP | (state & (MF_GRAYED | MF_DISABLED)), reinterpret_cast<UINT_PTR>(copy), text);
        } else if (state & MF_SEPARATOR) {
            ::AppendMenuA(to, MF_SEPARATOR, 0, nullptr);
        } else {
            ::AppendMenuA(to, MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBREAK |
                                                    MF_MENUBARBREAK)),
                          ::GetMenuItemID(from, i), text);
        }
    }
}

}  // namespace

CExtPopupMenuWnd::~CExtPopupMenuWnd()
{
    if (m_hMenu && ::IsMenu(m_hMenu))
        ::DestroyMenu(m_hMenu);
}

BOOL CExtPopupMenuWnd::CreatePopupMenu(HWND hWndCmdReceiver)
{
    if (m_hMenu)
        return FALSE;
    m_hWndCmdReceiver = hWndCmdReceiver;
    m_hMenu = ::CreatePopupMenu();
    return m_hMenu != nullptr;
}

BOOL CExtPopupMenuWnd::UpdateFromMenu(HWND hWndCmdReceiver, CMenu* pBuildMenu, bool bPopupMenu)
{
    if (!pBuildMenu || !pBuildMenu->GetSafeHmenu())
        return FALSE;
    m_hWndCmdReceiver = hWndCmdReceiver;
    if (!m_hMenu)
        m_hMenu = ::CreatePopupMenu();
    HMENU source = pBuildMenu->GetSafeHmenu();
    if (bPopupMenu && ::GetMenuItemCount(source) > 0 && ::GetSubMenu(source, 0))
        source = ::GetSubMenu(source, 0);
    CopyItems(source, m_hMenu);
    return TRUE;
}

BOOL CExtPopupMenuWnd::TrackPopupMenu(UINT, int x, int y, LPCRECT lpRectExclude, UINT* lpnResultCmdID)
{
    if (lpnResultCmdID)
        *lpnResultCmdID = 0;
    if (!m_hMenu || !m_hWndCmdReceiver)
        return FALSE;
    TPMPARAMS params{sizeof(TPMPARAMS), lpRectExclude ? *lpRectExclude : RECT{}};
    const UINT command = static_cast<UINT>(::TrackPopupMenuEx(m_hMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, x,
                                                              y, m_hWndCmdReceiver,
                                                              lpRectExclude ? &params : nullptr));
    if (lpnResultCmdID)
        *lpnResultCmdID = command;
    return command != 0;
}
