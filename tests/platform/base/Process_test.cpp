/*
 * Checks starting, watching, listing and ending processes through the Windows calls. Start and
 * EndedCode frame most cases: one launches a command line, the other waits for the end, reads the
 * exit code and closes both handles. The first test launches this same program as its child, which
 * recognises itself by an environment variable and then only waits to be terminated. Others use
 * the shell, a sleep process started outside the platform layer, and the parent process. Waits for
 * an end are bounded, so a failure cannot hang the run.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/DataRoot.h"
#include "platform/base/Library.h"
#include "platform/base/Process.h"
#include "platform/base/ProcessEnumeration.h"
#include "platform/base/Sync.h"
#include "platform/base/Thread.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

using testing_support::TempDir;

namespace {

constexpr const char* kChildVariable = "TIDEMARK_PROCESS_TEST_CHILD";
constexpr DWORD kBound = 60000;  // no test waits longer for a process to end

// "NAME=value\0...\0\0"
std::string EnvironmentBlock(const std::vector<std::string>& entries)
{
    // Each entry gets its own NUL and one more closes the block, so {"CODE=9"} becomes
    // "CODE=9\0\0". The string keeps these embedded NULs because it stores its length.
    std::string block;
    for (const std::string& entry : entries)
        block += entry + '\0';
    return block + '\0';
}

struct Started {
    BOOL ok = FALSE;
    PROCESS_INFORMATION info{};
};

// The command line is taken by value because CreateProcessA wants a buffer it may write to. A null
// program makes the first word of the command line the program; a null environment or folder
// leaves that choice to the call. On success the caller owns both handles in info.
Started Start(const char* program, std::string commandLine, const std::string* environment = nullptr,
              const char* folder = nullptr)
{
    Started started;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    started.ok = CreateProcessA(program, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                environment ? const_cast<char*>(environment->data()) : nullptr, folder, &startup,
                                &started.info);
    return started;
}

DWORD EndedCode(const PROCESS_INFORMATION& info)
{
    // The wait comes first because a process still running would report STILL_ACTIVE instead of
    // its exit code.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, kBound), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    // Both handles are closed here, so the caller must not use info's handles after this call.
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    return code;
}

template <class Function>
Function Export(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

TEST(Process, ACopyOfThisProgramIsListedNamedTerminatedAndReportsItsCode)
{
    // The child runs the same test body, picked by the filter on its command line. Without this
    // branch it would start a child of its own, and so on.
    if (testing_support::IsChildProcess(kChildVariable)) {
        // The child: wait to be ended (bounded, so a lost parent leaves nothing behind).
        HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // The event is never set, so this is a plain wait of two minutes, twice the parent's own
        // bound. The parent normally ends the child long before.
        WaitForSingleObject(never, 120000);
        return;
    }
    TempDir root;
    const std::string self = ExecutablePath();
    // The block replaces the whole environment, so the child sees just these two variables.
    const std::string environment = EnvironmentBlock({std::string(kChildVariable) + "=1", "HOME=/nowhere"});
    // The path and the root are quoted because either may contain spaces. The --root value is what
    // the module names below are expected to begin with.
    Started child = Start(nullptr,
                          "\"" + self + "\" --gtest_filter=Process.ACopyOfThisProgram* --root \"" +
                              root.path().string() + "\"",
                          &environment);
    ASSERT_TRUE(child.ok) << GetLastError();
    const DWORD pid = child.info.dwProcessId;
    EXPECT_EQ(GetProcessId(child.info.hProcess), pid);
    // A timeout of 0 only asks for the state, and WAIT_TIMEOUT means the child is still running.
    EXPECT_EQ(WaitForSingleObject(child.info.hProcess, 0), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(child.info.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    // The process status functions, bound by name as the program binds them.
    HMODULE psapi = LoadLibraryA("PSAPI.DLL");
    ASSERT_NE(psapi, nullptr);
    auto enumProcesses = Export<BOOL (*)(DWORD*, DWORD, DWORD*)>(psapi, "EnumProcesses");
    auto enumModules = Export<BOOL (*)(HANDLE, HMODULE*, DWORD, LPDWORD)>(psapi, "EnumProcessModules");
    auto moduleName = Export<DWORD (*)(HANDLE, HMODULE, LPSTR, DWORD)>(psapi, "GetModuleFileNameExA");
    ASSERT_TRUE(enumProcesses && enumModules && moduleName);
    // The call reports how many bytes it filled, not how many processes there are, so the vector
    // is generous at first and then cut to bytes / sizeof(DWORD).
    std::vector<DWORD> ids(100000);
    DWORD bytes = 0;
    ASSERT_TRUE(enumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes));
    ids.resize(bytes / sizeof(DWORD));
    EXPECT_NE(std::find(ids.begin(), ids.end(), pid), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), GetCurrentProcessId()), ids.end());
    FreeLibrary(psapi);

    // A copy of this program names its module as the program does: its data root and Tidemark.exe.
    HANDLE opened = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    ASSERT_NE(opened, nullptr);
    char name[MAX_PATH * 2];
    // A null module stands for the program itself, which is why modules[0] must give the same name
    // further down.
    ASSERT_GT(GetModuleFileNameExA(opened, nullptr, name, sizeof name), 0u);
    EXPECT_EQ(std::string(name), root.str() + "Tidemark.exe");
    HMODULE modules[64];
    DWORD needed = 0;
    ASSERT_TRUE(EnumProcessModules(opened, modules, sizeof modules, &needed));
    ASSERT_GE(needed / sizeof(HMODULE), 2u) << "the program and its libraries";
    ASSERT_GT(GetModuleFileNameExA(opened, modules[0], name, sizeof name), 0u);
    EXPECT_EQ(std::string(name), root.str() + "Tidemark.exe") << "the first module is the program";
    ASSERT_GT(GetModuleFileNameExA(opened, modules[1], name, sizeof name), 0u);
    EXPECT_TRUE(std::filesystem::exists(name)) << name;
    // Five bytes leave room for four characters and the NUL, and the result counts the characters
    // only.
    EXPECT_EQ(GetModuleFileNameExA(opened, nullptr, name, 5), 4u) << "cut to the buffer";

    // The ToolHelp snapshot, bound through KERNEL32 as the process manager does.
    HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    ASSERT_NE(kernel, nullptr);
    auto snapshotOf = Export<HANDLE (*)(DWORD, DWORD)>(kernel, "CreateToolhelp32Snapshot");
    auto first = Export<BOOL (*)(HANDLE, LPPROCESSENTRY32)>(kernel, "Process32First");
    auto next = Export<BOOL (*)(HANDLE, LPPROCESSENTRY32)>(kernel, "Process32Next");
    ASSERT_TRUE(snapshotOf && first && next);
    HANDLE snapshot = snapshotOf(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32 entry{};
    // The size must be set before the first call; with 0 in it the call fails, as checked below.
    entry.dwSize = 296;
    bool seen = false;
    for (BOOL more = first(snapshot, &entry); more; more = next(snapshot, &entry)) {
        if (entry.th32ProcessID == pid) {
            seen = true;
            EXPECT_STREQ(entry.szExeFile, "Tidemark.exe");
            EXPECT_EQ(entry.th32ParentProcessID, GetCurrentProcessId());
            EXPECT_GE(entry.cntThreads, 1u);
        }
    }
    // The walk ends when Process32Next returns FALSE, and this code tells a normal end of the list
    // from a real error.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(seen);
    entry.dwSize = 0;
    EXPECT_FALSE(first(snapshot, &entry)) << "an entry without its size";
    CloseHandle(snapshot);

    // Ended from outside: both handles see the end and the code given.
    ASSERT_TRUE(TerminateProcess(child.info.hProcess, 42));
    EXPECT_EQ(WaitForSingleObject(child.info.hThread, kBound), WAIT_OBJECT_0) << "the main thread ends with it";
    // This closes the handles from the start of the child. The opened handle is separate and stays
    // usable, so it must still report the end and the same code 42.
    EXPECT_EQ(EndedCode(child.info), 42u);
    EXPECT_EQ(WaitForSingleObject(opened, kBound), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(opened, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_FALSE(TerminateProcess(opened, 1));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "an ended process cannot be ended again";
    CloseHandle(opened);
    // By now the child has ended and every handle on it is closed, so its id no longer opens
    // anything.
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid), nullptr) << "the process is gone";
}

TEST(Process, AnotherProcessIsWatchedOnlyForAHandleThatMayWait)
{
    // Not started through this layer, so not one of its children.
    pid_t pid = 0;
    // The arguments are arrays because argv takes pointers to non-const char, which a string
    // literal does not give.
    char sleepProgram[] = "sleep";
    char seconds[] = "120";
    char* argv[] = {sleepProgram, seconds, nullptr};
    ASSERT_EQ(::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ), 0);
    // Opened without SYNCHRONIZE, the right to wait. Asking for the state with a timeout of 0 must
    // still work.
    HANDLE queried = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, static_cast<DWORD>(pid));
    ASSERT_NE(queried, nullptr);
    EXPECT_EQ(WaitForSingleObject(queried, 0), WAIT_TIMEOUT);
    // A second handle on the same process, now one to wait on: both see the end.
    HANDLE waited = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    ASSERT_NE(waited, nullptr);
    EXPECT_EQ(WaitForSingleObject(waited, 0), WAIT_TIMEOUT);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    // The test is the parent of this process and has to collect it itself, or it would remain as a
    // zombie. The waits on both handles come after that and must still see the end.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WaitForSingleObject(waited, kBound), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(queried, kBound), WAIT_OBJECT_0);
    CloseHandle(queried);
    CloseHandle(waited);
}

TEST(Process, CommandLinesEnvironmentAndFolderReachTheProgram)
{
    TempDir folder;
    folder.write("marker", "x");
    // The cases hold only a pointer to this block, so it has to live until the loop is done.
    const std::string withCode = EnvironmentBlock({"CODE=9"});
    struct Case {
        const char* name;
        const char* program;
        std::string commandLine;
        const std::string* environment;
        const char* folder;
        DWORD code;
    } cases[] = {
        {"the program's own status", nullptr, "/bin/sh -c \"exit 7\"", nullptr, nullptr, 7},
        {"quotes group, backslashes escape a quote", "/bin/sh",
         R"(sh -c "exit $#" x "a b" c\"d)", nullptr, nullptr, 2},
        {"the environment block given", nullptr, "/bin/sh -c \"exit $CODE\"", &withCode, nullptr, 9},
        {"the folder given", nullptr, "/bin/sh -c \"[ -f marker ] && exit 5; exit 6\"", nullptr,
         folder.path().c_str(), 5},
        {"a program named with backslashes and .exe", nullptr, "\\bin\\sh.exe -c \"exit 3\"", nullptr, nullptr, 3},
    };
    // Each program proves what reached it by its exit code. In the quoting case "x" becomes $0,
    // and "a b" and c"d are the two arguments that $# counts, giving 2. In the folder case the
    // shell gives 5 only if it finds the marker in its current folder, and 6 otherwise.
    for (const Case& c : cases) {
        Started started = Start(c.program, c.commandLine, c.environment, c.folder);
        ASSERT_TRUE(started.ok) << c.name << ": " << GetLastError();
        EXPECT_EQ(EndedCode(started.info), c.code) << c.name;
    }
}

TEST(Process, FailuresGiveTheirErrors)
{
    // A failed start gives no handles to close, so only the result and the last error are looked
    // at. The error is read right after each call, before another one can replace it.
    EXPECT_FALSE(Start(nullptr, "no-such-program-anywhere.exe").ok);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(Start(nullptr, "").ok);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The program exists here, so the error has to come from the folder.
    EXPECT_FALSE(Start(nullptr, "/bin/sh -c true", nullptr, "/no/such/folder").ok);
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);

    // Another process: running, but its exit code is not ours to know.
    HANDLE parent = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(::getppid()));
    ASSERT_NE(parent, nullptr);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(parent, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // A wait of 0 must agree with the exit code and show the parent as running.
    EXPECT_EQ(WaitForSingleObject(parent, 0), WAIT_TIMEOUT);
    CloseHandle(parent);
    // Process id 0 is refused as a bad parameter and not reported as a process that was not found.
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetProcessId(nullptr), 0u);
}

}  // namespace
