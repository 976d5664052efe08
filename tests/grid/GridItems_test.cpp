// Header caption overrides, inserted rows and copied columns.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GridTestSupport.h"
#include "grid/table/QKGridTable.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "tests/support/MessageLoop.h"

namespace {

std::string Str(const CString& s) { return s.GetString(); }

// Row 0 holds the captions, so stock k is shown in row k + 1. The columns start as 10058, 10047
// (the name) and 10049, and the tests address them both by index and by id.
class ReportItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_stocks = grid_test::MakeStocks(3);
        ASSERT_TRUE(m_host.CreateHost(600, 300));
        m_table = std::make_unique<CQKGridTable>();
        // The unique_ptr owns the table, so deletion on window destruction is switched off and the
        // object is released once, by the reset in TearDown.
        m_table->m_deleteOnDestroy = 0;
        ASSERT_NE(m_table->Create(CRect(0, 0, 600, 300), &m_host, 0, WS_CHILD | WS_VISIBLE), 0u);
        m_table->SetColumnIDs({10058, 10047, 10049}, 2);
        // The table works on raw pointers to these records, so m_stocks has to stay unchanged for
        // as long as the table shows them.
        m_table->SetRecords(grid_test::Pointers(m_stocks));
    }
    void TearDown() override
    {
        // The child window goes before its host, and the queue is drained last so that messages
        // left over from the destruction do not reach the next test.
        m_table->DestroyWindow();
        m_table.reset();
        m_host.DestroyWindow();
        testing_support::DrainQueue();
    }
    std::vector<std::unique_ptr<CStockInfo>> m_stocks;
    grid_test::HostWnd m_host;
    std::unique_ptr<CQKGridTable> m_table;
};

TEST_F(ReportItemsTest, HeaderTextIsTheCaptionOrItsOverride)
{
    const std::string own = Str(m_table->GetColumnDescriptor(0, 2)->GetColumnTitle());
    ASSERT_FALSE(own.empty());
    // Writing straight into the cell makes its stored text differ from the column's title, so the
    // next check can tell which of the two is shown.
    m_table->GetCell(0, 2)->text = "stale";
    EXPECT_EQ(Str(m_table->GetItemText(0, 2)), own) << "the header cell's own text is not shown";

    // Overrides are keyed by column id and not by position. One entry changes both the shown text
    // and the tip of the header cell.
    m_table->SetCaptionOverride(10049, "最新");
    EXPECT_EQ(Str(m_table->GetItemText(0, 2)), "最新");
    EXPECT_EQ(Str(m_table->GetItemTipText(0, 2)), "最新");
    EXPECT_EQ(Str(m_table->GetItemText(1, 1)), Str(m_stocks[0]->GetName())) << "data rows keep their texts";

    // The first removal finds the entry and the second finds nothing, which the result reports.
    // With the entry gone, the header falls back to the descriptor's title.
    EXPECT_TRUE(m_table->RemoveCaptionOverride(10049));
    EXPECT_FALSE(m_table->RemoveCaptionOverride(10049));
    EXPECT_EQ(Str(m_table->GetItemText(0, 2)), own);
}

TEST_F(ReportItemsTest, OverridesRoundTripThroughAnArchive)
{
    m_table->SetCaptionOverride(10049, "最新");
    m_table->SetCaptionOverride(10047, "简称");
    CMemFile file;
    {
        // The block ends the archive's life before the file is measured, because its destructor
        // flushes what is still buffered.
        CArchive out(&file, CArchive::store);
        m_table->SerializeCaptionOverrides(out);
    }
    // A 16-bit count, then per entry the 16-bit id and the text (a length
    // byte and two 2-byte characters as stored).
    EXPECT_EQ(file.GetLength(), 2u + 2 * (2 + 1 + 4));

    CQKGridTable other;
    other.m_deleteOnDestroy = 0;
    // This id is not in the stored data, so it shows whether loading merges with the old entries
    // or replaces them.
    other.SetCaptionOverride(10058, "gone");
    // Writing left the position at the end of the file, so loading without this step would find no
    // data.
    file.SeekToBegin();
    {
        CArchive in(&file, CArchive::load);
        other.SerializeCaptionOverrides(in);
    }
    const CMapWordToString& read = other.GetCaptionOverrides();
    ASSERT_EQ(read.GetCount(), 2);
    CString text;
    EXPECT_TRUE(read.Lookup(10049, text));
    EXPECT_EQ(Str(text), "最新");
    EXPECT_TRUE(read.Lookup(10047, text));
    EXPECT_EQ(Str(text), "简称");
    EXPECT_FALSE(read.Lookup(10058, text)) << "loading replaces the earlier overrides";
}

TEST_F(ReportItemsTest, CopiedColumnHasItsOwnDescriptor)
{
    // An odd width lets the later check tell a copied width from a default one.
    m_table->SetColumnWidth(2, 77);
    // The copy is inserted before column 1, so the ids become 10058, 10049, 10047, 10049. The
    // source therefore moves from index 2 to 3, which is where the checks below look for it.
    const int copy = m_table->CopyColumn(2, 1);
    ASSERT_EQ(copy, 1);
    ASSERT_EQ(m_table->GetColumnCount(), 4);
    ReportColumn* source = m_table->GetColumnDescriptor(0, 3);
    ReportColumn* copied = m_table->GetColumnDescriptor(0, 1);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(copied, nullptr);
    // The two columns share an id but must not share a descriptor object, or a change to one would
    // show in the other.
    EXPECT_NE(source, copied);
    EXPECT_EQ(copied->Id(), 10049);
    EXPECT_EQ(m_table->GetColumnWidth(1), 77);
    EXPECT_EQ(m_table->FindColumnIndex(10047), 2) << "the name column moved right";
    EXPECT_EQ(Str(m_table->GetItemText(2, 1)), Str(m_table->GetItemText(2, 3)));
    EXPECT_EQ(m_table->GetRowRecord(2), m_stocks[1].get()) << "row records stay in column 0";
}

// A windowless grid of 3 rows (one fixed) and 2 columns with texts
// "<row><column>" as numbers: 0, 1, 10, 11, 20, 21.
std::unique_ptr<CQKGridCtrl> PlainGrid()
{
    auto grid = std::make_unique<CQKGridCtrl>(3, 2, 1, 0);
    grid->m_deleteOnDestroy = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            grid->SetItemText(r, c, CString(std::to_string(r * 10 + c).c_str()));
    return grid;
}

// Reads the column from the top with the header included, so comparing with a list checks the
// order of the rows and their number together.
std::vector<std::string> Column(CQKGridCtrl& grid, int c)
{
    std::vector<std::string> texts;
    for (int r = 0; r < grid.GetRowCount(); ++r)
        texts.push_back(Str(grid.GetItemText(r, c)));
    return texts;
}

// The position -1 appends, and 0 or 1 inserts before that row, even ahead of the fixed one. A
// position equal to the row count, here 3, is refused with -1 and leaves the rows as they were.
TEST(GridItems, InsertRowPlacesTheHeading)
{
    struct Case {
        int position;
        int index;  // result
        std::vector<std::string> column0;
    };
    const Case cases[] = {
        {-1, 3, {"0", "10", "20", "new"}},
        {1, 1, {"0", "new", "10", "20"}},
        {0, 0, {"new", "0", "10", "20"}},
        {3, -1, {"0", "10", "20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        auto grid = PlainGrid();
        // The height marks the row with text "10", so it can be followed after the insertion.
        grid->SetRowHeight(1, 44);
        EXPECT_EQ(grid->InsertRow("new", c.position), c.index);
        EXPECT_EQ(Column(*grid, 0), c.column0);
        if (c.index >= 0) {
            // The heading goes into column 0 alone; the new row's other cell stays empty and its
            // height is the default.
            EXPECT_EQ(Str(grid->GetItemText(c.index, 1)), "");
            EXPECT_EQ(grid->GetRowHeight(c.index), grid->GetDefaultRowHeight());
            // Inserting at 0 or 1 pushes the marked row from 1 to 2, while appending at 3 leaves
            // it at 1.
            EXPECT_EQ(grid->GetRowHeight(c.index <= 1 ? 2 : 1), 44) << "heights move with their rows";
        }
    }
}

TEST(GridItems, InsertRowKeepsFocusAndSelectionOnTheirCells)
{
    auto grid = PlainGrid();
    grid->SetFocusCell(2, 1);
    grid->SetSelectedRange(2, 0, 2, 1);
    // The new row 1 pushes row 2 down to 3. Focus and selection are kept as row numbers, so both
    // must be shifted to stay on the same cells.
    ASSERT_EQ(grid->InsertRow("new", 1), 1);
    EXPECT_EQ(grid->GetFocusCell(), (GridCellID{3, 1}));
    const GridCellRange selected = grid->GetSelectedCellRange();
    EXPECT_EQ(selected.minRow, 3);
    EXPECT_EQ(selected.maxRow, 3);
}

TEST(GridItems, InsertRowIntoAGridWithoutColumnsMakesOne)
{
    // With no column there is no cell to hold the heading, so the insertion has to make one as
    // well as the row.
    CQKGridCtrl grid(0, 0);
    grid.m_deleteOnDestroy = 0;
    EXPECT_EQ(grid.InsertRow("a"), 0);
    EXPECT_EQ(grid.GetColumnCount(), 1);
    EXPECT_EQ(Str(grid.GetItemText(0, 0)), "a");
}

TEST(GridItems, CopyColumnCopiesCellsAndWidth)
{
    auto grid = PlainGrid();
    grid->SetColumnWidth(0, 63);
    grid->SetItemData(1, 0, 1234);
    grid->SetItemState(1, 0, GCS_READONLY);
    // The grid has columns 0 and 1, so 2 is not accepted as an explicit position; appending is
    // asked for with -1. The result 2 of the next successful call also shows that neither refused
    // call added a column.
    EXPECT_EQ(grid->CopyColumn(0, 2), -1) << "past the last column";
    EXPECT_EQ(grid->CopyColumn(5, -1), -1) << "no such source";
    ASSERT_EQ(grid->CopyColumn(0, -1), 2);
    EXPECT_EQ(Column(*grid, 2), Column(*grid, 0));
    EXPECT_EQ(grid->GetColumnWidth(2), 63);
    // Item data comes back as a pointer type, so it is cast back to the number that was stored.
    EXPECT_EQ(reinterpret_cast<LPARAM>(grid->GetItemData(1, 2)), 1234);
    EXPECT_EQ(grid->GetItemState(1, 2), static_cast<UINT>(GCS_READONLY));
    grid->SetItemText(1, 2, "changed");
    EXPECT_EQ(Str(grid->GetItemText(1, 0)), "10") << "the copy has cells of its own";

    // Copying to the front moves the old columns right: the texts of column 1 appear at 0, and the
    // former column 0 is found at 1.
    ASSERT_EQ(grid->CopyColumn(1, 0), 0);
    EXPECT_EQ(Column(*grid, 0), (std::vector<std::string>{"1", "11", "21"}));
    EXPECT_EQ(Column(*grid, 1), (std::vector<std::string>{"0", "10", "20"}));
}

}  // namespace
