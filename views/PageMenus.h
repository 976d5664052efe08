#pragma once
// Finding items of the page's popup menus by their text.

#include "platform/base/CString.h"

class CMenu;

namespace views {

// The position of the first item whose text, without blanks at either end,
// equals text ignoring case (exact) or contains it; with recurse a submenu's
// own items are searched first and the position inside it is returned; -1
// when none.
int FindMenuItemByText(CMenu* menu, const CString& text, bool exact, bool recurse);
// The submenu of the first item whose trimmed text equals text ignoring case.
CMenu* FindSubMenuByText(CMenu* menu, const CString& text);

// Menu ids of the indicator menus.
inline constexpr int kMaGroupFirst = 29443;
inline constexpr int kNoMaGroup = 29454;
inline constexpr int kFavoriteFirst = 29068;
// The default entry of the indicator combinations.
inline constexpr const char* kDefaultFavorite = "缺省";
inline constexpr const char* kDefaultFavoriteValue = "VOL;MACD";
// 加入预警 of the board's and the charts' stock menus: the formula
// library's add-stock-to-alarm dialog on the page's stock.
inline constexpr unsigned kAddToAlarmCommand = 30590;
// 导出报表文本 at the foot of a report page's menu: the report host writes
// its grid's rows to a text file named after the grid.
inline constexpr unsigned kExportReportTextCommand = 30591;
// "ma" (index 0) or "ma1" .. "ma9".
CString MaGroupFormulaName(int index);

}  // namespace views
