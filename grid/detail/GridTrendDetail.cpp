/*
 * Shows the ticks of one stock, one row each, in columns chosen by its market. DispatchAnswer
 * sorts the incoming packets: the reply to the table's own request replaces the held ticks, while
 * pushed ticks and pushed quotes add to their end. Outside Hong Kong the reply and the quotes
 * carry a running volume, so m_nLastTotalVolume is kept to turn it into the volume of a single
 * tick. FillDetailRow depends on the row filled before it through m_wLastRowMinute, so the rows of
 * a page are to be filled from top to bottom.
 */
#include "grid/detail/GridTrendDetail.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "comm/Packet.h"
#include "core/QuoteUtilities.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/PacketFields.h"
#include "grid/columns/CellValues.h"

namespace {

constexpr uint16_t kTicksAnswer = 0x0601;
constexpr uint16_t kPushedQuotes = 0x0A01;
constexpr uint16_t kPushedTicks = 0x0A06;
constexpr int kTextFlags = 0x15;

// Offsets in a quote item: the common part's minute index and second, and the
// market part (from +192) of a security: last price, cumulative volume, best
// bid and ask.
constexpr size_t kMinuteAt = 8;
constexpr size_t kSecondAt = 10;
constexpr size_t kPriceAt = 12;
constexpr size_t kVolumeAt = 16;
constexpr size_t kBidAt = 24;
constexpr size_t kAskAt = 64;

// The class is the top four bits of the market: 0x2310 gives 0x2000. No stock gives 0.
uint16_t MarketClassOf(const CStockInfo* stock)
{
    return stock ? static_cast<uint16_t>(stock->m_code.m_wMarket & 0xF000) : 0;
}

}  // namespace

IMPLEMENT_DYNCREATE(CGridTrendDetail, CGridTableDetailBase)

BEGIN_MESSAGE_MAP(CGridTrendDetail, CGridTableDetailBase)
    ON_WM_CREATE()
END_MESSAGE_MAP()

CGridTrendDetail::CGridTrendDetail() = default;
CGridTrendDetail::~CGridTrendDetail() = default;

int CGridTrendDetail::OnCreate(LPCREATESTRUCT cs) { return CGridTableDetailBase::OnCreate(cs) == -1 ? -1 : 0; }

bool CGridTrendDetail::IsHongKong() const { return MarketClassOf(GetStock()) == MARKET_CLASS_HONGKONG; }
bool CGridTrendDetail::IsFutures() const { return MarketClassOf(GetStock()) == MARKET_CLASS_FUTURES; }
bool CGridTrendDetail::IsForex() const { return MarketClassOf(GetStock()) == MARKET_CLASS_FOREX; }

// The base binds the stock first. The unit is kept at 1 or more because TakeAnswerTicks uses it as
// the least growth that makes a trade.
void CGridTrendDetail::SetRequestParam(const ReportRequestParam& request)
{
    CGridTableDetailBase::SetRequestParam(request);
    if (!GetStock())
        return;
    m_nVolumeUnit = std::max(1, GetStockVolumeUnit(&GetStock()->m_code, 0));
    if (GetColumnCount() == 0)
        SetUpColumns();
}

// Forex gets three columns over three panels; other markets get six columns, futures eight.
void CGridTrendDetail::SetUpColumns()
{
    std::vector<int> ids{11000, 11001, 11002};
    if (IsForex()) {
        SetPanelCount(3);
    } else {
        ids.insert(ids.end(), {11003, 11004, 11005});
        if (IsFutures())
            ids.insert(ids.end(), {11007, 11008});
    }
    SetColumnIDs(ids, 1);
}

std::vector<uint8_t> CGridTrendDetail::BuildDataRequest(uint32_t ownerKey, uint8_t serial, int* flags,
                                                       std::vector<std::vector<uint8_t>>* others)
{
    if (flags)
        *flags = 1;
    // A Hong Kong table also subscribes to the stock's pushed ticks.
    if (others && IsHongKong())
        if (std::vector<uint8_t> subscription = OneStockRequest(kPushedTicks, ownerKey, serial); !subscription.empty())
            others->push_back(std::move(subscription));
    return OneStockRequest(kTicksAnswer, ownerKey, serial);
}

// Returns 1 when the packet was meant for this table, even if no tick came of it. The owner key is
// checked for the reply alone; pushes are matched by the stock they carry.
int CGridTrendDetail::DispatchAnswer(const uint8_t* packet, size_t length, uint32_t ownerKey)
{
    if (!packet || length < 20 || !GetStock() ||
        !IsAnswerForCurrentRequest(packet, static_cast<int>(std::min<size_t>(length, INT32_MAX))))
        return 0;
    const uint16_t type = ReadU16(packet);
    if (type == kPushedQuotes) {
        // A Hong Kong table gets its new ticks from the push it subscribed to, so quotes add none.
        if (IsHongKong())
            return 0;
        return TakePushedQuote(packet, length, [this](const uint8_t* item) { AppendQuoteTick(item); });
    }
    if (type == kPushedTicks) {
        const AnswerBytes answer(packet, static_cast<int>(std::min<size_t>(length, INT32_MAX)));
        PushedTrades trades;
        // A returned text is the reason to drop the packet; with null, trades.at and trades.count
        // tell where the ticks start and how many there are.
        if (const char* fault = FindPushedTrades(answer, GetStock()->m_code, sizeof(TickRecord),
                                                 EmptyTradeEntry::Passes, &trades)) {
            LogDroppedAnswer("CGridTrendDetail::DispatchAnswer", answer, fault);
            return 0;
        }
        if (trades.count <= 0)
            return 0;
        m_nVolumeUnit = std::max(1, GetStockVolumeUnit(&GetStock()->m_code, 0));
        std::vector<TickRecord> ticks(static_cast<size_t>(trades.count));
        std::memcpy(ticks.data(), packet + trades.at, ticks.size() * sizeof(TickRecord));
        AppendTicks(ticks.data(), trades.count);
        return 1;
    }
    if (type != kTicksAnswer || !IsOwnAnswer(packet, length, ownerKey))
        return 0;
    // Never past the answer's end, whatever its count claims.
    const int32_t claimed = ReadI32(packet + 16);
    const auto room = static_cast<int64_t>((length - 20) / sizeof(TickRecord));
    const int count = static_cast<int>(std::clamp<int64_t>(claimed, 0, room));
    // An empty reply is taken but leaves the ticks held before in place.
    if (count <= 0)
        return 1;
    std::vector<TickRecord> ticks(static_cast<size_t>(count));
    std::memcpy(ticks.data(), packet + 20, ticks.size() * sizeof(TickRecord));
    TakeAnswerTicks(ticks.data(), count);
    return 1;
}

// Replaces the held ticks. Outside Hong Kong volumes are running totals: with a unit of 100,
// totals 500, 550 and 700 keep the first as 500, drop the second for its growth of 50, and keep
// the third as 700 - 550 = 150.
void CGridTrendDetail::TakeAnswerTicks(const TickRecord* ticks, int count)
{
    ClearTicks();
    m_wLastRowMinute = 0xFFFF;
    const CStockInfo* stock = GetStock();
    if (!stock)
        return;
    const uint16_t market = stock->m_code.m_wMarket;
    if (IsHongKong()) {
        // Hong Kong ticks carry each trade's own volume.
        for (int k = 0; k < count; ++k)
            if (ticks[k].volume != 0 || (market & 0xFFF0) == 0x2300)
                m_arTicks.push_back(std::make_unique<TickRecord>(ticks[k]));
        m_nLastTotalVolume = 0;
    } else {
        // The index of the day's last minute, such as 239 for 240 minutes; -1, without sub-market
        // data, switches the closing rule off.
        const int closingMinute = GetSubMarketInfo(market) ? GetMinutesPerDay(market) - 1 : -1;
        const TickRecord* previous = nullptr;
        for (int k = 0; k < count; ++k) {
            const TickRecord& tick = ticks[k];
            const int32_t before = previous ? previous->volume : 0;
            bool keep = false;
            // A total that falls gives a negative growth and is dropped as well.
            if (previous && tick.volume != before) {
                // Growth below one volume unit is not a trade of its own; the
                // next tick counts on from it.
                keep = int64_t{tick.volume} - before >= m_nVolumeUnit;
            } else if (!previous && tick.volume != 0) {
                keep = true;
            } else if (previous && previous->price == tick.price) {
                // The last branch also gets a first tick without volume, not just a price change.
                keep = false;
            } else {
                // A price change without volume counts only at the close.
                keep = closingMinute >= 0 && tick.minute >= closingMinute;
            }
            if (keep) {
                auto kept = std::make_unique<TickRecord>(tick);
                // The difference goes into a copy, since the next tick is still measured against
                // the running total in the array.
                kept->volume = SaturatedInt32(int64_t{tick.volume} - before);
                m_arTicks.push_back(std::move(kept));
            }
            previous = &tick;
        }
        // Taken from the last tick of the reply even if that one was dropped, so that
        // AppendQuoteTick counts on from the same total.
        m_nLastTotalVolume = count > 0 ? ticks[count - 1].volume : 0;
    }
    ReloadRows(GetRecordCount());
}

// Turns a pushed quote into a tick. Except for forex, a total that is zero or unchanged adds
// nothing, which keeps a quote with only a new bid or ask from making a row.
void CGridTrendDetail::AppendQuoteTick(const uint8_t* item)
{
    const CStockInfo* stock = GetStock();
    if (!stock || !item)
        return;
    // Price, volume, bid and ask are read from here on: the price stands at 192 + 12 = 204 of the
    // item.
    const uint8_t* block = item + QUOTE_ITEM_COMMON_SIZE;
    const int32_t total = ReadI32(block + kVolumeAt);
    const uint16_t marketClass = MarketClassOf(stock);
    if (marketClass == MARKET_CLASS_FUTURES || marketClass == MARKET_CLASS_FOREIGN_INDEX) {
        if (total == 0 || total == m_nLastTotalVolume)
            return;
        // Without an earlier total the whole running volume would appear as one trade, so it is
        // only remembered.
        if (m_nLastTotalVolume <= 0) {
            m_nLastTotalVolume = total;  // the first quote gives no tick
            return;
        }
    } else if (marketClass != MARKET_CLASS_FOREX && (total == 0 || total == m_nLastTotalVolume)) {
        return;
    }
    auto tick = std::make_unique<TickRecord>();
    tick->minute = ReadU16(item + kMinuteAt);
    tick->second = item[kSecondAt];
    tick->price = ReadI32(block + kPriceAt);
    // After a total of 1200, one of 1250 makes a tick of 50.
    tick->volume = SaturatedInt32(int64_t{total} - m_nLastTotalVolume);
    tick->bid = ReadI32(block + kBidAt);
    tick->ask = ReadI32(block + kAskAt);
    m_nLastTotalVolume = total;
    // The tick must be in the list first, since AppendRecordRow may fill its row from it.
    m_arTicks.push_back(std::move(tick));
    AppendRecordRow();
}

void CGridTrendDetail::AppendTicks(const TickRecord* ticks, int count)
{
    for (int k = 0; k < count; ++k) {
        if (!m_arTicks.empty() && ticks[k].minute < m_arTicks.back()->minute)
            return;  // an older tick ends the push
        m_arTicks.push_back(std::make_unique<TickRecord>(ticks[k]));
        // A tick that opened a new page shows when that page is shown; the
        // ones after it still belong to the day.
        AppendRecordRow();
    }
}

// Fills one row and may change the record itself. Returns 0 if there is no such record or its
// minute cannot be turned into a time.
int CGridTrendDetail::FillDetailRow(int gridRow, int recordRow, int priceUnit, int16_t decimals, int previousClose)
{
    const CStockInfo* stock = GetStock();
    const int index = recordRow - GetFixedRowCount();
    if (!stock || index < 0 || index >= GetRecordCount())
        return 0;
    TickRecord& tick = *m_arTicks[static_cast<size_t>(index)];
    const TickRecord* previous = index > 0 ? m_arTicks[static_cast<size_t>(index - 1)].get() : nullptr;
    const uint16_t market = stock->m_code.m_wMarket;
    const auto put = [&](int columnId, const CString& text) {
        const int column = FindColumnIndex(columnId);
        if (column >= 0)
            SetCellText(gridRow, column, text, kTextFlags);
    };

    CString time;
    if (IsHongKong() && tick.extra != 'A') {
        int nextDay = 0;
        // Holds minutes since midnight, whatever the name says: 570 prints as 09:30.
        const uint16_t hhmm = MinuteIndexToTime(market, tick.minute, &nextDay);
        time.Format("%02d:%02d%c", hhmm / 60, hhmm % 60, static_cast<char>(tick.extra));
    } else {
        CTime when;
        if (!MinuteIndexToCTime(&when, market, tick.minute, FALSE))
            return 0;
        // Within the minute of the row before, only the second is shown: 09:31 is followed by .07.
        if (tick.minute == m_wLastRowMinute && tick.second != 0)
            time.Format("% 3s.%02d", "", tick.second);
        else
            time.Format("%02d:%02d", when.GetHour(), when.GetMinute());
    }
    put(11000, time);

    // A missing price is written back into the record, so the next row, the side mark and a later
    // sort see it too.
    if (tick.price == 0)
        tick.price = previous ? previous->price : previousClose;
    put(11001, FormatNumberText(tick.price, previousClose, priceUnit, decimals));
    put(11002, FormatNumberText(tick.price != 0 ? SaturatedInt32(int64_t{tick.price} - previousClose) : 0, 0, priceUnit, decimals));
    put(11003, FormatNumberText(tick.bid, previousClose, priceUnit, decimals));
    put(11004, FormatNumberText(tick.ask, previousClose, priceUnit, decimals));

    // The volume's mark is the trade's side: at or below the bid before it a
    // sell, below the ask before it neither, else a buy.
    CString volume = FormatNumberText(tick.volume, 0, std::max(1, m_nVolumeUnit), 0);
    if (!volume.IsEmpty()) {
        char mark = ' ';
        // With a bid of 100 and an ask of 102 in the row before, a price of 100 is a sell, 101
        // neither, 102 a buy. The first row has no mark.
        if (previous)
            mark = tick.price <= previous->bid ? '-' : tick.price < previous->ask ? ' ' : '+';
        CString marked;
        marked.Format("%c%s", mark, volume.Mid(1).GetString());
        volume = marked;
    }
    put(11005, volume);

    if (IsFutures()) {
        // For futures extra is shown as its change from the row before: 5000 then 4980 gives -20.
        // In a Hong Kong table the same field is the letter printed after the time.
        const int32_t change = previous ? SaturatedInt32(int64_t{tick.extra} - previous->extra) : 0;
        put(11007, previous ? FormatNumberText(change, 0, 1, 0) : CString(" "));
        CString kind = " ";
        if (previous)
            kind.Format(" %s", GetFuturesDealKindName(tick.volume, change, tick.direction).GetString());
        put(11008, kind);
    }
    m_wLastRowMinute = tick.minute;
    return 1;
}

// Columns without a case, 11008 among them, give 0, so the stable sort keeps the order.
double CGridTrendDetail::GetSortValue(const TickRecord* record, const TickRecord*, int columnId) const
{
    if (!record)
        return 0;
    int priceUnit = 1;
    int16_t decimals = 2;
    int previousClose = 0;
    GetStockFormat(&priceUnit, &decimals, &previousClose);
    switch (columnId) {
    case 11000: return record->minute;
    case 11001: return record->price;
    case 11002: return static_cast<double>(record->price) - previousClose;
    case 11003: return record->bid;
    case 11004: return record->ask;
    case 11005: return static_cast<uint32_t>(record->volume);
    case 11007: return static_cast<uint32_t>(record->extra);
    default: return 0;
    }
}

void CGridTrendDetail::SortByColumn(int columnId)
{
    SortRecordsBy(m_arTicks, [&](const TickRecord* record, const TickRecord* previous) {
        return GetSortValue(record, previous, columnId);
    });
    // Must be reset before the base call, which shows the page again: the first row then prints
    // its hour and minute.
    m_wLastRowMinute = 0xFFFF;
    CGridTableDetailBase::SortByColumn(columnId);
}
