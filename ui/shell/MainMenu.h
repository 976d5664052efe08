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

// Removes the entries section "主菜单" of the filter file names; nothing
// when the file does not exist.
void ApplyMenuFilter(CMainFrame* frame);

// The service notice entry the page frame's service menu carries.
constexpr UINT ID_SERVICE_NOTICE = 41122;

// Puts the entry 41122 back at the top of the popup as the plain text
// "请登陆!用户功能限制", wherever it was before.
void ResetServiceNoticeEntry(HMENU popup);
