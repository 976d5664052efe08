#include "platform/base/ProcessEnumeration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/DataRoot.h"
#include "platform/base/KernelObject.h"
#include "platform/base/Process.h"
#include "platform/base/Thread.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgramFileName = "Tidemark.exe";

std::string ProcPath(DWORD pid, const char* entry) { return "/proc/" + std::to_string(pid) + "/" + entry; }

std::optional<std::string> ReadProcFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string ReadLink(const std::string& path)
{
    std::error_code ec;
    std::string target = fs::read_symlink(path, ec).string();
    if (ec)
        return {};
    // A program replaced on disk while it runs.
    if (target.ends_with(" (deleted)"))
        target.resize(target.size() - 10);
    return target;
}

std::vector<DWORD> ProcessIds()
{
    std::vector<DWORD> ids;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        ids.push_back(static_cast<DWORD>(std::strtoul(name.c_str(), nullptr, 10)));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// NUL-separated texts ("cmdline", "environ") as a list.
std::vector<std::string> SplitNul(const std::string& bytes)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\0', start);
        if (end == std::string::npos)
            end = bytes.size();
        parts.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Whether the process runs this same program file.
bool RunsThisProgram(DWORD pid)
{
    struct stat mine {}, theirs {};
    return ::stat("/proc/self/exe", &mine) == 0 && ::stat(ProcPath(pid, "exe").c_str(), &theirs) == 0 &&
           mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

// The main module's name (see the header); empty when it cannot be read.
std::string MainModuleName(DWORD pid)
{
    if (pid == GetCurrentProcessId()) {
        char name[MAX_PATH * 4];
        const DWORD length = GetModuleFileNameA(nullptr, name, sizeof name);
        return std::string(name, std::min<size_t>(length, sizeof name - 1));
    }
    if (RunsThisProgram(pid)) {
        const auto args = ReadProcFile(ProcPath(pid, "cmdline"));
        const auto environment = ReadProcFile(ProcPath(pid, "environ"));
        if (args && environment) {
            const std::vector<std::string> variables = SplitNul(*environment);
            auto lookup = [&](const char* name) {
                const std::string prefix = std::string(name) + "=";
                for (const std::string& variable : variables)
                    if (variable.starts_with(prefix))
                        return variable.substr(prefix.size());
                return std::string();
            };
            return DataRootFor(SplitNul(*args), lookup, ReadLink(ProcPath(pid, "cwd"))) + kProgramFileName;
        }
    }
    return ReadLink(ProcPath(pid, "exe"));
}

struct StatFields {
    std::string command;
    DWORD parent = 0;
    DWORD threads = 0;
};

std::optional<StatFields> ReadStat(DWORD pid)
{
    const auto text = ReadProcFile(ProcPath(pid, "stat"));
    if (!text)
        return std::nullopt;
    const size_t open = text->find('(');
    const size_t close = text->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    StatFields fields;
    fields.command = text->substr(open + 1, close - open - 1);
    std::istringstream rest(text->substr(close + 1));
    std::string value;
    // After the command: state (3), parent (4), ..., threads (20).
    for (int field = 3; field <= 20 && rest >> value; ++field) {
        if (field == 4)
            fields.parent = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
        else if (field == 20)
            fields.threads = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
    }
    return fields;
}

struct Module {
    uintptr_t base = 0;
    std::string path;
};

// The files mapped into the process, each at its lowest address, the main
// program first.
std::optional<std::vector<Module>> Modules(DWORD pid)
{
    const auto maps = ReadProcFile(ProcPath(pid, "maps"));
    if (!maps || maps->empty())
        return std::nullopt;
    std::vector<Module> modules;
    std::istringstream lines(*maps);
    std::string line;
    while (std::getline(lines, line)) {
        // start-end perms offset dev inode path
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode;
        fields >> range >> perms >> offset >> device >> inode;
        std::string path;
        std::getline(fields >> std::ws, path);
        if (path.empty() || path.front() != '/' || inode == "0")
            continue;
        if (path.ends_with(" (deleted)"))
            path.resize(path.size() - 10);
        const uintptr_t start = std::strtoull(range.c_str(), nullptr, 16);
        auto known = std::find_if(modules.begin(), modules.end(), [&](const Module& m) { return m.path == path; });
        if (known == modules.end())
            modules.push_back({start, path});
        else
            known->base = std::min(known->base, start);
    }
    const std::string exe = ReadLink(ProcPath(pid, "exe"));
    auto main = std::find_if(modules.begin(), modules.end(), [&](const Module& m) { return m.path == exe; });
    if (main != modules.end())
        std::rotate(modules.begin(), main, main + 1);
    return modules;
}

HMODULE AsModule(uintptr_t base) { return reinterpret_cast<HMODULE>(base); }

class Snapshot : public tidemark::kernel::KernelObject {
public:
    std::mutex lock;
    std::vector<PROCESSENTRY32> entries;
    size_t next = 0;
};

PROCESSENTRY32 EntryOf(DWORD pid, const StatFields& stat)
{
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    entry.th32ProcessID = pid;
    entry.cntThreads = stat.threads;
    entry.th32ParentProcessID = stat.parent;
    entry.pcPriClassBase = 8;  // normal priority
    std::string name;
    if (RunsThisProgram(pid)) {
        name = kProgramFileName;
    } else if (std::string exe = ReadLink(ProcPath(pid, "exe")); !exe.empty()) {
        name = fs::path(exe).filename().string();
    } else {
        name = stat.command;  // another user's process: the kernel's short name
    }
    std::strncpy(entry.szExeFile, name.c_str(), sizeof entry.szExeFile - 1);
    return entry;
}

BOOL StepSnapshot(HANDLE snapshot, LPPROCESSENTRY32 entry, bool first)
{
    auto object = tidemark::kernel::FindObjectAs<Snapshot>(snapshot);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!entry || entry->dwSize < sizeof(PROCESSENTRY32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(object->lock);
    if (first)
        object->next = 0;
    if (object->next >= object->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *entry = object->entries[object->next++];
    return TRUE;
}

}  // namespace

extern "C" {

BOOL EnumProcesses(DWORD* processIds, DWORD cb, DWORD* bytesReturned)
{
    if (!processIds || !bytesReturned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::vector<DWORD> ids = ProcessIds();
    const size_t count = std::min<size_t>(ids.size(), cb / sizeof(DWORD));
    std::copy_n(ids.begin(), count, processIds);
    *bytesReturned = static_cast<DWORD>(count * sizeof(DWORD));
    return TRUE;
}

BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD cb, LPDWORD bytesNeeded)
{
    const DWORD pid = tidemark::kernel::ProcessIdOf(process);
    if (!pid) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const auto found = Modules(pid);
    if (!found) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const size_t room = modules ? cb / sizeof(HMODULE) : 0;
    for (size_t i = 0; i < std::min(room, found->size()); ++i)
        modules[i] = AsModule((*found)[i].base);
    if (bytesNeeded)
        *bytesNeeded = static_cast<DWORD>(found->size() * sizeof(HMODULE));
    return TRUE;
}

DWORD GetModuleFileNameExA(HANDLE process, HMODULE module, LPSTR fileName, DWORD size)
{
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    fileName[0] = '\0';
    const DWORD pid = tidemark::kernel::ProcessIdOf(process);
    if (!pid) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::string name;
    const auto modules = module ? Modules(pid) : std::nullopt;
    if (module && !modules) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    if (!module || (!modules->empty() && AsModule(modules->front().base) == module)) {
        name = MainModuleName(pid);
    } else {
        auto found = std::find_if(modules->begin(), modules->end(),
                                  [&](const Module& m) { return AsModule(m.base) == module; });
        if (found == modules->end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        name = found->path;
    }
    if (name.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    const size_t length = std::min<size_t>(name.size(), size - 1);
    std::memcpy(fileName, name.data(), length);
    fileName[length] = '\0';
    return static_cast<DWORD>(length);
}

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD)
{
    if (!(flags & TH32CS_SNAPPROCESS)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    auto snapshot = std::make_shared<Snapshot>();
    for (DWORD pid : ProcessIds())
        if (const auto stat = ReadStat(pid))  // a process that ended meanwhile is left out
            snapshot->entries.push_back(EntryOf(pid, *stat));
    HANDLE handle = tidemark::kernel::InsertObject(snapshot);
    if (!handle) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry) { return StepSnapshot(snapshot, entry, true); }
BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry) { return StepSnapshot(snapshot, entry, false); }

}  // extern "C"
