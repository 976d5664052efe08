#pragma once
// The server maintenance mode of the download dialog: the kind list and its
// enable rules with the mode on, today's raw file sets of whole markets, the
// request that replaces bars on the server and the packet that forwards an
// answer to further servers. The mode is off unless the program profile
// switches it on (DownloadServerMode): off, the dialog lists the three bar
// kinds only and hides the data-folder button.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/KLineRecord.h"
#include "core/StockCode.h"
#include "platform/base/CString.h"

struct DownloadKindItem {
    const char* text;
    int data;             // item data; 0 for a separator
    uint16_t requestKind; // 0: nothing is requested
    uint32_t period;      // 0: the previous request's period (today's files)
};

// The kind list in list order: the three bar kinds with the mode off; the
// whole server list with it on.
std::vector<DownloadKindItem> DownloadKindList(bool serverMode);

struct KindEnableRule {
    bool fillAll;  // "全部补充" enabled
    bool pickers;  // both date pickers enabled (for the bar kinds: when fill-all is unchecked)
    bool pickersFollowFillAll;
};
KindEnableRule EnableRuleOfKind(int item);

// Today's files of a market: "<folder><market name>-<kind>.<type in hex>".
extern const char* const kTodayFileKinds[9];  // real, tick, trend, stockinfo, bourseinfo, initinfo, other, cdp, broker
CString TodayFilePath(const CString& folder, uint16_t marketType, const char* kind);

// The number of stocks of a complete set (the size of "real" / 112), or
// nullopt when a file is missing or of a wrong size.
std::optional<int> CheckTodayFileSet(const CString& folder, uint16_t marketType, bool tickFiles);
// The empty tick file of a market: 14008 bytes per stock, zero but the
// signed 32-bit field at byte 4 of each block, -1.
std::vector<uint8_t> EmptyTickFile(int stocks);

// Kind 2: replace the stock's bars of the period on the server, 325 + 40n bytes.
std::vector<uint8_t> BuildReplaceBarsRequest(uint32_t owner, uint32_t period, const StockCode& code,
                                             const std::vector<KLineRecord>& bars);
// 0x0406: one received answer forwarded to a target server, L + 28 bytes.
std::vector<uint8_t> BuildForwardPacket(uint32_t targetPassword, uint16_t requestKind, const uint8_t* answer,
                                        int length);

// The word-order option: the first eight 32-bit fields of each 40-byte
// record byte-swapped.
void SwapBarWordOrder(uint8_t* records, size_t length);
// The record-conversion option of historical trend answers (period 0x304):
// each record of a 170-byte head and M 20-byte items (u16 M at byte 168)
// becomes the head's first 120 bytes, M and the items. Empty when the data
// does not hold whole records.
std::vector<uint8_t> ConvertTrendRecords(const uint8_t* data, size_t length);
