/*
 * Keeps a table of stock rows and fills it from binary quote answers. Column objects hang on the
 * header cells and a row's stock record on its first cell, so the columns have to be set before
 * the records. Requests are built from the rows on screen; the answers carry stock codes, which
 * are looked up among the visible rows. Filled texts pass through SetCellText, which counts
 * changes, measures widths and flashes pushed values until a timer ends the flashes. The fills
 * share m_fillDC and m_changed with that setter, so one fill must not start inside another.
 */
#include "grid/table/QKGridTable.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "comm/Packet.h"
#include "core/RecordHelpers.h"
#include "core/StockInfo.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/QuoteServerFlags.h"
#include "core/SubMarket.h"
#include "grid/control/GridStyle.h"
#include "platform/base/TextEncoding.h"
#include "platform/frame/MDIFrameWnd.h"
#include "platform/gdi/DC.h"

IMPLEMENT_DYNCREATE(CQKGridTable, CQKGridCtrl)

BEGIN_MESSAGE_MAP(CQKGridTable, CQKGridCtrl)
    ON_WM_TIMER()
    ON_WM_SYSKEYDOWN()
    ON_WM_SYSCHAR()
END_MESSAGE_MAP()

CQKGridTable::CQKGridTable() : CQKGridCtrl(1, 0, 1, 0) {}

CQKGridTable::~CQKGridTable()
{
    // The grid's cells point at the column objects; they go first.
    m_deleteOnDestroy = 0;
    DeleteAllItems(FALSE);
}

void CQKGridTable::SetColumnIDs(const std::vector<int>& ids, int fixedColumns)
{
    // The columns go before their objects are destroyed, because the header cells hold plain
    // pointers to those objects.
    SetColumnCount(0);
    m_columnObjects.clear();
    m_indexOfId.clear();
    if (GetRowCount() == 0)
        SetRowCount(1);
    SetFixedRowCount(1);
    SetColumnCount(static_cast<int>(ids.size()));
    SetFixedColumnCount(fixedColumns);
    for (size_t c = 0; c < ids.size(); ++c) {
        m_columnObjects.push_back(std::make_unique<ReportColumn>(ids[c]));
        ReportColumn* column = m_columnObjects.back().get();
        const int index = static_cast<int>(c);
        SetItemData(0, index, reinterpret_cast<LPARAM>(column));
        // emplace keeps an existing entry, so an id given twice is found at its leftmost column.
        m_indexOfId.emplace(ids[c], index);
        SetItemText(0, index, column->GetColumnTitle());
        ApplyColumnWidthAt(index);
    }
    UpdateScrollBars();
    InvalidateGrid();
}

// Three lists of state start afresh: the shown records, the given order and the record-to-row map.
// A server-paged table gets no rows filled here; it is cut back to its header and the pages are
// computed from a count that includes the header, so 50 records under one header row are passed as
// 51.
void CQKGridTable::SetRecords(const std::vector<const CStockInfo*>& records)
{
    // A deferred fill still waiting belongs to the old list; its timer would otherwise run against
    // the new records.
    if (m_deferredRecords) {
        KillTimer(kDeferredFillTimer);
        m_deferredRecords = 0;
    }
    m_records = records;
    m_listOrder = records;
    m_lastChosen = nullptr;
    m_rowOfRecord.clear();
    if (IsServerPaged()) {
        // One page at a time: the first page shows at once, or after the
        // first sizing when the window has no rows yet.
        SetRowCount(GetFixedRowCount());
        ComputePages(GetFixedRowCount() + static_cast<int>(records.size()), -1, 0);
        InvalidateGrid();
        return;
    }
    SetRowCount(GetFixedRowCount() + static_cast<int>(records.size()));
    FillRecordRows(0, static_cast<int>(records.size()));
}

// Until the rows are made again, GetRowRecord still answers from the old cells, so it can disagree
// with m_records.
void CQKGridTable::SetRecordsFromArray(const std::vector<const CStockInfo*>& records)
{
    m_records = records;
    m_listOrder = records;
    m_lastChosen = nullptr;
    m_rowOfRecord.clear();
}

int CQKGridTable::OnRefresh(const ReportRequestParam*, const std::vector<const CStockInfo*>*)
{
    InvalidateGrid();
    return 1;
}

// Takes record indices, not grid rows, with end exclusive: under one header row, record 0 fills
// row 1. An end beyond the list is cut to its size. Flags 0x18 let the texts count towards the
// column widths but start no flash.
void CQKGridTable::FillRecordRows(int first, int end)
{
    const int codeColumn = FindColumnIndex(10058);
    const int nameColumn = FindColumnIndex(10047);
    for (int k = first; k < end && k < static_cast<int>(m_records.size()); ++k) {
        const int row = GetFixedRowCount() + k;
        const CStockInfo* record = m_records[static_cast<size_t>(k)];
        // The row's record rides in its first cell, so it moves with the row
        // when the table sorts.
        if (GridCell* cell = GetCell(row, 0))
            cell->data = reinterpret_cast<LPARAM>(record);
        if (codeColumn >= 0)
            SetCellText(row, codeColumn, record->GetCode(), 0x18);
        if (nameColumn >= 0)
            SetCellText(row, nameColumn, record->GetName(), 0x18);
    }
    OnSorted();  // the 序 column numbers the rows
    UpdateScrollBars();
    InvalidateGrid();
}

// Answers from the map when the row there still holds the record; otherwise one pass over the rows
// rebuilds the whole map, so later lookups are quick again. A record that stands in two rows is
// found at the lower one after a rebuild. A record without a row gives -1 and costs a full pass
// each time.
int CQKGridTable::FindRowOfRecord(const CStockInfo* record) const
{
    if (!record)
        return -1;
    auto* self = const_cast<CQKGridTable*>(this);
    if (auto it = m_rowOfRecord.find(record); it != m_rowOfRecord.end() && self->GetRowRecord(it->second) == record)
        return it->second;
    // Rows moved since the map was made (a sort): make it again.
    m_rowOfRecord.clear();
    int found = -1;
    for (int row = GetFixedRowCount(); row < GetRowCount(); ++row)
        if (const CStockInfo* r = self->GetRowRecord(row)) {
            m_rowOfRecord[r] = row;
            if (r == record)
                found = row;
        }
    return found;
}

// The row is ignored: the column object is kept in the header cell alone.
ReportColumn* CQKGridTable::GetColumnDescriptor(int row, int column)
{
    return static_cast<ReportColumn*>(GetItemData(0, column));
}

ReportColumn* CQKGridTable::GetColumnDescriptorByID(int columnId)
{
    const int index = FindColumnIndex(columnId);
    return index >= 0 ? GetColumnDescriptor(0, index) : nullptr;
}

int CQKGridTable::FindColumnIndex(int columnId)
{
    // Columns move only through MoveColumn, which keeps the map.
    auto it = m_indexOfId.find(columnId);
    return it == m_indexOfId.end() ? -1 : it->second;
}

// A measured width of 0 means nothing was measured since the last sizing, and the caption then
// sets the minimum. With a 4-byte caption and a 3-byte text, the width starts at 5 and stays 5; in
// the sort column it is below 6 and becomes 7. The next call finds 7 and adds nothing, so the
// extra two are not added again and again.
void CQKGridTable::UpdateColumnWidthForText(int column, int textLength)
{
    ReportColumn* descriptor = GetColumnDescriptor(0, column);
    if (!descriptor)
        return;
    const int caption = static_cast<int>(GbkByteLength(descriptor->GetColumnTitle().GetString()));
    int& measured = descriptor->m_measuredWidth;
    if (measured == 0)
        measured = caption + 1;
    measured = std::max(measured, textLength + 1);
    if (column == GetSortColumn() && measured < caption + 2)
        measured += 2;
}

void CQKGridTable::AutoSizeAllColumns()
{
    const int columns = GetColumnCount();
    if (columns == 0)
        return;
    // The sum is in characters; a column without a measurement counts with its present width.
    int sum = 0;
    for (int c = 0; c < columns; ++c)
        if (ReportColumn* d = GetColumnDescriptor(0, c))
            sum += d->m_measuredWidth ? d->m_measuredWidth : d->GetColumnWidthChars();
    int zero = 0;
    {
        CClientDC dc(m_hWnd ? this : nullptr);
        CFont* old = dc.SelectObject(GetFont(1));
        zero = dc.GetTextExtent("0", 1).cx;
        dc.SelectObject(old);
    }
    int spare = 0;
    CRect client;
    if (zero > 0 && m_hWnd) {
        // The room of one panel: side-by-side panels each show all columns.
        GetGridClientRect(&client);
        // One and a half characters are held back from the room. With a client width of 800 and a
        // zero 8 pixels wide, (800 - 8 - 4) / 8 gives 98 characters; columns summing to 90 leave 8
        // spare.
        spare = (client.Width() - zero - zero / 2) / zero - sum;
    }
    int oneEach = 0, share = 0;
    // Spare room smaller than the column count goes out one character at a time from the left: 8
    // spare for 10 columns gives one to the first eight that qualify. With 25 spare each gets 2
    // and the remaining 5 stay unused. A negative spare gives a share of 0.
    if (spare > 0 && spare < columns)
        oneEach = spare;
    else
        share = std::max(0, spare / columns);
    std::vector<int> given(static_cast<size_t>(columns), 0);
    for (int c = 0; c < columns; ++c) {
        ReportColumn* d = GetColumnDescriptor(0, c);
        // An unmeasured column keeps its width and uses up none of the single characters.
        if (!d || d->m_measuredWidth == 0)
            continue;
        int chars = d->m_measuredWidth + share;
        int extra = share;
        // These columns have fixed widths, and with extra at 0 TakeBackOverflow leaves them alone.
        if (d->Id() == 10075 || d->Id() == 10076) {
            chars = 1;
            extra = 0;
        } else if (d->Id() == 10058) {
            chars = 9;
            extra = 0;
        } else if (oneEach > 0) {
            ++chars;
            ++extra;
            --oneEach;
        }
        if (ColumnProperty* record = d->GetColumnRecord()) {
            record->WidthChars = static_cast<int8_t>(std::clamp(chars, 1, 127));
            // Capped one below the width, so that taking everything back still leaves a column one
            // character wide, also where the clamp to 127 cut the width.
            given[static_cast<size_t>(c)] = std::min(extra, record->WidthChars - 1);
        }
        // Measuring starts over with the next fill, which is what lets a column become narrower
        // again.
        d->m_measuredWidth = 0;
        ApplyColumnWidthAt(c);
    }
    if (spare > 0)
        TakeBackOverflow(client.Width(), given);
    UpdateScrollBars();
}

// The spare is counted in the fixed-column font's characters while data
// columns are drawn in the data font's, and each column adds a pixel: where
// that pushes the last column past the panel's edge, handed-out characters
// are taken back, from the last column leftwards, until the columns fit.
void CQKGridTable::TakeBackOverflow(int room, std::vector<int>& given)
{
    const int columns = GetColumnCount();
    auto total = [&] {
        int width = 0;
        for (int c = 0; c < columns; ++c)
            width += GetColumnWidth(c);
        return width;
    };
    int c = columns - 1;
    // Stops when the columns fit or when no handed-out character is left, so columns whose own
    // texts are too wide may still pass the edge.
    while (total() > room && std::any_of(given.begin(), given.end(), [](int n) { return n > 0; })) {
        if (given[static_cast<size_t>(c)] > 0) {
            ReportColumn* d = GetColumnDescriptor(0, c);
            if (ColumnProperty* record = d ? d->GetColumnRecord() : nullptr) {
                --record->WidthChars;
                ApplyColumnWidthAt(c);
            }
            // Counted down even for a column without a width record; otherwise the loop would
            // never run out of characters to take.
            --given[static_cast<size_t>(c)];
        }
        // After the first column the walk starts again at the last, so each round takes at most
        // one character per column.
        c = c == 0 ? columns - 1 : c - 1;
    }
}

void CQKGridTable::OnSorted()
{
    const int column = FindColumnIndex(10073);
    if (column < 0)
        return;
    // A page of a longer list numbers on from its first record.
    const PageRecord* page = GetCurrentPage();
    // On a page whose first record is 31, the first data row shows 31 and the next 32.
    const int first = page ? std::max<int>(page->first, 1) : 1;
    int longest = 0;
    for (int row = GetFixedRowCount(); row < GetRowCount(); ++row) {
        CString number;
        number.Format("%d", first + row - GetFixedRowCount());
        // Written past SetCellText, so the numbers do not count as changed cells and do not enter
        // the measured widths.
        CQKGridCtrl::SetItemText(row, column, number);
        longest = std::max(longest, number.GetLength());
    }
    // The column is as wide as its longest number and one character, and
    // never narrower than its caption (a short or empty list cut "序").
    constexpr int kCaptionChars = 2;
    longest = std::max(longest, kCaptionChars);
    ReportColumn* descriptor = GetColumnDescriptor(0, column);
    if (ColumnProperty* record = descriptor ? descriptor->GetColumnRecord() : nullptr) {
        // WidthChars is stored in eight signed bits, hence the limit of 127. A table numbered up
        // to 120 gets 3 + 1 = 4 characters.
        record->WidthChars = static_cast<int8_t>(std::clamp(longest + 1, 1, 127));
        ApplyColumnWidthAt(column);
    }
}

void CQKGridTable::OnColumnMoved()
{
    SaveColumnOrder(RebuildColumnMap());
}

// The ids come back with repeats in place, while the map leads a repeated id to its leftmost
// column.
std::vector<int> CQKGridTable::RebuildColumnMap()
{
    m_indexOfId.clear();
    std::vector<int> order;
    for (int c = 0; c < GetColumnCount(); ++c)
        if (ReportColumn* column = GetColumnDescriptor(0, c)) {
            m_indexOfId.emplace(column->Id(), c);
            order.push_back(column->Id());
        }
    return order;
}

// The copy needs an object of its own because the measured width is kept per object.
// m_columnObjects owns it until the columns are set again.
void CQKGridTable::UpdateColumnDescriptor(int source, int copy)
{
    ReportColumn* original = GetColumnDescriptor(0, source);
    if (!original)
        return;
    m_columnObjects.push_back(std::make_unique<ReportColumn>(original->Id()));
    SetItemData(0, copy, reinterpret_cast<LPARAM>(m_columnObjects.back().get()));
    RebuildColumnMap();  // indices right of the copy moved
}

const CStockInfo* CQKGridTable::GetRowRecord(int row)
{
    // The header has to be refused here: the data of its first cell is a column object, and
    // reading it as a stock record would be wrong.
    if (row < GetFixedRowCount() || row >= GetRowCount())
        return nullptr;
    const GridCell* first = GetCell(row, 0);
    return first ? reinterpret_cast<const CStockInfo*>(first->data) : nullptr;
}

const CStockInfo* CQKGridTable::GetFocusRecord() { return GetRowRecord(GetFocusCell().row); }

int CQKGridTable::FindColumn(int columnId, CString* storedText)
{
    // The table hands no stored text back; the caller's string is emptied so that it holds nothing
    // stale.
    if (storedText)
        storedText->Empty();
    return FindColumnIndex(columnId);
}

namespace {

// The width a text takes in a column, in GBK bytes, without its "<sub>"
// marks. Most cell texts are plain ASCII numbers: their width is their length.
int TextWidthInBytes(const CString& text)
{
    const char* p = text.GetString();
    const size_t length = std::strlen(p);
    // A "<" leaves the quick path because the text may hold marks that take no width:
    // "12<sub>3</sub>" has 14 characters but measures 3.
    if (std::all_of(p, p + length, [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '<'; }))
        return static_cast<int>(length);
    CString plain = text;
    plain.Replace("<sub>", "");
    plain.Replace("</sub>", "");
    return static_cast<int>(GbkByteLength(plain.GetString()));
}

}  // namespace

void CQKGridTable::SetCellText(int row, int column, const CString& text, int flags)
{
    GridCell* cell = GetCell(row, column);
    if (!cell)
        return;
    // Measured before the comparison below, since an unchanged text still needs its room after
    // AutoSizeAllColumns has reset the measurements.
    if (flags & 0x10)
        UpdateColumnWidthForText(column, TextWidthInBytes(text));
    // An equal text leaves a running flash as it is and does not count as a change.
    if (cell->text == text)
        return;
    cell->text = text;
    ++m_changed;
    if (!(flags & 0x20)) {
        // A flash keeps the colour of the value it was set for.
        ClearCellFlash(row, column);
        return;
    }
    // The sign in front of the new text picks the flash colour; an empty text or one without a
    // sign takes the level colour.
    const char mark = text.IsEmpty() ? ' ' : text.GetString()[0];
    const COLORREF colour = GridColor(mark == '+' ? kColorRise : mark == '-' ? kColorFall : kColorLevel);
    SetCellFlash(row, column, {colour, RGB(255, 255, 0)});
    RedrawCell(row, column, m_fillDC);
    // One timer serves all flashing cells, so a cell that starts later shares the running period
    // and may flash for less than two seconds.
    if (m_hWnd && !m_flashTimer) {
        SetTimer(kRealTimeRedrawTimer, 2000, nullptr);
        m_flashTimer = true;
    }
}

// The item must hold a complete common part and its market part, as no length comes with it to
// check against. A null or unlisted record changes nothing and returns 0.
int CQKGridTable::ApplyQuote(const CStockInfo* record, const uint8_t* item, int32_t priceUnit, int16_t decimals,
                             bool pushed)
{
    const int row = FindRowOfRecord(record);
    m_changed = 0;
    if (row < 0 || !item)
        return 0;
    RowFillParams params;
    params.row = row;
    params.stock = record;
    params.priceUnit = priceUnit;
    params.decimals = decimals;
    params.previousClose = record->m_nRefPrice;
    params.common = item;
    params.quote = item + kQuoteCommonSize;
    // Both values contain 0x10, which measures widths; only the pushed one contains 0x20, which
    // makes changed cells flash.
    params.flags = pushed ? 0x3C : 0x18;
    std::unique_ptr<CClientDC> dc;
    if (pushed && m_hWnd)
        dc = std::make_unique<CClientDC>(this);
    m_fillDC = dc.get();
    FillRowByMarket(*this, params);
    PutInfoMark(row, record);
    // Cleared before the device context goes out of scope, so that a later SetCellText does not
    // draw through a dead pointer.
    m_fillDC = nullptr;
    return m_changed;
}

bool CQKGridTable::GetRequestRows(int* top, int* count)
{
    if (m_records.empty())
        return false;
    GridCellRange visible;
    GetVisibleNonFixedCellRange(&visible);
    *top = IsServerPaged() ? 1 : visible.minRow;
    *count = visible.maxRow - *top + 1;
    // The cut to the last row comes before the panels multiply the count, so the count may still
    // run past the table: 15 rows in two panels ask for 30 even if 20 exist. GetRowRecord gives
    // null for the surplus.
    if (*top + *count > GetRowCount())
        *count = GetRowCount() - *top;
    if (GetPanelCount() > 1)
        *count *= GetPanelCount();
    return *count >= 1;
}

uint16_t CQKGridTable::GetRequestOptionWord()
{
    // The server adds the values of these column families to its answer.
    uint16_t option = 8;
    // Families add up: columns 10204 and 10240 together give 8 + 0x10 + 0x40 = 0x58.
    for (int c = 0; c < GetColumnCount(); ++c) {
        const ReportColumn* shown = GetColumnDescriptor(0, c);
        const int id = shown ? shown->Id() : 0;
        if (id >= 10204 && id <= 10215)
            option |= 0x10;
        else if (id >= 10216 && id <= 10227)
            option |= 0x20;
        else if (id >= 10238 && id <= 10250)
            option |= 0x40;
    }
    return option;
}

std::vector<uint8_t> CQKGridTable::BuildRowSlotRequest(uint16_t type, uint32_t ownerKey)
{
    int top = 0, count = 0;
    if (!GetRequestRows(&top, &count))
        return {};
    // Slots follow the screen, not the grid rows: a table scrolled past its
    // first screen asks for the rows it shows.
    const int slots = count + 1;
    // Ten rows make 11 slots and a packet of 20 + 88 + 8 = 116 bytes. The zero fill matters, since
    // a row without a record leaves its slot untouched.
    std::vector<uint8_t> packet(sizeof(RequestHeader) + static_cast<size_t>(slots) * 8 + 8, 0);
    RequestHeader header{};
    header.m_wType = type;
    header.m_dwOwner = ownerKey;
    header.m_nCount = static_cast<int16_t>(slots);
    header.m_wOption = GetRequestOptionWord();
    bool first = true;
    for (int k = 1; k < slots; ++k) {
        const CStockInfo* record = GetRowRecord(top + k - 1);
        if (!record)
            continue;
        std::memcpy(packet.data() + sizeof(RequestHeader) + 8 * static_cast<size_t>(k), &record->m_code, 8);
        if (first) {
            header.m_stock = record->m_code;
            first = false;
        }
    }
    // Copied last because the loop above puts the first record's code into the header.
    std::memcpy(packet.data(), &header, sizeof(header));
    return packet;
}

std::vector<uint8_t> CQKGridTable::BuildQuoteRequest(uint32_t ownerKey, std::vector<std::vector<uint8_t>>* others)
{
    // Other reports need no split by channel and send all their rows in one slot request.
    if (m_request.BlockClass() != 0x300)
        return BuildRowSlotRequest(PKT_0201, ownerKey);
    // A code list may mix markets that different servers serve: one
    // request per channel, each routed by its first code.
    int top = 0, count = 0;
    if (!GetRequestRows(&top, &count))
        return {};
    std::vector<std::vector<uint8_t>> packets;
    // Stocks on a channel outside these five are not asked for.
    for (const int channel : {1, 2, 4, 5, 6}) {
        std::vector<StockCode> codes;
        for (int row = top; row < top + count; ++row)
            if (const CStockInfo* record = GetRowRecord(row); record && GetMarketChannel(&record->m_code) == channel)
                codes.push_back(record->m_code);
        if (codes.empty())
            continue;
        // The size equals that of a slot request for as many rows, but the codes start right after
        // the header, and the extra counted slot is the empty one behind them.
        std::vector<uint8_t> packet(codes.size() * 8 + 36, 0);
        RequestHeader header{};
        header.m_wType = PKT_0201;
        header.m_dwOwner = ownerKey;
        header.m_nCount = static_cast<int16_t>(codes.size() + 1);
        header.m_wOption = GetRequestOptionWord();
        std::memcpy(packet.data(), &header, sizeof(header));
        std::memcpy(packet.data() + sizeof(RequestHeader), codes.data(), codes.size() * 8);
        packets.push_back(std::move(packet));
    }
    if (packets.empty())
        return {};
    std::vector<uint8_t> last = std::move(packets.back());
    packets.pop_back();
    // Without others the packets of the earlier channels are discarded and just the last one
    // reaches the caller.
    if (others)
        std::move(packets.begin(), packets.end(), std::back_inserter(*others));
    return last;
}

std::vector<uint8_t> CQKGridTable::BuildMoneyFlowRequest(uint32_t ownerKey, uint8_t serial, int flag)
{
    std::vector<uint8_t> packet = BuildRowSlotRequest(flag == 1 ? 0x0B0C : 0x0B07, ownerKey);
    // An empty packet means there are no rows to ask for, and has no bytes to write to.
    if (!packet.empty()) {
        packet[2] = serial;
        // The option word belongs to the quote request.
        packet[18] = packet[19] = 0;
    }
    return packet;
}

bool CQKGridTable::ShowsMoneyFlowColumns() { return (GetRequestOptionWord() & 0x40) != 0; }

void CQKGridTable::GetPriceFormat(const CStockInfo* record, int32_t* unit, int16_t* decimals)
{
    *unit = GetStockPriceUnit(&record->m_code);
    *decimals = GetPriceDecimals(&record->m_code);
}

// Side-by-side panels continue the row order, so the search covers the visible height once per
// panel: rows 1 to 15 in two panels reach row 30, or the table's last row if that comes sooner.
// The first match from the top wins. Codes are compared rather than record pointers, because an
// answer carries nothing else.
const CStockInfo* CQKGridTable::FindVisibleRowByCode(const StockCode& code, int* row)
{
    GridCellRange visible;
    GetVisibleNonFixedCellRange(&visible);
    const int last = std::min(GetRowCount() - 1, visible.minRow + (visible.maxRow - visible.minRow + 1) * GetPanelCount() - 1);
    for (int r = visible.minRow; r <= last && r >= GetFixedRowCount(); ++r) {
        const CStockInfo* record = GetRowRecord(r);
        if (record && record->m_code == code) {
            *row = r;
            return record;
        }
    }
    *row = -1;
    return nullptr;
}

// Writes through to the shared market record, so whoever else reads that record sees the new
// reference too. A zero in the item never replaces a known reference. The item must hold at least
// 28 bytes.
int32_t CQKGridTable::TakeItemReference(const CStockInfo* record, const uint8_t* item)
{
    constexpr size_t kReferenceAt = 24;
    int32_t reference = 0;
    std::memcpy(&reference, item + kReferenceAt, sizeof reference);
    // The record is the market table's own: the grid holds it as const.
    if ((GetQuoteServerFlags() & QUOTE_SERVER_ITEM_REFERENCE) && reference != 0 && reference != record->m_nRefPrice)
        const_cast<CStockInfo*>(record)->m_nRefPrice = reference;
    return record->m_nRefPrice;
}

void CQKGridTable::FillQuoteItemRow(int row, const CStockInfo* record, const uint8_t* item, int flags)
{
    RowFillParams params;
    params.row = row;
    params.stock = record;
    GetPriceFormat(record, &params.priceUnit, &params.decimals);
    // Taken before the fill, so the row is worked out against the reference that came with this
    // very item.
    params.previousClose = TakeItemReference(record, item);
    params.common = item;
    params.quote = item + kQuoteCommonSize;
    params.flags = flags;
    FillRowByMarket(*this, params);
}

int CQKGridTable::FillFromItems(const uint8_t* packet, size_t length, int count, bool pushed)
{
    if (!packet || count <= 0 || GetRowCount() <= GetFixedRowCount())
        return 0;
    // Every item, with its common part and its market part, must lie inside
    // the answer before any is shown; else the page keeps what it showed.
    const AnswerBytes answer(packet, static_cast<int>(std::min<size_t>(length, INT32_MAX)));
    const char* fault = nullptr;
    // A stride of 0 without a fault means the items differ in size and each one's market part has
    // to be looked up.
    const size_t stride = QuoteItemStride(answer, count, &fault);
    if (fault) {
        LogDroppedAnswer(pushed ? "CQKGridTable::OnAnswerRealtime" : "CQKGridTable::OnAnswerQuotes", answer, fault);
        return 0;
    }
    std::unique_ptr<CClientDC> dc;
    if (pushed && m_hWnd)
        dc = std::make_unique<CClientDC>(this);
    m_fillDC = dc.get();
    int changed = 0;
    size_t at = QUOTE_LIST_ITEMS_AT;
    for (int k = 0; k < count; ++k) {
        const uint8_t* item = packet + at;
        StockCode code;
        std::memcpy(&code, item, sizeof(code));
        const size_t part = QuoteMarketPartSize(code);
        if (part == 0)
            break;  // an unknown market part cannot be stepped over
        // With market parts of 40 and 60 bytes, the items start at 20, at 20 + 192 + 40 = 252 and
        // at 252 + 192 + 60 = 504.
        const size_t size = stride != 0 ? stride : kQuoteCommonSize + part;
        int row = -1;
        if (const CStockInfo* record = FindVisibleRowByCode(code, &row)) {
            // SetCellText adds to m_changed, so it is reset per item and summed in changed; the
            // total is put back after the loop for CellsChangedByLastFill.
            m_changed = 0;
            FillQuoteItemRow(row, record, item, pushed ? 0x3C : 0x18);
            PutInfoMark(row, record);
            changed += m_changed;
        }
        // Also done for a stock that has no visible row, or the next item would be read from the
        // wrong place.
        at += size;
    }
    m_fillDC = nullptr;
    m_changed = changed;
    // Pushed updates leave the columns where they are; the widths they measured are applied after
    // the next requested answer.
    if (!pushed) {
        AutoSizeAllColumns();
        InvalidateGrid();
    }
    return changed;
}

int CQKGridTable::OnAnswerQuotes(const uint8_t* packet, size_t length)
{
    // Twenty bytes cover the count at +16. A zero or negative count is turned away in
    // FillFromItems.
    if (!packet || length < 20)
        return 0;
    int16_t count;
    std::memcpy(&count, packet + 16, sizeof(count));
    return FillFromItems(packet, length, count, false);
}

int CQKGridTable::OnAnswerRealtime(const uint8_t* packet, size_t length)
{
    if (!packet || length < 20)
        return 0;
    int32_t count;
    std::memcpy(&count, packet + 16, sizeof(count));
    const int changed = FillFromItems(packet, length, count, true);
    // Sorting again is worth its cost just when a text changed and the order came from the server;
    // locally sorted tables keep their rows in place.
    if (changed > 0 && IsServerSorted())
        KeepPageInOrder();
    return changed;
}

void CQKGridTable::KeepPageInOrder()
{
    // The server sorted the page; live values move its rows, and the
    // selection stays on the row index the user had.
    const int focusRow = GetFocusCell().row;
    const bool selected = focusRow >= GetFixedRowCount() && focusRow < GetRowCount();
    if (selected)
        SetRowsSelected(focusRow, focusRow, false);
    // Moves the records to other rows, which leaves m_rowOfRecord outdated; FindRowOfRecord
    // notices this when it compares the row's record.
    SortColumn(GetSortColumn(), IsSortAscending(), true);
    OnSorted();
    if (selected)
        SetRowsSelected(focusRow, focusRow, true);
    if (m_hWnd) {
        InvalidateGrid();
        UpdateWindow();
    }
}

void CQKGridTable::EndFlashes()
{
    ClearCellFlashes();
    if (m_hWnd) {
        KillTimer(kRealTimeRedrawTimer);
        RedrawVisibleCells();
    }
    // Lets the next flashing cell start the timer again; while this stays true SetCellText assumes
    // one is running.
    m_flashTimer = false;
}

bool CQKGridTable::IsOwnPageActive()
{
    auto* page = DYNAMIC_DOWNCAST(CMDIChildWnd, GetParentFrame());
    CMDIFrameWnd* main = page ? page->GetMDIFrame() : nullptr;
    // A table outside any page (in a bar of the main window) is always shown.
    return !main || main->MDIGetActive() == page;
}

void CQKGridTable::OnTimer(UINT_PTR id)
{
    // The timer is not stopped for a background page, so the check repeats every two seconds until
    // the page is active.
    if (id == kRealTimeRedrawTimer) {
        // A page in the background keeps its flashes until it is active again.
        if (IsOwnPageActive())
            EndFlashes();
    } else if (id == kDeferredFillTimer) {
        KillTimer(id);
        // Read before the row count grows, as it tells where the fill goes on. With 30 of 200
        // records shown, the table grows from 31 to 201 rows and records 30 to 199 fill rows 31 to
        // 200.
        const int shown = GetRowCount() - GetFixedRowCount();
        m_deferredRecords = 0;
        SetRowCount(GetFixedRowCount() + static_cast<int>(m_records.size()));
        FillRecordRows(shown, static_cast<int>(m_records.size()));
    } else if (id == kAutoPageTimer) {
        OnAutoPageTimer();
    } else {
        CQKGridCtrl::OnTimer(id);
    }
}
