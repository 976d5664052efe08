/*
 * Replaces the trades in a latest-trades answer with those that had happened by a given minute of
 * the replayed day. It takes the stock from the answer and the wanted number from the request,
 * reads the day from the tick database and copies the newest trades that qualify. The answer is
 * changed only after the day has been read, so each early return leaves it whole.
 */
#include "apps/loopback_server/LatestTrades.h"

#include <algorithm>
#include <cstring>

#include "comm/Packet.h"
#include "comm/local/HisDataBaseFile.h"
#include "comm/local/HistoryFiles.h"
#include "comm/local/StockDataFile.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockCode.h"

namespace loopback {

namespace {

constexpr uint16_t kLatestTrades = 0x0603;
constexpr size_t kCountAt = 16;
constexpr size_t kTradesAt = 20;
constexpr int kWantedAt = 28;
constexpr int kMostTrades = 18;
constexpr size_t kTrade = INTRADAY_TICK_SIZE;

}  // namespace

void PutLatestTradesSoFar(const uint8_t* request, int length, std::vector<uint8_t>& answer, int minute)
{
    if (!request || length < kWantedAt + 2 || minute < 0 || answer.size() < kTradesAt ||
        GetPacketType(answer.data(), static_cast<int>(answer.size())) != kLatestTrades)
        return;
    StockCode code;
    std::memcpy(&code, answer.data() + 8, sizeof code);
    const CMarketData* market = GetMarketInfoByType(code.m_wMarket);
    if (!market)
        return;
    CHisDataBaseFile db(FindHistoryFilePath(&code, HISTORY_KIND_TICK, 0, nullptr, nullptr), HISDB_TICK, false);
    std::vector<uint8_t> ticks;
    if (!db.Open(FALSE) || !db.ReadDay(&ticks, nullptr, market->m_nTradeDate, -1, 0, market->m_nTradeDate))
        return;
    // The day's trades are in time order: those of the minutes so far lead.
    size_t happened = 0;
    for (size_t at = 0; at + kTrade <= ticks.size(); at += kTrade, ++happened) {
        uint16_t index = 0;
        std::memcpy(&index, ticks.data() + at, sizeof index);
        // At minute 0 trades with index 0 or 1 count; the first one with index 2 ends the search.
        if (index > static_cast<size_t>(minute) + 1)
            break;
    }
    int16_t wanted = 0;
    std::memcpy(&wanted, request + kWantedAt, sizeof wanted);
    // With 40 trades so far and 10 wanted, k is 10 and the copy starts at trade 30. A negative
    // wish gives none.
    const size_t k = std::min<size_t>(happened, static_cast<size_t>(std::clamp<int>(wanted, 0, kMostTrades)));
    const size_t first = happened - k;
    // The answer can shrink or grow here; without trades it is the 20-byte head with a count of 0.
    answer.resize(kTradesAt + k * kTrade);
    const auto count = static_cast<int32_t>(k);
    std::memcpy(answer.data() + kCountAt, &count, sizeof count);
    if (k > 0)
        std::memcpy(answer.data() + kTradesAt, ticks.data() + first * kTrade, k * kTrade);
}

}  // namespace loopback
