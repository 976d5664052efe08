#pragma once
// Popup menus the page frame fills while they open: the open pages and the
// pages shown in the main menu. Each builder replaces the items of its own
// id range at the position given and returns how many items it put there.

#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CMenu;
struct PageInfo;

constexpr UINT PAGE_MENU_FIRST_ID = 29326;
constexpr UINT PAGE_MENU_LAST_ID = 29367;
constexpr UINT OPEN_PAGES_FIRST_ID = 29368;
constexpr UINT OPEN_PAGES_LAST_ID = 29467;

// The text of an open page's item: "n、[before]after" for a frame title
// "before-after", else "n、name".
CString OpenPageItemText(int number, const CString& title, const CString& pageName);

// One item per live page frame with a page name, the active one checked.
int FillOpenPagesMenu(CMenu* menu, UINT position, HWND activeFrame);

// "n、name\tkey" for each page that is shown in the main menu, in order.
int FillPageMenu(CMenu* menu, UINT position, const std::vector<PageInfo>& pages);
// The pages of the page settings, as FillPageMenu takes them.
std::vector<PageInfo> ReadMainMenuPages();
