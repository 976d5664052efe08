#pragma once
// The order in which the keyboard wizard lists the sub-markets, kept per page
// style in "KeyboardOrder.ini" of the settings folder: one section per style,
// one key per sub-market ("%X" of its market type, e.g. "1101") whose value
// is the sub-market's name, in the order the user wants them searched.

#include <vector>

#include "formula/engine/SharedRecords.h"
#include "platform/base/CString.h"

// One wizard item per sub-market of the market tables, in the section's
// order; sub-markets the section lacks (or whose place an earlier one took)
// follow in table order and are written to the section, so the next run
// finds them. Filtered sub-markets and a few types the wizard never offers
// are left out. A market without sub-markets gives one item of all its
// stocks. The items share the markets' stock arrays.
std::vector<KeyboardItem> BuildKeyboardOrder(const CString& file, const CString& section);

// The settings folder's order file.
CString GetKeyboardOrderFile();

// Hands the order to the formula library's keyboard wizard when the library
// is loaded; the number of items (0 without the library).
int SendKeyboardOrder();
