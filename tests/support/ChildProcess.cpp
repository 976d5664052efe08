/*
 * Starts the running test program again for chosen tests and turns the way the child ends into one
 * number. RunChild does the work: it builds the environment, forks, collects the output through a
 * pipe until end of file or the deadline, then reaps the child. InOwnChild and
 * RunThisTestOnChildXServer both pass it the current test's own name, so the same test body runs
 * in parent and child, and the environment variable decides which part each takes.
 */
#include "tests/support/ChildProcess.h"

#include "tests/support/WaitBound.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testing_support {

namespace {

// This environment with the variables set; made before fork because the
// child of a threaded process may only make async-signal-safe calls.
std::vector<std::string> ChildEnvironment(const char* variable, const std::string& display)
{
    // The equals sign belongs to the prefix compared below: for a variable FOO, "FOO=1" is dropped
    // but "FOOBAR=1" is kept.
    const std::string ownName = std::string(variable) + "=";
    const std::string mustRun = std::string(kMustRunATest) + "=";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // Old entries go first, since getenv in the child could otherwise find an inherited value
        // before the one added here.
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, ownName.c_str(), ownName.size()) != 0 &&
            std::strncmp(*e, mustRun.c_str(), mustRun.size()) != 0)
            env.emplace_back(*e);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back(ownName + "1");
    env.push_back(mustRun + "1");
    return env;
}

}  // namespace

bool IsChildProcess(const char* variable)
{
    // Presence alone counts; the value is not looked at.
    return std::getenv(variable) != nullptr;
}

int RunChild(const char* variable, const std::string& gtestFilter, const std::string& display, std::string* output,
             std::chrono::milliseconds limit)
{
    const std::vector<std::string> env = ChildEnvironment(variable, display);
    std::vector<char*> envp;
    // These pointers reach into the strings of env, which must stay unchanged until execve.
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string filterArg = "--gtest_filter=" + gtestFilter;
    char* argv[] = {const_cast<char*>("test"), const_cast<char*>(filterArg.c_str()), nullptr};

    int pipeFds[2];
    // Both ends close at exec; the copies dup2 makes on 1 and 2 do not carry the flag, so only
    // those stay open in the new program.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return kChildNotStarted;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return kChildNotStarted;
    }
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        ::execve("/proc/self/exe", argv, envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    const auto deadline = std::chrono::steady_clock::now() + testing_support::WaitBound(limit);
    pollfd p{pipeFds[0], POLLIN, 0};
    char buffer[4096];
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        // A timeout or an interrupted poll goes round again, where the time left is worked out
        // afresh and ends the loop once it is used up.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file comes when the last write end closes, which is why the parent closed its own
        // before reading.
        if (n <= 0)
            break;
        output->append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    // The kill must come before waitpid, which would otherwise wait for a child that may never
    // end.
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut)
        return kChildTimedOut;
    // A failed execve shows up here as exit status 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : kChildCrashed;
}

ChildXServer::ChildXServer()
{
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as none.
    if (display && *display) {
        m_available = true;
        m_display = display;
        return;
    }
    m_available = tidemark::testing::VirtualDisplay::Available();
    if (!m_available)
        return;
    // If Xvfb does not come up, m_display stays empty: available() is then true and ok() false.
    m_xvfb.emplace();
    if (m_xvfb->ok())
        m_display = m_xvfb->name();
}

bool InOwnChild(const char* variable, std::chrono::milliseconds limit)
{
    if (IsChildProcess(variable))
        return true;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string output;
    EXPECT_EQ(RunChild(variable, std::string(info->test_suite_name()) + "." + info->name(), "", &output, limit), 0)
        << output;
    // False even when the child failed, so the parent skips the body and the expectation above
    // carries the result.
    return false;
}

void RunThisTestOnChildXServer(const char* variable)
{
    // Must outlive RunChild, as a server started here runs only as long as this object.
    ChildXServer server;
    if (!server.available())
        GTEST_SKIP() << "no X server: DISPLAY is not set and Xvfb is not installed";
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string test = std::string(info->test_suite_name()) + "." + info->name();
    std::string output;
    EXPECT_EQ(RunChild(variable, test, server.display(), &output), 0) << output;
}

}  // namespace testing_support
