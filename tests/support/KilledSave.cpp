#include "tests/support/KilledSave.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace testing_support {

namespace {

enum class ChildEnd { Killed, Other, Stuck };

// Waits for the child, at most the limit when the kernel can say when it
// ends: a child forked while another thread of the test held a lock the
// save needs never gets it and never ends.
ChildEnd WaitForChild(pid_t child, int limitMs)
{
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (pidfd >= 0) {
        pollfd ended{pidfd, POLLIN, 0};
        int ready = 0;
        while ((ready = ::poll(&ended, 1, limitMs)) < 0 && errno == EINTR) {
        }
        ::close(pidfd);
        if (ready == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            return ChildEnd::Stuck;
        }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return ChildEnd::Other;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? ChildEnd::Killed : ChildEnd::Other;
}

}  // namespace

bool SaveKilledHalfWay(const std::string& fileName, const std::function<void()>& save)
{
    // A stuck child is forked again: the lock it waited for was another
    // thread's at the moment of the fork, not the save's.
    constexpr int kAttempts = 3;
    constexpr int kLimitMs = 30000;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const pid_t child = ::fork();
        if (child < 0)
            return false;
        if (child == 0) {
            ::setenv("TIDEMARK_TEST_KILL_REPLACING", fileName.c_str(), 1);
            save();
            ::_exit(0);
        }
        const ChildEnd end = WaitForChild(child, kLimitMs);
        if (end != ChildEnd::Stuck)
            return end == ChildEnd::Killed;
    }
    return false;
}

}  // namespace testing_support
