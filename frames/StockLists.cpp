/*
 * Resolves a page record to the stocks it stands for. FindStocks chooses by the record's parameter
 * bits between a combined list, a block and a plain sub-market, and fills the caller's list with
 * pointers to stocks that the market tables hold. It calls itself for each sub-market a record
 * names, then looks up the record's own stock once over the whole list. The other functions step
 * to a neighbouring stock and collect the market types that have a date.
 */
#include "frames/StockLists.h"

#include "core/BlockFiles.h"
#include "core/MarketTable.h"
#include "core/QuoteUtilities.h"
#include "core/RecordHelpers.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/QKBase.h"
#include "draw/base/RequestGrouping.h"

namespace {

constexpr int kMaxSubLists = 12;

// Appends the stocks of one sub-market; returns how many were appended.
int AppendSubMarket(uint16_t type, CPtrArray* list)
{
    CMarketData* market = GetMarketInfoByType(type);
    if (!market)
        return 0;
    const int first = GetSubMarketStart(type);
    const int n = GetSubMarketCount(type);
    int appended = 0;
    for (int i = first; i < first + n; ++i) {
        // The sub-market's range is checked against the market's size at each index, so a range
        // reaching past the loaded stocks adds just those that exist.
        if (i < 0 || i >= market->GetMarketStockCount())
            continue;
        if (CStockInfo* stock = market->GetMarketStock(i)) {
            list->Add(stock);
            ++appended;
        }
    }
    return appended;
}

// A list record carries the list's market type (0x1141 for all shares)
// with the current stock's code, so the code is matched within the class.
bool IsRecordStock(const CStockInfo* stock, const StockCode& code)
{
    if (IsSameStock(&stock->m_code, &code))
        return true;
    // The top four bits are the class: a record with 0x1141 matches a stock of 0x1101 when the
    // codes agree, as both are in class 0x1000.
    return (stock->m_code.m_wMarket & 0xF000) == (code.m_wMarket & 0xF000) &&
           stock->GetCode().CompareNoCase(GetCodeString(&code)) == 0;
}

void SetPosition(const PageStockRecord* record, const CPtrArray* list, int* position)
{
    // A position other than -1 counts as already settled. When no stock matches, it stays -1.
    if (!position || *position != -1)
        return;
    for (INT_PTR i = 0; i < list->GetSize(); ++i) {
        auto* stock = static_cast<CStockInfo*>(list->GetAt(i));
        if (stock && IsRecordStock(stock, record->m_code)) {
            *position = static_cast<int>(i) + 1;
            return;
        }
    }
}

} // namespace

CStockInfo* FindStocks(const PageStockRecord* record, int* count, CPtrArray* list, int* position)
{
    int ignored = 0;
    if (!count)
        count = &ignored;
    *count = 0;
    if (!record)
        return nullptr;
    const uint16_t type = record->m_code.m_wMarket;
    if (IsFilteredMarketType(type)) {
        SendStockSearchRequest(&record->m_code, 0);
        return nullptr;
    }

    // Only bits 8 to 11 decide: 0x8100, 320 (0x140) and 330 (0x14A) all land in case 0x100,
    // whatever the other bits hold.
    switch (record->m_nParam & 0xF00) {
    case 0x100: {
        // A list names its sub-markets or a combined type; a plain
        // sub-market type (the market lists, 0x8100) lists that sub-market.
        const bool combined = (type & 0xF000) == 0x1000 && (type & 0x40);
        // Leaving the switch here leads to the plain sub-market code below it.
        if (record->m_values[0] <= 0 && !combined)
            break;
        if (!list)
            return nullptr;
        if (record->m_values[0] > 0) {
            // The first value of zero or less ends the list of sub-markets, of which at most
            // twelve are read. NULL is passed for the position because it must count over the
            // whole list, not one part.
            for (int i = 0; i < kMaxSubLists && record->m_values[i] > 0; ++i) {
                PageStockRecord sub;
                sub.m_code.m_wMarket = static_cast<uint16_t>(record->m_values[i]);
                int subCount = 0;
                FindStocks(&sub, &subCount, list, nullptr);
            }
        } else {
            // The low digit picks the same sub-market in both groups: 0x1142 gives 0x1102 and
            // 0x1202. 0x1141 gives 0x1101 and 0x1201, with 0x1206 added.
            const uint16_t low = type & 0xF;
            AppendSubMarket(static_cast<uint16_t>(0x1100 + low), list);
            AppendSubMarket(static_cast<uint16_t>(0x1200 + low), list);
            if (type == 0x1141)
                AppendSubMarket(0x1206, list);
        }
        *count = static_cast<int>(list->GetSize());
        SetPosition(record, list, position);
        return nullptr;
    }
    case 0x200:
    case 0x300: {
        // Takes the stocks when the caller wants only their number.
        CPtrArray found;
        *count = LoadBlockStocks(list ? list : &found, record->m_szName);
        return nullptr;
    }
    case 0x700:
        return nullptr;
    default:
        break;
    }

    if (type == 0xFFFF)
        return nullptr;
    CMarketData* market = GetMarketInfoByType(type);
    if (!market)
        return nullptr;
    // With a list the count is what was really appended, which can be less than the sub-market's
    // own count used below.
    if (list) {
        *count = AppendSubMarket(type, list);
        SetPosition(record, list, position);
        return nullptr;
    }
    *count = GetSubMarketCount(type);
    if (*count > 0)
        return market->GetMarketStock(GetSubMarketStart(type));
    return nullptr;
}

CStockInfo* NextStock(const char* code, uint16_t market) { return NextStockInSubMarket(code, market, FIND_BY_CODE); }

CStockInfo* PrevStock(const char* code, uint16_t market) { return PrevStockInSubMarket(code, market, FIND_BY_CODE); }

int ListMarketTypesWithStocks(std::vector<int>& types)
{
    CPtrArray markets;
    // The counter is an int because a 16-bit one would wrap from 0xF000 to 0 and the loop would
    // not end.
    for (int marketClass = 0; marketClass <= 0xF000; marketClass += 0x1000)
        CollectMarkets(static_cast<uint16_t>(marketClass), &markets);
    for (INT_PTR i = 0; i < markets.GetSize(); ++i) {
        auto* market = static_cast<CMarketData*>(markets.GetAt(i));
        if (!market || market->m_wMarketType == 0x1400 || market->m_wMarketType == 0xF000)
            continue;
        // Types are added behind whatever the array already holds, and the returned size includes
        // those.
        if (market->m_nTradeDate != 0)
            types.push_back(market->m_wMarketType);
    }
    return static_cast<int>(types.size());
}
