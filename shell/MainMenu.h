#pragma once
// The main menu as the filter file trims it: "FilterMenu.cfg" of the
// settings folder names entries to remove (section "主菜单": entry text =
// top-level popup position) and holds the frame's menu-bar switch.

#include "platform/base/CString.h"
#include "platform/window/WinUser.h"

class CMainFrame;

// Settings folder + "FilterMenu.cfg".
CString FilterMenuPath();

// Deletes the first item of the popup at `position` of the menu (NULL: the
// main frame's menu) whose text, trimmed, equals `text` without regard to
// case. FALSE when nothing matched or the position holds no popup.
BOOL RemoveMenuItemByText(const char* text, int position, HMENU menu);

// Removes the entries section "主菜单" of the filter file names, then
// filters the markets; nothing when the file does not exist.
void ApplyMenuFilter(CMainFrame* frame);

// Hides the sub-markets section "市场菜单" of the filter file leaves out
// (key: market type in hexadecimal, value: the sub-market types to keep,
// comma-separated): their names are cleared and their first-stock index is
// 0; a whole market's (type ending in 0) stock lookups are emptied too.
void FilterMarketMenus();

// Reloads the main menu for a market class: `menuResource` is the class's
// menu (-1: nothing is done; a missing one gives the frame's own menu), then
// the entries of market classes without markets go from the first popup and
// the filter file applies. FALSE when nothing was loaded.
BOOL RebuildMainMenu(CMainFrame* frame, int menuResource);

// The service notice entry the page frame's service menu carries.
constexpr UINT ID_SERVICE_NOTICE = 41122;

// Puts the entry 41122 back at the top of the popup as the plain text
// "请登陆!用户功能限制", wherever it was before.
void ResetServiceNoticeEntry(HMENU popup);
