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

} // namespace testing_support
