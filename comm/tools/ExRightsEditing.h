#pragma once
// The edits the ex-rights dialogs make to a stock's events in the
// program-wide ex-rights table: the event of the edit fields, its row
// texts, adding in date order, and the announcement of each change to the
// page frame that redraws adjusted charts.

#include <array>
#include <functional>

#include "core/ExRightsTable.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"

// The edit dialog's fields: bonus, rights and dividend per ten shares, the
// rights price per share. All four 0 gives the date 0 (nothing to add).
ExRightsEvent EventFromFields(int32_t date, double bonusPerTen, double rightsPerTen, double price,
                              double dividendPerTen);
// Recomputes the factor (1 + F + G, 1 when 0) and the cash adjustment (P x G - D).
void RecomputeExRights(ExRightsEvent& event);

// The five cells of an event's row: date, bonus, rights, price, dividend.
std::array<CString, 5> ExRightsRowTexts(const ExRightsEvent& event);

// Inserts a copy of the event (kind 1) before the first later event; -1 and
// nothing added when its date is 0 or already present. The table owns the
// new event.
int AddExRightsEvent(CPtrArray& events, const ExRightsEvent& edited);

// "Compile Update Data" to the active page frame: the frame installs the
// function; without one nothing is told.
using ExRightsNotify = std::function<void(LPARAM)>;
void SetExRightsNotify(ExRightsNotify notify);
void NotifyExRightsChange(LPARAM what);
