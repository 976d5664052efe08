/*
 * Lists the saved conditions by name, with the row number serving as the index into m_saved, so
 * the box is refilled after a removal. Double click and OK both end in OnOK, which keeps a pointer
 * borrowed from m_saved; it is valid only while that entry exists.
 */
#include "formgate/tools/SelUnionDlg.h"

#include "platform/controls/ListBox.h"

BEGIN_MESSAGE_MAP(CSelUnionDlg, CPymBaseDialog)
    ON_BN_CLICKED(IDC_REMOVE, OnRemove)
    ON_LBN_DBLCLK(IDC_LIST, OnDoubleClick)
END_MESSAGE_MAP()

CSelUnionDlg::CSelUnionDlg(CWnd* parent, UnionLists& saved) : CPymBaseDialog(IDD, parent), m_saved(saved) {}

BOOL CSelUnionDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    Fill(0);
    return TRUE;
}

void CSelUnionDlg::Fill(int select)
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LIST));
    if (!list)
        return;
    list->ResetContent();
    for (const auto& saved : m_saved)
        list->AddString(saved->name.GetString());
    // Removing row 2 of three leaves two entries, so min(2, 1) selects row 1.
    if (!m_saved.empty())
        list->SetCurSel(std::min(select, static_cast<int>(m_saved.size()) - 1));
}

int CSelUnionDlg::Current() const
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LIST));
    const int row = list ? list->GetCurSel() : -1;
    return row >= 0 && row < static_cast<int>(m_saved.size()) ? row : -1;
}

void CSelUnionDlg::OnRemove()
{
    const int row = Current();
    if (row < 0)
        return;
    m_saved.erase(m_saved.begin() + row);
    Fill(row);
}

void CSelUnionDlg::OnDoubleClick() { OnOK(); }

void CSelUnionDlg::OnOK()
{
    const int row = Current();
    // With no row selected the dialog stays open.
    if (row < 0)
        return;
    m_chosen = m_saved[row].get();
    EndDialog(IDOK);
}
