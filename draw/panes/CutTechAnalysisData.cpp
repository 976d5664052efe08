// The technical-analysis pane's data: its requests, the answers and pushed
// quotes it takes, and the bars it prepares from them.

#include "draw/panes/CutTechAnalysis.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "comm/Packet.h"
#include "core/ExRightsTable.h"
#include "core/FolderTable.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/QuoteUtilities.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/PacketFields.h"
#include "draw/base/RequestGrouping.h"
#include "draw/figures/LineToolBase.h"
#include "draw/figures/TechAnalysisObj.h"
#include "draw/panes/FundFlowFile.h"
#include "draw/panes/TechPaneTexts.h"
#include "platform/controls/WinDialogs.h"
#include "platform/window/WinUser.h"

namespace {

constexpr uint16_t kHistoryRequest = 0x0402;
constexpr uint16_t kPushedQuotes = 0x0A01;
constexpr int kAfterHoursInfoKind = 105;  // the page kind of the after-hours information list
// A pushed record: its minute index at 8 and the day's quote block at 192.
constexpr int kPushMinuteOffset = 8;
constexpr int kPushQuoteOffset = 192;
constexpr int kHistoryRequestSize = 44;
// Answers about the history request: how many bars the server holds, and
// that it holds no more.
constexpr uint16_t kHistoryCountAnswer = 0x020C;
constexpr uint16_t kQuoteAnswer = 0x0201;
// In a quote answer's item: the code and the first quote words, and the
// day's volume and amount of its quote block.
constexpr int kQuoteWordsOffset = 8;
constexpr int kQuoteVolumeOffset = 208;
constexpr int kQuoteAmountOffset = 212;
constexpr uint16_t kNoMoreHistoryAnswer = 0x0206;
// Extra per-bar data of a calculation channel.
constexpr uint16_t kExtraDataAnswer = 0x0509;
constexpr int kExtraDataOffset = 24;
// An extra-data answer of unknown length is trusted only this far.
constexpr int32_t kMaxExtraDataBytes = 1 << 20;
constexpr int kFundFlowRequestSize = 28;

using Bars = std::span<const KLineRecord>;

// Room for `more` bars past the ones held and for the bars a session pushes
// after them, taken only when the bars would not fit.
void ReserveLiveRoom(std::vector<KLineRecord>& bars, size_t more = 0)
{
    const size_t n = bars.size() + more;
    if (bars.capacity() < n || (more == 0 && bars.capacity() < n + 16))
        bars.reserve(n + 256 + n / 16);
}

}  // namespace

void CCutTechAnalysis::AddOverlayRequests(BYTE serial, CPtrArray* packets, CWordArray* lengths)
{
    if (packets == nullptr || lengths == nullptr)
        return;
    for (size_t h = 1; h < m_holders.size(); ++h) {
        KLineDataHolder& overlay = *m_holders[h];
        if (overlay.BarCount() > 0)
            continue;
        const std::vector<uint8_t> request = BuildHistoryRequest(serial, overlay.m_stock);
        if (request.empty())
            continue;
        uint8_t* packet = AllocRequestPacket(kHistoryRequestSize);
        std::memcpy(packet, request.data(), request.size());
        packets->Add(packet);
        lengths->Add(kHistoryRequestSize);
        overlay.m_nRequested = 1;
    }
}

bool CCutTechAnalysis::SendHistoryRequest(const StockCode& stock)
{
    CPtrArray packets;
    CWordArray lengths;
    CPtrArray extra;
    const BYTE serial = NextRequestSerial(1);
    const std::vector<uint8_t> request = BuildHistoryRequest(serial, stock);
    if (request.empty())
        return false;
    uint8_t* packet = AllocRequestPacket(kHistoryRequestSize);
    std::memcpy(packet, request.data(), request.size());
    packets.Add(packet);
    lengths.Add(kHistoryRequestSize);
    SendDataRequests(serial, &packets, &lengths, &extra, REQUEST_NOW | REQUEST_NO_REGISTER);
    return true;
}

std::vector<uint8_t> CCutTechAnalysis::BuildHistoryRequest(BYTE serial, const StockCode& stock)
{
    int16_t multiplier = 1;
    uint16_t kind = 0x10;
    CString name;
    int type = 0;
    if (!GetPeriodInfo(m_nPeriod, &multiplier, &kind, &name, &type))
        return {};
    m_wBarsWanted = tech_pane::HistoryBarsWanted(m_wBarsWanted, multiplier);
    std::vector<uint8_t> packet(kHistoryRequestSize, 0);
    const int16_t items = 3;
    const uint32_t owner = GetOwnerKey();
    const int16_t requestMultiplier = kind == 0xC0 ? 1 : multiplier;
    std::memcpy(packet.data(), &kHistoryRequest, 2);
    packet[2] = serial;
    std::memcpy(packet.data() + 4, &owner, 4);
    std::memcpy(packet.data() + 8, &stock, 8);
    std::memcpy(packet.data() + 16, &items, 2);
    std::memcpy(packet.data() + 20, &requestMultiplier, 2);
    std::memcpy(packet.data() + 24, &m_nReceived, 4);
    std::memcpy(packet.data() + 28, &m_wBarsWanted, 2);
    std::memcpy(packet.data() + 30, &kind, 2);
    std::memcpy(packet.data() + 32, &stock, 8);
    return packet;
}

void* CCutTechAnalysis::MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray*,
                                    CPtrArray* packets, CWordArray* lengths)
{
    if (m_bySimpleMode == 1)
        return nullptr;
    // A day chart asks for its stock's after-hours information list, whose
    // titles mark their bars, until the list came.
    if (m_nPeriod == bar_time::kDay && !m_bInfoMineListed && packets != nullptr && lengths != nullptr &&
        m_pView != nullptr && !m_pView->IsSmallView()) {
        if (const CStockInfo* current = GetCurCode()) {
            PageStockRecord record;
            record.m_code = current->m_code;
            m_pView->MakeInfoPathRequest(&record, static_cast<int>(GetOwnerKey()), kAfterHoursInfoKind, packets,
                                         lengths);
        }
    }
    CStockInfo* info = (stock != nullptr && *stock != nullptr) ? *stock : GetCurCode();
    if (info == nullptr) {
        *length = 0;
        return nullptr;
    }
    if (packets != nullptr && lengths != nullptr) {
        uint8_t* flow = AllocRequestPacket(kFundFlowRequestSize);
        const uint16_t type = fund_flow::kAnswerType;
        const int16_t items = 1;
        const uint32_t owner = GetOwnerKey();
        std::memcpy(flow, &type, 2);
        flow[2] = serial;
        std::memcpy(flow + 4, &owner, 4);
        std::memcpy(flow + 8, &info->m_code, 8);
        std::memcpy(flow + 16, &items, 2);
        std::memcpy(flow + 20, &info->m_code, 8);
        packets->Add(flow);
        lengths->Add(kFundFlowRequestSize);
    }
    // A new series starts from what the main chart needs to fill its window
    // with the indicators' longest period before it, never from the last count.
    if (m_nReceived <= 0) {
        m_wBarsWanted = 0;
        m_bMoreRequested = false;
        if (const CDrawTechKLine* main = MainFigure())
            m_wBarsWanted = static_cast<uint16_t>(std::clamp(main->RequiredExtraBars(IndicatorNames()), 0, 32000));
    }
    const uint16_t wanted = m_wBarsWanted;
    const std::vector<uint8_t> history = BuildHistoryRequest(serial, info->m_code);
    // A new series brings the overlays' bars with it, asked for as many bars.
    if (m_nReceived <= 0 && !history.empty() && m_holders.size() > 1) {
        const uint16_t mainWanted = m_wBarsWanted;
        m_wBarsWanted = wanted;
        AddOverlayRequests(serial, packets, lengths);
        m_wBarsWanted = mainWanted;
    }
    if (history.empty()) {
        *length = 0;
        return nullptr;
    }
    uint8_t* packet = AllocRequestPacket(kHistoryRequestSize);
    std::memcpy(packet, history.data(), history.size());
    *length = kHistoryRequestSize;
    return packet;
}

void CCutTechAnalysis::RequestData()
{
    if (m_bySimpleMode == 1 || !m_pStock || !MainData())
        return;
    m_nReceived = 0;
    CPtrArray packets;
    CWordArray lengths;
    CPtrArray extra;
    const BYTE serial = NextRequestSerial(1);
    short length = 0;
    CStockInfo* stock = m_pStock.get();
    // The stocks the server is to push for the page: the chart's own first,
    // then those the right bar adds. Without them a stock the chart went to
    // gets no live quotes, and the right bar's quote table, whose answer a
    // later request of the page can outrun, would stay empty.
    extra.Add(stock);
    if (void* main = MakeRequest(&stock, serial, &length, 0, &extra, &packets, &lengths)) {
        packets.Add(main);
        lengths.Add(static_cast<WORD>(length));
    }
    AddCompanionRequests(serial, &extra, &packets, &lengths);
    SendDataRequests(serial, &packets, &lengths, &extra, REQUEST_NOW);
}

void CCutTechAnalysis::ApplyHistoryAnswer(const uint8_t* answer, int length)
{
    KLineDataHolder* holder = nullptr;
    StockCode code{};
    std::memcpy(&code, answer + 8, 8);
    for (auto& h : m_holders)
        if (h->m_stock == code)
            holder = h.get();
    if (holder == nullptr)
        return;
    if (length < 20)
        return;
    const int32_t n = ReadI32(answer + 16);
    // The count comes from the wire: take only the items that arrived.
    const int32_t fit = std::max(0, (length - 20) / 32);
    const int32_t count = std::min(n, fit);
    if (count <= 0)
        return;
    std::vector<KLineRecord> records(static_cast<size_t>(count), KLineRecord{});
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(&records[static_cast<size_t>(i)], answer + 20 + 32 * static_cast<size_t>(i), 32);
    if (holder == MainData()) {
        m_nReceived += count;
        m_bMoreRequested = false;
    }
    holder->AppendRawBars(records, bar_time::IsMinuteDated(m_nPeriod, m_nPeriodSubMode));
    PrepareBars(holder);
    // Overlays keep one bar per main bar: aligned again whenever either changes.
    for (size_t h = 1; h < m_holders.size(); ++h) {
        if (holder != MainData() && holder != m_holders[h].get())
            continue;
        PrepareBars(m_holders[h].get());
        m_holders[h]->AlignToMain(*MainData());
    }
    RebuildFigures();
    ScrollToNewest();
    if (holder == MainData())
        LoadLineStudiesOnce();
}

void CCutTechAnalysis::ScrollToNewest()
{
    if (m_nCursorMode == 0 && MainData() != nullptr)
        m_nCursorBar = MainData()->BarCount() - 1;
}

void CCutTechAnalysis::OnViewUpdate(CQKView* view, UINT code, LPARAM extra)
{
    const UINT recompiled = ::RegisterWindowMessageA("Compile Update Data");
    // One less is the ex-rights switch: the mode is read again from the
    // chart options the switch has just set.
    if (code == recompiled - 1)
        m_nExRights = ExRightsModeOfOptions();
    if ((code == recompiled || code == recompiled - 1) && MainData() != nullptr && MainData()->BarCount() > 0)
        PrepareAllBars();
    // A formula whose parameters or text changed: the figures that draw it
    // bind it again and recompute. The record is taken for a formula only
    // when it is the one a figure draws (ex-rights changes come the same way).
    if (extra != 0) {
        for (const auto& figure : m_figures) {
            const auto* indicator = static_cast<const CTechAnalysisObj*>(figure->GetIndicatorObj());
            if (indicator && reinterpret_cast<LPARAM>(indicator->GetFormula()) == extra)
                figure->OnViewUpdate(code, indicator->GetFormula());
        }
    }
    CCutBase::OnViewUpdate(view, code, extra);
}

void CCutTechAnalysis::OnUpdate(void* data, CQKView*, int length) { OnAnswer(static_cast<const uint8_t*>(data), length); }

void CCutTechAnalysis::OnAnswer(const uint8_t* answer, int length)
{
    // Nothing is read from an answer of unknown length or without a header.
    if (answer == nullptr || length < 16 || m_bySimpleMode == 1)
        return;
    if (IsAnswerType(answer, fund_flow::kAnswerType, length)) {
        const auto size = static_cast<size_t>(length);
        if (fund_flow::WriteAnswer(answer, size, GetFolderPath(FOLDER_DATA)) == fund_flow::WriteResult::NoFolder)
            ::MessageBoxA(ViewWindow(), "创建资金流向目录失败", nullptr, MB_OK);
        // The days stay with the pane too, for the frame's pages to read.
        if (std::vector<uint8_t> days = fund_flow::DayRecords(answer, size); !days.empty()) {
            StockCode stock;
            std::memcpy(&stock, answer + fund_flow::kRecordsOffset + 4, sizeof stock);
            if (!m_pDataSource || !(m_pDataSource->Stock() == stock))
                m_pDataSource = std::make_unique<CChartDataHolder>(stock);
            m_pDataSource->SetBlock(kFundFlowDaySeries, std::move(days));
        }
        return;
    }
    // The after-close information list of the stock marks its bars.
    if (const auto& readers = GetOutsideDataReaders(); readers.afterCloseRows && MainData() != nullptr &&
                                                         IsAnswerForCurrentRequest(answer) &&
                                                         std::memcmp(answer + 8, &MainData()->m_stock, 8) == 0) {
        std::vector<BarInfoRow> rows;
        if (readers.afterCloseRows(answer, length, &rows)) {
            m_bInfoMineListed = true;
            ApplyBarInfoRows(std::move(rows));
            return;
        }
    }
    if (IsAnswerType(answer, kPushedQuotes, length)) {
        ApplyPushedQuotes(answer, length);
        return;
    }
    if (!IsAnswerForCurrentRequest(answer) || !IsOwnerOf(answer))
        return;
    if (IsAnswerType(answer, kHistoryRequest, length)) {
        ApplyHistoryAnswer(answer, length);
    } else if (IsAnswerType(answer, kQuoteAnswer, length)) {
        ApplyQuoteAnswer(answer, length);
    } else if (IsAnswerType(answer, kHistoryCountAnswer, length)) {
        if (length >= 20)
            m_nReceived = ReadI32(answer + 16);
    } else if (IsAnswerType(answer, kNoMoreHistoryAnswer, length)) {
        m_nReceived = -1;
        m_bMoreRequested = false;
    } else if (IsAnswerType(answer, kExtraDataAnswer, length)) {
        OnExtraDataAnswer(answer, length);
    }
}

bool CCutTechAnalysis::OnExtraDataAnswer(const uint8_t* answer, int length)
{
    if (length < kExtraDataOffset)
        return false;
    uint16_t channel = 0;
    std::memcpy(&channel, answer + 16, 2);
    const int32_t size = ReadI32(answer + 20);
    if (size <= 0 || channel < 1 || channel > 99)
        return false;
    // The data must lie within the packet: a length past its end would read
    // someone else's memory.
    if (size > length - kExtraDataOffset || size > kMaxExtraDataBytes)
        return false;
    m_extraData[channel].assign(answer + kExtraDataOffset, answer + kExtraDataOffset + size);
    Repaint();
    return true;
}

void CCutTechAnalysis::OnLocalUpdate(void* data, CQKView*, int length)
{
    const auto* packet = static_cast<const uint8_t*>(data);
    const OutsideDataReaders& readers = GetOutsideDataReaders();
    if (packet == nullptr || length < 3 || !readers.barRows || m_bySimpleMode == 1 || packet[2] != readers.serial)
        return;
    uint16_t type = 0;
    std::memcpy(&type, packet, 2);
    if (!IsOutsideBarRowsType(type))
        return;
    std::vector<BarInfoRow> rows;
    readers.barRows(packet, length, &rows);
    ApplyBarInfoRows(std::move(rows));
}

void CCutTechAnalysis::ApplyBarInfoRows(std::vector<BarInfoRow> rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const BarInfoRow& a, const BarInfoRow& b) { return a.date < b.date; });
    m_infoRows = std::move(rows);
    if (MainData() == nullptr)
        return;
    PrepareBars(MainData());
    RebuildFigures();
    ScrollToNewest();
    if (!m_infoRows.empty())
        Repaint();
}

std::span<const BarInfoRow> CCutTechAnalysis::InfoRowsOfBar(int bar) const
{
    const KLineDataHolder* data = MainData();
    if (data == nullptr || bar < 0 || bar >= data->BarCount())
        return {};
    const int32_t date = data->Bars()[static_cast<size_t>(bar)].m_nDate;
    const auto [first, last] = std::equal_range(m_infoRows.begin(), m_infoRows.end(), BarInfoRow{date, {}, {}},
                                                [](const BarInfoRow& a, const BarInfoRow& b) { return a.date < b.date; });
    return {first, last};
}

std::vector<CString> CCutTechAnalysis::InformationTitles(int bar) const
{
    std::vector<CString> titles;
    for (const BarInfoRow& row : InfoRowsOfBar(bar))
        titles.push_back(row.title);
    return titles;
}

BOOL CCutTechAnalysis::OpenBarInformation(int bar)
{
    const auto& open = GetOutsideDataReaders().openBarInformation;
    const std::span<const BarInfoRow> rows = InfoRowsOfBar(bar);
    if (rows.empty() || !open)
        return FALSE;
    HWND window = ViewWindow();
    open(window ? CWnd::FromHandle(window) : nullptr, &MainData()->m_stock, rows);
    return TRUE;
}

const std::vector<uint8_t>* CCutTechAnalysis::ExtraData(int channel) const
{
    const auto found = m_extraData.find(channel);
    return found != m_extraData.end() ? &found->second : nullptr;
}

void CCutTechAnalysis::ApplyQuoteAnswer(const uint8_t* answer, int length)
{
    if (!m_pStock)
        return;
    const uint16_t cls = GetMarketClass(m_pStock->m_code.m_wMarket);
    for (const auto& holder : m_holders) {
        CStockInfo info;
        info.m_code = holder->m_stock;
        CPtrArray items;
        const void* first = nullptr;
        if (FindCodeInAnswerList(answer, &first, &info, &items, 0, length) <= 0)
            continue;
        // The last item of the stock wins, as a later quote would.
        const auto* item = static_cast<const uint8_t*>(items[items.GetSize() - 1]);
        std::memcpy(holder->m_quoteWords.data(), item + kQuoteWordsOffset, holder->m_quoteWords.size());
        const int32_t volume = ReadI32(item + kQuoteVolumeOffset);
        const int32_t amount = ReadI32(item + kQuoteAmountOffset);
        // The day's totals seed the live merge, so later pushes add only
        // what traded since. Futures keep their int amount as a float, as the
        // merge reads it; foreign exchange has no volume.
        if (cls == MARKET_CLASS_FOREX) {
            holder->m_live.lastQuoteVolume = 0;
            holder->m_live.lastQuoteAmount = 0;
        } else {
            holder->m_live.lastQuoteVolume = volume;
            holder->m_live.lastQuoteAmount = cls == MARKET_CLASS_FUTURES
                                                 ? std::bit_cast<uint32_t>(static_cast<float>(amount))
                                                 : static_cast<uint32_t>(amount);
        }
    }
}

void CCutTechAnalysis::ApplyPushedQuotes(const uint8_t* answer, int length)
{
    KLineDataHolder* holder = MainData();
    if (holder == nullptr || m_nPeriod == bar_time::kMinute180 || m_bInverseRate)
        return;
    CStockInfo info;
    info.m_code = holder->m_stock;
    CPtrArray records;
    const void* first = nullptr;
    if (FindCodeInAnswerList(answer, &first, &info, &records, 0, length) <= 0)
        return;
    const uint16_t type = holder->m_stock.m_wMarket;
    const CMarketData* market = GetMarketInfoByType(type);
    if (market == nullptr)
        return;
    const int tradingDate = market->GetInfo()->m_nTradeDate;
    const AnswerBytes bytes(answer, length);
    for (INT_PTR i = 0; i < records.GetSize(); ++i) {
        const auto* record = static_cast<const uint8_t*>(records[i]);
        // The fields read run to the end of a stock's part; a shorter item
        // (an index's) has not all of them.
        if (!bytes.Has(bytes.OffsetOf(record), kPushQuoteOffset + 112))
            continue;
        uint16_t minute = 0;
        std::memcpy(&minute, record + kPushMinuteOffset, 2);
        const uint8_t* block = record + kPushQuoteOffset;
        bar_time::LiveQuote quote;
        quote.open = ReadI32(block);
        quote.high = ReadI32(block + 4);
        quote.low = ReadI32(block + 8);
        quote.price = ReadI32(block + 12);
        quote.volume = ReadI32(block + 16);
        std::memcpy(&quote.amount, block + 20, 4);
        quote.lotSize = ReadI32(block + 104);
        quote.count = ReadI32(block + 108);
        // The clock minute of the quote from the market's session table.
        CTime when;
        int clock = 0;
        if (MinuteIndexToCTime(&when, type, minute, FALSE))
            clock = when.GetHour() * 60 + when.GetMinute();
        ApplyQuote(quote, tradingDate, clock);
    }
}

bar_time::MergeResult CCutTechAnalysis::ApplyQuote(const bar_time::LiveQuote& quote, int tradingDate,
                                                   int clockMinutes, int quoteSecond)
{
    KLineDataHolder* holder = MainData();
    if (holder == nullptr || m_nPeriod == bar_time::kMinute180 || m_bInverseRate)
        return bar_time::MergeResult::Updated;
    bar_time::MergeContext ctx;
    ctx.period = m_nPeriod;
    ctx.subMode = m_nPeriodSubMode;
    ctx.priceDivisor = m_nPriceDivisor;
    ctx.tradingDate = tradingDate;
    ctx.clockMinutes = clockMinutes;
    ctx.quoteSecond = quoteSecond;
    ctx.marketType = holder->m_stock.m_wMarket;
    // Pushed quotes count shares, the bars count the stock's lots.
    ctx.volumeUnit = GetStockVolumeUnit(&holder->m_stock, quote.lotSize);
    if (holder->m_live.lastQuoteVolume == 0 && (ctx.marketType & 0xF000) != 0x8000) {
        // The first quote seeds the totals, so only later quotes add volume.
        holder->m_live.lastQuoteVolume = quote.volume;
        holder->m_live.lastQuoteAmount = quote.amount;
    }
    // The quote changes the newest bar or adds one: the raw bars change in
    // place and everything after follows from the first changed bar only.
    std::vector<KLineRecord>& raw = holder->MutableRawBars();
    KLineRecord bar = raw.empty() ? KLineRecord{} : raw.back();
    bar.m_wFlags = 0;
    bar.m_nExtra = 0;
    const bar_time::MergeResult result = bar_time::MergeQuoteIntoBar(&bar, quote, ctx, &holder->m_live, raw);
    if (result == bar_time::MergeResult::NewBar) {
        ReserveLiveRoom(raw, 1);
        raw.push_back(bar);
    }
    else if (!raw.empty())
        raw.back() = bar;
    const int firstChanged = std::max(0, static_cast<int>(raw.size()) - (result == bar_time::MergeResult::NewBar ? 2 : 1));
    PrepareBars(holder, firstChanged);
    FeedLiveBars(firstChanged);
    ScrollToNewest();
    return result;
}

void CCutTechAnalysis::PrepareBars(KLineDataHolder* holder, int from)
{
    const std::span<const KLineRecord> raw = holder->RawBars();
    std::vector<KLineRecord>& bars = holder->MutableBars();
    // Ex-rights adjust each bar by its own date and the marks go by date, so
    // only the changed raw bars need them again; compression regroups runs
    // and inversion is never live, so those start again from the start.
    const bool tailOnly = from > 0 && !raw.empty() && m_nBarMode != kBarModeCompressed && !m_bInverseRate &&
                          static_cast<size_t>(from) <= bars.size() && static_cast<size_t>(from) <= raw.size();
    if (!tailOnly) {
        // Every transform starts again from the raw bars, so they combine in
        // one order whatever was switched last.
        from = 0;
        holder->RestoreRawBars();
        // Room for the bars a session pushes, so a new bar moves neither copy.
        ReserveLiveRoom(holder->MutableRawBars());
        ReserveLiveRoom(bars);
    } else {
        bars.resize(raw.size());
        std::copy(raw.begin() + from, raw.end(), bars.begin() + from);
    }
    const auto start = static_cast<size_t>(from);
    if (m_nExRights != 0 && m_nPeriod >= bar_time::kDay && m_nPeriod <= bar_time::kMultiDay && bars.size() > start)
        AdjustBarsForExRights(bars.data() + start, static_cast<int>(bars.size() - start), &holder->m_stock,
                              m_nExRights);
    if (m_nBarMode == kBarModeCompressed)
        holder->CompressBarsByDirection();
    if (m_bInverseRate)
        holder->InvertPrices(m_nPriceDivisor);
    if (holder == MainData()) {
        MarkExRightsBars(holder, start);
        MarkInfoRowBars(holder, start);
    }
}

void CCutTechAnalysis::MarkInfoRowBars(KLineDataHolder* holder, size_t from) const
{
    constexpr uint16_t kHasRow = 0x0001;
    constexpr uint16_t kRowMarks = 0x2001;
    std::vector<KLineRecord>& bars = holder->MutableBars();
    for (size_t i = from; i < bars.size(); ++i) {
        KLineRecord& bar = bars[i];
        const auto row = std::lower_bound(m_infoRows.begin(), m_infoRows.end(), bar.m_nDate,
                                          [](const BarInfoRow& r, int32_t date) { return r.date < date; });
        if (row != m_infoRows.end() && row->date == bar.m_nDate)
            bar.m_wFlags |= kRowMarks;
        else
            bar.m_wFlags &= static_cast<uint16_t>(~kHasRow);
    }
}

void CCutTechAnalysis::ReplaceMainBars(std::vector<KLineRecord> bars)
{
    if (MainData() == nullptr)
        return;
    // Both copies: with no raw bars the working ones would stay as they were.
    MainData()->SetBars(bars);
    MainData()->SetRawBars(std::move(bars));
    PrepareAllBars();
}

void CCutTechAnalysis::PrepareAllBars()
{
    if (MainData() == nullptr)
        return;
    PrepareBars(MainData());
    for (size_t h = 1; h < m_holders.size(); ++h) {
        PrepareBars(m_holders[h].get());
        m_holders[h]->AlignToMain(*MainData());
    }
    RebuildFigures();
}

void CCutTechAnalysis::SetInverseRate(bool on)
{
    if (on == m_bInverseRate)
        return;
    m_bInverseRate = on;
    PrepareAllBars();
}

void CCutTechAnalysis::SetBarMode(int mode)
{
    m_nBarMode = mode;
    PrepareAllBars();
}

int CCutTechAnalysis::ExRightsModeOfOptions()
{
    // "自动除权" on adjusts; "向后除权" beside it makes the adjustment backward.
    constexpr uint32_t kAuto = 0x40000;
    constexpr uint32_t kBackward = 0x80000;
    const CPublicData* data = GetPublicData();
    if (!data->TestOption(kAuto))
        return 0;
    return data->TestOption(kBackward) ? EXRIGHTS_MODE_BACKWARD : EXRIGHTS_MODE_FORWARD;
}

void CCutTechAnalysis::SetExRightsMode(int mode)
{
    m_nExRights = mode == EXRIGHTS_MODE_FORWARD || mode == EXRIGHTS_MODE_BACKWARD ? mode : 0;
    PrepareAllBars();
}
