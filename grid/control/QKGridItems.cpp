// Header caption overrides, inserted rows and copied columns.

#include <algorithm>

#include "grid/columns/ReportColumn.h"
#include "grid/control/QKGridCtrl.h"
#include "platform/base/Archive.h"

// Edits the grid's header captions, rows and columns, and answers text queries about cells. A
// caption lookup tries the override map first and falls back to the column's own title, and text
// asked of a fixed row goes through that same lookup. Inserting a row or copying a column grows
// the cell storage, the sizes and the counts together, then moves on what is stored by index, such
// as the focus, so that it stays with its cell.
void CQKGridCtrl::SetCaptionOverride(int columnId, const CString& caption)
{
    m_captionOverrides.SetAt(static_cast<WORD>(columnId), caption);
    if (m_hWnd)
        InvalidateGrid();
}

BOOL CQKGridCtrl::RemoveCaptionOverride(int columnId)
{
    const BOOL removed = m_captionOverrides.RemoveKey(static_cast<WORD>(columnId));
    if (removed && m_hWnd)
        InvalidateGrid();
    return removed;
}

// Storing writes a count and then pairs of id and caption; loading empties the map first, so what
// it reads replaces the old overrides.
void CQKGridCtrl::SerializeCaptionOverrides(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(m_captionOverrides.GetCount()));
        POSITION pos = m_captionOverrides.GetStartPosition();
        while (pos) {
            WORD id = 0;
            CString caption;
            m_captionOverrides.GetNextAssoc(pos, id, caption);
            ar << id << caption;
        }
        return;
    }
    m_captionOverrides.RemoveAll();
    for (DWORD_PTR n = ar.ReadCount(); n > 0; --n) {
        WORD id = 0;
        CString caption;
        ar >> id >> caption;
        m_captionOverrides.SetAt(id, caption);
    }
}

CString CQKGridCtrl::GetHeaderCaption(const ReportColumn& descriptor) const
{
    CString caption;
    // An override wins even when its text is empty, because only a missing key falls through to
    // the column title.
    if (m_captionOverrides.Lookup(static_cast<WORD>(descriptor.Id()), caption))
        return caption;
    return descriptor.GetColumnTitle();
}

namespace {

// A cell's text or tip text; a fixed row's caption comes from its column.
CString CellString(CQKGridCtrl& grid, int row, int column, CString GridCell::*field)
{
    GridCell* cell = grid.GetCell(row, column);
    if (!cell)
        return CString();
    if (row < grid.GetFixedRowCount())
        if (ReportColumn* descriptor = grid.GetColumnDescriptor(0, column))
            return grid.GetHeaderCaption(*descriptor);
    return cell->*field;
}

}  // namespace

CString CQKGridCtrl::GetItemText(int row, int column) { return CellString(*this, row, column, &GridCell::text); }

CString CQKGridCtrl::GetItemTipText(int row, int column) { return CellString(*this, row, column, &GridCell::tipText); }

int CQKGridCtrl::InsertRow(const CString& heading, int position)
{
    // A negative position appends. An index at or past the end is refused, so an empty grid takes
    // a row only through a negative position.
    if (position >= m_rows)
        return -1;
    if (m_columns == 0)
        SetColumnCount(1);
    const int index = position < 0 ? m_rows : position;
    auto row = std::make_unique<GridRow>();
    row->reserve(static_cast<size_t>(m_columns));
    for (int c = 0; c < m_columns; ++c)
        row->emplace_back(CreateCell(index, c));
    (*row)[0]->text = heading;
    (*row)[0]->tipText = heading;
    m_rowObjects.insert(m_rowObjects.begin() + index, std::move(row));
    m_rowHeights.insert(m_rowHeights.begin() + index, static_cast<UINT>(m_defaultRowHeight));
    ++m_rows;

    // Rows at and below the new one moved down by one: the focus and the
    // selection follow their cells.
    if (m_focusCell.row >= index)
        ++m_focusCell.row;
    // The keys hold column and row, so the map is rebuilt: with a row entering at 3, the cell at
    // column 2, row 5 goes from key 0x20005 to 0x20006.
    std::map<DWORD, GridCellID> moved;
    for (auto [key, cell] : m_selectedCells) {
        if (cell.row >= index)
            ++cell.row;
        moved.emplace((static_cast<DWORD>(cell.col) << 16) | static_cast<DWORD>(cell.row), cell);
    }
    m_selectedCells = std::move(moved);
    UpdateScrollBars();
    return index;
}

int CQKGridCtrl::CopyColumn(int source, int position, bool update)
{
    if (position >= m_columns || source < 0 || source >= m_columns)
        return -1;
    // Unlike InsertRow, nothing below renumbers the selected cells, so the selection is reset
    // before columns shift.
    SetSelectedRange(-1, -1, -1, -1);
    if (m_rows == 0)
        SetRowCount(1);
    const int index = position < 0 ? m_columns : position;
    const UINT width = m_columnWidths[static_cast<size_t>(source)];
    for (int r = 0; r < m_rows; ++r) {
        GridRow& row = *m_rowObjects[static_cast<size_t>(r)];
        const GridCell& from = *row[static_cast<size_t>(source)];
        std::unique_ptr<GridCell> copy(CreateCell(r, index));
        copy->text = from.text;
        copy->tipText = from.tipText;
        copy->data = from.data;
        copy->state = from.state;
        row.insert(row.begin() + index, std::move(copy));
    }
    m_columnWidths.insert(m_columnWidths.begin() + index, width);
    ++m_columns;
    if (m_focusCell.col >= index)
        ++m_focusCell.col;
    if (m_sortColumn >= index)
        ++m_sortColumn;
    // The source itself moves when the copy lands at or before it: source 3 with position 1
    // becomes 4, while source 1 with position 3 stays 1.
    const int sourceNow = source >= index ? source + 1 : source;
    UpdateColumnDescriptor(sourceNow, index);
    if (update)
        UpdateScrollBars();
    return index;
}
