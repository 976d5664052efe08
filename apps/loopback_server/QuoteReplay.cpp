/*
 * Turns one trading day of stored one-minute bars into a market that moves a minute at a time.
 * Load picks each stock's bars for its market's trading date and must run first. StepTo then
 * builds every stock's state from the bars up to that minute, writes it to the intraday file and
 * keeps the same image as a push record. Pushes only packs the kept records, so clients can be
 * given different selections of one minute without rebuilding it, and DayBarSoFar works from the
 * same bars up to the same minute.
 */
#include "apps/loopback_server/QuoteReplay.h"

#include <algorithm>
#include <cstring>

#include "apps/datagen/QuoteImage.h"
#include "comm/local/HistoryFiles.h"
#include "comm/local/MarketIntradayFile.h"
#include "core/MarketTable.h"
#include "platform/base/File.h"

namespace loopback {

namespace {

constexpr int kRecordHead = 192;  // StockCode, common part, then room up to the market block

std::vector<KLineRecord> ReadOneMinuteFile(const StockCode& code)
{
    const int16_t period = 1;
    CFile file;
    if (!file.Open(GetHistoryFilePath(&code, HISTORY_KIND_ONE_MINUTE, HISTORY_PATH_CODE, nullptr, &period),
                   CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return {};
    const uint64_t size = file.GetLength();
    // A length that is not a whole number of records is refused outright. The 64 MB cap bounds the
    // allocation and keeps the size within the UINT that Read takes.
    if (size == 0 || size % sizeof(KLineRecord) != 0 || size > 64u * 1024 * 1024)
        return {};
    std::vector<KLineRecord> bars(static_cast<size_t>(size / sizeof(KLineRecord)));
    if (file.Read(bars.data(), static_cast<UINT>(size)) != size)
        return {};
    return bars;
}

// The day part of a packed minute time: (year - 1990) * 10000 + MMDD.
uint32_t DayOf(const KLineRecord& bar) { return bar.MinuteTime() / 10000; }

}  // namespace

std::vector<KLineRecord> BarsOfDay(const std::vector<KLineRecord>& file, int32_t date)
{
    if (file.empty())
        return {};
    // 20240315 becomes (2024 - 1990) * 10000 + 315 = 340315, which is what DayOf gives for a bar
    // stamped 3403150931.
    const uint32_t wanted = static_cast<uint32_t>((date / 10000 - 1990) * 10000 + date % 10000);
    const bool present = std::any_of(file.begin(), file.end(), [&](const KLineRecord& b) { return DayOf(b) == wanted; });
    // The fallback takes the last record as the newest, so it relies on the file being in time
    // order.
    const uint32_t day = present ? wanted : DayOf(file.back());
    std::vector<KLineRecord> bars;
    std::copy_if(file.begin(), file.end(), std::back_inserter(bars), [&](const KLineRecord& b) { return DayOf(b) == day; });
    return bars;
}

int QuoteReplay::Load()
{
    m_stocks.clear();
    m_minutes = 0;
    m_minute = -1;
    CPtrArray markets;
    for (int cls = 0; cls <= 0xF000; cls += 0x1000)
        CollectMarkets(static_cast<uint16_t>(cls), &markets);
    for (void* m : markets) {
        auto* market = static_cast<CMarketData*>(m);
        CPtrArray* list = market->GetStockArray();
        for (INT_PTR i = 0; list && i < list->GetSize(); ++i) {
            const auto* info = static_cast<const CStockInfo*>(list->GetAt(i));
            // StepTo sizes each record by the market's block size, so a market type without one
            // cannot be replayed.
            if (!info || GetMarketBlockSize(info->m_code.m_wMarket) == 0)
                continue;
            Stock stock;
            stock.code = info->m_code;
            stock.previousClose = info->m_nRefPrice;
            stock.bars = BarsOfDay(ReadOneMinuteFile(info->m_code), market->m_nTradeDate);
            if (stock.bars.empty())
                continue;
            m_minutes = std::max(m_minutes, static_cast<int>(stock.bars.size()));
            m_stocks.push_back(std::move(stock));
        }
    }
    return static_cast<int>(m_stocks.size());
}

std::vector<std::vector<uint8_t>> QuoteReplay::StepTo(int minute)
{
    m_records.clear();
    if (m_minutes == 0)
        return {};
    // With 240 minutes, -5 becomes 0 and 300 becomes 239.
    m_minute = std::clamp(minute, 0, m_minutes - 1);
    for (const Stock& stock : m_stocks) {
        // Minute 0 takes one bar. At minute 230 a stock with only 200 bars still takes 200, which
        // keeps the index inside its own day.
        const int taken = std::min(m_minute + 1, static_cast<int>(stock.bars.size()));
        const QuoteImage image = BuildQuoteImage(stock.code, stock.bars.data(), taken, stock.previousClose);
        const std::vector<uint8_t> minutes = BuildMinuteRecords(stock.code, stock.bars.data(), taken, stock.previousClose);
        WriteIntradayBlock(&stock.code, image.block, image.common, nullptr, 0, minutes.data(), taken);

        const int blockSize = GetMarketBlockSize(stock.code.m_wMarket);
        // The code fills bytes 0 to 7, the common part starts at 8 and the market block at 192.
        // The zero fill covers the gap between the last two.
        Record record{stock.code, std::vector<uint8_t>(kRecordHead + static_cast<size_t>(blockSize), 0)};
        std::memcpy(record.bytes.data(), &stock.code, sizeof(StockCode));
        std::memcpy(record.bytes.data() + 8, image.common, sizeof(image.common));
        std::memcpy(record.bytes.data() + kRecordHead, image.block, static_cast<size_t>(blockSize));
        m_records.push_back(std::move(record));
    }
    return Pushes(nullptr);
}

bool QuoteReplay::DayBarSoFar(const StockCode& code, KLineRecord* bar) const
{
    if (m_minute < 0 || !bar)
        return false;
    // The whole code is compared, market type included, so equal characters in another market do
    // not match.
    const auto stock = std::find_if(m_stocks.begin(), m_stocks.end(), [&](const Stock& s) {
        return std::memcmp(&s.code, &code, sizeof(StockCode)) == 0;
    });
    if (stock == m_stocks.end() || stock->bars.empty())
        return false;
    const int taken = std::min(m_minute + 1, static_cast<int>(stock->bars.size()));
    const KLineRecord& first = stock->bars.front();
    const KLineRecord& last = stock->bars[static_cast<size_t>(taken - 1)];
    KLineRecord day{};
    const uint32_t packed = first.MinuteTime();
    // For 3403150931 the year is 1990 + 34 and the rest, 3150931 / 10000, is 315, which gives
    // 20240315.
    day.m_nDate = static_cast<int32_t>((1990 + packed / 100000000) * 10000 + packed % 100000000 / 10000);
    day.m_nOpen = first.m_nOpen;
    day.m_nHigh = first.m_nHigh;
    day.m_nLow = first.m_nLow;
    day.m_nClose = last.m_nClose;
    // The sums run in 64 bits because a day's total can pass the 32-bit fields, where it is then
    // held at INT32_MAX.
    int64_t volume = 0;
    int64_t amount = 0;
    for (int i = 0; i < taken; ++i) {
        const KLineRecord& m = stock->bars[static_cast<size_t>(i)];
        day.m_nHigh = std::max(day.m_nHigh, m.m_nHigh);
        day.m_nLow = std::min(day.m_nLow, m.m_nLow);
        volume += m.m_nVolume;
        amount += m.m_nAmount;
    }
    day.m_nVolume = static_cast<int32_t>(std::min<int64_t>(volume, INT32_MAX));
    day.m_nAmount = static_cast<int32_t>(std::min<int64_t>(amount, INT32_MAX));
    *bar = day;
    return true;
}

std::vector<std::vector<uint8_t>> QuoteReplay::Pushes(const std::function<bool(const StockCode&)>& wanted,
                                                      uint16_t type) const
{
    std::vector<std::vector<uint8_t>> pushes;
    std::vector<uint8_t> packet;
    int32_t records = 0;
    // Closes the open packet: its record count is known only now. Clearing after the move makes
    // the loop start a new header; 450 wanted records give packets of 200, 200 and 50.
    auto finish = [&] {
        if (records == 0)
            return;
        std::memcpy(packet.data() + 16, &records, 4);
        pushes.push_back(std::move(packet));
        packet.clear();
        records = 0;
    };
    for (const Record& record : m_records) {
        if (wanted && !wanted(record.code))
            continue;
        if (packet.empty()) {
            packet.assign(20, 0);
            std::memcpy(packet.data(), &type, 2);
        }
        packet.insert(packet.end(), record.bytes.begin(), record.bytes.end());
        if (++records == kRecordsPerPush)
            finish();
    }
    finish();
    return pushes;
}

}  // namespace loopback
