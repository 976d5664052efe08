// The report table's server-sorted pages: the sorted page request (0x0203),
// its answer, and the rows of one page.

#include <algorithm>
#include <cstring>

#include "comm/Packet.h"
#include "core/FinanceTable.h"
#include "core/MarketTable.h"
#include "core/RecordHelpers.h"
#include "core/StockInfo.h"
#include "draw/base/AnswerChecks.h"
#include "grid/columns/CellValues.h"
#include "grid/table/QKGridTable.h"

namespace {

constexpr uint16_t kSortedPageType = 0x0203;
constexpr uint16_t kCodeListKind = 0x0800;

bool IsFinanceColumn(int id) { return (id >= 11151 && id <= 11159) || (id >= 11172 && id <= 11199); }
// 雷: the information mark of a row.
constexpr int kInfoMarkColumn = 10075;

// Code, name and finance columns are sorted here from the client's own records; a sort by another
// column goes to the server.
bool IsLocallySorted(int id) { return IsFinanceColumn(id) || id == 10047 || id == 10058; }
// For these two columns the request also carries the client's value for each record it counts.
bool HasFinanceValues(int id) { return id == 10122 || id == 10124; }

template <typename T>
void Put(std::vector<uint8_t>& packet, size_t at, T value)
{
    // memcpy allows offsets that are not aligned for T. The caller must have sized the packet to
    // hold at + sizeof(T) bytes.
    std::memcpy(packet.data() + at, &value, sizeof(T));
}

// The value the server sorts 换手率 (circulating shares) or 市盈率 (earnings a
// share × 1000) by; 0 without a figure.
float FinanceSortValue(const CStockInfo* stock, int id)
{
    const FinanceRecord* finance = stock ? FindFinanceRecord(&stock->m_code) : nullptr;
    if (!finance)
        return 0;
    const double value = id == 10122 ? GetCirculatingShares(finance, &stock->m_code).m_dValue
                                     : GetFinanceField(finance, FINANCE_COL_EARNINGS_PER_SHARE).m_dValue * 1000;
    // The earnings figure is multiplied before this test, so the no-value mark has to be
    // recognised multiplied by 1000 as well. Earnings of 0.25 are sent as 250.
    return value == FINANCE_NO_VALUE || value == 0 || value == FINANCE_NO_VALUE * 1000 ? 0.0f
                                                                                          : static_cast<float>(value);
}

}  // namespace

// No sort column, or one without a descriptor, counts as not sorted by the server.
bool CQKGridTable::IsServerSorted()
{
    const int column = GetSortColumn();
    const ReportColumn* descriptor = column >= 0 ? GetColumnDescriptor(0, column) : nullptr;
    return descriptor && !IsLocallySorted(descriptor->Id());
}

// Gives the market word for the request and, in n, how many records it has to carry. False means
// the request's block class cannot be sorted by the server, and no packet is built.
bool CQKGridTable::GetColumnMarketKind(int columnId, int* n, uint16_t* kind)
{
    const int records = static_cast<int>(m_records.size());
    *n = 0;
    switch (m_request.BlockClass()) {
    case 0x100:
    case 0x400: {
        uint16_t type = m_request.stock.m_wMarket;
        // With bit 0x40 set, the low four bits are kept and moved to the 0x1300 range: 0x0042
        // becomes 0x1302.
        if (type & 0x40)
            type = static_cast<uint16_t>((type & 0x0F) + 0x1300);
        *kind = type;
        *n = HasFinanceValues(columnId) ? records : 0;
        return type != 0xFFFF;
    }
    case 0x200:
        // A system block goes to the server as a code list.
        m_request.flags = (m_request.flags & ~0x0F00u) | 0x300u;
        // The flags were changed in m_request itself, not in a copy, so the request stays in the
        // code list class after this call.
        [[fallthrough]];
    case 0x300:
        *kind = kCodeListKind;
        *n = records;
        return true;
    default:
        *kind = 0xFFFF;
        return false;
    }
}

// Builds a 20-byte header and a body counted in units of 8 bytes. The result is empty without a
// sort column or page, for a column sorted locally, or for a block class the server cannot sort;
// BuildDataRequest then asks for plain quotes.
std::vector<uint8_t> CQKGridTable::BuildSortedPageRequest(uint32_t ownerKey, uint8_t serial)
{
    const int column = GetSortColumn();
    const ReportColumn* descriptor = column >= 0 ? GetColumnDescriptor(0, column) : nullptr;
    const PageRecord* page = GetCurrentPage();
    if (!descriptor || !page || IsLocallySorted(descriptor->Id()))
        return {};
    const int id = descriptor->Id();
    const bool named = m_request.BlockClass() == 0x400;
    int n = 0;
    uint16_t kind = 0;
    if (!GetColumnMarketKind(id, &n, &kind))
        return {};
    // Three units cover the fixed part. A code list adds one for each record. For a named block
    // with n = 5 the sum is 22 + 1 + 3 = 26.
    int units = kind == kCodeListKind ? n + 3 : named ? ((9 * n) >> 1) + (n & 1) + 3 : 3;
    // Room for one 4-byte value a record, with slack: n = 4 adds 2 + 1 = 3 units, or 24 bytes for
    // 16, and n = 5 adds 3 units, or 24 bytes for 20.
    if (HasFinanceValues(id))
        units += ((4 * n + 4) >> 3) + (n % 2 == 0 ? 1 : 0);
    std::vector<uint8_t> packet(static_cast<size_t>(units) * 8 + 20, 0);
    Put(packet, 0, kSortedPageType);
    packet[2] = serial;
    packet[3] = (kind == kCodeListKind && n > 0) || named ? 4 : 0;
    Put(packet, 4, ownerKey);
    Put(packet, 16, static_cast<uint16_t>(units));
    Put(packet, 18, GetRequestOptionWord());
    Put(packet, 20, kind);
    // The start is counted from 0 without the fixed rows: a page whose first row is 31 under one
    // fixed row sends 30.
    Put(packet, 22, static_cast<uint16_t>(page->first - GetFixedRowCount()));
    // The size comes from the first page, so a shorter last page still asks for the full page
    // length. A page from 1 to 30 sends 30.
    const PageRecord& sized = m_pages.empty() ? *page : m_pages.front();
    Put(packet, 24, static_cast<uint16_t>(sized.last - sized.first + 1));
    packet[26] = IsSortAscending() ? 0 : 1;
    // Column 10126 is sent under the id 10059; other ids go out as they are.
    Put(packet, 28, static_cast<int32_t>(id == 10126 ? 10059 : id));
    Put(packet, 32, static_cast<uint16_t>(n));
    size_t at = 36;
    if (kind == kCodeListKind) {
        // An empty record leaves its place zeroed but still moves on, so position k in the packet
        // stays record k of the list.
        for (int k = 0; k < n; ++k, at += sizeof(StockCode))
            if (const CStockInfo* stock = m_records[static_cast<size_t>(k)])
                std::memcpy(packet.data() + at, &stock->m_code, sizeof(StockCode));
    } else if (named) {
        std::memcpy(packet.data() + 40, m_request.blockName, sizeof(m_request.blockName));
    }
    // After a code list the values start right behind the last code, because at was moved along
    // with it. The size test keeps the writes inside the packet.
    if (HasFinanceValues(id))
        for (int k = 0; k < n && at + 4 <= packet.size(); ++k, at += 4)
            Put(packet, at, FinanceSortValue(m_records[static_cast<size_t>(k)], id));
    return packet;
}

// Takes the server's order for the shown page: adjusts the page table to the list length in the
// answer, checks the items, then fills the rows one after another. Returns the number of rows
// filled, 0 for an answer that is too short, empty or faulty.
int CQKGridTable::OnAnswerSortedPage(const uint8_t* packet, size_t length)
{
    constexpr size_t kItemsAt = 20;
    if (!packet || length < kItemsAt)
        return 0;
    uint16_t count = 0;
    uint16_t total = 0;
    std::memcpy(&count, packet + 16, sizeof(count));
    std::memcpy(&total, packet + 18, sizeof(total));
    const PageRecord* current = GetCurrentPage();
    if (count == 0 || !current)
        return 0;
    const int fixed = GetFixedRowCount();
    // Kept because the pages may be computed anew below; the same page is then chosen again, or
    // the last one if there are now fewer.
    const int pageIndex = m_currentPage;
    if (IsServerPaged()) {
        // The server's total sets the list length. New places are null until their stocks are
        // known, and one row is added for the header: a total of 100 computes pages over 101 rows.
        if (total > 0 && total != static_cast<int>(m_records.size())) {
            m_records.resize(total, nullptr);
            ComputePages(total + 1, 1, 0);
        } else if (count < current->last - current->first + 1) {
            // Fewer items than the page holds mark the end of the list. With first = 31 and 5
            // items, end is 36 and the last row is 35.
            const int end = current->first + count;
            ComputePages(end, end - 1, 0);
        }
        m_currentPage = std::min(pageIndex, std::max(0, m_pageCount - 1));
    }
    // Looked up again, since computing the pages may have replaced the one current pointed to.
    const PageRecord* page = GetCurrentPage();
    const int firstIndex = page ? page->first : fixed;
    // The items as the quote answers carry them: one stride when they divide
    // the answer evenly, else each by its market part; all inside the answer.
    const AnswerBytes answer(packet, static_cast<int>(std::min<size_t>(length, INT32_MAX)));
    const char* fault = nullptr;
    const size_t stride = QuoteItemStride(answer, count, &fault);
    // Checked before the first cell is written, so a faulty answer does not leave the rows half
    // filled.
    if (fault) {
        LogDroppedAnswer("CQKGridTable::OnAnswerSortedPage", answer, fault);
        return 0;
    }
    const int numberColumn = FindColumnIndex(10073);
    const int codeColumn = FindColumnIndex(10058);
    const int nameColumn = FindColumnIndex(10047);
    int row = fixed;
    size_t at = kItemsAt;
    // k counts items and row counts rows. They drift apart when an item's stock is unknown,
    // because such an item uses no row.
    for (int k = 0; k < count && row < GetRowCount(); ++k) {
        const uint8_t* item = packet + at;
        StockCode code;
        std::memcpy(&code, item, sizeof(code));
        const size_t part = QuoteMarketPartSize(code);
        // Without a size for its market part the item cannot be measured, so filling ends here and
        // the rows done so far stay.
        if (part == 0)
            break;
        // Moved on before the stock is looked up, so that skipping an unknown one still lands on
        // the next item. A stride of 0 means that item sizes differ by market.
        at += stride != 0 ? stride : kQuoteCommonSize + part;
        const CStockInfo* record = FindStockByCode(&code, FALSE);
        if (!record)
            continue;  // the next known stock takes the row
        if (GridCell* first = GetCell(row, 0))
            first->data = reinterpret_cast<LPARAM>(record);
        if (numberColumn >= 0) {
            CString number;
            // Numbers run on through the pages: with firstIndex 31 and one fixed row, row 1 shows
            // 31 and row 3 shows 33.
            number.Format("%d", firstIndex + row - fixed);
            CQKGridCtrl::SetItemText(row, numberColumn, number);
        }
        if (codeColumn >= 0)
            SetCellText(row, codeColumn, record->GetCode(), 0x18);
        if (nameColumn >= 0)
            SetCellText(row, nameColumn, record->GetName(), 0x18);
        PutInfoMark(row, record);
        FillQuoteItemRow(row, record, item, 0x18);
        ++row;
    }
    // The rows now stand for other stocks, so the lookup from record to row has to be built again.
    m_rowOfRecord.clear();
    AutoSizeAllColumns();
    InvalidateGrid();
    return row - fixed;
}

// Sizes the grid to the page and gives each row its record from the list. While the server sorts,
// the rows are left without records, and OnAnswerSortedPage fills them when the answer comes.
void CQKGridTable::SetPageRange(const PageRecord& page)
{
    const int fixed = GetFixedRowCount();
    SetRowCount(fixed + std::max(0, page.last - page.first + 1));
    // A shown page always has a current row: the board's stock is the one
    // the keys, the menus and the page's links act on from the start.
    const GridCellID focus = GetFocusCell();
    if (!IsValid(focus.row, focus.col) && (page.first >= 0 || page.last < -1))
        SetFocusCell(fixed, GetFixedColumnCount());
    // Read after the focus may have been set above, so the row selected below is the current one.
    const int focusRow = GetFocusCell().row;
    const bool serverSorted = IsServerSorted();
    const int codeColumn = FindColumnIndex(10058);
    const int nameColumn = FindColumnIndex(10047);
    const int numberColumn = FindColumnIndex(10073);
    const int markColumn = FindColumnIndex(kInfoMarkColumn);
    for (int row = fixed; row < GetRowCount(); ++row) {
        // The fixed rows are taken off twice, once from the page's first row and once from the
        // grid row: with first = 31 and one fixed row, row 1 is record 30 and row 2 is record 31.
        const int index = page.first - fixed + row - fixed;
        const CStockInfo* record = !serverSorted && index >= 0 && index < static_cast<int>(m_records.size())
                                       ? m_records[static_cast<size_t>(index)]
                                       : nullptr;
        if (GridCell* first = GetCell(row, 0))
            first->data = reinterpret_cast<LPARAM>(record);
        // A row never shows the values of the stock it showed before.
        for (int column = GetFixedColumnCount(); column < GetColumnCount(); ++column)
            if (column != codeColumn && column != nameColumn && column != numberColumn) {
                CQKGridCtrl::SetItemText(row, column, "");
                ClearCellFlash(row, column);
            }
        // Written for rows without a record too, as empty text, since the clearing loop above
        // passes over the code and name columns.
        if (codeColumn >= 0)
            SetCellText(row, codeColumn, record ? record->GetCode() : CString(), 0x18);
        if (nameColumn >= 0)
            SetCellText(row, nameColumn, record ? record->GetName() : CString(), 0x18);
        if (markColumn >= 0 && record)
            PutInfoMark(row, record);
        if (row == focusRow)
            for (int column = 0; column < GetColumnCount(); ++column)
                SelectCell(row, column, true);
    }
    m_rowOfRecord.clear();
    OnSorted();  // the 序 column numbers on from the page's first record
    InvalidateGrid();
}

// One map shared by the report tables. Keys have to be codes without surrounding blanks, because
// InfoMarkText trims the code before it searches. Only the presence of a key matters for the mark.
std::map<CString, int>& ReportInfoCodes()
{
    static std::map<CString, int> codes;
    return codes;
}

CString InfoMarkText(const CStockInfo* stock) { return stock ? InfoMarkText(stock->GetCode()) : CString(" "); }

CString InfoMarkText(CString code)
{
    code.Trim();
    // An unmarked row gets a blank, not empty text, so a mark set earlier is overwritten.
    return !code.IsEmpty() && ReportInfoCodes().contains(code) ? "*" : " ";
}

void CQKGridTable::PutInfoMark(int row, const CStockInfo* stock)
{
    if (const int markColumn = FindColumnIndex(kInfoMarkColumn); markColumn >= 0 && stock)
        CQKGridCtrl::SetItemText(row, markColumn, InfoMarkText(stock));
}

void CQKGridTable::RefreshInfoMarks()
{
    const int markColumn = FindColumnIndex(kInfoMarkColumn);
    const int codeColumn = FindColumnIndex(10058);
    if (markColumn < 0 || codeColumn < 0)
        return;
    // By the code each row shows: a row the server fills keeps no record.
    for (int row = GetFixedRowCount(); row < GetRowCount(); ++row)
        CQKGridCtrl::SetItemText(row, markColumn, InfoMarkText(GetItemText(row, codeColumn)));
    InvalidateGrid();
}

// Handles sorting for a paged table and leaves other cases to the base class. The sort column and
// direction are stored before RequestData, which reads them to choose between a sorted page and
// plain quotes.
void CQKGridTable::OnHeaderClick(GridCellID cell, int direction)
{
    const DWORD flags = GetGridFlags();
    const ReportColumn* descriptor = IsValid(cell.row, cell.col) ? GetColumnDescriptor(0, cell.col) : nullptr;
    if (!IsServerPaged() || !descriptor || !(flags & GGF_ROW_SELECT) || !(flags & GGF_HEADER_SORT) ||
        !IsSortableColumn(cell.col)) {
        CQKGridCtrl::OnHeaderClick(cell, direction);
        return;
    }
    // A direction of -1 means toggle: a new column starts descending, a second click on it turns
    // to ascending, and a third goes back. Other values give the direction directly, 0 being
    // descending.
    const bool ascending = direction == -1 ? (cell.col == m_sortColumn && !m_sortAscending) : direction != 0;
    m_sortColumn = static_cast<int16_t>(cell.col);
    m_sortAscending = ascending ? 1 : 0;
    // A local sort reorders the whole list and shows the page from it at once. For a server sort
    // the rows stay as they are until the answer arrives.
    if (IsLocallySorted(descriptor->Id())) {
        SortRecordsBy(descriptor->Id(), ascending);
        if (const PageRecord* page = GetCurrentPage())
            SetPageRange(*page);
    }
    InvalidateGrid();
    RequestData();
}

// Sorts the whole list, not just the shown page. Equal records keep their order, and empty entries
// go to the end in both directions.
void CQKGridTable::SortRecordsBy(int columnId, bool ascending)
{
    const auto financeValue = [columnId](const CStockInfo* stock) {
        const FinanceRecord* finance = stock ? FindFinanceRecord(&stock->m_code) : nullptr;
        const double value = finance ? GetFinanceField(finance, columnId).m_dValue : 0.0;
        // A missing figure sorts as 0, so such a stock stands among the zeros, above negative
        // values when ascending.
        return value == FINANCE_NO_VALUE ? 0.0 : value;
    };
    const auto less = [&](const CStockInfo* a, const CStockInfo* b) {
        if (!a || !b)
            return a && !b;  // empty entries last
        if (columnId == 10058)
            return std::strcmp(a->GetCode().GetString(), b->GetCode().GetString()) < 0;
        if (columnId == 10047)
            return std::strcmp(a->GetName().GetString(), b->GetName().GetString()) < 0;
        return financeValue(a) < financeValue(b);
    };
    // Descending swaps the arguments instead of reversing the result. Reversing would bring the
    // empty entries to the front and turn equal records around.
    if (ascending)
        std::stable_sort(m_records.begin(), m_records.end(), less);
    else
        std::stable_sort(m_records.begin(), m_records.end(),
                         [&](const CStockInfo* a, const CStockInfo* b) { return a && b ? less(b, a) : less(a, b); });
    m_rowOfRecord.clear();
}

// Puts the ranking column in the first data place and remembers the columns shown before, so
// OnEscape can restore them. Without a data column nothing changes.
void CQKGridTable::EnterRanking(int columnId, bool ascending)
{
    std::vector<int> ids = RebuildColumnMap();
    const int fixed = GetFixedColumnCount();
    if (static_cast<int>(ids.size()) <= fixed)
        return;
    // Columns without the ranking's in front were set anew (a column set
    // chosen while ranked): Esc returns to them.
    if (m_rankingColumn == -1 || ids[static_cast<size_t>(fixed)] != m_rankingColumn)
        m_columnsBeforeRanking = ids;
    // Stored after the test above, which needs the former ranking column to tell a change of
    // ranking from a new set of columns.
    m_rankingColumn = columnId;
    // The ranking column replaces the first data column (and any other
    // place it had).
    ids.erase(std::remove(ids.begin() + fixed, ids.end(), columnId), ids.end());
    // With two fixed columns, 10058, 10047, 10049, 10059 ranked by 10059 become 10058, 10047,
    // 10059: the column's old place is removed and it takes that of 10049. If it was the only data
    // column, it is appended again.
    if (static_cast<int>(ids.size()) > fixed)
        ids[static_cast<size_t>(fixed)] = columnId;
    else
        ids.push_back(columnId);
    // Copied before the columns change, so the same list can be set again afterwards.
    const std::vector<const CStockInfo*> records = m_records;
    SetColumnIDs(ids, fixed);
    if (!IsServerPaged())
        SetRecords(records);
    // Comes after SetColumnIDs because it looks the column up by id in the new order.
    SetSortState(columnId, ascending);
}

BOOL CQKGridTable::RankByMenuItem(int columnId, bool ascending)
{
    // Refuses when there is no data column or the first one cannot be sorted, as the ranking takes
    // that place.
    if (GetColumnCount() <= GetFixedColumnCount() || !IsSortableColumn(GetFixedColumnCount()))
        return FALSE;
    EnterRanking(columnId, ascending);
    InvalidateGrid();
    RequestData();
    return TRUE;
}

void CQKGridTable::SetSortState(int columnId, bool ascending)
{
    const int column = FindColumnIndex(columnId);
    // An id that is not among the shown columns leaves the present sort as it was.
    if (column < 0)
        return;
    m_sortColumn = static_cast<int16_t>(column);
    m_sortAscending = ascending ? 1 : 0;
    InvalidateGrid();
}

// The base class decides first whether Esc has anything to undo; if not, the lists and columns
// stay as they are. Otherwise a paged list without a ranking gets its own order back, a ranking
// gives way to the earlier columns, and OnRefresh follows in both cases.
bool CQKGridTable::OnEscape()
{
    if (!CQKGridCtrl::OnEscape())
        return false;
    if (IsServerPaged() && m_rankingColumn == -1) {
        // The list in its own order again, and the page's quotes for it.
        m_records = m_listOrder;
        if (const PageRecord* page = GetCurrentPage())
            SetPageRange(*page);
        RequestData();
    }
    if (m_rankingColumn != -1) {
        m_rankingColumn = -1;
        // The columns shown before the ranking again.
        const std::vector<const CStockInfo*> records = m_records;
        SetColumnIDs(m_columnsBeforeRanking, GetFixedColumnCount());
        if (!IsServerPaged())
            SetRecords(records);
    }
    // A key that never equals the current request, so a subclass reloads.
    ReportRequestParam changed = m_request;
    // Changes one byte of the copy and leaves m_request alone. A byte of 255 wraps to 0 and so
    // still differs.
    ++reinterpret_cast<uint8_t*>(&changed)[10];
    OnRefresh(&changed, nullptr);
    return true;
}

// Returns the main packet and appends further quote packets to others, which may be null. flags
// becomes 2 for a sorted page and 1 for quotes; an empty sorted request falls through to the
// quotes.
std::vector<uint8_t> CQKGridTable::BuildDataRequest(uint32_t ownerKey, uint8_t serial, int* flags,
                                                    std::vector<std::vector<uint8_t>>* others)
{
    if (IsServerSorted()) {
        std::vector<uint8_t> sorted = BuildSortedPageRequest(ownerKey, serial);
        if (!sorted.empty()) {
            if (flags)
                *flags = 2;
            return sorted;
        }
    }
    // Marks where the new packets begin, so that packets already in the list keep their own
    // serial.
    const size_t before = others ? others->size() : 0;
    std::vector<uint8_t> quotes = BuildQuoteRequest(ownerKey, others);
    if (!quotes.empty())
        quotes[2] = serial;
    if (others)
        for (size_t k = before; k < others->size(); ++k)
            (*others)[k][2] = serial;
    if (flags)
        *flags = 1;
    return quotes;
}

namespace {

CQKGridTable::RequestSender& Sender()
{
    static CQKGridTable::RequestSender sender;
    return sender;
}

}  // namespace

void CQKGridTable::SetRequestSender(RequestSender sender) { Sender() = std::move(sender); }

// Sends what the shown page needs. False means nothing was sent: there is no window or sender, or
// the main packet came out empty, in which case extra packets already built are dropped too.
bool CQKGridTable::RequestData()
{
    if (!::IsWindow(m_hWnd) || !Sender())
        return false;
    // The window handle serves as the owner key. Windows handles carry 32 significant bits, so the
    // cast loses nothing.
    const auto owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_hWnd));
    int flags = 0;
    // One serial is shared by the packets of this call.
    const uint8_t serial = NextRequestSerial(1);
    std::vector<std::vector<uint8_t>> packets;
    std::vector<uint8_t> packet = BuildDataRequest(owner, serial, &flags, &packets);
    if (packet.empty())
        return false;
    packets.push_back(std::move(packet));
    // Money-flow columns take their values from the money-flow answer.
    if (ShowsMoneyFlowColumns())
        if (std::vector<uint8_t> flow = BuildMoneyFlowRequest(owner, serial, 0); !flow.empty())
            packets.push_back(std::move(flow));
    for (const std::vector<uint8_t>& each : packets)
        Sender()(each, flags);
    return true;
}
