#pragma once
// Per-market switches of the market list file (NegativeIndex.ini in the
// program's settings folder): a section names the switch ("SHOWTIME": the
// 涨跌幅2 column shows the quote's time instead), the key is the market type
// in hexadecimal (its last four digits, upper case).

#include "platform/base/CString.h"

// 1 when the file has a positive integer for the market under the section.
// Each market's answer is read once and kept; setting the path reads afresh.
int ReadMarketListFlag(int marketType, const char* section);
// The file read; an empty path restores the program's own. Setting it
// (even to the same path) forgets the answers kept.
CString GetMarketListPath();
void SetMarketListPath(const CString& path);
