#include "tests/support/KilledSave.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace testing_support {

bool SaveKilledHalfWay(const std::string& fileName, const std::function<void()>& save)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::setenv("TIDEMARK_TEST_KILL_REPLACING", fileName.c_str(), 1);
        save();
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace testing_support
