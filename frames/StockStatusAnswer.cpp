/*
 * Writes the reference price and five-day volume of a pushed answer straight into the stock
 * records of the market tables. The header and item count are checked first, so a refused answer
 * leaves the tables untouched. Items are then copied out field by field and matched to a stock by
 * code.
 */
#include "frames/StockStatusAnswer.h"

#include <cstring>

#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "core/StockCode.h"
#include "core/StockInfo.h"
#include "platform/base/CString.h"

namespace {

constexpr int kItemCode = 16;
constexpr int kItemRefPrice = 24;
constexpr int kItemVolume = 28;

void LogDrop(int length)
{
    CString line;
    line.Format("股票状态应答被丢弃 (count past the bytes received), 长度 %d", length);
    WriteErrorLog(MODULE_PROGRAM, "StockStatusAnswer", __LINE__, line);
}

}  // namespace

int ApplyStockStatusAnswer(const uint8_t* answer, int length)
{
    if (!answer || length < STOCK_STATUS_ITEMS) {
        LogDrop(length);
        return -1;
    }
    int16_t count = 0;
    std::memcpy(&count, answer + STOCK_STATUS_COUNT, sizeof count);
    // Dividing the room left avoids overflow and drops a partial item: 84 bytes allow (84 - 20) /
    // 32 = 2 items, 83 allow 1.
    if (count < 0 || count > (length - STOCK_STATUS_ITEMS) / STOCK_STATUS_ITEM_SIZE) {
        LogDrop(length);
        return -1;
    }
    int changed = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* item = answer + STOCK_STATUS_ITEMS + i * STOCK_STATUS_ITEM_SIZE;
        StockCode code{};
        int32_t refPrice = 0;
        int32_t volume = 0;
        std::memcpy(&code, item + kItemCode, sizeof code);
        std::memcpy(&refPrice, item + kItemRefPrice, 4);
        std::memcpy(&volume, item + kItemVolume, 4);
        CStockInfo* stock = FindStockByCode(&code, FALSE);
        // Codes the tables do not hold are skipped, not refused.
        if (!stock || stock->m_nRefPrice == refPrice || stock->m_nAvgVolume5 == volume)
            continue;
        stock->m_nRefPrice = refPrice;
        stock->m_nAvgVolume5 = volume;
        ++changed;
    }
    return changed;
}
