// CQKGridCtrl: sizes, cell rectangles, hit tests, panels and fonts.

#include <algorithm>
#include <cmath>

#include "grid/columns/ColumnCatalogue.h"
#include "grid/columns/ReportColumn.h"
#include "grid/control/GridStyle.h"
#include "grid/control/QKGridCtrl.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/WinApp.h"

namespace {

// Works out the grid's pixel layout from the row and column size arrays, the scroll positions and
// the panel count. GetTopLeftNonFixedCell turns the scroll positions into the first scrolled cell,
// and cell origins, hit tests and the visible range start from that cell, which keeps them in
// agreement. In server-paged mode the vertical scroll position is ignored, and a new data height
// makes the pages be recomputed instead. Catalogue widths are counted in characters and become
// pixels through the width of "0" in the grid's font. The plain size setters neither repaint nor
// update the scroll bars; their callers do.
constexpr int kCellMargin = 1;

// Width of "0" in the font: the unit of catalogue widths.
int ZeroWidth(CWnd* wnd, CFont* font)
{
    // Without a window the DC is taken for the whole screen, so text can be measured before the
    // grid is created.
    CClientDC dc(wnd && wnd->GetSafeHwnd() ? wnd : nullptr);
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    const int width = dc.GetTextExtent("0", 1).cx;
    if (old)
        dc.SelectObject(old);
    // SetColumnWidthChars divides by this unit, so it must not be zero.
    return std::max(width, 1);
}

}  // namespace

int CQKGridCtrl::GetRowHeight(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_rowHeights.size()))
        return 0;
    return static_cast<int>(m_rowHeights[static_cast<size_t>(row)]);
}

int CQKGridCtrl::GetColumnWidth(int column) const
{
    // An index out of range gives -1 here but 0 in GetRowHeight. Code that sums widths must keep
    // its index in range, or the sum shrinks.
    if (column < 0 || column >= static_cast<int>(m_columnWidths.size()))
        return -1;
    return static_cast<int>(m_columnWidths[static_cast<size_t>(column)]);
}

BOOL CQKGridCtrl::SetRowHeight(int row, int height)
{
    if (row < 0 || row >= static_cast<int>(m_rowHeights.size()) || height <= 0)
        return FALSE;
    m_rowHeights[static_cast<size_t>(row)] = static_cast<UINT>(height);
    return TRUE;
}

// The range is half open: first 2 and end 5 set rows 2, 3 and 4. Passing -1 for both covers the
// whole grid. A height of zero or less changes nothing but still returns TRUE if the range is
// good.
BOOL CQKGridCtrl::SetRowHeights(int height, int first, int end)
{
    if (first == -1)
        first = 0;
    if (end == -1)
        end = m_rows;
    if (first >= end || end > m_rows)
        return FALSE;
    if (height > 0)
        for (int r = first; r < end; ++r)
            m_rowHeights[static_cast<size_t>(r)] = static_cast<UINT>(height);
    return TRUE;
}

BOOL CQKGridCtrl::SetColumnWidth(int column, int width)
{
    // Zero is accepted for a column, which hides it, while SetRowHeight refuses a zero height.
    if (column < 0 || column >= static_cast<int>(m_columnWidths.size()) || width < 0)
        return FALSE;
    m_columnWidths[static_cast<size_t>(column)] = static_cast<UINT>(width);
    // The descriptor gets the width too, in characters, so that a later sizing from the catalogue
    // keeps the user's choice.
    SetColumnWidthChars(column, width);
    return TRUE;
}

int CQKGridCtrl::GetFixedRowHeight() const
{
    int h = 0;
    for (int r = 0; r < m_fixedRows; ++r)
        h += GetRowHeight(r);
    return h;
}

int CQKGridCtrl::GetFixedColumnWidth() const
{
    int w = 0;
    for (int c = 0; c < m_fixedColumns; ++c)
        w += GetColumnWidth(c);
    return w;
}

int CQKGridCtrl::GetVirtualHeight() const
{
    int h = 0;
    for (UINT v : m_rowHeights)
        h += static_cast<int>(v);
    return h;
}

int CQKGridCtrl::GetVirtualWidth() const
{
    int w = 0;
    for (UINT v : m_columnWidths)
        w += static_cast<int>(v);
    return w;
}

void CQKGridCtrl::GetGridClientRect(CRect* rect) const
{
    if (m_hWnd)
        GetClientRect(rect);
    else
        rect->SetRectEmpty();
    // With several panels this is the first panel alone: a client 900 wide with 3 panels gives a
    // right edge of 300. Callers that need the full width multiply back or call GetClientRect.
    if (m_panelCount > 1)
        rect->right /= m_panelCount;
}

// Returns true when the height of the data area changed, which is the callers' cue to recompute
// pages. A change of width alone returns false and leaves the stored rectangle as it was.
bool CQKGridCtrl::RecalcDataRect()
{
    CRect rect;
    GetGridClientRect(&rect);
    int fixedHeight = GetFixedRowHeight();
    // With no height from fixed rows, the default header height stands in, so the data area still
    // leaves room for a header.
    if (fixedHeight <= 0)
        fixedHeight = GetFixedRowDefaultHeight(0);
    if (m_dataRect.Height() == rect.bottom - fixedHeight - rect.top && !m_dataRect.IsRectNull())
        return false;
    m_dataRect.SetRect(rect.left, rect.top + fixedHeight, rect.right, rect.bottom);
    return true;
}

GridCellID CQKGridCtrl::GetTopLeftNonFixedCell() const
{
    GridCellID cell{m_fixedRows, m_fixedColumns};
    const int v = m_serverPaged ? 0 : const_cast<CQKGridCtrl*>(this)->GetScrollPos32(SB_VERT);
    const int h = GetRowHeight(m_fixedRows);
    // Takes the first data row's height for all rows and rounds up to a whole row: position 45
    // with rows of 20 gives (45 + 19) / 20 = 3 rows skipped.
    if (v > 0 && h != 0 && h != -1)
        cell.row += (v + h - 1) / h;
    const int hpos = const_cast<CQKGridCtrl*>(this)->GetScrollPos32(SB_HORZ);
    int sum = 0;
    // Columns may differ in width, so they are added one by one until the position is covered.
    // With widths 50 and 60 and position 70, both are skipped. The last column is never skipped.
    while (sum < hpos && cell.col < m_columns - 1) {
        sum += GetColumnWidth(cell.col);
        ++cell.col;
    }
    return cell;
}

void CQKGridCtrl::GetVisibleNonFixedCellRange(GridCellRange* range, CRect* rect)
{
    CRect client;
    GetGridClientRect(&client);
    const GridCellID topLeft = GetTopLeftNonFixedCell();
    const int fixedHeight = GetFixedRowHeight();
    const int fixedWidth = GetFixedColumnWidth();
    const int h = GetRowHeight(topLeft.row);
    int bottomRow = topLeft.row;
    // Counts whole rows only. A client 400 high with a header of 25 and rows of 20 gives (400 - 20
    // - 25) / 20 = 17 rows after the top one, 18 in all. One h is taken off because the top row
    // itself is already counted.
    if (h != 0 && h != -1)
        bottomRow = topLeft.row + (client.bottom - h - fixedHeight) / h;
    bottomRow = std::min(bottomRow, m_rows - 1);
    int x = fixedWidth, rightCol = topLeft.col;
    // Unlike the bottom row, the right column may be cut off by the edge: the loop ends on the
    // first column that reaches it.
    for (int c = topLeft.col; c < m_columns; ++c) {
        rightCol = c;
        x += GetColumnWidth(c);
        if (x >= client.right)
            break;
    }
    if (rect) {
        int right = client.right;
        if (x < client.right)
            right = topLeft.col < m_columns ? x : fixedWidth;
        rect->SetRect(0, 0, right, (h != 0 && h != -1) ? client.bottom : fixedHeight);
    }
    *range = {topLeft.row, topLeft.col, bottomRow, std::min(rightCol, m_columns - 1)};
}

bool CQKGridCtrl::GetCellOrigin(int row, int column, CPoint* point)
{
    if (!IsValid(row, column))
        return false;
    const GridCellID topLeft = GetTopLeftNonFixedCell();
    // Cells scrolled off to the left or above have no origin. Cells past the right or bottom edge
    // do get one, and IsCellVisible is the test for those.
    if ((column >= m_fixedColumns && column < topLeft.col) || (row >= m_fixedRows && row < topLeft.row))
        return false;
    int x = 0;
    if (column < m_fixedColumns) {
        for (int c = 0; c < column; ++c)
            x += GetColumnWidth(c);
    } else {
        x = GetFixedColumnWidth();
        for (int c = topLeft.col; c < column; ++c)
            x += GetColumnWidth(c);
    }
    int y = 0;
    if (row < m_fixedRows) {
        for (int r = 0; r < row; ++r)
            y += GetRowHeight(r);
    } else {
        y = GetFixedRowHeight();
        for (int r = topLeft.row; r < row; ++r)
            y += GetRowHeight(r);
    }
    point->x = x;
    point->y = y;
    return true;
}

bool CQKGridCtrl::GetCellRect(int row, int column, CRect* rect)
{
    int offset = 0;
    const int r = m_rowsPerPanel;
    if (r > 0 && row > r) {
        // Row 0 belongs to no single panel, and each panel holds r data rows, so a full multiple
        // stays in the earlier panel. With r = 10, row 10 is in panel 0, row 11 becomes row 1 of
        // panel 1, and row 20 becomes row 10 of panel 1.
        const int panel = (row % r == 0) ? row / r - 1 : row / r;
        CRect client;
        GetGridClientRect(&client);
        offset = panel * client.Width();
        row -= panel * r;
    }
    CPoint origin;
    if (!GetCellOrigin(row, column, &origin))
        return false;
    rect->left = origin.x + offset;
    rect->top = origin.y;
    // Right and bottom stop one pixel short of the next cell's origin: a column at 100 with width
    // 50 ends at 149.
    rect->right = origin.x + GetColumnWidth(column) - 1 + offset;
    rect->bottom = origin.y + GetRowHeight(row) - 1;
    return true;
}

GridCellID CQKGridCtrl::GetCellFromPt(CPoint point, bool allowFixed)
{
    GridCellID cell;
    CRect client;
    GetGridClientRect(&client);
    int panel = 0;
    if (m_panelCount > 1 && client.Width() > 0) {
        // The clamp catches pixels left over by the division. A client 1000 wide in 3 panels has
        // panels of 333, and x = 999 would give panel 3; it is kept in panel 2.
        panel = std::clamp(static_cast<int>(point.x / client.Width()), 0, m_panelCount - 1);
        point.x -= panel * client.Width();
    }
    const GridCellID topLeft = GetTopLeftNonFixedCell();
    const int fixedWidth = GetFixedColumnWidth();
    const int fixedHeight = GetFixedRowHeight();
    // Column.
    if (point.x < 0) {
        cell.col = -1;
    } else if (point.x < fixedWidth) {
        if (allowFixed) {
            int x = 0;
            for (int c = 0; c < m_fixedColumns; ++c) {
                x += GetColumnWidth(c);
                if (point.x < x) {
                    cell.col = c;
                    break;
                }
            }
        }
    } else {
        int x = fixedWidth;
        // A point to the right of the last column matches nothing, so col keeps its default value.
        // The row search below treats a point under the last row the same way.
        for (int c = topLeft.col; c < m_columns; ++c) {
            x += GetColumnWidth(c);
            if (point.x < x) {
                cell.col = c;
                break;
            }
        }
    }
    // Row.
    if (point.y < 0) {
        cell.row = -1;
    } else if (point.y < fixedHeight) {
        if (allowFixed) {
            int y = 0;
            for (int r = 0; r < m_fixedRows; ++r) {
                y += GetRowHeight(r);
                if (point.y < y) {
                    cell.row = r;
                    break;
                }
            }
        }
    } else {
        int y = fixedHeight;
        for (int r = topLeft.row; r < m_rows; ++r) {
            y += GetRowHeight(r);
            if (point.y < y) {
                cell.row = r;
                break;
            }
        }
    }
    // The reverse of the panel step in GetCellRect: local row 3 in panel 2 with 10 rows per panel
    // is row 23. Beyond the first panel a header hit yields an empty cell, and each data hit
    // reports column 1.
    if (panel > 0) {
        if (cell.row < 1)
            return {};
        cell.row += panel * m_rowsPerPanel;
        cell.col = 1;
    }
    return cell;
}

bool CQKGridCtrl::IsCellVisible(int row, int column)
{
    if (!IsValid(row, column))
        return false;
    const GridCellID topLeft = GetTopLeftNonFixedCell();
    if ((column >= m_fixedColumns && column < topLeft.col) || (row >= m_fixedRows && row < topLeft.row))
        return false;
    CRect client;
    GetGridClientRect(&client);
    // Undoes the division in GetGridClientRect, because columns are tested against the full client
    // width.
    if (m_panelCount > 1)
        client.right *= m_panelCount;
    int x = column < m_fixedColumns ? 0 : GetFixedColumnWidth();
    for (int c = column < m_fixedColumns ? 0 : topLeft.col; c < column; ++c)
        x += GetColumnWidth(c);
    if (x >= client.right)
        return false;
    if (row < m_fixedRows) {
        int y = 0;
        for (int r = 0; r < row; ++r)
            y += GetRowHeight(r);
        return y < client.bottom;
    }
    // A column counts as visible once its left edge is inside, but a data row must fit completely.
    // Data rows are all taken to be as high as the top one.
    int needed = GetFixedRowHeight() + (row - topLeft.row + 1) * GetRowHeight(topLeft.row);
    if (m_panelCount > 1)
        needed /= m_panelCount;
    return needed <= client.bottom;
}

// Assumes one fixed row: when row 1 is at the top the index is 0.
int CQKGridCtrl::GetTopRowIndex() { return GetTopLeftNonFixedCell().row - 1; }

int CQKGridCtrl::GetVisibleRowCount()
{
    GridCellRange range;
    GetVisibleNonFixedCellRange(&range);
    return range.maxRow - range.minRow + 1;
}

void CQKGridCtrl::SetPanelCount(int panels)
{
    m_panelCount = static_cast<int16_t>(std::max(panels, 1));
    m_flags = (m_flags & ~(GGF_HORZ_LINES | GGF_VERT_LINES | GGF_BOTH_LINES)) | 0x4001;
}

int CQKGridCtrl::RecountPanels(int records, int* rowsPerPanel)
{
    *rowsPerPanel = 0;
    if (records <= 0)
        return 0;
    // This stores the new data rectangle and drops the result, so a later RecalcDataRect at the
    // same height reports no change.
    RecalcDataRect();
    if (m_dataRect.IsRectEmpty())
        return 0;
    if (m_defaultRowHeight <= 0)
        m_defaultRowHeight = 10;
    const int r = m_dataRect.Height() / m_defaultRowHeight;
    *rowsPerPanel = r;
    if (r < 1)
        return 0;
    const int count = records - m_fixedRows;
    // Rounds up so that a partly filled panel counts: 95 records less 1 fixed row at 30 rows per
    // panel give (94 + 29) / 30 = 4.
    return std::max(1, (count + r - 1) / r);
}

void CQKGridCtrl::ExpandColumnsToFit()
{
    if (m_columns <= 0)
        return;
    CRect client;
    GetClientRect(&client);
    const int free = (client.right - 2) - (GetVirtualWidth() + client.left);
    const int each = free / m_columns;
    // The remainder goes one pixel at a time to the first columns. With 10 pixels free and 4
    // columns, each is 2 and rest is 2, so the columns gain 3, 3, 2, 2. With -10 they lose the
    // same amounts.
    const int rest = std::abs(free % m_columns);
    for (int c = 0; c < m_columns; ++c) {
        int w = GetColumnWidth(c) + each;
        if (c < rest)
            w += free > 0 ? 1 : -1;
        // Written straight to the array rather than through SetColumnWidth, so fitting to the
        // window does not alter the character widths in the descriptors.
        m_columnWidths[static_cast<size_t>(c)] = static_cast<UINT>(std::max(w, 0));
    }
    if (m_flags & GGF_DRAW)
        InvalidateGrid();
}

bool CQKGridCtrl::AutoSizeColumn(int column, bool updateScrollBars)
{
    if (column < 0 || column >= m_columns || !m_hWnd)
        return false;
    CClientDC dc(this);
    int width = 0;
    // Header rows are measured too, so a title is not cut off, and each cell uses its own font.
    // With no rows the width becomes 0.
    for (int r = 0; r < m_rows; ++r) {
        CFont* old = dc.SelectObject(GetCellFont(r, column));
        const int w = dc.GetTextExtent(GetItemText(r, column)).cx + 4 * kCellMargin;
        dc.SelectObject(old);
        width = std::max(width, w);
    }
    m_columnWidths[static_cast<size_t>(column)] = static_cast<UINT>(width);
    if (updateScrollBars)
        UpdateScrollBars();
    return true;
}

int CQKGridCtrl::GetCatalogueColumnWidth(int columnId)
{
    const int fixedUnit = ZeroWidth(this, GetFont(1));
    const int dataUnit = ZeroWidth(this, GetFont(2));
    // A column id alone does not tell whether the column is fixed, so the wider of the two font
    // units is used.
    if (ColumnProperty* record = GetColumnProperty(columnId))
        return record->WidthChars * std::max(fixedUnit, dataUnit);
    return 7 * fixedUnit;
}

void CQKGridCtrl::ApplyColumnWidthAt(int column)
{
    if (column < 0 || column >= m_columns)
        return;
    const bool fixed = column < m_fixedColumns;
    const int unit = ZeroWidth(this, GetFont(fixed ? 1 : 2));
    ReportColumn* descriptor = GetColumnDescriptor(0, column);
    const int width = descriptor ? descriptor->GetColumnWidthChars() * unit + 1 : 7 * ZeroWidth(this, GetFont(1));
    m_columnWidths[static_cast<size_t>(column)] = static_cast<UINT>(width);
}

void CQKGridCtrl::AutoSizeColumnsFromCatalogue()
{
    for (int c = 0; c < m_columns; ++c) {
        ReportColumn* descriptor = GetColumnDescriptor(0, c);
        const int unit = ZeroWidth(this, GetFont(c < m_fixedColumns ? 1 : 2));
        m_columnWidths[static_cast<size_t>(c)] = static_cast<UINT>(
            descriptor ? descriptor->GetColumnWidthChars() * unit : 7 * ZeroWidth(this, GetFont(1)));
    }
    // Row 0 stands for all header rows here. ToggleBigFont relies on this step to bring back the
    // header height after it has set every row to the data height.
    if (m_fixedRows > 0 && GetRowHeight(0) != m_headerRowHeight)
        for (int r = 0; r < m_fixedRows; ++r)
            m_rowHeights[static_cast<size_t>(r)] = static_cast<UINT>(m_headerRowHeight);
}

void CQKGridCtrl::SetColumnWidthChars(int column, int pixels)
{
    ReportColumn* descriptor = GetColumnDescriptor(0, column);
    if (!descriptor)
        return;
    const int unit = ZeroWidth(this, GetFont(column < m_fixedColumns ? 1 : 2));
    // Rounds up to whole characters: 50 pixels at a unit of 7 are stored as 8, which a later
    // catalogue sizing turns into 56 pixels.
    descriptor->SetColumnPropertyValue((pixels + unit - 1) / unit);
}

CFont* CQKGridCtrl::GetFont(int kind)
{
    if (CFont* custom = GetCustomFont())
        return custom;
    if (m_flags & GGF_BIG_FONT)
        return GridFont(kFontBig);
    return GridFont(kind == 0 ? kFontHeader : kind == 1 ? kFontFixed : kFontData);
}

CFont* CQKGridCtrl::GetCellFont(int row, int column)
{
    // A custom font wins over the big font, and either one replaces the header, fixed and data
    // fonts. Otherwise the row is tested before the column, so the corner cell gets the header
    // font.
    if (CFont* custom = GetCustomFont())
        return custom;
    if (m_flags & GGF_BIG_FONT)
        return GridFont(kFontBig);
    if (row < m_fixedRows)
        return GridFont(kFontHeader);
    if (column < m_fixedColumns) {
        ReportColumn* descriptor = GetColumnDescriptor(0, column);
        return GridFont(descriptor && descriptor->Id() == 10058 ? kFontCode : kFontFixed);
    }
    return GridFont(kFontData);
}

void CQKGridCtrl::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    if (cy > 0)
        OnGridResized(true);
}

void CQKGridCtrl::OnGridResized(bool request)
{
    if (m_serverPaged) {
        // RecalcDataRect comes first in the test so that the rectangle is kept current even while
        // there are no records. With request false the pages are recomputed but no data change is
        // announced.
        if (RecalcDataRect() && m_totalRecords > 0) {
            ComputePages(m_totalRecords, GetFocusRecordIndex(), 0);
            if (request)
                OnDataChanged(0, 0);
        }
    }
    if (m_flags & GGF_EXPAND_COLUMNS)
        ExpandColumnsToFit();
    // Comes last because fitting the columns changes the total width.
    UpdateScrollBars();
}

void CQKGridCtrl::ToggleBigFont()
{
    m_flags ^= GGF_BIG_FONT;
    SetGridBigFontSetting(static_cast<int>(m_flags));
    CClientDC dc(m_hWnd ? this : nullptr);
    // The flag is flipped before this call, so the font returned is already the new one. The row
    // height is its text height plus 4, for example 16 gives 20.
    CFont* old = dc.SelectObject(GetFont(2));
    m_defaultRowHeight = dc.GetTextExtent("A", 1).cy + 4;
    dc.SelectObject(old);
    for (int r = 0; r < m_rows; ++r)
        m_rowHeights[static_cast<size_t>(r)] = static_cast<UINT>(m_defaultRowHeight);
    AutoSizeColumnsFromCatalogue();
    if (m_serverPaged && RecalcDataRect()) {
        ComputePages(m_totalRecords, GetFocusRecordIndex(), 0);
        OnDataChanged(0, 0);
    }
    UpdateScrollBars();
    InvalidateGrid();
}
