#pragma once
// The menus of the report tabs and page frames built from the settings
// files: the indicator groups of "NewTechList.ini", the user items of
// "STockMenu.ini", the rankings of the profile section "排名菜单项目" and the
// sub-market items of a market. They only build menus; the chosen commands
// go to the owner window.

#include <cstdint>
#include <vector>

#include "grid/table/ReportRequestParam.h"
#include "platform/base/Array.h"
#include "platform/controls/Menu.h"

class CWnd;

// One ranking definition, kept hex-encoded in the program profile.
#pragma pack(push, 1)
struct RankMenuItem {
    int32_t id;        // compared with the report grid's ranking id
    int32_t commandA;  // descending ranking, 0 = none
    int32_t commandB;  // ascending ranking, 0 = none
    char nameA[32];
    char nameB[32];
};
#pragma pack(pop)
static_assert(sizeof(RankMenuItem) == 76, "a ranking menu item is 76 bytes");

inline constexpr UINT kTechGroupFirstCommand = 28858;
inline constexpr UINT kStockMenuFirstCommand = 28953;

// Each "[group]" header of "NewTechList.ini" and the lines after it become a
// popup (commands 28858, 28859, ... over the whole file); lines before the
// first header form a popup with an empty text. The last header read goes
// to *header. FALSE when the file is missing.
BOOL AppendTechGroupMenu(CMenu& menu, CString* header = nullptr);
// Key i of section "新增菜单" of "STockMenu.ini" whose value has more than two
// ","-pieces and a first piece adds that piece as command 28953 + i.
BOOL AppendStockMenuItems(CMenu& menu);

// The definitions of the profile section that can be read, in key order.
std::vector<RankMenuItem> ReadRankMenuItems();
// Popup form: "%i、%s" items for each command, the one of the current
// ranking and direction (0 descending) checked. The number of items.
int AppendRankItems(CMenu& menu, const std::vector<RankMenuItem>& items, int currentId, int direction);
// Insert form in a menu being opened: the placeholder command and the ids
// after it go, the items take its place from index, and a separator follows
// the last of them. *count gets the menu's item count; FALSE without a menu.
BOOL InsertRankItems(CMenu* menu, UINT placeholderId, int index, const std::vector<RankMenuItem>& items,
                     int currentId, int direction, int* count);

// The sub-market items of one market (0x1140: the category entries of
// 0x1100 from slot 30), each with its command id. An entry is left out
// when its name is empty, it has no command, or its market type, its low
// byte (categories) or its low 4 bits (categories) is an excluded value.
// TRUE when any item was added.
BOOL AppendMarketItems(CMenu& menu, uint16_t marketType, uint16_t current, const std::vector<uint16_t>& excluded);

// The market types of a market class, ascending.
std::vector<uint16_t> MarketTypesOfClass(uint16_t marketClass);
// Market items of the markets (a separator between markets) and, for mode
// 0x200 (system blocks, commands from 26265) or 0x300 (user blocks, from
// 26237), the blocks after them; the current market or block checked. The
// popup is tracked at (x, y) for the owner, which gets the command.
BOOL ShowMarketBlockMenu(UINT mode, int x, int y, CWnd* owner, const std::vector<uint16_t>& markets,
                         const std::vector<uint16_t>& excluded, const CString& text,
                         const ReportRequestParam* current);
// The popup of a left fixed item of the report tab strip: 1 沪深 (without
// the whole markets for the item style 0x100000), 2 港股, 4, 8 期货, 0x10 外汇,
// 0x20 板块, 0x40 自定, 0x80 排名. FALSE for other ids.
BOOL ShowMarketMenu(CWnd* owner, int x, int y, int id, DWORD style, const CString& text,
                    const ReportRequestParam* current);
// The rankings as a popup at (x, y) for the owner.
BOOL ShowRankMenu(int x, int y, CWnd* owner, int currentId = -1, int direction = 255);
