#pragma once
// The table of analysis units that fill the cells of split pages (a quote
// board, a chart, a detail table, a right-side table ...), one record per
// menu command id, and the menus made from it: the unit menu "插入内容", the
// cell menu and the copies other context menus insert.

#include <cstdint>
#include <vector>

#include "draw/base/PageStockRecord.h"
#include "platform/base/CString.h"

class CMenu;
struct CRuntimeClass;

struct AnalysisUnitRecord {
    uint16_t kind = 0x0F80;
    int commandId = 0;
    CString menuText;
    PageStockRecord link{};
    // The view class by its run-time name; a class the program does not have
    // yet creates nothing until its part registers it.
    CString viewClassName;
    CRuntimeClass* GetViewClass() const;
};

// Builds the table and its menus once (again only after FreeAnalysisUnitTable).
void BuildAnalysisUnitTable();
void FreeAnalysisUnitTable();
const AnalysisUnitRecord* FindUnitRecord(int commandId);
// The unit menu, and the cell menu (resource 26042 with "插入内容").
CMenu* GetUnitMenu();
CMenu* GetCellMenu();
// A new copy of the unit menu (it replaces the previous copy, whose popups
// are freed).
CMenu* BuildInsertContentMenu();

// Copies every item of the source to the end of the destination, popups
// made anew (added to `created`); clear -1 frees `created` first. With
// keepAll 0, items whose text holds "期货" are left out. 0 when a menu is
// missing.
int CopyMenuItems(std::vector<CMenu*>& created, CMenu* destination, CMenu* source, int clear, int keepAll);
// A new popup with a copy of every item of the source (popups included);
// every handle of it belongs to the popup, which frees them with itself.
// Null without a source.
HMENU CopyAsPopup(CMenu* source);

// One entry of a flattened menu: text, command id (-1 for a popup), level
// (-1 for a popup's own entry, else its popup's position counted from 1),
// state.
struct MenuItemRecord {
    char text[64] = {};
    int32_t commandId = -1;
    int16_t level = 0;
    int32_t state = 0;
};
int CollectMenuItems(std::vector<MenuItemRecord>& out, int* count, CMenu* source, int level, int skipDisabled);
