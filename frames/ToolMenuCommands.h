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

// The page command a market quote button opens: the command id of the
// sub-market its table names, or 0 (a run-log line written) when the market
// or the sub-market is missing.
int MarketQuoteCommand(UINT id);

void OnToolMenuCommand(CQKChildFrame& frame, UINT id);
void OnToolMenuUpdate(CQKChildFrame& frame, CCmdUI* ui);
