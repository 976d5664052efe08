// A program a test starts leaves nothing behind: a child it started and
// left running (one stuck before it could run anything, say) is ended with
// it, whether the program ended by itself or the test ended it.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <string>

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

// Waits (bounded) until the process, not a child of this one, has ended.
bool WaitEnded(int pid)
{
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return errno == ESRCH;
    pollfd p{pidfd, POLLIN, 0};
    const bool ended = ::poll(&p, 1, static_cast<int>(testing_support::WaitBound(10s).count())) > 0;
    ::close(pidfd);
    return ended;
}

int ReadPid(const testing_support::TempDir& dir)
{
    try {
        return std::stoi(dir.read("child"));
    } catch (...) {
        return 0;
    }
}

struct Case {
    const char* name;
    // The shell's script after it started the child; whether it ends by itself.
    const char* rest;
    bool endsByItself;
};

class ProcessGroupTest : public ::testing::TestWithParam<Case> {};

TEST_P(ProcessGroupTest, AChildLeftRunningEndsWithTheProgram)
{
    testing_support::TempDir dir;
    // A request to end ends it cleanly, whenever it comes.
    const std::string script = std::string("trap 'exit 0' TERM; sleep 600 & echo $! > '") + dir.str() +
                               "child.tmp' && mv '" + dir.str() + "child.tmp' '" + dir.str() + "child'; " +
                               GetParam().rest;
    int child = 0;
    {
        Process program("/bin/sh", {"-c", script}, ":0");
        ASSERT_TRUE(program.started());
        const auto deadline = testing_support::DeadlineAfter(10s);
        while ((child = ReadPid(dir)) == 0 && std::chrono::steady_clock::now() < deadline && !program.Ended())
            ::poll(nullptr, 0, 10);
        if (child == 0)
            child = ReadPid(dir);
        ASSERT_GT(child, 0) << "the program started no child";
        if (GetParam().endsByItself)
            EXPECT_EQ(program.Wait(10s).value_or(-1), 0);
        else
            EXPECT_FALSE(program.Ended());
    }
    if (!WaitEnded(child)) {
        ADD_FAILURE() << "the child " << child << " outlived the program";
        ::kill(child, SIGKILL);
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, ProcessGroupTest,
                         ::testing::Values(Case{"ByItself", "exit 0", true},
                                           Case{"ByTheTest", "sleep 600 & wait $!", false}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
