#pragma once
// Popup menus the page frame fills while they open: the open pages and the
// pages shown in the main menu. Each builder replaces the items of its own
// id range at the position given and returns how many items it put there.

#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CCmdUI;
class CMenu;
struct PageInfo;

constexpr UINT PAGE_MENU_FIRST_ID = 29326;
constexpr UINT PAGE_MENU_LAST_ID = 29367;
constexpr UINT OPEN_PAGES_FIRST_ID = 29368;
constexpr UINT OPEN_PAGES_LAST_ID = 29388;
constexpr UINT PAGE_FILES_FIRST_ID = 40625;
constexpr UINT PAGE_FILES_LAST_ID = 40645;
constexpr UINT PAGE_FILES_PLACEHOLDER_ID = 40624;

// The text of an open page's item: "n、[before]after" for a frame title
// "before-after", else "n、name".
CString OpenPageItemText(int number, const CString& title, const CString& pageName);

// One item per live page frame with a page name, the active one checked.
int FillOpenPagesMenu(CMenu* menu, UINT position, HWND activeFrame);

// "n、name\tkey" for each page that is shown in the main menu, in order.
int FillPageMenu(CMenu* menu, UINT position, const std::vector<PageInfo>& pages);
// The "*.page" files of the folder (file names, ids from 40625) in the
// placeholder's place; the placeholder goes. The number of items.
int FillPageFilesMenu(CMenu* menu, UINT position, const CString& folder);

// The market popups of the main menu, filled while they open (each empties
// the popup first; a sub-market item's id is its command id plus 471, its
// text the sub-market's display name).
constexpr UINT HONG_KONG_MARKET_MENU = 30259;
constexpr UINT DOMESTIC_MARKET_MENU = 30258;
constexpr UINT FUTURES_MARKET_MENU = 30246;
constexpr UINT MARKET_CLASS_MENUS = 30247;
constexpr UINT RANK_MENU = 30257;
constexpr UINT FUTURES_FIRST_BLOCK_ID = 26576;
// 0x2100's sub-markets, a separator, 0x2200's (those with stocks, no indices).
int FillHongKongMarketMenu(CMenu* menu);
// Shanghai's, a separator, Shenzhen's; one item of id 0 when none qualifies.
int FillDomesticMarketMenu(CMenu* menu);
// The futures sub-markets from the second on, the first one (26576), then
// the user's futures blocks; "服务端不支持期货数据源" without sub-markets.
int FillFuturesMenu(CMenu* menu);
// From position 3 on: the market items of each market class in turn.
int FillMarketClassMenus(CMenu* menu);
// The update of one of the market popups above (the ranking menu too); false
// for other ids.
bool UpdateMarketMenu(CCmdUI* ui);

// The pages of the page settings, as FillPageMenu takes them.
std::vector<PageInfo> ReadMainMenuPages();
