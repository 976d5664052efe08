/*
 * Gathers the stocks of an alarm list into one program-wide map, divides them into groups and asks
 * for their data with one request per non-empty group. StartAlarmFeed drives the sequence: fill
 * the map, split it, build the requests, announce the total in the shared block, then pack and
 * send. The map and the scan hooks are function-local statics shared by the whole program. The map
 * borrows its stock pointers and does not own them.
 */
#include "frames/AlarmFeed.h"

#include <cstring>
#include <span>
#include <utility>

#include "comm/BatchPacket.h"
#include "core/StockInfo.h"
#include "formula/engine/SharedResultFile.h"

namespace {

constexpr int kGroupLimits[ALARM_FEED_GROUPS - 1] = {300, 600, 900, 1200, 1500, 1800, 2100, 2400, 2500};
constexpr int kRequestHeader = 32;
constexpr int kRequestTail = 16;

std::map<std::string, CStockInfo*>& ItemMap()
{
    static std::map<std::string, CStockInfo*> items;
    return items;
}

AlarmScanHooks& ScanHooks()
{
    static AlarmScanHooks hooks;
    return hooks;
}

template <class T>
void Put(std::vector<uint8_t>& bytes, size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// k counts from 0 and the limits are inclusive, so group 0 takes 301 stocks (0 to 300) and group 1
// takes 300 (301 to 600); from 2501 on the last group takes the rest.
int GroupOf(int k)
{
    for (int g = 0; g < ALARM_FEED_GROUPS - 1; ++g)
        if (k <= kGroupLimits[g])
            return g;
    return ALARM_FEED_GROUPS - 1;
}

}  // namespace

const std::map<std::string, CStockInfo*>& GetAlarmItemMap() { return ItemMap(); }

// Refilling discards the former map, also when entries is null. A code found in several entries is
// kept once with the last pointer seen, so the result counts distinct codes.
int FillAlarmItemMap(const CPtrArray* entries)
{
    ItemMap().clear();
    if (!entries)
        return 0;
    for (INT_PTR i = 0; i < entries->GetSize(); ++i) {
        const auto* entry = static_cast<const AlarmWatchEntry*>(entries->GetAt(i));
        if (!entry || !entry->stocks)
            continue;
        for (INT_PTR j = 0; j < entry->stocks->GetSize(); ++j)
            if (auto* stock = static_cast<CStockInfo*>(entry->stocks->GetAt(j)))
                ItemMap()[stock->GetCode().GetString()] = stock;
    }
    return static_cast<int>(ItemMap().size());
}

AlarmFeedGroups SplitAlarmFeed(const std::map<std::string, CStockInfo*>& items)
{
    AlarmFeedGroups groups;
    int k = 0;
    for (const auto& [code, stock] : items) {
        // Skipped stocks do not advance k, so they leave no gap in the groups.
        if (!IsAlarmFeedStock(stock))
            continue;
        groups[static_cast<size_t>(GroupOf(k))].push_back(stock);
        ++k;
    }
    return groups;
}

std::vector<uint8_t> BuildAlarmRequest(const std::vector<CStockInfo*>& group, uint32_t owner, int period)
{
    if (group.empty())
        return {};
    if (period < 1 || period > 150)
        period = ALARM_FEED_DEFAULT_PERIOD;
    const auto count = static_cast<uint32_t>(group.size());
    // The zero fill settles the bytes that no Put writes, among them the whole tail; three stocks
    // give 32 + 24 + 16 = 72 bytes.
    std::vector<uint8_t> bytes(kRequestHeader + 8 * count + kRequestTail, 0);
    Put<uint16_t>(bytes, 0, PKT_ALARM_FEED);
    Put<uint32_t>(bytes, 4, owner);
    Put<StockCode>(bytes, 8, group.front()->m_code);
    Put<uint16_t>(bytes, 16, static_cast<uint16_t>(count + 3));
    Put<uint16_t>(bytes, 20, 1);
    Put<uint16_t>(bytes, 22, static_cast<uint16_t>(period));
    Put<uint32_t>(bytes, 24, 16);
    Put<uint32_t>(bytes, 28, count);
    for (uint32_t i = 0; i < count; ++i)
        Put<StockCode>(bytes, kRequestHeader + 8 * i, group[i]->m_code);
    return bytes;
}

int StartAlarmFeed(const CPtrArray* entries, uint32_t owner, int period,
                   const std::function<bool(const std::vector<uint8_t>& batch)>& send, const char* blockName)
{
    if (!entries)
        return 0;
    FillAlarmItemMap(entries);
    const AlarmFeedGroups groups = SplitAlarmFeed(ItemMap());
    std::vector<std::vector<uint8_t>> requests;
    int total = 0;
    for (const auto& group : groups) {
        if (group.empty())
            continue;
        requests.push_back(BuildAlarmRequest(group, owner, period));
        total += static_cast<int>(group.size());
    }
    {
        // The manager made the block; the host only announces what comes.
        // The header keeps the manager's reader window and the block's name:
        // only the data area is cleared of a batch still pending.
        SharedResultFile block;
        if (!block.Open(blockName ? blockName : kSharedResultName))
            return 0;
        if (block.Header()->pending != 0)
            std::memset(block.Data(), 0, kSharedResultDataSize);
        // Set before the send, so the total is in place when the first answer arrives.
        block.Header()->pending = total;
    }
    // The members point into the buffers of requests, which must stay alive and unchanged until
    // the batch is built.
    std::vector<BatchMember> members;
    for (const auto& request : requests)
        members.push_back({request.data(), static_cast<int>(request.size())});
    std::vector<uint8_t> batch;
    // Without fed stocks the batch stays empty and send is still called with it.
    if (!members.empty() && !BuildBatchPacket(members, false, false, 0, batch))
        return 0;
    return send && send(batch) ? 1 : 0;
}

CString FormatAlarmPrompt(const AlarmHit& hit)
{
    // Reads the decimal digits as month, day, hour and minute: 12311455 becomes "12-31 14:55", and
    // higher digits are dropped.
    const uint32_t t = hit.time;
    CString when;
    when.Format("%02u-%02u %02u:%02u", t / 1000000 % 100, t / 10000 % 100, t / 100 % 100, t % 100);
    const CString code = hit.stock.GetCode();
    const CString description = hit.description.IsEmpty() ? CString("无") : hit.description;
    CString text;
    text.Format("股票%s预警提示信息开始\r\n\r\n预警条件:%s\r\n预警时间:%s\r\n预警描述:%s\r\n\r\n股票%s预警提示信息终止\r\n\r\n",
                code.GetString(), hit.condition.GetString(), when.GetString(), description.GetString(),
                code.GetString());
    return text;
}

void SetAlarmScanHooks(AlarmScanHooks hooks) { ScanHooks() = std::move(hooks); }

const AlarmScanHooks& GetAlarmScanHooks() { return ScanHooks(); }
