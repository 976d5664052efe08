#pragma once
// The records of the formula alarm monitor that both deliverables use: the
// library's alarm manager builds one run per alarm and hands lists of them to
// the main program, whose alarm scan evaluates them and hands every hit back
// to the manager. Both live only in memory (the hit's file form is the
// library's).

#include <cstdint>
#include <vector>

#include "core/StockCode.h"
#include "formula/engine/ScreeningRecords.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"

class CStockInfo;

// One alarm's run as the host reads it: the alarm's condition request, the
// stocks it watches, whether it takes part, the pass counter and the alarm
// scan's group range, the pass interval.
struct AlarmWatchEntry {
    ScreeningRequest* request = nullptr;  // single condition or unions, end date, window
    CPtrArray* stocks = nullptr;          // CStockInfo*
    int32_t enabled = 1;                  // the scan clears it when the manager answers a hit without "keep"
    int32_t passes = 0;                   // counted on the list's first entry
    int32_t firstGroup = 0;               // the scan's groups of this entry: [firstGroup, endGroup)
    int32_t endGroup = 1;
    int32_t interval = 5;                 // seconds between passes, read from the first entry
    CString sound;
};

// A fired alarm, as the alarm scan hands it to the page frame and the frame
// to the library's alarm manager; the manager keeps copies in its hit list.
struct AlarmHit {
    uint32_t time = 0;  // MMDDhhmm
    StockCode stock{};
    CString description;
    CString condition;             // the manager writes the alarm's name here
    std::vector<double> values;    // the scan gives none
    int32_t alarmIndex = -1;       // the entry's place in the list the scan was given
    uint16_t flags = 1;            // bit 0: not yet seen
    AlarmWatchEntry* run = nullptr;
};

// Whether a watched stock is numbered in the code list and fed: Shanghai and
// Shenzhen A-shares and the like (class 0x1000, not an index-like
// sub-market, not low bits 9, a code starting with 6, 0 or 3).
bool IsAlarmFeedStock(const CStockInfo* stock);
