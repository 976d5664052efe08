/*
 * Carries a name through a modal dialog: OnInitDialog shows m_strName in the edit, and OnOK stores
 * the trimmed text there before it closes.
 */
#include "ui/controls/NameInputDialog.h"

CNameInputDialog::CNameInputDialog(CWnd* parent, CString title)
    : CPymBaseDialog(kTemplateId, parent), m_strTitle(std::move(title))
{
}

BOOL CNameInputDialog::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    if (!m_strTitle.IsEmpty())
        SetWindowText(m_strTitle);
    SetDlgItemText(kNameEdit, m_strName);
    if (CWnd* edit = GetDlgItem(kNameEdit)) {
        edit->SetFocus();
        // FALSE keeps the focus set here; TRUE would let the dialog manager choose.
        return FALSE;
    }
    return TRUE;
}

void CNameInputDialog::OnOK()
{
    GetDlgItemText(kNameEdit, m_strName);
    m_strName.Trim();
    // An empty name names nothing: the dialog stays.
    if (m_strName.IsEmpty())
        return;
    CPymBaseDialog::OnOK();
}
