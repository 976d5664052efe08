/*
 * Hands menu work to the base class or straight to Win32 on m_hMenu, with an id of -1 turned into
 * 0 when an item is appended or inserted but not when one is modified.
 */
#include "controls/PymMenu.h"

#include "platform/base/ResourceHandle.h"

IMPLEMENT_DYNCREATE(CPymMenu, CMenu)

namespace {

// Callers pass -1 for "no command".
UINT_PTR ItemId(UINT id) { return id == static_cast<UINT>(-1) ? 0 : id; }

}  // namespace

BOOL CPymMenu::LoadMenu(UINT id)
{
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
    if (!menu)
        return FALSE;
    // Until Attach succeeds no object owns the handle, so a failed attach has to destroy it here.
    if (!Attach(menu)) {
        ::DestroyMenu(menu);
        return FALSE;
    }
    return TRUE;
}

CMenu* CPymMenu::GetSubMenu(int position) const { return CMenu::GetSubMenu(position); }

int CPymMenu::GetMenuString(UINT item, LPSTR buffer, int size, UINT flags) const
{
    return CMenu::GetMenuString(item, buffer, size, flags);
}

BOOL CPymMenu::AppendMenu(UINT flags, UINT id, LPCSTR text)
{
    return ::AppendMenuA(m_hMenu, flags, ItemId(id), text);
}

BOOL CPymMenu::AppendMenu(UINT flags, UINT id, const CString& text) { return AppendMenu(flags, id, text.GetString()); }

BOOL CPymMenu::InsertMenu(UINT position, UINT flags, UINT id, LPCSTR text)
{
    return ::InsertMenuA(m_hMenu, position, flags, ItemId(id), text);
}

BOOL CPymMenu::ModifyMenu(UINT id, LPCSTR text)
{
    // The id is passed twice, first to find the item and then as its new id, so the command
    // survives the change of text.
    return ::ModifyMenuA(m_hMenu, id, MF_BYCOMMAND | MF_STRING, id, text);
}

BOOL CPymMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* window, LPCRECT rect)
{
    return CMenu::TrackPopupMenu(flags, x, y, window, rect);
}
