/*
 * Registers the application object both as the process's application and as the thread object of
 * the thread that constructs it, and takes the program from start-up to its exit code. AfxWinMain
 * brings up Qt, runs the two init calls and the message loop, then releases windows, temporary
 * objects and Qt, in that order.
 */
#include "platform/window/WinApp.h"

#include "platform/base/Thread.h"
#include "platform/window/Wnd.h"
#include "platform/window/detail/OsThread.h"
#include "platform/window/detail/QtBridge.h"
#include "platform/window/detail/WindowTable.h"

using namespace tidemark::window::detail;

namespace {
CWinApp* g_app = nullptr;
}

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWinApp::CWinApp(LPCSTR lpszAppName)
{
    if (lpszAppName) {
        m_appName = lpszAppName;
        m_pszAppName = m_appName.c_str();
    }
    // The application object is a static object: it is the thread object of
    // the thread that makes it, and it is never deleted by its loop.
    m_bAutoDelete = FALSE;
    m_nThreadID = GetCurrentThreadId();
    g_app = this;
    SetOsThread(this);
}

CWinApp::~CWinApp()
{
    // A CWinApp made later may have taken over g_app, and its registration must survive this
    // destructor.
    if (g_app == this)
        g_app = nullptr;
    ClearOsThread(this);
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::Run() { return CWinThread::Run(); }
BOOL CWinApp::OnIdle(LONG lCount) { return CWinThread::OnIdle(lCount); }
int CWinApp::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd()
{
    CWinThread* thread = AfxGetThread();
    return thread ? thread->GetMainWnd() : nullptr;
}

BOOL AfxWinInit(int argc, char** argv)
{
    if (!qt::CreateApplication(argc, argv))
        return FALSE;
    qt::EnsurePump(CurrentQueue());
    return TRUE;
}

void AfxWinTerm()
{
    if (ThreadQueue* queue = CurrentQueueIfAny())
        ReleaseThreadWindows(queue);
    CWnd::DeleteTempMap();
    qt::DestroyApplication();
}

int AfxWinMain(int argc, char** argv)
{
    // Stays the exit code when Qt does not start, InitApplication fails or the thread has no
    // thread object; AfxWinTerm runs in those cases too.
    int result = -1;
    if (AfxWinInit(argc, argv)) {
        CWinApp* app = AfxGetApp();
        CWinThread* thread = AfxGetThread();
        if (thread && (!app || app->InitApplication())) {
            if (!thread->InitInstance()) {
                if (thread->m_pMainWnd)
                    thread->m_pMainWnd->DestroyWindow();
                result = thread->ExitInstance();
            } else {
                result = thread->Run();
            }
        }
    }
    AfxWinTerm();
    return result;
}
