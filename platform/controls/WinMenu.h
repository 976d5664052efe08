#pragma once
// Menus and accelerator tables.
//
// A menu is a list of items held by the layer behind an HMENU (a small
// number, like window handles): command items, separators and popups (an
// item that opens a submenu), each with its text, check and radio marks,
// state, item data and owner-draw flag. Menus are process-wide objects;
// only the user-interface thread shows them.
//
// TrackPopupMenu shows a popup window of ours (class "#32768") owned by the
// given window: the owner gets WM_INITMENUPOPUP before the popup shows,
// WM_MEASUREITEM and WM_DRAWITEM for owner-drawn items (drawn through the
// drawing layer on the popup's DC), WM_MENUSELECT as the highlight moves,
// WM_MENUCHAR for keys that match no mnemonic, and the chosen command as
// WM_COMMAND (or as the result with TPM_RETURNCMD).
//
// Menus by resource id come from resources/menus/<id>.menu, accelerator
// tables from resources/menus/<id>.accel (see MenuResource.h).

#include "platform/base/WinTypes.h"
#include "platform/window/WinUser.h"

// ---------------------------------------------------------------------------
// Flags

#define MF_INSERT 0x00000000u
#define MF_CHANGE 0x00000080u
#define MF_APPEND 0x00000100u
#define MF_DELETE 0x00000200u
#define MF_REMOVE 0x00001000u
#define MF_BYCOMMAND 0x00000000u
#define MF_BYPOSITION 0x00000400u
#define MF_SEPARATOR 0x00000800u
#define MF_ENABLED 0x00000000u
#define MF_GRAYED 0x00000001u
#define MF_DISABLED 0x00000002u
#define MF_UNCHECKED 0x00000000u
#define MF_CHECKED 0x00000008u
#define MF_USECHECKBITMAPS 0x00000200u
#define MF_STRING 0x00000000u
#define MF_BITMAP 0x00000004u
#define MF_OWNERDRAW 0x00000100u
#define MF_POPUP 0x00000010u
#define MF_MENUBARBREAK 0x00000020u
#define MF_MENUBREAK 0x00000040u
#define MF_UNHILITE 0x00000000u
#define MF_HILITE 0x00000080u
#define MF_DEFAULT 0x00001000u
#define MF_SYSMENU 0x00002000u
#define MF_HELP 0x00004000u
#define MF_RIGHTJUSTIFY 0x00004000u
#define MF_MOUSESELECT 0x00008000u
#define MF_END 0x00000080u

#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200u
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000u
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY

#define MFS_GRAYED 0x00000003u
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

#define MIIM_STATE 0x00000001u
#define MIIM_ID 0x00000002u
#define MIIM_SUBMENU 0x00000004u
#define MIIM_CHECKMARKS 0x00000008u
#define MIIM_TYPE 0x00000010u
#define MIIM_DATA 0x00000020u
#define MIIM_STRING 0x00000040u
#define MIIM_BITMAP 0x00000080u
#define MIIM_FTYPE 0x00000100u

#define MIM_MAXHEIGHT 0x00000001u
#define MIM_BACKGROUND 0x00000002u
#define MIM_HELPID 0x00000004u
#define MIM_MENUDATA 0x00000008u
#define MIM_STYLE 0x00000010u
#define MIM_APPLYTOSUBMENUS 0x80000000u

#define TPM_LEFTBUTTON 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u
#define TPM_HORIZONTAL 0x0000u
#define TPM_VERTICAL 0x0040u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u
#define TPM_RECURSE 0x0001u
#define TPM_HORPOSANIMATION 0x0400u
#define TPM_HORNEGANIMATION 0x0800u
#define TPM_VERPOSANIMATION 0x1000u
#define TPM_VERNEGANIMATION 0x2000u
#define TPM_NOANIMATION 0x4000u

// WM_MENUCHAR answers (high word).
#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3

#define WM_UNINITMENUPOPUP 0x0125u
#define WM_MENURBUTTONUP 0x0122u
#define WM_MENUCOMMAND 0x0126u

// The window class of popup menus.
#define WC_POPUPMENU "#32768"

// Item bitmaps standing for system drawings.
#define HBMMENU_CALLBACK (reinterpret_cast<HBITMAP>(static_cast<intptr_t>(-1)))

struct MENUITEMINFOA {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
};
using MENUITEMINFO = MENUITEMINFOA;
using LPMENUITEMINFOA = MENUITEMINFOA*;
using LPMENUITEMINFO = MENUITEMINFOA*;
using LPCMENUITEMINFOA = const MENUITEMINFOA*;
using LPCMENUITEMINFO = const MENUITEMINFOA*;

struct MENUINFO {
    DWORD cbSize;
    DWORD fMask;
    DWORD dwStyle;
    UINT cyMax;
    HBRUSH hbrBack;
    DWORD dwContextHelpID;
    ULONG_PTR dwMenuData;
};
using LPMENUINFO = MENUINFO*;
using LPCMENUINFO = const MENUINFO*;

struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
};
using LPTPMPARAMS = TPMPARAMS*;

// ---------------------------------------------------------------------------
// Menus

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and the submenus its items open.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
// DeleteMenu destroys the submenu of a popup item; RemoveMenu keeps it.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);

int GetMenuItemCount(HMENU menu);
// The command id of the item at the position; -1 for a popup item or none.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags);
// The item's MF_ flags (for a popup item its item count in the high byte);
// -1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// The previous check state (MF_CHECKED or MF_UNCHECKED), -1 when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
// The previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED), -1 when there is no such item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
BOOL HiliteMenuItem(HWND hWnd, HMENU menu, UINT item, UINT hilite);
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);
BOOL SetMenuItemBitmaps(HMENU menu, UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked);
LONG GetMenuCheckMarkDimensions();

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info);
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
BOOL GetMenuInfo(HMENU menu, LPMENUINFO info);
BOOL SetMenuInfo(HMENU menu, LPCMENUINFO info);

// Shows the popup at the screen point and runs until an item is chosen or
// the menu is dismissed. With TPM_RETURNCMD the chosen command (0 for none)
// is returned and nothing is sent; otherwise the command goes to the owner
// as WM_COMMAND and the result is TRUE when an item was chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
// Ends the popup menu being tracked on this thread.
BOOL EndMenu();

// The menu bar of a top-level window (frames draw it).
HMENU GetMenu(HWND hWnd);
BOOL SetMenu(HWND hWnd, HMENU menu);
BOOL DrawMenuBar(HWND hWnd);
// The window menu (restore, move, size, minimise, maximise, close), made on first use; bRevert drops it.
HMENU GetSystemMenu(HWND hWnd, BOOL revert);

// A menu from resources/menus/<id>.menu (a name that is not an id is the file name).
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);

// ---------------------------------------------------------------------------
// Accelerators

#define FVIRTKEY 0x01u
#define FNOINVERT 0x02u
#define FSHIFT 0x04u
#define FCONTROL 0x08u
#define FALT 0x10u

struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
using LPACCEL = ACCEL*;

HACCEL CreateAcceleratorTableA(LPACCEL accel, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
int CopyAcceleratorTableA(HACCEL table, LPACCEL accel, int count);
// A table from resources/menus/<id>.accel.
HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
// Turns a key message that matches an entry into WM_COMMAND (WM_SYSCOMMAND
// for the system menu's commands) sent to the window; TRUE when it did.
int TranslateAcceleratorA(HWND hWnd, HACCEL table, LPMSG msg);

// ---------------------------------------------------------------------------
// Names without the A suffix.

inline BOOL AppendMenu(HMENU m, UINT f, UINT_PTR id, LPCSTR t) { return AppendMenuA(m, f, id, t); }
inline BOOL InsertMenu(HMENU m, UINT p, UINT f, UINT_PTR id, LPCSTR t) { return InsertMenuA(m, p, f, id, t); }
inline BOOL ModifyMenu(HMENU m, UINT p, UINT f, UINT_PTR id, LPCSTR t) { return ModifyMenuA(m, p, f, id, t); }
inline int GetMenuString(HMENU m, UINT i, LPSTR t, int n, UINT f) { return GetMenuStringA(m, i, t, n, f); }
inline BOOL GetMenuItemInfo(HMENU m, UINT i, BOOL p, LPMENUITEMINFOA info) { return GetMenuItemInfoA(m, i, p, info); }
inline BOOL SetMenuItemInfo(HMENU m, UINT i, BOOL p, LPCMENUITEMINFOA info) { return SetMenuItemInfoA(m, i, p, info); }
inline BOOL InsertMenuItem(HMENU m, UINT i, BOOL p, LPCMENUITEMINFOA info) { return InsertMenuItemA(m, i, p, info); }
inline HMENU LoadMenu(HINSTANCE i, LPCSTR n) { return LoadMenuA(i, n); }
inline HACCEL CreateAcceleratorTable(LPACCEL a, int n) { return CreateAcceleratorTableA(a, n); }
inline int CopyAcceleratorTable(HACCEL t, LPACCEL a, int n) { return CopyAcceleratorTableA(t, a, n); }
inline HACCEL LoadAccelerators(HINSTANCE i, LPCSTR n) { return LoadAcceleratorsA(i, n); }
inline int TranslateAccelerator(HWND h, HACCEL t, LPMSG m) { return TranslateAcceleratorA(h, t, m); }
