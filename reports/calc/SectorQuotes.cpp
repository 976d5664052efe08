/*
 * Encodes the quote request for the stocks of the sector table and decodes the answer back into
 * that table. The distinct member codes are gathered first, packed behind a fixed header, and the
 * caller sends the packet. The answer is checked for type and length before the table is touched,
 * then its items are stored one by one while a text log is built alongside.
 */
#include "reports/calc/SectorQuotes.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>

#include "core/FolderTable.h"
#include "core/RecordHelpers.h"
#include "core/RunLog.h"
#include "platform/base/FileReplace.h"
#include "reports/calc/BlockStatTable.h"

namespace {

constexpr size_t kHeader = 32;
constexpr size_t kItemsAt = 28;
constexpr uint16_t kCodeListSelector = 0x0800;

// Copies bytes, so the offset needs no alignment; the caller must keep it within the buffer, as
// nothing is checked here.
template <typename T>
void PutAt(std::vector<uint8_t>& bytes, size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

template <typename T>
T FieldAt(const uint8_t* bytes, size_t at)
{
    T value{};
    std::memcpy(&value, bytes + at, sizeof(T));
    return value;
}

}  // namespace

// The word at 16 counts the 8-byte units after the first 20 bytes. Three codes make 32 + 24 + 4 =
// 60 bytes, leaving 40, or 5 units, which is n + 2. The limit of 0xFFFD codes keeps that sum
// within 16 bits. The code copy relies on a StockCode being 8 bytes.
std::vector<uint8_t> BuildSectorQuoteRequest(const std::vector<StockCode>& codes, uint8_t serial, uint32_t owner)
{
    // The count rides in 16 bits, and the body length in 8-byte units too.
    if (codes.empty() || codes.size() > 0xFFFD)
        return {};
    const size_t n = codes.size();
    std::vector<uint8_t> packet(kHeader + 8 * n + 4, 0);
    PutAt<uint16_t>(packet, 0, kSectorQuoteType);
    packet[2] = serial;
    PutAt<uint32_t>(packet, 4, owner);
    std::memcpy(packet.data() + 8, &codes.front(), sizeof(StockCode));
    PutAt<uint16_t>(packet, 16, static_cast<uint16_t>(n + 2));
    PutAt<uint32_t>(packet, 20, kSectorQuoteFields);
    PutAt<uint16_t>(packet, 28, kCodeListSelector);
    PutAt<uint16_t>(packet, 30, static_cast<uint16_t>(n));
    std::memcpy(packet.data() + kHeader, codes.data(), 8 * n);
    return packet;
}

std::vector<StockCode> ExclusiveBlockStocks(const CBlockStatTable& table)
{
    std::vector<StockCode> codes;
    std::set<std::string> seen;
    for (const CBlockStatTable::Block& block : table.TakeView().blocks)
        for (const auto& member : block.members) {
            if (!member)
                continue;
            // Codes are compared by their raw bytes, and the first occurrence fixes the position.
            if (seen.insert(std::string(reinterpret_cast<const char*>(&*member), sizeof(StockCode))).second)
                codes.push_back(*member);
        }
    return codes;
}

int CopySectorAnswer(const uint8_t* answer, int length, CBlockStatTable& table, const std::string& logPath)
{
    if (!answer || length < static_cast<int>(kItemsAt) || FieldAt<uint16_t>(answer, 0) != kSectorQuoteType)
        return -1;
    const uint32_t bytes = FieldAt<uint32_t>(answer, 24);
    const size_t n = bytes / kSectorQuoteItem;
    // Comparing item counts rather than byte totals cannot overflow. A 76-byte answer has room for
    // (76 - 28) / 24 = 2 items, so one declaring 72 bytes, or 3 items, is refused.
    if (n > (static_cast<size_t>(length) - kItemsAt) / kSectorQuoteItem) {
        WriteErrorLog("SectorReport", "GridBlockReport", __LINE__, "CGridBlockReport::CopyNowData() -- answer shorter than its items");
        return -1;
    }
    // Cleared only after the checks have passed. An answer with zero items is valid: it empties
    // the quotes and returns 0.
    table.ClearQuotes();
    std::string log;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* item = answer + kItemsAt + kSectorQuoteItem * i;
        SnapshotQuote quote{};
        std::memcpy(&quote.stock, item, sizeof(StockCode));
        quote.basePrice = FieldAt<int32_t>(item, 8);
        quote.lastPrice = FieldAt<int32_t>(item, 12);
        quote.volume = FieldAt<uint32_t>(item, 16);
        quote.amount = FieldAt<float>(item, 20);
        table.StoreQuote(quote);
        char line[160];
        std::snprintf(line, sizeof line, "代码:%s \t最新价: %d \t开盘价: %d \t金额: %.3f \t总手: %d\r\n",
                      GetCodeString(&quote.stock).GetString(), quote.lastPrice, quote.basePrice,
                      static_cast<double>(quote.amount), static_cast<int>(quote.volume));
        log += line;
    }
    // A failed log write is only reported; the quotes are already stored and the result stays the
    // same.
    if (!logPath.empty() && !ReplaceFileContent(logPath.c_str(), log.data(), log.size()))
        WriteErrorLog("SectorReport", "GridBlockReport", 530, "打开热门板块行情日志文件错误");
    return static_cast<int>(n);
}

std::string SectorQuoteLogPath()
{
    return std::string(GetFolderPath(FOLDER_SETTING).GetString()) + "TextHq.dat";
}
