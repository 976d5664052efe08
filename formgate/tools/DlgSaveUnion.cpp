/*
 * Shows the proposed name for editing; OK stores the text as typed, even if empty, for the caller
 * to read through Name().
 */
#include "formgate/tools/DlgSaveUnion.h"

CDlgSaveUnion::CDlgSaveUnion(CWnd* parent, const CString& proposed) : m_name(proposed)
{
    m_lpszTemplateName = kTemplate;
    m_pParentWnd = parent;
}

BOOL CDlgSaveUnion::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    SetDlgItemText(IDC_NAME, m_name.GetString());
    if (CWnd* edit = GetDlgItem(IDC_NAME)) {
        GotoDlgCtrl(edit);
        // FALSE keeps the focus set above.
        return FALSE;
    }
    return TRUE;
}

void CDlgSaveUnion::OnOK()
{
    GetDlgItemText(IDC_NAME, m_name);
    EndDialog(IDOK);
}
