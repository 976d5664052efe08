#pragma once
// Commands of the tool bars and quick menus the page frame carries out:
// the market quote buttons, the web links of the profile, the star-field
// menus of the current pane and the user's own menu items.

#include "platform/base/WinTypes.h"

class CCmdUI;
class CQKChildFrame;

constexpr UINT MARKET_QUOTE_FIRST = 28768;
constexpr UINT MARKET_QUOTE_LAST = 28772;
constexpr UINT PROFILE_LINK_FIRST = 29005;
constexpr UINT PROFILE_LINK_LAST = 29035;
constexpr UINT STAR_FIELD_FIRST = 29389;
constexpr UINT STAR_FIELD_LAST = 29448;
constexpr UINT USER_MENU_FIRST = 28953;
constexpr UINT USER_MENU_LAST = 28991;
constexpr UINT OPEN_WINDOW_FIRST = 29368;
constexpr UINT OPEN_WINDOW_LAST = 29388;
constexpr UINT INDEX_FUTURES_COMMAND = 28790;
constexpr UINT HOME_VIEW_COMMAND = 28791;
constexpr UINT AH_COMPARE_COMMAND = 28792;
constexpr UINT FONT_SMALLER_COMMAND = 28773;
constexpr UINT FONT_LARGER_COMMAND = 28774;
constexpr UINT FEEDBACK_COMMAND = 29003;
constexpr UINT HOME_PAGE_COMMAND = 29004;
constexpr UINT COMMON_INDICATOR_FIRST = 29036;
constexpr UINT COMMON_INDICATOR_LAST = 29066;
constexpr UINT COLOR_SCHEME_FIRST = 29090;
constexpr UINT COLOR_SCHEME_LAST = 29099;
constexpr UINT FONT_SCHEME_FIRST = 29100;
constexpr UINT FONT_SCHEME_LAST = 29110;
constexpr UINT EXTERNAL_SETTINGS_COMMAND = 29111;
constexpr UINT EXTERNAL_PROGRAM_FIRST = 29112;
constexpr UINT EXTERNAL_PROGRAM_LAST = 29122;
constexpr UINT USER_PAGE_FIRST = 29326;
constexpr UINT USER_PAGE_LAST = 29366;
constexpr UINT INFO_TREE_BAR_COMMAND = 29461;
constexpr UINT QUICK_PERIOD_POPUP = 29462;
// Placeholders and items whose state the update handler keeps.
constexpr UINT MARKET_CLASS_MENU_FIRST = 28763;
constexpr UINT MARKET_CLASS_MENU_LAST = 28767;
constexpr UINT PAGE_MENU_PLACEHOLDER = 29325;
constexpr UINT OPEN_PAGES_PLACEHOLDER = 29367;
constexpr UINT STAR_FIELD_X_PLACEHOLDER = 29400;
constexpr UINT STAR_FIELD_Y_PLACEHOLDER = 29421;
constexpr UINT LOCK_CELL_COMMAND = 40510;
constexpr UINT LINK_CODES_COMMAND = 40513;
constexpr UINT WINDOW_STYLES_PLACEHOLDER = 40612;
constexpr UINT PAGE_FILES_PLACEHOLDER = 40624;
// The information page the local home page shows in.
constexpr int INFO_PAGE_TEMPLATE = 30331;

// The frame's command ranges of this family (its message map takes them
// whole; ids without an action do nothing).
constexpr UINT TOOL_MENU_RANGE_A_FIRST = 28752;
constexpr UINT TOOL_MENU_RANGE_A_LAST = 29002;
constexpr UINT TOOL_MENU_RANGE_B_FIRST = 29003;
constexpr UINT TOOL_MENU_RANGE_B_LAST = 30003;
constexpr UINT TOOL_MENU_RANGE_C_FIRST = 40821;
constexpr UINT TOOL_MENU_RANGE_C_LAST = 41121;
// The page items of the window-style menu whose state this family keeps.
constexpr UINT TOOL_MENU_PAGE_UPDATE_FIRST = 40504;
constexpr UINT TOOL_MENU_PAGE_UPDATE_LAST = 40624;
// The block-file popups' placeholders (41223-41225 act).
constexpr UINT BLOCK_FILE_MENU_FIRST = 41223;
constexpr UINT BLOCK_FILE_MENU_LAST = 41437;

// The page command a market quote button opens: the command id of the
// sub-market its table names, or 0 (a run-log line written) when the market
// or the sub-market is missing.
int MarketQuoteCommand(UINT id);

// Ids of the ranges; a command registered for a scheme entry (29090-29110)
// takes the place of the frame's own switch; the settings tools' windows (29003, 29036 without a
// page, 29111, 28792, 29442) and the information tree bar (29461) go through
// the function commands' registration point.
void OnToolMenuCommand(CQKChildFrame& frame, UINT id);
// The update of an item of the ranges, of 40504-40624 and of the block-file
// popups; an item it keeps no state for goes on to the next target.
void OnToolMenuUpdate(CQKChildFrame& frame, CCmdUI* ui);
