#pragma once
// CWinApp: the application object (one per process) and the start-up of the
// GUI event loop. Our message loops run on Qt's: AfxWinInit makes the Qt
// application object, after which Qt's sockets, timers and widgets keep
// working inside our loops, and our posted messages, timers and incoming
// sends keep working inside Qt's own loops.

#include <string>

#include "platform/window/WinThread.h"

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszExeName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;

    virtual BOOL InitApplication();
    BOOL InitInstance() override;
    int Run() override;
    BOOL OnIdle(LONG lCount) override;
    int ExitInstance() override;

private:
    std::string m_appName;
};

CWinApp* AfxGetApp();
// The current thread's main window (the application's on the GUI thread).
CWnd* AfxGetMainWnd();

// Makes the process's Qt application object (headless without a display) on
// the calling thread, which becomes the GUI thread. Safe to call again.
BOOL AfxWinInit(int argc = 0, char** argv = nullptr);
// Releases the calling thread's windows and the Qt application object made by AfxWinInit.
void AfxWinTerm();
// The program's run: AfxWinInit, InitApplication, InitInstance, then Run
// (or ExitInstance when InitInstance fails); the exit code.
int AfxWinMain(int argc, char** argv);
