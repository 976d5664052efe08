/*
 * Decides which folder holds the program's data and answers the Win32 calls for module name,
 * current directory and temporary files on top of POSIX. The root lives in one string behind a
 * mutex: SetDataRoot fixes it, or the first DataRoot call fills it from the environment, so a
 * command-line choice should be applied before anything asks for it. Folders built here end in a
 * slash, which lets callers append a file name directly. The Win32-style functions report failure
 * through the return value and SetLastError.
 */
#include "platform/base/DataRoot.h"

#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace {

std::mutex g_rootMutex;
std::string g_root; // empty until fixed

std::string WithSlash(std::string dir)
{
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

// Purely lexical after the current directory is added: "/a/b/../c" becomes "/a/c/" without looking
// at links. If the directory cannot be resolved, the text is kept as given.
std::string Absolute(std::string_view dir)
{
    std::error_code ec;
    auto abs = std::filesystem::absolute(std::filesystem::path(std::string(dir)), ec);
    return WithSlash((ec ? std::filesystem::path(std::string(dir)) : abs.lexically_normal()).string());
}

// A variable that is set but empty counts as unset, so the callers go on to their next choice.
const char* EnvValue(const char* name)
{
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

// Copies text into a caller's buffer with the Win32 length rules: the length
// without NUL when it fits, else the size needed including the NUL.
DWORD CopyOut(const std::string& text, DWORD bufferLength, LPSTR buffer)
{
    // Nothing is written when the text does not fit. For "/tmp/" a buffer of 5 gives 6, the size
    // to allocate, and a buffer of 6 gives 5, so success is a result smaller than the buffer.
    if (!buffer || text.size() + 1 > bufferLength)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

} // namespace

void SetDataRootFromArgs(int argc, char** argv)
{
    // The last option wins. A final "--root" with no value is skipped, and an empty last value
    // leaves the root as it was.
    const char* chosen = nullptr;
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--root" && i + 1 < argc && argv[i + 1])
            chosen = argv[++i];
        else if (arg.starts_with("--root="))
            chosen = argv[i] + 7;
    }
    if (chosen && *chosen)
        SetDataRoot(chosen);
}

void SetDataRoot(std::string_view dir)
{
    // Resolved once, so a later change of the current directory does not move the root.
    std::string root = Absolute(dir);
    std::lock_guard lock(g_rootMutex);
    g_root = std::move(root);
    std::error_code ec;
    // Failure is not reported; the root stays set even if the folder could not be made.
    std::filesystem::create_directories(g_root, ec);
}

std::string DefaultDataRoot()
{
    if (const char* root = EnvValue("TIDEMARK_ROOT"))
        return Absolute(root);
    // With XDG_DATA_HOME=/data the result is "/data/tidemark/"; TIDEMARK_ROOT, checked first, is
    // used without a subfolder.
    if (const char* xdg = EnvValue("XDG_DATA_HOME"))
        return Absolute(WithSlash(xdg) + "tidemark");
    const char* home = EnvValue("HOME");
    return Absolute(WithSlash(home ? home : "/tmp") + ".local/share/tidemark");
}

// Applies the same order of choices as SetDataRootFromArgs and DefaultDataRoot, but only to the
// values passed in: it neither reads nor sets the stored root and creates no folder. An empty
// option value falls through to the environment.
std::string DataRootFor(const std::vector<std::string>& args, const std::function<std::string(const char*)>& env,
                        const std::string& currentFolder)
{
    std::string chosen;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--root" && i + 1 < args.size())
            chosen = args[++i];
        else if (args[i].starts_with("--root="))
            chosen = args[i].substr(7);
    }
    if (chosen.empty())
        chosen = env("TIDEMARK_ROOT");
    if (chosen.empty()) {
        if (std::string xdg = env("XDG_DATA_HOME"); !xdg.empty()) {
            chosen = WithSlash(xdg) + "tidemark";
        } else {
            std::string home = env("HOME");
            chosen = WithSlash(home.empty() ? "/tmp" : home) + ".local/share/tidemark";
        }
    }
    std::filesystem::path dir(chosen);
    // A relative choice is taken from the folder given, not the process's own: "x/../data" with
    // "/srv" gives "/srv/data/".
    if (dir.is_relative())
        dir = std::filesystem::path(currentFolder) / dir;
    return WithSlash(dir.lexically_normal().string());
}

std::string DataRoot()
{
    // Held through the first fill, so two threads cannot both choose a root. DefaultDataRoot must
    // therefore never call back into DataRoot or SetDataRoot.
    std::lock_guard lock(g_rootMutex);
    if (g_root.empty()) {
        g_root = DefaultDataRoot();
        std::error_code ec;
        std::filesystem::create_directories(g_root, ec);
    }
    return g_root;
}

std::string ExecutablePath()
{
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string ExecutableFolder()
{
    std::string exe = ExecutablePath();
    auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

DWORD GetModuleFileNameA(HMODULE, LPSTR fileName, DWORD size)
{
    // The module handle is ignored and the name is placed in the data root, so code that derives
    // its folder from the module name lands on the data. ExecutablePath gives the real binary.
    std::string name = DataRoot() + "Tidemark.exe";
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A short buffer gets a cut, terminated name and the result equals its size: with size 5, four
    // characters and the NUL, returning 5.
    if (name.size() + 1 > size) {
        std::memcpy(fileName, name.data(), size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, name.c_str(), name.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(name.size());
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer)
{
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    if (ec) {
        SetLastErrorFromErrno(ec.value());
        return 0;
    }
    return CopyOut(cwd.string(), bufferLength, buffer);
}

BOOL SetCurrentDirectoryA(LPCSTR path)
{
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string native = ToNativePath(path);
    // Changes the directory for the whole process, so relative paths in other threads are affected
    // too.
    if (::chdir(native.c_str()) != 0) {
        SetLastErrorFromErrno(errno, native.c_str());
        return FALSE;
    }
    return TRUE;
}

DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer)
{
    const char* tmp = EnvValue("TMPDIR");
    return CopyOut(WithSlash(tmp ? tmp : "/tmp"), bufferLength, buffer);
}

UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName)
{
    if (!pathName || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder = pathName;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    // Only the first three characters of the prefix are used: "/tmp", "abcd" and 0x2F make
    // "/tmp/abc2F.tmp".
    std::string pre = prefix ? std::string(prefix).substr(0, 3) : std::string();
    auto nameOf = [&](UINT n) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", n & 0xFFFFu);
        return folder + pre + hex + ".tmp";
    };
    auto emit = [&](const std::string& name) -> bool {
        // There is no length parameter, so the caller's buffer must hold MAX_PATH characters.
        if (name.size() + 1 > MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        std::memcpy(tempFileName, name.c_str(), name.size() + 1);
        return true;
    };
    // A number from the caller only builds the name; no file is created or checked. The name uses
    // its low 16 bits, yet the full number is returned.
    if (unique != 0)
        return emit(nameOf(unique)) ? unique : 0;

    // Start from a number that differs between processes and calls, and take
    // the first free one; O_EXCL makes the claim atomic.
    static std::atomic<UINT> counter{0};
    // Unsigned arithmetic wraps harmlessly. Successive calls in one process move the start by
    // 104729 mod 65536 = 39193.
    UINT start = (static_cast<UINT>(::getpid()) * 7919u + counter++ * 104729u) & 0xFFFFu;
    for (UINT i = 0; i < 0x10000u; ++i) {
        UINT n = ((start + i) & 0xFFFFu);
        // 0 is the failure result, so it cannot serve as a number.
        if (n == 0)
            continue;
        std::string name = nameOf(n);
        std::string native = ToNativePath(name);
        // The empty file is left in place to hold the name, and removing it is up to the caller.
        int fd = ::open(native.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            // The name is too long to hand back, so the file just made is removed rather than left
            // without an owner.
            if (!emit(name)) {
                ::unlink(native.c_str());
                return 0;
            }
            return n;
        }
        // Only a taken name is worth another try; an error such as a missing folder would repeat
        // for the remaining numbers.
        if (errno != EEXIST) {
            SetLastErrorFromErrno(errno, native.c_str());
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}
