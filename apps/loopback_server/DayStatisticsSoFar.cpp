/*
 * Rewrites a statistics answer in place so that its figures stop at the replayed minute.
 * PutDayStatisticsSoFar loads the stock's day bars, puts the running bar over the last one and
 * takes averages and extremes from LastBars; the trade count comes separately from the tick
 * database. Stored bars that do not end on the replayed day leave the answer unchanged.
 */
#include "apps/loopback_server/DayStatisticsSoFar.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "comm/Packet.h"
#include "comm/local/HisDataBaseFile.h"
#include "comm/local/HistoryFiles.h"
#include "comm/local/StockDataFile.h"
#include "core/MarketTable.h"
#include "core/StockCode.h"
#include "platform/base/File.h"

namespace loopback {

namespace {

constexpr uint16_t kStatisticsType = 0x0606;
constexpr size_t kStatisticsSize = 68;

// The stock's day bars as its day file holds them; empty when unreadable.
std::vector<KLineRecord> DayBars(const StockCode& code)
{
    std::vector<KLineRecord> bars;
    CFile file;
    if (!file.Open(FindHistoryFilePath(&code, HISTORY_KIND_DAY, 0, nullptr, nullptr), CFile::modeRead))
        return bars;
    try {
        const auto count = static_cast<size_t>(file.GetLength() / sizeof(KLineRecord));
        bars.resize(count);
        // A short read drops everything, so callers see either the full history or none, never
        // zeroed bars at the end.
        if (count && file.Read(bars.data(), static_cast<UINT>(count * sizeof(KLineRecord))) !=
                         static_cast<UINT>(count * sizeof(KLineRecord)))
            bars.clear();
    } catch (const CException&) {
        bars.clear();
    }
    return bars;
}

struct Window {
    int32_t average = 0;
    int32_t high = 0;
    int32_t low = 0;
};

// The mean close and the extremes of the last n bars (fewer when fewer exist).
Window LastBars(const std::vector<KLineRecord>& bars, size_t n)
{
    Window w;
    if (bars.empty() || n == 0)
        return w;
    // With 30 bars and n = 10 the window starts at index 20; with 6 bars it starts at 0 and the
    // average divides by 6, not 10.
    const size_t first = bars.size() > n ? bars.size() - n : 0;
    int64_t sum = 0;
    // Seeded from a real bar: starting from 0 would hold the low at 0 for positive prices.
    w.high = bars[first].m_nHigh;
    w.low = bars[first].m_nLow;
    for (size_t k = first; k < bars.size(); ++k) {
        sum += bars[k].m_nClose;
        w.high = std::max(w.high, bars[k].m_nHigh);
        w.low = std::min(w.low, bars[k].m_nLow);
    }
    w.average = static_cast<int32_t>(sum / static_cast<int64_t>(bars.size() - first));
    return w;
}

// The trades of the stock's tick database on the date up to the minute;
// -1 when the database holds no such day.
int TradesUpTo(const StockCode& code, int32_t date, int minute)
{
    CHisDataBaseFile db(FindHistoryFilePath(&code, HISTORY_KIND_TICK, 0, nullptr, nullptr), HISDB_TICK, false);
    std::vector<uint8_t> ticks;
    if (!db.Open(FALSE) || !db.ReadDay(&ticks, nullptr, date, -1, 0, date))
        return -1;
    int trades = 0;
    for (size_t at = 0; at + INTRADAY_TICK_SIZE <= ticks.size(); at += INTRADAY_TICK_SIZE) {
        uint16_t index = 0;
        std::memcpy(&index, ticks.data() + at, sizeof index);
        // A tick of the minute itself counts too: minute 30 takes indexes 0 to 30.
        trades += index <= minute;
    }
    return trades;
}

template <typename T>
void Put(std::vector<uint8_t>& bytes, size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

}  // namespace

void PutDayStatisticsSoFar(std::vector<uint8_t>& answer, const KLineRecord& today, int minute)
{
    if (answer.size() < kStatisticsSize ||
        GetPacketType(answer.data(), static_cast<int>(answer.size())) != kStatisticsType || minute < 0)
        return;
    StockCode code;
    std::memcpy(&code, answer.data() + 8, sizeof code);
    std::vector<KLineRecord> bars = DayBars(code);
    if (bars.empty() || bars.back().m_nDate != today.m_nDate)
        return;
    // Must come before the windows below, since each of them includes the last bar: the 10-day
    // average is nine stored closes and the running one.
    bars.back() = today;
    Put(answer, 36, LastBars(bars, 10).average);
    Put(answer, 40, LastBars(bars, 20).average);
    Put(answer, 44, LastBars(bars, 50).average);
    // Month and year are counted in bars, 22 and 250, not by calendar dates.
    const Window month = LastBars(bars, 22);
    const Window year = LastBars(bars, 250);
    Put(answer, 48, month.high);
    Put(answer, 52, month.low);
    Put(answer, 56, year.high);
    Put(answer, 60, year.low);
    // A count of 0 is written; -1 leaves the answer's own figure in place.
    if (const int trades = TradesUpTo(code, today.m_nDate, minute); trades >= 0)
        Put<int32_t>(answer, 32, trades);
}

}  // namespace loopback
