#include "shell/OpenPromptThread.h"

#include <mutex>

#include "core/RunLog.h"
#include "platform/base/Sync.h"
#include "shell/DlgPrompt.h"

namespace {

// Shared by the GUI thread and the prompt thread; the lock is never held
// across a message sent to the other thread, so neither can wait on the other.
std::mutex g_lock;
CString g_promptText;                       // waiting to be shown
COpenPromptThread* g_promptThread = nullptr;  // the one prompt thread
HWND g_promptHwnd = nullptr;                // its window once made
bool g_hideWanted = false;                  // hidden before its window was shown

// The pause before the first show: short waits never flash a prompt.
constexpr DWORD kFirstShowDelayMs = 1000;

}  // namespace

IMPLEMENT_DYNCREATE(COpenPromptThread, CWinThread)

COpenPromptThread::~COpenPromptThread()
{
    std::lock_guard guard(g_lock);
    if (g_promptThread == this) {
        g_promptThread = nullptr;
        g_promptHwnd = nullptr;
    }
}

BOOL COpenPromptThread::InitInstance()
{
    CString text;
    {
        std::lock_guard guard(g_lock);
        text = g_promptText;
        g_promptText.Empty();
    }
    auto* prompt = new CDlgPrompt(text, &promptWindow);
    if (!prompt->CreatePrompt()) {
        delete prompt;
        return FALSE;
    }
    prompt->CenterWindow();
    // The window is published only after the pause: a text given meanwhile
    // waits in the shared text instead of a message this thread cannot
    // answer yet, so the caller never waits out the pause.
    ::Sleep(kFirstShowDelayMs);
    m_pMainWnd = prompt;
    {
        std::lock_guard guard(g_lock);
        g_promptHwnd = prompt->GetSafeHwnd();
        if (!g_promptText.IsEmpty()) {
            prompt->SetPromptText(g_promptText);
            g_promptText.Empty();
        }
        // The wait it was made for may already be over.
        if (g_hideWanted)
            return TRUE;
    }
    prompt->ShowPrompt(SW_SHOW);
    return TRUE;
}

void ShowPromptText(const CString& text)
{
    if (text.IsEmpty()) {
        HidePrompt();
        return;
    }
    std::unique_lock guard(g_lock);
    g_hideWanted = false;
    g_promptText = text;
    if (!g_promptThread) {
        // Held while starting: AfxBeginThread waits only for the new thread's
        // queue, and a thread that fails at once must find itself stored
        // before its destructor clears it.
        CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(COpenPromptThread), THREAD_PRIORITY_HIGHEST, 0, 0, nullptr);
        g_promptThread = static_cast<COpenPromptThread*>(thread);  // null when the start failed: the next call retries
        return;
    }
    const HWND hwnd = g_promptHwnd;
    if (!hwnd)
        return;  // the window is being made: the thread picks the text up
    const CString copy = g_promptText;
    g_promptText.Empty();
    guard.unlock();
    CDlgPrompt::SetPromptTextOf(hwnd, copy);
    if (!::IsWindowVisible(hwnd))
        CDlgPrompt::ShowPromptOf(hwnd, SW_SHOW);
}

void HidePrompt()
{
    HWND hwnd = nullptr;
    {
        std::lock_guard guard(g_lock);
        g_hideWanted = true;
        g_promptText.Empty();
        hwnd = g_promptHwnd;
    }
    if (hwnd)
        CDlgPrompt::ShowPromptOf(hwnd, SW_HIDE);
}

HWND PromptWindow()
{
    std::lock_guard guard(g_lock);
    return g_promptHwnd;
}

void EndPromptThread()
{
    HANDLE handle = nullptr;
    {
        std::lock_guard guard(g_lock);
        if (!g_promptThread)
            return;
        ::DuplicateHandle(::GetCurrentProcess(), g_promptThread->m_hThread, ::GetCurrentProcess(), &handle, 0, FALSE,
                          DUPLICATE_SAME_ACCESS);
        g_promptThread->PostThreadMessage(WM_QUIT, 0, 0);
    }
    if (handle) {
        // Bounded: the program's exit never hangs on the prompt.
        if (::WaitForSingleObject(handle, 10000) != WAIT_OBJECT_0)
            WriteRunLog("提示窗口线程未能在退出时结束");
        ::CloseHandle(handle);
    }
}
