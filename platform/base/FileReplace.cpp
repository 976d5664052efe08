#include "platform/base/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/base/PathMap.h"
#include "platform/base/ProfileBurst.h"
#include "platform/base/detail/FileChangeHub.h"

namespace {

DWORD WinErrorOf(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    default: return ERROR_ACCESS_DENIED;
    }
}

// A hidden name in the target's folder (the rename must not cross file
// systems), unique to this process and call.
std::string TempNameBeside(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
}

// Tests stand in for a kill during a save: with TIDEMARK_TEST_KILL_REPLACING
// naming the target's file name, the process writes half of the new content
// and is killed there, as a crash or a power cut would stop it.
bool KillRequestedFor(const std::string& target)
{
    const char* name = std::getenv("TIDEMARK_TEST_KILL_REPLACING");
    if (!name || !*name)
        return false;
    const size_t slash = target.rfind('/');
    return target.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, name) == 0;
}

int WriteAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// The folder's entry for the renamed file reaches the disk only with the
// folder itself: without this a power cut can bring back the old entry, or
// none.
int SyncFolderOf(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int err = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return err;
}

// The process id in a temporary's name (".NAME.PID.COUNT.tmp"), 0 when the
// name is not one of ours.
pid_t WriterOfTemporary(std::string_view name)
{
    constexpr std::string_view suffix = ".tmp";
    if (name.size() < 8 || name[0] != '.' || !name.ends_with(suffix))
        return 0;
    name.remove_suffix(suffix.size());
    const size_t countDot = name.rfind('.');
    if (countDot == std::string_view::npos || countDot + 1 == name.size())
        return 0;
    const std::string_view count = name.substr(countDot + 1);
    if (count.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    const size_t pidDot = name.rfind('.', countDot - 1);
    if (pidDot == std::string_view::npos || pidDot == 0)
        return 0;
    const std::string_view digits = name.substr(pidDot + 1, countDot - pidDot - 1);
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 0)
        return 0;
    return pid;
}

bool ProcessRuns(pid_t pid)
{
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

// By the folder's descriptor: no path is put together for the many entries
// that are neither folders nor temporaries.
size_t SweepFolder(int folderFd, int depth)
{
    DIR* dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return 0;
    }
    size_t removed = 0;
    std::vector<std::string> below;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        unsigned char type = entry->d_type;
        const pid_t writer = WriterOfTemporary(name);
        if (type == DT_UNKNOWN && (writer > 0 || depth > 0)) {
            struct stat st {};
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR && depth > 0)
            below.emplace_back(name);
        else if (type == DT_REG && writer > 0 && !ProcessRuns(writer) && ::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
    }
    for (const std::string& sub : below) {
        const int fd = ::openat(::dirfd(dir), sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            removed += SweepFolder(fd, depth - 1);
    }
    ::closedir(dir);
    return removed;
}

}  // namespace

namespace tidemark {

bool ReplaceNativeFile(const std::string& path, std::string_view bytes, std::string& target)
{
    target = path;
    struct stat st {};
    bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        // Replace the file the link points to, not the link.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
        exists = ::stat(target.c_str(), &st) == 0;
    }
    // A read-only file stays as it is, although the rename could replace it.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }

    const std::string temp = TempNameBeside(target);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        SetLastError(WinErrorOf(errno));
        return false;
    }
    int err = 0;
    if (KillRequestedFor(target)) {
        WriteAll(fd, bytes.data(), bytes.size() / 2);
        ::raise(SIGKILL);
    }
    err = WriteAll(fd, bytes.data(), bytes.size());
    if (err == 0 && exists && ::fchmod(fd, st.st_mode & 07777) != 0)
        err = errno;
    // The content reaches the disk before the name does: a power cut after
    // the rename then finds the new content, not an empty file.
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        SetLastError(WinErrorOf(err));
        return false;
    }
    // The new file is in place; a folder that cannot be synced (a file
    // system without it) leaves it there all the same.
    SyncFolderOf(target);
    return true;
}

size_t SweepDeadReplacements(const std::string& nativeFolder, int depth)
{
    if (nativeFolder.empty())
        return 0;
    const int fd = ::open(nativeFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? 0 : SweepFolder(fd, depth);
}

}  // namespace tidemark

BOOL ReplaceFileContent(const char* path, const void* data, size_t size)
{
    if (!path || !path[0] || (size > 0 && !data)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string native = ToNativePath(path);
    // Keys held back for the file would otherwise land over the new content.
    tidemark::FlushProfileWritesOf(native);
    std::string replaced;
    if (!tidemark::ReplaceNativeFile(native, std::string_view(static_cast<const char*>(data), size), replaced))
        return FALSE;
    tidemark::detail::NotifyFileChanged(native);
    if (replaced != native)
        tidemark::detail::NotifyFileChanged(replaced);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
