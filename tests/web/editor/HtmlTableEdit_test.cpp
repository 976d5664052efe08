// The table edits by colspan on a plain table model.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/editor/HtmlTableEdit.h"

namespace {

// A default cell covers one column and one row, and it is what InsertCell puts into the model.
struct Cell {
    int colspan = 1;
    int rowspan = 1;
    std::string html = html_table::kNewCellHtml;
};

// Stands in for a real table, with cells held by their position in the row, not by table column.
// The colspans decide which columns a cell covers. Rows and cells are read through at(), so a
// wrong index throws and fails the test.
class TableModel final : public HtmlTableAccess {
public:
    explicit TableModel(std::vector<std::vector<Cell>> rows) : rows(std::move(rows)) {}
    // Rows of colspans.
    static TableModel Spans(const std::vector<std::vector<int>>& spans)
    {
        std::vector<std::vector<Cell>> rows;
        for (const auto& row : spans) {
            // One number makes one cell, so {2, 1} becomes two cells that cover three columns.
            rows.emplace_back();
            for (int span : row)
                rows.back().push_back(Cell{span, 1, "<P>&nbsp;</P>"});
        }
        return TableModel(std::move(rows));
    }
    std::vector<std::vector<int>> Spans() const
    {
        // Only the colspans are read back; texts and rowspans have to be checked through rows.
        std::vector<std::vector<int>> spans;
        for (const auto& row : rows) {
            spans.emplace_back();
            for (const Cell& cell : row)
                spans.back().push_back(cell.colspan);
        }
        return spans;
    }

    int RowCount() override { return static_cast<int>(rows.size()); }
    int CellCount(int row) override { return static_cast<int>(rows.at(row).size()); }
    int ColSpan(int row, int cell) override { return rows.at(row).at(cell).colspan; }
    int RowSpan(int row, int cell) override { return rows.at(row).at(cell).rowspan; }
    bool SetColSpan(int row, int cell, int span) override
    {
        rows.at(row).at(cell).colspan = span;
        return true;
    }
    bool InsertCell(int row, int cell) override
    {
        auto& cells = rows.at(row);
        // Cells from this position on move right, and a position equal to the row's size appends.
        cells.insert(cells.begin() + cell, Cell{});
        return true;
    }
    bool RemoveCell(int row, int cell) override
    {
        auto& cells = rows.at(row);
        cells.erase(cells.begin() + cell);
        return true;
    }
    bool InsertEmptyRow(int index) override
    {
        // The row starts with no cells at all; they have to be added afterwards.
        rows.insert(rows.begin() + index, std::vector<Cell>{});
        return true;
    }
    bool DeleteRow(int index) override
    {
        rows.erase(rows.begin() + index);
        return true;
    }
    void RemoveTable() override
    {
        rows.clear();
        // Tells a removed table from one that merely has no rows left.
        removed = true;
    }
    CString CellHtml(int row, int cell) override { return rows.at(row).at(cell).html; }
    bool SetCellHtml(int row, int cell, const CString& html) override
    {
        rows.at(row).at(cell).html = html.str();
        return true;
    }
    // Kept in order, so comparing the whole list also proves that nothing else was reported.
    void ReportError(const char* text) override { errors.emplace_back(text); }

    std::vector<std::vector<Cell>> rows;
    bool removed = false;
    std::vector<std::string> errors;
};

using Spans = std::vector<std::vector<int>>;

TEST(HtmlTableEditTest, ColumnInsertionWidensASpanningCellOrAddsOne)
{
    struct Case {
        const char* name;
        Spans before;
        // A table column, not a cell index. In {2, 1} column 1 lies inside the first cell, which
        // grows to 3, while {1, 1, 1} gets a new cell there; both rows then cover four columns.
        // Column 0 is where the cell of {2} starts, so the new cell goes before it.
        int column;
        Spans after;
    } cases[] = {
        {"inside a spanning cell", {{2, 1}, {1, 1, 1}}, 1, {{3, 1}, {1, 1, 1, 1}}},
        {"at a cell's start", {{1, 1}, {1, 1}}, 1, {{1, 1, 1}, {1, 1, 1}}},
        {"past the end", {{1, 1}}, 2, {{1, 1, 1}}},
        {"at the first column", {{2}, {1, 1}}, 0, {{1, 2}, {1, 1, 1}}},
    };
    for (const Case& c : cases) {
        TableModel table = TableModel::Spans(c.before);
        EXPECT_TRUE(html_table::InsertColumn(table, c.column)) << c.name;
        EXPECT_EQ(table.Spans(), c.after) << c.name;
    }
}

TEST(HtmlTableEditTest, ARowGetsTheColumnCountOfNewCells)
{
    TableModel table = TableModel::Spans({{2, 1}, {1, 1, 1}});
    // The count comes from the columns covered, 2 + 1 = 3, so the new row has three single cells
    // and does not copy the spans of the row above.
    ASSERT_TRUE(html_table::InsertRow(table, 1, -1));
    EXPECT_EQ(table.Spans(), (Spans{{2, 1}, {1, 1, 1}, {1, 1, 1}}));
    EXPECT_EQ(table.rows[1][0].html, "<P>&nbsp;</P>");
}

TEST(HtmlTableEditTest, DeletingTheLastColumnOrRowRemovesTheTable)
{
    TableModel oneColumn = TableModel::Spans({{1}, {1}});
    html_table::DeleteColumn(oneColumn, 0);
    EXPECT_TRUE(oneColumn.removed);

    TableModel oneRow = TableModel::Spans({{1, 1}});
    html_table::DeleteRow(oneRow, 0);
    EXPECT_TRUE(oneRow.removed);

    // Column 1 is the second half of the first row's wide cell, which shrinks from 2 to 1, but a
    // cell of its own in the second row, which is erased.
    TableModel spanning = TableModel::Spans({{2, 1}, {1, 1, 1}});
    EXPECT_TRUE(html_table::DeleteColumn(spanning, 1));
    EXPECT_EQ(spanning.Spans(), (Spans{{1, 1}, {1, 1}})) << "a spanning cell shrinks instead";
    // Only two columns are left, so column 5 does not exist and the call returns false.
    EXPECT_FALSE(html_table::DeleteColumn(spanning, 5));
}

TEST(HtmlTableEditTest, DeletingARowDropsTheColumnsNoCellStartsIn)
{
    // Column 1 starts a cell only in the deleted second row.
    TableModel table = TableModel::Spans({{2}, {1, 1}});
    // The row left over, {2}, covers two columns but starts a cell only in column 0, so its span
    // falls to 1.
    html_table::DeleteRow(table, 1);
    EXPECT_FALSE(table.removed);
    EXPECT_EQ(table.Spans(), (Spans{{1}}));
}

TEST(HtmlTableEditTest, SplittingHalvesASpanOrWidensTheColumnElsewhere)
{
    // An odd span divides unevenly: of three columns the left cell keeps one and the new cell
    // takes two.
    TableModel wide = TableModel::Spans({{3}});
    html_table::Split(wide, 0, 0);
    EXPECT_EQ(wide.Spans(), (Spans{{1, 2}}));

    // A single column cannot be halved, so the table gains one: the split row gets another cell
    // and the cell below widens to 2, which keeps both rows at three columns.
    TableModel square = TableModel::Spans({{1, 1}, {1, 1}});
    html_table::Split(square, 0, 0);
    EXPECT_EQ(square.Spans(), (Spans{{1, 1, 1}, {2, 1}}));
}

TEST(HtmlTableEditTest, MergingJoinsTheTextsAndDropsTheCoveredColumn)
{
    TableModel table({{Cell{1, 1, "<P>a&nbsp;</P>"}, Cell{1, 1, "<p>&nbsp;b</p>"}, Cell{}}, {Cell{}, Cell{}, Cell{}}});
    ASSERT_TRUE(html_table::MergeWithRight(table, 0, 0));
    // The paragraph tags between the texts go whatever their case, and the two spaces that meet
    // there become one.
    EXPECT_EQ(table.rows[0][0].html, "<P>a&nbsp;b</P>");
    // The second row still starts a cell in column 1, so the column stays and the merged cell
    // keeps its span of 2.
    EXPECT_EQ(table.Spans(), (Spans{{2, 1}, {1, 1, 1}}));
    EXPECT_FALSE(html_table::MergeWithRight(table, 0, 1)) << "the last cell of a row has no neighbour";

    TableModel pair = TableModel::Spans({{1, 1}});
    ASSERT_TRUE(html_table::MergeWithRight(pair, 0, 0));
    EXPECT_EQ(pair.Spans(), (Spans{{1}})) << "column 1 is covered everywhere and goes";
}

TEST(HtmlTableEditTest, RowSpansAndRaggedRowsAreRefusedAndLeaveTheColumns)
{
    // The merge itself succeeds and returns true; it is the later removal of the covered column
    // that the rowspan of 2 stops, with an error.
    TableModel rowSpan({{Cell{1, 2, "x"}, Cell{}}, {Cell{}}});
    ASSERT_TRUE(html_table::MergeWithRight(rowSpan, 0, 0));
    EXPECT_EQ(rowSpan.errors, std::vector<std::string>{html_table::kRowSpanError});
    EXPECT_EQ(rowSpan.Spans(), (Spans{{2}, {1}})) << "no column removed";

    // Deleting the last row leaves rows of two columns and one. The row is gone all the same, but
    // the rows no longer agree on a column count, so the error is reported and the spans stay.
    TableModel ragged = TableModel::Spans({{1, 1}, {1}, {1, 1}});
    html_table::DeleteRow(ragged, 2);
    EXPECT_EQ(ragged.errors, std::vector<std::string>{html_table::kRaggedError});
    EXPECT_EQ(ragged.Spans(), (Spans{{1, 1}, {1}}));
}

}  // namespace
