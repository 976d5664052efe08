#pragma once
// The Hong Kong index list of the tool menus: one item per stock of the
// index sub-market (0x2300), ids from 40831; choosing one switches the page
// to that index. The menu and the command count the same stocks, so an id
// always names the item it was given to.

#include "platform/base/WinTypes.h"

class CMenu;
class CStockInfo;

constexpr UINT HK_INDEX_PLACEHOLDER = 40822;
constexpr UINT HK_INDEX_FIRST = 40831;
constexpr UINT HK_INDEX_LAST = 40930;
constexpr uint16_t HK_INDEX_SUB_MARKET = 0x2300;

// Empties the menu and lists the indices; with none, one item "无" under
// the placeholder's id. The number of items.
int FillHongKongIndexMenu(CMenu* menu);
// The index an id of that menu stands for; NULL for none.
CStockInfo* HongKongIndexOfCommand(UINT id);
