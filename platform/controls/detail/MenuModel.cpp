// The menus behind HMENU values and the menu functions, the menu bar and
// window menu of windows, menu resources, and accelerator tables.

#include "platform/controls/detail/MenuModel.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/Utf8Chars.h"
#include "platform/controls/detail/ResourceText.h"
#include "platform/gdi/WinUserDraw.h"

namespace tidemark::controls::detail {

namespace {

// State of one menu. A submenu appears in an item as a handle to another table entry, not as
// nested data, so destroying or searching a tree means looking up each handle again.
struct MenuData {
    bool popup = true;
    std::vector<MenuItem> items;
    MENUINFO info{};
};

// The mutex guards both the map and the counter. It is not recursive, so code that holds it must
// use the Locked helpers and not the public menu functions, which would lock it a second time.
struct MenuTable {
    std::mutex mutex;
    std::map<uint32_t, MenuData> menus;
    uint32_t next = 0x7A000001u;  // handles are never reused
};

MenuTable& Table()
{
    // Allocated on first use and not freed, so menu calls made from destructors of static objects
    // at exit still find a live table.
    static auto* table = new MenuTable;  // lives to the end of the process
    return *table;
}

// A handle is the table key widened to pointer size, not an address, so it must not be
// dereferenced. Going back keeps the low 32 bits.
uint32_t Key(HMENU menu) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(menu)); }
HMENU MakeMenuHandle(uint32_t key) { return reinterpret_cast<HMENU>(static_cast<uintptr_t>(key)); }

// The caller must hold the table mutex for as long as it uses the pointer. Adding other menus
// leaves a map entry in place, but erasing this menu ends the pointer's life.
MenuData* FindLocked(HMENU menu)
{
    auto& menus = Table().menus;
    auto it = menus.find(Key(menu));
    return it == menus.end() ? nullptr : &it->second;
}

// The item named by position or by command id; a command is also looked
// for in the submenus, depth first, as the system does.
struct ItemRef {
    // A menu pointer plus an index, looked up afresh at each use. It holds good only under the
    // table lock and until items are inserted or erased in that menu; after that the index may
    // name a neighbour or run past the end.
    MenuData* menu = nullptr;
    size_t index = 0;
    MenuItem* operator->() const { return &menu->items[index]; }
    explicit operator bool() const { return menu != nullptr; }
};

// Needs the table lock. The result may lie in a submenu when searching by id, so callers must edit
// ref.menu and not the menu they passed in. By position the search stays in the named menu.
ItemRef FindItemLocked(HMENU handle, UINT item, bool byPosition, int depth = 0)
{
    MenuData* menu = FindLocked(handle);
    // The depth limit ends the search in a menu that contains itself through its submenus. A
    // submenu handle that has already been destroyed gives an empty result here, and the outer
    // scan goes on.
    if (!menu || depth > 32)
        return {};
    if (byPosition) {
        if (item >= menu->items.size())
            return {};
        return {menu, item};
    }
    // Submenus are entered where they stand, so order decides between duplicates: in a menu with a
    // popup holding id 5 followed by a plain item 5, the one inside the popup is found.
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& entry = menu->items[i];
        if (entry.submenu) {
            if (ItemRef inner = FindItemLocked(entry.submenu, item, false, depth + 1))
                return inner;
            // A popup item is also found by its submenu handle used as id.
            if (static_cast<UINT>(Key(entry.submenu)) == item)
                return {menu, i};
        } else if (entry.id == item && !entry.IsSeparator()) {
            return {menu, i};
        }
    }
    // Separators can be named by id 0 only by position; a last try for them.
    for (size_t i = 0; i < menu->items.size(); ++i)
        if (menu->items[i].id == item && !menu->items[i].submenu)
            return {menu, i};
    return {};
}

// Needs the table lock. Destroys the whole tree below the handle, so a submenu shared with another
// menu goes too, and the other menu's handle to it then finds nothing.
void DestroyLocked(HMENU handle, int depth = 0)
{
    auto& menus = Table().menus;
    auto it = menus.find(Key(handle));
    if (it == menus.end() || depth > 32)
        return;
    // The submenu handles are copied out because the erase below frees the items that hold them.
    // Erasing before descending also ends a cycle: on the second visit the handle is no longer in
    // the table.
    std::vector<HMENU> subs;
    for (const MenuItem& item : it->second.items)
        if (item.submenu)
            subs.push_back(item.submenu);
    menus.erase(it);
    for (HMENU sub : subs)
        DestroyLocked(sub, depth + 1);
}

HMENU NewMenu(bool popup)
{
    MenuTable& table = Table();
    std::lock_guard lock(table.mutex);
    const uint32_t key = table.next++;
    // Indexing creates the entry, with an empty item list.
    table.menus[key].popup = popup;
    return MakeMenuHandle(key);
}

// An item from the flags of AppendMenu, InsertMenu and ModifyMenu.
MenuItem ItemFromFlags(UINT flags, UINT_PTR idNewItem, LPCSTR newItem)
{
    MenuItem item;
    // The flag word mixes type, state and lookup bits. This mask keeps what belongs to the type
    // and drops bits such as MF_BYPOSITION and MF_POPUP; the latter is derived again from the
    // submenu in ItemFlags.
    item.type = flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK | MF_RIGHTJUSTIFY);
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    // Either flag ends up as both bits: MF_GRAYED (1) or MF_DISABLED (2) alone becomes MFS_GRAYED
    // (3).
    if (item.state & (MF_GRAYED | MF_DISABLED))
        item.state |= MFS_GRAYED;
    // With MF_POPUP the id argument carries a submenu handle, so the item gets no command id of
    // its own.
    if (flags & MF_POPUP)
        item.submenu = reinterpret_cast<HMENU>(idNewItem);
    else
        item.id = static_cast<UINT>(idNewItem);
    // What newItem means depends on the flags: application data for owner-drawn items, a bitmap
    // handle for bitmap items, otherwise text. Owner draw is tested first and wins when both flags
    // are set. A null text leaves the label empty.
    if (flags & MF_OWNERDRAW)
        item.data = reinterpret_cast<ULONG_PTR>(newItem);
    else if (flags & MF_BITMAP)
        item.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(newItem));
    else if (!(flags & MF_SEPARATOR) && newItem)
        item.text = newItem;
    return item;
}

// The reverse of ItemFromFlags, used for GetMenuState: joins type and state into one word and adds
// MF_POPUP when there is a submenu.
UINT ItemFlags(const MenuItem& item)
{
    UINT flags = item.type | (item.state & (MF_CHECKED | MF_HILITE | MF_DEFAULT));
    if (item.state & MFS_GRAYED)
        flags |= (item.state & MFS_GRAYED);
    if (item.submenu)
        flags |= MF_POPUP;
    return flags;
}

int CopyText(const std::string& text, LPSTR buffer, int maxCount)
{
    // Without a usable buffer the result is the length in bytes, without a terminator, so a caller
    // can ask for the size first.
    if (!buffer || maxCount <= 0)
        return static_cast<int>(text.size());
    return CopyWholeChars(text, buffer, maxCount);
}

}  // namespace

// Copies the items under the lock, so the caller can lay out or draw the menu without holding it.
// Later changes to the menu do not reach the snapshot, and submenus are present as handles that
// need a snapshot of their own. An unknown handle leaves the snapshot untouched.
bool SnapshotMenu(HMENU menu, MenuSnapshot& snapshot)
{
    std::lock_guard lock(Table().mutex);
    MenuData* data = FindLocked(menu);
    if (!data)
        return false;
    snapshot.handle = menu;
    snapshot.popup = data->popup;
    snapshot.items = data->items;
    return true;
}

// Sets or clears the highlight of one item and leaves the others alone, so moving a highlight
// takes two calls. A position of -1 becomes a huge unsigned number, matches nothing and is
// ignored.
void SetItemHilite(HMENU menu, int position, bool on)
{
    std::lock_guard lock(Table().mutex);
    if (ItemRef ref = FindItemLocked(menu, static_cast<UINT>(position), true))
        ref->state = on ? (ref->state | MFS_HILITE) : (ref->state & ~MFS_HILITE);
}

// The text to show: the part before the first tab, with single ampersands removed and doubled ones
// reduced to one. "剪切(&T)\tCtrl+X" gives "剪切(T)", and "A&&B" gives "A&B".
std::string MenuLabel(const std::string& text)
{
    std::string label;
    // Without a tab, find returns npos and substr takes the whole text.
    const std::string head = text.substr(0, text.find('\t'));
    for (size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '&') {
            // The extra step skips the second ampersand of a pair, which would otherwise be read
            // as a new marker. A lone ampersand at the end is dropped.
            if (i + 1 < head.size() && head[i + 1] == '&')
                label += '&', ++i;
            continue;
        }
        label += head[i];
    }
    return label;
}

// The part after the first tab, such as "Ctrl+X", or an empty string when there is no tab. It is
// display text; key handling uses the accelerator tables instead.
std::string MenuAcceleratorText(const std::string& text)
{
    const size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Finds the letter after the first single ampersand, in upper case, or 0 if there is none. In
// "R&&D &x" the pair is skipped as a literal ampersand and the result is 'X'.
unsigned MenuMnemonic(const std::string& text)
{
    const std::string head = text.substr(0, text.find('\t'));
    // Stopping one short of the end keeps head[i + 1] in range, so a trailing ampersand names no
    // letter.
    for (size_t i = 0; i + 1 < head.size(); ++i) {
        if (head[i] != '&')
            continue;
        if (head[i + 1] == '&') {
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(head[i + 1]);
        // A byte of 0x80 or more is part of a multi-byte UTF-8 character, which cannot be given as
        // a single key, so it counts as no mnemonic.
        return c < 0x80 ? static_cast<unsigned>(std::toupper(c)) : 0;
    }
    return 0;
}

}  // namespace tidemark::controls::detail

using namespace tidemark::controls::detail;

// ---------------------------------------------------------------------------
// Menus

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

// Also destroys the submenus at every level it reaches. A submenu that should outlive its parent
// must be taken out with RemoveMenu beforehand.
BOOL DestroyMenu(HMENU menu)
{
    std::lock_guard lock(Table().mutex);
    if (!FindLocked(menu))
        return FALSE;
    DestroyLocked(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    std::lock_guard lock(Table().mutex);
    return FindLocked(menu) ? TRUE : FALSE;
}

// With MF_POPUP the submenu becomes part of this menu's tree and is destroyed along with it.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem)
{
    std::lock_guard lock(Table().mutex);
    MenuData* data = FindLocked(menu);
    if (!data)
        return FALSE;
    data->items.push_back(ItemFromFlags(flags, idNewItem, newItem));
    return TRUE;
}

// By id, the new item goes in front of the item found, which may be inside a submenu. If the id is
// not found nothing is inserted, whereas InsertMenuItemA appends in that case.
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem)
{
    std::lock_guard lock(Table().mutex);
    MenuData* data = FindLocked(menu);
    if (!data)
        return FALSE;
    MenuItem item = ItemFromFlags(flags, idNewItem, newItem);
    // With 3 items, position 1 inserts before the second, and 3 or more inserts at the end.
    if (flags & MF_BYPOSITION) {
        // Past the end (and 0xFFFFFFFF) appends.
        const size_t at = std::min<size_t>(position, data->items.size());
        data->items.insert(data->items.begin() + static_cast<ptrdiff_t>(at), std::move(item));
        return TRUE;
    }
    ItemRef ref = FindItemLocked(menu, position, false);
    if (!ref)
        return FALSE;
    ref.menu->items.insert(ref.menu->items.begin() + static_cast<ptrdiff_t>(ref.index), std::move(item));
    return TRUE;
}

// Replaces the item as a whole: text, id, type and state come from the arguments, not from the old
// item.
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem)
{
    // The replaced submenu is noted here and destroyed after the lock is released, because
    // DestroyMenu takes the same mutex and would deadlock inside the block.
    HMENU oldSub = nullptr;
    {
        std::lock_guard lock(Table().mutex);
        ItemRef ref = FindItemLocked(menu, position, flags & MF_BYPOSITION);
        if (!ref)
            return FALSE;
        MenuItem item = ItemFromFlags(flags, idNewItem, newItem);
        // The new item starts without application data, so the old value is carried over unless an
        // owner-drawn item brings its own.
        item.data = (flags & MF_OWNERDRAW) ? item.data : ref->data;
        // Passing the same submenu handle again, for example to rename a popup, must not destroy
        // it.
        if (ref->submenu && ref->submenu != item.submenu)
            oldSub = ref->submenu;
        *ref.operator->() = std::move(item);
    }
    if (oldSub)
        DestroyMenu(oldSub);
    return TRUE;
}

// Takes the item out but leaves its submenu in the table, so that handle stays valid. The caller
// then has to destroy it or attach it elsewhere; DeleteMenu is the call that destroys it too.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    std::lock_guard lock(Table().mutex);
    ItemRef ref = FindItemLocked(menu, position, flags & MF_BYPOSITION);
    if (!ref)
        return FALSE;
    ref.menu->items.erase(ref.menu->items.begin() + static_cast<ptrdiff_t>(ref.index));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    std::lock_guard lock(Table().mutex);
    ItemRef ref = FindItemLocked(menu, position, flags & MF_BYPOSITION);
    if (!ref)
        return FALSE;
    // Read before the erase, since afterwards ref names the next item or the end of the list.
    HMENU sub = ref->submenu;
    ref.menu->items.erase(ref.menu->items.begin() + static_cast<ptrdiff_t>(ref.index));
    if (sub)
        DestroyLocked(sub);
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    std::lock_guard lock(Table().mutex);
    MenuData* data = FindLocked(menu);
    return data ? static_cast<int>(data->items.size()) : -1;
}

// A popup has no command id, so it gives -1, the same as a position outside the menu.
UINT GetMenuItemID(HMENU menu, int position)
{
    std::lock_guard lock(Table().mutex);
    ItemRef ref = position < 0 ? ItemRef{} : FindItemLocked(menu, static_cast<UINT>(position), true);
    if (!ref || ref->submenu)
        return static_cast<UINT>(-1);
    return ref->id;
}

// Null stands for a plain item as well as for a bad position or menu. The parent keeps its link to
// the returned submenu.
HMENU GetSubMenu(HMENU menu, int position)
{
    std::lock_guard lock(Table().mutex);
    ItemRef ref = position < 0 ? ItemRef{} : FindItemLocked(menu, static_cast<UINT>(position), true);
    return ref ? ref->submenu : nullptr;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags)
{
    // The text is copied out under the lock and written to the caller's buffer after it is
    // released.
    std::string value;
    {
        std::lock_guard lock(Table().mutex);
        ItemRef ref = FindItemLocked(menu, item, flags & MF_BYPOSITION);
        if (!ref) {
            // A missing item leaves an empty string, so a caller that ignores the return value
            // does not read stale bytes.
            if (text && maxCount > 0)
                text[0] = '\0';
            return 0;
        }
        value = ref->text;
    }
    return CopyText(value, text, maxCount);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard lock(Table().mutex);
    ItemRef ref = FindItemLocked(menu, item, flags & MF_BYPOSITION);
    if (!ref)
        return static_cast<UINT>(-1);
    UINT state = ItemFlags(*ref.operator->());
    if (ref->submenu) {
        MenuData* sub = FindLocked(ref->submenu);
        const UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
        // For a popup the item count sits above the low byte of flags. A plain popup with 3 items
        // gives 0x310: 3 << 8 is 0x300, and MF_POPUP adds 0x10. Flags above the low byte, such as
        // MF_DEFAULT, are dropped to make room for the count.
        state = (count << 8) | (state & 0xFFu) | MF_POPUP;
    }
    return state;
}

// Returns the earlier check state, MF_CHECKED or 0, and -1 as an unsigned value if the item is
// missing. The same word carries the new state and the MF_BYPOSITION lookup bit.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    std::lock_guard lock(Table().mutex);
    ItemRef ref = FindItemLocked(menu, item, check & MF_BYPOSITION);
    if (!ref)
        return static_cast<DWORD>(-1);
    const DWORD previous = ref->state & MF_CHECKED;
    ref->state = (check & MF_CHECKED) ? (ref->state | MFS_CHECKED) : (ref->state & ~MFS_CHECKED);
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    std::lock_guard lock(Table().mutex);
    ItemRef ref = FindItemLocked(menu, item, enable & MF_BYPOSITION);
    if (!ref)
        return -1;
    const BOOL previous = static_cast<BOOL>(ref->state & MFS_GRAYED);
    // Both disable bits are cleared before the requested ones are set, so MF_ENABLED, which is 0,
    // enables the item. The other state bits, such as the check, are kept. The value returned is
    // the old pair of bits, and -1 means not found.
    ref->state = (ref->state & ~MFS_GRAYED) | (enable & (MF_GRAYED | MF_DISABLED));
    return previous;
}

// Checks one item of a range and unchecks the rest. With ids 100 to 103 and check 102, item 102
// gets the radio mark while 100, 101 and 103 lose their check.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags)
{
    std::lock_guard lock(Table().mutex);
    const bool byPosition = flags & MF_BYPOSITION;
    ItemRef checkRef = FindItemLocked(menu, check, byPosition);
    if (!checkRef)
        return FALSE;
    // The range applies to the menu that holds the item found, which can be a submenu when ids are
    // used. Members of the group in other menus are not touched.
    MenuData* data = checkRef.menu;
    for (size_t i = 0; i < data->items.size(); ++i) {
        MenuItem& item = data->items[i];
        const UINT key = byPosition ? static_cast<UINT>(i) : item.id;
        // Popups and separators are passed over even inside the range. If the item to check lies
        // outside first to last, the range is cleared and nothing gets checked.
        if (item.submenu || item.IsSeparator() || key < first || key > last)
            continue;
        // Compared by index and not by id, so with duplicate ids just one item ends up checked.
        // Unchecked items keep their radio type and lose the state bit alone.
        if (i == checkRef.index) {
            item.state |= MFS_CHECKED;
            item.type |= MFT_RADIOCHECK;
        } else {
            item.state &= ~MFS_CHECKED;
        }
    }
    return TRUE;
}

BOOL HiliteMenuItem(HWND, HMENU menu, UINT item, UINT hilite)
{
    std::lock_guard lock(Table().mutex);
    ItemRef ref = FindItemLocked(menu, item, hilite & MF_BYPOSITION);
    if (!ref)
        return FALSE;
    ref->state = (hilite & MF_HILITE) ? (ref->state | MFS_HILITE) : (ref->state & ~MFS_HILITE);
    return TRUE;
}

// Passing -1 as the item clears the default and sets no new one.
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition)
{
    std::lock_guard lock(Table().mutex);
    MenuData* data = FindLocked(menu);
    if (!data)
        return FALSE;
    ItemRef ref;
    if (item != static_cast<UINT>(-1)) {
        // Only an item of this menu itself, not of its submenus.
        for (size_t i = 0; i < data->items.size(); ++i)
            if (byPosition ? i == item : (data->items[i].id == item && !data->items[i].submenu))
                ref = {data, i};
        // Leaves before the old default is cleared, so a failed call changes nothing.
        if (!ref)
            return FALSE;
    }
    // Clearing the whole menu first keeps a single default item after this call, even if several
    // were added with MF_DEFAULT.
    for (MenuItem& entry : data->items)
        entry.state &= ~MFS_DEFAULT;
    if (ref)
        ref->state |= MFS_DEFAULT;
    return TRUE;
}

// Reports the first item marked as default, by position or id. If that item is disabled the answer
// is -1, unless the flag asks to include disabled ones; the search does not go on to another.
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags)
{
    constexpr UINT kUseDisabled = 0x0001u;  // GMDI_USEDISABLED
    std::lock_guard lock(Table().mutex);
    MenuData* data = FindLocked(menu);
    if (!data)
        return static_cast<UINT>(-1);
    for (size_t i = 0; i < data->items.size(); ++i) {
        const MenuItem& item = data->items[i];
        if (!(item.state & MFS_DEFAULT))
            continue;
        if (item.IsDisabled() && !(flags & kUseDisabled))
            return static_cast<UINT>(-1);
        return byPosition ? static_cast<UINT>(i) : item.id;
    }
    return static_cast<UINT>(-1);
}

// Stores the handles alone. Nothing here deletes the bitmaps, so their owner must keep them alive
// while the menu uses them.
BOOL SetMenuItemBitmaps(HMENU menu, UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked)
{
    std::lock_guard lock(Table().mutex);
    ItemRef ref = FindItemLocked(menu, position, flags & MF_BYPOSITION);
    if (!ref)
        return FALSE;
    ref->uncheckedMark = unchecked;
    ref->checkedMark = checked;
    return TRUE;
}

// Width goes in the low word and height in the high word: a 15 by 15 mark gives 0x000F000F.
LONG GetMenuCheckMarkDimensions()
{
    const int cx = GetSystemMetrics(SM_CXMENUCHECK);
    const int cy = GetSystemMetrics(SM_CYMENUCHECK);
    return MAKELONG(cx, cy);
}

// Fills just the fields named in fMask and leaves the others in the caller's structure as they
// were.
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info)
{
    if (!info)
        return FALSE;
    std::lock_guard lock(Table().mutex);
    ItemRef ref = FindItemLocked(menu, item, byPosition);
    if (!ref)
        return FALSE;
    const MenuItem& entry = *ref.operator->();
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE))
        info->fType = entry.type;
    if (info->fMask & MIIM_STATE)
        info->fState = entry.state;
    // A popup reports its submenu handle as its id. FindItemLocked accepts that same value, so a
    // caller can use it to address the popup later.
    if (info->fMask & MIIM_ID)
        info->wID = entry.submenu ? static_cast<UINT>(Key(entry.submenu)) : entry.id;
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = entry.submenu;
    if (info->fMask & MIIM_CHECKMARKS) {
        info->hbmpChecked = entry.checkedMark;
        info->hbmpUnchecked = entry.uncheckedMark;
    }
    if (info->fMask & MIIM_DATA)
        info->dwItemData = entry.data;
    if (info->fMask & MIIM_BITMAP)
        info->hbmpItem = entry.bitmap;
    // MIIM_STRING asks for the text of an item whatever its type. The older MIIM_TYPE shares
    // dwTypeData between kinds of item, so it yields text for string items and the bitmap handle
    // for bitmap items.
    const bool wantsText = (info->fMask & MIIM_STRING) ||
                           ((info->fMask & MIIM_TYPE) && !(entry.type & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW)));
    if (wantsText) {
        // Without a buffer, cch receives the text length in bytes, so "Open" gives 4. Callers use
        // this to size a buffer for a second call.
        if (info->dwTypeData && info->cch > 0)
            info->cch = static_cast<UINT>(CopyText(entry.text, info->dwTypeData, static_cast<int>(info->cch) + 1));
        else
            info->cch = static_cast<UINT>(entry.text.size());
    } else if ((info->fMask & MIIM_TYPE) && (entry.type & MFT_BITMAP)) {
        info->dwTypeData = reinterpret_cast<LPSTR>(entry.bitmap);
    }
    return TRUE;
}

namespace {

// Copies the fields named in fMask into the item and leaves the rest, so the same helper can
// change an existing item or fill a new one. The order matters: MIIM_FTYPE, MIIM_STRING and
// MIIM_BITMAP come after MIIM_TYPE and override what it set.
void ApplyItemInfo(MenuItem& entry, LPCMENUITEMINFOA info)
{
    if (info->fMask & MIIM_TYPE) {
        entry.type = info->fType;
        if (info->fType & MFT_BITMAP)
            entry.bitmap = reinterpret_cast<HBITMAP>(info->dwTypeData);
        else if (!(info->fType & (MFT_SEPARATOR | MFT_OWNERDRAW)))
            entry.text = info->dwTypeData ? info->dwTypeData : "";
    }
    if (info->fMask & MIIM_FTYPE)
        entry.type = info->fType;
    if (info->fMask & MIIM_STRING)
        entry.text = info->dwTypeData ? info->dwTypeData : "";
    // Replaces the whole state word. To change one bit, a caller must read the state first and
    // pass the other bits back.
    if (info->fMask & MIIM_STATE)
        entry.state = info->fState;
    if (info->fMask & MIIM_ID)
        entry.id = info->wID;
    if (info->fMask & MIIM_SUBMENU)
        entry.submenu = info->hSubMenu;
    if (info->fMask & MIIM_CHECKMARKS) {
        entry.checkedMark = info->hbmpChecked;
        entry.uncheckedMark = info->hbmpUnchecked;
    }
    if (info->fMask & MIIM_DATA)
        entry.data = info->dwItemData;
    if (info->fMask & MIIM_BITMAP)
        entry.bitmap = info->hbmpItem;
}

}  // namespace

// Needs an existing item and returns FALSE if there is none. By id it may change an item inside a
// submenu.
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info)
{
    if (!info)
        return FALSE;
    std::lock_guard lock(Table().mutex);
    ItemRef ref = FindItemLocked(menu, item, byPosition);
    if (!ref)
        return FALSE;
    ApplyItemInfo(*ref.operator->(), info);
    return TRUE;
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info)
{
    if (!info)
        return FALSE;
    std::lock_guard lock(Table().mutex);
    MenuData* data = FindLocked(menu);
    if (!data)
        return FALSE;
    // Fields not named in the mask keep the defaults of a new item.
    MenuItem entry;
    ApplyItemInfo(entry, info);
    if (byPosition) {
        const size_t at = std::min<size_t>(item, data->items.size());
        data->items.insert(data->items.begin() + static_cast<ptrdiff_t>(at), std::move(entry));
        return TRUE;
    }
    ItemRef ref = FindItemLocked(menu, item, false);
    // An unknown id appends to the named menu and still counts as success, so callers cannot tell
    // from the result where the item went.
    if (!ref) {
        data->items.push_back(std::move(entry));
        return TRUE;
    }
    ref.menu->items.insert(ref.menu->items.begin() + static_cast<ptrdiff_t>(ref.index), std::move(entry));
    return TRUE;
}

BOOL GetMenuInfo(HMENU menu, LPMENUINFO info)
{
    if (!info)
        return FALSE;
    std::lock_guard lock(Table().mutex);
    MenuData* data = FindLocked(menu);
    if (!data)
        return FALSE;
    const DWORD mask = info->fMask;
    if (mask & MIM_STYLE)
        info->dwStyle = data->info.dwStyle;
    if (mask & MIM_MAXHEIGHT)
        info->cyMax = data->info.cyMax;
    if (mask & MIM_BACKGROUND)
        info->hbrBack = data->info.hbrBack;
    if (mask & MIM_HELPID)
        info->dwContextHelpID = data->info.dwContextHelpID;
    if (mask & MIM_MENUDATA)
        info->dwMenuData = data->info.dwMenuData;
    return TRUE;
}

BOOL SetMenuInfo(HMENU menu, LPCMENUINFO info)
{
    if (!info)
        return FALSE;
    // Submenu handles are gathered under the lock and handled after it is released, because the
    // recursive call locks the same mutex.
    std::vector<HMENU> subs;
    {
        std::lock_guard lock(Table().mutex);
        MenuData* data = FindLocked(menu);
        if (!data)
            return FALSE;
        const DWORD mask = info->fMask;
        if (mask & MIM_STYLE)
            data->info.dwStyle = info->dwStyle;
        if (mask & MIM_MAXHEIGHT)
            data->info.cyMax = info->cyMax;
        if (mask & MIM_BACKGROUND)
            data->info.hbrBack = info->hbrBack;
        if (mask & MIM_HELPID)
            data->info.dwContextHelpID = info->dwContextHelpID;
        if (mask & MIM_MENUDATA)
            data->info.dwMenuData = info->dwMenuData;
        if (mask & MIM_APPLYTOSUBMENUS)
            for (const MenuItem& item : data->items)
                if (item.submenu)
                    subs.push_back(item.submenu);
    }
    // The same info is passed down with its mask, which still holds MIM_APPLYTOSUBMENUS, so deeper
    // levels are reached too.
    for (HMENU sub : subs)
        SetMenuInfo(sub, info);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Menu bars and window menus

namespace {
// Names of the window properties that tie menus to a window. The window holds the handle, while
// the menu itself stays in the table.
constexpr const char* kMenuBarProp = "TidemarkMenuBar";
constexpr const char* kSystemMenuProp = "TidemarkSystemMenu";
}  // namespace

HMENU GetMenu(HWND hWnd) { return static_cast<HMENU>(::GetPropA(hWnd, kMenuBarProp)); }

// Refuses child windows, which cannot have a menu bar. A null menu removes the bar. The previous
// menu is detached and not destroyed, so it remains the caller's to destroy or use again.
BOOL SetMenu(HWND hWnd, HMENU menu)
{
    if (!IsWindow(hWnd) || (::GetWindowLongA(hWnd, GWL_STYLE) & static_cast<LONG>(WS_CHILD)))
        return FALSE;
    if (menu && !IsMenu(menu))
        return FALSE;
    if (menu)
        ::SetPropA(hWnd, kMenuBarProp, menu);
    else
        ::RemovePropA(hWnd, kMenuBarProp);
    return TRUE;
}

BOOL DrawMenuBar(HWND hWnd)
{
    if (!IsWindow(hWnd))
        return FALSE;
    // The frame that shows the bar draws it again with its next paint.
    ::InvalidateRect(hWnd, nullptr, FALSE);
    return TRUE;
}

// The menu is built on the first request and kept on the window, so changes the program makes to
// it are seen by later calls.
HMENU GetSystemMenu(HWND hWnd, BOOL revert)
{
    if (!IsWindow(hWnd))
        return nullptr;
    HMENU menu = static_cast<HMENU>(::GetPropA(hWnd, kSystemMenuProp));
    // Reverting drops the changed menu and returns null; the next call without revert builds a
    // standard one. The property is removed before the menu is destroyed, so the window does not
    // name a dead handle in between.
    if (revert) {
        if (menu) {
            ::RemovePropA(hWnd, kSystemMenuProp);
            DestroyMenu(menu);
        }
        return nullptr;
    }
    // The program may have destroyed the menu through its handle. In that case a new one is built
    // and replaces the stale property.
    if (menu && IsMenu(menu))
        return menu;
    menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, SC_RESTORE, "还原(&R)");
    AppendMenuA(menu, MF_STRING, SC_MOVE, "移动(&M)");
    AppendMenuA(menu, MF_STRING, SC_SIZE, "大小(&S)");
    AppendMenuA(menu, MF_STRING, SC_MINIMIZE, "最小化(&N)");
    AppendMenuA(menu, MF_STRING, SC_MAXIMIZE, "最大化(&X)");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | MF_DEFAULT, SC_CLOSE, "关闭(&C)\tAlt+F4");
    ::SetPropA(hWnd, kSystemMenuProp, menu);
    return menu;
}

// ---------------------------------------------------------------------------
// Menu resources
//
//   MENU 130                      (optional first line)
//   POPUP "编辑(&E)"
//       ITEM 57635 "剪切(&T)\tCtrl+X"  [GRAYED] [CHECKED] [MENUBREAK] [MENUBARBREAK] [DEFAULT] [RADIO] [OWNERDRAW]
//       SEPARATOR
//       POPUP "子菜单"
//           ITEM 100 "甲"
//       END
//   END

namespace tidemark::controls::detail {

namespace {

// Reads the options after an item's text, starting at pos, with commas and bars between them
// optional. It adds bits to flags and keeps those already set. RADIO is returned apart because
// ItemFromFlags does not let a radio bit through.
bool ItemOptions(const std::vector<Token>& tokens, size_t pos, UINT& flags, bool& radio, std::string* error)
{
    for (; pos < tokens.size(); ++pos) {
        const Token& t = tokens[pos];
        if (t.IsSymbol(',') || t.IsSymbol('|'))
            continue;
        if (t.Is("GRAYED"))
            flags |= MF_GRAYED;
        else if (t.Is("DISABLED"))
            flags |= MF_DISABLED;
        else if (t.Is("CHECKED"))
            flags |= MF_CHECKED;
        else if (t.Is("MENUBREAK"))
            flags |= MF_MENUBREAK;
        else if (t.Is("MENUBARBREAK"))
            flags |= MF_MENUBARBREAK;
        else if (t.Is("DEFAULT"))
            flags |= MF_DEFAULT;
        else if (t.Is("OWNERDRAW"))
            flags |= MF_OWNERDRAW;
        else if (t.Is("HELP"))
            flags |= MF_HELP;
        else if (t.Is("RADIO"))
            radio = true;
        else {
            if (error)
                *error = "unknown option '" + t.text + "'";
            return false;
        }
    }
    return true;
}

}  // namespace

// Builds the menu line by line with the public menu functions. Returns a new menu that the caller
// must destroy, or null with a message that names the line.
HMENU ParseMenuResource(std::string_view text, std::string* error)
{
    HMENU root = CreateMenu();
    // The open menus, innermost last. New items go to the back; POPUP pushes a level and END pops
    // one. The root stays at the bottom, so back() is valid throughout.
    std::vector<HMENU> stack{root};
    int lineNo = 0;
    auto fail = [&](const std::string& message) -> HMENU {
        if (error)
            *error = "line " + std::to_string(lineNo) + ": " + message;
        // Submenus are attached to their parent as soon as they are created, so destroying the
        // root also frees those still open at the error.
        DestroyMenu(root);
        return nullptr;
    };
    std::vector<Token> tokens;
    for (std::string_view line : SplitLines(text)) {
        // Counted before blank lines are skipped, so messages give the line number of the text
        // itself.
        ++lineNo;
        std::string message;
        if (!TokenizeLine(line, tokens, &message))
            return fail(message);
        if (tokens.empty())
            continue;
        const Token& head = tokens[0];
        if (head.Is("MENU") || head.Is("MENUEX")) {
            // The header is accepted wherever no popup is open, and its number is not used.
            if (lineNo != 1 && stack.size() != 1)
                return fail("MENU inside a popup");
            continue;
        }
        if (head.Is("END")) {
            // The root has no END of its own, so an END at depth 1 has nothing to close.
            if (stack.size() <= 1)
                return fail("END without POPUP");
            stack.pop_back();
            continue;
        }
        if (head.Is("SEPARATOR") || (head.Is("MENUITEM") && tokens.size() >= 2 && tokens[1].Is("SEPARATOR"))) {
            AppendMenuA(stack.back(), MF_SEPARATOR, 0, nullptr);
            continue;
        }
        if (head.Is("POPUP")) {
            if (tokens.size() < 2 || tokens[1].kind != Token::String)
                return fail("POPUP needs a text");
            UINT flags = MF_POPUP | MF_STRING;
            bool radio = false;
            if (!ItemOptions(tokens, 2, flags, radio, &message))
                return fail(message);
            HMENU sub = CreatePopupMenu();
            // Attached before its items are read; later lines reach it through the stack.
            AppendMenuA(stack.back(), flags, reinterpret_cast<UINT_PTR>(sub), tokens[1].text.c_str());
            stack.push_back(sub);
            continue;
        }
        if (head.Is("ITEM") || head.Is("MENUITEM")) {
            // ITEM id "text" or, as resource scripts write it, MENUITEM "text", id
            size_t pos = 1;
            long long id = 0;
            std::string label;
            // The kind of the token after the keyword tells the two forms apart, a number meaning
            // id first and a string meaning text first. Both leave pos at the first option.
            if (pos < tokens.size() && tokens[pos].kind == Token::Number) {
                id = tokens[pos++].number;
                if (pos >= tokens.size() || tokens[pos].kind != Token::String)
                    return fail("ITEM needs a text");
                label = tokens[pos++].text;
            } else if (pos < tokens.size() && tokens[pos].kind == Token::String) {
                label = tokens[pos++].text;
                if (pos < tokens.size() && tokens[pos].IsSymbol(','))
                    ++pos;
                if (pos >= tokens.size() || tokens[pos].kind != Token::Number)
                    return fail("MENUITEM needs an id");
                id = tokens[pos++].number;
            } else {
                return fail("ITEM needs an id and a text");
            }
            UINT flags = MF_STRING;
            bool radio = false;
            if (!ItemOptions(tokens, pos, flags, radio, &message))
                return fail(message);
            HMENU menu = stack.back();
            AppendMenuA(menu, flags, static_cast<UINT_PTR>(static_cast<UINT>(id)), label.c_str());
            if (radio) {
                MENUITEMINFOA info{};
                info.cbSize = sizeof info;
                info.fMask = MIIM_FTYPE;
                info.fType = MFT_STRING | MFT_RADIOCHECK | (flags & (MF_MENUBREAK | MF_MENUBARBREAK | MF_OWNERDRAW));
                // The item was just appended, so it is the last one. It is addressed by position
                // because its id may also occur elsewhere. MIIM_FTYPE replaces the whole type, so
                // the break and owner-draw bits are given again, while the state, such as CHECKED,
                // is left alone.
                SetMenuItemInfoA(menu, static_cast<UINT>(GetMenuItemCount(menu) - 1), TRUE, &info);
            }
            continue;
        }
        return fail("unknown statement '" + head.text + "'");
    }
    // A popup left open at the end of the text makes the whole resource fail.
    if (stack.size() != 1)
        return fail("POPUP without END");
    return root;
}

// Appends to entries as lines are read, so after a failure the vector may hold the entries before
// the bad line. The caller has to discard them, as LoadAcceleratorsA does.
bool ParseAcceleratorResource(std::string_view text, std::vector<ACCEL>& entries, std::string* error)
{
    // KEY VK_F7 1006 [CONTROL] [SHIFT] [ALT]   (a virtual key)
    // KEY "A" 1010 [CONTROL] [SHIFT] [ALT]     (a letter or digit key)
    // KEY 0x70 1006 ...                         (a virtual-key number)
    static const std::map<std::string, WORD> kKeys = {
        {"VK_BACK", VK_BACK},     {"VK_TAB", VK_TAB},       {"VK_RETURN", VK_RETURN}, {"VK_ESCAPE", VK_ESCAPE},
        {"VK_SPACE", VK_SPACE},   {"VK_PRIOR", VK_PRIOR},   {"VK_NEXT", VK_NEXT},     {"VK_END", VK_END},
        {"VK_HOME", VK_HOME},     {"VK_LEFT", VK_LEFT},     {"VK_UP", VK_UP},         {"VK_RIGHT", VK_RIGHT},
        {"VK_DOWN", VK_DOWN},     {"VK_INSERT", VK_INSERT}, {"VK_DELETE", VK_DELETE}, {"VK_ADD", VK_ADD},
        {"VK_SUBTRACT", VK_SUBTRACT}, {"VK_MULTIPLY", VK_MULTIPLY}, {"VK_DIVIDE", VK_DIVIDE},
        {"VK_F1", VK_F1},   {"VK_F2", VK_F2},   {"VK_F3", VK_F3},   {"VK_F4", VK_F4},   {"VK_F5", VK_F5},
        {"VK_F6", VK_F6},   {"VK_F7", VK_F7},   {"VK_F8", VK_F8},   {"VK_F9", VK_F9},   {"VK_F10", VK_F10},
        {"VK_F11", VK_F11}, {"VK_F12", VK_F12},
    };
    int lineNo = 0;
    std::vector<Token> tokens;
    for (std::string_view line : SplitLines(text)) {
        ++lineNo;
        std::string message;
        auto fail = [&](const std::string& why) {
            if (error)
                *error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        if (!TokenizeLine(line, tokens, &message))
            return fail(message);
        if (tokens.empty() || tokens[0].Is("ACCELERATORS"))
            continue;
        // The size check also covers the reads of tokens[1] and tokens[2] below.
        if (!tokens[0].Is("KEY") || tokens.size() < 3)
            return fail("expected KEY <key> <command>");
        ACCEL accel{};
        // Entries from a resource are virtual-key entries without exception, so
        // TranslateAcceleratorA matches them against key-down messages and not characters.
        accel.fVirt = FVIRTKEY;
        const Token& key = tokens[1];
        if (key.kind == Token::String && key.text.size() == 1) {
            // The virtual-key codes of letters and digits equal their upper-case ASCII codes, so
            // "a" and "A" both give 0x41. Shift has to be asked for with its own option. A string
            // longer than one byte ends at "bad key" below.
            accel.key = static_cast<WORD>(std::toupper(static_cast<unsigned char>(key.text[0])));
        } else if (key.kind == Token::Number) {
            accel.key = static_cast<WORD>(key.number);
        } else if (key.kind == Token::Word) {
            std::string upper = key.text;
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            auto it = kKeys.find(upper);
            if (it == kKeys.end())
                return fail("unknown key '" + key.text + "'");
            accel.key = it->second;
        } else {
            return fail("bad key");
        }
        if (tokens[2].kind != Token::Number)
            return fail("expected a command id");
        accel.cmd = static_cast<WORD>(tokens[2].number);
        for (size_t i = 3; i < tokens.size(); ++i) {
            if (tokens[i].IsSymbol(',') || tokens[i].IsSymbol('|') || tokens[i].Is("VIRTKEY"))
                continue;
            if (tokens[i].Is("CONTROL"))
                accel.fVirt |= FCONTROL;
            else if (tokens[i].Is("SHIFT"))
                accel.fVirt |= FSHIFT;
            else if (tokens[i].Is("ALT"))
                accel.fVirt |= FALT;
            else if (tokens[i].Is("NOINVERT"))
                accel.fVirt |= FNOINVERT;
            else
                return fail("unknown option '" + tokens[i].text + "'");
        }
        entries.push_back(accel);
    }
    return true;
}

}  // namespace tidemark::controls::detail

// Each call parses the text again and makes a separate menu, so changes to one copy do not show in
// another. A missing resource returns null with no message from here; a text that does not parse
// is also reported on stderr.
HMENU LoadMenuA(HINSTANCE, LPCSTR name)
{
    const std::string key = ResourceNameText(name);
    auto text = ReadResourceText("menus", key, ".menu");
    if (!text)
        return nullptr;
    std::string error;
    HMENU menu = ParseMenuResource(*text, &error);
    if (!menu)
        std::cerr << "menu resource " << key << ": " << error << "\n";
    return menu;
}

// ---------------------------------------------------------------------------
// Accelerators

namespace {

// The same scheme as the menu table, with its own lock and a different starting number, so neither
// lock is needed while the other is held.
struct AccelTable {
    std::mutex mutex;
    std::map<uint32_t, std::vector<ACCEL>> tables;
    uint32_t next = 0x7B000001u;
};

AccelTable& Accels()
{
    static auto* table = new AccelTable;
    return *table;
}

}  // namespace

HACCEL CreateAcceleratorTableA(LPACCEL accel, int count)
{
    // An empty table is refused, so an accelerator resource without KEY lines also loads as null.
    if (!accel || count <= 0)
        return nullptr;
    AccelTable& table = Accels();
    std::lock_guard lock(table.mutex);
    const uint32_t key = table.next++;
    // Copies the entries, so the caller's array can be freed afterwards.
    table.tables[key].assign(accel, accel + count);
    return reinterpret_cast<HACCEL>(static_cast<uintptr_t>(key));
}

BOOL DestroyAcceleratorTable(HACCEL handle)
{
    AccelTable& table = Accels();
    std::lock_guard lock(table.mutex);
    return table.tables.erase(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle))) ? TRUE : FALSE;
}

// With a null array it returns the number of entries, for sizing the buffer. Otherwise it copies
// as many as fit: a table of 5 with count 3 copies 3.
int CopyAcceleratorTableA(HACCEL handle, LPACCEL accel, int count)
{
    AccelTable& table = Accels();
    std::lock_guard lock(table.mutex);
    auto it = table.tables.find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)));
    if (it == table.tables.end())
        return 0;
    const int size = static_cast<int>(it->second.size());
    if (!accel)
        return size;
    const int n = std::min(size, count);
    // A negative count becomes 0, so nothing is copied and 0 is returned.
    std::copy_n(it->second.begin(), std::max(0, n), accel);
    return std::max(0, n);
}

HACCEL LoadAcceleratorsA(HINSTANCE, LPCSTR name)
{
    const std::string key = ResourceNameText(name);
    auto text = ReadResourceText("menus", key, ".accel");
    if (!text)
        return nullptr;
    std::vector<ACCEL> entries;
    std::string error;
    if (!ParseAcceleratorResource(*text, entries, &error)) {
        std::cerr << "accelerator resource " << key << ": " << error << "\n";
        return nullptr;
    }
    return CreateAcceleratorTableA(entries.data(), static_cast<int>(entries.size()));
}

// Meant to be called in the message loop before TranslateMessage. On a match it sends the command
// and returns 1 once the window has handled it, and the caller should then not dispatch the
// message further.
int TranslateAcceleratorA(HWND hWnd, HACCEL handle, LPMSG msg)
{
    if (!msg || !hWnd)
        return 0;
    const UINT message = msg->message;
    const bool keyDown = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const bool character = message == WM_CHAR || message == WM_SYSCHAR;
    if (!keyDown && !character)
        return 0;
    // Works on a copy so that the lock is free while the command is sent. The handler may open
    // dialogs or create and destroy accelerator tables, which would deadlock on a held mutex.
    std::vector<ACCEL> entries;
    {
        AccelTable& table = Accels();
        std::lock_guard lock(table.mutex);
        auto it = table.tables.find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)));
        if (it == table.tables.end())
            return 0;
        entries = it->second;
    }
    // GetKeyState sets the top bit while a key is down, which makes the signed result negative.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0 || message == WM_SYSKEYDOWN || message == WM_SYSCHAR;
    // Table order counts: the first match sends its command and ends the search. An id such as
    // SC_CLOSE (0xF060) is 0xF000 or more and goes out as a system command, while 1006 goes as
    // WM_COMMAND with 1 in the high word to mark an accelerator.
    for (const ACCEL& accel : entries) {
        if (accel.fVirt & FVIRTKEY) {
            if (!keyDown || accel.key != static_cast<WORD>(msg->wParam))
                continue;
            // The modifiers must match exactly, so Ctrl+Shift+S does not trigger an entry for
            // Ctrl+S.
            if (bool(accel.fVirt & FSHIFT) != shift || bool(accel.fVirt & FCONTROL) != control ||
                bool(accel.fVirt & FALT) != alt)
                continue;
        } else {
            if (!character || accel.key != static_cast<WORD>(msg->wParam))
                continue;
            // Character entries do not compare Shift and Control, since those keys have already
            // shaped the character code.
            if (bool(accel.fVirt & FALT) != alt)
                continue;
        }
        // Commands of the window menu go as WM_SYSCOMMAND.
        if (accel.cmd >= 0xF000u)
            ::SendMessageA(hWnd, WM_SYSCOMMAND, accel.cmd, 0);
        else
            ::SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(accel.cmd, 1), 0);
        return 1;
    }
    return 0;
}
