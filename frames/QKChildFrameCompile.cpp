// The formula library's requests to the program ("Compile Data"): the host
// links, stock and price lookups, bars from the local data store, finance
// and ex-rights records, the watched-stock requests and the level-2 code
// index. The library owns no market data; every answer comes from here.

#include <cstring>
#include <map>
#include <string>

#include "comm/local/LocalCommHandler.h"
#include "comm/local/QKDisk.h"
#include "core/ExRightsTable.h"
#include "core/FinanceTable.h"
#include "core/FolderTable.h"
#include "core/KLineRecord.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/HostLinks.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/HostLink.h"
#include "frames/AnswerReceiver.h"
#include "frames/FormulaHost.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "frames/RequestSender.h"
#include "platform/base/File.h"

namespace {

// Codes of the library's requests answered here (the data codes are the
// engine's own COMPILE_DATA_*).
enum : WPARAM {
    kCodeStockOfText = 19,
    kCodeRequester = 22,
    kCodeAlarmManager = 28,
    kCodeStopAlarmSound = 29,
    kCodeCurrentStocks = 32,
    kCodeBlockListener = 34,
    kCodeWatchedRequests = 43,
    kCodeWatchedRequests2 = 44,
    kCodeWatchedRequestsMulti = 45,
    kCodeWatchedRequests3 = 47,
    kCodePriceUnitOfType = 68,
    kCodeCurrentStock = 71,
    kCodeLoadCodeList = 81,
    kCodeFeedPeriod = 100,
};

// What the host keeps between requests, one set for the program.
struct HostState {
    CWnd* requester = nullptr;
    CWnd* alarmManager = nullptr;
    CWnd* blockListener = nullptr;
    int alarmSound = 0;
};

HostState& Host()
{
    static HostState state;
    return state;
}

CStockInfo* StockOfText(LPARAM data, BOOL create)
{
    const char* text = reinterpret_cast<const char*>(data);
    return text ? FindStock(text, 0, 1, create) : nullptr;
}

// The bars of a library request, read from the local data store; the list
// stays valid until the next request.
LRESULT DayBarsOf(const OneStockRequest* request)
{
    static HostBarList answer{};
    CQKDisk* disk = CLocalCommHandler::FindConnection(GetProgramRequestSender()->GetLocalConnection());
    if (!request || !disk)
        return 0;
    CStockInfo* stock = FindStockByCode(&request->stock, FALSE);
    KLineBuffer* bars = stock ? disk->LoadStockDayData(stock) : nullptr;
    if (!bars || bars->m_nCount <= 0)
        return 0;
    answer = {bars->m_pRecords, bars->m_nCount};
    return reinterpret_cast<LRESULT>(&answer);
}

LRESULT ExRightsOf(const StockCode* code)
{
    static std::vector<void*> events;
    static HostPointerList answer{};
    CPtrArray* list = code ? GetExRightsListPtr(code) : nullptr;
    if (!list)
        return 0;
    events.assign(list->GetData(), list->GetData() + list->GetSize());
    answer = {events.data(), static_cast<int32_t>(events.size())};
    return reinterpret_cast<LRESULT>(&answer);
}

}  // namespace

LRESULT CQKChildFrame::OnCompileData(WPARAM code, LPARAM data)
{
    switch (code) {
    case COMPILE_DATA_GET_HOST_LINKS:
        return reinterpret_cast<LRESULT>(&GetPublicData()->GetHostLinks());
    case 3:
    case 20:
    case 35:
    case 38:
    case 48:
        return 0;
    case 39:
        return 1;
    case 69:
        return 2;
    case kCodeStockOfText:
        return reinterpret_cast<LRESULT>(StockOfText(data, TRUE));
    case kCodeRequester:
        Host().requester = reinterpret_cast<CWnd*>(data);
        return 0;
    case kCodeAlarmManager:
        if (data)
            Host().alarmManager = reinterpret_cast<CWnd*>(data);
        return 0;
    case kCodeStopAlarmSound:
        Host().alarmSound = 0;
        return 0;
    case kCodeBlockListener:
        if (data)
            Host().blockListener = reinterpret_cast<CWnd*>(data);
        return 0;
    case kCodeCurrentStocks: {
        CQKBaseView* page = GetActiveBaseView();
        if (!page)
            return 0;
        CPtrArray stocks;
        const int count = page->AppendCurStock(&stocks);
        if (count != 0 && data && data != -1)
            reinterpret_cast<CWnd*>(data)->SendMessage(RWM_COMPILE_DATA, 0, reinterpret_cast<LPARAM>(&stocks));
        return count;
    }
    case kCodeWatchedRequestsMulti:
        if (!IsMultiViewFrame())
            return 0;
        [[fallthrough]];
    case kCodeWatchedRequests:
    case kCodeWatchedRequests2:
    case kCodeWatchedRequests3: {
        CPtrArray requests;
        CWordArray lengths;
        GatherAlarmStockRequests(&requests, &lengths);
        SendDataRequests(0, &requests, &lengths, nullptr, REQUEST_NOW | REQUEST_NO_REGISTER);
        return code == kCodeWatchedRequestsMulti ? 0 : 1;
    }
    case kCodePriceUnitOfType:
        return data ? GetPriceUnit(reinterpret_cast<const StockCode*>(data)->m_wMarket) : 0;
    case kCodeCurrentStock: {
        CQKBaseView* page = GetActiveBaseView();
        return page ? reinterpret_cast<LRESULT>(page->GetCurStockInfo(0)) : 0;
    }
    case kCodeLoadCodeList: {
        const BOOL loaded = LoadLevel2CodeList();
        Answers().SetLevel2Slots(GetLevel2CodeIndex());
        return loaded;
    }
    case kCodeFeedPeriod:
        SetHostCode(static_cast<int>(data));
        return 0;
    case COMPILE_DATA_STOCK_BY_CODE:
        return reinterpret_cast<LRESULT>(StockOfText(data, TRUE));
    case COMPILE_DATA_PRICE_UNIT:
        return data ? GetStockPriceUnit(reinterpret_cast<const StockCode*>(data)) : 0;
    case COMPILE_DATA_DECIMALS:
        return data ? static_cast<LRESULT>(GetPriceDecimals(reinterpret_cast<const StockCode*>(data))) : 0;
    case COMPILE_DATA_BARS:
        return DayBarsOf(reinterpret_cast<const OneStockRequest*>(data));
    case COMPILE_DATA_FINANCE:
        return data ? reinterpret_cast<LRESULT>(FindFinanceRecord(reinterpret_cast<const StockCode*>(data))) : 0;
    case COMPILE_DATA_INT_LIST:
        return ExRightsOf(reinterpret_cast<const StockCode*>(data));
    case COMPILE_DATA_CODE_INFO:
        return data ? reinterpret_cast<LRESULT>(FindStockOrDefault(reinterpret_cast<const StockCode*>(data), FALSE))
                    : 0;
    default:
        return 0;
    }
}
