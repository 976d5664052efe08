/*
 * Runs two prompts on the shared dialog base. The agreement stores its texts before DoModal,
 * because the control that shows them exists only once OnInitDialog runs. The closing prompt lives
 * on a one-second timer: a tick lowers the count, rewrites the message and, at zero, stops the
 * timer and confirms through OnOK.
 */
#include "settings/tools/PromptDialogs.h"

#include <algorithm>

#include "platform/controls/DataExchange.h"
#include "platform/controls/RichEdit.h"

CDlgAgreement::CDlgAgreement(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

void CDlgAgreement::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kText, m_view);
}

int CDlgAgreement::RunAgreement(const char* title, const char* text)
{
    if (title)
        m_title = title;
    if (text)
        m_text = text;
    return static_cast<int>(DoModal());
}

BOOL CDlgAgreement::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    if (!m_title.IsEmpty())
        SetWindowText(m_title);
    m_view.SendMessage(EM_SETWORDWRAPMODE, WBF_WORDBREAK, 0);
    m_view.SetFocus();
    m_view.SetWindowText(m_text);
    return FALSE;  // the focus is set
}

BEGIN_MESSAGE_MAP(CDlgClosePrompt, CPymBaseDialog)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_BN_CLICKED(kDontAsk, OnDontAsk)
END_MESSAGE_MAP()

CDlgClosePrompt::CDlgClosePrompt(const CString& message, int totalMs, CWnd* parent)
    : CPymBaseDialog(IDD, parent), m_message(message), m_totalMs(totalMs)
{
}

void CDlgClosePrompt::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kMessage, m_label);
}

BOOL CDlgClosePrompt::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // Under a second still counts one: the prompt confirms by itself after it.
    m_secondsLeft = m_totalMs > 0 ? std::max(1, m_totalMs / 1000) : 0;
    ShowSecondsLeft();
    // A total of zero or less starts no timer, so the prompt waits for the user.
    if (m_secondsLeft > 0)
        m_timer = static_cast<int>(SetTimer(kTimer, 1000, nullptr));
    return TRUE;
}

void CDlgClosePrompt::ShowSecondsLeft()
{
    CString text;
    text.Format("%s等待时间: %i 秒", m_message.GetString(), m_secondsLeft);
    m_label.SetWindowText(text);
}

void CDlgClosePrompt::OnTimer(UINT_PTR id)
{
    // A tick still queued when the timer was killed finds m_timer at -1 and cannot count or
    // confirm again.
    if (id != kTimer || m_timer < 0) {
        CPymBaseDialog::OnTimer(id);
        return;
    }
    // With 3500 ms the count starts at 3, shows 2, 1 and 0, and confirms on the third tick.
    --m_secondsLeft;
    if (m_secondsLeft >= 0)
        ShowSecondsLeft();
    if (m_secondsLeft <= 0) {
        KillTimer(kTimer);
        m_timer = -1;
        OnOK();
    }
}

void CDlgClosePrompt::OnDontAsk() { m_dontAskAgain = !m_dontAskAgain; }

void CDlgClosePrompt::OnDestroy()
{
    // The user may close the prompt early; after a full countdown m_timer is already -1.
    if (m_timer >= 0) {
        KillTimer(kTimer);
        m_timer = -1;
    }
    CPymBaseDialog::OnDestroy();
}
