/*
 * Opens with the radio button held in m_nChoice checked and, on OK, stores the checked button's ID
 * there; cancelling leaves it unchanged.
 */
#include "formgate/manager/DlgSameNameHint.h"

CDlgSameNameHint::CDlgSameNameHint(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

BOOL CDlgSameNameHint::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    CheckRadioButton(IDC_OVERWRITE, IDC_GO_BACK, m_nChoice);
    return TRUE;
}

void CDlgSameNameHint::OnOK()
{
    const int checked = GetCheckedRadioButton(IDC_OVERWRITE, IDC_GO_BACK);
    if (checked)
        m_nChoice = checked;
    CPymBaseDialog::OnOK();
}
