#pragma once
// CDlgPassword: the small entry box that asks for a formula's password,
// asks for a new password a second time, or asks for a plain name (a new
// formula group). Passwords compare case and all.
//
// Wrong entries are counted for the whole run of the library. The seventh
// wrong entry used to end the whole program; now it locks the formula it
// was for: that formula takes no password again in this run, and the user
// is told so.

#include <cstdint>

#include "platform/base/CString.h"
#include "controls/PymBaseDialog.h"

class CExpression;
struct FormulaTreeItem;

class CDlgPassword : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 143;
    static constexpr int IDC_TEXT = 1000;
    static constexpr int IDC_PROMPT = 1002;

    // mode 1 asks for a name; any other mode for a password.
    CDlgPassword(CWnd* parent, const CString& title, const CString& prompt, BYTE mode);

    CString m_strText;       // preset by the caller, the entry afterwards
    CString m_strTitle;
    CString m_strPrompt;
    BYTE m_nMode = 0;
    CExpression* m_pFormula = nullptr;  // the formula whose password is checked
    CString m_strReference;             // the password to confirm

    static constexpr BYTE kNameMode = 1;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    // Tells the user and refocuses the edit.
    void Complain(const char* text);
};

// The wrong entries of this run, across all formulas and dialogs; starts at 1.
int& WrongPasswordCount();
// Whether a formula's tries are used up in this run.
bool IsFormulaPasswordLocked(const CExpression& formula);

// The check every caller makes before a protected formula is opened, moved,
// deleted or ticked: true when it has no password or the user gave it;
// false when refused, cancelled, or locked for this run (said so at once).
bool AskFormulaPassword(CWnd* parent, CExpression* formula);

// A formula tree's question before a formula goes to the recycle bin
// (remove false) or for good (remove true): the formula's password is asked
// when it has one; for good, the formula then leaves the formula table.
// 2 when refused, else 0. The formula editor's text view answers
// WM_FORMULA_PASSWORD with this; a tree asks it itself while there is no editor.
LRESULT AnswerFormulaPassword(CWnd* parent, const FormulaTreeItem* record, bool remove);
