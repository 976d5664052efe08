/*
 * Copies the finance records of an answer into the table, replacing a known stock's record and
 * adding one for a new stock, then stores the update date and makes the file call that saves the
 * table.
 */
#include "frames/FinanceRecordsAnswer.h"

#include <cstring>

#include "core/FinanceTable.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "core/StockCode.h"
#include "platform/base/CString.h"
#include "platform/window/WinApp.h"

namespace {

void LogDrop(const char* reason, int length)
{
    CString line;
    line.Format("财务数据应答被丢弃 (%s), 长度 %d", reason, length);
    WriteErrorLog(MODULE_PROGRAM, "FinanceRecordsAnswer", __LINE__, line);
}

}  // namespace

int ApplyFinanceRecordsAnswer(const uint8_t* answer, int length)
{
    if (!answer || length < FINANCE_ANSWER_ITEMS) {
        LogDrop("too short", length);
        return -1;
    }
    // The limit below is a whole-number division, so a last item received only in part makes the
    // count too large and the whole answer is dropped.
    int16_t count = 0;
    std::memcpy(&count, answer + FINANCE_ANSWER_COUNT, sizeof count);
    // Checked before anything changes, so a hostile count leaves the table whole.
    if (count < 0 || count > (length - FINANCE_ANSWER_ITEMS) / FINANCE_ANSWER_ITEM_SIZE) {
        LogDrop("count past the bytes received", length);
        return -1;
    }
    int taken = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* item = answer + FINANCE_ANSWER_ITEMS + i * FINANCE_ANSWER_ITEM_SIZE;
        StockCode code{};
        std::memcpy(&code, item, sizeof code);
        FinanceRecord record{};
        std::memcpy(&record, item + sizeof code, sizeof record);
        if (FinanceRecord* held = FindFinanceRecord(&code)) {
            *held = record;
            ++taken;
            continue;
        }
        // The code may fill its field without a closing zero, so the length is bounded by the
        // field size.
        const CString codeText(code.m_szCode, static_cast<int>(strnlen(code.m_szCode, sizeof code.m_szCode)));
        // An item with an empty code, or one the table does not accept, is left out of the result
        // without stopping the rest.
        if (!codeText.IsEmpty() && AddFinanceRecord(codeText, record))
            ++taken;
    }
    CWinApp* app = AfxGetApp();
    // The date is skipped when the application or the market data is absent; the table is saved
    // regardless.
    if (const CMarketData* shanghai = GetMarketInfo(0x1100); app && shanghai)
        app->WriteProfileInt("LastUpdated", "curfinance.fin", shanghai->m_nTradeDate);
    // The standard path saves the table.
    LoadFinanceFile(GetFinanceFilePath());
    return taken;
}
