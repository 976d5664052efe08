/*
 * Merges an ex-rights answer into the table in two passes: ReadStocks copies everything into local
 * lists, and only a complete read lets the events reach the table through PutEvent. Afterwards the
 * update date is stored and the file call that saves the table is made. An answer with no stock
 * blocks is valid and yields 0.
 */
#include "frames/ExRightsRecordsAnswer.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/DateValues.h"
#include "core/ExRightsTable.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "core/StockCode.h"
#include "platform/base/CString.h"
#include "platform/window/WinApp.h"

namespace {

struct StockEvents {
    StockCode code{};
    std::vector<ExRightsFileEvent> events;
};

// The logged line number is always the one in here, so the reason text is what tells the cases
// apart.
void LogDrop(const char* reason, int length)
{
    CString line;
    line.Format("除权数据应答被丢弃 (%s), 长度 %d", reason, length);
    WriteErrorLog(MODULE_PROGRAM, "ExRightsRecordsAnswer", __LINE__, line);
}

// The whole answer read before anything changes; false when a list is cut.
bool ReadStocks(const uint8_t* answer, int length, std::vector<StockEvents>& out)
{
    int at = EXRIGHTS_ANSWER_BODY;
    // Fewer bytes than a stock block after the last list are padding.
    while (length - at >= static_cast<int>(sizeof(ExRightsFileStock))) {
        // Copied out because the bytes may not be aligned; the structure sizes must match the
        // layout of the answer. One stock with one event takes 16 + 20 + 4 bytes: read from 20,
        // the offset goes to 36, 56 and 60.
        ExRightsFileStock block;
        std::memcpy(&block, answer + at, sizeof block);
        at += sizeof block;
        StockEvents stock;
        std::memcpy(stock.code.m_szCode, block.m_szCode, sizeof block.m_szCode);
        for (;;) {
            if (length - at < 4)
                return false;
            int32_t mark = 0;
            // Only a look ahead: the offset stays, so if this is not the end mark the same four
            // bytes are read again as the start of an event.
            std::memcpy(&mark, answer + at, 4);
            if (mark == EXRIGHTS_END_MARK) {
                at += 4;
                break;
            }
            if (length - at < static_cast<int>(sizeof(ExRightsFileEvent)))
                return false;
            ExRightsFileEvent event;
            std::memcpy(&event, answer + at, sizeof event);
            at += sizeof event;
            stock.events.push_back(event);
        }
        out.push_back(std::move(stock));
    }
    return true;
}

// Replaces the list's event of the same date, else appends.
void PutEvent(CPtrArray& list, const ExRightsEvent& event)
{
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        auto* held = static_cast<ExRightsEvent*>(list[i]);
        // Overwritten in place, so the pointer in the list stays valid.
        if (held->m_nDate == event.m_nDate) {
            *held = event;
            return;
        }
    }
    list.Add(std::make_unique<ExRightsEvent>(event).release());  // owned by the table
}

}  // namespace

int ApplyExRightsRecordsAnswer(const uint8_t* answer, int length)
{
    if (!answer || length < EXRIGHTS_ANSWER_BODY) {
        LogDrop("too short", length);
        return -1;
    }
    std::vector<StockEvents> stocks;
    if (!ReadStocks(answer, length, stocks)) {
        LogDrop("a list runs past the bytes received", length);
        return -1;
    }
    int taken = 0;
    for (const StockEvents& stock : stocks) {
        // Stocks with an empty code or no list are skipped with their events, which are not
        // counted.
        if (stock.code.m_szCode[0] == 0)
            continue;
        CPtrArray* list = GetExRightsListPtr(&stock.code);
        if (!list)
            continue;  // no table
        for (const ExRightsFileEvent& in : stock.events) {
            // The time becomes a YYYYMMDD date first, as PutEvent matches by that number.
            PutEvent(*list, MakeExRightsEvent(TimeToYYYYMMDD(in.m_dwTime), in.m_fBonus, in.m_fRights, in.m_fPrice,
                                              in.m_fDividend));
            ++taken;
        }
    }
    CWinApp* app = AfxGetApp();
    // Written even when no event was taken, but only if both the application and the market data
    // exist.
    if (const CMarketData* shanghai = GetMarketInfo(0x1100); app && shanghai)
        app->WriteProfileInt("LastUpdated", "exright.dat", shanghai->m_nTradeDate);
    // The standard path saves the table.
    LoadExRightsFile(GetExRightsFilePath());
    return taken;
}
