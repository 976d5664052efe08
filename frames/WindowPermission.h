#pragma once
// The window menus a page's context menu gains: the cell's window
// operations and the contents a cell can take, unless the profile forbids
// them.

#include "platform/base/WinTypes.h"

class CMenu;
class CQKView;

// Appends a separator, "窗口操作" (menu 26012) and "插入内容" (the unit menu)
// to the menu: always with force, else only for a small view without view
// style 0x1000000 (other views: 1 and nothing added). 0 and nothing added
// without a menu or when "不许可" of section "拆分许可" of the program
// profile is not 0; else 1. The popups added belong to the menu.
BOOL CheckWindowPermission(CMenu* menu, CQKView* view, BOOL force);
