#pragma once
// Typed shortcut numbers: which market list a number stands for (page kind,
// parameter and market type of the record a page opens with) and which page
// template a typed text opens.

#include "draw/base/PageStockRecord.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// Page templates a shortcut opens.
constexpr int TEMPLATE_QUOTE_BOARD = 26201;
constexpr int TEMPLATE_MULTI_CHART = 30066;
constexpr int TEMPLATE_HOME = 30331;
constexpr int TEMPLATE_RANKING = 28691;
constexpr int TEMPLATE_CHARTS = 26023;
constexpr int TEMPLATE_REPORT_ANALYSIS = 26024;
constexpr int TEMPLATE_DATA_SEARCH = 26041;
constexpr int TEMPLATE_SIX = 26236;
constexpr int TEMPLATE_NINE = 30007;
constexpr int TEMPLATE_TEN = 28491;

// The code that always opens the quote board.
constexpr int SHORTCUT_CODE_QUOTE_BOARD = 4101;

// Fills the record's page kind, parameter and market type; FALSE (the
// record untouched) for a NULL record or a number no list stands for.
BOOL MapKeyToMarketList(PageStockRecord* record, int number);

// The page template of a typed text; -1 when it opens none. A text of five
// characters reports -5. currentIsBlockIndex tells whether the program's
// current stock is a block index (an empty text opens the quote board then).
int GetShortcutPageTemplate(const CString& text, int code, bool currentIsBlockIndex);

// The page a selection record {int kind, char at offset 4} opens: the quote
// board for kind 130; for kind 272 the multi-chart page when the character
// is 'J', else the quote board; -1 otherwise.
int MapSelectionToTemplate(const void* record);
