#pragma once
// Display texts of code values per market, for report columns.
// "NegativeIndex.ini" (section "SHOWVALUE") lists the markets that have a text
// file; each such file (section "INFO") maps key k to pieces "l=r" separated
// by the character 0x02, giving the text r for the lookup key "k-l".
// User-interface thread.

#include <cstdint>

#include "platform/base/CString.h"

// The market key of a type: its type with the sub-market nibble cleared, in
// hexadecimal, last four characters, upper case ("1100").
CString GetMarketTextKey(uint16_t type);
void LoadMarketTextConfig();
// Loads (load != 0) or unloads the texts of the type's market; returns the
// number of markets whose texts are loaded.
int LoadMarketTexts(uint16_t type, BOOL load);
// out = the text of the lookup key in the type's market, or empty.
void GetMarketText(const char* lookup, uint16_t type, CString* out);
