/*
 * Builds the parameter table, fills its rows from a symbol map and turns named rows back into
 * numeric parameters for an expression. SetupParamTable makes the columns and formats that the
 * other methods rely on, so it comes first. FillParamRows then writes one row per numeric value,
 * adding rows when they run out, and ReadParamsInto walks the same rows through ReadParamRow. The
 * cell texts are the only state between filling and reading, so numbers come back as precisely as
 * they were printed.
 */
#include "formgate/wizard/ParamGridCtrl.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "formula/engine/Expression.h"
#include "formula/engine/FormulaText.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/SymbolMap.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinGdi.h"

namespace {

constexpr int kColumns = 6;
// The order must match the Column values, since cells are addressed by those: kTitles[kValue]
// heads column 4.
constexpr const char* kTitles[kColumns] = {"", "参数名", "最小", "最大", "当前值", "步长"};
constexpr UINT kTitleFormat = DT_WORDBREAK;
constexpr UINT kNumberFormat = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
constexpr UINT kCellFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

}  // namespace

BOOL CParamGridCtrl::SetupParamTable(int n)
{
    if (n < 0)
        return FALSE;
    const int oldRows = GetRowCount();
    const int oldCols = GetColumnCount();
    // One row more than n holds the titles, so a row's index is also its 1-based parameter number.
    if (!SetRowCount(n + 1))
        return FALSE;
    if (!SetColumnCount(kColumns)) {
        SetRowCount(oldRows);
        return FALSE;
    }
    // Both counts are put back on failure, because rows and columns have already changed by now.
    if (!SetFixedRowCount(1) || !SetFixedColumnCount(1)) {
        SetRowCount(oldRows);
        SetColumnCount(oldCols);
        return FALSE;
    }
    for (int col = 0; col < kColumns; ++col) {
        SetItemText(0, col, kTitles[col]);
        SetItemFormat(0, col, kTitleFormat);
    }
    for (int row = 1; row <= n; ++row) {
        CString number;
        number.Format("%d", row);
        SetItemText(row, 0, number);
        SetItemFormat(row, 0, kNumberFormat);
        for (int col = 1; col < kColumns; ++col) {
            SetItemText(row, col, "");
            SetItemFormat(row, col, kCellFormat);
        }
    }
    AutoSize();
    // This height, two thirds of the fitted one (30 gives 20), stays only when there is no window
    // to measure the font in.
    int titleHeight = GetRowHeight(0) * 2 / 3;
    if (m_hWnd) {
        CClientDC dc(this);
        CFont* old = nullptr;
        if (HFONT handle = GetFontHandle())
            old = dc.SelectObject(CFont::FromHandle(handle));
        titleHeight = dc.GetTextExtent("a").cy;
        // The old font goes back in before the device context is released at the end of the block.
        if (old)
            dc.SelectObject(old);
    }
    SetRowHeight(0, titleHeight);
    return TRUE;
}

void CParamGridCtrl::EmptyParamRows()
{
    for (int row = GetFixedRowCount(); row < GetRowCount(); ++row)
        for (int col = 1; col < GetColumnCount(); ++col)
            SetItemText(row, col, "");
}

void CParamGridCtrl::FillParamRows(CSymbolMap* table, bool append)
{
    int row = GetFixedRowCount();
    if (table && append) {
        // With names in rows 1 to 3, appending starts at row 4.
        while (row < GetRowCount() && !GetItemText(row, kName).IsEmpty())
            ++row;
    } else {
        EmptyParamRows();
    }
    if (table && GetColumnCount() > 1) {
        for (int32_t i = 0; i < table->GetOrderSize(); ++i) {
            CValue* value = table->GetOrderAt(i);
            CNumericValue* param = CNumericValue::FromValue(value);
            if (!param)
                continue;
            if (row >= GetRowCount()) {
                // More parameters than rows: the grid grows rather than
                // dropping them.
                CString number;
                // With 101 rows in use, the next index is 101, so the new row is labelled "101"
                // and the numbering runs on.
                number.Format("%d", row);
                const int added = InsertRow(number);
                if (added < 0)
                    break;
                SetItemFormat(added, 0, kNumberFormat);
                for (int col = 1; col < GetColumnCount(); ++col)
                    SetItemFormat(added, col, kCellFormat);
            }
            SetItemText(row, kName, table->FindKeyOf(value));
            SetNumberCell(row, kMinimum, param->GetMinimum());
            SetNumberCell(row, kMaximum, param->GetMaximum());
            SetNumberCell(row, kValue, param->GetValue(nullptr));
            SetNumberCell(row, kStep, param->GetStep());
            ++row;
        }
    }
    Refresh();
}

double CParamGridCtrl::ReadNumber(const CString& text)
{
    // atof knows only ASCII digits and points, so the folding has to come first.
    const CString folded = FoldFullWidthText(text);
    return std::atof(folded.GetString());
}

// The name is handed back even when the result is null. An empty number cell reads as 0, which
// matches SetNumberCell showing zero as an empty cell.
CNumericValue* CParamGridCtrl::ReadParamRow(int row, CString& name) const
{
    name = GetItemText(row, kName);
    if (name.IsEmpty())
        return nullptr;
    auto* param = new CNumericValue;
    param->SetValue(ReadNumber(GetItemText(row, kValue)));
    param->SetMinimum(ReadNumber(GetItemText(row, kMinimum)));
    param->SetMaximum(ReadNumber(GetItemText(row, kMaximum)));
    param->SetStep(ReadNumber(GetItemText(row, kStep)));
    return param;
}

void CParamGridCtrl::ReadParamsInto(CExpression* formula) const
{
    if (!formula)
        return;
    // Unnamed rows are skipped rather than ending the loop, so named rows below a gap are still
    // read.
    for (int row = GetFixedRowCount(); row < GetRowCount(); ++row) {
        CString name;
        if (CNumericValue* param = ReadParamRow(row, name))
            formula->AddParameter(name, param);
    }
}

void CParamGridCtrl::SetNumberCell(int row, int col, double value)
{
    if (!IsValid(row, col))
        return;
    CString text;
    // Six decimals are printed and the trailing zeros cut: 2.5 becomes "2.500000" and then "2.5".
    text.Format("%f", value);
    SetItemText(row, col, TrimNumberText(text));
}
