// A report table that binds an indicator formula: its output lines become
// columns, a stock's lines are written down them, and a run over stocks
// reports its progress to the owner, who may stop it.

#include <gtest/gtest.h>

#include "draw/base/PublicData.h"
#include "formula/engine/SharedRecords.h"
#include "grid/columns/ColumnCatalogue.h"
#include "platform/testing/Window.h"
#include "reports/calc/BatchCalcTable.h"
#include "tests/reports/calc/ScreeningTestSupport.h"
#include "tests/support/Pictures.h"

using namespace screening_test;

namespace {

// The owner of a run: the progress records it is sent, and the flag it
// answers the start with; it clears the flag after a number of records.
class RunOwner : public CWnd {
public:
    std::vector<BatchRunProgress> records;
    int keepGoing = 1;
    int stopAfter = -1;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != RWM_PYM_DOWNLOADDATA_MSG || wParam != kBatchRunProgressCode)
            return CWnd::WindowProc(message, wParam, lParam);
        records.push_back(*reinterpret_cast<const BatchRunProgress*>(lParam));
        if (stopAfter >= 0 && static_cast<int>(records.size()) > stopAfter)
            keepGoing = 0;
        return records.back().kind == BatchRunProgress::kStart ? reinterpret_cast<LRESULT>(&keepGoing) : 0;
    }
};

class BatchCalcTableTest : public ScreeningFixture {
protected:
    void SetUp() override
    {
        ScreeningFixture::SetUp();
        // The program builds the column catalogue with its first page.
        if (!IsColumnCatalogueBuilt())
            BuildColumnCatalogue();
        ASSERT_TRUE(host.CreateEx(0, nullptr, "report", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr));
        ASSERT_NE(table.Create(CRect(0, 0, 400, 300), &host, 0, WS_CHILD | WS_VISIBLE), 0u);
        table.SetColumnIDs({kCodeColumnId, kNameColumnId}, 2);
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        table.m_owner = &owner;
    }
    void TearDown() override
    {
        table.DestroyWindow();
        host.DestroyWindow();
        owner.DestroyWindow();
        ScreeningFixture::TearDown();
    }

    CString Cell(int row, int columnId) { return table.GetItemText(row, table.FindColumnIndex(columnId)); }

    CWnd host;
    CBatchCalcTable& table = *new CBatchCalcTable;  // a grid goes with its window
    RunOwner owner;
};

// The flagged outputs become columns in their order, named after their
// lines; an unnamed output line has a column without a name.
TEST_F(BatchCalcTableTest, TheOutputLinesBecomeColumnsOfTheTable)
{
    AddFormula("TWO", 1, "MID:=C;UP:C*2;DN:C/2;C+1;");
    ASSERT_TRUE(table.BindFormula("TWO", 1));
    const auto& lines = table.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(table.ColumnIdOfLine(lines[0].get()), 0) << "an intermediate is no line";
    EXPECT_EQ(table.ColumnIdOfLine(lines[1].get()), kFirstColumnId + 1);
    EXPECT_EQ(table.ColumnIdOfLine(lines[2].get()), kFirstColumnId + 2);
    EXPECT_EQ(table.ColumnIdOfLine(lines[3].get()), kFirstColumnId + 3);
    EXPECT_EQ(lines[1]->name, "UP");
    EXPECT_EQ(lines[3]->name, "") << "an unnamed output";
    EXPECT_EQ(table.GetColumnCount(), 5);
    EXPECT_EQ(table.GetItemText(0, table.FindColumnIndex(kFirstColumnId + 1)), "UP");

    // Binding another formula replaces the columns.
    AddFormula("ONE", 1, "VAL:C;");
    ASSERT_TRUE(table.BindFormula("ONE", 1));
    EXPECT_EQ(table.GetColumnCount(), 3);
    EXPECT_EQ(table.FindColumnIndex(kFirstColumnId + 2), -1);
}

TEST_F(BatchCalcTableTest, ABindingIsRefusedOrWaitsForItsFormula)
{
    AddFormula("NOLINE", 1, "A:=C;");
    struct Case {
        const char* name;
        uint8_t type;
    } refused[] = {{"", 1}, {"TWO", 3}, {"NOLINE", 1}};
    for (const Case& c : refused)
        EXPECT_FALSE(table.BindFormula(c.name, c.type)) << c.name << " " << int(c.type);

    // A formula not in the table yet is bound at the first calculation.
    AddStocks({{"600000", {10, 11, 12}}});
    ASSERT_TRUE(table.BindFormula("LATER", 1));
    EXPECT_TRUE(table.GetBinding().flags & CBatchCalc::kBindingNotFound);
    AddFormula("LATER", 1, "X:C*10;");
    table.CalculateStock(FindStock("600000", 0, 1, FALSE), nullptr, CBatchCalc::kCalcSingle);
    EXPECT_FALSE(table.GetBinding().flags & CBatchCalc::kBindingNotFound);
    EXPECT_EQ(Cell(3, kFirstColumnId), "120.000") << "the latest value on the last row";
}

// One stock: its lines down the columns, counted from the bottom (the latest
// value on the last row), beside its code; the values are the formula's
// over the stock's day bars.
TEST_F(BatchCalcTableTest, AStocksLinesAreWrittenDownTheirColumns)
{
    AddStocks({{"600000", {10, 11, 12.5}}});
    AddFormula("PAIR", 1, "P:C;Q:REF(C,1);");
    ASSERT_TRUE(table.BindFormula("PAIR", 1));
    table.CalculateStock(FindStock("600000", 0, 1, FALSE), nullptr, CBatchCalc::kCalcSingle);
    ASSERT_EQ(table.GetRowCount(), 1 + 3);
    const char* p[] = {"10.000", "11.000", "12.500"};
    const char* q[] = {"", "10.000", "11.000"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Cell(1 + i, kFirstColumnId), p[i]) << i;
        EXPECT_EQ(Cell(1 + i, kFirstColumnId + 1), q[i]) << i;
        EXPECT_EQ(Cell(1 + i, kCodeColumnId), "600000");
    }
    EXPECT_TRUE(table.GetStyle() & WS_VISIBLE) << "shown again after the calculation";
}

// The lines keep their outputs' drawing parameters, and the table draws
// each line's values in its colour: COLORRED's red, and for an output
// without a colour the first default line colour, as the chart would.
TEST_F(BatchCalcTableTest, ALinesValuesAreDrawnInItsOutputsColour)
{
    namespace tt = tidemark::testing;
    AddStocks({{"600000", {10, 11, 12.5}}});
    GetPublicData()->InitDefaults();  // the default line colours, as the program starts with
    AddFormula("PAINT", 1, "UP:C*2,COLORRED;DN:C/2;");
    ASSERT_TRUE(table.BindFormula("PAINT", 1));
    const auto& lines = table.Lines();
    ASSERT_EQ(lines.size(), 2u);
    const CColorItem* first = GetPublicData()->GetIndicatorLineColor(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->m_crColor, 0x0000FFu);
    EXPECT_EQ(lines[0]->colour, 0x0000FFu) << "COLORRED";
    EXPECT_EQ(lines[1]->colour, first->m_crColor) << "no colour given: the first default";
    table.CalculateStock(FindStock("600000", 0, 1, FALSE), nullptr, CBatchCalc::kCalcSingle);
    host.ShowWindow(SW_SHOW);
    table.SetFocusCell(-1, -1);
    table.InvalidateGrid();
    tt::DrainMessages();
    tt::SaveWindowPng(table.m_hWnd, testing_support::PicturePath("line-colours.png"), true);
    const tt::PixelGrid grab = tt::GrabWindow(table.m_hWnd, true);
    // The ink of a column's data rows in a colour.
    auto inkIn = [&](int columnId, COLORREF colour) {
        CRect top, bottom;
        const int column = table.FindColumnIndex(columnId);
        table.GetCellRect(1, column, &top);
        table.GetCellRect(table.GetRowCount() - 1, column, &bottom);
        int count = 0;
        for (int y = top.top; y < bottom.bottom; ++y)
            for (int x = top.left; x < top.right; ++x)
                count += grab.at(x, y) == colour;
        return count;
    };
    EXPECT_GT(inkIn(kFirstColumnId, 0x0000FF), 20) << "UP's values in red";
    EXPECT_EQ(inkIn(kFirstColumnId, first->m_crColor), 0);
    EXPECT_GT(inkIn(kFirstColumnId + 1, first->m_crColor), 20) << "DN's values in the first line colour";
    EXPECT_EQ(inkIn(kFirstColumnId + 1, 0x0000FF), 0);
}

// A run over stocks: start, one record per stock and the end; the owner's
// flag stops it before the next stock.
TEST_F(BatchCalcTableTest, ARunReportsEachStockAndStopsWhenTheOwnerSaysSo)
{
    AddStocks({{"600000", {10, 11}}, {"600001", {20, 21}}, {"600002", {30, 31}}, {"600003", {40, 41}}});
    AddFormula("V", 1, "VAL:C;");
    ASSERT_TRUE(table.BindFormula("V", 1));
    std::vector<const CStockInfo*> stocks;
    for (const char* code : {"600000", "600001", "600002", "600003"})
        stocks.push_back(FindStock(code, 0, 1, FALSE));

    table.RunOverStocks(stocks, nullptr);
    ASSERT_EQ(owner.records.size(), 6u);
    EXPECT_EQ(owner.records[0].kind, BatchRunProgress::kStart);
    EXPECT_EQ(owner.records[0].total, -1);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(owner.records[i].kind, BatchRunProgress::kProgress);
        EXPECT_EQ(owner.records[i].total, 4);
        EXPECT_EQ(owner.records[i].position, i - 1);
    }
    EXPECT_EQ(owner.records[5].kind, BatchRunProgress::kEnd);
    EXPECT_EQ(owner.records[5].position, 3);
    EXPECT_EQ(Cell(2, kFirstColumnId), "41.000") << "the last stock's lines stand in the rows";

    owner.records.clear();
    owner.stopAfter = 2;  // the start and the first stock
    table.RunOverStocks(stocks, nullptr);
    ASSERT_EQ(owner.records.size(), 4u) << "start, two stocks, end";
    EXPECT_EQ(owner.records[3].kind, BatchRunProgress::kEnd);
    EXPECT_EQ(owner.records[3].position, 1);
}

// A run over code texts names each code in its progress and counts by lines.
TEST_F(BatchCalcTableTest, ARunOverCodesCountsByLinesAndSkipsEmptyCodes)
{
    AddStocks({{"600000", {10, 11}}, {"600001", {20, 21}}});
    AddFormula("W", 1, "A:C;B:C*2;");
    ASSERT_TRUE(table.BindFormula("W", 1));
    table.RunOverCodes({"600000", "", "600001"}, nullptr);
    ASSERT_EQ(owner.records.size(), 4u);
    EXPECT_EQ(owner.records[1].total, 6) << "lines x codes";
    EXPECT_EQ(owner.records[1].text, "600000");
    EXPECT_EQ(owner.records[2].text, "600001");
    EXPECT_EQ(owner.records[2].position, 4);
    EXPECT_EQ(owner.records[3].position, 0);
    EXPECT_EQ(Cell(2, kFirstColumnId + 1), "42.000");
}

}  // namespace
