/*
 * Runs the one-line text inputs. Run copies the caller's values into members and opens the dialog,
 * OnInitDialog puts them into the controls, and OnOK checks the text, keeping the dialog open
 * through Refuse until it passes. The list of names is only pointed to, so it must outlive the
 * call.
 */
#include "controls/DlgPublicInput.h"

#include <algorithm>

#include "platform/controls/DataExchange.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/Edit.h"

CDlgPublicInput::CDlgPublicInput(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

int CDlgPublicInput::Run(const char* title, const char* prompt, const char* defaultText, CStringArray* names,
                         int flags)
{
    if (title)
        m_strTitle = title;
    if (prompt)
        m_strPrompt = prompt;
    if (defaultText)
        m_strText = defaultText;
    m_pNames = names;
    m_nFlags = flags;
    return static_cast<int>(DoModal());
}

BOOL CDlgPublicInput::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    if (!m_strTitle.IsEmpty())
        SetWindowText(m_strTitle);
    if (!m_strPrompt.IsEmpty())
        SetDlgItemText(IDC_PROMPT, m_strPrompt);
    SetDlgItemText(IDC_TEXT, m_strText);
    if (CWnd* edit = GetDlgItem(IDC_TEXT)) {
        edit->SetFocus();
        edit->SendMessage(EM_SETSEL, 0, -1);
        edit->SendMessage(EM_SCROLLCARET, 0, 0);
    }
    // FALSE keeps the focus just set; TRUE would let the dialog manager move it.
    return FALSE;
}

void CDlgPublicInput::Refuse(const char* text)
{
    ::MessageBoxA(m_hWnd, text, "错误", MB_ICONINFORMATION);
    if (CWnd* edit = GetDlgItem(IDC_TEXT)) {
        edit->SetFocus();
        edit->SendMessage(EM_SETSEL, 0, -1);
    }
}

void CDlgPublicInput::OnOK()
{
    GetDlgItemText(IDC_TEXT, m_strText);
    const char* text = m_strText.GetString();
    // An empty text passes this test, as there is no character to fail it, and is refused by the
    // next check with its own message.
    if ((m_nFlags & kDigitsOnly) &&
        !std::all_of(text, text + m_strText.GetLength(), [](char c) { return c >= '0' && c <= '9'; })) {
        Refuse("请输入数字");
        return;
    }
    if (m_strText.IsEmpty()) {
        Refuse("不允许空字符串");
        return;
    }
    if (m_pNames) {
        for (INT_PTR i = 0; i < m_pNames->GetSize(); ++i) {
            if (m_pNames->GetAt(i) == m_strText) {
                Refuse("该命名已经存在，请重新输入");
                return;
            }
        }
    }
    // The text has already been read from the control, so the dialog closes without the base
    // class's OnOK.
    EndDialog(IDOK);
}

CDlgInputName::CDlgInputName(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

void CDlgInputName::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_NAME, m_strName);
}

CString InputTextDialog(CString* out, const char* title, const char* prompt, const char* defaultText,
                        CStringArray* names, int flags)
{
    CDlgPublicInput dialog;
    CString text;
    // Copied only after IDOK, since after a cancel the member may still hold the default or a
    // refused text.
    if (dialog.Run(title, prompt, defaultText, names, flags) == IDOK)
        text = dialog.m_strText;
    if (out)
        *out = text;
    return text;
}
