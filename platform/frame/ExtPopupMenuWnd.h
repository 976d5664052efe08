#pragma once
// The docking kit's popup menu as the program uses it: built from a menu,
// tracked at a point; the chosen command is sent to the command receiver as
// WM_COMMAND, or answered to the caller when the flags ask for it.
//
// Built from a menu, the popup shows that menu itself, so everything its
// items carry reaches the screen and the owner unchanged: owner-draw types
// and item data (WM_MEASUREITEM / WM_DRAWITEM to the receiver, and on to
// the menu object), radio marks, default items, check bitmaps, submenus.
// The caller keeps the menu alive until tracking ends, as it does when it
// tracks right after building. A popup made empty with CreatePopupMenu owns
// its menu; UpdateFromMenu then appends full copies of the items.

#include "platform/controls/Menu.h"
#include "platform/window/Wnd.h"

// Tracking flags of the kit, as the program passes them (0x801 sends the
// command, 0xE81 and 0xE86 answer it).
#define TPMX_ALIGN_MASK 0x000Fu  // which corner meets the point: the menu opens down and right of it, kept on screen
#define TPMX_RETURN_CMD 0x0080u  // the choice is answered in *lpnResultCmdID and not sent
// Other bits the program passes with them (0x0200, 0x0400, 0x0800) change nothing here.

class CExtPopupMenuWnd {
public:
    CExtPopupMenuWnd() = default;
    virtual ~CExtPopupMenuWnd();
    CExtPopupMenuWnd(const CExtPopupMenuWnd&) = delete;
    CExtPopupMenuWnd& operator=(const CExtPopupMenuWnd&) = delete;

    // An empty popup (owned) whose commands are meant for the window.
    BOOL CreatePopupMenu(HWND hWndCmdReceiver);
    // The popup shows the menu, or with bPopupMenu its first item's submenu
    // when that item opens one. FALSE for no menu.
    BOOL UpdateFromMenu(HWND hWndCmdReceiver, CMenu* pBuildMenu, bool bPopupMenu = true);
    HMENU GetMenu() const { return m_hMenu; }
    // Shows the menu at the screen point until a choice; the command (0
    // for none) in *lpnResultCmdID. Without TPMX_RETURN_CMD the command is
    // also posted to the receiver as WM_COMMAND, as a tracked menu does.
    // TRUE when a command was chosen.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, LPCRECT lpRectExclude = nullptr, UINT* lpnResultCmdID = nullptr);

private:
    HWND m_hWndCmdReceiver = nullptr;
    HMENU m_hMenu = nullptr;
    bool m_ownsMenu = false;
};
