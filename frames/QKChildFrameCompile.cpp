// The formula library's requests to the program ("Compile Data"): the host
// links, stock and price lookups, bars from the local data store, finance
// and ex-rights records, the watched-stock requests and the level-2 code
// index. The library owns no market data; every answer comes from here.

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "comm/local/LocalCommHandler.h"
#include "comm/local/MarketIntradayFile.h"
#include "comm/local/QKDisk.h"
#include "comm/local/StockDataFile.h"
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
#include "formula/engine/ConditionRecords.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/HostLink.h"
#include "comm/CommChannel.h"
#include "comm/CommDataManager.h"
#include "frames/AlarmFeed.h"
#include "frames/AnswerReceiver.h"
#include "frames/BlockTree.h"
#include "frames/CalcHost.h"
#include "formula/engine/SharedRecords.h"
#include "frames/FormulaHost.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "frames/RequestSender.h"
#include "frames/FrameCommandActions.h"
#include "frames/ServerSession.h"
#include "platform/base/File.h"
#include "platform/base/Time.h"
#include "platform/frame/Frame.h"
#include "platform/gdi/Sound.h"

namespace {

// Codes of the library's requests answered here (the data codes are the
// engine's own COMPILE_DATA_*).
enum : WPARAM {
    kCodeBlockTree = 10,
    kCodeStartStatistics = 11,
    kCodeEndBlockAnalysis = 12,
    kCodeStatisticsProgress = 13,
    kCodeStatisticsWindow = 14,
    kCodeBlockStockDone = 15,
    kCodeStockOfText = 19,
    kCodeRequester = 22,
    kCodeBlockFiles = 24,
    kCodeStartAlarmFeed = 25,
    kCodeStopAlarmScan = 26,
    kCodeAlarmFired = 27,
    kCodeAlarmManager = 28,
    kCodeStopAlarmSound = 29,
    kCodeBlockStocks = 30,
    kCodeBlockSize = 31,
    kCodeCurrentStocks = 32,
    kCodeBlockListener = 34,
    kCodeWatchedRequests = 43,
    kCodeWatchedRequests2 = 44,
    kCodeWatchedRequestsMulti = 45,
    kCodeUserBlockNames = 46,
    kCodeWatchedRequests3 = 47,
    kCodePriceUnitOfType = 68,
    kCodeCurrentStock = 71,
    kCodeLoadBlock = 80,
    kCodeLoadCodeList = 81,
    kCodeFeedPeriod = 100,
};

// The block statistics' calculation: one group of items, one per indicator
// the library chose.
struct StatisticsJob {
    struct Item {
        CString name;
        int32_t kind = 1;
        CString texts[3];
    };
    std::vector<Item> group;
};

// What the host keeps between requests, one set for the program.
struct HostState {
    std::unique_ptr<StatisticsJob> statistics;
    CPtrArray ranges;  // StockRangeItem*, owned
    std::vector<std::unique_ptr<StockRangeItem>> rangeItems;
    ScreeningRequest statisticsRequest;
    ConditionUnionList unions;  // the statistics' formulas, as the value scan reads them
    CWnd* requester = nullptr;
    CWnd* alarmManager = nullptr;
    CWnd* blockListener = nullptr;
    int alarmSound = 0;
    CBlockTree blockTree;
    // The node the running block statistics fill; -1 while none runs.
    int selectedNode = -1;
};

// Flags of the alarm manager's answer to a fired alarm.
constexpr LRESULT kAlarmPlaySound = 2;
constexpr LRESULT kAlarmShowPrompt = 4;
constexpr LRESULT kAlarmKeepEnabled = 8;
// The main frame's status tool bar, which shows the alarm state.
constexpr UINT kStatusToolBar = 4099;
constexpr DWORD kSoundLoopFromFile = 0x20009;

void TellStatusToolBar(WPARAM code)
{
    auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    CControlBar* bar = main ? main->GetControlBar(kStatusToolBar) : nullptr;
    if (bar && ::IsWindow(bar->m_hWnd))
        bar->SendMessage(RWM_COMPILE_DATA, code, 0);
}

bool IsLive(CWnd* window) { return window && ::IsWindow(window->m_hWnd); }

void SendTo(CWnd* window, WPARAM code, LPARAM data)
{
    if (IsLive(window))
        window->SendMessage(RWM_COMPILE_DATA, code, data);
}

HostState& Host()
{
    static HostState state;
    return state;
}

// Code 19 carries an 8-byte StockCode (market word, six characters); the
// alarm manager's older callers send the code as text. A market word's low
// byte is never a printable character, a code text's first one always is.
CStockInfo* StockOfText(LPARAM data, BOOL create)
{
    const char* text = reinterpret_cast<const char*>(data);
    if (!text)
        return nullptr;
    if (static_cast<unsigned char>(text[0]) >= 0x20)
        return FindStock(text, 0, 1, create);
    return FindStockByCode(reinterpret_cast<const StockCode*>(data), create);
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

// The real-time quote of a stock as the library reads it: a word, the
// stock's code, then its quote image (common part and market block) from
// the market's intraday file. It stays valid until the next request; 0 for
// a stock without one.
LRESULT RealtimeQuoteOf(const char* text)
{
    static std::array<uint8_t, 12 + INTRADAY_QUOTE_IMAGE_SIZE> record{};
    CStockInfo* stock = text ? FindStock(text, 0, 1, FALSE) : nullptr;
    CStockDataFile* file = nullptr;
    uint8_t entry[INTRADAY_ENTRY_SIZE] = {};
    if (!stock || !FindIntradayFile(&stock->m_code, &file) || !file ||
        !file->ReadEntry(&stock->m_code, entry, sizeof entry))
        return 0;
    record.fill(0);
    std::memcpy(record.data() + 4, &stock->m_code, sizeof(StockCode));
    std::memcpy(record.data() + 12, entry + INTRADAY_QUOTE_IMAGE_OFFSET, INTRADAY_QUOTE_IMAGE_SIZE);
    return reinterpret_cast<LRESULT>(record.data());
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

// Block tree requests (code 10): the whole tree for 0, a category for its
// index. An index that names no node is not answered.
void AnswerBlockTree(LPARAM data)
{
    CBlockTree& tree = Host().blockTree;
    if (data == 0) {
        SendTo(Host().requester, 0, reinterpret_cast<LPARAM>(tree.BuildAll()));
        return;
    }
    if (tree.LoadCategory(static_cast<int>(data)))
        SendTo(Host().requester, 2, data);
}

// One stock of the block statistics done (code 15): the value scan's row,
// its column values and last the tradable capital. Only while statistics
// run for a node.
void RecordBlockStock(CQKChildFrame& frame, const ValueRow* result)
{
    BlockTreeNode* node = Host().blockTree.Node(Host().selectedNode);
    if (!result || !node)
        return;
    const auto count = static_cast<int>(node->stocks.GetSize());
    if (result->index > count) {
        SendTo(Host().requester, 1, Host().selectedNode);
        return;
    }
    auto series = std::make_unique<CArray<double, double>>();
    auto last = std::make_unique<double>(0.0);
    if (result->values.GetSize() > 0) {
        const INT_PTR n = result->values.GetSize();
        for (INT_PTR i = 0; i + 1 < n; ++i)
            series->Add(result->values.GetAt(i));
        *last = result->values.GetAt(n - 1);
    }
    node->series.Add(series.release());
    node->values.Add(last.release());
    if (count > 0)
        frame.OnCompileData(13, result->index * 100 / count);
}

// Codes 30 and 80: the stocks of a user block into the record's array; code
// 30 copies only when the block fits the array's present size.
LRESULT CopyBlockStocks(const HostBlockRecord* record, bool onlyWhenItFits)
{
    if (!record || !record->stocks)
        return 0;
    CPtrArray stocks;
    const int loaded =
        GetPublicData()->LoadUserBlockFile(&stocks, record->name, FALSE, nullptr, nullptr, nullptr);
    if (!onlyWhenItFits) {
        record->stocks->Copy(stocks);
        return loaded;
    }
    if (stocks.GetSize() > record->stocks->GetSize())
        return 0;
    record->stocks->Copy(stocks);
    return 1;
}

LRESULT AlarmFired(const AlarmHit* hit)
{
    if (!hit)
        return -1;
    LRESULT flags = 0;
    if (IsLive(Host().alarmManager))
        flags = Host().alarmManager->SendMessage(RWM_COMPILE_DATA, 0, reinterpret_cast<LPARAM>(hit));
    if ((flags & kAlarmPlaySound) && !Host().alarmSound) {
        const CString sound = GetFolderPath(FOLDER_SETTING) + "AlarmSound.wav";
        ::PlaySoundA(sound, nullptr, kSoundLoopFromFile);
        Host().alarmSound = 1;
    }
    if (flags & kAlarmShowPrompt)
        ShowFramePrompt(FormatAlarmPrompt(*hit));
    TellStatusToolBar(0);
    return flags & kAlarmKeepEnabled;
}

int StartFeed(CQKChildFrame& frame, const CPtrArray* entries)
{
    const auto owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(frame.m_hWnd));
    const int fed = StartAlarmFeed(entries, owner, frame.GetHostCode(), [](const std::vector<uint8_t>& batch) {
        CCommChannel* channel = GetCommDataManager()->GetChannel(1);
        if (!channel)
            return false;
        if (!batch.empty())
            channel->Send(batch.data(), static_cast<int>(batch.size()));
        return true;
    });
    if (!fed)
        return 0;
    const AlarmScanHooks& scan = GetAlarmScanHooks();
    return scan.start && scan.start(entries, &frame) == 1 ? 1 : 0;
}

void ShowStatisticsProgress(const CString& text, double position)
{
    CalcProgress& progress = GetStatisticsProgress();
    progress.text = text;
    progress.position = position;
    ShowCalcProgress(progress);
}

// Code 14: a text opens the statistics window (owned by the requester) or
// shows in it; 0 closes it.
void StatisticsWindow(const char* text)
{
    CalcProgress& progress = GetStatisticsProgress();
    if (!text) {
        if (progress.live) {
            progress.text = "终止...";
            CloseCalcProgress(progress);
            progress = CalcProgress{};
        }
        return;
    }
    if (!progress.live) {
        progress = CalcProgress{};
        progress.live = true;
        progress.owner = Host().requester;
    }
    progress.state = 4;
    ShowStatisticsProgress(text, progress.position);
}

// Code 13: block statistics report 100 and more, single stocks less. A
// window the user closed stops the calculation.
void StatisticsProgress(int value)
{
    const bool blocks = value >= 100;
    const int percent = blocks ? value - 100 : value;
    if (GetStatisticsProgress().live) {
        ShowStatisticsProgress(blocks ? "板块统计..." : "单股计算...", percent * 0.01);
        return;
    }
    if (GetCalcHooks().stopBatch)
        GetCalcHooks().stopBatch();
    SendTo(Host().requester, 3, 0);
}

int TodayNumber()
{
    const CTime now = CTime::GetCurrentTime();
    return now.GetYear() * 10000 + now.GetMonth() * 100 + now.GetDay();
}

// Code 11: the statistics of node i over the stocks of its blocks.
void StartStatistics(CQKChildFrame& frame, int index)
{
    HostState& host = Host();
    frame.OnCompileData(kCodeStatisticsWindow, reinterpret_cast<LPARAM>("准备..."));
    host.selectedNode = index;
    BlockTreeNode* node = host.blockTree.Node(index);
    host.ranges.RemoveAll();
    host.rangeItems.clear();
    if (node) {
        for (void* e : node->entries) {
            auto item = std::make_unique<StockRangeItem>();
            item->name = static_cast<BlockTreeEntry*>(e)->name;
            item->code = -1;
            host.ranges.Add(item.get());
            host.rangeItems.push_back(std::move(item));
        }
    }
    CPtrArray* selected = BuildStockListFromBlocks(&host.ranges, 0);
    if (!node || node->entries.GetSize() == 0)
        return;
    node->stocks.RemoveAll();
    if (selected)
        node->stocks.Copy(*selected);
    node->ClearResults();
    host.statistics = std::make_unique<StatisticsJob>();
    // The value scan reads its formulas as the conditions of one union, one
    // technical indicator per column.
    host.unions.Clear();
    auto group = std::make_unique<ConditionUnion>();
    for (INT_PTR i = 0; node->indicators && i < node->indicators->GetSize(); ++i) {
        host.statistics->group.push_back({node->indicators->GetAt(i), 1, {}});
        auto item = std::make_unique<ConditionItem>();
        item->formulaName = node->indicators->GetAt(i);
        item->type = 1;
        group->items.push_back(std::move(item));
    }
    host.unions.unions.push_back(std::move(group));
    host.statisticsRequest = ScreeningRequest{};
    host.statisticsRequest.flags = SCREENING_BLOCK_STATISTICS;
    host.statisticsRequest.ranges = &host.ranges;
    host.statisticsRequest.job = host.statistics.get();
    host.statisticsRequest.unions = &host.unions;
    host.statisticsRequest.date = TodayNumber();
    if (GetCalcHooks().runBatch)
        GetCalcHooks().runBatch({&frame, &host.statisticsRequest, nullptr});
}

}  // namespace

CWnd* GetAlarmManagerWindow() { return Host().alarmManager; }

LRESULT CQKChildFrame::OnCompileData(WPARAM code, LPARAM data)
{
    switch (code) {
    case COMPILE_DATA_GET_HOST_LINKS:
        return reinterpret_cast<LRESULT>(&GetPublicData()->GetHostLinks());
    case 3:
    case 20:
    case 35:
    case 38:
        return 0;
    case 39:
        return 1;
    case 69:
        return 2;
    case kCodeBlockTree:
        AnswerBlockTree(data);
        return 0;
    case kCodeStartStatistics:
        StartStatistics(*this, static_cast<int>(data));
        return 0;
    case kCodeStatisticsProgress:
        StatisticsProgress(static_cast<int>(data));
        return 0;
    case kCodeStatisticsWindow:
        StatisticsWindow(reinterpret_cast<const char*>(data));
        return 0;
    case kCodeEndBlockAnalysis:
        Host().blockTree.Clear();
        Host().requester = nullptr;
        Host().selectedNode = -1;
        Host().statistics.reset();
        Host().unions.Clear();
        Host().ranges.RemoveAll();
        Host().rangeItems.clear();
        return 0;
    case kCodeBlockStockDone:
        RecordBlockStock(*this, reinterpret_cast<const ValueRow*>(data));
        return 0;
    case kCodeStockOfText:
        return reinterpret_cast<LRESULT>(StockOfText(data, TRUE));
    case kCodeBlockFiles: {
        CStringArray names;
        GetPublicData()->LoadBlockDefinitions(0xF3, &names, nullptr);
        SendTo(reinterpret_cast<CWnd*>(data), 0, reinterpret_cast<LPARAM>(&names));
        return 0;
    }
    case kCodeStartAlarmFeed:
        return StartFeed(*this, reinterpret_cast<const CPtrArray*>(data));
    case kCodeStopAlarmScan:
        if (data == 0 && GetAlarmScanHooks().stop)
            GetAlarmScanHooks().stop();
        TellStatusToolBar(1);
        return 0;
    case kCodeAlarmFired:
        return AlarmFired(reinterpret_cast<const AlarmHit*>(data));
    case kCodeBlockStocks:
        return CopyBlockStocks(reinterpret_cast<const HostBlockRecord*>(data), true);
    case kCodeBlockSize: {
        const auto* record = reinterpret_cast<const HostBlockRecord*>(data);
        return record ? GetPublicData()->LoadUserBlockFile(nullptr, record->name, FALSE, nullptr, nullptr, nullptr)
                      : 0;
    }
    case kCodeLoadBlock:
        return CopyBlockStocks(reinterpret_cast<const HostBlockRecord*>(data), false);
    case kCodeUserBlockNames: {
        CStringArray names;
        const int count = GetPublicData()->LoadBlockDefinitions(0xF1, &names, nullptr);
        SendTo(Host().blockListener, 2, reinterpret_cast<LPARAM>(&names));
        return count;
    }
    case kCodeRequester:
        Host().requester = reinterpret_cast<CWnd*>(data);
        return 0;
    case kCodeAlarmManager:
        if (data)
            Host().alarmManager = reinterpret_cast<CWnd*>(data);
        return 0;
    case kCodeStopAlarmSound:
        if (Host().alarmSound == 1) {
            ::PlaySoundA(nullptr, nullptr, 0);
            Host().alarmSound = 0;
        }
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
        // The block store announces every block change with this code.
        GetPublicData()->m_bBlockChanged = TRUE;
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
        // A market type, or the back-test engine's pointer to a stock code.
        if (data > 0 && data <= 0xFFFF)
            return GetPriceUnit(static_cast<uint16_t>(data));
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
    case COMPILE_DATA_QUOTE:
        return RealtimeQuoteOf(reinterpret_cast<const char*>(data));
    case COMPILE_DATA_CODE_INFO:
        return data ? reinterpret_cast<LRESULT>(FindStockOrDefault(reinterpret_cast<const StockCode*>(data), FALSE))
                    : 0;
    default:
        return OnCalcRequest(code, data);
    }
}
