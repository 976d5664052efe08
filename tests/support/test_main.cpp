#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

// Every test program runs headless and with a data root of its own, so tests
// never touch a user's files and never need a display.
namespace {

void IgnorePipe(int) {}

// A write to a pipe or socket whose reader ended (a program under test or a
// server that went away) fails with EPIPE for the test to report, instead
// of killing the test program. A handler, not SIG_IGN: a caught signal goes
// back to its default in the programs a test starts, an ignored one would not.
void SurviveBrokenPipes()
{
    struct sigaction action {};
    action.sa_handler = IgnorePipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
}

// No session bus: a toolkit on a display without one would start its own
// through a helper it forks from a running thread, and that child allocates
// before it executes anything; under the address sanitizer it can wait
// forever on an allocator lock another thread held at the fork, holding up
// the toolkit (a program's start or end) and outliving the program. The
// tests' displays are their own and need no bus. The programs tests start
// inherit it.
void NoSessionBus() { ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1); }

}  // namespace

int main(int argc, char** argv)
{
    SurviveBrokenPipes();
    NoSessionBus();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto root = std::make_unique<testing_support::TempDir>();
    ::setenv("TIDEMARK_ROOT", root->path().c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    // A run that must run something (a test's child, see ChildProcess.h)
    // fails when its filter names no test, instead of passing silently.
    if (std::getenv(testing_support::kMustRunATest) && ::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fprintf(stderr, "no test matches the filter %s\n", ::testing::GTEST_FLAG(filter).c_str());
        rc = 1;
    }
    root.reset();
    return rc;
}
