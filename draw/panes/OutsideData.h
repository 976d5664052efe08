#pragma once
// What the panes take from outside their own answers: the rows of an
// outside data library or of the information service that mark bars and
// minutes carrying information items. The program installs the readers
// (the page frame binds the outside data library, the information service
// parses its answers); the panes link neither, and without a reader such
// packets are left alone.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/base/CString.h"

class CWnd;
struct StockCode;

// An information row of a bar: the row of a date belongs to the bar of
// that date.
struct BarInfoRow {
    int32_t date = 0;  // YYYYMMDD
    CString title;
    // The information service's own record of the item, which only the
    // service reads; it is handed back to open the item (none for an
    // outside library's rows).
    std::shared_ptr<const void> item;
};

// One group of information items of a day's minutes: each item's time
// (hhmmss) and title.
struct InfoMineGroup {
    struct Item {
        int32_t time = 0;
        CString title;
    };
    std::vector<Item> items;
};

struct OutsideDataReaders {
    // The serial byte of the packets the program hands the outside data library.
    uint8_t serial = 0;
    // The outside data library's per-bar rows of a packet (its option 0x101);
    // FALSE when it gives none.
    std::function<bool(const uint8_t* packet, int length, std::vector<BarInfoRow>* rows)> barRows;
    // The library's minute information groups of a packet (its code 257).
    std::function<bool(const uint8_t* packet, int length, std::vector<InfoMineGroup>* groups)> minuteItems;
    // The information service's reading of an information answer: the
    // after-close list (kind 105) as bar rows, the minute information
    // (kind 0x60) as groups; FALSE for any other answer.
    std::function<bool(const uint8_t* answer, int length, std::vector<BarInfoRow>* rows)> afterCloseRows;
    std::function<bool(const uint8_t* answer, int length, std::vector<InfoMineGroup>* groups)> minuteInformation;
    // Opens a bar's information rows, as the after-close reader made them,
    // in the information window, the first one shown: for the chart in
    // `view`, of the stock.
    std::function<void(CWnd* view, const StockCode* stock, std::span<const BarInfoRow> rows)> openBarInformation;
};

void SetOutsideDataReaders(OutsideDataReaders readers);
const OutsideDataReaders& GetOutsideDataReaders();

// Whether a packet's type is one the outside data library reads for a pane:
// bar rows for type & 0x0F0F == 0x0102, minute items for type & 0x0F0F == 0x0103.
bool IsOutsideBarRowsType(uint16_t type);
bool IsOutsideMinuteItemsType(uint16_t type);

// The minute items of an outside-data packet of that type, through the
// installed reader; false for another type, no reader or nothing read.
bool ReadOutsideMinuteItems(const uint8_t* packet, int length, std::vector<InfoMineGroup>* groups);

// What the outside data library hands back for a packet (its code 0x101):
// a u32 count, then each item as {i32 key, u16 group, u8 n, n bytes of GBK
// title}. The key is a bar's date (YYYYMMDD) or an item's time (hhmmss);
// the group numbers a day's group of minute items. False, with nothing
// read, when an item or its title runs past the bytes or a group is not
// below the count (the library's answer is outside data like any other).
bool ReadOutsideBarRows(const uint8_t* bytes, size_t size, std::vector<BarInfoRow>* rows);
bool ReadOutsideMinuteGroups(const uint8_t* bytes, size_t size, std::vector<InfoMineGroup>* groups);
// The readers of a library: call hands the packet to the library and
// fills the library's answer (false when it gave none).
using OutsideLibraryCall = std::function<bool(const uint8_t* packet, int length, std::vector<uint8_t>* answer)>;
OutsideDataReaders OutsideLibraryReaders(OutsideDataReaders readers, OutsideLibraryCall call);
