/*
 * Gives the page tests a shared application object, a main MDI frame that lives as long as a C++
 * scope, and small file helpers. Constructing a MainFrameScope runs EnsureGui first, so a test
 * that owns one needs no GUI set-up of its own.
 */
#include "tests/pages/PagesTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/RunLog.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PrivateProfile.h"
#include "tests/support/TempDir.h"

namespace pages_test {

CWinApp& App()
{
    static testing_support::OwnProfileApp app("PagesTest");
    return app;
}

void EnsureGui()
{
    // Called for its side effect: the first call constructs the application object before
    // AfxWinInit runs.
    App();
    AfxWinInit();
}

void PumpPending()
{
    testing_support::PumpPending();
}

MainFrameScope::MainFrameScope(int cx, int cy)
{
    EnsureGui();
    m_frame = new CMDIFrameWnd;
    if (!m_frame->Create(nullptr, "Tidemark", WS_OVERLAPPEDWINDOW, CRect(0, 0, cx, cy))) {
        delete m_frame;
        // A null frame is how callers learn that creation failed, so they test get() first.
        m_frame = nullptr;
        return;
    }
    App().m_pMainWnd = m_frame;
}

MainFrameScope::~MainFrameScope()
{
    if (m_frame && ::IsWindow(m_frame->m_hWnd))
        m_frame->DestroyWindow();
    App().m_pMainWnd = nullptr;
    PumpPending();
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(ToNativePath(path), std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened yields an empty string, the same as an empty file.
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::string native = ToNativePath(path);
    // ofstream does not create missing folders.
    std::filesystem::create_directories(std::filesystem::path(native).parent_path());
    std::ofstream out(native, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool FileExists(const std::string& path) { return _access(path.c_str(), 0) == 0; }

std::string RunLogText() { return ReadFile(GetRunLogPath().GetString()); }

}  // namespace pages_test
