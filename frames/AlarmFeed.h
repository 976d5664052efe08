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
#include "formula/engine/AlarmRecords.h"
#include "formula/engine/ScreeningRecords.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"

class CStockInfo;
class CWnd;

constexpr uint16_t PKT_ALARM_FEED = 0x8000;
constexpr int ALARM_FEED_GROUPS = 10;
// Feed periods outside 1..150 are taken as this one.
constexpr int ALARM_FEED_DEFAULT_PERIOD = 70;

using AlarmFeedGroups = std::array<std::vector<CStockInfo*>, ALARM_FEED_GROUPS>;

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
