#pragma once
// CWinThread and AfxBeginThread.
//
// Worker threads (AfxBeginThread with a routine) and user-interface threads
// (AfxBeginThread with a run-time class) are threads of their own. A
// user-interface thread has its own message queue by the time AfxBeginThread
// returns (PostThreadMessage works at once); InitInstance runs on the thread
// (after ResumeThread when made suspended), then Run's message loop; its
// windows show on screen and take input like the GUI thread's (the display
// shows them from the GUI thread, see Display.h). The thread ends when its
// main window is destroyed, when PostQuitMessage is called on it, or with
// AfxEndThread; ExitInstance runs (also after a failed InitInstance), the
// top-level windows it still owns are destroyed, the thread handle becomes
// signalled and an auto-deleting thread object is deleted.

#include "platform/base/Thread.h"
#include "platform/window/CmdTarget.h"
#include "platform/window/WinUser.h"

class CWnd;
class CException;

using AFX_THREADPROC = UINT (*)(LPVOID);

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    ~CWinThread() override;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    BOOL m_bAutoDelete = TRUE;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    MSG m_msgCur{};
    LPVOID m_pThreadParams = nullptr;
    AFX_THREADPROC m_pfnThreadProc = nullptr;

    operator HANDLE() const { return m_hThread; }

    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
    DWORD ResumeThread();
    int GetThreadPriority();
    BOOL SetThreadPriority(int nPriority);
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
    virtual CWnd* GetMainWnd();

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The message loop: idle processing while no message waits, then
    // messages until WM_QUIT; returns ExitInstance's result.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL PumpMessage();
    // Idle processing: count 0 updates the command state of the main
    // window's tree, count 1 frees temporary objects; FALSE when done.
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL IsIdleMessage(MSG* pMsg);
    // A class-library exception escaped a message handler: the message's result.
    virtual LRESULT ProcessWndProcException(CException* e, const MSG* pMsg);
    // Deletes the object when it deletes itself (m_bAutoDelete).
    virtual void Delete();

    // Thread messages (posted with no window) through the thread's message map.
    BOOL DispatchThreadMessageEx(MSG* pMsg);

private:
    friend struct CWinThreadAccess;
    int m_nPriority = THREAD_PRIORITY_NORMAL;
    // A user-interface thread's start: it made its queue; it may run InitInstance.
    HANDLE m_hStarted = nullptr;
    HANDLE m_hGo = nullptr;
    bool m_bSuspended = false;
};

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// Ends the calling thread at once (its stack is unwound).
void AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);

// The thread object of the calling thread (the application on the GUI
// thread), or null for a thread the class library did not start.
CWinThread* AfxGetThread();
// GetMessage, PreTranslateMessage, TranslateMessage and DispatchMessage of
// one message for the current thread; FALSE on WM_QUIT.
BOOL AfxPumpMessage();
// The message the calling thread's last AfxPumpMessage (or PumpMessage) retrieved.
MSG* AfxGetCurrentMessage();
BOOL AfxIsIdleMessage(MSG* pMsg);
void AfxPostQuitMessage(int nExitCode);
