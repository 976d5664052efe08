/*
 * Builds a report whose columns are generated from the day counts in m_days and runs it through
 * command 30107. BuildColumnDefs turns the counts into captions and function calls, and the style
 * lookups later recognise those columns by parts of the same captions. New counts go through
 * ApplyDayCounts, which builds the definitions again, empties the table and posts 30107;
 * OnReportCommand then answers with the filled request. Header clicks rank the finished results by
 * cell text and hand the new order back to the table.
 */
#include "reports/analysis/GridIntensityReport.h"

#include <algorithm>

#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "grid/columns/ColumnCatalogue.h"
#include "platform/window/WaitCursor.h"
#include "reports/analysis/ReportArguments.h"
#include "settings/TableParamSetting.h"

namespace {

constexpr uint32_t kDefaultDays[] = {3, 5, 10, 20, 60};
constexpr int kColumnCode = 10058;
constexpr int kColumnName = 10047;

// The catalogue column whose style a caption borrows, by what it contains.
int BorrowedColumn(const CString& caption)
{
    // Matching a part of the caption covers all day counts at once: "5日涨跌(%)" and the last day's
    // "当日涨跌(%)" both contain "日涨跌". A caption reworded in BuildColumnDefs must keep one of these
    // parts, or its column drops to the base class's style.
    if (caption.Find("日强度") >= 0 || caption.Find("日涨跌") >= 0)
        return 10057;
    if (caption.Find("日换手") >= 0)
        return 10122;
    return -1;
}

}  // namespace

IMPLEMENT_DYNCREATE(CGridIntensityReport, CGridReportAnalysisBase)

CGridIntensityReport::CGridIntensityReport() : m_days(std::begin(kDefaultDays), std::end(kDefaultDays)) {}

uint32_t CGridIntensityReport::DayCount(size_t position) const
{
    // Positions past the five defaults fall back to 3. With counts {0, 8}, position 0 gives 3 and
    // position 1 gives 8; a 0 at position 2 would give 10.
    const uint32_t fallback = position < std::size(kDefaultDays) ? kDefaultDays[position] : 3;
    return position < m_days.size() && m_days[position] >= 1 ? m_days[position] : fallback;
}

void CGridIntensityReport::SetDayCounts(const std::vector<uint32_t>& counts) { m_days = counts; }

void CGridIntensityReport::BuildColumnDefs()
{
    // ApplyDayCounts calls this again for new counts, so the former definitions must go first. A
    // list of n counts gives 3n + 2 columns, 17 for the five defaults.
    m_columnDefs.clear();
    const auto add = [this](const CString& caption, const char* function, uint32_t days) {
        m_columnDefs.push_back({-1, caption, MakeReportArgument(days), FindReportFunction(function)});
    };
    CString caption;
    for (size_t i = 0; i < m_days.size(); ++i) {
        caption.Format("%d日强度(%%)", DayCount(i));
        add(caption, "QIANGDU", DayCount(i));
    }
    add("当日涨跌(%)", "ZHANGDIEFUDU", 1);
    add("当日换手(%)", "HUANSHOULV", 1);
    for (size_t i = 0; i < m_days.size(); ++i) {
        caption.Format("%d日涨跌(%%)", DayCount(i));
        add(caption, "ZHANGDIEFUDU", DayCount(i));
        caption.Format("%d日换手(%%)", DayCount(i));
        add(caption, "HUANSHOULV", DayCount(i));
    }
}

void CGridIntensityReport::ApplyDayCounts(const std::vector<uint32_t>& counts)
{
    // The counts must be stored first, since BuildColumnDefs reads them from m_days.
    SetDayCounts(counts);
    BuildColumnDefs();
    // The old captions go with the old definitions.
    m_resultColumns.clear();
    RebuildGrid();
}

int32_t CGridIntensityReport::GetCellMaskByCaption(const CString& caption)
{
    const int borrowed = BorrowedColumn(caption);
    if (borrowed == -1)
        return CGridReportAnalysisBase::GetCellMaskByCaption(caption);
    return CatalogueMask(borrowed, kDefaultCellMask | (borrowed == 10122 ? 0x10100 : 0x60800));
}

int CGridIntensityReport::GetColorItemByCaption(const CString& caption)
{
    const int borrowed = BorrowedColumn(caption);
    // A -1 means that the caption borrows nothing or that the catalogue gave no colour; both cases
    // end at the base class.
    const int colour = borrowed == -1 ? -1 : CatalogueColour(borrowed);
    return colour != -1 ? colour : CGridReportAnalysisBase::GetColorItemByCaption(caption);
}

void CGridIntensityReport::RebuildGrid()
{
    SetRecords({});
    ClearResults(1, -1);
    InitStandardTable();
    // RDW_UPDATENOW paints the emptied table at once. The run is posted, not sent, so it starts
    // after this call has returned; its data of 0 is a value for which OnReportCommand hands over
    // the request. Without an active frame the table is emptied and no run follows.
    if (CWnd* frame = ActiveFrame(); frame && ::IsWindow(frame->m_hWnd)) {
        frame->RedrawWindow(nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
        frame->PostMessage(RWM_COMPILE_DATA, 30107, 0);
    }
}

int CGridIntensityReport::OnSettingsCommand(UINT command)
{
    if (CGridReportAnalysisBase::OnSettingsCommand(command) == -1)
        return -1;
    if (command == 30130)
        OnDateButton();
    if (command == 30131) {
        // The dialog edits a copy; it ends with OK only for a real change.
        std::vector<uint32_t> counts = m_days;
        CTableParamSetting dialog(this, &counts);
        if (dialog.DoModal() == IDOK)
            ApplyDayCounts(counts);
    }
    return 1;
}

LRESULT CGridIntensityReport::OnReportCommand(WPARAM code, LPARAM data)
{
    if (code != 30107)
        return CGridReportAnalysisBase::OnReportCommand(code, data);
    if (data == -1) {
        RebuildGrid();
        return 1;
    }
    if (data < 0)
        return 1;
    m_command = 30107;
    m_running = 1;
    SetRanges(m_ranges, false);
    ShowDateText();
    m_request.ranges = &m_rangeArray;
    m_parameters.formulas = nullptr;
    m_request.parameters = &m_parameters;
    // The exact-rights bit survives from the former request; the other old flags are dropped.
    m_request.flags = static_cast<uint16_t>((m_request.flags & kScreenExactRights) | kScreenTechSort);
    // This is the address of a member, so it is valid only as long as the report lives.
    return reinterpret_cast<LRESULT>(&m_request);
}

void CGridIntensityReport::OnHeaderClick(GridCellID cell, int direction)
{
    if (!IsValid(cell.row, cell.col))
        return;
    CWaitCursor wait;
    // A direction other than -1 sets the order outright. The test against m_sortColumn needs the
    // former column, which is why the member is updated afterwards: two clicks on column 4 give
    // ascending, then descending.
    if (direction != -1)
        m_sortAscending = direction ? 1 : 0;
    else if (cell.col == m_sortColumn)
        m_sortAscending = m_sortAscending ? 0 : 1;
    else
        m_sortAscending = 1;
    m_sortColumn = static_cast<int16_t>(cell.col);
    SortTextItems(cell.col, m_sortAscending != 0, GetFixedRowCount(), -1);
    InvalidateGrid();
}

bool CGridIntensityReport::SortTextItems(int column, bool ascending, int, int)
{
    const ReportColumn* descriptor = GetColumnDescriptor(0, column);
    if (!descriptor || m_resultOrder.empty())
        return false;
    const int id = descriptor->Id();
    // CompareCellText gets two texts and no column, so the style is stored before the sort starts.
    m_sortCompareFlags = static_cast<DWORD>(descriptor->Style());
    if (const ColumnProperty* property = GetColumnProperty(id))
        m_sortCompareFlags = static_cast<DWORD>(property->ColumnStyle);
    // Each row's text once: the stored result as the cell shows it, "0"
    // without one; the code and name from the stock.
    std::vector<std::pair<CString, const CStockInfo*>> entries;
    entries.reserve(m_resultOrder.size());
    for (const CStockInfo* stock : m_resultOrder) {
        CString text;
        if (id == kColumnCode)
            text = stock->GetCode();
        else if (id == kColumnName)
            text = stock->GetName();
        else
            text = GetResultText(FindResults(stock), id);
        entries.emplace_back(text.IsEmpty() ? CString("0") : text, stock);
    }
    // Equal texts keep their former order in both directions, because descending tests c > 0
    // instead of reversing an ascending list.
    std::stable_sort(entries.begin(), entries.end(), [this, ascending](const auto& a, const auto& b) {
        const int c = CompareCellText(a.first, b.first);
        return ascending ? c < 0 : c > 0;
    });
    std::vector<const CStockInfo*> order;
    order.reserve(entries.size());
    for (const auto& entry : entries)
        order.push_back(entry.second);
    m_resultOrder = order;
    SetRecords(order);
    if (const PageRecord* page = GetCurrentPage())
        SetPageRange(*page);
    return true;
}
