#pragma once
// The table edits of the HTML editor, by colspan: a column index is the sum
// of the colspans before a cell in its row, and the column count is that of
// the first row. Rows that span rows are not supported; the edits that need
// a consistent grid find them and refuse with a message.
//
// The edits work on any table that answers the few questions of
// HtmlTableAccess: the editor's document tables (CHtmlTable) and plain
// models alike.

#include <vector>

#include "platform/base/CString.h"

// A table as the edits see it: rows by index, cells by index in their row.
class HtmlTableAccess {
public:
    virtual ~HtmlTableAccess() = default;
    virtual int RowCount() = 0;
    virtual int CellCount(int row) = 0;
    virtual int ColSpan(int row, int cell) = 0;
    virtual int RowSpan(int row, int cell) = 0;
    virtual bool SetColSpan(int row, int cell, int span) = 0;
    // A new cell holding "<P>&nbsp;</P>" with colspan 1 before the cell
    // index (the cell count appends).
    virtual bool InsertCell(int row, int cell) = 0;
    virtual bool RemoveCell(int row, int cell) = 0;
    virtual bool InsertEmptyRow(int index) = 0;
    virtual bool DeleteRow(int index) = 0;
    virtual void RemoveTable() = 0;
    // A cell's inner HTML in the 7-bit form, and a new one.
    virtual CString CellHtml(int row, int cell) = 0;
    virtual bool SetCellHtml(int row, int cell, const CString& html) = 0;
    virtual void ReportError(const char* text) = 0;
};

namespace html_table {

constexpr const char* kNewCellHtml = "<P>&nbsp;</P>";
constexpr const char* kRowSpanError = "Cells which span over multiple rows are NOT supported !";
constexpr const char* kRaggedError = "All rows must contain the same amount of columns!";

int ColumnCount(HtmlTableAccess& table);
int ColumnIndex(HtmlTableAccess& table, int row, int cell);
// The cell that starts at the column; with spanning, else the one covering it. -1 when none.
int CellAtColumn(HtmlTableAccess& table, int row, int column, bool spanning);
// A new cell where the column starts, or the cell over it widened; the cell, or -1.
int InsertCellAtColumn(HtmlTableAccess& table, int row, int column);
bool InsertColumn(HtmlTableAccess& table, int column);
// A row at the index with `cells` new cells (negative: the column count).
bool InsertRow(HtmlTableAccess& table, int index, int cells);
// Removes the row; the last row takes the table with it.
void DeleteRow(HtmlTableAccess& table, int index);
bool DeleteColumnInRow(HtmlTableAccess& table, int row, int column);
bool DeleteColumn(HtmlTableAccess& table, int column);
// rows x columns, row by row: a cell's colspan where it starts, else 0.
bool BuildSpanMatrix(HtmlTableAccess& table, int& rows, int& columns, std::vector<int>& matrix);
// Deletes every column in which no cell starts, from the last to the first.
void RemoveCoveredColumns(HtmlTableAccess& table);
void Split(HtmlTableAccess& table, int row, int cell);
// False when the cell has no right neighbour.
bool MergeWithRight(HtmlTableAccess& table, int row, int cell);

}  // namespace html_table
