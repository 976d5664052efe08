#include "platform/base/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/DataRoot.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "platform/base/ProfileBurst.h"
#include "platform/base/Thread.h"

extern char** environ;

namespace tidemark::kernel {
namespace {

class ProcessObject;

// Watches every process object's pidfd with one epoll thread: when a process
// ends its object is signalled, and a child of ours is reaped then.
class ProcessWatcher {
public:
    static ProcessWatcher& Instance()
    {
        static auto* watcher = new ProcessWatcher;  // lives for the process, as its thread does
        return *watcher;
    }

    // Watches the process; a child is held until it is reaped, another
    // process only while its object lives. False when the system offers no
    // process descriptor for it.
    bool Watch(const std::shared_ptr<ProcessObject>& object);
    // Stops watching (the object is going away).
    void Forget(uint64_t key);

private:
    ProcessWatcher() : m_epoll(::epoll_create1(EPOLL_CLOEXEC)) {}
    void Run();
    void Ended(uint64_t key);

    struct Entry {
        int pidfd = -1;
        std::shared_ptr<ProcessObject> child;  // children: held until reaped
        std::weak_ptr<ProcessObject> other;
    };
    // Takes the entry out of the watch and closes its descriptor; under m_lock.
    Entry Remove(std::map<uint64_t, Entry>::iterator found);

    int m_epoll;
    std::mutex m_lock;
    std::map<uint64_t, Entry> m_entries;
    uint64_t m_nextKey = 1;
    bool m_running = false;
};

class ProcessObject : public WaitableObject {
public:
    ProcessObject(pid_t pid, bool child) : m_pid(pid), m_child(child) {}
    ~ProcessObject() override
    {
        if (m_watchKey)
            ProcessWatcher::Instance().Forget(m_watchKey);
    }

    pid_t Pid() const { return m_pid; }
    bool IsChild() const { return m_child; }

    bool IsSignalledFor(DWORD) const override { return m_ended; }
    bool Acquire(DWORD) override { return false; }

    // With WaitLock held.
    bool Ended() const { return m_ended; }
    std::optional<DWORD> ExitCode() const { return m_exitCode ? m_exitCode : m_terminateCode; }

    void SetWatchKey(uint64_t key) { m_watchKey = key; }
    // Whether this is the first ask to watch another process's object.
    bool FirstWatchAsked() { return !m_child && !m_watchAsked.exchange(true); }

    // The process ended; code is its exit code when known.
    void End(std::optional<DWORD> code)
    {
        std::lock_guard guard(WaitLock());
        if (m_ended)
            return;
        m_ended = true;
        m_exitCode = code;
        WakeWaiters();
    }

    // Ends it with the code; false when it has ended already or may not be ended.
    bool Terminate(UINT code)
    {
        {
            std::lock_guard guard(WaitLock());
            if (m_ended)
                return false;
            m_terminateCode = code;
        }
        if (::kill(m_pid, SIGKILL) == 0)
            return true;
        std::lock_guard guard(WaitLock());
        m_terminateCode.reset();
        return false;
    }

    // For a process we cannot watch: whether it still exists.
    void CheckAlive()
    {
        if (!m_watchKey && !m_child && ::kill(m_pid, 0) != 0 && errno == ESRCH)
            End(std::nullopt);
    }

    // The exit code from a wait status, with WaitLock not held.
    DWORD CodeFromStatus(int status)
    {
        if (WIFEXITED(status))
            return static_cast<DWORD>(WEXITSTATUS(status));
        std::lock_guard guard(WaitLock());
        if (m_terminateCode)
            return *m_terminateCode;
        return WIFSIGNALED(status) ? 128u + static_cast<DWORD>(WTERMSIG(status)) : 1u;
    }

private:
    const pid_t m_pid;
    const bool m_child;
    std::atomic<uint64_t> m_watchKey{0};
    std::atomic<bool> m_watchAsked{false};
    // Guarded by WaitLock.
    bool m_ended = false;
    std::optional<DWORD> m_exitCode;
    std::optional<DWORD> m_terminateCode;
};

int OpenPidFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool ProcessWatcher::Watch(const std::shared_ptr<ProcessObject>& object)
{
    if (m_epoll < 0)
        return false;
    const int pidfd = OpenPidFd(object->Pid());
    if (pidfd < 0)
        return false;
    ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
    std::lock_guard guard(m_lock);
    const uint64_t key = m_nextKey++;
    Entry entry;
    entry.pidfd = pidfd;
    if (object->IsChild())
        entry.child = object;
    else
        entry.other = object;
    m_entries.emplace(key, std::move(entry));
    object->SetWatchKey(key);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = key;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, pidfd, &event) != 0) {
        ::close(pidfd);
        m_entries.erase(key);
        object->SetWatchKey(0);
        return false;
    }
    if (!m_running) {
        m_running = true;
        std::thread([this] { Run(); }).detach();
    }
    return true;
}

void ProcessWatcher::Forget(uint64_t key)
{
    std::lock_guard guard(m_lock);
    auto found = m_entries.find(key);
    if (found != m_entries.end())
        Remove(found);
}

ProcessWatcher::Entry ProcessWatcher::Remove(std::map<uint64_t, Entry>::iterator found)
{
    Entry entry = std::move(found->second);
    m_entries.erase(found);
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, entry.pidfd, nullptr);
    ::close(entry.pidfd);
    return entry;
}

void ProcessWatcher::Run()
{
    epoll_event events[16];
    for (;;) {
        const int count = ::epoll_wait(m_epoll, events, 16, -1);
        if (count < 0 && errno != EINTR)
            return;
        for (int i = 0; i < count; ++i)
            Ended(events[i].data.u64);
    }
}

void ProcessWatcher::Ended(uint64_t key)
{
    std::shared_ptr<ProcessObject> object;
    {
        std::lock_guard guard(m_lock);
        auto found = m_entries.find(key);
        if (found == m_entries.end())
            return;
        Entry entry = Remove(found);
        object = entry.child ? entry.child : entry.other.lock();
    }
    if (!object)
        return;
    object->SetWatchKey(0);
    if (!object->IsChild()) {
        object->End(std::nullopt);
        return;
    }
    int status = 0;
    pid_t reaped;
    do
        reaped = ::waitpid(object->Pid(), &status, 0);
    while (reaped < 0 && errno == EINTR);
    object->End(reaped == object->Pid() ? std::optional<DWORD>(object->CodeFromStatus(status)) : std::nullopt);
}

// Process objects by id, so every handle of one process shares what is known
// of it (a child's exit code above all).
std::mutex g_registryLock;
std::map<pid_t, std::weak_ptr<ProcessObject>>& Registry()
{
    static auto* registry = new std::map<pid_t, std::weak_ptr<ProcessObject>>;
    return *registry;
}

void Register(const std::shared_ptr<ProcessObject>& object)
{
    std::lock_guard guard(g_registryLock);
    auto& slots = Registry();
    std::erase_if(slots, [](const auto& slot) { return slot.second.expired(); });
    slots[object->Pid()] = object;
}

// A live object of the process, when there is one (not one of an ended
// process whose id the system gave to a new one).
std::shared_ptr<ProcessObject> Registered(pid_t pid)
{
    std::lock_guard guard(g_registryLock);
    auto found = Registry().find(pid);
    if (found == Registry().end())
        return nullptr;
    auto object = found->second.lock();
    if (!object)
        return nullptr;
    std::lock_guard waitGuard(WaitLock());
    return object->Ended() ? nullptr : object;
}

// Without a process descriptor a child is reaped by a thread of its own.
void WatchChildWithThread(const std::shared_ptr<ProcessObject>& object)
{
    std::thread([object] {
        int status = 0;
        pid_t reaped;
        do
            reaped = ::waitpid(object->Pid(), &status, 0);
        while (reaped < 0 && errno == EINTR);
        object->End(reaped == object->Pid() ? std::optional<DWORD>(object->CodeFromStatus(status)) : std::nullopt);
    }).detach();
}

std::shared_ptr<ProcessObject> ObjectOf(HANDLE handle) { return FindObjectAs<ProcessObject>(handle); }

// ---- Command lines and programs

// Splits a command line by the Windows rules: blanks separate, double quotes
// group, 2n backslashes before a quote give n and the quote counts, 2n+1
// give n and a literal quote, other backslashes are literal.
std::vector<std::string> SplitWindowsCommandLine(std::string_view line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == '\\') {
            size_t slashes = 0;
            while (i < line.size() && line[i] == '\\') {
                ++slashes;
                ++i;
            }
            if (i < line.size() && line[i] == '"') {
                word.append(slashes / 2, '\\');
                if (slashes % 2) {
                    word += '"';
                    ++i;
                }
            } else {
                word.append(slashes, '\\');
            }
            inWord = true;
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
        ++i;
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

bool IsRunnable(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool EndsWithExe(const std::string& name)
{
    return name.size() > 4 && EqualsNoCaseAscii(std::string_view(name).substr(name.size() - 4), ".exe");
}

// The program file a name stands for; empty when none.
std::string ResolveProgram(const std::string& name, const std::string& childFolder)
{
    std::string mapped = name;
    std::replace(mapped.begin(), mapped.end(), '\\', '/');
    std::vector<std::string> spellings{mapped};
    if (EndsWithExe(mapped))
        spellings.push_back(mapped.substr(0, mapped.size() - 4));
    const bool hasFolder = mapped.find('/') != std::string::npos || mapped.find(':') != std::string::npos;
    for (const std::string& spelling : spellings) {
        if (hasFolder) {
            if (std::string path = ToNativePath(spelling); IsRunnable(path))
                return path;
            continue;
        }
        std::vector<std::string> folders{ExecutableFolder(), childFolder.empty() ? std::string("./") : childFolder + "/"};
        if (const char* path = std::getenv("PATH")) {
            std::string_view rest = path;
            while (!rest.empty()) {
                const size_t colon = rest.find(':');
                const std::string_view folder = rest.substr(0, colon);
                if (!folder.empty())
                    folders.push_back(std::string(folder) + "/");
                rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
            }
        }
        for (const std::string& folder : folders)
            if (std::string path = ToNativePath(folder + spelling); IsRunnable(path))
                return path;
    }
    return {};
}

std::vector<std::string> EnvironmentBlock(const char* block)
{
    std::vector<std::string> entries;
    for (const char* p = block; *p; p += std::strlen(p) + 1)
        entries.emplace_back(p);
    return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

DWORD ProcessIdOf(HANDLE process)
{
    if (process == GetCurrentProcess())
        return GetCurrentProcessId();
    auto object = ObjectOf(process);
    return object ? static_cast<DWORD>(object->Pid()) : 0;
}

}  // namespace tidemark::kernel

using namespace tidemark::kernel;

namespace {

// The spawn returns once the child has swapped in the new program, a moment
// before the kernel has laid out that program's arguments: whoever reads the
// child's command line then reads nothing (and a copy of this program looks
// as if it had no data root). A created process's command line is readable
// when creation returns, so wait for it, briefly and never for a dead child.
void WaitForCommandLine(pid_t pid)
{
    const std::string cmdline = "/proc/" + std::to_string(pid) + "/cmdline";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ::open(cmdline.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        char first = 0;
        const ssize_t n = ::read(fd, &first, 1);
        ::close(fd);
        if (n != 0)
            return;  // readable, or an error waiting will not mend
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return;  // ended already: a zombie's command line stays empty
        std::this_thread::yield();
    }
}

}  // namespace

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation)
{
    if (creationFlags & (CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT) ||
        (startupInfo && (startupInfo->dwFlags & STARTF_USESTDHANDLES))) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::vector<std::string> words = SplitWindowsCommandLine(commandLine ? commandLine : "");
    std::string program = applicationName && *applicationName ? applicationName : "";
    if (program.empty()) {
        if (words.empty()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        program = words.front();
    }
    if (words.empty())
        words.push_back(program);  // the program's own name comes first, as on Windows

    std::string folder;
    if (currentDirectory && *currentDirectory) {
        folder = ToNativePath(currentDirectory);
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
    }
    const std::string path = ResolveProgram(program, folder);
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::vector<std::string> environmentEntries;
    if (environment)
        environmentEntries = EnvironmentBlock(static_cast<const char*>(environment));
    std::vector<char*> argv = Pointers(words);
    std::vector<char*> envp = Pointers(environmentEntries);

    // A program started from a handler reads the settings it just wrote.
    tidemark::FlushProfileWrites();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        SetLastErrorFromErrno(rc, path.c_str());
        return FALSE;
    }
    WaitForCommandLine(pid);
    auto object = std::make_shared<ProcessObject>(pid, true);
    Register(object);
    if (!ProcessWatcher::Instance().Watch(object))
        WatchChildWithThread(object);
    HANDLE process = InsertObject(object);
    HANDLE thread = InsertObject(object);
    if (!process || !thread) {
        // The child runs, but there is no handle to give for it.
        if (process)
            CloseHandle(process);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (processInformation) {
        processInformation->hProcess = process;
        processInformation->hThread = thread;
        processInformation->dwProcessId = static_cast<DWORD>(pid);
        processInformation->dwThreadId = static_cast<DWORD>(pid);
    } else {
        CloseHandle(process);
        CloseHandle(thread);
    }
    return TRUE;
}

HANDLE OpenProcess(DWORD desiredAccess, BOOL, DWORD processId)
{
    const auto pid = static_cast<pid_t>(processId);
    if (pid <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = Registered(pid);
    if (!object) {
        if (::kill(pid, 0) != 0 && errno == ESRCH) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        object = std::make_shared<ProcessObject>(pid, false);
        Register(object);
    }
    // Only a handle that may be waited on needs the end told: a scan that
    // opens every process to read its name then takes no descriptor, watch
    // or watching thread for each.
    if ((desiredAccess & SYNCHRONIZE) && object->FirstWatchAsked())
        ProcessWatcher::Instance().Watch(object);
    HANDLE handle = InsertObject(object);
    if (!handle)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode)
{
    if (process == GetCurrentProcess())
        std::_Exit(static_cast<int>(exitCode));
    auto object = ObjectOf(process);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!object->Terminate(exitCode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (process == GetCurrentProcess()) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto object = ObjectOf(process);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->CheckAlive();
    std::lock_guard guard(WaitLock());
    if (!object->Ended()) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    if (auto code = object->ExitCode()) {
        *exitCode = *code;
        return TRUE;
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

DWORD GetProcessId(HANDLE process)
{
    const DWORD id = ProcessIdOf(process);
    if (!id)
        SetLastError(ERROR_INVALID_HANDLE);
    return id;
}
