#pragma once
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/window/WinApp.h"
#include "tests/support/TempDir.h"

namespace testing_support {

// Points the application's profile at a file in a folder of this test
// process's own: ctest runs a program's cases side by side, and a profile in
// their shared working folder let one case read what another just wrote.
inline void UsePrivateProfile(CWinApp& app)
{
    static TempDir dir;
    const std::string name = std::string(app.m_pszAppName ? app.m_pszAppName : "test") + ".INI";
    std::free(const_cast<char*>(app.m_pszProfileName));
    app.m_pszProfileName = ::strdup((dir / name).string().c_str());
}

// An application object whose profile lives in a folder of this test
// program's own, named after the application, so programs run side by side
// in one working folder never share it.
class OwnProfileApp : public CWinApp {
public:
    explicit OwnProfileApp(const char* name) : CWinApp(name)
    {
        std::free(const_cast<char*>(m_pszProfileName));
        m_pszProfileName = ::strdup((m_profileDir / (std::string(name) + ".INI")).string().c_str());
    }

private:
    TempDir m_profileDir;
};

} // namespace testing_support
