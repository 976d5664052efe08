#pragma once
// Row helpers the settings pages share for their list and combo boxes.
#include "platform/controls/ComboBox.h"
#include "platform/controls/ListBox.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"

// Swaps the selected row with the one `step` rows away (text and item data)
// and keeps it selected; false when there is no such row.
bool MoveSelectedRow(CListBox& list, int step);

// The combo box's selected text, empty without a selection.
CString SelectedComboText(const CComboBox& combo);

// Every text of the combo box's list, in order.
CStringArray ComboTexts(const CComboBox& combo);
