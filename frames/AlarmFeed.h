#pragma once
// The formula-alarm feed: the library's alarm manager watches stocks, and
// the page frame asks the quote channel for their bars in groups, each
// answer item landing in the shared result block that the manager reads.
// Also the record of a fired alarm and the prompt text made of it.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/StockCode.h"
#include "formula/engine/ScreeningRecords.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"

class CStockInfo;
class CWnd;

// One entry of the library's alarm list (an alarm's run) as the host reads
// it: the alarm's condition request, the stocks it watches, whether it takes
// part, the pass counter and the alarm scan's group range, the pass interval.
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
// to the library's alarm manager. Lives only in memory.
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

constexpr uint16_t PKT_ALARM_FEED = 0x8000;
constexpr int ALARM_FEED_GROUPS = 10;
// Feed periods outside 1..150 are taken as this one.
constexpr int ALARM_FEED_DEFAULT_PERIOD = 70;

using AlarmFeedGroups = std::array<std::vector<CStockInfo*>, ALARM_FEED_GROUPS>;

// Whether a watched stock is fed: Shanghai and Shenzhen A-shares and the
// like (class 0x1000, not an index-like sub-market, not low bits 9, a code
// starting with 6, 0 or 3).
bool IsAlarmFeedStock(const CStockInfo* stock);
// The program's map of watched items by code text (in code order, so the
// groups come out the same on every run), filled from the alarm list.
const std::map<std::string, CStockInfo*>& GetAlarmItemMap();
int FillAlarmItemMap(const CPtrArray* entries);
// The fed stocks of the map split into the ten groups: the k-th (from 0)
// goes to group 1 while k <= 300, group 2 while k <= 600, ... group 9 while
// k <= 2500, group 10 after that.
AlarmFeedGroups SplitAlarmFeed(const std::map<std::string, CStockInfo*>& items);
// The 0x8000 request of one group: 48 + 8 x count bytes.
std::vector<uint8_t> BuildAlarmRequest(const std::vector<CStockInfo*>& group, uint32_t owner, int period);

// The feed's start (code 25): fills the item map, opens the shared result
// block by name (never creating it) and announces the stocks to come, packs
// the groups' requests into one batch and hands it to the quote channel.
// 0 when the block cannot be opened or the quote channel does not take it
// (send answers false when there is no channel). The block's name is the
// library's unless a test names its own.
int StartAlarmFeed(const CPtrArray* entries, uint32_t owner, int period,
                   const std::function<bool(const std::vector<uint8_t>& batch)>& send,
                   const char* blockName = nullptr);

// The prompt text of a fired alarm.
CString FormatAlarmPrompt(const AlarmHit& hit);

// The calculation side of the feed (the alarm scan), installed by the
// calculation module; without it the feed runs but nothing is evaluated.
struct AlarmScanHooks {
    // Starts the resident scan over the list for the frame; 1 when it runs.
    std::function<int(const CPtrArray* entries, CWnd* frame)> start;
    std::function<void()> stop;
};
void SetAlarmScanHooks(AlarmScanHooks hooks);
const AlarmScanHooks& GetAlarmScanHooks();
