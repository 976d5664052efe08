/*
 * Builds or borrows a popup menu, shows it, and delivers the chosen command to a receiver window.
 * A menu made by CreatePopupMenu is owned here and filled with copies; without one, UpdateFromMenu
 * just points at the caller's menu. Either call must set a receiver before TrackPopupMenu can
 * work.
 */
#include "platform/frame/ExtPopupMenuWnd.h"

#include <string>
#include <vector>

#include "platform/controls/WinMenu.h"

namespace {

// Appends deep copies of the items: everything an item carries (type, state,
// id, item data, check and item bitmaps, text) and its submenu, copied too.
void CopyItems(HMENU from, HMENU to)
{
    for (int i = 0; i < ::GetMenuItemCount(from); ++i) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_CHECKMARKS | MIIM_BITMAP |
                     MIIM_STRING;
        if (!::GetMenuItemInfoA(from, static_cast<UINT>(i), TRUE, &info))
            continue;
        std::vector<char> text(static_cast<size_t>(info.cch) + 1, '\0');
        info.dwTypeData = text.data();
        info.cch = static_cast<UINT>(text.size() - 1);
        ::GetMenuItemInfoA(from, static_cast<UINT>(i), TRUE, &info);
        if (info.hSubMenu) {
            HMENU copy = ::CreatePopupMenu();
            CopyItems(info.hSubMenu, copy);
            // The item gets its own submenu, because destroying a menu also destroys its submenus;
            // a shared handle would die with whichever menu goes first.
            info.hSubMenu = copy;
        }
        ::InsertMenuItemA(to, static_cast<UINT>(::GetMenuItemCount(to)), TRUE, &info);
    }
}

}  // namespace

CExtPopupMenuWnd::~CExtPopupMenuWnd()
{
    if (m_ownsMenu && m_hMenu && ::IsMenu(m_hMenu))
        ::DestroyMenu(m_hMenu);
}

BOOL CExtPopupMenuWnd::CreatePopupMenu(HWND hWndCmdReceiver)
{
    // Refuses when a menu is already held, owned or borrowed, and leaves its receiver unchanged.
    if (m_hMenu)
        return FALSE;
    m_hWndCmdReceiver = hWndCmdReceiver;
    m_hMenu = ::CreatePopupMenu();
    m_ownsMenu = m_hMenu != nullptr;
    return m_hMenu != nullptr;
}

BOOL CExtPopupMenuWnd::UpdateFromMenu(HWND hWndCmdReceiver, CMenu* pBuildMenu, bool bPopupMenu)
{
    if (!pBuildMenu || !pBuildMenu->GetSafeHmenu())
        return FALSE;
    m_hWndCmdReceiver = hWndCmdReceiver;
    HMENU source = pBuildMenu->GetSafeHmenu();
    // A menu bar resource wraps its popup in the first entry, so that submenu is taken when there
    // is one.
    if (bPopupMenu && ::GetMenuItemCount(source) > 0 && ::GetSubMenu(source, 0))
        source = ::GetSubMenu(source, 0);
    // An owned menu is added to, not replaced: updating twice from a menu of 3 items gives 6.
    if (m_ownsMenu && m_hMenu) {
        CopyItems(source, m_hMenu);
        return TRUE;
    }
    // The borrowed handle is not destroyed here, so the caller's menu must live until tracking is
    // over.
    m_hMenu = source;
    m_ownsMenu = false;
    return TRUE;
}

BOOL CExtPopupMenuWnd::TrackPopupMenu(UINT nFlags, int x, int y, LPCRECT lpRectExclude, UINT* lpnResultCmdID)
{
    if (lpnResultCmdID)
        *lpnResultCmdID = 0;
    if (!m_hMenu || !::IsMenu(m_hMenu) || !m_hWndCmdReceiver || !::IsWindow(m_hWndCmdReceiver))
        return FALSE;
    // Tracked through the menu object, so owner-drawn items reach the menu
    // object's MeasureItem / DrawItem through the receiver's default handling.
    CMenu* menu = CMenu::FromHandle(m_hMenu);
    const UINT command = static_cast<UINT>(menu->TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, x, y,
                                                                CWnd::FromHandle(m_hWndCmdReceiver), lpRectExclude));
    if (lpnResultCmdID)
        *lpnResultCmdID = command;
    // Posted rather than sent, so the command runs after this call has returned. With
    // TPMX_RETURN_CMD nothing is posted and the caller acts on the result itself.
    if (command && !(nFlags & TPMX_RETURN_CMD))
        ::PostMessageA(m_hWndCmdReceiver, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    return command != 0;
}
