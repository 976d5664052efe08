/*
 * Gives the shell tests one shared application, a main frame for each test that wants one, and
 * whole-file reading and writing. App makes and starts the application on its first call, and
 * MakeMainFrame calls it before creating a frame. The frame is registered as m_pMainWnd until
 * DestroyMainFrame clears it and empties the message queue. File paths go through ToNativePath, in
 * binary mode so that line ends stay as written.
 */
#include "tests/ui/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/base/PathMap.h"
#include "platform/window/WinApp.h"
#include "tests/support/MessageLoop.h"

namespace shell_test {

CTidemarkApp& App()
{
    // A static local, so start-up runs once per program; the application is never deleted.
    static CTidemarkApp* app = [] {
        auto* made = new CTidemarkApp;
        AfxWinInit();
        made->CQKControlApp::InitInstance();
        return made;
    }();
    return *app;
}

CMainFrame* MakeMainFrame()
{
    App();
    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME, 0xCF8000, nullptr, nullptr)) {
        ADD_FAILURE() << "the main frame was not made";
        delete frame;
        return nullptr;
    }
    App().m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    return frame;
}

void DestroyMainFrame(CMainFrame* frame)
{
    if (frame && ::IsWindow(frame->m_hWnd))
        frame->DestroyWindow();
    App().m_pMainWnd = nullptr;
    // The main window's end posts WM_QUIT; the next test starts without it.
    testing_support::DrainQueue();
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(ToNativePath(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(ToNativePath(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace shell_test
