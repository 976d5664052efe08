/*
 * Edits a table as a grid of columns, although HtmlTableAccess only knows the cells of each row.
 * The functions walk a row and add up colspans to turn a column into a cell, then insert or remove
 * that cell, or change its colspan where it covers several columns. Deleting a row and merging
 * cells can leave columns in which no cell starts, so both end in RemoveCoveredColumns, which
 * takes a snapshot of the spans and deletes such columns. That cleanup needs rows of equal width
 * without row spans.
 */
#include "web/editor/HtmlTableEdit.h"

#include "web/editor/HtmlText.h"

namespace html_table {

int ColumnCount(HtmlTableAccess& table)
{
    if (table.RowCount() <= 0)
        return 0;
    int columns = 0;
    // Only the first row is measured: colspans 1, 2 and 1 give 4 columns.
    for (int cell = 0, n = table.CellCount(0); cell < n; ++cell)
        columns += table.ColSpan(0, cell);
    return columns;
}

int ColumnIndex(HtmlTableAccess& table, int row, int cell)
{
    int column = 0;
    for (int i = 0; i < cell; ++i)
        column += table.ColSpan(row, i);
    return column;
}

int CellAtColumn(HtmlTableAccess& table, int row, int column, bool spanning)
{
    if (row < 0 || row >= table.RowCount())
        return -1;
    int start = 0;
    for (int cell = 0, n = table.CellCount(row); cell < n; ++cell) {
        const int span = table.ColSpan(row, cell);
        if (start == column)
            return cell;
        // The strict comparison leaves a cell's own first column to the test above, so this one
        // matches only columns further inside a wide cell.
        if (spanning && start < column && column < start + span)
            return cell;
        start += span;
    }
    return -1;
}

int InsertCellAtColumn(HtmlTableAccess& table, int row, int column)
{
    // With colspans 2 and 1, column 1 lies inside the first cell and widens it to 3, while column
    // 2 gets a new cell before the second. A column at or past the row's end appends a cell.
    int start = 0;
    const int count = table.CellCount(row);
    for (int cell = 0; cell < count; ++cell) {
        const int span = table.ColSpan(row, cell);
        if (start == column)
            return table.InsertCell(row, cell) ? cell : -1;
        if (start < column && column < start + span)
            return table.SetColSpan(row, cell, span + 1) ? cell : -1;
        start += span;
    }
    return table.InsertCell(row, count) ? count : -1;
}

bool InsertColumn(HtmlTableAccess& table, int column)
{
    bool all = true;
    // The call stands before "&& all", so the remaining rows are still edited after one fails.
    for (int row = 0, n = table.RowCount(); row < n; ++row)
        all = InsertCellAtColumn(table, row, column) >= 0 && all;
    return all;
}

bool InsertRow(HtmlTableAccess& table, int index, int cells)
{
    // The count must be taken before the empty row goes in: at index 0 that row would be the one
    // ColumnCount measures, giving 0.
    if (cells < 0)
        cells = ColumnCount(table);
    if (!table.InsertEmptyRow(index))
        return false;
    // New cells are alike, so inserting each at 0 is enough. A failure leaves the row with the
    // cells made so far.
    for (int i = 0; i < cells; ++i)
        if (!table.InsertCell(index, 0))
            return false;
    return true;
}

void DeleteRow(HtmlTableAccess& table, int index)
{
    table.DeleteRow(index);
    // With rows of colspans 1, 1 and 2, deleting the first leaves a cell over two columns; the
    // cleanup narrows it to 1.
    if (table.RowCount() > 0)
        RemoveCoveredColumns(table);
    else
        table.RemoveTable();
}

bool DeleteColumnInRow(HtmlTableAccess& table, int row, int column)
{
    int start = 0;
    for (int cell = 0, n = table.CellCount(row); cell < n; ++cell) {
        const int span = table.ColSpan(row, cell);
        // Only a cell one column wide is removed; a wider one loses a column from its span, even
        // when the column is its first. A row left without cells takes the whole table with it.
        if (span == 1 && start == column) {
            const bool removed = table.RemoveCell(row, cell);
            if (table.CellCount(row) == 0)
                table.RemoveTable();
            return removed;
        }
        if (span >= 2 && start <= column && column < start + span)
            return table.SetColSpan(row, cell, span - 1);
        start += span;
    }
    return false;
}

bool DeleteColumn(HtmlTableAccess& table, int column)
{
    bool all = true;
    // A removed table has no rows left to visit.
    for (int row = 0; row < table.RowCount(); ++row)
        all = DeleteColumnInRow(table, row, column) && all;
    return all;
}

bool BuildSpanMatrix(HtmlTableAccess& table, int& rows, int& columns, std::vector<int>& matrix)
{
    rows = table.RowCount();
    columns = ColumnCount(table);
    matrix.clear();
    if (rows <= 0 || columns <= 0)
        return false;
    // Rows with colspans 2, 1 and 1, 1, 1 give 2, 0, 1, 1, 1, 1.
    matrix.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), 0);
    for (int row = 0; row < rows; ++row) {
        int start = 0;
        for (int cell = 0, n = table.CellCount(row); cell < n; ++cell) {
            // A cell reaching into the next row is not among that row's cells, so its colspans
            // would no longer add up to the column.
            if (table.RowSpan(row, cell) >= 2) {
                table.ReportError(kRowSpanError);
                matrix.clear();
                return false;
            }
            const int span = table.ColSpan(row, cell);
            // A row wider than the first would write outside its part of the matrix; its width is
            // reported after the loop.
            if (start < columns)
                matrix[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(start)] = span;
            start += span;
        }
        if (start != columns) {
            table.ReportError(kRaggedError);
            matrix.clear();
            return false;
        }
    }
    return true;
}

void RemoveCoveredColumns(HtmlTableAccess& table)
{
    int rows = 0;
    int columns = 0;
    std::vector<int> matrix;
    if (!BuildSpanMatrix(table, rows, columns, matrix))
        return;
    // Going from right to left keeps the indices still to visit valid, since the matrix is not
    // rebuilt after a deletion.
    for (int column = columns - 1; column >= 0; --column) {
        bool starts = false;
        for (int row = 0; row < rows && !starts; ++row)
            starts = matrix[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)] != 0;
        if (!starts)
            DeleteColumn(table, column);
    }
}

void Split(HtmlTableAccess& table, int row, int cell)
{
    const int column = ColumnIndex(table, row, cell);
    const int span = table.ColSpan(row, cell);
    // The column just past the cell is the start of its neighbour or the row's end, so this
    // inserts a new cell and widens none.
    const int added = InsertCellAtColumn(table, row, column + span);
    if (added < 0)
        return;
    // A cell one column wide has no span to share, so its row grows by a column and the other rows
    // widen their cell over this column to match. A wider cell is divided instead: span 3 becomes
    // 1 and 2.
    if (span == 1) {
        for (int other = 0, n = table.RowCount(); other < n; ++other) {
            if (other == row)
                continue;
            const int covering = CellAtColumn(table, other, column, true);
            if (covering >= 0)
                table.SetColSpan(other, covering, table.ColSpan(other, covering) + 1);
        }
    } else {
        table.SetColSpan(row, cell, span / 2);
        table.SetColSpan(row, added, span - span / 2);
    }
}

bool MergeWithRight(HtmlTableAccess& table, int row, int cell)
{
    if (cell + 1 >= table.CellCount(row))
        return false;
    // The spaces at the seam are cut from both sides so that one remains: "a&nbsp;" and "b" join
    // as "a&nbsp;b".
    const CString left = CutAffix(StripOuterTag(table.CellHtml(row, cell), "P"), "&nbsp;", TRUE);
    const CString right = CutAffix(StripOuterTag(table.CellHtml(row, cell + 1), "P"), "&nbsp;", FALSE);
    table.SetCellHtml(row, cell, "<P>" + left + "&nbsp;" + right + "</P>");
    // The right cell's colspan has to be read before that cell is removed.
    table.SetColSpan(row, cell, table.ColSpan(row, cell) + table.ColSpan(row, cell + 1));
    table.RemoveCell(row, cell + 1);
    RemoveCoveredColumns(table);
    return true;
}

}  // namespace html_table
