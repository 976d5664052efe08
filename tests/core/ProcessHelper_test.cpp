// The running processes as the process status library lists them: another
// process is found by its program's full path in any case, this process
// never is, and entries past the capacity are not filled.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ProcessHelper.h"
#include "platform/base/DataRoot.h"

extern char** environ;

namespace {

// "cat" reading a pipe: it runs until the pipe closes. It runs from a copy
// of its own, so tests running beside this one never start the same program.
class WaitingChild {
public:
    explicit WaitingChild(const std::string& stem = "tidemark-cat-")
    {
        static int made = 0;
        m_copy = std::filesystem::temp_directory_path() /
                 (stem + std::to_string(::getpid()) + "-" + std::to_string(++made));
        std::error_code error;
        if (!std::filesystem::copy_file("/bin/cat", m_copy, std::filesystem::copy_options::overwrite_existing, error))
            return;
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        char* argv[] = {const_cast<char*>("cat"), nullptr};
        if (posix_spawn(&m_pid, m_copy.c_str(), &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[0]);
        m_input = fds[1];
    }
    ~WaitingChild()
    {
        if (m_input >= 0)
            ::close(m_input);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        std::error_code error;
        std::filesystem::remove(m_copy, error);
    }
    pid_t pid() const { return m_pid; }
    std::string program() const
    {
        char path[PATH_MAX] = {};
        const std::string link = "/proc/" + std::to_string(m_pid) + "/exe";
        const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
        return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
    }

private:
    std::filesystem::path m_copy;
    pid_t m_pid = -1;
    int m_input = -1;
};

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Program file names as they stand in the process's mappings: one with
// blanks in it too, which a reader splitting the mapping lines at blanks loses.
class ProcessHelperNames : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(ProgramFiles, ProcessHelperNames, ::testing::Values("tidemark-cat-", "tidemark cat copy "));

TEST_P(ProcessHelperNames, FindsAnotherProcessByItsProgramPathInAnyCaseButNeverItself)
{
    WaitingChild child(GetParam());
    ASSERT_GT(child.pid(), 0);
    const std::string program = child.program();
    ASSERT_FALSE(program.empty());

    CProcessHelper processes;
    ASSERT_TRUE(processes.InitPSAPI());
    EXPECT_EQ(processes.FindOtherProcess(program.c_str()), static_cast<uint32_t>(child.pid()));
    EXPECT_EQ(processes.FindOtherProcess(Upper(program).c_str()), static_cast<uint32_t>(child.pid()));
    EXPECT_EQ(processes.FindOtherProcess("/no/such/program"), 0u);
    // An empty path would match every process whose path cannot be read.
    EXPECT_EQ(processes.FindOtherProcess(""), 0u);

    char own[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, own, MAX_PATH), 0u);
    EXPECT_EQ(processes.FindOtherProcess(own), 0u) << "this process found itself";
    EXPECT_TRUE(processes.Free());
    EXPECT_FALSE(processes.Free());
}

TEST(ProcessHelper, ListsProcessesWithTheirModuleNameUpToTheCapacity)
{
    WaitingChild child;
    ASSERT_GT(child.pid(), 0);
    CProcessHelper processes;
    ASSERT_TRUE(processes.InitPSAPI());

    int running = 0;
    ASSERT_TRUE(processes.EnumerateProcesses(nullptr, 0, &running));
    ASSERT_GT(running, 1);
    EXPECT_FALSE(processes.EnumerateProcesses(nullptr, 5, &running)) << "a capacity without entries";

    std::vector<ProcessEntry> all(static_cast<size_t>(running) + 16);
    int count = 0;
    ASSERT_TRUE(processes.EnumerateProcesses(all.data(), static_cast<int>(all.size()), &count));
    const auto it = std::find_if(all.begin(), all.begin() + count,
                                 [&](const ProcessEntry& e) { return e.id == static_cast<uint32_t>(child.pid()); });
    ASSERT_NE(it, all.begin() + count) << "the child is not listed";
    EXPECT_EQ(std::string(it->name), std::filesystem::path(child.program()).filename().string());
    EXPECT_EQ(std::string(it->path), child.program());

    std::vector<ProcessEntry> two(3);
    two[2].id = 12345;
    ASSERT_TRUE(processes.EnumerateProcesses(two.data(), 2, &count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(two[2].id, 12345u) << "an entry past the capacity was written";
}

TEST(ProcessHelper, UnboundHelperListsNothing)
{
    CProcessHelper processes;
    int count = -1;
    EXPECT_FALSE(processes.EnumerateProcesses(nullptr, 0, &count));
    EXPECT_EQ(processes.FindOtherProcess("/usr/bin/cat"), 0u);
}

}  // namespace
