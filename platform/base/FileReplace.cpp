#include "platform/base/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/base/PathMap.h"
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
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (err == 0 && exists && ::fchmod(fd, st.st_mode & 07777) != 0)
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
    return true;
}

}  // namespace tidemark

BOOL ReplaceFileContent(const char* path, const void* data, size_t size)
{
    if (!path || !path[0] || (size > 0 && !data)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string native = ToNativePath(path);
    std::string replaced;
    if (!tidemark::ReplaceNativeFile(native, std::string_view(static_cast<const char*>(data), size), replaced))
        return FALSE;
    tidemark::detail::NotifyFileChanged(native);
    if (replaced != native)
        tidemark::detail::NotifyFileChanged(replaced);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
