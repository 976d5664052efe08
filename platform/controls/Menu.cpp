/*
 * Wraps native menu handles in CMenu objects and connects menus to owner drawing and command-state
 * updates. Attach enters an object in a shared, locked table, which FromHandle searches before it
 * makes a temporary object for a handle nobody owns. DestroyMenu takes the handles of a menu and
 * its submenus out of the tables again. While a popup is tracked, its window and handle are kept
 * per thread so that a measure request can be traced to the right menu. The drawing and update
 * functions are registered with the window code during static initialization.
 */
#include "platform/controls/Menu.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/GdiObject.h"
#include "platform/window/Wnd.h"
#include "platform/window/detail/MenuOwnerDraw.h"

namespace {

// Permanent objects by handle (any thread may hold a menu object), and the
// temporary objects FromHandle makes, kept until the menu is destroyed.
struct MenuObjects {
    // Guards both maps. It is not recursive, so code holding it must not call Attach, Detach,
    // Forget or the lookups.
    std::mutex mutex;
    std::map<HMENU, CMenu*> permanent;
    std::map<HMENU, std::unique_ptr<CMenu>> temporary;
};

MenuObjects& Objects()
{
    // Built on first use, so static objects elsewhere may use it early, and never deleted, so
    // CMenu destructors that run at program exit still find it.
    static auto* objects = new MenuObjects;
    return *objects;
}

void Forget(HMENU hMenu)
{
    // Declared outside the locked block so that the object is deleted after the mutex is released.
    std::unique_ptr<CMenu> temp;
    {
        MenuObjects& objects = Objects();
        std::lock_guard lock(objects.mutex);
        objects.permanent.erase(hMenu);
        auto it = objects.temporary.find(hMenu);
        if (it != objects.temporary.end()) {
            temp = std::move(it->second);
            objects.temporary.erase(it);
        }
    }
    if (temp)
        temp->m_hMenu = nullptr;  // its destructor must not destroy the menu again
}

// The thread's menu being tracked and its window (CMenu::TrackPopupMenu).
thread_local HWND t_trackingWindow = nullptr;
thread_local HMENU t_trackingMenu = nullptr;

}  // namespace

IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::~CMenu()
{
    // A permanent object owns its menu and destroys it here; call Detach first to keep the menu. A
    // temporary one only borrows the handle.
    if (m_hMenu && !m_bTemporary)
        DestroyMenu();
}

HMENU CMenu::GetSafeHmenu() const
{
    // The compiler may assume that this is not null and drop the test below. Passing the pointer
    // through an empty asm statement hides where it came from, so the test stays.
    const CMenu* self = this;
    asm("" : "+r"(self));  // callers ask null objects too
    return self ? self->m_hMenu : nullptr;
}

// Never creates an object. Owner drawing depends on that: only an object made by the program can
// have overrides, while a temporary is a plain CMenu that draws nothing.
CMenu* CMenu::FromHandlePermanent(HMENU hMenu)
{
    MenuObjects& objects = Objects();
    std::lock_guard lock(objects.mutex);
    auto it = objects.permanent.find(hMenu);
    return it == objects.permanent.end() ? nullptr : it->second;
}

CMenu* CMenu::FromHandle(HMENU hMenu)
{
    if (!hMenu)
        return nullptr;
    MenuObjects& objects = Objects();
    std::lock_guard lock(objects.mutex);
    if (auto it = objects.permanent.find(hMenu); it != objects.permanent.end())
        return it->second;
    // Temporary objects live until their menu is destroyed (handles are
    // never reused, so a stale entry never names a newer menu).
    auto& slot = objects.temporary[hMenu];
    // The lookup leaves an empty slot the first time a handle is asked for; later calls return the
    // same object. The table owns it, so callers must not delete it.
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_bTemporary = true;
        slot->m_hMenu = hMenu;
    }
    return slot.get();
}

// Drops only temporaries whose menu no longer exists, so pointers to live menus stay valid. Their
// destructors run with the mutex held, which works because m_bTemporary keeps them out of
// DestroyMenu and its locking.
void CMenu::DeleteTempMap()
{
    MenuObjects& objects = Objects();
    std::lock_guard lock(objects.mutex);
    for (auto it = objects.temporary.begin(); it != objects.temporary.end();) {
        if (!::IsMenu(it->first))
            it = objects.temporary.erase(it);
        else
            ++it;
    }
}

// Refuses a null handle, a handle that is not a menu, and an object that already holds one. The
// null check lets the create and load methods pass their result straight in: a failed call becomes
// FALSE.
BOOL CMenu::Attach(HMENU hMenu)
{
    if (!hMenu || m_hMenu || !::IsMenu(hMenu))
        return FALSE;
    MenuObjects& objects = Objects();
    std::lock_guard lock(objects.mutex);
    m_hMenu = hMenu;
    objects.permanent[hMenu] = this;
    return TRUE;
}

// Gives the handle, and the duty to destroy it, back to the caller.
HMENU CMenu::Detach()
{
    HMENU hMenu = std::exchange(m_hMenu, nullptr);
    if (hMenu && !m_bTemporary) {
        MenuObjects& objects = Objects();
        std::lock_guard lock(objects.mutex);
        // The entry is removed only if it still points to this object; another object attached to
        // the same handle later has replaced it and must stay.
        if (auto it = objects.permanent.find(hMenu); it != objects.permanent.end() && it->second == this)
            objects.permanent.erase(it);
    }
    return hMenu;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

BOOL CMenu::LoadMenu(LPCSTR lpszResourceName) { return Attach(::LoadMenuA(nullptr, lpszResourceName)); }

BOOL CMenu::LoadMenu(UINT nIDResource)
{
    // A resource number travels in the pointer itself, with only the low 16 bits set, which tells
    // it from a name string. ID 101 becomes the pointer value 101.
    return Attach(::LoadMenuA(nullptr, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(nIDResource)))));
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    // Both values are copied because a temporary object is deleted before the method ends.
    HMENU hMenu = m_hMenu;
    const bool temporary = m_bTemporary;
    if (!temporary)
        Detach();
    // Submenus go with their menu: forget any objects of them too.
    std::vector<HMENU> all{hMenu};
    // The list grows while it is walked, so nested levels are reached too: a bar holding File,
    // which holds Recent, gives bar, File, Recent. This must come before the native destroy, after
    // which the submenus can't be queried. Indexing stays valid when push_back moves the storage.
    for (size_t i = 0; i < all.size(); ++i)
        for (int pos = 0, n = ::GetMenuItemCount(all[i]); pos < n; ++pos)
            if (HMENU sub = ::GetSubMenu(all[i], pos))
                all.push_back(sub);
    const BOOL result = ::DestroyMenu(hMenu);
    // A temporary's own handle is skipped here, since forgetting it deletes this object while the
    // loop is running.
    for (HMENU dead : all)
        if (!temporary || dead != hMenu)
            Forget(dead);
    if (temporary)
        Forget(hMenu);  // deletes this object: nothing may follow
    return result;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem)
{
    return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem)
{
    return ::InsertMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem)
{
    return ::ModifyMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags)
{
    // The submenu is destroyed together with its item, so its handle has to be read first. It is
    // forgotten only when the delete succeeded.
    HMENU sub = (nFlags & MF_BYPOSITION) ? ::GetSubMenu(m_hMenu, static_cast<int>(nPosition)) : nullptr;
    const BOOL result = ::DeleteMenu(m_hMenu, nPosition, nFlags);
    if (result && sub)
        Forget(sub);
    return result;
}

// Unlike DeleteMenu, this leaves a submenu alive and only unhooks it, so its objects stay in the
// tables.
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }

UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }

int CMenu::GetMenuString(UINT nIDItem, LPSTR lpString, int nMaxCount, UINT nFlags) const
{
    return ::GetMenuStringA(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}

// The first call, without a buffer, returns the length; the second copies the text. For "Open"
// that is 4, then a buffer of 5 with the terminator, cut back to 4. An item with no text gives an
// empty string.
int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    const int length = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(::GetMenuStringA(m_hMenu, nIDItem, text.data(), length + 1, nFlags)));
    rString = std::move(text);
    return rString.GetLength();
}

// The result may be a temporary object: use it, but don't delete it. It is null if the item opens
// no submenu.
CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) { return ::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck); }
UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    return static_cast<UINT>(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
}
BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags)
{
    return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
}
BOOL CMenu::SetDefaultItem(UINT uItem, BOOL fByPos) { return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos); }
// The native call takes fByPos before the flags, the reverse of this method's order.
UINT CMenu::GetDefaultItem(UINT gmdiFlags, BOOL fByPos) { return ::GetMenuDefaultItem(m_hMenu, fByPos, gmdiFlags); }

// The menu refers to the bitmaps without owning them, so the caller must keep them alive while the
// menu uses them. A null bitmap is passed as a null handle.
BOOL CMenu::SetMenuItemBitmaps(UINT nPosition, UINT nFlags, const CBitmap* pBmpUnchecked, const CBitmap* pBmpChecked)
{
    return ::SetMenuItemBitmaps(m_hMenu, nPosition, nFlags, pBmpUnchecked ? static_cast<HBITMAP>(pBmpUnchecked->m_hObject) : nullptr,
                                pBmpChecked ? static_cast<HBITMAP>(pBmpChecked->m_hObject) : nullptr);
}

BOOL CMenu::GetMenuItemInfo(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos)
{
    return ::GetMenuItemInfoA(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}

BOOL CMenu::SetMenuItemInfo(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos)
{
    return ::SetMenuItemInfoA(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}

BOOL CMenu::InsertMenuItem(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos)
{
    return ::InsertMenuItemA(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}

BOOL CMenu::GetMenuInfo(LPMENUINFO lpcmi) const { return ::GetMenuInfo(m_hMenu, lpcmi); }
BOOL CMenu::SetMenuInfo(LPCMENUINFO lpcmi) { return ::SetMenuInfo(m_hMenu, lpcmi); }

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    // Measure requests arrive while the native call is running, and MeasureMenuItem reads these
    // two values to find the menu. The old values are put back afterwards, so a popup opened from
    // within another one's tracking does not lose the outer record.
    const HWND savedWindow = std::exchange(t_trackingWindow, pWnd ? pWnd->GetSafeHwnd() : nullptr);
    const HMENU savedMenu = std::exchange(t_trackingMenu, m_hMenu);
    const BOOL result = ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->GetSafeHwnd() : nullptr, lpRect);
    t_trackingWindow = savedWindow;
    t_trackingMenu = savedMenu;
    return result;
}

BOOL CMenu::TrackPopupMenuEx(UINT fuFlags, int x, int y, CWnd* pWnd, LPTPMPARAMS lptpm)
{
    // Keeps the same record as TrackPopupMenu and must restore it in the same way.
    const HWND savedWindow = std::exchange(t_trackingWindow, pWnd ? pWnd->GetSafeHwnd() : nullptr);
    const HMENU savedMenu = std::exchange(t_trackingMenu, m_hMenu);
    const BOOL result = ::TrackPopupMenuEx(m_hMenu, fuFlags, x, y, pWnd ? pWnd->GetSafeHwnd() : nullptr, lptpm);
    t_trackingWindow = savedWindow;
    t_trackingMenu = savedMenu;
    return result;
}

void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}

// ---------------------------------------------------------------------------
// The owner window's default handling of owner-drawn menu items.

namespace {

// The menu (the given one or one of its submenus) that holds the command.
HMENU FindPopupMenuFromId(HMENU menu, UINT id)
{
    if (!menu)
        return nullptr;
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        // An item with a submenu is searched and not compared itself, so only command items match.
        // The first match in depth-first order wins if an ID occurs twice.
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            if (HMENU found = FindPopupMenuFromId(sub, id))
                return found;
        } else if (::GetMenuItemID(menu, i) == id) {
            return menu;
        }
    }
    return nullptr;
}

// WM_MEASUREITEM gives the item's ID but no menu, so the menu has to be searched for. False means
// that no permanent CMenu holds the item and nothing was measured.
bool MeasureMenuItem(HWND owner, LPMEASUREITEMSTRUCT item)
{
    // The menu this window is tracking, else its menu bar.
    const HMENU root = t_trackingWindow == owner && t_trackingMenu ? t_trackingMenu : ::GetMenu(owner);
    CMenu* menu = CMenu::FromHandlePermanent(FindPopupMenuFromId(root, item->itemID));
    if (!menu)
        return false;
    menu->MeasureItem(item);
    return true;
}

bool DrawMenuItem(LPDRAWITEMSTRUCT item)
{
    // For a menu item, hwndItem holds the menu handle and not a window, so no search is needed as
    // in measuring.
    CMenu* menu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(item->hwndItem));
    if (!menu)
        return false;
    menu->DrawItem(item);
    return true;
}

// The comma expression exists to run the registration during static initialization; the bool just
// gives it a variable to initialize.
const bool g_menuOwnerDrawInstalled = (tidemark::window::detail::SetMenuOwnerDrawHooks({&MeasureMenuItem, &DrawMenuItem}),
                                       true);

}  // namespace

// ---------------------------------------------------------------------------
// Command-state updates of menu items (CCmdUI with m_pMenu).

namespace {

// m_nIndex is the item's position, hence MF_BYPOSITION here and in the functions below. An update
// without a menu is left alone.
void MenuEnable(CCmdUI& ui, BOOL on)
{
    if (ui.m_pMenu)
        ::EnableMenuItem(ui.m_pMenu->m_hMenu, ui.m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
}

void MenuSetCheck(CCmdUI& ui, int check)
{
    if (ui.m_pMenu)
        ::CheckMenuItem(ui.m_pMenu->m_hMenu, ui.m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
}

// Type and state are read first and written back changed, so other flags such as a disabled state
// survive. Turning the item off clears only the check; the radio style stays.
void MenuSetRadio(CCmdUI& ui, BOOL on)
{
    if (!ui.m_pMenu)
        return;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE;
    if (!::GetMenuItemInfoA(ui.m_pMenu->m_hMenu, ui.m_nIndex, TRUE, &info))
        return;
    info.fType |= MFT_RADIOCHECK;
    info.fState = on ? (info.fState | MFS_CHECKED) : (info.fState & ~MFS_CHECKED);
    ::SetMenuItemInfoA(ui.m_pMenu->m_hMenu, ui.m_nIndex, TRUE, &info);
}

void MenuSetText(CCmdUI& ui, LPCSTR text)
{
    if (!ui.m_pMenu)
        return;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    // With only MIIM_STRING set, the item's ID, state and submenu are untouched. A null text
    // becomes an empty one.
    info.fMask = MIIM_STRING;
    info.dwTypeData = const_cast<LPSTR>(text ? text : "");
    ::SetMenuItemInfoA(ui.m_pMenu->m_hMenu, ui.m_nIndex, TRUE, &info);
}

const tidemark::window::CmdUIMenuOps kMenuOps{&MenuEnable, &MenuSetCheck, &MenuSetRadio, &MenuSetText};

// The address of kMenuOps is handed over, so the table has to live as long as the program. Keep
// its definition above this one: initialization within a source file follows the order of
// definition.
const bool kMenuOpsInstalled = [] {
    tidemark::window::SetCmdUIMenuOps(&kMenuOps);
    return true;
}();

}  // namespace
