#include "formgate/manager/DlgPassword.h"

#include <memory>
#include <set>
#include <vector>

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/trees/FormulaTreeCtrl.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"
#include "platform/controls/Edit.h"
#include "platform/window/WinUser.h"

namespace {

constexpr const char* kMessageTitle = " 提示 ";
constexpr const char* kEmptyName = " 名称不能为空，请重新输入... ";
constexpr const char* kConfirmWrong = " 确认密码输入错误，请重新输入... ";
constexpr const char* kPasswordWrong = " 密码输入不对，请重新输入... ";
constexpr const char* kLocked = " 这个公式的密码输入错误次数太多，本次运行中不再接受它的密码。 ";
// The count is above this on the seventh wrong entry of a run.
constexpr int kWrongEntriesAllowed = 6;

// Formulas locked for this run, by key: a formula may be deleted and its
// object's address reused, its key stays its own.
std::set<CString>& LockedFormulas()
{
    static std::set<CString> locked;
    return locked;
}

void ShowLocked(CWnd* parent)
{
    ::MessageBoxA(parent ? parent->m_hWnd : nullptr, kLocked, kMessageTitle, MB_OK | MB_ICONINFORMATION);
}

}  // namespace

int& WrongPasswordCount()
{
    static int count = 1;
    return count;
}

bool IsFormulaPasswordLocked(const CExpression& formula) { return LockedFormulas().contains(formula.GetKey()); }

CDlgPassword::CDlgPassword(CWnd* parent, const CString& title, const CString& prompt, BYTE mode)
    : CPymBaseDialog(IDD, parent), m_strTitle(title), m_strPrompt(prompt), m_nMode(mode)
{
}

BOOL CDlgPassword::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    SetWindowText(m_strTitle);
    SetDlgItemText(IDC_PROMPT, m_strPrompt);
    if (auto* edit = static_cast<CEdit*>(GetDlgItem(IDC_TEXT))) {
        // A name is read as typed; a password is masked.
        if (m_nMode == kNameMode)
            edit->SetPasswordChar(0);
        edit->SetWindowText(m_strText);
        edit->SetSel(0, -1);
        edit->SetFocus();
    }
    return FALSE;
}

void CDlgPassword::Complain(const char* text)
{
    ::MessageBoxA(m_hWnd, text, kMessageTitle, MB_OK);
    if (CWnd* edit = GetDlgItem(IDC_TEXT))
        edit->SetFocus();
}

void CDlgPassword::OnOK()
{
    GetDlgItemText(IDC_TEXT, m_strText);
    if (m_nMode == kNameMode) {
        if (m_strText.IsEmpty())
            return Complain(kEmptyName);
        return CPymBaseDialog::OnOK();
    }
    if (!m_strReference.IsEmpty()) {
        if (m_strText != m_strReference)
            return Complain(kConfirmWrong);
        return CPymBaseDialog::OnOK();
    }
    if (m_pFormula && IsFormulaPasswordLocked(*m_pFormula)) {
        ShowLocked(this);
        return EndDialog(IDCANCEL);
    }
    if (m_pFormula && m_pFormula->CheckPassword(m_strText))
        return CPymBaseDialog::OnOK();
    if (WrongPasswordCount() > kWrongEntriesAllowed) {
        // Once the run's tries are used up, the formula stays locked; the
        // program goes on (the quit this used to post ended it for everyone).
        WrongPasswordCount() += 1;
        if (m_pFormula)
            LockedFormulas().insert(m_pFormula->GetKey());
        ShowLocked(this);
        return EndDialog(IDCANCEL);
    }
    WrongPasswordCount() += 1;
    Complain(kPasswordWrong);
}

bool AskFormulaPassword(CWnd* parent, CExpression* formula)
{
    if (!formula || formula->GetPassword().IsEmpty())
        return true;
    if (IsFormulaPasswordLocked(*formula)) {
        ShowLocked(parent);
        return false;
    }
    CDlgPassword dialog(parent, CString("请输入公式密码"), formula->GetName(), 0);
    dialog.m_pFormula = formula;
    return dialog.DoModal() == IDOK;
}

LRESULT AnswerFormulaPassword(CWnd* parent, const FormulaTreeItem* record, bool remove)
{
    if (!record || record->kind == kItemGroup)
        return 0;
    CExpression* formula = record->GetFormula();
    CSymbolMap* table = GetFormulaTable();
    if (!formula || !table)
        return 0;
    // The entry the record refers to, found by identity: its key may no
    // longer be the formula's (a formula kept in the recycle bin is typed 16).
    CValue* entry = record->entry;
    const CString key = table->FindKeyOf(entry);
    if (key.IsEmpty())
        return 0;
    CExpression* stored = entry->GetFormula();
    if (stored && !AskFormulaPassword(parent, stored))
        return 2;
    if (remove)
        RetireFormulaEntry(*table, key, entry);
    return 0;
}
