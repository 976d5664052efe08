/*
 * Starts and ends worker and user-interface threads and runs their message loops. Each OS thread
 * finds its CWinThread through a thread-local pointer, which is cleared before the object may
 * delete itself. A worker enters at WorkerEntry and only calls its routine. A user-interface
 * thread enters at CWinThreadAccess::Entry, which makes the queue, signals the starter, waits for
 * leave to go on, and then runs InitInstance and Run. Run alternates OnIdle with PumpMessage,
 * which offers a message to PreTranslateMessage before dispatching it.
 */
#include "platform/window/WinThread.h"

#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/Sync.h"
#include "platform/base/Time.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/ImageList.h"
#include "platform/window/Wnd.h"
#include "platform/window/detail/OsThread.h"
#include "platform/window/detail/WindowTable.h"

using namespace tidemark::window::detail;

namespace {

// The thread object of this OS thread: the application on the GUI thread, a
// worker's own object on a worker thread.
thread_local CWinThread* t_osThread = nullptr;
// Kept apart from m_msgCur so that AfxGetCurrentMessage also works on a thread that has no thread
// object.
thread_local MSG t_pumped{};
thread_local POINT t_lastMousePos{-1, -1};
thread_local UINT t_lastMouseMessage = 0;

DWORD WorkerEntry(LPVOID parameter)
{
    auto* thread = static_cast<CWinThread*>(parameter);
    t_osThread = thread;
    const UINT code = thread->m_pfnThreadProc(thread->m_pThreadParams);
    // Cleared first, because Delete may free the object and AfxGetThread must not hand out a
    // dangling pointer.
    t_osThread = nullptr;
    thread->Delete();
    return code;
}

// The top-level windows the calling thread still owns.
std::vector<HWND> OwnTopLevelWindows()
{
    std::vector<HWND> tops;
    // The lock covers only the collecting. The handles go back by value, so the caller destroys
    // the windows, and runs their message handlers, without holding it.
    std::lock_guard lock(TableMutex());
    for (HWND top : TopLevelLocked())
        if (WindowRecord* record = Find(top); record && record->queue.load() == CurrentQueueIfAny())
            tops.push_back(top);
    return tops;
}

}  // namespace

// The run of a user-interface thread on a thread of its own (private members of CWinThread).
struct CWinThreadAccess {
    static DWORD Entry(LPVOID parameter)
    {
        auto* thread = static_cast<CWinThread*>(parameter);
        t_osThread = thread;
        // The queue exists before AfxBeginThread returns, so the starter can
        // post to the thread at once; InitInstance waits for ResumeThread.
        CurrentQueue();
        HANDLE go = thread->m_hGo;
        ::SetEvent(thread->m_hStarted);
        ::WaitForSingleObject(go, INFINITE);
        int code = 0;
        BOOL ok = FALSE;
        // A CException thrown by InitInstance counts as a FALSE return, so ExitInstance and the
        // clean-up below still run.
        try {
            ok = thread->InitInstance();
        } catch (CException&) {
            ok = FALSE;
        }
        if (ok) {
            code = thread->Run();
        } else {
            thread->m_msgCur = MSG{nullptr, WM_QUIT, 0, 0, GetTickCount(), {}};
            code = thread->ExitInstance();
        }
        // As when a thread ends, the windows it still owns go with it (here
        // with their messages, so their objects are cleaned up).
        for (HWND hWnd : OwnTopLevelWindows())
            DestroyWindow(hWnd);
        t_osThread = nullptr;
        thread->Delete();
        return static_cast<DWORD>(code);
    }

    // The OS thread is made suspended whatever the flags say, so that handle, id and priority are
    // set before Entry runs, and is then resumed at once. A caller's CREATE_SUSPENDED is met by
    // leaving m_hGo unset: the thread has its queue but waits before InitInstance.
    static BOOL Create(CWinThread* thread, DWORD flags, UINT stackSize, LPSECURITY_ATTRIBUTES attributes)
    {
        thread->m_hStarted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread->m_hGo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        DWORD id = 0;
        HANDLE handle = ::CreateThread(attributes, stackSize, &Entry, thread, CREATE_SUSPENDED, &id);
        if (!handle)
            return FALSE;
        thread->m_hThread = handle;
        thread->m_nThreadID = id;
        ::SetThreadPriority(handle, thread->m_nPriority);
        ::ResumeThread(handle);
        ::WaitForSingleObject(thread->m_hStarted, INFINITE);
        if (!(flags & CREATE_SUSPENDED))
            ::SetEvent(thread->m_hGo);
        else
            thread->m_bSuspended = true;
        return TRUE;
    }
};

namespace tidemark::window::detail {

void SetOsThread(CWinThread* thread) { t_osThread = thread; }
// Clears only a matching entry, since the CWinThread destructor may run on a thread that is
// registered to another object.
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
    // This closes the handle but does not end the thread. Code that waits on m_hThread must keep
    // the object alive, by setting m_bAutoDelete to FALSE, or wait on a duplicate.
    if (m_hThread)
        CloseHandle(m_hThread);
    if (m_hStarted)
        CloseHandle(m_hStarted);
    if (m_hGo)
        CloseHandle(m_hGo);
    ClearOsThread(this);
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    // The handle is kept until destruction, so an object that has started a thread cannot start a
    // second one.
    if (m_hThread)
        return FALSE;
    // Having no routine is what marks a user-interface thread.
    if (!m_pfnThreadProc)
        return CWinThreadAccess::Create(this, dwCreateFlags, nStackSize, lpSecurityAttrs);
    // Made suspended so the object knows its handle and id before the thread runs.
    DWORD id = 0;
    HANDLE handle = ::CreateThread(lpSecurityAttrs, nStackSize, &WorkerEntry, this, CREATE_SUSPENDED, &id);
    if (!handle)
        return FALSE;
    m_hThread = handle;
    m_nThreadID = id;
    ::SetThreadPriority(handle, m_nPriority);
    // Once resumed, a short routine may finish and delete this object, so no member is used after
    // this point.
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        ::ResumeThread(handle);
    return TRUE;
}

// A worker is held by the system's suspend count, which is returned as it was before the call. A
// user-interface thread is held by the m_hGo event instead; 1 means this call released it, 0 that
// it was not held.
DWORD CWinThread::ResumeThread()
{
    if (m_pfnThreadProc)
        return ::ResumeThread(m_hThread);
    // A user-interface thread made suspended waits before InitInstance.
    if (!m_bSuspended)
        return 0;
    m_bSuspended = false;
    ::SetEvent(m_hGo);
    return 1;
}

int CWinThread::GetThreadPriority() { return !m_hThread ? m_nPriority : ::GetThreadPriority(m_hThread); }

BOOL CWinThread::SetThreadPriority(int nPriority)
{
    // Remembered even without a thread, because CreateThread applies it before the new thread
    // first runs.
    m_nPriority = nPriority;
    return !m_hThread ? TRUE : ::SetThreadPriority(m_hThread, nPriority);
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostThreadMessageA(m_nThreadID, message, wParam, lParam);
}

CWnd* CWinThread::GetMainWnd() { return m_pMainWnd; }

BOOL CWinThread::InitInstance() { return FALSE; }

// After Run, m_msgCur holds the WM_QUIT that ended the loop, whose wParam is the code given to
// PostQuitMessage.
int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

// With the base OnIdle an idle spell makes two calls: OnIdle(0) returns TRUE, OnIdle(1) returns
// FALSE, and PumpMessage then blocks until a message comes. A message that IsIdleMessage rejects,
// such as WM_PAINT, leaves idle false, so painting alone does not set off another round.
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
    // Copied before any handler runs, so that handlers can read it through AfxGetCurrentMessage.
    t_pumped = m_msgCur;
    if (!got)
        return FALSE;
    // WM_KICKIDLE is swallowed here, yet IsIdleMessage accepts it, so posting one restarts Run's
    // idle processing and does nothing else.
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
    // Count 0 asks for one more call and count 1 ends the round. An override that returns TRUE for
    // longer gets the temporary objects freed again on each later count.
    return lCount < 1;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg)
{
    // A mouse move to where the mouse already was, a paint and the system
    // timer do not end idle time.
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        // Both message and position must match. WM_MOUSEMOVE at (10, 20) twice gives TRUE, then
        // FALSE; WM_NCMOUSEMOVE at the same point gives TRUE again.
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
    // A result of -1 from WM_CREATE makes the window's creation fail.
    if (pMsg && pMsg->message == WM_CREATE)
        return -1;
    // WM_PAINT keeps coming until the update region is empty, so without this a paint handler that
    // throws would be called again and again.
    if (pMsg && pMsg->message == WM_PAINT)
        ::ValidateRect(pMsg->hwnd, nullptr);
    return 0;
}

// Callers must not touch the object afterwards unless they know m_bAutoDelete is FALSE.
void CWinThread::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

BOOL CWinThread::DispatchThreadMessageEx(MSG* pMsg)
{
    LRESULT result = 0;
    // A posted message has no sender waiting, so the handler's result is dropped.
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
    // The cast below is unchecked and relies on this test.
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
    CWinThread* thread = t_osThread;
    // With bDelete FALSE the object outlives the thread, and whoever holds it must delete it.
    t_osThread = nullptr;
    if (thread && bDelete)
        thread->Delete();
    ExitThread(nExitCode);
}

CWinThread* AfxGetThread() { return t_osThread; }

BOOL AfxPumpMessage()
{
    if (CWinThread* thread = AfxGetThread())
        return thread->PumpMessage();
    // No thread object: the plain loop step.
    const BOOL got = ::GetMessageA(&t_pumped, nullptr, 0, 0);
    if (!got)
        return FALSE;
    if (t_pumped.message != WM_KICKIDLE && !CWnd::WalkPreTranslateTree(nullptr, &t_pumped)) {
        // Dispatched from a copy, because a handler that pumps messages itself overwrites
        // t_pumped.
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
    // Without a thread object repeated mouse moves are not filtered out, so each one counts as
    // ending idle time.
    return pMsg->message != WM_PAINT && pMsg->message != WM_SYSTIMER;
}

void AfxPostQuitMessage(int nExitCode) { ::PostQuitMessage(nExitCode); }
