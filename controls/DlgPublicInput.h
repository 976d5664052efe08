#pragma once
// The shared one-line text inputs: CDlgPublicInput asks for a text under a
// title and a prompt of the caller's and refuses an empty text, a name the
// caller already has and (on request) anything but digits; CDlgInputName
// asks for a name without checks. InputTextDialog is the one-call form the
// program's naming commands use.

#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "controls/PymBaseDialog.h"

class CDlgPublicInput : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10096;
    static constexpr int IDC_PROMPT = 10245;
    static constexpr int IDC_TEXT = 10246;
    // Only the digits 0-9 are accepted.
    static constexpr int kDigitsOnly = 0x2000;

    explicit CDlgPublicInput(CWnd* parent = nullptr);

    // Runs the dialog with the values given (NULL keeps the resource's);
    // IDOK or IDCANCEL. After IDOK m_strText holds the text.
    int Run(const char* title, const char* prompt, const char* defaultText, CStringArray* names, int flags);

    CString m_strTitle;
    CString m_strPrompt;
    int m_nFlags = 0;
    CString m_strText;
    CStringArray* m_pNames = nullptr;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void Refuse(const char* text);
};

class CDlgInputName : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10310;
    static constexpr int IDC_NAME = 10036;

    explicit CDlgInputName(CWnd* parent = nullptr);

    CString m_strName;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

// Asks for a text with CDlgPublicInput; the text, empty after a cancel.
CString InputTextDialog(CString* out, const char* title, const char* prompt, const char* defaultText,
                        CStringArray* names, int flags);
