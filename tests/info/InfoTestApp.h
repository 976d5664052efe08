#pragma once
// The application object of the information tests: its profile lives in a
// folder of the test program's own.

#include <cstdlib>
#include <cstring>

#include "platform/window/WinApp.h"
#include "tests/support/TempDir.h"

namespace info_test {

class CInfoTestApp : public CWinApp {
public:
    CInfoTestApp() : CWinApp("InfoTest")
    {
        std::free(const_cast<char*>(m_pszProfileName));
        m_pszProfileName = ::strdup((m_profileDir / "InfoTest.INI").string().c_str());
    }

private:
    testing_support::TempDir m_profileDir;
};

inline CWinApp& App()
{
    static CInfoTestApp app;
    return app;
}

}  // namespace info_test

namespace info_test {

// The application object and the GUI, once per test program.
inline void EnsureGui()
{
    App();
    static const bool once = AfxWinInit() != FALSE;
    (void)once;
}

}  // namespace info_test
