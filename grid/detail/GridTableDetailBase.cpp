/*
 * Common ground for tables that show the records of one stock in pages of one or more panels.
 * SetRequestParam copies the stock; requests, answer checks and page filling do nothing without
 * it. A derived class can build its packets with OneStockRequest, check what comes back with
 * IsOwnAnswer or TakePushedQuote, store the records and then call ReloadRows or AppendRecordRow to
 * lay out the pages. SetPageRange turns a page's range of records into cells through the derived
 * FillDetailRow, and sorting ends there too.
 */
#include "grid/detail/GridTableDetailBase.h"

#include <cstring>

#include "comm/Packet.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/PacketFields.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "grid/columns/ReportColumn.h"
#include "platform/frame/MDIFrameWnd.h"
#include "platform/gdi/DC.h"
#include "platform/frame/View.h"
#include "platform/window/WinApp.h"
#include "platform/window/WaitCursor.h"

IMPLEMENT_DYNCREATE(CGridTableDetailBase, CQKGridTable)

BEGIN_MESSAGE_MAP(CGridTableDetailBase, CQKGridTable)
    ON_WM_CREATE()
END_MESSAGE_MAP()

CGridTableDetailBase::CGridTableDetailBase()
{
    SetServerPaged(true);
    // Only the wish for two panels; OnCreate passes it through DetailPanelCount, which may cut it
    // to 1.
    m_panelCount = 2;
}

CGridTableDetailBase::~CGridTableDetailBase() = default;

namespace {

constexpr int kSplitPageTemplate = 26043;
constexpr int kMultiChartTemplate = 30066;
constexpr int kTechnicalTemplate = -1;

}  // namespace

// With two panels wanted, a split page of 4 cells keeps 2, while one of 25 cells gets 1 unless
// wideFlags is set. A table without a page frame gets 1 in any case.
int DetailPanelCount(int panels, const std::optional<DetailPageFrame>& frame, bool wideFlags)
{
    if (!frame || panels <= 1)
        return 1;
    if (frame->templateId != kSplitPageTemplate && !frame->multiView)
        return panels;
    // A cell of a split or multi-view page is narrow: one panel, unless the
    // page is one of those whose cells are laid out for tables.
    const bool splitOfCells =
        frame->templateId == kSplitPageTemplate && frame->splitCells >= 1 && frame->splitCells <= 20;
    if (frame->templateId == kMultiChartTemplate || frame->templateId == kTechnicalTemplate || splitOfCells ||
        wideFlags)
        return panels;
    return 1;
}

int CGridTableDetailBase::OnCreate(LPCREATESTRUCT cs)
{
    if (CQKGridTable::OnCreate(cs) == -1)
        return -1;
    SetPanelCount(DetailPanelCount(m_panelCount, m_pageFrame, GetPublicData()->TestSystemFlag(0x84) != 0));
    return 0;
}

void CGridTableDetailBase::SetRequestParam(const ReportRequestParam& request)
{
    CQKGridTable::SetRequestParam(request);
    // The first stock found stays; a later request for another code does not replace it here. If
    // none was found, the next call tries again.
    if (m_pStock)
        return;
    StockCode code = request.stock;
    if (const CStockInfo* found = FindStockByCode(&code, TRUE)) {
        // Only the fields below are filled in, so code that uses the copy must not count on the
        // others.
        auto copy = std::make_unique<CStockInfo>();
        copy->m_code = found->m_code;
        std::memcpy(copy->m_szName, found->m_szName, sizeof copy->m_szName);
        std::memcpy(copy->m_szPinyin, found->m_szPinyin, sizeof copy->m_szPinyin);
        copy->m_nRefPrice = found->m_nRefPrice;
        copy->m_nAvgVolume5 = found->m_nAvgVolume5;
        m_pStock = std::move(copy);
    }
}

// A live reference price of 0 counts as not set, and the copied one is used instead. Without a
// stock the results are unit 1, 2 decimals and a previous close of 0.
void CGridTableDetailBase::GetStockFormat(int* priceUnit, int16_t* decimals, int* previousClose) const
{
    const StockCode* code = m_pStock ? &m_pStock->m_code : nullptr;
    *priceUnit = code ? GetStockPriceUnit(code) : 1;
    *decimals = code ? GetPriceDecimals(code) : 2;
    // The market table's record follows the day; the copy keeps what it had
    // when the table was made.
    const CStockInfo* live = code ? FindStockByCode(code, FALSE) : nullptr;
    *previousClose = live && live->m_nRefPrice ? live->m_nRefPrice : (m_pStock ? m_pStock->m_nRefPrice : 0);
}

// Both ends of the page are included: records 1 to 40 with one fixed row need 41 grid rows. An
// empty range leaves the grid as it is.
void CGridTableDetailBase::SetPageRange(const PageRecord& page)
{
    if (!m_pStock || page.last < page.first)
        return;
    const int fixed = GetFixedRowCount();
    if (!SetRowCount(page.last - page.first + 1 + fixed))
        return;
    // ReloadRows leaves the focus at -1; the first data cell takes it here, before the loop marks
    // the focus row.
    if (m_focusCell.row == -1)
        m_focusCell = {fixed, GetFixedColumnCount()};
    int priceUnit = 1;
    int16_t decimals = 2;
    int previousClose = 0;
    GetStockFormat(&priceUnit, &decimals, &previousClose);
    // Rows beyond what the panels can hold are not filled.
    const int lastRow = std::min(GetRowCount() - 1, std::max(m_panelCount * m_rowsPerPanel, fixed));
    for (int row = fixed, record = page.first; row <= lastRow && record <= page.last; ++row, ++record) {
        for (int column = 0; column < GetColumnCount(); ++column) {
            // The cells are emptied first, since FillDetailRow may return without writing and old
            // text would then stay in the row.
            if (GridCell* cell = GetCell(row, column)) {
                cell->state = row == m_focusCell.row ? 0x22u : 0u;
                cell->text.Empty();
                cell->tipText.Empty();
            }
        }
        FillDetailRow(row, record, priceUnit, decimals, previousClose);
    }
    AutoSizeAllColumns();
    FitColumnsToPanel();
    InvalidateGrid();
}

void CGridTableDetailBase::FitColumnsToPanel()
{
    // Each panel shows every column: wider columns than a panel holds are
    // narrowed alike, so the last ones are not cut off at its edge.
    CRect panel;
    GetGridClientRect(&panel);
    const int room = panel.Width() - 6;
    int total = 0;
    for (int column = 0; column < GetColumnCount(); ++column)
        total += GetColumnWidth(column);
    if (room <= 0 || total <= room)
        return;
    // With room for 300 and a total of 400, a column of 100 becomes 75. Each width is rounded
    // down, so the sum cannot exceed the room, and the product is taken in 64 bits so that it
    // cannot overflow.
    for (int column = 0; column < GetColumnCount(); ++column)
        m_columnWidths[static_cast<size_t>(column)] =
            static_cast<UINT>(static_cast<int64_t>(GetColumnWidth(column)) * room / total);
    UpdateScrollBars();
}

// For 8 characters, a letter 7 pixels wide and a padding of 2, the width is 9 * 7 + 4 + 2 = 69.
void CGridTableDetailBase::SizeColumnToChars(int columnId, int chars, int padding)
{
    const int column = FindColumnIndex(columnId);
    if (column < 0 || !m_hWnd)
        return;
    int letter = 0;
    {
        CClientDC dc(this);
        CFont* old = dc.SelectObject(GetCellFont(GetFixedRowCount(), column));
        letter = dc.GetTextExtent("A", 1).cx;
        dc.SelectObject(old);
    }
    // One character more than asked and a one-pixel margin on each side of
    // the text and the cell.
    if (letter > 0)
        SetColumnWidth(column, (chars + 1) * letter + 4 + padding);
}

int CGridTableDetailBase::FillDetailRow(int, int, int, int16_t, int) { return 0; }

// Only refills the page shown. A derived class sorts its records first and then calls this, as
// CGridSpread does.
void CGridTableDetailBase::SortByColumn(int)
{
    if (const PageRecord* page = GetCurrentPage())
        SetPageRange(*page);
}

int CGridTableDetailBase::SortColumnId()
{
    const ReportColumn* descriptor = m_sortColumn >= 0 ? GetColumnDescriptor(0, m_sortColumn) : nullptr;
    return descriptor ? descriptor->Id() : -1;
}

// A direction of -1 is a plain click: it turns the order round on the column already sorted and
// starts ascending on a new one. Other values set the order directly, 0 for descending.
void CGridTableDetailBase::OnHeaderClick(GridCellID cell, int direction)
{
    if (!IsValid(cell.row, cell.col) || cell.col < 0)
        return;
    CWaitCursor wait;
    if (direction == -1) {
        if (cell.col == m_sortColumn) {
            m_sortAscending = m_sortAscending ? 0 : 1;
        } else {
            m_sortColumn = static_cast<int16_t>(cell.col);
            m_sortAscending = 1;
        }
    } else {
        m_sortColumn = static_cast<int16_t>(cell.col);
        m_sortAscending = direction ? 1 : 0;
    }
    InvalidateGrid();
    // Must come after the sort column is stored, because SortColumnId reads it.
    SortByColumn(SortColumnId());
}

bool CGridTableDetailBase::RequestData() { return CQKGridTable::RequestData(); }

// Lays out all pages for count records. With one fixed row and 100 records, ComputePages gets a
// total of 101 and record 100 as the one to show. With no records only the fixed rows remain.
void CGridTableDetailBase::ReloadRows(int count)
{
    const int fixed = GetFixedRowCount();
    m_focusCell = {-1, -1};
    SetRowCount(fixed);
    // The newest records are at the end: the table opens on its last page.
    if (!ComputePages(fixed + count, fixed + count - 1, 0) || count <= 0) {
        SetRowCount(fixed);
        InvalidateGrid();
        return;
    }
    UpdateScrollBars();
}

// Call this after the record has been stored, since the count is read from GetRecordCount. Returns
// true when the pages were laid out again or a page was added, and false when the record went into
// the last page.
bool CGridTableDetailBase::AppendRecordRow()
{
    const int fixed = GetFixedRowCount();
    const int count = GetRecordCount();
    const int cap = m_panelCount * m_rowsPerPanel;
    if (m_pages.empty() || cap <= 0) {
        ReloadRows(count);
        return true;
    }
    const bool lastShown = m_currentPage == m_pageCount - 1;
    PageRecord& last = m_pages.back();
    m_totalRecords = fixed + count;
    if (last.last - last.first + 1 >= cap) {
        // With room for 40, a last page of 1 to 40 is full and record 41 opens a page 41 to 41.
        // The number is taken before push_back, which may move the pages and leave the reference
        // last invalid.
        const auto next = static_cast<int16_t>(last.last + 1);
        m_pages.push_back({next, next});
        m_pageCount = static_cast<int>(m_pages.size());
        UpdatePageScrollBars();
        return true;
    }
    last.last = static_cast<int16_t>(last.last + 1);
    // While another page is on screen, it is enough that the last page's range has grown; its rows
    // are filled when it is shown.
    if (!lastShown)
        return false;
    const int row = GetRowCount();
    if (!SetRowCount(row + 1))
        return false;
    int priceUnit = 1;
    int16_t decimals = 2;
    int previousClose = 0;
    GetStockFormat(&priceUnit, &decimals, &previousClose);
    FillDetailRow(row, last.last, priceUnit, decimals, previousClose);
    InvalidateGrid();
    return false;
}

// The packet is a request header followed by one stock code, matching the count of 1. Without a
// stock it is empty, so the caller must check before sending it.
std::vector<uint8_t> CGridTableDetailBase::OneStockRequest(uint16_t type, uint32_t ownerKey, uint8_t serial) const
{
    if (!m_pStock)
        return {};
    RequestHeader header{};
    header.m_wType = type;
    header.m_bySerial = serial;
    header.m_byChannel = 0;
    header.m_dwOwner = ownerKey;
    header.m_stock = m_pStock->m_code;
    header.m_nCount = 1;
    header.m_wOption = 0;
    std::vector<uint8_t> packet(sizeof header + sizeof(StockCode));
    std::memcpy(packet.data(), &header, sizeof header);
    std::memcpy(packet.data() + sizeof header, &m_pStock->m_code, sizeof(StockCode));
    return packet;
}

// The length is tested before the header is copied out. Both the owner key and the stock must
// match, so an answer meant for another table or another stock is refused.
bool CGridTableDetailBase::IsOwnAnswer(const uint8_t* packet, size_t length, uint32_t ownerKey) const
{
    if (!m_pStock || !packet || length < sizeof(AnswerHeader) ||
        !IsAnswerForCurrentRequest(packet, static_cast<int>(std::min<size_t>(length, INT32_MAX))))
        return false;
    AnswerHeader header;
    std::memcpy(&header, packet, sizeof header);
    return header.m_dwOwner == ownerKey && header.m_stock == m_pStock->m_code;
}

// The result points into the packet and is valid only as long as the packet is. Null means that no
// item has this stock's code or that the walk over the items reported a fault.
const uint8_t* CGridTableDetailBase::FindPushedQuote(const uint8_t* packet, size_t length) const
{
    if (!m_pStock || !packet || length < QUOTE_LIST_ITEMS_AT)
        return nullptr;
    const AnswerBytes answer(packet, static_cast<int>(std::min<size_t>(length, INT32_MAX)));
    const uint8_t* found = nullptr;
    // Returning true goes on to the next item, and false ends the walk at the first match.
    const char* fault = WalkQuoteItems(answer, ReadI32(packet + 16), [&](size_t at, const StockCode& code) {
        if (!(code == m_pStock->m_code))
            return true;
        found = packet + at;
        return false;
    });
    if (fault) {
        LogDroppedAnswer("CGridTableDetailBase::FindPushedQuote", answer, fault);
        return nullptr;
    }
    return found;
}

int CGridTableDetailBase::TakePushedQuote(const uint8_t* packet, size_t length,
                                          const std::function<void(const uint8_t*)>& take) const
{
    const uint8_t* item = FindPushedQuote(packet, length);
    if (!item)
        return 0;
    take(item);
    return 1;
}

// Leaves the key to the grid first. If the grid has no use for it, the next MDI child is activated
// and its view asks for its data again. The key counts as handled either way.
bool CGridTableDetailBase::OnEscape()
{
    if (CQKGridCtrl::OnEscape())
        return true;
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (main == nullptr || main->m_hWndMDIClient == nullptr)
        return true;
    ::SendMessage(main->m_hWndMDIClient, WM_MDINEXT, 0, 0);
    // WM_MDINEXT was sent rather than posted, so the switch is done by now and this is the newly
    // active child.
    if (CMDIChildWnd* child = main->MDIGetActive())
        if (auto* view = dynamic_cast<CQKView*>(child->GetActiveView()))
            view->RequestData();
    return true;
}
