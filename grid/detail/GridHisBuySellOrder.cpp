/*
 * Shows one stock's bid/ask snapshots for one trading day as multi-line table cells. A day change
 * goes through ShowDay, which sets m_nDate and calls RequestData; DispatchAnswer then replaces
 * m_records with the answer, while pushed quotes append to the same vector as long as the day
 * counts as today. FillDetailRow turns a record into lines that begin with a mark character, and
 * DrawLines reads those marks back to choose colours. Since m_records backs the row count, the
 * cell text and the sort, it must be updated before rows are reloaded or appended.
 */
#include "grid/detail/GridHisBuySellOrder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "comm/Packet.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/PacketFields.h"
#include "grid/columns/CellValues.h"
#include "grid/columns/ReportColumn.h"
#include "grid/control/GridStyle.h"
#include "platform/gdi/DC.h"

namespace {

constexpr uint16_t kDayRequest = 0x0602;
constexpr uint16_t kFuturesDayRequest = 0x0608;
constexpr uint16_t kCompactAnswer = 0x0607;
constexpr uint16_t kPushedQuotes = 0x0A01;
constexpr int kTextFlags = 5;
// Answer layout read by DispatchAnswer: a 32-bit date at 20, a 32-bit record count at 24, then the
// packed records from 28, so 28 is also the shortest length that may be parsed.
constexpr size_t kDateAt = 20;
constexpr size_t kCountAt = 24;
constexpr size_t kRecordsAt = 28;
constexpr UINT kChooseDay = 26217;
constexpr UINT kDayBack = 26234;
constexpr UINT kDayForward = 26235;
// What a snapshot reads of a pushed item's market part: up to the lot size.
constexpr size_t kLotSizeAt = 104;
// Two more bytes for the 16-bit lot size itself. The 106 bytes also hold the price at 12, the
// total volume at 16 and the 80 bytes of levels at 24 to 103.
constexpr size_t kQuotePartRead = kLotSizeAt + 2;

// BuildDataRequest uses the stock after its switch without a null test of its own, so the 0
// returned for no stock has to keep landing in the default case there.
uint16_t MarketClassOf(const CStockInfo* stock)
{
    return stock ? static_cast<uint16_t>(stock->m_code.m_wMarket & 0xF000) : 0;
}

// The date a calendar day away (weekends included); 0 when not a date.
int32_t MoveDay(int32_t date, int days)
{
    // 20240301 splits into 2024, 3 and 1. A day such as 30 February passes this range test; CTime
    // then rolls it into March, which ShowDay uses to detect it.
    const int year = date / 10000, month = date / 100 % 100, day = date % 100;
    if (year < 1971 || month < 1 || month > 12 || day < 1 || day > 31)
        return 0;
    // Noon leaves room for a clock change: a step of 24 hours that drifts by an hour still lands
    // on the intended date. From 20240301, one day back gives 20240229.
    const CTime when(year, month, day, 12, 0, 0);
    if (when.GetTime() <= 0)
        return 0;
    const CTime moved(when.GetTime() + static_cast<time_t>(days) * 24 * 3600);
    return moved.GetYear() * 10000 + moved.GetMonth() * 100 + moved.GetDay();
}

CString LotText(int64_t volume, int lot)
{
    // The volume's colour mark, drawn in the 现手 colour.
    CString text = FormatNumberText(SaturatedInt32(volume), 0, lot, 0);
    // The first character of the formatted number is its mark position, so overwriting it loses no
    // digit. DrawLines strips the '?' again before drawing.
    if (!text.IsEmpty())
        text.SetAt(0, '?');
    return text;
}

// One set of hooks serves every grid of this class. It is built on first use and starts with empty
// functions, so callers test a hook before calling it.
CGridHisBuySellOrder::DayHooks& Hooks()
{
    static CGridHisBuySellOrder::DayHooks hooks;
    return hooks;
}

}  // namespace

void CGridHisBuySellOrder::SetDayHooks(DayHooks hooks) { Hooks() = std::move(hooks); }

const CGridHisBuySellOrder::DayHooks& CGridHisBuySellOrder::GetDayHooks() { return Hooks(); }

IMPLEMENT_DYNCREATE(CGridHisBuySellOrder, CGridTrendDetail)

BEGIN_MESSAGE_MAP(CGridHisBuySellOrder, CGridTrendDetail)
    ON_WM_CREATE()
END_MESSAGE_MAP()

CGridHisBuySellOrder::CGridHisBuySellOrder()
{
    ModifyGridFlags(GGF_EXPAND_COLUMNS, false);
    m_panelCount = 2;
}

CGridHisBuySellOrder::~CGridHisBuySellOrder() = default;

int CGridHisBuySellOrder::OnCreate(LPCREATESTRUCT cs)
{
    if (CGridTrendDetail::OnCreate(cs) == -1)
        return -1;
    // Four lines a row: the height of "A" in the data font four times.
    int height = 70;
    // Must follow the base's creation, as a DC needs the window. With text 15 pixels high this
    // gives (15 + 1) * 4 + 4 = 68, matching the line step and top margin of DrawLines; 70 stands
    // when no DC is available.
    if (CDC* dc = GetDC()) {
        CFont* old = dc->SelectObject(GetFont(2));
        height = (dc->GetTextExtent("A").cy + 1) * 4 + 4;
        dc->SelectObject(old);
        ReleaseDC(dc);
    }
    m_defaultRowHeight = height;
    return 0;
}

// 11082 is the trade cell, 11083 to 11087 are levels one to five. The level ids must stay
// consecutive: FillDetailRow adds the level to 11083 and GetSortValue subtracts it again.
void CGridHisBuySellOrder::SetUpColumns() { SetColumnIDs({11082, 11083, 11084, 11085, 11086, 11087}, 1); }

// 0 means the date is unknown, for want of a stock or of market data. IsToday, HasLaterDay and
// ShowDay each handle that value explicitly.
int32_t CGridHisBuySellOrder::MarketDate() const
{
    const CStockInfo* stock = GetStock();
    const CMarketData* market = stock ? GetMarketInfoByType(stock->m_code.m_wMarket) : nullptr;
    return market ? market->m_nTradeDate : 0;
}

// An unknown market date counts as today, so the request then carries date 0 and pushed quotes are
// still taken.
bool CGridHisBuySellOrder::IsToday() const
{
    const int32_t today = MarketDate();
    return today == 0 || m_nDate == today;
}

bool CGridHisBuySellOrder::HasLaterDay() const
{
    const int32_t today = MarketDate();
    return today != 0 && m_nDate != 0 && m_nDate < today;
}

void CGridHisBuySellOrder::SetRequestParam(const ReportRequestParam& request)
{
    CGridTrendDetail::SetRequestParam(request);
    // Read after the base call, because MarketDate depends on the stock that GetStock returns at
    // this point.
    m_nDate = MarketDate();
}

CString CGridHisBuySellOrder::GetDayTitle() const
{
    if (IsToday())
        return "今日买卖盘明细";
    CString title;
    // 20240305 becomes year 2024, month 20240305 / 100 % 100 = 3 and day 5, without leading zeros.
    title.Format("%d年%d月%d日买卖盘明细", m_nDate / 10000, m_nDate / 100 % 100, m_nDate % 100);
    return title;
}

std::vector<uint8_t> CGridHisBuySellOrder::BuildDataRequest(uint32_t ownerKey, uint8_t serial, int* flags,
                                                            std::vector<std::vector<uint8_t>>*)
{
    // The flag is set even when the market has no request type and the result is empty.
    if (flags)
        *flags = 1;
    const CStockInfo* stock = GetStock();
    uint16_t type = 0;
    switch (MarketClassOf(stock)) {
    case MARKET_CLASS_SECURITIES:
    case MARKET_CLASS_HONGKONG: type = kDayRequest; break;
    case MARKET_CLASS_FUTURES:
    case MARKET_CLASS_FOREIGN_INDEX: type = kFuturesDayRequest; break;
    default: return {};
    }
    RequestHeader header{};
    header.m_wType = type;
    header.m_bySerial = serial;
    header.m_dwOwner = ownerKey;
    header.m_stock = stock->m_code;
    header.m_nCount = static_cast<int16_t>(0xFFF0);
    // The 16 bytes after the header hold the stock code again at 20, the record limit at 28 and
    // the date at 32; the gaps stay zero.
    std::vector<uint8_t> packet(sizeof header + 16, 0);
    std::memcpy(packet.data(), &header, sizeof header);
    std::memcpy(packet.data() + 20, &stock->m_code, sizeof(StockCode));
    const uint16_t allRecords = 0xFFFF;
    std::memcpy(packet.data() + 28, &allRecords, sizeof allRecords);
    // Today is asked for as date 0, not by its number; RequestData has to know this when it
    // compares days.
    const int32_t date = IsToday() ? 0 : m_nDate;
    std::memcpy(packet.data() + 32, &date, sizeof date);
    // RequestData reads the code and date back from this copy, so the offsets here and there must
    // change together. An unsupported market returns earlier and leaves the previous copy in
    // place.
    m_lastRequest = packet;
    return packet;
}

bool CGridHisBuySellOrder::RequestData()
{
    const CStockInfo* stock = GetStock();
    if (!stock)
        return false;
    // Reading the date at offset 32 needs 36 bytes; before the first request the copy is empty and
    // the comparison is skipped.
    if (m_lastRequest.size() >= 36) {
        StockCode asked;
        int32_t date = 0;
        std::memcpy(&asked, m_lastRequest.data() + 20, sizeof asked);
        std::memcpy(&date, m_lastRequest.data() + 32, sizeof date);
        // A last request for today holds 0 while m_nDate may be 20240305, so the first half
        // matches the two through IsToday; past days compare directly.
        const bool sameDay = (date == 0 && IsToday()) || date == m_nDate;
        if (asked == stock->m_code && sameDay)
            return false;
    }
    // The old day's rows go before the new request is sent, so they are not shown under the new
    // day's caption while the answer is pending.
    m_records.clear();
    ReloadRows(0);
    const bool sent = CQKGridTable::RequestData();
    if (CWnd* page = GetOwnerPageView(); page && Hooks().setCaption)
        Hooks().setCaption(page, GetDayTitle());
    return sent;
}

BOOL CGridHisBuySellOrder::ShowDay(int32_t date)
{
    const int32_t today = MarketDate();
    // Moving by 0 days returns a real date unchanged. 20230230 comes back as 20230302 and is
    // refused, as are dates before 1971, for which MoveDay gives 0.
    if (date <= 0 || MoveDay(date, 0) != date || (today != 0 && date > today))
        return FALSE;
    // Set before RequestData, which builds the comparison, the request and the caption from it.
    // TRUE means the day was accepted, even if no new request was needed.
    m_nDate = date;
    RequestData();
    return TRUE;
}

BOOL CGridHisBuySellOrder::OnMenuCommand(UINT id)
{
    if (id == kDayBack || id == kDayForward) {
        // Steps are calendar days: back from Monday 20240304 is Sunday 20240303. Without a day, or
        // when ShowDay refuses one after today, nothing moves, yet the command still counts as
        // handled.
        const int32_t moved = m_nDate ? MoveDay(m_nDate, id == kDayBack ? -1 : 1) : 0;
        if (moved)
            ShowDay(moved);
        return TRUE;
    }
    if (id == kChooseDay) {
        int32_t date = m_nDate;
        // The picker works on a copy, so a cancelled dialog leaves m_nDate untouched, and picking
        // the same day again does nothing.
        if (m_nDate && Hooks().pickDay && Hooks().pickDay(this, date) && date != m_nDate)
            ShowDay(date);
        return TRUE;
    }
    return CQKGridTable::OnMenuCommand(id);
}

BOOL CGridHisBuySellOrder::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A high word of 0 marks a menu command; accelerators carry 1 there and go to the base class.
    if (HIWORD(wParam) == 0 && OnMenuCommand(LOWORD(wParam)))
        return TRUE;
    return CGridTrendDetail::OnCommand(wParam, lParam);
}

int CGridHisBuySellOrder::DispatchAnswer(const uint8_t* packet, size_t length, uint32_t)
{
    const CStockInfo* stock = GetStock();
    // 20 bytes cover the type at 0 and the stock code at 8. The longer snapshot header is checked
    // separately below, since pushes are handed on first.
    if (!packet || length < 20 || !stock)
        return 0;
    const uint16_t type = ReadU16(packet);
    if (type == kPushedQuotes)
        return TakePushedQuote(packet, length, [this](const uint8_t* item) { AppendQuoteRecord(item); });
    if (type != kDayRequest && type != kCompactAnswer)
        return 0;
    StockCode code;
    std::memcpy(&code, packet + 8, sizeof code);
    const bool current = IsAnswerForCurrentRequest(packet, static_cast<int>(std::min<size_t>(length, INT32_MAX)));
    // An answer that does not match the current request is still taken if it names the stock
    // shown. The length test must precede the subtraction below, which is unsigned and would wrap.
    if ((!current && !(code == stock->m_code)) || length < kRecordsAt)
        return 0;
    // Never past the answer's end, whatever its count claims.
    const int32_t claimed = ReadI32(packet + kCountAt);
    const auto room = static_cast<int64_t>((length - kRecordsAt) / sizeof(BidAskRecord));
    // An answer of 220 bytes has room for (220 - 28) / 96 = 2 records, so a claim of 5 gives 2 and
    // a negative claim gives 0. With no record the existing table is kept, as nothing has been
    // cleared yet.
    const int count = static_cast<int>(std::clamp<int64_t>(claimed, 0, room));
    if (count < 1)
        return 0;
    m_records.clear();
    // The table follows the date the answer carries; 0 leaves the requested day in place.
    if (const int32_t date = ReadI32(packet + kDateAt); date != 0)
        m_nDate = date;
    m_records.resize(static_cast<size_t>(count));
    // Copies straight into the structs, which works because BidAskRecord is packed to the 96 bytes
    // of the wire layout.
    std::memcpy(m_records.data(), packet + kRecordsAt, m_records.size() * sizeof(BidAskRecord));
    ReloadRows(GetRecordCount());
    if (const PageRecord* page = GetCurrentPage())
        SetPageRange(*page);
    return 1;
}

void CGridHisBuySellOrder::AppendQuoteRecord(const uint8_t* item)
{
    const CStockInfo* stock = GetStock();
    if (!item || !stock) {
        WriteErrorLog(MODULE_PROGRAM, "GridHisBuySellOrder", 597, "历史买卖盘收到错误的主推实时数据包");
        return;
    }
    // Only a push that carries a trade makes a snapshot.
    const uint32_t traded = ReadU32At(item + 12);
    // A past day on display must not grow live rows, so pushes count only while IsToday holds.
    if (traded == 0 || !IsToday())
        return;
    if (m_records.empty())
        m_nLastTotalVolume = static_cast<int32_t>(traded);
    // The market part is as long as the item's market class makes it (an
    // index's 80 bytes, a future's 96): fields past its end read as 0, never
    // the bytes after the item, which may be the packet's end.
    StockCode code;
    std::memcpy(&code, item, sizeof code);
    std::array<uint8_t, kQuotePartRead> block{};
    // For an 80-byte part, bytes 80 to 105 stay zero: the lot size reads 0 and FillDetailRow uses
    // its fallback units.
    std::memcpy(block.data(), item + QUOTE_ITEM_COMMON_SIZE, std::min(QuoteMarketPartSize(code), block.size()));
    BidAskRecord record;
    record.minute = ReadU16(item + 8);
    record.previousClose = stock->m_nRefPrice;
    record.lotSize = ReadU16(block.data() + kLotSizeAt);
    record.totalVolume = ReadU32At(block.data() + 16);
    // The last price: the block's first word is the day's open.
    record.price = ReadI32(block.data() + 12);
    // One copy fills both arrays, bids first. It relies on asks following bids directly in the
    // packed struct.
    std::memcpy(record.bids, block.data() + 24, sizeof record.bids + sizeof record.asks);
    // A byte comparison is valid because the packed record has no padding. A push that repeats the
    // last snapshot adds no row.
    if (!m_records.empty() && std::memcmp(&m_records.back(), &record, sizeof record) == 0)
        return;
    m_records.push_back(record);
    AppendRecordRow();
}

int CGridHisBuySellOrder::FillDetailRow(int gridRow, int recordRow, int priceUnit, int16_t decimals, int)
{
    const CStockInfo* stock = GetStock();
    const int index = recordRow - GetFixedRowCount();
    const uint16_t marketClass = MarketClassOf(stock);
    if (!stock || index < 0 || index >= GetRecordCount() ||
        (marketClass != MARKET_CLASS_SECURITIES && marketClass != MARKET_CLASS_HONGKONG))
        return 0;
    const BidAskRecord& record = m_records[static_cast<size_t>(index)];
    const BidAskRecord* previous = index > 0 ? &m_records[static_cast<size_t>(index - 1)] : nullptr;
    const auto put = [&](int columnId, const CString& text) {
        const int column = FindColumnIndex(columnId);
        if (column >= 0)
            SetCellText(gridRow, column, text, kTextFlags);
    };
    // Without a lot size the traded difference is shown in units of 100 and the book volumes in
    // units of 1000.
    const int lot = record.lotSize ? record.lotSize : 100;
    const int bookLot = record.lotSize ? record.lotSize : 1000;

    int nextDay = 0;
    const uint16_t minute = MinuteIndexToTime(stock->m_code.m_wMarket, record.minute, &nextDay);
    CString trade;
    trade.Format("%02d:%02d\r\n", minute / 60, minute % 60);
    trade += FormatNumberText(record.price, record.previousClose, priceUnit, decimals);
    trade += "\r\n";
    // The traded volume is the rise of the day's total since the record above: 12000 then 12500
    // with a lot of 100 shows 5. Without such a rise, the first row included, the whole total is
    // shown in the book unit.
    if (previous && previous->totalVolume < record.totalVolume)
        trade += LotText(int64_t{record.totalVolume} - previous->totalVolume, lot);
    else
        trade += LotText(record.totalVolume, bookLot);
    // A trade at the best bid counts as a sale, any other price as a purchase. The leading '-' or
    // '+' selects the fall or rise colour in DrawLines.
    trade += record.price == record.bids[0].price ? "\r\n-卖" : "\r\n+买";
    put(11082, trade);

    // Ask price, ask volume, bid price and bid volume make the four lines that OnCreate sized the
    // row for.
    for (int level = 0; level < 5; ++level) {
        CString cell = FormatNumberText(record.asks[level].price, record.previousClose, priceUnit, decimals);
        cell += "\r\n" + LotText(record.asks[level].volume, bookLot);
        cell += "\r\n" + FormatNumberText(record.bids[level].price, record.previousClose, priceUnit, decimals);
        cell += "\r\n" + LotText(record.bids[level].volume, bookLot);
        put(11083 + level, cell);
    }
    return 1;
}

double CGridHisBuySellOrder::GetSortValue(const BidAskRecord& record, int columnId) const
{
    // The lot size sits in the upper 16 bits, so records sharing a lot size sort by minute. Level
    // columns sort by their ask price.
    if (columnId == 11082)
        return static_cast<double>(record.minute | (static_cast<uint32_t>(record.lotSize) << 16));
    if (columnId >= 11083 && columnId <= 11087)
        return record.asks[columnId - 11083].price;
    return 0;
}

void CGridHisBuySellOrder::SortByColumn(int columnId)
{
    const bool ascending = IsSortAscending();
    // The records themselves are reordered, since FillDetailRow finds them by row index. Equal
    // keys keep their order, so an unknown column, whose key is 0 throughout, changes nothing.
    std::stable_sort(m_records.begin(), m_records.end(), [&](const BidAskRecord& a, const BidAskRecord& b) {
        const double x = GetSortValue(a, columnId), y = GetSortValue(b, columnId);
        return ascending ? x < y : x > y;
    });
    CGridTableDetailBase::SortByColumn(columnId);
}

void CGridHisBuySellOrder::OnLButtonDblClk(UINT, CPoint) { OnEscape(); }


int CGridHisBuySellOrder::DrawCell(CDC* dc, int row, int column, CRect rect, bool eraseBackground, int mode,
                                   ReportColumn* descriptor, CFont* font, CFont* valueFont)
{
    // The fixed 成交 column of a snapshot row is several lines too.
    if (dc && row >= GetFixedRowCount() && (m_flags & GGF_DRAW))
        return DrawLines(dc, row, column, rect, descriptor, font);
    return CGridTrendDetail::DrawCell(dc, row, column, rect, eraseBackground, mode, descriptor, font, valueFont);
}

// Data cells reach DrawLines here and the fixed column through DrawCell; both test dc first
// because DrawLines uses it unchecked.
int CGridHisBuySellOrder::DrawDataCell(CDC* dc, int row, int column, CRect rect, bool eraseBackground, int mode,
                                       ReportColumn* descriptor, CFont* font, CFont* valueFont)
{
    if (!dc || row < GetFixedRowCount())
        return CGridTrendDetail::DrawDataCell(dc, row, column, rect, eraseBackground, mode, descriptor, font,
                                              valueFont);
    return DrawLines(dc, row, column, rect, descriptor, font);
}

int CGridHisBuySellOrder::DrawLines(CDC* dc, int row, int column, const CRect& rect, ReportColumn* descriptor,
                                    CFont* font)
{
    GridCell* cell = GetCell(row, column);
    if (!cell)
        return 0;
    if (!descriptor)
        descriptor = GetColumnDescriptor(0, column);
    const bool printing = dc->IsPrinting() != 0;
    // On paper the background is left alone and the text below is black.
    if (!printing)
        dc->FillSolidRect(&rect, GridColor(cell->state & (GCS_SELECTED | GCS_ROW_HIGHLIGHT) ? kColorHighlightBack
                                                                                            : kColorBackground));
    CFont* old = dc->SelectObject(font ? font : GetCellFont(row, column));
    dc->SetBkMode(TRANSPARENT);
    const int lineHeight = dc->GetTextExtent("A").cy + 1;
    const bool hideMarks = descriptor && DropsLeadingMark(descriptor->Style());
    CString rest = cell->text;
    int top = rect.top + 2;
    // Each line in the colour of its mark; a line that no longer fits ends the cell.
    while (!rest.IsEmpty() && top + lineHeight <= rect.bottom + 1) {
        const int end = rest.Find("\r\n");
        CString line = end < 0 ? rest : rest.Left(end);
        rest = end < 0 ? CString() : rest.Mid(end + 2);
        const char mark = line.IsEmpty() ? ' ' : line[0];
        COLORREF colour = GridColor(kColorLevel);
        if (mark == '+')
            colour = GridColor(kColorRise);
        else if (mark == '-')
            colour = GridColor(kColorFall);
        else if (mark == '?')
            colour = GridColor(kColorVolume);
        // The '?' is purely a colour mark and is always removed, while a sign or blank goes only
        // if the column's style drops it. A line starting with a digit stays whole.
        if (mark == '?' || ((mark == '+' || mark == '-' || mark == ' ') && hideMarks))
            line = line.Mid(1);
        dc->SetTextColor(printing ? RGB(0, 0, 0) : colour);
        CRect lineRect(rect.left + 2, top, rect.right - 3, top + lineHeight);
        dc->DrawText(line, &lineRect, DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        top += lineHeight;
    }
    // The DC belongs to the caller, so its former font is put back.
    dc->SelectObject(old);
    return 1;
}
