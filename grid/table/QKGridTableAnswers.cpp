// The answer side of the report table beyond the quotes: the routing of one
// answer by its type, the statistics records (0x0509) and the money-flow
// lists (0x0B07, 0x0B0C).

#include <algorithm>
#include <cstring>

#include "comm/Packet.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/PacketFields.h"
#include "grid/table/QKGridTable.h"

namespace {

// Item size of a statistics record kind; 0 for a kind the table ignores.
size_t StatisticsItemSize(uint16_t kind)
{
    switch (kind) {
    case 100: return 20;
    case 101: return 18;
    case 102: return sizeof(StockCode);
    case 106:
    case 107: return 56;
    case 108: return 44;
    default: return 0;
    }
}

StockCode CodeAt(const uint8_t* item)
{
    StockCode code;
    std::memcpy(&code, item, sizeof code);
    return code;
}

}  // namespace

int CQKGridTable::DispatchAnswer(const uint8_t* packet, size_t length, uint32_t ownerKey)
{
    if (!packet || length < 20 || !IsAnswerForCurrentRequest(packet, static_cast<int>(length)))
        return 0;
    const uint16_t type = ReadU16(packet);
    switch (type) {
    case 0x0A01:
        OnAnswerRealtime(packet, length);
        return 1;
    case 0x0B07:
    case 0x0B0C:
        // Anyone's money flow fills the rows of its stocks.
        OnAnswerMoneyFlow(packet, length);
        return 1;
    default:
        break;
    }
    if (ReadU32At(packet + 4) != ownerKey)
        return 0;
    switch (type) {
    case 0x0201: OnAnswerQuotes(packet, length); return 1;
    case 0x0203: OnAnswerSortedPage(packet, length); return 1;
    case 0x0509: OnAnswerRecords(packet, length); return 1;
    default: return 0;
    }
}

int CQKGridTable::OnAnswerRecords(const uint8_t* packet, size_t length)
{
    constexpr size_t kItemsAt = 24;
    if (!packet || length < kItemsAt)
        return 0;
    const uint16_t kind = ReadU16(packet + 16);
    const int32_t count = ReadI32(packet + 20);
    const size_t size = StatisticsItemSize(kind);
    if (count <= 0 || size == 0)
        return 0;
    // Never past the answer's end, whatever its count claims.
    const size_t items = std::min<size_t>(static_cast<size_t>(count), (length - kItemsAt) / size);
    int filled = 0;
    if (kind == 102) {
        // A list of codes: the rows' records in the answer's order.
        for (size_t i = 0; i < items && i < m_records.size(); ++i) {
            const StockCode code = CodeAt(packet + kItemsAt + i * size);
            if (const CStockInfo* stock = FindStockByCode(&code, FALSE)) {
                m_records[i] = stock;
                ++filled;
            }
        }
        m_recordsFromList = true;
        m_rowOfRecord.clear();
        FillRecordRows(0, static_cast<int>(std::min(items, m_records.size())));
    } else {
        for (size_t i = 0; i < items; ++i) {
            const uint8_t* item = packet + kItemsAt + i * size;
            int row = -1;
            if (FindVisibleRowByCode(CodeAt(item), &row))
                filled += FillRowByKind(*this, row, kind, item, 0x18) > 0 ? 1 : 0;
        }
    }
    AutoSizeAllColumns();
    InvalidateGrid();
    return filled;
}

int CQKGridTable::OnAnswerMoneyFlow(const uint8_t* packet, size_t length)
{
    constexpr size_t kItemsAt = 20;
    if (!packet || length < kItemsAt)
        return 0;
    const int32_t count = ReadI32(packet + 16);
    if (count <= 0)
        return 0;
    const size_t items =
        std::min<size_t>(static_cast<size_t>(count), (length - kItemsAt) / static_cast<size_t>(kMoneyFlowItemSize));
    int filled = 0;
    for (size_t i = 0; i < items; ++i) {
        const uint8_t* item = packet + kItemsAt + i * kMoneyFlowItemSize;
        int row = -1;
        if (!FindVisibleRowByCode(CodeAt(item), &row))
            continue;
        if (row >= GetRowCount())
            break;
        filled += FillMoneyFlowRow(*this, row, item, 0x18) > 0 ? 1 : 0;
    }
    AutoSizeAllColumns();
    InvalidateGrid();
    return filled;
}
