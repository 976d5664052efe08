/*
 * Lets the user pick, add and delete named address templates and hands the chosen pair back to the
 * caller. Add and Delete write to the program profile at once, so cancelling the dialog doesn't
 * take them back. The caller's two strings are read when the dialog opens and replaced on OK.
 */
#include "web/QKIERelationStrSetDlg.h"

#include "core/IniAccess.h"
#include "draw/base/PublicData.h"
#include "platform/base/Array.h"
#include "platform/base/Profile.h"
#include "platform/controls/MessageBox.h"

namespace {

constexpr UINT kNameBox = 10278;
constexpr UINT kStringEdit = 10280;
constexpr UINT kAddButton = 10279;
constexpr UINT kDeleteButton = 10145;

}  // namespace

BEGIN_MESSAGE_MAP(CQKIERelationStrSetDlg, CPymBaseDialog)
    ON_CBN_SELCHANGE(kNameBox, OnNameChosen)
    ON_BN_CLICKED(kAddButton, OnAdd)
    ON_BN_CLICKED(kDeleteButton, OnDelete)
END_MESSAGE_MAP()

void CQKIERelationStrSetDlg::Store(const CString& name, const CString& value)
{
    // The name is the key, so storing an existing name replaces its template.
    WritePrivateProfileStringA(kAssociationSection, name, value, GetProgramProfilePath());
}

BOOL CQKIERelationStrSetDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_cbName.SubclassDlgItem(kNameBox, this);
    m_editString.SubclassDlgItem(kStringEdit, this);
    // Points to an array of two strings, the name and then the template; without it the boxes
    // start empty.
    if (m_pResult) {
        m_cbName.SetWindowText(m_pResult[0]);
        m_editString.SetWindowText(m_pResult[1]);
        // Done before the names are read below, so that the caller's own association is in the
        // list too.
        if (!m_pResult[0].IsEmpty() && !m_pResult[1].IsEmpty())
            Store(m_pResult[0], m_pResult[1]);
    }
    CStringArray names;
    ReadIniSectionKeys(kAssociationSection, names, GetProgramProfilePath());
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        m_cbName.AddString(names[i]);
    return TRUE;
}

void CQKIERelationStrSetDlg::OnNameChosen()
{
    const int chosen = m_cbName.GetCurSel();
    // No entry is selected, so what was typed into the boxes stays.
    if (chosen < 0)
        return;
    CString name;
    m_cbName.GetLBText(chosen, name);
    char value[1024] = {};
    // An unknown name gives an empty template, and a value is cut to the 1023 bytes that fit the
    // buffer.
    GetPrivateProfileStringA(kAssociationSection, name, "", value, sizeof value, GetProgramProfilePath());
    m_editString.SetWindowText(value);
}

void CQKIERelationStrSetDlg::OnAdd()
{
    CString name;
    CString value;
    m_cbName.GetWindowText(name);
    m_editString.GetWindowText(value);
    // Both parts are required. The focus goes to the empty box and nothing is stored.
    if (name.IsEmpty()) {
        AfxMessageBox("\"关联名称\"不能为空!");
        m_cbName.SetFocus();
        return;
    }
    if (value.IsEmpty()) {
        AfxMessageBox("\"关联字串\"不能为空!");
        m_editString.SetFocus();
        return;
    }
    Store(name, value);
    AfxMessageBox("加入成功!");
}

void CQKIERelationStrSetDlg::OnDelete()
{
    // Just a name selected in the list is deleted from the profile. For a name that was merely
    // typed, the boxes are cleared and the profile stays as it is.
    const int chosen = m_cbName.GetCurSel();
    if (chosen >= 0) {
        CString name;
        m_cbName.GetLBText(chosen, name);
        // A null value removes the key itself. The name is fetched before the list entry goes,
        // since it identifies the key.
        WritePrivateProfileStringA(kAssociationSection, name, nullptr, GetProgramProfilePath());
        m_cbName.DeleteString(static_cast<UINT>(chosen));
    }
    m_cbName.SetWindowText("");
    m_editString.SetWindowText("");
}

void CQKIERelationStrSetDlg::OnOK()
{
    CString name;
    CString value;
    // The boxes are read before the base class ends the dialog.
    m_cbName.GetWindowText(name);
    m_editString.GetWindowText(value);
    if (m_pResult) {
        // The caller gets the texts even when they are empty, which lets the user clear the
        // association; the profile takes complete pairs only.
        m_pResult[0] = name;
        m_pResult[1] = value;
        if (!name.IsEmpty() && !value.IsEmpty())
            Store(name, value);
    }
    CPymBaseDialog::OnOK();
}
