#include "draw/panes/CutStockTrend.h"

#include <algorithm>
#include <cstring>

#include "comm/Packet.h"
#include "core/MarketData.h"
#include "core/MarketInfo.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/NumberFormat.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/BarTime.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinUser.h"
#include "draw/base/PacketFields.h"

namespace {

constexpr uint16_t kFullDayAnswer = 0x0301;
constexpr uint16_t kHistoryDayAnswer = 0x0304;
constexpr uint16_t kHistoryDayAnswer2 = 0x0309;
constexpr uint16_t kPushedQuotes = 0x0A01;
constexpr uint16_t kBuySellForceRequest = 0x0303;
constexpr uint16_t kOpenInterestRequest = 0x060B;
constexpr uint16_t kEtfLineRequest = 0x0306;
constexpr uint16_t kEtfFixedLineRequest = 0x0308;
// A pushed quote record: the minute index, the price and the day's
// cumulative volume inside its quote block.
constexpr int kPushMinuteOffset = 8;
constexpr int kPushPriceOffset = 204;
constexpr int kPushVolumeOffset = 208;
constexpr int kPushOpenInterestOffset = 212;  // futures; other classes keep another value there
constexpr uint16_t kFuturesClass = 0x4000;
constexpr UINT kHistoryWindowStyle = 0x800000;
constexpr int kHistoryCountOffset = 136;
constexpr int kHistoryItemsOffset = 140;
constexpr int kHistoryItemSize = 20;
constexpr int kItemsOffset = 312;
constexpr int kQuoteBlockOffset = 200;
constexpr UINT kRequestDelay = 150;

}  // namespace

CCutStockTrend::CCutStockTrend(const RECT* rect, CQKView* view, const CStockInfo* stock) : CCutBase(rect, view)
{
    AddStyle(0x1);
    SetName("[分时走势]");
    m_sessions = {570, 690, 780, 900, 0xFFFF};
    CreateFigures();
    if (stock != nullptr)
        OnStockChanged(stock);
    else
        m_series.Resize(m_nPointsPerDay);
    TakeChartTypeOfView(stock);
    if (rect != nullptr)
        LayoutChildren(m_rect, view, 0);
}

CCutStockTrend::~CCutStockTrend()
{
    // The page's list outlives its panes: a pane that goes leaves it.
    if (m_pTrendList != nullptr)
        std::erase(*m_pTrendList, this);
}

void CCutStockTrend::SetTrackState(int state)
{
    if (state == 2) {
        m_trendTitle.Empty();
        Repaint();
        return;
    }
    if (state == m_nTrackState && m_nTrackState != -1)
        return;
    m_nTrackState = state;
    if (CStdChartDrawer* engine = m_trend->GetEngine()) {
        if (state != 0)
            engine->AddStyle(0x20020);
        else
            engine->RemoveStyle(0x20020);
    }
    LayoutChildren(m_rect, m_pView, 0);
}

int CCutStockTrend::OnStockChanged(const CStockInfo* stock)
{
    if (stock == nullptr)
        return -1;
    // Another stock starts on its own day; a day of a page of several days
    // keeps its place.
    if (IsMultiDay() && !m_bDayOfPage && !(m_pStock && m_pStock->m_code == stock->m_code))
        OnMenuCommand(kOneDayCommand, 0);
    // The overlay the chart went to is overlaid again once the chart goes
    // on to another stock; an overlaid stock the chart goes to waits aside.
    if (m_pPendingStock && !(m_pPendingStock->m_code == stock->m_code))
        CommitPendingStock();
    if (HasOverlays())
        MarkPendingStock(stock);
    if (!m_pStock)
        m_pStock = std::make_unique<CStockInfo>();
    m_pStock->CopyFrom(stock);
    m_trendTitle = stock->GetName();
    TellViewTheStock(stock);
    // A stock overlaid on the chart is no overlay of itself (without a view
    // nothing waits aside).
    const StockCode code = stock->m_code;
    RemoveOverlaysWhere([&code](const Overlay& o) { return o.stock->m_code == code; });
    const uint16_t type = stock->m_code.m_wMarket;
    // The market's last minute index + 1: its trading minutes and the opening point.
    const int minutes = GetMinutesPerDay(type);
    m_nPointsPerDay = minutes > 0 ? minutes : 241;
    if (const SubMarketInfo* info = GetSubMarketInfo(type); info != nullptr && minutes > 0) {
        std::vector<uint16_t> sessions;
        for (const TradingSession& s : info->m_sessions) {
            if (s.m_nStart < 0 || s.m_nEnd <= s.m_nStart)
                break;
            sessions.push_back(static_cast<uint16_t>(s.m_nStart));
            sessions.push_back(static_cast<uint16_t>(s.m_nEnd));
        }
        if (!sessions.empty()) {
            sessions.push_back(0xFFFF);
            m_sessions = std::move(sessions);
        }
    }
    const int16_t unit = GetStockPriceUnit(&stock->m_code);
    m_nPriceDivisor = unit > 1 ? unit : 1000;
    m_facts.marketClass = type & 0xF000;
    m_facts.previousClose = stock->m_nRefPrice;
    m_nDayReference = 0;
    m_facts.fiveDayVolume = stock->m_nAvgVolume5;
    m_facts.quoteOpen = 0;
    m_series.Resize(m_nPointsPerDay);
    m_nCursorIndex = -1;
    // The old stock's information goes with it.
    m_infoMines.clear();
    m_mineGroups.clear();
    m_bInfoMinesUpdated = m_bInfoMinesShown = false;
    const CMarketData* market = GetMarketInfoByType(type);
    m_nDate = market != nullptr ? market->GetInfo()->m_nTradeDate : 0;
    // A cell's own past day comes again for the new stock.
    m_bOwnDayKnown = false;
    // The lower figures' series belong to the old stock.
    m_nForceCount = m_nInterestCount = 0;
    m_bidTotals.assign(static_cast<size_t>(m_nPointsPerDay), 0);
    m_askTotals.assign(static_cast<size_t>(m_nPointsPerDay), 0);
    m_openInterestValues.assign(static_cast<size_t>(m_nPointsPerDay), 0);
    m_nPriceDecimals = GetPriceDecimals(&stock->m_code);
    for (CDrawTechKLine* figure : {static_cast<CDrawTechKLine*>(m_trend.get()), static_cast<CDrawTechKLine*>(m_etfFigure.get())})
        figure->SetPriceScale(m_nPriceDivisor, m_nPriceDecimals, FALSE);
    m_volume->SetMarketType(type);
    // The buy/sell force's totals are shown in the stock's volume units.
    m_buySellForce->SetPriceScale(std::max<int>(1, GetStockVolumeUnit(&stock->m_code, 0)), 0, FALSE);
    m_volumeRatio->SetPriceScale(100, 2, FALSE);
    SetFigureSlots();
    ComputeRange();
    return 0;
}

void* CCutStockTrend::MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray*, CPtrArray* packets,
                                  CWordArray* lengths)
{
    const CStockInfo* info = (stock != nullptr && *stock != nullptr) ? *stock : m_pStock.get();
    if (info == nullptr) {
        *length = 0;
        return nullptr;
    }
    m_nRequestSerial = serial;
    m_bRequestSent = true;
    if (TestStyle(kHistoryWindowStyle) != 0)
        return HistoryDayRequest(info, serial, length);
    if (!IsMultiDay())
        return DayRequest(kFullDayAnswer, info, serial, length);
    // The earlier days not held yet, each by its offset, beside the chart's
    // own last day (today, or a cell's past day).
    AddEarlierDayRequests(info, serial, packets, lengths);
    if (m_nDayOffset < 0)
        return PastDayRequest(info, serial, length, m_nDayOffset);
    return DayRequest(kFullDayAnswer, info, serial, length);
}

void CCutStockTrend::AddEarlierDayRequests(const CStockInfo* info, BYTE serial, CPtrArray* packets,
                                           CWordArray* lengths) const
{
    // A cell's earlier days are told from its own day by their dates: they
    // wait until its own day has come.
    if (packets == nullptr || lengths == nullptr || (m_nDayOffset < 0 && !m_bOwnDayKnown))
        return;
    const int held = static_cast<int>(m_series.PastDays().size());
    for (int i = held; i < m_nExtraDays; ++i) {
        short length = 0;
        if (void* packet = PastDayRequest(info, serial, &length, m_nDayOffset - (i + 1))) {
            packets->Add(packet);
            lengths->Add(static_cast<WORD>(length));
        }
    }
}

void* CCutStockTrend::PastDayRequest(const CStockInfo* info, BYTE serial, short* length, int offset) const
{
    constexpr int kSize = 40;
    constexpr int16_t kItems = 2;
    const int kind = GetStockKind(&info->m_code);
    const uint16_t type = kind == 0x12 || kind == 0x1B ? kHistoryDayAnswer2 : kHistoryDayAnswer;
    uint8_t* packet = AllocRequestPacket(kSize);
    WriteRequestHeader(packet, type, serial, GetOwnerKey(), info->m_code, kItems);
    std::memcpy(packet + 20, &info->m_code, 8);
    std::memcpy(packet + 28, &offset, 4);
    *length = kSize;
    return packet;
}

void CCutStockTrend::SetDayOffset(int offset)
{
    AddStyle(kMultiDayStyle);
    m_bDayOfPage = true;
    m_nDayOffset = std::min(offset, 0);
    m_bOwnDayKnown = false;
    m_nExtraDays = 0;
    // The day's points come with its answer.
    m_series.Resize(m_nPointsPerDay);
    m_nCursorIndex = -1;
    m_nDayReference = 0;
    ComputeRange();
}

void* CCutStockTrend::HistoryDayRequest(const CStockInfo* info, BYTE serial, short* length) const
{
    constexpr int kSize = 36;
    constexpr int16_t kItems = 2;
    const int kind = GetStockKind(&info->m_code);
    const uint16_t type = kind == 0x12 || kind == 0x1B ? kHistoryDayAnswer2 : kHistoryDayAnswer;
    uint8_t* packet = AllocRequestPacket(kSize);
    const uint32_t owner = GetOwnerKey();
    WriteRequestHeader(packet, type, serial, owner, info->m_code, kItems);
    std::memcpy(packet + 20, &info->m_code, 8);
    std::memcpy(packet + 28, &m_nHistoryDate, 4);
    *length = kSize;
    return packet;
}

void CCutStockTrend::OpenHistoryTrend(const int32_t* day)
{
    const CMarketData* market = m_pStock ? GetMarketInfoByType(m_pStock->m_code.m_wMarket) : nullptr;
    const int32_t today = market != nullptr ? market->GetInfo()->m_nTradeDate : 0;
    if (day == nullptr) {
        m_nHistoryDate = today;
        return;
    }
    m_nHistoryDate = *day < 0 ? today : *day;
    // The day's points come with its answer; until then the chart is empty.
    m_nDate = m_nHistoryDate;
    m_series.Resize(m_nPointsPerDay);
    m_nCursorIndex = -1;
    m_infoMines.clear();
    m_mineGroups.clear();
    m_nForceCount = m_nInterestCount = 0;
    ComputeRange();
    Repaint();
}

void* CCutStockTrend::DayRequest(uint16_t type, const CStockInfo* info, BYTE serial, short* length) const
{
    constexpr int kSize = 28;
    uint8_t* packet = AllocRequestPacket(kSize);
    const int16_t items = 1;
    const uint32_t owner = GetOwnerKey();
    WriteRequestHeader(packet, type, serial, owner, info->m_code, items);
    std::memcpy(packet + 20, &info->m_code, 8);
    *length = kSize;
    return packet;
}

void* CCutStockTrend::BuildEtfLineRequest(const CStockInfo* info, BYTE serial, short* length, int kind) const
{
    // Kind 1 names the lines shown (after the words 1 and 0); any other kind
    // sends the four words the map keeps.
    uint16_t words[2 + CEtfLineColorMap::kLineCount] = {};
    int n = 4;
    if (kind == 1) {
        words[0] = 1;
        words[1] = 0;
        n = 2 + m_etfLines.ListLineIds(words + 2, CEtfLineColorMap::kLineCount);
    } else {
        m_etfLines.GetFixedIds(words, 4);
    }
    *length = 0;
    if (info == nullptr)
        return nullptr;
    const int16_t items = static_cast<int16_t>((2 * n + 10) / 8 + 1);
    const int size = REQUEST_HEADER_SIZE + items * 8;
    uint8_t* packet = AllocRequestPacket(size);
    const uint16_t type = kind == 1 ? kEtfLineRequest : kEtfFixedLineRequest;
    const uint32_t owner = GetOwnerKey();
    const uint16_t count = static_cast<uint16_t>(n);
    WriteRequestHeader(packet, type, serial, owner, info->m_code, items);
    std::memcpy(packet + 20, &info->m_code, 8);
    std::memcpy(packet + 28, &count, 2);
    std::memcpy(packet + 30, words, static_cast<size_t>(2 * n));
    *length = static_cast<short>(size);
    return packet;
}

void CCutStockTrend::RequestData()
{
    if (!m_pStock)
        return;
    CPtrArray packets;
    CWordArray lengths;
    CPtrArray extra;
    const BYTE serial = NextRequestSerial(1);
    short length = 0;
    CStockInfo* stock = m_pStock.get();
    // The stocks the server is to push for the page: the pane's own first,
    // then those the companions add.
    extra.Add(stock);
    if (void* packet = MakeRequest(&stock, serial, &length, 0, &extra, &packets, &lengths)) {
        packets.Add(packet);
        lengths.Add(static_cast<WORD>(length));
    }
    // The lower figure of the buy/sell force or the open interest asks for its series.
    const uint16_t lowerType = m_nChartType == kChartBuySellForce   ? kBuySellForceRequest
                               : m_nChartType == kChartOpenInterest ? kOpenInterestRequest
                                                                    : 0;
    // The history window's past day is asked for alone.
    if (lowerType != 0 && TestStyle(kCompactStyle | kHistoryWindowStyle) == 0)
        if (void* packet = DayRequest(lowerType, stock, serial, &length)) {
            packets.Add(packet);
            lengths.Add(static_cast<WORD>(length));
        }
    // The fund-line chart asks for the lines the user checked.
    if (m_nChartType == kChartEtfLines && TestStyle(kCompactStyle | kHistoryWindowStyle) == 0)
        if (void* packet = BuildEtfLineRequest(stock, serial, &length, 1)) {
            packets.Add(packet);
            lengths.Add(static_cast<WORD>(length));
        }
    // The compact chart asks for its own data only.
    if (TestStyle(kCompactStyle) == 0)
        AddCompanionRequests(serial, &extra, &packets, &lengths);
    // With the push registrations of the stocks, so the live quotes of every
    // market class (a futures contract's on its own class) extend the day.
    // Sent at once: a page's other requests within the deferral would
    // otherwise replace this set.
    SendDataRequests(serial, &packets, &lengths, &extra, REQUEST_NOW | 1);
}

namespace {

// A record whose low byte holds a minute chart type takes the new one; a
// record of another page (a day chart's period) is left as it is.
void WriteChartType(PageStockRecord* record, int type)
{
    if (record != nullptr && (record->m_nParam & 0xFF) >= kChartTrend && (record->m_nParam & 0xFF) <= kChartEtfLines)
        record->m_nParam = (record->m_nParam & ~0xFF) | type;
}

}  // namespace

void CCutStockTrend::TakeChartTypeOfView(const CStockInfo* stock)
{
    // The low byte of the page record's second word names the lower chart.
    PageStockRecord* record = m_pView != nullptr ? m_pView->GetContextBlock() : nullptr;
    int type = record != nullptr ? (record->m_nParam & 0xFF) : kChartTrend;
    const uint16_t marketClass = stock != nullptr ? (stock->m_code.m_wMarket & 0xF000) : 0;
    if (TestStyle(kCompactStyle) != 0) {
        type = kChartTrend;
    } else if (marketClass == 0x4000 || marketClass == 0x5000) {
        // Futures and foreign indices open on their open interest.
        type = kChartOpenInterest;
        WriteChartType(record, type);
    }
    if (type < kChartBuySellForce || type > kChartEtfLines)
        type = kChartTrend;
    m_nChartType = type;
}

void CCutStockTrend::SetChartType(int type)
{
    // The fund-line chart is shown only as a page record gives it: chosen
    // here it is the plain trend, in the pane and in the record.
    m_nChartType = type == kChartEtfLines ? kChartTrend : std::clamp(type, kChartTrend, kChartOpenInterest);
    WriteChartType(m_pView != nullptr ? m_pView->GetContextBlock() : nullptr, m_nChartType);
    LayoutChildren(m_rect, m_pView, 0);
    if (m_nCursorIndex >= 0 && m_nChartType == kChartVolumeRatio)
        m_volumeRatio->SetCursorPoint(m_nCursorIndex, nullptr);
    if (m_nCursorIndex >= 0 && m_nChartType == kChartBuySellForce)
        m_buySellForce->SetCursorPoint(m_nCursorIndex, nullptr);
    // The buy/sell force and the open interest come with their own answers.
    if (m_pView != nullptr && (m_nChartType == kChartBuySellForce || m_nChartType == kChartOpenInterest))
        RequestData();
    Repaint();
}

void CCutStockTrend::SetDay(int32_t date, std::span<const minute_series::Item> items, int32_t quoteOpen)
{
    m_nDate = date;
    m_nDayReference = 0;
    m_facts.quoteOpen = quoteOpen;
    m_series.Resize(m_nPointsPerDay);
    m_series.AccumulateFullDay(items, m_facts);
    ComputeRange();
    ApplyInfoMines();
    Repaint();
}

void CCutStockTrend::OnUpdate(void* answer, CQKView*, int length)
{
    if (answer != nullptr && IsAnswerType(static_cast<const uint8_t*>(answer), kPushedQuotes, length)) {
        ApplyPushedQuotes(static_cast<const uint8_t*>(answer), length);
        return;
    }
    if (TakeMinuteInformation(static_cast<const uint8_t*>(answer), length))
        return;
    if (OnOverlayAnswer(static_cast<const uint8_t*>(answer), length))
        return;
    OnBuySellForce(static_cast<const uint8_t*>(answer), length);
    OnOpenInterest(static_cast<const uint8_t*>(answer), length);
    OnAnswer(static_cast<const uint8_t*>(answer), length);
}

bool CCutStockTrend::TakeMinuteInformation(const uint8_t* answer, int length)
{
    const OutsideDataReaders& readers = GetOutsideDataReaders();
    // The header (serial, stock) must have arrived before it is read.
    if (answer == nullptr || length < 16 || !m_pStock || !readers.minuteInformation ||
        !IsAnswerForCurrentRequest(answer) || std::memcmp(answer + 8, &m_pStock->m_code, 8) != 0)
        return false;
    std::vector<InfoMineGroup> groups;
    if (!readers.minuteInformation(answer, length, &groups))
        return false;
    SetInfoMines(std::move(groups));
    m_bInfoMinesUpdated = m_bInfoMinesShown = true;
    return true;
}

void CCutStockTrend::OnLocalUpdate(void* data, CQKView*, int length)
{
    const auto* packet = static_cast<const uint8_t*>(data);
    const OutsideDataReaders& readers = GetOutsideDataReaders();
    // The compact, tick and history charts show no information mines.
    if (packet == nullptr || length < 3 || !readers.minuteItems || TestStyle(0xE04000) != 0 ||
        !IsAnswerForCurrentRequest(packet, length))
        return;
    std::vector<InfoMineGroup> groups;
    if (ReadOutsideMinuteItems(packet, length, &groups))
        SetInfoMines(std::move(groups));
}

void CCutStockTrend::SetInfoMines(std::vector<InfoMineGroup> groups)
{
    m_infoMines = std::move(groups);
    ApplyInfoMines();
}

void CCutStockTrend::ApplyInfoMines()
{
    if (m_infoMines.empty() && m_mineGroups.empty())
        return;
    const int count = m_series.Count();
    m_mineGroups.assign(static_cast<size_t>(std::max(count, 0)), -1);
    const uint16_t type = m_pStock ? m_pStock->m_code.m_wMarket : 0;
    for (size_t g = 0; g < m_infoMines.size(); ++g) {
        for (const InfoMineGroup::Item& item : m_infoMines[g].items) {
            const int point = TimeToMinuteIndex(type, item.time / 100);
            if (point >= 0 && point < count)
                m_mineGroups[static_cast<size_t>(point)] = static_cast<int>(g);
        }
    }
    Repaint();
}

int CCutStockTrend::InfoMineGroupAt(int point) const
{
    return point >= 0 && static_cast<size_t>(point) < m_mineGroups.size() ? m_mineGroups[static_cast<size_t>(point)]
                                                                          : -1;
}

void CCutStockTrend::OnAnswer(const uint8_t* answer, int length)
{
    // An answer to an older request of this pane is stale: a newer one is
    // on its way. Requests of other panes since do not outdate it.
    if (answer == nullptr || !m_pStock || length < 16 || !IsOwnerOf(answer))
        return;
    if (!IsAnswerForCurrentRequest(answer) && !(m_bRequestSent && answer[2] == m_nRequestSerial))
        return;
    StockCode code;
    std::memcpy(&code, answer + 8, 8);
    if (!(code == m_pStock->m_code))
        return;
    if (IsAnswerType(answer, kHistoryDayAnswer, length) || IsAnswerType(answer, kHistoryDayAnswer2, length)) {
        OnHistoryDay(answer, length);
        return;
    }
    if (!IsAnswerType(answer, kFullDayAnswer, length))
        return;
    if (length < kItemsOffset) {
        LogDroppedAnswer("CCutStockTrend::OnAnswer", AnswerBytes(answer, length), "shorter than its items' offset");
        return;
    }
    const int32_t n = std::max(ReadI32(answer + 16), 0);
    int offset = kItemsOffset;
    // Longer answers carry extra 8-byte units before the items (in 64 bits:
    // the count is the server's).
    const int64_t itemBytes = 8 * static_cast<int64_t>(n);
    if (length > kItemsOffset + itemBytes && (length - kItemsOffset - itemBytes) % 8 == 0)
        offset = static_cast<int>(length - itemBytes);
    const int32_t fit = std::max(0, (length - offset) / 8);
    const int32_t count = std::min({n, fit, m_nPointsPerDay});
    std::vector<minute_series::Item> items(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* p = answer + offset + 8 * static_cast<size_t>(i);
        items[static_cast<size_t>(i)].price = ReadI32(p);
        std::memcpy(&items[static_cast<size_t>(i)].cumulativeVolume, p + 4, 4);
    }
    if (IsMultiDay()) {
        // Today takes its place after the past days instead of a fresh chart.
        m_series.InsertHistoryDay(m_nDate, m_nDate, items, m_facts.previousClose, m_nExtraDays, m_nPointsPerDay);
        ComputeRange();
        Repaint();
        return;
    }
    SetDay(m_nDate, items, ReadI32(answer + kQuoteBlockOffset));
}

void CCutStockTrend::OnHistoryDay(const uint8_t* answer, int length)
{
    if (length < kHistoryItemsOffset) {
        LogDroppedAnswer("CCutStockTrend::OnHistoryDay", AnswerBytes(answer, length), "shorter than its items' offset");
        return;
    }
    const int16_t n = static_cast<int16_t>(ReadI32(answer + kHistoryCountOffset) & 0xFFFF);
    if (n <= 0)
        return;
    const int fit = std::max(0, (length - kHistoryItemsOffset) / kHistoryItemSize);
    const int count = std::min<int>({n, fit, m_nPointsPerDay});
    std::vector<minute_series::Item> items(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = answer + kHistoryItemsOffset + kHistoryItemSize * static_cast<size_t>(i);
        items[static_cast<size_t>(i)].price = ReadI32(p);
        std::memcpy(&items[static_cast<size_t>(i)].cumulativeVolume, p + 4, 4);
    }
    int32_t date = ReadI32(answer + 16);
    const int32_t previousClose = ReadI32(answer + 20) > 0 ? ReadI32(answer + 20) : m_facts.previousClose;
    if (IsMultiDay()) {
        // A past day of a page of several days is the chart's own last day.
        const bool ownDayFirst = m_nDayOffset < 0 && date > 0 && !m_bOwnDayKnown;
        if (m_nDayOffset < 0 && date > 0 && (!m_bOwnDayKnown || date >= m_nDate)) {
            m_nDate = date;
            m_nDayReference = previousClose;
            m_bOwnDayKnown = true;
        }
        m_series.InsertHistoryDay(date, m_nDate, items, previousClose, m_nExtraDays, m_nPointsPerDay);
        // Earlier days asked for before the cell's own day was known come now.
        if (ownDayFirst && static_cast<int>(m_series.PastDays().size()) < m_nExtraDays)
            RequestData();
    } else {
        if (date <= 0)
            date = m_nDate;
        m_nDate = date;
        m_series.Resize(m_nPointsPerDay);
        minute_series::StockFacts facts = m_facts;
        facts.previousClose = previousClose;
        facts.quoteOpen = ReadI32(answer + 24);
        m_series.AccumulateFullDay(items, facts, false);
        m_nDayReference = previousClose;
    }
    ComputeRange();
    Repaint();
}

void CCutStockTrend::SetMultiDay(int extraDays)
{
    // A cell of a page of several days stays on its own day at 0.
    if (extraDays <= 0 && m_nDayOffset == 0) {
        RemoveStyle(kMultiDayStyle);
        // One day again: today reloads.
        m_series.Resize(m_nPointsPerDay);
    } else {
        AddStyle(kMultiDayStyle);
        m_nExtraDays = std::clamp(extraDays, m_nDayOffset < 0 ? 0 : 1, kMaxExtraDays);
        // The days held stay: fewer days drop the oldest, more are asked
        // for by the next request.
        m_series.DropOldestDays(static_cast<int>(m_series.PastDays().size()) - m_nExtraDays, m_nPointsPerDay);
    }
    m_nCursorIndex = -1;
    ComputeRange();
    LayoutChildren(m_rect, m_pView, 0);
    Repaint();
}

int CCutStockTrend::ChartPoints() const
{
    return IsMultiDay() ? std::max(m_series.Capacity(), m_nPointsPerDay * (m_nExtraDays + 1)) : m_nPointsPerDay;
}

int32_t CCutStockTrend::PointDate(int point) const
{
    if (!IsMultiDay() || m_nPointsPerDay <= 0)
        return m_nDate;
    const int day = point / m_nPointsPerDay;
    const std::vector<int32_t>& past = m_series.PastDays();
    return day < static_cast<int>(past.size()) ? past[static_cast<size_t>(day)] : m_nDate;
}

bool CCutStockTrend::OnPush(int minute, int32_t price, uint32_t cumulativeVolume, int32_t openInterest)
{
    // A past day of a page of several days takes no pushes of today.
    if ((m_facts.marketClass == 0x2000 || m_facts.marketClass == 0x5000) || m_series.Count() < 1 || m_nDayOffset < 0)
        return false;
    // Today stands after the past days of a multi-day chart.
    const int offset = IsMultiDay() ? m_series.Capacity() - m_nPointsPerDay : 0;
    if (!m_series.ApplyPush(minute, price, cumulativeVolume, m_facts, offset))
        return false;
    if (m_facts.marketClass == kFuturesClass && !IsMultiDay())
        PushOpenInterest(minute, openInterest);
    ComputeRange();
    Repaint();
    return true;
}

void CCutStockTrend::ApplyPushedQuotes(const uint8_t* answer, int length)
{
    // Hong Kong and foreign indices push no minutes; the history window
    // shows a past day; before the first full answer there is no day to extend.
    if (!m_pStock || TestStyle(kHistoryWindowStyle) != 0 || m_series.Count() < 1)
        return;
    const CMarketData* market = GetMarketInfoByType(m_pStock->m_code.m_wMarket);
    // The compact chart may show another day than the market's.
    if (TestStyle(kCompactStyle) != 0 && m_nDate != 0 && market != nullptr &&
        m_nDate != market->GetInfo()->m_nTradeDate)
        return;
    CStockInfo info;
    info.m_code = m_pStock->m_code;
    CPtrArray records;
    const void* first = nullptr;
    if (FindCodeInAnswerList(answer, &first, &info, &records, 0, length) <= 0)
        return;
    for (INT_PTR i = 0; i < records.GetSize(); ++i) {
        const auto* record = static_cast<const uint8_t*>(records[i]);
        uint16_t minute = 0;
        std::memcpy(&minute, record + kPushMinuteOffset, 2);
        uint32_t volume = 0;
        std::memcpy(&volume, record + kPushVolumeOffset, 4);
        OnPush(minute, ReadI32(record + kPushPriceOffset), volume, ReadI32(record + kPushOpenInterestOffset));
    }
}

void CCutStockTrend::PushOpenInterest(int point, int32_t openInterest)
{
    // Until the day's series came (0x060B) there is no line to extend: a
    // lone pushed value would draw from zero.
    if (m_nInterestCount < 1 || point < 0 || point >= static_cast<int>(m_openInterestValues.size()))
        return;
    const auto at = static_cast<size_t>(point);
    const int32_t last = m_openInterestValues[static_cast<size_t>(m_nInterestCount - 1)];
    for (size_t i = static_cast<size_t>(m_nInterestCount); i < at; ++i)
        m_openInterestValues[i] = last;
    m_openInterestValues[at] = openInterest != 0 || point == 0 ? openInterest : (at > 0 ? m_openInterestValues[at - 1] : last);
    m_nInterestCount = std::max(m_nInterestCount, point + 1);
    if (m_nChartType == kChartOpenInterest)
        m_openInterest->SetCursorPoint(m_nCursorIndex, nullptr);
}

int CCutStockTrend::PointClockMinutes(int point) const
{
    if (IsMultiDay() && m_nPointsPerDay > 0)
        point %= m_nPointsPerDay;
    return bar_time::SessionOffset(m_nDate > 0 ? m_nDate : 1, point, m_sessions);
}

CString CCutStockTrend::GetExportText(int point, int type) const
{
    const int clock = PointClockMinutes(point);
    const int32_t date = PointDate(point);
    CString text;
    if (type == 0)
        text.Format("%02d%02d%02d%02d", date / 100 % 100, date % 100, clock / 60, clock % 60);
    else if (date != m_nDate)
        text.Format("%02d/%02d-%02d:%02d", date / 100 % 100, date % 100, clock / 60, clock % 60);
    else
        text.Format("%02d:%02d", clock / 60, clock % 60);
    return text;
}

CString CCutStockTrend::DayCaption() const
{
    CString text;
    if (m_nDate <= 0)
        return text;
    const int y = m_nDate / 10000, m = m_nDate / 100 % 100, d = m_nDate % 100;
    // Weekday() counts from Monday; the names count from Sunday (1).
    const int sundayFirst = (bar_time::Weekday(y, m, d) + 1) % 7 + 1;
    text.Format("%04d/%02d/%02d %s", y, m, d, GetWeekDayName(sundayFirst).GetString());
    return text;
}

// --- mouse and keys -----------------------------------------------------------

BOOL CCutStockTrend::OnLButtonDown(UINT flags, int x, int y, void* extra)
{
    if (!::PtInRect(&m_rect, POINT{x, y}))
        return FALSE;
    // A click on an overlaid stock's name selects that overlay.
    if (!m_overlays.empty() && !IsMultiDay())
        HitOverlayLegends(x, y);
    m_nCursorMode = 1;
    return OnMouseMove(flags, x, y, extra);
}

BOOL CCutStockTrend::OnMouseMove(UINT, int x, int y, void*)
{
    if (m_nCursorMode == 0 || m_series.Count() == 0 || !::PtInRect(&m_rect, POINT{x, y}))
        return FALSE;
    const RECT r = PriceRect();
    const int points = ChartPoints();
    const double pitch = points > 1 ? static_cast<double>(r.right - r.left - 1) / (points - 1) : 1;
    const int point = std::clamp(static_cast<int>((x - r.left) / pitch + 0.5), 0, m_series.Count() - 1);
    OnCrossCursorMove(point, y, m_pView);
    return TRUE;
}

void CCutStockTrend::OnCrossCursorMove(int point, int y, CQKView*)
{
    m_nCursorIndex = point;
    m_nCrossY = y;
    // The lower figure's legend follows the cursor.
    if (point >= 0 && m_lowerFigure != m_volume.get())
        if (auto* series = dynamic_cast<CDrawTIndexSeries*>(m_lowerFigure))
            series->SetCursorPoint(point, nullptr);
    if (point < 0) {
        m_lineTip.Hide();
    } else {
        const RECT axis = TimeAxisRect();
        const int x = PointX(point);
        m_lineTip.ShowNow(GetExportText(point, 1), RECT{x - 24, axis.top, x + 24, axis.bottom});
    }
    Repaint();
}

int CCutStockTrend::OnKeyDown(UINT key, UINT, UINT)
{
    const int count = m_series.Count();
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
        if (count == 0)
            return 0;
        if (m_nCursorMode == 0) {
            m_nCursorMode = 1;
            OnCrossCursorMove(count - 1, m_nCrossY, m_pView);
        } else {
            OnCrossCursorMove(std::clamp(m_nCursorIndex + (key == VK_LEFT ? -1 : 1), 0, count - 1), m_nCrossY,
                              m_pView);
        }
        return 1;
    case VK_ESCAPE:
        return EndTracking() != 0 ? 1 : 0;
    case VK_DELETE:
        // 删除叠加: every overlaid stock goes.
        if (m_overlays.empty())
            return 0;
        RemoveOverlays();
        return 1;
    case VK_PRIOR:
    case VK_NEXT: {
        // A day of a page of several days leaves the paging to its page.
        if (m_pView == nullptr || TestStyle(kHistoryWindowStyle) || m_bDayOfPage)
            return 0;
        const CStockInfo* next = m_pView->StepStockList(m_pView->GetContextBlock(), key == VK_NEXT);
        if (next == nullptr)
            return 0;
        // The next stock is shown over as many days as this one was.
        const int days = ExtraDays();
        OnStockChanged(next);
        if (days > 0)
            OnMenuCommand(kDaysCommandBase + days, 0);
        Repaint();
        // A run of presses asks once, after the last.
        m_requestTimer.Start(ViewWindow(), kRequestDelay);
        return 1;
    }
    default:
        return OnOperationKey(key);
    }
}

void RegisterTrendPane()
{
    RegisterPaneCreator(PaneClass::Trend, [](const PaneCreateArgs& args) -> CQKDrawObj* {
        RECT r{};
        if (args.view != nullptr)
            args.view->GetDrawRect(&r);
        return new CCutStockTrend(&r, args.view, args.stock);
    });
}
