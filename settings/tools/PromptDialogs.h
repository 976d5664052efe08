#pragma once
// Two small prompts: CDlgAgreement (和约), a text the user agrees to or
// declines, and CDlgClosePrompt (关闭提示), a message that counts its
// seconds down and confirms by itself when they run out, with a
// "下次不再提示。" check box the caller reads afterwards.

#include "platform/base/CString.h"
#include "platform/controls/Static.h"
#include "controls/ChatRichEd.h"
#include "controls/PymBaseDialog.h"

class CDlgAgreement : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 9972;
    static constexpr int kText = 1309;

    explicit CDlgAgreement(CWnd* parent = nullptr);

    // IDOK when the user pressed 同意, else IDCANCEL; an empty title keeps
    // the caption 和约.
    int RunAgreement(const char* title, const char* text);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CString m_title;
    CString m_text;
    CChatRichEd m_view;
};

class CDlgClosePrompt : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10153;
    static constexpr int kMessage = 10315, kDontAsk = 10316;
    static constexpr UINT_PTR kTimer = 1;

    CDlgClosePrompt(const CString& message, int totalMs, CWnd* parent = nullptr);

    int m_dontAskAgain = 0;
    int SecondsLeft() const { return m_secondsLeft; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg void OnDontAsk();
    DECLARE_MESSAGE_MAP()

private:
    void ShowSecondsLeft();

    CStatic m_label;
    CString m_message;
    int m_totalMs;
    int m_timer = -1;
    int m_secondsLeft = 0;
};
