#pragma once
// The user's own menu items of "STockMenu.ini" (section "新增菜单"): each
// value is "text,code,address prefix[,...]"; items of code 30128 run on F9
// and of 30129 on F11 for one stock, as the link "<prefix>/<code>.html?;urlnotbar".

#include <vector>

#include "platform/base/CString.h"

namespace views {

inline constexpr int kStockMenuCodeF9 = 30128;
inline constexpr int kStockMenuCodeF11 = 30129;

// The links of every item with the code, for the stock's six code
// characters, in file order; none when the file or section is missing.
std::vector<CString> StockMenuLinks(const char* iniPath, int code, const CString& stockCode);
// The settings folder's "STockMenu.ini".
CString StockMenuPath();

}  // namespace views
