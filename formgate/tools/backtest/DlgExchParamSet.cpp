/*
 * Edits a private copy of an optimisation set in up to four rows, each with a tick, a minimum, a
 * maximum and a step. Fill writes the copy into the controls; from then on OnCommand reads ticks
 * and typed values back into the copy and renews the number of runs. Confirm alone writes the copy
 * to the caller's set, and only within the run limit.
 */
#include "formgate/tools/backtest/DlgExchParamSet.h"

#include <cmath>
#include <cstdlib>

#include "platform/controls/MessageBox.h"
#include "platform/window/WinUser.h"

namespace {

int CheckId(int row) { return CDlgExchParamSet::IDC_FIRST_CHECK + row; }
// k = 1 minimum, 2 maximum, 3 step.
int LabelId(int row, int k) { return CDlgExchParamSet::IDC_FIRST_LABEL + 10 * row + k - 1; }
// Row 1's step edit (k = 3) is 40011 + 10 + 2 = 40023. OnCommand turns the id back into the row,
// so both formulas must change together.
int EditId(int row, int k) { return CDlgExchParamSet::IDC_FIRST_EDIT + 10 * row + k - 1; }

}  // namespace

// The set is not owned and must live until Confirm has written to it; null leaves the copy at its
// defaults.
CDlgExchParamSet::CDlgExchParamSet(ExchOptimizeSet* set, CWnd* parent)
    : CPymBaseDialog(IDD, parent), m_target(set)
{
    if (set)
        m_copy = *set;
}

// The point stops the trimming of zeros: 2.50 gives 2.5, and 100.00 becomes "100." and then 100.
CString CDlgExchParamSet::ValueText(double value)
{
    CString text;
    text.Format("%.2f", value);
    if (text.Find('.') >= 0) {
        text.TrimRight('0');
        text.TrimRight('.');
    }
    return text;
}

CString CDlgExchParamSet::RunsText() const
{
    CString text;
    text.Format("总共要进行%d次计算", static_cast<int>(m_copy.CombinationCount()));
    return text;
}

BOOL CDlgExchParamSet::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    Fill();
    return TRUE;
}

void CDlgExchParamSet::ShowRow(int row, bool show)
{
    const int command = show ? SW_SHOW : SW_HIDE;
    if (CWnd* box = GetDlgItem(CheckId(row)))
        box->ShowWindow(command);
    for (int k = 1; k <= 3; ++k) {
        if (CWnd* label = GetDlgItem(LabelId(row, k)))
            label->ShowWindow(command);
        if (CWnd* edit = GetDlgItem(EditId(row, k)))
            edit->ShowWindow(command);
    }
}

void CDlgExchParamSet::EnableRow(int row, bool enable)
{
    for (int k = 1; k <= 3; ++k) {
        if (CWnd* label = GetDlgItem(LabelId(row, k)))
            label->EnableWindow(enable);
        if (CWnd* edit = GetDlgItem(EditId(row, k)))
            edit->EnableWindow(enable);
    }
}

void CDlgExchParamSet::Fill()
{
    if (!m_copy.IsUsable()) {
        for (int row = 0; row < kRows; ++row)
            ShowRow(row, false);
        SetDlgItemText(IDC_RUNS, "无参数，无法进行优化设置!");
        return;
    }
    for (int row = 0; row < kRows; ++row)
        ShowRow(row, row < m_copy.count);
    for (int row = 0; row < kRows && row < m_copy.count; ++row) {
        const ExchOptimizeParam* entry = m_copy.Entry(row);
        if (!entry)
            continue;
        // Captured first: writing an edit reads the whole row back at once.
        const double minimum = entry->minimum;
        const double maximum = entry->maximum;
        double step = entry->step;
        // A step of practically zero is replaced by a twentieth of the range, rounded to a whole
        // number: 10 to 110 gives trunc(5.5) = 5. A range below 10 gives 0, which
        // CExchCalcMain::SetCombinationValues steps as 1.
        if (std::fabs(step) <= 0.001)
            step = std::trunc(std::fabs(maximum - minimum) * 0.05 + 0.5);
        const bool optimised = m_copy.IsOptimised(row);
        SetDlgItemText(CheckId(row), entry->Name());
        CheckDlgButton(CheckId(row), optimised ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemText(EditId(row, 1), ValueText(minimum));
        SetDlgItemText(EditId(row, 2), ValueText(maximum));
        SetDlgItemText(EditId(row, 3), ValueText(step));
        // The edits' texts are what the row holds from now on, as if typed.
        ReadRow(row);
        // Filling already counts as a change: the two-decimal texts and the replaced step may
        // differ from what the copy held.
        m_changed = 1;
        EnableRow(row, optimised);
    }
    SetDlgItemText(IDC_RUNS, RunsText());
}

// atof gives 0 for an empty or non-numeric text, so a cleared edit holds 0 until the next change.
void CDlgExchParamSet::ReadRow(int row)
{
    ExchOptimizeParam* entry = m_copy.Entry(row);
    if (!entry)
        return;
    CString text;
    GetDlgItemText(EditId(row, 1), text);
    entry->minimum = std::atof(text.GetString());
    GetDlgItemText(EditId(row, 2), text);
    entry->maximum = std::atof(text.GetString());
    GetDlgItemText(EditId(row, 3), text);
    entry->step = std::atof(text.GetString());
}

void CDlgExchParamSet::Confirm()
{
    // Exactly 10000 runs still pass; more leave the dialog open with the copy as edited.
    if (m_copy.CombinationCount() > kMostRuns) {
        CString text;
        text.Format("优化计算次数不能大于%d次!\n请您重新设置!", static_cast<int>(kMostRuns));
        ::MessageBoxA(m_hWnd, text, "评测系统提示", MB_OK | MB_ICONWARNING);
        return;
    }
    if (m_target)
        *m_target = m_copy;
    EndDialog(IDOK);
}

BOOL CDlgExchParamSet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id >= IDC_FIRST_CHECK && id < IDC_FIRST_CHECK + kRows && code == BN_CLICKED) {
        m_changed = 1;
        const int row = id - IDC_FIRST_CHECK;
        if (row < m_copy.count && row < static_cast<int>(m_copy.flags.size())) {
            const bool checked = IsDlgButtonChecked(id) == BST_CHECKED;
            EnableRow(row, checked);
            m_copy.flags[static_cast<size_t>(row)] = checked ? 'y' : 'n';
            SetDlgItemText(IDC_RUNS, RunsText());
        }
        return TRUE;
    }
    if (id >= IDC_FIRST_EDIT && id <= IDC_FIRST_EDIT + 10 * (kRows - 1) + 2 && code == EN_CHANGE) {
        if (m_copy.IsUsable()) {
            m_changed = 1;
            // 40023 gives 23 / 10 - 1 = 1; the division drops the last digit, which is the column.
            const int row = (id - 40000) / 10 - 1;
            if (row < m_copy.count) {
                ReadRow(row);
                SetDlgItemText(IDC_RUNS, RunsText());
            }
        }
        return TRUE;
    }
    // This id is 3, not IDOK, so an IDOK command goes to the base class and not through Confirm.
    if (id == IDC_CONFIRM) {
        Confirm();
        return TRUE;
    }
    return CPymBaseDialog::OnCommand(wParam, lParam);
}
