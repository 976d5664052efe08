/*
 * Keeps a live list of large trades, one grid row per trade. A request for the market of the
 * active page's stock empties the list; the answer, matched by its owner key, replaces the rows,
 * and pushed quotes add to them. Two free functions turn packets into MassTrade values, dropping
 * trades outside the size class or without a known stock, and AddTrades turns the values into
 * rows. The rows point at stock copies owned by m_trades, so they must be emptied before the
 * copies are freed. A timer repeats the request.
 */
#include "reports/analysis/GridMassData.h"

#include <algorithm>
#include <cstring>

#include "core/MarketInfo.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/PacketFields.h"
#include "frames/DataWindowList.h"
#include "frames/QKChildFrame.h"
#include "grid/columns/CellValues.h"
#include "grid/table/GridStockOpening.h"
#include "platform/window/WinApp.h"
#include "pages/PageFrameBase.h"
#include "platform/controls/Menu.h"
#include "comm/Packet.h"

namespace {

constexpr uint16_t kMassType = 0x0901;
constexpr uint16_t kPushedQuotes = 0x0A01;
constexpr size_t kStatisticsAt = 16;
constexpr size_t kCountAt = 144;
constexpr size_t kItemsAt = 148;
constexpr size_t kItemSize = 24;
constexpr size_t kLastTradeAt = 12;     // common part: the last trade's shares
constexpr size_t kMinuteAt = 8;         // common part: the trading minute's index
constexpr size_t kNewestPriceAt = 12;   // market part: the newest price
constexpr UINT kGridMenu = 26007;

const UINT g_commDataMessage = CommDataMessage();

bool InClass(int64_t lots, int16_t begin, int16_t end)
{
    // The lower bound belongs to the class and the upper one does not: class 4 to 8 takes 400 to
    // 799 lots. The products are formed in 64 bits.
    return lots >= int64_t{begin} * 100 && lots < int64_t{end} * 100;
}

// A sub-market of 0, 3 or 4 is asked for as sub-market 1.
uint16_t RequestMarketType(uint16_t type)
{
    // The low four bits hold the sub-market and the rest is kept: 0x1103 becomes 0x1101, while
    // 0x1102 passes unchanged.
    const int sub = type & 0xF;
    return sub == 0 || sub == 3 || sub == 4 ? static_cast<uint16_t>((type & 0xFFF0) | 1) : type;
}

CString ClockText(int clockMinute)
{
    CString text;
    if (clockMinute >= 0)
        text.Format("%02d:%02d", clockMinute / 60, clockMinute % 60);
    return text;
}

// The volume unit of a pushed trade's shares: 1 for domestic futures, else
// the stock's lot (100 when it has none).
int PushedVolumeUnit(const StockCode& code)
{
    if ((code.m_wMarket & 0xF000) == MARKET_CLASS_FUTURES)
        return 1;
    // The result is used as a divisor, so a unit of zero or below must not get through.
    const int unit = GetStockVolumeUnit(&code, 100);
    return unit > 0 ? unit : 100;
}

}  // namespace

int MassTradeClockMinute(const StockCode& code, int index)
{
    const SubMarketInfo* info = GetSubMarketInfo(code.m_wMarket);
    if (!info)
        return -1;
    const int start1 = info->m_sessions[0].m_nStart;
    const int end1 = info->m_sessions[0].m_nEnd;
    const int start2 = info->m_sessions[1].m_nStart;
    // Both ends of the first session count towards its length. An index up to that length is added
    // to the first start; a larger one continues from the second start, so the break between the
    // sessions takes up no indexes.
    const int length1 = end1 - start1 + 1;
    return index <= length1 ? start1 + index : start2 + 1 + (index - length1);
}

bool ReadMassAnswer(const uint8_t* packet, size_t length, int16_t classBegin, int16_t classEnd,
                    std::vector<MassTrade>* trades, std::array<uint8_t, 128>* statistics)
{
    const AnswerBytes answer(packet, static_cast<int>(std::min<size_t>(length, INT32_MAX)));
    uint16_t type = 0;
    int32_t count = 0;
    // HasItems proves that all count items lie inside the packet, which lets the loop below read
    // without further checks. The count field sits behind the statistics block, so reading it also
    // proves that the 128 bytes copied next are there. An answer with a count of zero is refused,
    // and the caller's list stays untouched.
    if (!answer.U16(0, &type) || type != kMassType || !answer.I32(kCountAt, &count) || count <= 0 ||
        !answer.HasItems(kItemsAt, static_cast<uint64_t>(count), kItemSize))
        return false;
    if (statistics)
        std::memcpy(statistics->data(), packet + kStatisticsAt, statistics->size());
    trades->clear();
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* item = packet + kItemsAt + static_cast<size_t>(i) * kItemSize;
        StockCode code;
        std::memcpy(&code, item + 4, sizeof code);
        MassTrade trade;
        trade.lots = ReadI32(item + 16);
        if (!InClass(trade.lots, classBegin, classEnd))
            continue;
        // The trade keeps a pointer to the table's record, not a copy. Unknown codes are dropped
        // here, so later code may dereference trade.stock without a test.
        trade.stock = FindStockByCode(&code, FALSE);
        if (!trade.stock)
            continue;
        trade.clockMinute = MassTradeClockMinute(code, ReadI32(item));
        trade.price = ReadI32(item + 12);
        trade.trades = ReadI32(item + 20);
        trades->push_back(trade);
    }
    return true;
}

bool ReadPushedMassTrades(const uint8_t* packet, size_t length, int16_t classBegin, int16_t classEnd,
                          std::vector<MassTrade>* trades)
{
    const AnswerBytes answer(packet, static_cast<int>(std::min<size_t>(length, INT32_MAX)));
    uint16_t type = 0;
    uint32_t owner = 0;
    int32_t count = 0;
    // A push carries its own type number in the owner field too, unlike an answer, which carries
    // the key of the window that asked.
    if (!answer.U16(0, &type) || type != kPushedQuotes || !answer.U32(4, &owner) || owner != kPushedQuotes ||
        !answer.I32(16, &count) || count <= 0)
        return false;
    trades->clear();
    const char* fault = WalkQuoteItems(answer, count, [&](size_t at, const StockCode& code) {
        const uint8_t* item = packet + at;
        const int32_t shares = ReadI32(item + kLastTradeAt);
        // The class test works on shares / 100: a last trade of 45,000 shares counts as 450 and
        // fits class 4 to 8. Items without a last trade have no shares and are skipped.
        if (shares <= 0 || !InClass(shares / 100, classBegin, classEnd))
            return true;
        MassTrade trade;
        trade.stock = FindStockByCode(&code, FALSE);
        if (!trade.stock)
            return true;
        trade.clockMinute = MassTradeClockMinute(code, ReadU16(item + kMinuteAt));
        // The price lies in the market part, which follows the common part, hence the added size.
        // The push gives no number of trades, so that field stays 0 and its cell blank.
        trade.price = ReadI32(item + QUOTE_ITEM_COMMON_SIZE + kNewestPriceAt);
        trade.lots = shares / PushedVolumeUnit(code);
        trade.pushed = true;
        trades->push_back(trade);
        return true;
    });
    // The walk may fail after some items were already taken. Those are thrown away as well, so a
    // broken push adds nothing.
    if (fault) {
        LogDroppedAnswer("CGridMassData::OnAnswerRealtime", answer, fault);
        trades->clear();
        return false;
    }
    return true;
}

IMPLEMENT_DYNCREATE(CGridMassData, CGridReportAnalysisBase)

BEGIN_MESSAGE_MAP(CGridMassData, CGridReportAnalysisBase)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_REGISTERED_MESSAGE(g_commDataMessage, OnCommData)
END_MESSAGE_MAP()

CGridMassData::CGridMassData()
{
    // A grid of the window, not of a report page: its rows are its own list.
    SetServerPaged(false);
    m_deleteOnDestroy = 0;
    if (CWinApp* app = AfxGetApp()) {
        // The defaults 4 and 8 match the member initialisers, so the class is the same with or
        // without a stored setting or an application object.
        m_classBegin = static_cast<int16_t>(app->GetProfileInt("UserData", "MassClassBegin", 4));
        m_classEnd = static_cast<int16_t>(app->GetProfileInt("UserData", "MassClassEnd", 8));
    }
}

CGridMassData::~CGridMassData()
{
    // m_trades is destroyed after this body, so the rows must let go of its copies here.
    SetRecords({});
    ClearResults(0, -1);
}

void CGridMassData::SetClass(int16_t begin, int16_t end)
{
    m_classBegin = begin;
    m_classEnd = end;
}

void CGridMassData::ResetColumns()
{
    // FillTradeCells sets the cells of four of these columns; it leaves the name alone.
    SetColumnIDs({kColumnTime, kColumnName, kColumnPrice, kColumnLots, kColumnTrades}, 0);
}

// ---- the request ----

std::vector<uint8_t> CGridMassData::BuildMassRequest(const CStockInfo* stock, uint32_t ownerKey, uint8_t serial,
                                                     bool force)
{
    if (m_classBegin == 0 || !stock)
        return {};
    const auto market = static_cast<int16_t>(stock->m_code.m_wMarket);
    // Unforced calls for the market asked for last end here, before the rows are cleared, so
    // moving between stocks of one market keeps the list.
    if (!force && market == m_lastMarket)
        return {};
    // The rows go when the request is built, not when the answer comes, so the list stays empty
    // until new trades arrive.
    ClearTrades();
    m_requestFlag = 1;
    m_lastMarket = market;
    m_statistics.fill(0);
    // The buffer starts as zeros, so bytes that no copy below reaches are sent as 0. The fixed
    // offsets are the packet's layout; the class bounds at 20 and 22 are the ones ReadMassAnswer
    // later filters by.
    std::vector<uint8_t> packet(kRequestSize, 0);
    const uint16_t type = kMassType;
    const uint16_t word = 18;
    const uint16_t asked = RequestMarketType(static_cast<uint16_t>(market));
    std::memcpy(packet.data(), &type, 2);
    packet[2] = serial;
    std::memcpy(packet.data() + 4, &ownerKey, 4);
    std::memcpy(packet.data() + 8, &stock->m_code, sizeof stock->m_code);
    std::memcpy(packet.data() + 16, &word, 2);
    std::memcpy(packet.data() + 20, &m_classBegin, 2);
    std::memcpy(packet.data() + 22, &m_classEnd, 2);
    // The statistics were zeroed above, so this block goes out empty; OnMassAnswer fills the
    // member from the answer.
    std::memcpy(packet.data() + 24, m_statistics.data(), m_statistics.size());
    std::memcpy(packet.data() + 152, &m_requestFlag, 4);
    std::memcpy(packet.data() + 156, &asked, 2);
    return packet;
}

namespace {

const CStockInfo* ActivePageStock()
{
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    return frame ? frame->GetCurrentStock() : nullptr;
}

}  // namespace

std::vector<uint8_t> CGridMassData::BuildDataRequest(uint32_t ownerKey, uint8_t serial, int* flags,
                                                     std::vector<std::vector<uint8_t>>*)
{
    if (flags)
        *flags = 2;
    // The flag counts for one request: it is read and reset together, so a later unforced request
    // is not forced by accident.
    const bool force = m_forceNext;
    m_forceNext = false;
    return BuildMassRequest(ActivePageStock(), ownerKey, serial, force);
}

bool CGridMassData::RequestMassData(bool force)
{
    // The table's request routine has no force argument, so the wish travels to BuildDataRequest
    // in m_forceNext. The call must name CQKGridTable, because this class's own RequestData calls
    // this method and would recurse without end. The reset afterwards covers the case that no
    // request was built.
    m_forceNext = force;
    const bool sent = CQKGridTable::RequestData();
    m_forceNext = false;
    return sent;
}

// ---- answers ----

int CGridMassData::DispatchAnswer(const uint8_t* packet, size_t length, uint32_t ownerKey)
{
    if (!packet || length < 20)
        return 0;
    switch (ReadU16(packet)) {
    case kPushedQuotes: return OnPushedQuotes(packet, length) > 0 ? 1 : 0;
    case kMassType:
        // The owner key finds the answer; the program-wide serial has moved
        // on with the page's own requests by the time it comes.
        if (ReadU32At(packet + 4) != ownerKey)
            return 0;
        // Zero rows still count as a taken answer; only -1 means that it was refused.
        return OnMassAnswer(packet, length) >= 0 ? 1 : 0;
    default: return 0;
    }
}

LRESULT CGridMassData::OnCommData(WPARAM, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    // The length test also stops a negative total before it is cast to size_t.
    if (!event || event->m_nState != 4 || !event->m_pData || event->m_nTotal < 20)
        return 0;
    // The key is the window handle cut to 32 bits; it must equal the one the request carried at
    // offset 4.
    const auto owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_hWnd));
    return DispatchAnswer(event->m_pData, static_cast<size_t>(event->m_nTotal), owner);
}

int CGridMassData::OnMassAnswer(const uint8_t* packet, size_t length)
{
    std::vector<MassTrade> trades;
    // The answer is read into a local list first, so one that is refused leaves the shown rows as
    // they are.
    if (!ReadMassAnswer(packet, length, m_classBegin, m_classEnd, &trades, &m_statistics))
        return -1;
    ClearTrades();
    AddTrades(trades);
    return static_cast<int>(m_trades.size());
}

int CGridMassData::OnPushedQuotes(const uint8_t* packet, size_t length)
{
    std::vector<MassTrade> trades;
    if (!ReadPushedMassTrades(packet, length, m_classBegin, m_classEnd, &trades) || trades.empty())
        return 0;
    AddTrades(trades);
    return static_cast<int>(trades.size());
}

void CGridMassData::ClearTrades()
{
    // The rows point at the copies: they go first.
    SetRecords({});
    ClearResults(0, -1);
    m_trades.clear();
}

void CGridMassData::FillTradeCells(RowValues& row, const MassTrade& trade)
{
    const CStockInfo& stock = *trade.stock;
    row[kColumnTime].Set(ClockText(trade.clockMinute), "", 1);
    int32_t unit = 1;
    int16_t decimals = 2;
    GetPriceFormat(&stock, &unit, &decimals);
    const CString price = FormatNumberText(trade.price, stock.m_nRefPrice, unit, decimals);
    row[kColumnPrice].Set(price, "", 0);
    // The lots are red as a rise; a pushed trade's take its price's colour.
    const char mark = trade.pushed && !price.IsEmpty() ? price[0] : '+';
    CString lots;
    lots.Format("%c%d", mark, trade.lots);
    row[kColumnLots].Set(lots, "", 0);
    CString count;
    // A count outside 1 to 999998, such as the 0 of a pushed trade, leaves the cell blank.
    if (trade.trades >= 1 && trade.trades <= 999998)
        count.Format("%d", trade.trades);
    row[kColumnTrades].Set(count, "", 0);
}

void CGridMassData::AddTrades(const std::vector<MassTrade>& trades)
{
    for (const MassTrade& trade : trades) {
        // A copy per trade gives each row a record address of its own, so two trades of one stock
        // do not share a row. Moving the unique_ptr into m_trades leaves that address unchanged,
        // and the row's pointer stays good even when the vector grows.
        auto copy = std::make_unique<CStockInfo>();
        copy->CopyFrom(trade.stock);
        if (RowValues* row = AddStockRow(copy.get()))
            FillTradeCells(*row, trade);
        m_trades.push_back(std::move(copy));
    }
    ShowTradeRows();
}

void CGridMassData::ShowTradeRows()
{
    ShowResultRows();
    // Newest first: the time column, the grid's order (descending).
    if (const int column = FindColumnIndex(kColumnTime); column >= 0)
        m_sortColumn = static_cast<int16_t>(column);
    SortByColumn(kColumnTime);
    // A list of its own has no pages: every row takes its cells here.
    FillVisibleRows();
    AutoSizeAllColumns();
    InvalidateGrid();
}

// ---- rows and their stocks ----

const CStockInfo* CGridMassData::StockOfRow(int row)
{
    const CStockInfo* copy = GetRowRecord(row);
    // The copy is looked up by its code and the table's own record is returned, since the copy
    // dies with the next ClearTrades.
    return copy ? FindStockByCode(&copy->m_code, FALSE) : nullptr;
}

std::vector<const CStockInfo*> CGridMassData::ShownStocks()
{
    std::vector<const CStockInfo*> stocks;
    // Rows are taken top to bottom and the first appearance of a stock decides its place, so
    // trades of A, B, A give A, B.
    for (int row = GetFixedRowCount(); row < GetRowCount(); ++row)
        if (const CStockInfo* stock = StockOfRow(row);
            stock && std::find(stocks.begin(), stocks.end(), stock) == stocks.end())
            stocks.push_back(stock);
    return stocks;
}

int CGridMassData::CollectRecords(std::vector<const CStockInfo*>* list)
{
    if (!list)
        return 0;
    *list = ShownStocks();
    return static_cast<int>(list->size());
}

void CGridMassData::OnLButtonDblClk(UINT flags, CPoint point)
{
    const GridCellID focus = GetFocusCell();
    // A focus in the fixed rows, or a row whose stock is no longer found, gets the plain grid's
    // double-click.
    const CStockInfo* stock = focus.row >= GetFixedRowCount() ? StockOfRow(focus.row) : nullptr;
    if (!stock) {
        CQKGridCtrl::OnLButtonDblClk(flags, point);
        return;
    }
    OpenStockFromGrid(stock, this, GetOwnerPageView(), flags);
}

BOOL CGridMassData::ShowGridMenu(CPoint screenPoint, GridCellID)
{
    CMenu menu;
    if (!menu.LoadMenu(kGridMenu))
        return FALSE;
    CMenu* popup = menu.GetSubMenu(0);
    CWnd* frame = GetActivePageFrame();
    if (!popup || !frame)
        return FALSE;
    // TPM_RETURNCMD makes the call return the chosen command instead of posting it to the grid, so
    // it can be sent to the active page's frame. A menu closed without a choice gives 0 and sends
    // nothing.
    if (const UINT command = TrackMenu(this, popup, screenPoint, TPM_RETURNCMD))
        frame->SendMessage(WM_COMMAND, command, 0);
    return TRUE;
}

// ---- window ----

int CGridMassData::OnCreate(LPCREATESTRUCT cs)
{
    if (CGridReportAnalysisBase::OnCreate(cs) == -1)
        return -1;
    RegisterDataWindow(this);
    // Every 100 s the list is asked for again (the first request goes out
    // when the window opens).
    m_timer = SetTimer(reinterpret_cast<UINT_PTR>(this), kRefreshMilliseconds, nullptr);
    return 0;
}

void CGridMassData::OnDestroy()
{
    if (m_timer)
        KillTimer(m_timer);
    m_timer = 0;
    // This undoes the registration made in OnCreate, so the window list does not keep a destroyed
    // window.
    UnregisterDataWindow(this);
    CQKGridTable::OnDestroy();
}

void CGridMassData::OnTimer(UINT_PTR id)
{
    if (id != m_timer) {
        CQKGridTable::OnTimer(id);
        return;
    }
    // Asked again while its window is up and its page's frame is the active one.
    CWnd* active = GetActivePageFrame();
    CWnd* frame = GetParent();
    while (frame && !dynamic_cast<CQKChildFrame*>(frame))
        frame = frame->GetParent();
    // If either frame cannot be found the visible window still refreshes. The request is forced
    // because the market is often the one asked for last, which BuildMassRequest would otherwise
    // skip.
    if (IsWindowVisible() && (!active || !frame || frame == active))
        RequestMassData(true);
}
