#include "platform/window/WinThread.h"

#include <deque>
#include <map>
#include <mutex>

#include "platform/base/Exception.h"
#include "platform/base/Sync.h"
#include "platform/base/Time.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/ImageList.h"
#include "platform/window/Wnd.h"
#include "platform/window/detail/Hosted.h"
#include "platform/window/detail/WindowTable.h"

using namespace tidemark::window::detail;

namespace {

// The thread object of this OS thread: the application on the GUI thread, a
// worker's own object on a worker thread.
thread_local CWinThread* t_osThread = nullptr;
thread_local MSG t_pumped{};
thread_local POINT t_lastMousePos{-1, -1};
thread_local UINT t_lastMouseMessage = 0;

// User-interface threads run by the thread that started them.
struct HostedEntry {
    CWinThread* thread = nullptr;
    HWND host = nullptr;
    std::deque<MSG> pending;  // thread messages not yet delivered
};

struct HostedThreads {
    std::mutex mutex;
    std::map<DWORD, HostedEntry> byId;
    // Ids of our own, above any system thread id, so PostThreadMessage can tell them apart.
    DWORD nextId = 0x40000000;
};

HostedThreads& Hosted()
{
    static auto* hosted = new HostedThreads;
    return *hosted;
}

UINT StartMessage()
{
    static const UINT message = RegisterWindowMessageA("TidemarkHostedThread Start");
    return message;
}
UINT EndMessage()
{
    static const UINT message = RegisterWindowMessageA("TidemarkHostedThread End");
    return message;
}
UINT ThreadMessage()
{
    static const UINT message = RegisterWindowMessageA("TidemarkHostedThread Message");
    return message;
}

LRESULT HostProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

LPCSTR HostClass()
{
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &HostProc;
        wc.lpszClassName = "TidemarkHostedThread";
        return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    return "TidemarkHostedThread";
}

struct ContextScope {
    CWinThread* saved;
    explicit ContextScope(CWinThread* thread) : saved(HostedContext()) { HostedContext() = thread; }
    ~ContextScope() { HostedContext() = saved; }
};

CWinThread* HostedById(DWORD id)
{
    auto& hosted = Hosted();
    std::lock_guard lock(hosted.mutex);
    auto it = hosted.byId.find(id);
    return it == hosted.byId.end() ? nullptr : it->second.thread;
}

HWND HostOf(CWinThread* thread)
{
    auto& hosted = Hosted();
    std::lock_guard lock(hosted.mutex);
    auto it = hosted.byId.find(thread->m_nThreadID);
    return it == hosted.byId.end() ? nullptr : it->second.host;
}

DWORD WorkerEntry(LPVOID parameter)
{
    auto* thread = static_cast<CWinThread*>(parameter);
    t_osThread = thread;
    const UINT code = thread->m_pfnThreadProc(thread->m_pThreadParams);
    t_osThread = nullptr;
    thread->Delete();
    return code;
}

}  // namespace

// Start and end of hosted threads (private members of CWinThread).
struct CWinThreadAccess {
    static void Start(CWinThread* thread)
    {
        if (thread->m_bStarted || thread->m_bEnded)
            return;
        thread->m_bStarted = true;
        BOOL ok = FALSE;
        {
            ContextScope scope(thread);
            try {
                ok = thread->InitInstance();
            } catch (CException&) {
                ok = FALSE;
            }
        }
        if (!ok)
            End(thread, 0);
    }

    static void End(CWinThread* thread, int exitCode)
    {
        if (thread->m_bEnded)
            return;
        thread->m_bEnded = true;
        {
            ContextScope scope(thread);
            thread->m_msgCur = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, GetTickCount(), {}};
            thread->ExitInstance();
        }
        HWND host = nullptr;
        {
            auto& hosted = Hosted();
            std::lock_guard lock(hosted.mutex);
            auto it = hosted.byId.find(thread->m_nThreadID);
            if (it != hosted.byId.end()) {
                host = it->second.host;
                hosted.byId.erase(it);
            }
        }
        thread->m_hHostWnd = nullptr;
        // As when a thread ends, the windows it still owns go with it.
        for (HWND hWnd : WindowsOfHostedThread(thread))
            if (hWnd != host)
                DestroyWindow(hWnd);
        ForgetHostedThread(thread);
        if (thread->m_hThread)
            SetEvent(thread->m_hThread);
        thread->Delete();
        if (host) {
            SetWindowLongPtrA(host, GWLP_USERDATA, 0);
            DestroyWindow(host);
        }
    }

    static void Deliver(CWinThread* thread, MSG msg)
    {
        ContextScope scope(thread);
        thread->m_msgCur = msg;
        thread->PreTranslateMessage(&msg);  // a thread message goes to the thread's message map
    }

    static BOOL CreateHosted(CWinThread* thread, DWORD flags)
    {
        HWND host = CreateWindowExA(0, HostClass(), "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        if (!host)
            return FALSE;
        thread->m_bHosted = true;
        thread->m_hThread = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        {
            auto& hosted = Hosted();
            std::lock_guard lock(hosted.mutex);
            thread->m_nThreadID = hosted.nextId++;
            hosted.byId[thread->m_nThreadID] = HostedEntry{thread, host, {}};
        }
        thread->m_hHostWnd = host;
        SetWindowLongPtrA(host, GWLP_USERDATA, static_cast<LONG_PTR>(thread->m_nThreadID));
        if (!(flags & CREATE_SUSPENDED))
            PostMessageA(host, StartMessage(), 0, 0);
        return TRUE;
    }

    static void Forget(CWinThread* thread)
    {
        HWND host = nullptr;
        {
            auto& hosted = Hosted();
            std::lock_guard lock(hosted.mutex);
            auto it = hosted.byId.find(thread->m_nThreadID);
            if (it != hosted.byId.end() && it->second.thread == thread) {
                host = it->second.host;
                hosted.byId.erase(it);
            }
        }
        if (host && IsWindow(host)) {
            SetWindowLongPtrA(host, GWLP_USERDATA, 0);
            DestroyWindow(host);
        }
    }

    static bool Started(CWinThread* thread) { return thread->m_bStarted; }
};

namespace {

LRESULT HostProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto id = static_cast<DWORD>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    CWinThread* thread = id ? HostedById(id) : nullptr;
    if (!thread)
        return DefWindowProcA(hWnd, message, wParam, lParam);
    if (message == StartMessage()) {
        CWinThreadAccess::Start(thread);
        return 0;
    }
    if (message == EndMessage()) {
        CWinThreadAccess::End(thread, static_cast<int>(wParam));
        return 0;
    }
    if (message == ThreadMessage()) {
        MSG msg{};
        {
            auto& hosted = Hosted();
            std::lock_guard lock(hosted.mutex);
            auto it = hosted.byId.find(id);
            if (it == hosted.byId.end() || it->second.pending.empty())
                return 0;
            msg = it->second.pending.front();
            it->second.pending.pop_front();
        }
        CWinThreadAccess::Deliver(thread, msg);
        return 0;
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

}  // namespace

namespace tidemark::window::detail {

int PostToHostedThread(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND host = nullptr;
    {
        auto& hosted = Hosted();
        std::lock_guard lock(hosted.mutex);
        auto it = hosted.byId.find(threadId);
        if (it == hosted.byId.end())
            return -1;
        it->second.pending.push_back(MSG{nullptr, message, wParam, lParam, GetTickCount(), {}});
        host = it->second.host;
    }
    return PostMessageA(host, ThreadMessage(), 0, 0);
}

bool QuitHostedThread(int exitCode)
{
    CWinThread* thread = HostedContext();
    if (!thread || !thread->IsHostedThread())
        return false;
    if (HWND host = HostOf(thread))
        PostMessageA(host, EndMessage(), static_cast<WPARAM>(exitCode), 0);
    return true;
}

void SetOsThread(CWinThread* thread) { t_osThread = thread; }
void ClearOsThread(CWinThread* thread)
{
    if (t_osThread == thread)
        t_osThread = nullptr;
}

}  // namespace tidemark::window::detail

// ---------------------------------------------------------------------------
// CWinThread

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pThreadParams(pParam), m_pfnThreadProc(pfnThreadProc)
{
}

CWinThread::~CWinThread()
{
    if (m_bHosted) {
        CWinThreadAccess::Forget(this);
        ForgetHostedThread(this);
    }
    if (m_hThread)
        CloseHandle(m_hThread);
    ClearOsThread(this);
    if (HostedContext() == this)
        HostedContext() = nullptr;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (m_hThread)
        return FALSE;
    if (!m_pfnThreadProc)
        return CWinThreadAccess::CreateHosted(this, dwCreateFlags);
    // Made suspended so the object knows its handle and id before the thread runs.
    DWORD id = 0;
    HANDLE handle = ::CreateThread(lpSecurityAttrs, nStackSize, &WorkerEntry, this, CREATE_SUSPENDED, &id);
    if (!handle)
        return FALSE;
    m_hThread = handle;
    m_nThreadID = id;
    ::SetThreadPriority(handle, m_nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        ::ResumeThread(handle);
    return TRUE;
}

DWORD CWinThread::ResumeThread()
{
    if (!m_bHosted)
        return ::ResumeThread(m_hThread);
    if (CWinThreadAccess::Started(this) || m_bEnded)
        return 0;
    if (HWND host = HostOf(this))
        PostMessageA(host, StartMessage(), 0, 0);
    return 1;
}

int CWinThread::GetThreadPriority() { return m_bHosted || !m_hThread ? m_nPriority : ::GetThreadPriority(m_hThread); }

BOOL CWinThread::SetThreadPriority(int nPriority)
{
    m_nPriority = nPriority;
    return m_bHosted || !m_hThread ? TRUE : ::SetThreadPriority(m_hThread, nPriority);
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostThreadMessageA(m_nThreadID, message, wParam, lParam);
}

CWnd* CWinThread::GetMainWnd() { return m_pMainWnd; }

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

int CWinThread::Run()
{
    bool idle = true;
    LONG idleCount = 0;
    for (;;) {
        while (idle && !::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE))
            if (!OnIdle(idleCount++))
                idle = false;
        do {
            if (!PumpMessage())
                return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                idle = true;
                idleCount = 0;
            }
        } while (::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg->hwnd && DispatchThreadMessageEx(pMsg))
        return TRUE;
    CWnd* mainWnd = GetMainWnd();
    const HWND stop = mainWnd ? mainWnd->GetSafeHwnd() : nullptr;
    if (CWnd::WalkPreTranslateTree(stop, pMsg))
        return TRUE;
    // A window outside the main window's tree (a modeless dialog) still
    // gets the main window's keyboard handling.
    if (stop && pMsg->hwnd) {
        CWnd* wnd = CWnd::FromHandle(pMsg->hwnd);
        if (wnd && wnd->GetTopLevelParent() != mainWnd)
            return mainWnd->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

BOOL CWinThread::PumpMessage()
{
    const BOOL got = ::GetMessageA(&m_msgCur, nullptr, 0, 0);
    t_pumped = m_msgCur;
    if (!got)
        return FALSE;
    if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::OnIdle(LONG lCount)
{
    if (lCount <= 0) {
        // Command state of the main window and its descendants.
        CWnd* mainWnd = GetMainWnd();
        if (mainWnd && mainWnd->m_hWnd && mainWnd->IsWindowVisible()) {
            AfxCallWndProc(mainWnd, mainWnd->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
            mainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
    } else {
        // Temporary objects made by FromHandle live until here.
        CWnd::DeleteTempMap();
        CDC::DeleteTempMap();
        CGdiObject::DeleteTempMap();
        CImageList::DeleteTempMap();
    }
    return lCount < 1;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg)
{
    // A mouse move to where the mouse already was, a paint and the system
    // timer do not end idle time.
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        if (pMsg->message == t_lastMouseMessage && pMsg->pt.x == t_lastMousePos.x && pMsg->pt.y == t_lastMousePos.y)
            return FALSE;
        t_lastMousePos = pMsg->pt;
        t_lastMouseMessage = pMsg->message;
        return TRUE;
    }
    return pMsg->message != WM_PAINT && pMsg->message != WM_SYSTIMER;
}

LRESULT CWinThread::ProcessWndProcException(CException*, const MSG* pMsg)
{
    if (pMsg && pMsg->message == WM_CREATE)
        return -1;
    if (pMsg && pMsg->message == WM_PAINT)
        ::ValidateRect(pMsg->hwnd, nullptr);
    return 0;
}

void CWinThread::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

BOOL CWinThread::DispatchThreadMessageEx(MSG* pMsg)
{
    LRESULT result = 0;
    return DispatchMapMessage(pMsg->message, pMsg->wParam, pMsg->lParam, &result);
}

// ---------------------------------------------------------------------------
// Free functions

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (!pfnThreadProc)
        return nullptr;
    auto* thread = new CWinThread(pfnThreadProc, pParam);  // deletes itself when the thread ends
    thread->SetThreadPriority(nPriority);
    if (!thread->CreateThread(dwCreateFlags, nStackSize, lpSecurityAttrs)) {
        delete thread;
        return nullptr;
    }
    return thread;
}

CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (!pThreadClass || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread)))
        return nullptr;
    auto* thread = static_cast<CWinThread*>(pThreadClass->CreateObject());
    if (!thread)
        return nullptr;
    thread->SetThreadPriority(nPriority);
    if (!thread->CreateThread(dwCreateFlags, nStackSize, lpSecurityAttrs)) {
        thread->Delete();
        return nullptr;
    }
    return thread;
}

void AfxEndThread(UINT nExitCode, BOOL bDelete)
{
    if (CWinThread* hosted = HostedContext(); hosted && hosted->IsHostedThread()) {
        if (!bDelete)
            hosted->m_bAutoDelete = FALSE;
        QuitHostedThread(static_cast<int>(nExitCode));
        return;
    }
    CWinThread* thread = t_osThread;
    t_osThread = nullptr;
    if (thread && bDelete)
        thread->Delete();
    ExitThread(nExitCode);
}

CWinThread* AfxGetThread()
{
    CWinThread* hosted = HostedContext();
    return hosted ? hosted : t_osThread;
}

BOOL AfxPumpMessage()
{
    if (CWinThread* thread = AfxGetThread())
        return thread->PumpMessage();
    // No thread object: the plain loop step.
    const BOOL got = ::GetMessageA(&t_pumped, nullptr, 0, 0);
    if (!got)
        return FALSE;
    if (t_pumped.message != WM_KICKIDLE && !CWnd::WalkPreTranslateTree(nullptr, &t_pumped)) {
        MSG msg = t_pumped;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return TRUE;
}

MSG* AfxGetCurrentMessage() { return &t_pumped; }

BOOL AfxIsIdleMessage(MSG* pMsg)
{
    if (CWinThread* thread = AfxGetThread())
        return thread->IsIdleMessage(pMsg);
    return pMsg->message != WM_PAINT && pMsg->message != WM_SYSTIMER;
}

void AfxPostQuitMessage(int nExitCode) { ::PostQuitMessage(nExitCode); }
