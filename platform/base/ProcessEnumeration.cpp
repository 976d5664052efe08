#include "platform/base/ProcessEnumeration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/DataRoot.h"
#include "platform/base/KernelObject.h"
#include "platform/base/Process.h"
#include "platform/base/Thread.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgramFileName = "Tidemark.exe";

std::string ProcPath(DWORD pid, const char* entry) { return "/proc/" + std::to_string(pid) + "/" + entry; }

// Reads /proc files whole with plain reads: they report no size, and a
// stream per file costs more than the few pages most of them hold.
std::optional<std::string> ReadProcFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string content;
    size_t used = 0;
    for (;;) {
        if (content.size() - used < 4096)
            content.resize(std::max<size_t>(content.size() * 2, 8192));
        const ssize_t n = ::read(fd, content.data() + used, content.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            if (n < 0)
                return std::nullopt;
            content.resize(used);
            return content;
        }
        used += static_cast<size_t>(n);
    }
}

std::string ReadLink(const std::string& path)
{
    // One call per link: a scan reads one for every process, and the file
    // system library would first ask whether the path is a link at all.
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return {};
        if (static_cast<size_t>(length) < target.size()) {
            target.resize(static_cast<size_t>(length));
            break;
        }
        target.resize(target.size() * 2);  // perhaps cut short: read again with more room
    }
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
    // This program's file, looked up once: a scan asks for every process.
    static const std::optional<std::pair<dev_t, ino_t>> mine = []() -> std::optional<std::pair<dev_t, ino_t>> {
        struct stat own {};
        if (::stat("/proc/self/exe", &own) != 0)
            return std::nullopt;
        return std::pair{own.st_dev, own.st_ino};
    }();
    struct stat theirs {};
    return mine && ::stat(ProcPath(pid, "exe").c_str(), &theirs) == 0 && mine->first == theirs.st_dev &&
           mine->second == theirs.st_ino;
}

// The main module's name (see the header); empty when it cannot be read.
std::string MainModuleName(DWORD pid)
{
    if (pid == GetCurrentProcessId()) {
        char name[MAX_PATH * 4];
        const DWORD length = GetModuleFileNameA(nullptr, name, sizeof name);
        return std::string(name, std::min<size_t>(length, sizeof name - 1));
    }
    // The link is read first: a process whose link cannot be read (another
    // user's, the kernel's) cannot be looked at further either, and most of
    // a scan's processes are such.
    std::string exe = ReadLink(ProcPath(pid, "exe"));
    if (!exe.empty() && RunsThisProgram(pid)) {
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
    return exe;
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

// One line of /proc/PID/maps ("start-end perms offset dev inode path") that
// maps a file: where it starts and the file's path.
struct FileMapping {
    uintptr_t start = 0;
    std::string_view path;
};

std::optional<FileMapping> ParseMapsLine(std::string_view line)
{
    auto field = [&line]() {
        const size_t begin = std::min(line.find_first_not_of(' '), line.size());
        const size_t end = std::min(line.find(' ', begin), line.size());
        const std::string_view value = line.substr(begin, end - begin);
        line.remove_prefix(end);
        return value;
    };
    const std::string_view range = field();
    field();  // perms
    field();  // offset
    field();  // device
    const std::string_view inode = field();
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    if (line.empty() || line.front() != '/' || inode == "0")
        return std::nullopt;
    if (line.ends_with(" (deleted)"))
        line.remove_suffix(10);
    FileMapping mapping{0, line};
    const std::string_view start = range.substr(0, range.find('-'));
    if (std::from_chars(start.data(), start.data() + start.size(), mapping.start, 16).ec != std::errc())
        return std::nullopt;
    return mapping;
}

// Calls visit(mapping) for the process's file mappings in address order
// until it returns false, reading the maps a page at a time, so a caller
// that stops early leaves the rest ungenerated. False when the maps cannot
// be read or are empty.
template <class Visit>
bool VisitFileMappings(DWORD pid, Visit visit)
{
    const int fd = ::open(ProcPath(pid, "maps").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string pending;
    char chunk[8192];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        any = true;
        pending.append(chunk, static_cast<size_t>(n));
        size_t begin = 0;
        for (size_t end; (end = pending.find('\n', begin)) != std::string::npos; begin = end + 1)
            if (const auto mapping = ParseMapsLine(std::string_view(pending).substr(begin, end - begin));
                mapping && !visit(*mapping)) {
                ::close(fd);
                return true;
            }
        pending.erase(0, begin);
    }
    ::close(fd);
    if (!pending.empty())
        if (const auto mapping = ParseMapsLine(pending))
            visit(*mapping);
    return any;
}

// The files mapped into the process, each at its lowest address, the main
// program first.
std::optional<std::vector<Module>> Modules(DWORD pid)
{
    std::vector<Module> modules;
    std::unordered_map<std::string, size_t> indexOf;
    const bool read = VisitFileMappings(pid, [&](const FileMapping& mapping) {
        auto [at, added] = indexOf.try_emplace(std::string(mapping.path), modules.size());
        if (added)
            modules.push_back({mapping.start, at->first});
        else
            modules[at->second].base = std::min(modules[at->second].base, mapping.start);
        return true;
    });
    if (!read)
        return std::nullopt;
    const std::string exe = ReadLink(ProcPath(pid, "exe"));
    if (const auto main = indexOf.find(exe); main != indexOf.end())
        std::rotate(modules.begin(), modules.begin() + static_cast<std::ptrdiff_t>(main->second),
                    modules.begin() + static_cast<std::ptrdiff_t>(main->second) + 1);
    return modules;
}

// The handle of the process's main module (the first of Modules()), read
// only as far as the program's first mapping where it is found there: the
// maps are in address order, so that is its lowest.
std::optional<uintptr_t> MainModuleBase(DWORD pid)
{
    const std::string exe = ReadLink(ProcPath(pid, "exe"));
    std::optional<uintptr_t> base;
    if (!exe.empty() && !VisitFileMappings(pid, [&](const FileMapping& mapping) {
            if (mapping.path != exe)
                return true;
            base = mapping.start;
            return false;
        }))
        return std::nullopt;
    if (base)
        return base;
    const auto modules = Modules(pid);
    if (!modules || modules->empty())
        return std::nullopt;
    return modules->front().base;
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
    // The main module is asked for most: its handle is found without reading every mapping.
    const auto mainBase = module ? MainModuleBase(pid) : std::nullopt;
    const auto modules = module && (!mainBase || AsModule(*mainBase) != module) ? Modules(pid) : std::nullopt;
    if (module && !mainBase && !modules) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    if (!module || (mainBase && AsModule(*mainBase) == module)) {
        name = MainModuleName(pid);
    } else if (!modules) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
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
