// The formula editor's parameter grid: the number format of its cells,
// numbers typed in any width read back, and a formula's parameters shown
// and read back whole, however many there are.

#include "formgate/wizard/ParamGridCtrl.h"

#include <gtest/gtest.h>

#include "formula/engine/Expression.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/SymbolMap.h"
#include "platform/testing/Window.h"
#include "tests/formgate/FormgateTestHost.h"

namespace {

using namespace formgate_test;

class ParamGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "editor", WS_POPUP | WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr));
        ASSERT_TRUE(grid.Create(CRect(0, 0, 480, 280), &parent, 1000));
        // The editor's size is 100 parameter rows; the title row comes on top of them.
        ASSERT_TRUE(grid.SetupParamTable(CParamGridCtrl::kEditorRows));
    }
    // The grid is a child window of the parent, so it is destroyed first, while its parent still
    // exists.
    void TearDown() override
    {
        grid.DestroyWindow();
        parent.DestroyWindow();
        tidemark::testing::DrainMessages();
    }
    // Makes a parameter on the heap, which the caller has to release. The arguments start with the
    // value, while the grid's columns run minimum, maximum, value, step.
    static CNumericValue* Param(double value, double min, double max, double step)
    {
        auto* param = new CNumericValue;
        param->SetValue(value);
        param->SetMinimum(min);
        param->SetMaximum(max);
        param->SetStep(step);
        return param;
    }

    CWnd parent;
    CParamGridCtrl grid;
};

TEST_F(ParamGridTest, TheTableHasTitlesAndNumberedRows)
{
    EXPECT_EQ(grid.GetRowCount(), 101);
    EXPECT_EQ(grid.GetColumnCount(), 6);
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    EXPECT_EQ(grid.GetFixedColumnCount(), 1);
    const char* titles[] = {"", "参数名", "最小", "最大", "当前值", "步长"};
    for (int col = 0; col < 6; ++col)
        EXPECT_EQ(grid.GetItemText(0, col), titles[col]);
    EXPECT_EQ(grid.GetItemText(100, 0), "100");
}

TEST_F(ParamGridTest, CellsReadTheNumberATypistMeans)
{
    struct Case {
        const char* text;
        double value;
    };
    // Full-width digits count as digits, and both the full-width point and the Chinese full stop
    // count as a decimal point. Reading ends at the first character that fits no number, so "7天"
    // gives 7 and "abc" gives 0.
    const Case cases[] = {
        {"12.5", 12.5}, {"１２．５", 12.5}, {"１２。５", 12.5}, {"", 0.0},
        {"abc", 0.0},   {"7天", 7.0},       {"-3", -3.0},     {"  4", 4.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CParamGridCtrl::ReadNumber(c.text), c.value) << c.text;

    struct Shown {
        double value;
        const char* text;
    };
    // Zero is shown as an empty cell, which ReadNumber turns back into 0, so nothing is lost on
    // the way.
    const Shown shown[] = {{12.5, "12.5"}, {3.0, "3"}, {0.0, ""}, {0.125, "0.125"}};
    for (const Shown& c : shown) {
        grid.SetNumberCell(1, CParamGridCtrl::kValue, c.value);
        EXPECT_EQ(grid.GetItemText(1, CParamGridCtrl::kValue), c.text) << c.value;
    }
    grid.SetNumberCell(500, 2, 1.0);  // outside: nothing happens
}

TEST_F(ParamGridTest, AFormulasParametersGoInAndComeBackWhole)
{
    CSymbolMap table;
    table.SetAt("SHORT", Param(12, 0, 200, 1));
    table.SetAt("LONG", Param(26, 2, 200, 2));
    grid.FillParamRows(&table, false);
    EXPECT_EQ(grid.GetItemText(1, 1), "SHORT");
    EXPECT_EQ(grid.GetItemText(1, 2), "") << "a minimum of 0 shows empty";
    EXPECT_EQ(grid.GetItemText(2, 4), "26");

    // A name cleared in the middle: that row is skipped, the rows below count.
    table.SetAt("MID", Param(9, 2, 100, 1));
    // Filling with false starts again at row 1 instead of adding to the rows already there: SHORT,
    // LONG and MID take rows 1 to 3.
    grid.FillParamRows(&table, false);
    grid.SetItemText(2, 1, "");
    CExpression formula;
    grid.ReadParamsInto(&formula);
    ASSERT_NE(formula.GetParams(), nullptr);
    // Row 2 held LONG, so SHORT and MID remain. Stopping at the empty name would have given 1.
    EXPECT_EQ(formula.GetParams()->GetCount(), 2);
    CValue* value = nullptr;
    ASSERT_TRUE(formula.GetParams()->Lookup("MID", value));
    EXPECT_DOUBLE_EQ(CNumericValue::FromValue(value)->GetValue(nullptr), 9.0);
    // The table still holds what Param allocated, so the test releases it once the grid and the
    // formula have been checked.
    CSymbolMap::DeleteAll(&table, false);
}

TEST_F(ParamGridTest, MoreParametersThanRowsAreAllKept)
{
    CSymbolMap table;
    // Names run from P000 to P129 and values from 1 to 130, so the last name, P129, carries 130.
    for (int i = 0; i < 130; ++i) {
        CString name;
        name.Format("P%03d", i);
        table.SetAt(name, Param(i + 1, 0, 1000, 1));
    }
    grid.FillParamRows(&table, false);
    // The grid has grown from 101 rows to 130 parameters and the title row.
    EXPECT_EQ(grid.GetRowCount(), 131);
    CExpression formula;
    grid.ReadParamsInto(&formula);
    ASSERT_NE(formula.GetParams(), nullptr);
    EXPECT_EQ(formula.GetParams()->GetCount(), 130) << "none beyond the hundredth row is lost";
    CValue* last = nullptr;
    ASSERT_TRUE(formula.GetParams()->Lookup("P129", last));
    EXPECT_DOUBLE_EQ(CNumericValue::FromValue(last)->GetValue(nullptr), 130.0);

    // Appending puts a second formula's parameters after the named rows.
    CSymbolMap second;
    second.SetAt("EXTRA", Param(5, 1, 10, 1));
    // Rows 1 to 130 all have names, so the appended parameter needs row 131, one more than the
    // grid had.
    grid.FillParamRows(&second, true);
    EXPECT_EQ(grid.GetItemText(131, 1), "EXTRA");
    CSymbolMap::DeleteAll(&table, false);
    CSymbolMap::DeleteAll(&second, false);
}

}  // namespace
