/*
 * Lists an index minute by minute: value, change, rising and falling counts, and turnover both as
 * running totals and per row. An answer rebuilds m_arMinutes through TakeAnswerMinutes, and later
 * pushes add rows through AppendQuoteMinute and Append. The m_last fields link the two paths: they
 * hold the totals of the newest listed minute, from which the next push computes its own share.
 * FillDetailRow and SortByColumn both work on m_arMinutes, so row order is record order.
 */
#include "grid/detail/GridMajorIndexDetail.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "comm/Packet.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/PacketFields.h"
#include "grid/columns/CellValues.h"

namespace {

constexpr uint16_t kIndexMinutesAnswer = 0x0605;
constexpr uint16_t kPushedQuotes = 0x0A01;
// One minute of the answer: value at 0, total volume at 4, total amount as a float at 8, and the
// 16-bit rising and falling counts at 12 and 14.
constexpr size_t kItemSize = 16;
constexpr int kTextFlags = 0x15;

float ReadFloat(const uint8_t* p)
{
    float value = 0;
    // Copied bytewise because a field inside a packet need not be aligned for a float.
    std::memcpy(&value, p, sizeof value);
    return value;
}

}  // namespace

IMPLEMENT_DYNCREATE(CGridMajorIndexDetail, CGridTableDetailBase)

BEGIN_MESSAGE_MAP(CGridMajorIndexDetail, CGridTableDetailBase)
    ON_WM_CREATE()
END_MESSAGE_MAP()

CGridMajorIndexDetail::CGridMajorIndexDetail() = default;
CGridMajorIndexDetail::~CGridMajorIndexDetail() = default;

int CGridMajorIndexDetail::OnCreate(LPCREATESTRUCT cs)
{
    if (CGridTableDetailBase::OnCreate(cs) == -1)
        return -1;
    // The index's ten columns need the whole width.
    SetPanelCount(1);
    ModifyGridFlags(GGF_EXPAND_COLUMNS, false);
    return 0;
}

void CGridMajorIndexDetail::SetRequestParam(const ReportRequestParam& request)
{
    CGridTableDetailBase::SetRequestParam(request);
    // Columns are set up once, when a stock is first present; later requests keep them and their
    // widths. The sizing below needs the columns to exist already.
    if (!GetStock() || GetColumnCount() != 0)
        return;
    SetColumnIDs({11040, 11041, 11042, 11043, 11044, 11045, 11046, 11047, 11048, 11049}, 1);
    // The index and the turnovers are long numbers; the running totals longer.
    for (const int id : {11041, 11047})
        SizeColumnToChars(id, 10, 0);
    for (const int id : {11046, 11048})
        SizeColumnToChars(id, 12, 0);
}

std::vector<uint8_t> CGridMajorIndexDetail::BuildDataRequest(uint32_t ownerKey, uint8_t serial, int* flags,
                                                       std::vector<std::vector<uint8_t>>*)
{
    if (flags)
        *flags = 1;
    // Request and answer share the type number, which DispatchAnswer checks for.
    return OneStockRequest(kIndexMinutesAnswer, ownerKey, serial);
}

int CGridMajorIndexDetail::DispatchAnswer(const uint8_t* packet, size_t length, uint32_t ownerKey)
{
    // The check against the current request covers pushes as well as answers. The length is capped
    // because the check takes an int.
    if (!packet || length < 20 || !GetStock() ||
        !IsAnswerForCurrentRequest(packet, static_cast<int>(std::min<size_t>(length, INT32_MAX))))
        return 0;
    const uint16_t type = ReadU16(packet);
    if (type == kPushedQuotes)
        return TakePushedQuote(packet, length, [this](const uint8_t* item) { AppendQuoteMinute(item); });
    if (type != kIndexMinutesAnswer || !IsOwnAnswer(packet, length, ownerKey))
        return 0;
    const int claimed = ReadI16(packet + 16);
    const int room = static_cast<int>((length - 20) / kItemSize);
    // 100 bytes leave room for (100 - 20) / 16 = 5 items, so a claim of 7 is cut to 5. A count of
    // 0 still goes through and empties the list.
    TakeAnswerMinutes(packet + 20, std::clamp(claimed, 0, room));
    return 1;
}

void CGridMajorIndexDetail::TakeAnswerMinutes(const uint8_t* items, int count)
{
    m_arMinutes.clear();
    const bool fiveMinutes = IsFiveMinuteMode();
    const IndexMinuteRecord* kept = nullptr;
    for (int i = 0; i < count; ++i) {
        // Five-minute mode keeps every fifth item and the last one, so the list reaches the newest
        // minute: 13 items give 0, 5, 10 and 12.
        if (fiveMinutes && i % 5 != 0 && i != count - 1)
            continue;
        const uint8_t* item = items + static_cast<size_t>(i) * kItemSize;
        auto record = std::make_unique<IndexMinuteRecord>();
        record->value = ReadI32(item);
        record->totalVolume = ReadI32(item + 4);
        record->totalAmount = ReadFloat(item + 8);
        record->rising = ReadI16(item + 12);
        record->falling = ReadI16(item + 14);
        // A minute that has not traded yet is not listed.
        if (record->totalVolume == 0 || record->totalAmount == 0)
            continue;
        // The minute is the item's position in the answer, so skipped items do not shift the later
        // ones.
        record->minute = static_cast<uint16_t>(i);
        // Differences run against the last listed record, not the last item, so a row also covers
        // the minutes skipped before it. Totals of 300 and 450 give 300 and 150.
        record->volume = SaturatedInt32(int64_t{record->totalVolume} - (kept ? kept->totalVolume : 0));
        record->amount = record->totalAmount - (kept ? kept->totalAmount : 0.0f);
        m_arMinutes.push_back(std::move(record));
        // The pointer stays valid while the vector grows, because the vector owns the records
        // through unique_ptr.
        kept = m_arMinutes.back().get();
    }
    // Leaves the baseline for the next push. If no minute was listed, the former values stay.
    if (kept) {
        m_lastValue = kept->value;
        m_lastVolume = kept->totalVolume;
        m_lastAmount = kept->totalAmount;
        m_lastRising = kept->rising;
        m_lastFalling = kept->falling;
    }
    ReloadRows(GetRecordCount());
}

void CGridMajorIndexDetail::AppendQuoteMinute(const uint8_t* item)
{
    if (!GetStock() || !item)
        return;
    const uint8_t* block = item + QUOTE_ITEM_COMMON_SIZE;
    const int32_t volume = ReadI32(block + 16);
    const uint16_t minute = ReadU16(item + 8);
    // An unchanged total means nothing was traded since the last listed minute.
    if (volume == m_lastVolume)
        return;
    // A minute is listed once, from its first push.
    if (!m_arMinutes.empty() && m_arMinutes.back()->minute == minute)
        return;
    // Minutes between the five-minute marks are dropped the same way, and their turnover is
    // counted in the next listed row.
    if (IsFiveMinuteMode() && minute % 5 != 0)
        return;
    auto record = std::make_unique<IndexMinuteRecord>();
    record->minute = minute;
    record->value = ReadI32(block + 12);
    record->totalVolume = volume;
    record->totalAmount = ReadFloat(block + 20);
    record->rising = ReadI16(block + 24);
    record->falling = ReadI16(block + 26);
    record->volume = SaturatedInt32(int64_t{volume} - m_lastVolume);
    record->amount = record->totalAmount - m_lastAmount;
    Append(std::move(record));
}

void CGridMajorIndexDetail::Append(std::unique_ptr<IndexMinuteRecord> record)
{
    // The fields are copied before the move below, which leaves record null. The record must be in
    // the vector before its row is added, as FillDetailRow looks it up there.
    m_lastValue = record->value;
    m_lastVolume = record->totalVolume;
    m_lastAmount = record->totalAmount;
    m_lastRising = record->rising;
    m_lastFalling = record->falling;
    m_arMinutes.push_back(std::move(record));
    AppendRecordRow();
}

int CGridMajorIndexDetail::FillDetailRow(int gridRow, int recordRow, int priceUnit, int16_t decimals,
                                         int previousClose)
{
    const CStockInfo* stock = GetStock();
    const int index = recordRow - GetFixedRowCount();
    if (!stock || index < 0 || index >= GetRecordCount())
        return 0;
    // Not const: a missing value is filled in below and stays in the record.
    IndexMinuteRecord& record = *m_arMinutes[static_cast<size_t>(index)];
    const IndexMinuteRecord* previous = index > 0 ? m_arMinutes[static_cast<size_t>(index - 1)].get() : nullptr;
    const auto put = [&](int columnId, const CString& text) {
        const int column = FindColumnIndex(columnId);
        if (column >= 0)
            SetCellText(gridRow, column, text, kTextFlags);
    };
    int nextDay = 0;
    const uint16_t hhmm = MinuteIndexToTime(stock->m_code.m_wMarket, record.minute, &nextDay);
    CString time;
    time.Format("%02d:%02d", hhmm / 60, hhmm % 60);
    put(11040, time);
    // A value of 0 takes the one from the row above, or the previous close in the first row, so
    // the change does not read as a fall to zero.
    if (record.value == 0)
        record.value = previous ? previous->value : previousClose;
    put(11041, FormatNumberText(record.value, previousClose, priceUnit, decimals));
    // Both from the server: the difference is taken wide and held to the
    // field's range.
    const int64_t change = record.value != 0 ? static_cast<int64_t>(record.value) - previousClose : 0;
    put(11042, FormatNumberText(static_cast<int32_t>(std::clamp<int64_t>(change, INT32_MIN, INT32_MAX)), 0, priceUnit,
                                decimals));
    const bool known = record.value != 0 && previousClose != 0;
    // The previous close is passed as the unit, which completes the percentage: 310620 against
    // 310000 is 62000 / 310000 = 0.2. When either number is missing the unit is 1, so nothing is
    // divided by 0.
    put(11043, FormatDoubleText(known ? (static_cast<double>(record.value) - previousClose) * 100.0 : 0.0, 0,
                                known ? previousClose : 1, decimals));
    put(11044, FormatNumberText(record.rising, 0, 1, 0));
    put(11045, FormatNumberText(record.falling, 0, 1, 0));
    // A whole day's turnover of an index passes 2^31: it stays a double.
    put(11046, FormatDoubleText(static_cast<double>(record.totalAmount) * 100.0, 0, 10000, decimals));
    put(11047, FormatDoubleText(static_cast<double>(record.amount), 0, 10000, decimals));
    // The stored 32 bits are read as unsigned, so a total past 2^31 shows correctly: -1294967296
    // stands for 3000000000.
    put(11048, FormatDoubleText(static_cast<double>(static_cast<uint32_t>(record.totalVolume)), 0, 100, 0));
    put(11049, FormatDoubleText(static_cast<double>(static_cast<uint32_t>(record.volume)), 0, 100, 0));
    return 1;
}

void CGridMajorIndexDetail::SortByColumn(int columnId)
{
    int priceUnit = 1;
    int16_t decimals = 2;
    int previousClose = 0;
    // The previous close is needed for the change columns, whose keys are computed here and not
    // stored.
    GetStockFormat(&priceUnit, &decimals, &previousClose);
    SortRecordsBy(m_arMinutes, [&](const IndexMinuteRecord* r, const IndexMinuteRecord*) -> double {
        switch (columnId) {
        case 11040: return r->minute;
        case 11041: return r->value;
        case 11042: return static_cast<double>(r->value) - previousClose;
        // The division by the previous close is left out, since it is the same for every row and
        // does not affect the order.
        case 11043: return (static_cast<double>(r->value) - previousClose) * 100;
        case 11044: return r->rising;
        case 11045: return r->falling;
        case 11046: return r->totalAmount;
        case 11047: return r->amount;
        // Unsigned as in FillDetailRow, so the order agrees with the numbers shown.
        case 11048: return static_cast<uint32_t>(r->totalVolume);
        case 11049: return static_cast<uint32_t>(r->volume);
        default: return 0;
        }
    });
    CGridTableDetailBase::SortByColumn(columnId);
}
