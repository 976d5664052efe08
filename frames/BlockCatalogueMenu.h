#pragma once
// The system block popups of a block catalogue ("block.def" and the three
// further catalogues "block.1" to "block.3"): one popup per category with
// its blocks, the ids running on over all categories. Choosing an entry
// sends its id; the id is turned back into the block's name by walking the
// catalogue in the same order.

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CCmdUI;
class CMenu;

constexpr UINT SYSTEM_BLOCK_PLACEHOLDER = 26263;
constexpr UINT SYSTEM_BLOCK_ANCHOR = 26265;
// The system blocks' ids of the block menu's popups (with the separator first).
constexpr UINT SYSTEM_BLOCK_ALTERNATE_FIRST = 27497;
constexpr UINT BLOCK_FILE_ENTRY_FIRST = 41237;
constexpr UINT SYSTEM_BLOCKS_DIALOG_COMMAND = 30099;
// Every twentieth block starts a new column of its popup.
constexpr int BLOCKS_PER_MENU_COLUMN = 20;

// Appends the popups of the catalogue file (in the block folder) to the
// menu. `anchor` chooses the first id: 26265 (27497 with `alternate`, and a
// separator first), 26566, 41223-41225 (41237). On the program's own menu
// class the popups follow a separator, "系统板块..." and a second separator.
// A category without blocks gives a greyed popup; "自定义板块" is left out.
// The number of popups appended.
int AppendSystemBlockPopups(CMenu* menu, UINT anchor, BOOL alternate, const CString& file);

// The block of a system block id of the block menu (numbered from 26265
// over "block.def") and, when asked, its category; empty when no block has
// that id.
CString FindSystemBlockOfCommand(UINT id, const CString& file = "block.def", CString* category = nullptr);

// The update of 41223-41225: the popups of "block.1", "block.2" or
// "block.3"; the placeholder goes once a popup was added to a plain menu.
void OnUpdateBlockFileMenu(CCmdUI* ui);
// The update of 26263: the popups of "block.def" after a separator; the
// placeholder goes.
void FillSystemBlockMenu(CCmdUI* ui);
