#pragma once
// Stored cell texts of a market group: texts that replace what a report row
// would compute for one stock and one column. A group is a market type with
// its low four bits cleared and is named by that type in upper-case
// hexadecimal ("1100"); its texts are the section of that name in the
// group's file of the settings folder ("Setting\1100.ini"), one line per
// cell: "<code>-<column id>=<text>" ("600000-10049=停牌").

#include <cstdint>

#include "platform/base/CString.h"

// Makes sure the group of the market type is loaded: read once, then kept
// (a missing file is an empty table and is not read again). 1 when the
// group holds texts, 0 otherwise; the row fills ignore the result.
int LoadMarketCellTexts(uint16_t marketType, int load = 1);
// Empties *text, then copies into it the text the loaded table of the
// market type's group keeps under the key ("600000-10049"), if any.
void GetMarketCellText(const char* key, uint16_t marketType, CString* text);
// The group's name and file.
CString MarketCellTextGroupName(uint16_t marketType);
CString MarketCellTextPath(uint16_t marketType);
// The folder the groups' files are read from; an empty folder restores the
// settings folder. Setting it forgets every loaded group.
void SetMarketCellTextFolder(const CString& folder);
