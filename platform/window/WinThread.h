#pragma once
// CWinThread and AfxBeginThread.
//
// Worker threads (AfxBeginThread with a routine) are real threads. A
// user-interface thread (AfxBeginThread with a run-time class) runs on the
// thread that starts it, which in the program is the GUI thread: all visible
// windows live there. It keeps the class library's start and end protocol:
// AfxBeginThread returns before InitInstance runs; InitInstance then runs
// from the starter's message loop; the windows it creates belong to it (while
// their messages are handled, AfxGetThread() is this thread); the thread ends
// when its main window is destroyed, when PostQuitMessage is called from its
// code, or with AfxEndThread; ExitInstance runs, the thread handle becomes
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

    bool IsHostedThread() const { return m_bHosted; }

private:
    friend struct CWinThreadAccess;
    bool m_bHosted = false;     // a user-interface thread run by the thread that started it
    bool m_bStarted = false;
    bool m_bEnded = false;
    int m_nPriority = THREAD_PRIORITY_NORMAL;
    HWND m_hHostWnd = nullptr;  // delivers the hosted thread's start, messages and end
};

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// Ends the calling thread. A worker thread ends at once (its stack is
// unwound); a hosted user-interface thread ends as soon as the call returns
// to its message loop.
void AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);

// The thread object whose code runs now (a hosted user-interface thread while
// its windows' messages are handled), or null.
CWinThread* AfxGetThread();
// GetMessage, PreTranslateMessage, TranslateMessage and DispatchMessage of
// one message for the current thread; FALSE on WM_QUIT.
BOOL AfxPumpMessage();
// The message the calling thread's last AfxPumpMessage (or PumpMessage) retrieved.
MSG* AfxGetCurrentMessage();
BOOL AfxIsIdleMessage(MSG* pMsg);
void AfxPostQuitMessage(int nExitCode);
