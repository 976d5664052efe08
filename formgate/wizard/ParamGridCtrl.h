#pragma once
// CParamGridCtrl: the formula editor's parameter grid: one row per numeric
// parameter with its name, minimum, maximum, current value and step,
// edited in place. It fills itself from a formula's parameters and reads
// the rows back into a formula. A formula with more parameters than rows
// gets more rows, so no parameter is lost when the formula is compiled.

#include "platform/controls/GridCtrl.h"

class CExpression;
class CNumericValue;
class CSymbolMap;

class CParamGridCtrl : public CGridCtrl {
public:
    // The editor's grid holds this many parameter rows at first.
    static constexpr int kEditorRows = 100;
    // Columns of a parameter row.
    enum Column { kName = 1, kMinimum = 2, kMaximum = 3, kValue = 4, kStep = 5 };

    CParamGridCtrl() = default;
    ~CParamGridCtrl() override = default;

    // n parameter rows under the title row, six columns, one fixed row and
    // one fixed column; FALSE (the grid as it was) when the cells cannot be had.
    BOOL SetupParamTable(int n);
    // Shows the parameters of a table (values without the parameter flag
    // are skipped); append puts them after the last named row. A null table
    // without append empties the rows.
    void FillParamRows(CSymbolMap* table, bool append);
    // The parameter of a row (the caller's), or null when its name is empty.
    CNumericValue* ReadParamRow(int row, CString& name) const;
    // Adds the parameter of every named row to the formula.
    void ReadParamsInto(CExpression* formula) const;
    // A number in the cells' format ("%f" trimmed; zero empty); ignored
    // outside the grid.
    void SetNumberCell(int row, int col, double value);

    // The number a cell's text reads as: full-width digits and stops folded,
    // the leading number taken, 0 when there is none.
    static double ReadNumber(const CString& text);

private:
    void EmptyParamRows();
};
