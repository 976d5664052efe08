#pragma once
// The docking kit's popup menu as the program uses it: built from a menu,
// tracked at a point, the chosen command answered (never sent).

#include "platform/controls/Menu.h"
#include "platform/window/Wnd.h"

class CExtPopupMenuWnd {
public:
    CExtPopupMenuWnd() = default;
    virtual ~CExtPopupMenuWnd();
    CExtPopupMenuWnd(const CExtPopupMenuWnd&) = delete;
    CExtPopupMenuWnd& operator=(const CExtPopupMenuWnd&) = delete;

    // An empty popup whose commands are meant for the window.
    BOOL CreatePopupMenu(HWND hWndCmdReceiver);
    // The menu's items (a copy); with bPopupMenu a menu whose first item
    // opens a submenu is taken as that submenu. FALSE for no menu.
    BOOL UpdateFromMenu(HWND hWndCmdReceiver, CMenu* pBuildMenu, bool bPopupMenu = true);
    HMENU GetMenu() const { return m_hMenu; }
    // Shows the menu at the screen point until a choice; the command (0
    // for none) in *lpnResultCmdID. The kit's flags are accepted as they are.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, LPCRECT lpRectExclude = nullptr, UINT* lpnResultCmdID = nullptr);

private:
    HWND m_hWndCmdReceiver = nullptr;
    HMENU m_hMenu = nullptr;
};
