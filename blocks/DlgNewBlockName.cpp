/*
 * Asks for a block name of limited length and closes on OK only when the caller has set
 * m_bNoCheck.
 */
#include "blocks/DlgNewBlockName.h"

#include "platform/controls/DataExchange.h"

CDlgNewBlockName::CDlgNewBlockName(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

void CDlgNewBlockName::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kNameEdit, m_strName);
    DDV_MaxChars(pDX, m_strName, kMaxName);
}

BOOL CDlgNewBlockName::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_editor.SubclassDlgItem(kNameEdit, this);
    m_editor.LimitText(kMaxName);
    CWnd* own = GetDlgItem(10213);
    CWnd* block = GetDlgItem(10214);
    if (own && block) {
        own->ShowWindow(SW_HIDE);
        block->ShowWindow(SW_HIDE);
        m_nKind = 1;
        m_strName = "板块";
        // The preset name has to reach the edit before SetSel, so that it is selected whole and
        // typing replaces it.
        UpdateData(FALSE);
        m_editor.SetSel(0, -1);
        m_editor.SetFocus();
        SetWindowText("新建板块");
        // The focus was placed here.
        return FALSE;
    }
    return TRUE;
}

void CDlgNewBlockName::OnOK()
{
    // While the flag is 0, its default, OK does nothing.
    if (m_bNoCheck)
        CPymBaseDialog::OnOK();
}
