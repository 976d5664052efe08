#pragma once
// The user page that a page style names for a stock and a command (技术分析
// 30222, 分时走势 30223, and the quote, detail, price and information pages).

#include "core/StockCode.h"
#include "platform/base/CString.h"

namespace views {

// Page-style flags of the public data, tested in the order 4, 2, 1.
inline constexpr uint32_t kPageStyleMarketPages = 4;
inline constexpr uint32_t kPageStyleTechPages = 2;
inline constexpr uint32_t kPageStyleLevel2 = 1;

// 1 with the page name set; 30112 (the level-2 template) for 30223 in page
// style 1; 0 when the command names no page (a Shanghai or Shenzhen index
// never has one). stock may be NULL.
int PageNameForStock(const StockCode* stock, int command, uint32_t pageStyleFlags, CString& name);

}  // namespace views
