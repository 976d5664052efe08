/*
 * Runs a modeless progress window whose stop action depends on the kind of work being watched. The
 * worker calls Progress repeatedly; text goes to the status line at once and to a pending buffer,
 * which FlushLog moves into the log edit by timer, on a read or paint, or when the details are
 * toggled. Stop acts on m_nKind and ends in hiding the window or in Close, whose OnDestroy sets
 * m_bClosed. The busy flag and the batch stopper are process-wide, shared by all instances.
 */
#include "controls/DlgWaitProgress.h"

#include <algorithm>
#include <utility>

#include "platform/controls/MessageBox.h"
#include "platform/frame/MDIFrameWnd.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"

namespace {

constexpr UINT kReconnectCommand = 30256;
constexpr UINT_PTR kLogTimer = 0x4C47;
constexpr std::chrono::milliseconds kLogFrame{16};
constexpr uint16_t kQuoteAnswer = 0x0201;

// The function-local static is built on first use, so a stopper can be installed before any window
// exists.
std::function<void()>& BatchCalcStopper()
{
    static std::function<void()> stopper;
    return stopper;
}

void StopBatchCalc()
{
    // An empty std::function tests false, so with no stopper installed nothing is called; calling
    // an empty one would throw.
    if (const std::function<void()>& stopper = BatchCalcStopper())
        stopper();
}

// The connection the window watched is given up: the active page frame
// connects again.
void ReconnectActivePageFrame()
{
    // The cast gives null when the main window is no MDI frame, and then no command is sent.
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CWnd* active = main ? main->MDIGetActive() : nullptr;
    if (active && ::IsWindow(active->m_hWnd))
        active->SendMessage(WM_COMMAND, kReconnectCommand, 0);
}

HWND MainWindowOfThread()
{
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgWaitProgress, CPymBaseDialog)
    ON_BN_CLICKED(IDC_DETAILS, OnDetails)
    ON_WM_DESTROY()
    ON_WM_TIMER()
END_MESSAGE_MAP()

int& CDlgWaitProgress::BusyFlag()
{
    static int busy = 0;
    return busy;
}

void CDlgWaitProgress::SetBatchCalcStopper(std::function<void()> stopper)
{
    BatchCalcStopper() = std::move(stopper);
}

CDlgWaitProgress::CDlgWaitProgress(int, CDlgWaitProgress** instance, CWnd* parent, char showDetails)
    : CPymBaseDialog(IDD, parent), m_bShowDetails(showDetails != 0)
{
    SetOwnerLink(instance);
    Create(IDD, parent);
}

CDlgWaitProgress::~CDlgWaitProgress()
{
    BusyFlag() = 0;
}

BOOL CDlgWaitProgress::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_progress.SubclassDlgItem(IDC_PROGRESS, this);
    // The owner is set before subclassing, because from then on the edit's messages pass through
    // WindowProc, which needs it to flush.
    m_log.m_owner = this;
    m_log.SubclassDlgItem(IDC_LOG, this);
    CWnd* details = GetDlgItem(IDC_DETAILS);
    if (details)
        details->ShowWindow(m_bShowDetails ? SW_SHOW : SW_HIDE);
    SetDlgItemText(IDCANCEL, "关闭");
    // The log waits below the window's edge until asked for.
    if (details) {
        CRect button;
        details->GetWindowRect(&button);
        CRect window;
        GetWindowRect(&window);
        // The height is counted from the window's top to 10 pixels under the details button: with
        // the top at 100 and the button's bottom at 250 it becomes 160.
        SetWindowPos(nullptr, 0, 0, window.Width(), button.bottom + 10 - window.top, SWP_NOMOVE | SWP_NOZORDER);
    }
    return TRUE;
}

int CDlgWaitProgress::Progress(unsigned done, unsigned total, int finished, const CString& text)
{
    if (!text.IsEmpty())
        AddText(text);
    // A finished report wins over the counts and empties the bar. A total of 0 leaves the bar
    // where it is and avoids dividing by zero; 50 of 200 gives 0.25.
    if (finished)
        SetPos(0.0f);
    else if (total > 0)
        SetPos(static_cast<float>(done) / static_cast<float>(total));
    return m_bClosed ? 0 : 1;
}

void CDlgWaitProgress::SetPos(float value)
{
    if (m_progress.m_hWnd && ::IsWindow(m_progress.m_hWnd))
        m_progress.SetPos(value);
}

void CDlgWaitProgress::AddText(const CString& text)
{
    if (!m_hWnd || !::IsWindow(m_hWnd))
        return;
    SetDlgItemText(IDC_STATUS, text);
    if (!GetDlgItem(IDC_LOG))
        return;
    m_pendingLog += "\r\n";
    m_pendingLog += text;
    // Below the window's edge nobody sees it: it takes the lines when it is
    // shown or read.
    if (!LogShown())
        return;
    const auto since = std::chrono::steady_clock::now() - m_lastLogFlush;
    // With a timer pending the line just joins the buffer, and the timer's flush writes it
    // together with the others.
    if (since >= kLogFrame && !m_logTimer) {
        FlushLog();
        return;
    }
    if (!m_logTimer) {
        // Waits only for the rest of the frame: 5 ms after the last flush the timer gets 11 ms.
        // The minimum of 1 covers a remainder that truncates to 0.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kLogFrame - since).count();
        m_logTimer = SetTimer(kLogTimer, static_cast<UINT>(std::max<long long>(1, wait)), nullptr) != 0;
        // Without a timer nothing would bring these lines out later, so they are written now.
        if (!m_logTimer)
            FlushLog();
    }
}

bool CDlgWaitProgress::LogShown()
{
    CWnd* log = GetDlgItem(IDC_LOG);
    if (!log)
        return false;
    // Both rectangles are in screen coordinates, so they compare correctly wherever the window
    // stands.
    CRect logRect;
    log->GetWindowRect(&logRect);
    CRect window;
    GetWindowRect(&window);
    // As the details button tells it: the log is shown when the window
    // reaches below it.
    return logRect.bottom <= window.bottom;
}

void CDlgWaitProgress::FlushLog()
{
    CWnd* log = GetDlgItem(IDC_LOG);
    if (m_flushing || m_pendingLog.IsEmpty() || !log)
        return;
    // Reading and writing the edit's text sends it messages that WindowProc answers by calling
    // FlushLog again; the flag makes those nested calls return at once.
    m_flushing = true;
    m_lastLogFlush = std::chrono::steady_clock::now();
    CString all;
    log->GetWindowText(all);
    all += m_pendingLog;
    m_pendingLog.Empty();
    log->SetWindowText(all);
    // Scrolling down by the full line count reaches the end from any position, as the edit stops
    // at its last line.
    log->SendMessage(EM_LINESCROLL, 0, log->SendMessage(EM_GETLINECOUNT, 0, 0));
    m_flushing = false;
}

void CDlgWaitProgress::OnTimer(UINT_PTR id)
{
    if (id != kLogTimer) {
        CPymBaseDialog::OnTimer(id);
        return;
    }
    // Windows timers repeat, so this one is killed after its first tick. Clearing m_logTimer lets
    // the next AddText start another.
    KillTimer(kLogTimer);
    m_logTimer = false;
    FlushLog();
}

LRESULT CDlgWaitProgress::CLogEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case EM_GETLINECOUNT:
    case EM_GETLINE:
    case EM_LINEINDEX:
    case EM_LINELENGTH:
    case WM_PAINT:
        if (m_owner)
            m_owner->FlushLog();
        break;
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CDlgWaitProgress::ShowStopButton(int show)
{
    // Stop tests this flag too, so hiding the button also disables Esc, which arrives through
    // OnCancel.
    m_bStopEnabled = show;
    if (CWnd* stop = GetDlgItem(IDCANCEL))
        stop->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

bool CDlgWaitProgress::IsWaitingForQuotes(const void* packet) const
{
    if (!m_bWaitQuotes || !packet)
        return false;
    // The type is the first two bytes, low byte first: 0x01, 0x02 reads as 0x0201. The packet must
    // hold at least two bytes.
    const auto* bytes = static_cast<const uint8_t*>(packet);
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)) == kQuoteAnswer;
}

void CDlgWaitProgress::OnCancel()
{
    Stop();
}

void CDlgWaitProgress::Stop()
{
    if (!m_bStopEnabled)
        return;
    switch (m_nKind) {
    case kStopAtOnce:
        StopBatchCalc();
        Close();
        return;
    case kAskBusy:
        if (BusyFlag()) {
            // No is the default button, so pressing Enter by habit keeps the work running.
            if (::MessageBoxA(MainWindowOfThread(), "当前正在处理，是否终止？", "提示：",
                              MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES)
                return;
            BusyFlag() = 0;
        }
        Close();
        return;
    case kJustClose:
        Close();
        return;
    case kIncomplete:
        // When m_bNoStopConfirm is set the question is skipped and the calculation stops directly.
        if (!m_bNoStopConfirm &&
            ::MessageBoxA(m_hWnd, "这将导致计算结果不完整甚至错误!\n确实要停止吗?", "提示", MB_YESNO | MB_ICONWARNING) !=
                IDYES)
            return;
        StopBatchCalc();
        Close();
        return;
    case kReusable:
        ShowWindow(SW_HIDE);
        return;
    default:
        // Connections and transfers: the window goes (and this object with
        // it), then the frame connects again.
        Close();
        ReconnectActivePageFrame();
        return;
    }
}

void CDlgWaitProgress::Close()
{
    if (m_hWnd)
        DestroyWindow();
}

void CDlgWaitProgress::OnDetails()
{
    CWnd* log = GetDlgItem(IDC_LOG);
    if (!log)
        return;
    CRect logRect;
    log->GetWindowRect(&logRect);
    CRect window;
    GetWindowRect(&window);
    // Toggles the log: a window ending above the log's bottom grows to 5 pixels below it,
    // otherwise it shrinks to 5 pixels above the log's top.
    const int bottom = window.bottom < logRect.bottom ? logRect.bottom + 5 : logRect.top - 5;
    SetWindowPos(nullptr, 0, 0, window.Width(), bottom - window.top, SWP_NOMOVE | SWP_NOZORDER);
    FlushLog();
}

void CDlgWaitProgress::OnDestroy()
{
    m_bClosed = 1;
    // The handle is still valid here, so a pending timer can be killed; exchange clears the flag
    // in the same step.
    if (std::exchange(m_logTimer, false))
        KillTimer(kLogTimer);
    if (m_nKind == kAskBusy && BusyFlag())
        BusyFlag() = 0;
    CPymBaseDialog::OnDestroy();
}

void CenterWindowOnScreen(CWnd* window)
{
    if (!window || !window->m_hWnd)
        return;
    CRect rect;
    window->GetWindowRect(&rect);
    // Half the screen less half the window: 1920 wide with a 400 wide window gives a left edge of
    // 960 - 200 = 760.
    const int left = ::GetSystemMetrics(SM_CXFULLSCREEN) / 2 - rect.Width() / 2;
    const int top = ::GetSystemMetrics(SM_CYFULLSCREEN) / 2 - rect.Height() / 2;
    window->SetWindowPos(nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
