/*
 * Edits a copy of one analysis column and hands it back through Result. The formula name can come
 * from the formula manager or from an editor opened here for a new formula; both routes write it
 * to the formula field. The copy changes only in OnOK, so cancelling leaves it as it was given.
 */
#include "formgate/tools/analysis/DlgBlockAnalysisItem.h"

#include "formgate/editor/DlgFormulaEdit.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SharedRecords.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinUser.h"

CDlgBlockAnalysisItem::CDlgBlockAnalysisItem(CWnd* parent, const BlockColumnDef& column, const CString& caption)
    : CPymBaseDialog(IDD, parent), m_column(column), m_caption(caption)
{
}

BOOL CDlgBlockAnalysisItem::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // The stored format and method are used directly as combo box indexes, so the order of the
    // entries in the template is part of the column data's meaning.
    SendDlgItemMessage(IDC_FORMAT, CB_SETCURSEL, static_cast<WPARAM>(m_column.format));
    SendDlgItemMessage(IDC_METHOD, CB_SETCURSEL, static_cast<WPARAM>(m_column.method));
    SetDlgItemText(IDC_NAME, m_column.name);
    SetDlgItemText(IDC_FORMULA, m_column.formula);
    if (!m_caption.IsEmpty())
        SetWindowText(m_caption);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(FALSE);
    UpdateOk();
    return TRUE;
}

// OK is enabled while both fields hold text. Spaces count as text here; OnOK trims the name and
// refuses one that becomes empty.
void CDlgBlockAnalysisItem::UpdateOk()
{
    CString name;
    CString formula;
    GetDlgItemText(IDC_NAME, name);
    GetDlgItemText(IDC_FORMULA, formula);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!name.IsEmpty() && !formula.IsEmpty());
}

void CDlgBlockAnalysisItem::PickFormula()
{
    CDlgFormulaMan* manager = GetFormulaManDlg();
    if (!manager)
        return;
    const CString caption("选择指标!");
    ExpressRequest request(0x801);
    // The request holds a pointer to the caption, which therefore has to live until the dispatch
    // returns.
    request.text = &caption;
    DispatchExpress(*manager, 0, request);
    // The choice comes back in the request itself. Without a formula the field keeps its text.
    if (const CExpression* formula = request.data.Formula()) {
        SetDlgItemText(IDC_FORMULA, formula->GetName());
        UpdateOk();
    }
}

void CDlgBlockAnalysisItem::NewFormula()
{
    CDlgFormulaMan* manager = GetFormulaManDlg();
    CDlgFormulaEdit* editor = manager ? manager->OpenNewFormula(true) : nullptr;
    if (!editor || !editor->m_hWnd)
        return;
    // A new technical indicator for this column only: the host's chart is
    // not told about it.
    editor->SetOpenState(CDlgFormulaEdit::kNewFormula);
    editor->ShowDialog(1);
    // The column waits for the editor: its save or cancel hides it, which
    // ends this loop; the editor's field then names the new formula.
    EnableWindow(FALSE);
    // This nested loop handles messages until the editor is hidden, so this window may be gone
    // when it returns; hence the handle test below.
    editor->RunOwnModalLoop(0);
    EnableWindow(TRUE);
    if (!::IsWindow(m_hWnd))
        return;
    SetActiveWindow();
    if (!editor->GetSaved())
        return;
    CString name;
    // The editor is hidden but not destroyed, so its name field can still be read.
    editor->GetDlgItemText(CDlgFormulaEdit::IDC_NAME, name);
    name.Trim();
    if (name.IsEmpty())
        return;
    SetDlgItemText(IDC_FORMULA, name);
    UpdateOk();
}

BOOL CDlgBlockAnalysisItem::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_PICK) {
        PickFormula();
        return TRUE;
    }
    if (id == IDC_NEW) {
        NewFormula();
        return TRUE;
    }
    if (id == IDC_ABORT) {
        OnCancel();
        return TRUE;
    }
    const BOOL handled = CPymBaseDialog::OnCommand(wParam, lParam);
    // Changes of the formula field are not watched here, which is why PickFormula and NewFormula
    // call UpdateOk themselves.
    if ((id == IDC_NAME && code == EN_CHANGE) || ((id == IDC_FORMAT || id == IDC_METHOD) && code == CBN_SELCHANGE))
        UpdateOk();
    return handled;
}

void CDlgBlockAnalysisItem::OnOK()
{
    CString name;
    GetDlgItemText(IDC_NAME, name);
    name.Trim();
    if (name.IsEmpty()) {
        ::MessageBoxA(m_hWnd, "名称不能为空", "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    m_column.name = name;
    GetDlgItemText(IDC_FORMULA, m_column.formula);
    m_column.format = static_cast<int32_t>(SendDlgItemMessage(IDC_FORMAT, CB_GETCURSEL));
    m_column.method = static_cast<int32_t>(SendDlgItemMessage(IDC_METHOD, CB_GETCURSEL));
    // CB_GETCURSEL gives -1 when nothing is selected; such a column gets format 1 and method 0
    // instead of a negative index.
    if (m_column.format < 0)
        m_column.format = 1;
    if (m_column.method < 0)
        m_column.method = 0;
    // The width is set for edited columns too, so an earlier width does not survive OK.
    m_column.width = 70;
    CPymBaseDialog::OnOK();
}
