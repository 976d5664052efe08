/*
 * Carries Windows-style file calls on POSIX ones. Paths that reach the disk are first made native,
 * mostly by ToNativePath; failures come back through errno from the run-time functions and as a
 * last error from the Win32 ones. Entries are created, removed and renamed within the scope of an
 * OwnEntryChange, and delete, copy and move also flush held-back profile writes beforehand and
 * call NotifyFileChanged afterwards. A search is read, filtered and sorted whole in
 * FindFirstFileA, kept in a mutex-guarded map under its handle, stepped by FindNextFileA and freed
 * by FindClose. CFileFind wraps such a search one entry ahead: FindFile comes first, then
 * FindNextFile before the current entry can be read.
 */
#include "platform/base/FileSystem.h"

#include "platform/base/DataRoot.h"
#include "platform/base/PathMap.h"
#include "platform/base/ProfileBurst.h"
#include "platform/base/Time.h"
#include "platform/base/detail/FileChangeHub.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Seconds from the start of 1601, where FILETIME begins, to the start of 1970, where Unix time
// begins.
constexpr int64_t kUnixToFileTimeSeconds = 11644473600LL;

// FILETIME counts steps of 100 ns, so nanoseconds are divided by 100 and the rest is dropped: 0 s
// and 250 ns become 116444736000000000 + 2, split into two 32-bit halves.
FILETIME ToFileTime(const timespec& ts)
{
    uint64_t t = static_cast<uint64_t>(ts.tv_sec + kUnixToFileTimeSeconds) * 10000000ULL +
                 static_cast<uint64_t>(ts.tv_nsec / 100);
    return FILETIME{static_cast<DWORD>(t & 0xFFFFFFFFu), static_cast<DWORD>(t >> 32)};
}

// The reverse of ToFileTime in whole seconds; the division drops the fraction, so
// 116444736000000002 gives 0.
int64_t FileTimeToUnix(const FILETIME& ft)
{
    uint64_t t = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<int64_t>(t / 10000000ULL) - kUnixToFileTimeSeconds;
}

std::string Native(const char* path)
{
    return ToNativePath(path ? path : "");
}

// The native path and its status (following links); false, with errno set,
// when nothing is there. A path there as written costs one call, not two.
bool StatNative(const char* path, std::string& native, struct stat& st)
{
    // Filled by ToNativePath when it has already looked the path up; otherwise stat runs below.
    // The native path is set in both cases, so a caller can use it to report the failure.
    std::optional<struct stat> known;
    native = ToNativePath(path ? path : "", known);
    if (known) {
        st = *known;
        return true;
    }
    return ::stat(native.c_str(), &st) == 0;
}

// Trailing slashes do not count as an element: "/a/b/" gives "/a", "/b" gives "/", and a bare "b"
// gives ".". The size check keeps the root from shrinking to nothing.
std::string ParentOf(const std::string& native)
{
    std::string p = native;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    auto slash = p.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

// "/a/b/" gives "b"; the root alone gives an empty string.
std::string LastElement(const std::string& native)
{
    std::string p = native;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The read-only attribute of Windows: a file nobody may write. Checked on
// the mode bits, so it holds for a privileged user too.
bool IsReadOnly(const struct stat& st)
{
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Returns false so that a caller can set the code and leave in one statement; as a BOOL it becomes
// FALSE.
bool Fail(DWORD code)
{
    SetLastError(code);
    return false;
}

// Takes the error as a value because later calls may change errno; the path lets a missing file be
// told from a missing folder.
bool FailErrno(int err, const std::string& native)
{
    SetLastErrorFromErrno(err, native.c_str());
    return false;
}

// Copies the bytes of one open file into another; errno on failure.
bool CopyContent(int from, int to)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take fewer bytes than asked: of 65536 read, 40000 may go out first, and the
        // next round sends the remaining 25536 from offset 40000.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(to, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += w;
        }
    }
}

bool CopyNative(const std::string& from, const std::string& to, bool failIfExists)
{
    // The source is opened before the target is touched, so a missing or unreadable source leaves
    // the target as it was.
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return FailErrno(errno, from);
    struct stat src;
    // Asked of the descriptor, not the path, so the mode and times used below belong to the very
    // file being read. Opening a folder read-only succeeds, hence the check for one here.
    if (::fstat(in, &src) != 0 || S_ISDIR(src.st_mode)) {
        ::close(in);
        return Fail(ERROR_ACCESS_DENIED);
    }
    struct stat dst;
    if (::stat(to.c_str(), &dst) == 0) {
        if (failIfExists) {
            ::close(in);
            return Fail(ERROR_FILE_EXISTS);
        }
        // Copying a file onto itself would empty it.
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
            ::close(in);
            return Fail(ERROR_SHARING_VIOLATION);
        }
        if (S_ISDIR(dst.st_mode) || IsReadOnly(dst)) {
            ::close(in);
            return Fail(ERROR_ACCESS_DENIED);
        }
    }
    // O_EXCL also catches a target that appears after the stat above; that case comes back as
    // EEXIST. Without failIfExists an existing target is emptied and written over in place.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    tidemark::detail::OwnEntryChange creating(to);
    // The mode applies only to a file created here, less the umask; an existing target keeps its
    // own. A read-only source is no obstacle, since the mode of a new file does not limit the
    // descriptor that creates it.
    int out = ::open(to.c_str(), flags, src.st_mode & 0777);
    if (out < 0) {
        int err = errno;
        ::close(in);
        if (err == EEXIST)
            return Fail(ERROR_FILE_EXISTS);
        return FailErrno(err, to);
    }
    bool ok = CopyContent(in, out);
    // Taken at once, because futimens and close below may overwrite errno; it has a meaning only
    // when ok is false.
    int err = errno;
    if (ok) {
        // Set after the last write, which would otherwise move the modification time to now.
        timespec times[2] = {src.st_atim, src.st_mtim};
        ::futimens(out, times);
    }
    ::close(in);
    // Some file systems report a failed write only at close, so the copy counts as whole only
    // after this succeeds. An earlier error keeps precedence.
    if (::close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok)
        ::unlink(to.c_str()); // never leave half a copy behind
    // Sent after a failure too: by then the old content of the target is gone.
    tidemark::detail::NotifyFileChanged(to);
    if (!ok)
        return FailErrno(err, to);
    return true;
}

// --- find state ------------------------------------------------------------

struct FindState {
    // The complete listing as FindFirstFileA found and sorted it; files that come or go later do
    // not alter a running search.
    std::vector<WIN32_FIND_DATAA> entries;
    // Index of the entry FindNextFileA hands out next; equal to the size when the search is used
    // up.
    size_t next = 0;
};

// Guards the map and the states in it. FindNextFileA holds it while it copies an entry, so a
// FindClose on another thread cannot free the state under it.
std::mutex g_findMutex;
// The map owns each state, and the key is that state's own address. As a local static it is built
// on first use, whatever the order of static initialisation.
std::unordered_map<HANDLE, std::unique_ptr<FindState>>& FindStates()
{
    static std::unordered_map<HANDLE, std::unique_ptr<FindState>> states;
    return states;
}

// Shared by the search and GetFileAttributesA, so both derive the basic attributes by the same
// rules.
void FillFindData(WIN32_FIND_DATAA& data, const std::string& name, const struct stat& st)
{
    // Also supplies the terminating zero of cFileName, since the memcpy below copies none.
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = 0;
    if (S_ISDIR(st.st_mode))
        data.dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (IsReadOnly(st))
        data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    // A leading dot marks a hidden file as on Unix: ".profile" is hidden, while "." fails the
    // length test and ".." is excluded by name.
    if (name.size() > 1 && name[0] == '.' && name != "..")
        data.dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
    // FILE_ATTRIBUTE_NORMAL is valid only alone, so it is set just when no other attribute
    // applies.
    if (data.dwFileAttributes == 0)
        data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    data.ftCreationTime = ToFileTime(st.st_ctim);
    data.ftLastAccessTime = ToFileTime(st.st_atim);
    data.ftLastWriteTime = ToFileTime(st.st_mtim);
    // Folders report size 0. A file of 5368709120 bytes (0x140000000) is split into high 1 and low
    // 0x40000000.
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    // A longer name is cut to leave room for the zero; the cut counts bytes and may fall inside a
    // UTF-8 character.
    size_t n = std::min(name.size(), sizeof data.cFileName - 1);
    std::memcpy(data.cFileName, name.data(), n);
}

// Folds ASCII letters only; the bytes of other UTF-8 characters pass unchanged, so an accented
// letter matches only its own case.
char Fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Bytes in the UTF-8 character at s, which must not be at the end of the string if the caller is
// to step over it. The lead byte gives the length (0xE2 means 3), but a broken sequence ends at
// the first byte that is no continuation. The final zero is such a byte, so a cut-off character
// cannot lead past the end.
size_t CharLength(const char* s)
{
    unsigned char c = static_cast<unsigned char>(*s);
    size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return i;
    return n;
}

// Matches the whole name without recursion, remembering only the latest star. With "a*b" and
// "aXbYb", the star first takes "X" and "b" matches, but "Yb" is left over; the star then grows to
// "Xb" and "XbY", and the last "b" completes the match.
bool Glob(const char* p, const char* n)
{
    const char* starP = nullptr;
    const char* starN = nullptr;
    while (*n) {
        if (*p == '*') {
            starP = ++p;
            starN = n;
        } else if (*p == '?') {
            // The question mark stands for one character, not one byte, so a multibyte letter is
            // consumed whole.
            ++p;
            n += CharLength(n);
        } else if (*p && Fold(*p) == Fold(*n)) {
            ++p;
            ++n;
        } else if (starP) {
            // Back to just after the star, which takes one more character of the name. Earlier
            // stars need no retry: whatever they could still give up, the latest star can absorb.
            p = starP;
            starN += CharLength(starN);
            n = starN;
        } else {
            return false;
        }
    }
    // The name is used up; stars left in the pattern may match nothing, anything else means no
    // match.
    while (*p == '*')
        ++p;
    return *p == '\0';
}

} // namespace

// --- error codes -----------------------------------------------------------

DWORD ErrnoToWinError(int err)
{
    // ENOENT always maps to a missing file here; SetLastErrorFromErrno makes the finer
    // distinction, as it knows the path.
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_GEN_FAILURE;
    }
}

void SetLastErrorFromErrno(int err, const char* nativePath)
{
    DWORD code = ErrnoToWinError(err);
    // Windows tells a missing file from a missing folder, while ENOENT covers both. For
    // "/d/x/a.txt" the code becomes ERROR_PATH_NOT_FOUND when "/d/x" is missing or no folder, and
    // stays ERROR_FILE_NOT_FOUND when it is there.
    if (err == ENOENT && nativePath && *nativePath) {
        struct stat st;
        if (::stat(ParentOf(nativePath).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            code = ERROR_PATH_NOT_FOUND;
    }
    SetLastError(code);
}

// --- run-time functions ----------------------------------------------------

int _access(const char* path, int mode)
{
    // Accepts 0 (exists), 2 (write), 4 (read) and 6 (both); any other bit, as in mode 1, is
    // refused with EINVAL.
    if (!path || (mode & ~6) != 0) {
        errno = EINVAL;
        return -1;
    }
    std::string native;
    struct stat st;
    if (!StatNative(path, native, st))
        return -1;
    // Checked on the mode bits first because access grants a privileged user writing to a
    // read-only file. Folders are exempt: the read-only attribute does not bar writing into them.
    if ((mode & 2) && !S_ISDIR(st.st_mode) && IsReadOnly(st)) {
        errno = EACCES;
        return -1;
    }
    const int want = ((mode & 2) ? W_OK : 0) | ((mode & 4) ? R_OK : 0);
    // Being there is all mode 0 asks, and the status has shown it.
    return want == 0 || ::access(native.c_str(), want) == 0 ? 0 : -1;
}

int _mkdir(const char* path)
{
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    std::string native = Native(path);
    tidemark::detail::OwnEntryChange making(native);
    return ::mkdir(native.c_str(), 0777) == 0 ? 0 : -1;
}

int _rmdir(const char* path)
{
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    std::string native = Native(path);
    tidemark::detail::OwnEntryChange removing(native);
    return ::rmdir(native.c_str()) == 0 ? 0 : -1;
}

namespace {
// A null out means the caller does not want this part. The size must be at least 1; longer parts
// are cut to size - 1 bytes and always terminated.
void CopyPart(char* out, size_t size, std::string_view part)
{
    if (!out)
        return;
    size_t n = std::min(part.size(), size - 1);
    if (n > 0)
        std::memcpy(out, part.data(), n);
    out[n] = '\0';
}
} // namespace

// Splits C:\docs\a.tar.gz into "C:", "\docs\", "a.tar" and ".gz"; joined again, the parts give the
// same path. Only the last dot counts, so ".profile" is all extension with an empty name. Each
// buffer passed must hold its _MAX_ size.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext)
{
    std::string_view rest = path ? path : "";
    std::string_view drivePart;
    if (rest.size() >= 2 && rest[1] == ':') {
        drivePart = rest.substr(0, 2);
        rest.remove_prefix(2);
    }
    size_t sep = rest.find_last_of("\\/");
    // The separator stays with the folder, which keeps the root folder distinct from no folder at
    // all.
    std::string_view dirPart = sep == std::string_view::npos ? std::string_view() : rest.substr(0, sep + 1);
    std::string_view file = sep == std::string_view::npos ? rest : rest.substr(sep + 1);
    size_t dot = file.rfind('.');
    std::string_view name = dot == std::string_view::npos ? file : file.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : file.substr(dot);
    CopyPart(drive, _MAX_DRIVE, drivePart);
    CopyPart(dir, _MAX_DIR, dirPart);
    CopyPart(fname, _MAX_FNAME, name);
    CopyPart(ext, _MAX_EXT, extension);
}

// Adds the punctuation the parts lack: "c", "docs", "a" and "txt" give c:docs\a.txt. Null or empty
// parts are left out. The buffer must hold _MAX_PATH bytes, and a longer result is cut.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext)
{
    if (!path)
        return;
    std::string out;
    if (drive && *drive) {
        // Only the letter is used, so "C" and "C:" give the same result.
        out += drive[0];
        out += ':';
    }
    if (dir && *dir) {
        out += dir;
        if (out.back() != '\\' && out.back() != '/')
            out += '\\';
    }
    if (fname)
        out += fname;
    if (ext && *ext) {
        if (*ext != '.')
            out += '.';
        out += ext;
    }
    CopyPart(path, _MAX_PATH, out);
}

// --- Win32 file functions --------------------------------------------------

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES)
{
    if (!path || !*path)
        return Fail(ERROR_PATH_NOT_FOUND);
    std::string native = Native(path);
    tidemark::detail::OwnEntryChange making(native);
    if (::mkdir(native.c_str(), 0777) != 0)
        return FailErrno(errno, native);
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path)
{
    if (!path || !*path)
        return Fail(ERROR_PATH_NOT_FOUND);
    std::string native = Native(path);
    tidemark::detail::OwnEntryChange removing(native);
    if (::rmdir(native.c_str()) != 0) {
        // ENOTDIR can mean that the path itself is a file or that something above it is. Only in
        // the first case does stat succeed, and that one is reported as ERROR_DIRECTORY.
        if (errno == ENOTDIR) {
            struct stat st;
            if (::stat(native.c_str(), &st) == 0)
                return Fail(ERROR_DIRECTORY);
        }
        return FailErrno(errno, native);
    }
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path)
{
    if (!path || !*path)
        return Fail(ERROR_PATH_NOT_FOUND);
    std::string native = Native(path);
    tidemark::FlushProfileWritesOf(native);  // a later flush would bring it back
    struct stat st;
    // lstat, because unlink removes a link and not what it points to: a dangling link can be
    // deleted, and the mode of its target does not matter.
    if (::lstat(native.c_str(), &st) != 0)
        return FailErrno(errno, native);
    // unlink asks for write permission on the folder, not on the file, so without this check a
    // read-only file would be deleted.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && IsReadOnly(st)))
        return Fail(ERROR_ACCESS_DENIED);
    {
        tidemark::detail::OwnEntryChange removing(native);
        if (::unlink(native.c_str()) != 0)
            return FailErrno(errno, native);
    }
    tidemark::detail::NotifyFileChanged(native);
    return TRUE;
}

BOOL CopyFileA(LPCSTR existingFile, LPCSTR newFile, BOOL failIfExists)
{
    if (!existingFile || !newFile || !*existingFile || !*newFile)
        return Fail(ERROR_INVALID_PARAMETER);
    const std::string from = Native(existingFile);
    const std::string to = Native(newFile);
    // Writes held back for the source must be in the file to be copied; those for the target would
    // otherwise land over the finished copy.
    tidemark::FlushProfileWritesOf(from);
    tidemark::FlushProfileWritesOf(to);
    return CopyNative(from, to, failIfExists != FALSE);
}

BOOL MoveFileExA(LPCSTR existingFile, LPCSTR newFile, DWORD flags)
{
    if (!existingFile || !newFile || !*existingFile || !*newFile)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string from = Native(existingFile);
    std::string to = Native(newFile);
    tidemark::FlushProfileWritesOf(from);
    tidemark::FlushProfileWritesOf(to);
    struct stat src;
    // A link is moved as itself, so it is the entry that is examined here, even if it points
    // nowhere.
    if (::lstat(from.c_str(), &src) != 0)
        return FailErrno(errno, from);
    struct stat dst;
    if (::lstat(to.c_str(), &dst) == 0) {
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
            // The target names the same entry in another case: the move only
            // changes the spelling to the caller's one.
            std::string wanted(newFile);
            // The native path already carries the spelling found on disk, so the wanted one is
            // taken from the caller's text, with its separators turned for LastElement.
            std::replace(wanted.begin(), wanted.end(), '\\', '/');
            std::string respelt = ParentOf(to) + "/" + LastElement(wanted);
            if (respelt == from)
                return TRUE;
            bool renamed;
            {
                tidemark::detail::OwnEntryChange renaming(from, respelt);
                renamed = ::rename(from.c_str(), respelt.c_str()) == 0;
            }
            if (renamed) {
                tidemark::detail::NotifyFileChanged(from);
                tidemark::detail::NotifyFileChanged(respelt);
                return TRUE;
            }
            return FailErrno(errno, respelt);
        }
        // rename replaces an existing file without asking, so the flag has to be honoured before
        // it is called.
        if (!(flags & MOVEFILE_REPLACE_EXISTING))
            return Fail(ERROR_ALREADY_EXISTS);
        if (S_ISDIR(dst.st_mode))
            return Fail(ERROR_ACCESS_DENIED);
    }
    bool renamed;
    int err;
    {
        tidemark::detail::OwnEntryChange renaming(from, to);
        renamed = ::rename(from.c_str(), to.c_str()) == 0;
        // Saved inside the block, before anything that runs after the rename can change errno.
        err = errno;
    }
    if (renamed) {
        tidemark::detail::NotifyFileChanged(from);
        tidemark::detail::NotifyFileChanged(to);
        return TRUE;
    }
    // rename cannot cross file systems. The fallback copies the bytes of a single file, so it
    // serves regular files only; folders and links fail with the EXDEV code.
    if (err == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && S_ISREG(src.st_mode)) {
        // The source is removed only after a whole copy. If that removal fails, the call fails
        // with both files in place.
        if (!CopyNative(from, to, FALSE))
            return FALSE;
        {
            tidemark::detail::OwnEntryChange removing(from);
            if (::unlink(from.c_str()) != 0)
                return FailErrno(errno, from);
        }
        tidemark::detail::NotifyFileChanged(from);
        return TRUE;
    }
    return FailErrno(err, to);
}

// Without MOVEFILE_REPLACE_EXISTING, so a different file already at the target makes the move fail
// with ERROR_ALREADY_EXISTS.
BOOL MoveFileA(LPCSTR existingFile, LPCSTR newFile)
{
    return MoveFileExA(existingFile, newFile, MOVEFILE_COPY_ALLOWED);
}

DWORD GetFileAttributesA(LPCSTR path)
{
    if (!path || !*path) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string native;
    struct stat st;
    if (!StatNative(path, native, st)) {
        SetLastErrorFromErrno(errno, native.c_str());
        return INVALID_FILE_ATTRIBUTES;
    }
    WIN32_FIND_DATAA data;
    // The status follows links, so a link reports its target's attributes, while the hidden
    // attribute comes from the link's own name.
    FillFindData(data, LastElement(native), st);
    return data.dwFileAttributes;
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes)
{
    if (!path || !*path)
        return Fail(ERROR_FILE_NOT_FOUND);
    std::string native = Native(path);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0)
        return FailErrno(errno, native);
    // Only the read-only attribute has an effect. Setting it turns 0664 into 0444; clearing it
    // gives write permission back to the owner alone, so 0444 becomes 0644.
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else if (IsReadOnly(st))
        mode |= S_IWUSR;
    // chmod is skipped when nothing changes, so a call with other attributes succeeds even for a
    // file the process does not own.
    if (mode != (st.st_mode & 07777) && ::chmod(native.c_str(), mode) != 0)
        return FailErrno(errno, native);
    return TRUE;
}

BOOL PathFileExistsA(LPCSTR path)
{
    if (!path || !*path)
        return FALSE;
    std::string native;
    struct stat st;
    return StatNative(path, native, st) ? TRUE : FALSE;
}

// -1 stands for no length (nothing there, a folder, an empty path), so an empty file, with 0,
// stays distinct.
int64_t GetFileLength(const char* path)
{
    if (!path || !*path)
        return -1;
    std::string native;
    struct stat st;
    if (!StatNative(path, native, st) || S_ISDIR(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

// --- finding files ---------------------------------------------------------

bool MatchFileNamePattern(const char* pattern, const char* name)
{
    if (!pattern || !name)
        return false;
    if (Glob(pattern, name))
        return true;
    // A trailing ".*" also matches the end of a name without an extension.
    size_t len = std::strlen(pattern);
    // On Windows "*.*" means every file. "Makefile" has no dot and fails the first test, so the
    // pattern is tried again as "*"; likewise "read.*" finds "read". A name with a dot gets no
    // second try.
    if (len >= 2 && pattern[len - 2] == '.' && pattern[len - 1] == '*')
        return std::strchr(name, '.') == nullptr && Glob(std::string(pattern, len - 2).c_str(), name);
    return false;
}

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data)
{
    if (!pattern || !data || !*pattern) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string_view full = pattern;
    size_t sep = full.find_last_of("\\/");
    // The separator is kept, so a search in the root does not turn into one in the current folder.
    std::string folder(sep == std::string_view::npos ? std::string_view() : full.substr(0, sep + 1));
    std::string namePattern(sep == std::string_view::npos ? full : full.substr(sep + 1));
    if (sep == std::string_view::npos && namePattern.size() >= 2 && namePattern[1] == ':') {
        folder = namePattern.substr(0, 2); // "C:*.*"
        namePattern.erase(0, 2);
    }
    // A pattern that ends in a separator names a folder but nothing to look for in it.
    if (namePattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string nativeFolder = folder.empty() ? std::string(".") : ToNativePath(folder);
    DIR* dir = ::opendir(nativeFolder.c_str());
    if (!dir) {
        SetLastError(errno == ENOTDIR || errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToWinError(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto state = std::make_unique<FindState>();
    std::string prefix = nativeFolder.back() == '/' ? nativeFolder : nativeFolder + "/";
    while (dirent* e = ::readdir(dir)) {
        if (!MatchFileNamePattern(namePattern.c_str(), e->d_name))
            continue;
        std::string entry = prefix + e->d_name;
        struct stat st;
        struct stat link;
        const bool isLink = ::lstat(entry.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
        // The entry is described by what a link leads to; when that is missing, the link's own
        // status is used, so dangling links are still listed.
        if (::stat(entry.c_str(), &st) != 0 && ::lstat(entry.c_str(), &st) != 0)
            continue; // vanished meanwhile
        WIN32_FIND_DATAA found;
        FillFindData(found, e->d_name, st);
        // FILE_ATTRIBUTE_NORMAL may not stand beside another attribute, so it goes when the link
        // mark is added.
        if (isLink)
            found.dwFileAttributes = (found.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_REPARSE_POINT;
        state->entries.push_back(found);
    }
    ::closedir(dir);
    if (state->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // readdir gives no useful order. The dot entries come first, then names without regard to
    // case; strcmp settles names that differ only in case, so the order is the same each time.
    auto rank = [](const char* n) { return std::strcmp(n, ".") == 0 ? 0 : std::strcmp(n, "..") == 0 ? 1 : 2; };
    std::sort(state->entries.begin(), state->entries.end(), [&](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
        int ra = rank(a.cFileName), rb = rank(b.cFileName);
        if (ra != rb)
            return ra < rb;
        int folded = ::strcasecmp(a.cFileName, b.cFileName);
        return folded != 0 ? folded < 0 : std::strcmp(a.cFileName, b.cFileName) < 0;
    });
    *data = state->entries[0];
    // Entry 0 has just been handed out through data.
    state->next = 1;
    // Taken before the state moves into the map; moving the unique_ptr leaves the object at its
    // address, so the handle stays valid.
    HANDLE handle = state.get();
    std::lock_guard lock(g_findMutex);
    FindStates().emplace(handle, std::move(state));
    return handle;
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data)
{
    std::lock_guard lock(g_findMutex);
    auto it = FindStates().find(find);
    if (it == FindStates().end() || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    FindState& state = *it->second;
    // A used-up search stays in the map and gives this answer on each further call until
    // FindClose.
    if (state.next >= state.entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = state.entries[state.next++];
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    std::lock_guard lock(g_findMutex);
    // Erasing the entry frees the listing as well; a handle no longer in the map is reported as
    // invalid.
    if (FindStates().erase(find) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// --- CFileFind -------------------------------------------------------------

CFileFind::~CFileFind()
{
    Close();
}

void CFileFind::Close()
{
    // Closing twice does no harm because the handle is cleared below; FindFile and the destructor
    // both rely on that.
    if (m_find && m_find != INVALID_HANDLE_VALUE)
        ::FindClose(m_find);
    m_find = nullptr;
    m_hasNext = false;
    m_hasCurrent = false;
    m_root.Empty();
}

BOOL CFileFind::FindFile(LPCSTR name, DWORD)
{
    Close();
    std::string pattern = name && *name ? name : "*.*";
    // The first match goes to m_next, not m_current: nothing is current until FindNextFile is
    // called.
    HANDLE h = ::FindFirstFileA(pattern.c_str(), &m_next);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    m_find = h;
    m_hasNext = true;

    size_t sep = pattern.find_last_of("\\/");
    std::string root = sep == std::string::npos ? std::string() : pattern.substr(0, sep + 1);
    bool absolute = !root.empty() && (root[0] == '/' || root[0] == '\\' || (root.size() >= 2 && root[1] == ':'));
    if (!absolute) {
        char cwd[4096];
        if (::GetCurrentDirectoryA(sizeof cwd, cwd) > 0 && std::strlen(cwd) < sizeof cwd)
            root = std::string(cwd) + (std::strcmp(cwd, "/") == 0 ? "" : "/") + root;
    }
    m_root = root;
    return TRUE;
}

// Makes the entry read ahead the current one and fetches its successor. The result says whether
// more follow, not whether this call gave a file: with two files it returns TRUE, then FALSE, and
// both are to be read. A loop that skips the file after FALSE loses the last one.
BOOL CFileFind::FindNextFile()
{
    if (!m_hasNext)
        return FALSE;
    m_current = m_next;
    m_hasCurrent = true;
    m_hasNext = ::FindNextFileA(m_find, &m_next) != FALSE;
    return m_hasNext ? TRUE : FALSE;
}

CString CFileFind::GetFileName() const
{
    return m_hasCurrent ? CString(m_current.cFileName) : CString();
}

CString CFileFind::GetFilePath() const
{
    // FindFile keeps the trailing separator on the root, so the name can follow directly.
    return m_hasCurrent ? m_root + m_current.cFileName : CString();
}

CString CFileFind::GetFileTitle() const
{
    if (!m_hasCurrent)
        return CString();
    char title[_MAX_FNAME];
    // Only the last extension is dropped: "a.tar.gz" has the title "a.tar".
    _splitpath(m_current.cFileName, nullptr, nullptr, title, nullptr);
    return CString(title);
}

CString CFileFind::GetRoot() const
{
    return m_root;
}

ULONGLONG CFileFind::GetLength() const
{
    if (!m_hasCurrent)
        return 0;
    return (static_cast<ULONGLONG>(m_current.nFileSizeHigh) << 32) | m_current.nFileSizeLow;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* time) const
{
    if (!m_hasCurrent || !time)
        return FALSE;
    *time = m_current.ftLastWriteTime;
    return TRUE;
}

BOOL CFileFind::GetLastWriteTime(CTime& time) const
{
    if (!m_hasCurrent)
        return FALSE;
    // CTime receives whole seconds; the FILETIME overload keeps the finer steps.
    time = CTime(FileTimeToUnix(m_current.ftLastWriteTime));
    return TRUE;
}

BOOL CFileFind::IsDots() const
{
    return m_hasCurrent && IsDirectory() &&
           (std::strcmp(m_current.cFileName, ".") == 0 || std::strcmp(m_current.cFileName, "..") == 0);
}

BOOL CFileFind::MatchesMask(DWORD mask) const
{
    // One shared bit is enough: a mask of read-only and hidden matches a file that is only hidden.
    return m_hasCurrent && (m_current.dwFileAttributes & mask) != 0;
}
