/*
 * Puts file objects over POSIX descriptors: a base file with open, lock, read, write and close,
 * and a line reader on top of it that buffers ahead and decodes text. Errors arrive as errno
 * values or Windows codes, are folded into a cause code and leave as an exception, except in Open,
 * which can fill the caller's exception object and return FALSE. The descriptor's position is the
 * shared state: the line reader runs it ahead of what the caller has consumed, so its overrides
 * first give the surplus back and then call the base method. Successful writes and length changes
 * are announced under the native path noted at Open.
 */
#include "platform/base/File.h"

#include "platform/base/DataRoot.h"
#include "platform/base/PathMap.h"
#include "platform/base/ProfileBurst.h"
#include "platform/base/TextEncoding.h"
#include "platform/base/detail/FileChangeHub.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace {

const char* CauseText(int cause)
{
    // Indexed by the cause code, so the order must follow the enum in CFileException:
    // sharingViolation is 11 and picks the twelfth text. A code outside 0 to 14 gets the
    // unspecified text.
    static const char* const texts[] = {
        "no error",          "unspecified error", "file not found",       "bad path",
        "too many open files", "access denied",   "invalid file",         "cannot remove the current folder",
        "folder full",       "bad seek",          "hardware I/O error",   "sharing violation",
        "lock violation",    "disk full",         "end of file reached",
    };
    return cause >= 0 && cause < static_cast<int>(std::size(texts)) ? texts[cause] : "unspecified error";
}

// The caller's path made absolute, keeping its own separators.
std::string AbsoluteForm(const char* path)
{
    std::string p = path ? path : "";
    // A leading separator of either kind or a colon in second place counts as absolute. With the
    // current folder "/home/u", "Setting\\a.dat" becomes "/home/u/Setting\\a.dat".
    bool absolute = !p.empty() && (p[0] == '/' || p[0] == '\\' || (p.size() >= 2 && p[1] == ':'));
    if (absolute || p.empty())
        return p;
    char cwd[4096];
    DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
    // On failure, or when the folder name does not fit, the buffer holds nothing usable, so the
    // path stays relative.
    if (n == 0 || n >= sizeof cwd)
        return p;
    std::string base = cwd;
    if (base.back() != '/')
        base += '/';
    return base + p;
}

bool IsReadOnly(const struct stat& st)
{
    // Looks at the mode bits alone, not at what this process may do: 0444 is read-only, 0644 is
    // not, whoever owns the file.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

void FillStatus(CFileStatus& status, const struct stat& st, const std::string& name)
{
    status.m_ctime = CTime(static_cast<int64_t>(st.st_ctim.tv_sec));
    status.m_mtime = CTime(static_cast<int64_t>(st.st_mtim.tv_sec));
    status.m_atime = CTime(static_cast<int64_t>(st.st_atim.tv_sec));
    status.m_size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    BYTE attr = CFile::normal;
    if (S_ISDIR(st.st_mode))
        attr |= CFile::directory;
    if (IsReadOnly(st))
        attr |= CFile::readOnly;
    status.m_attribute = attr;
    // A longer name is cut so that the terminating NUL still fits into the field.
    size_t n = std::min(name.size(), sizeof status.m_szFullName - 1);
    std::memcpy(status.m_szFullName, name.data(), n);
    status.m_szFullName[n] = '\0';
}

// Number of bytes at the end of s that start a UTF-8 sequence not yet complete.
size_t IncompleteUtf8Tail(std::string_view s)
{
    // Walks back over at most three continuation bytes to the last lead byte. A tail of E4 BD
    // finds E4 at i = 2, which needs 3 bytes, so 2 is returned; with E4 BD A0 the sequence is
    // complete and the result is 0. Three continuation bytes without a lead also give 0 and are
    // left to the caller's validity check.
    for (size_t i = 1; i <= std::min<size_t>(3, s.size()); ++i) {
        unsigned char b = static_cast<unsigned char>(s[s.size() - i]);
        if ((b & 0xC0) == 0x80)
            continue;
        size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return need > i ? i : 0;
    }
    return 0;
}

} // namespace

// --- CFileException ----------------------------------------------------------

CFileException::CFileException(int cause, LONG osError, LPCSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
{
    // The initialisers fill only the fields; this call also builds the description that what() and
    // ReportError use.
    Set(cause, osError, fileName);
}

void CFileException::Set(int cause, LONG osError, LPCSTR fileName)
{
    m_cause = cause;
    m_lOsError = osError;
    m_strFileName = fileName;
    m_message = m_strFileName.IsEmpty() ? std::string(CauseText(cause))
                                        : m_strFileName.str() + ": " + CauseText(cause);
}

int CFileException::OsErrorToException(LONG osError)
{
    switch (static_cast<DWORD>(osError)) {
    case ERROR_SUCCESS: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_DIRECTORY: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_CURRENT_DIRECTORY: return removeCurrentDir;
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_GEN_FAILURE: return hardIO;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
    }
}

int CFileException::ErrnoToException(int err)
{
    // Handled ahead of the Windows mapping, so an I/O error gives hardIO whatever code
    // ErrnoToWinError chooses for it.
    if (err == EIO)
        return hardIO;
    return OsErrorToException(static_cast<LONG>(ErrnoToWinError(err)));
}

void CFileException::ThrowOsError(LONG osError, LPCSTR fileName)
{
    throw CFileException(OsErrorToException(osError), osError, fileName);
}

void CFileException::ThrowErrno(int err, LPCSTR fileName)
{
    throw CFileException(ErrnoToException(err), static_cast<LONG>(ErrnoToWinError(err)), fileName);
}

// --- CFile -------------------------------------------------------------------

CFile::CFile(LPCSTR fileName, UINT openFlags)
{
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        throw error;
}

CFile::~CFile()
{
    // Abort and not Close, because Close can throw and a destructor must not. The derived part is
    // already gone here, so only the base version can run.
    if (Descriptor() >= 0)
        CFile::Abort();
}

int CFile::Descriptor() const
{
    // The handle is the descriptor number itself, not a pointer to anything. Descriptor 0 is
    // valid, which is why callers test for less than zero.
    return m_hFile == hFileNull ? -1 : static_cast<int>(reinterpret_cast<intptr_t>(m_hFile));
}

int CFile::CheckedDescriptor() const
{
    int fd = Descriptor();
    if (fd < 0)
        throw CFileException(CFileException::invalidFile, static_cast<LONG>(ERROR_INVALID_HANDLE), m_strFileName);
    return fd;
}

void CFile::ThrowErrno(int err) const
{
    CFileException::ThrowErrno(err, m_strFileName);
}

BOOL CFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error)
{
    // Reopening silently drops the previous file. The call is virtual, so for a CStdioFile it also
    // resets the line buffer, but not m_text, which its Open has set just before.
    if (Descriptor() >= 0)
        Abort();
    // Stored before the first check, so that fail can put the name into the exception; fail
    // empties it afterwards, as the object then stays closed.
    m_strFileName = AbsoluteForm(fileName);
    auto fail = [&](DWORD code) {
        SetLastError(code);
        if (error)
            error->Set(CFileException::OsErrorToException(static_cast<LONG>(code)), static_cast<LONG>(code),
                       m_strFileName);
        m_strFileName.Empty();
        return FALSE;
    };
    if (!fileName || !*fileName)
        return fail(ERROR_PATH_NOT_FOUND);

    std::string native = ToNativePath(fileName);
    // Keys a burst holds back for the file are in it before it is read or
    // written whole.
    tidemark::FlushProfileWritesOf(native);
    UINT access = openFlags & 3;
    bool reading = access == modeRead;
    bool truncate = (openFlags & modeCreate) && !(openFlags & modeNoTruncate);
    int flags = O_CLOEXEC | (reading ? O_RDONLY : access == modeWrite ? O_WRONLY : O_RDWR);
    if (openFlags & modeCreate)
        flags |= O_CREAT;
    // A read-only descriptor cannot be cut later, so it is cut on open.
    if (truncate && reading)
        flags |= O_TRUNC;

    // A missing file fails this stat and goes on to open, which creates it or reports the error.
    // Plain reading skips the test.
    struct stat st;
    if ((!reading || truncate) && ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && IsReadOnly(st))
        return fail(ERROR_ACCESS_DENIED); // the read-only attribute holds for everyone

    std::optional<tidemark::detail::OwnEntryChange> creating;
    if (flags & O_CREAT)
        creating.emplace(native);
    // The mode 0666 is narrowed by the process's umask when a file is created.
    int fd = ::open(native.c_str(), flags, 0666);
    if (fd < 0) {
        SetLastErrorFromErrno(errno, native.c_str());
        return fail(GetLastError());
    }
    // Asked of the descriptor, so it describes the very file that was opened. A folder can be
    // opened for reading under POSIX and has to be turned away here.
    bool known = ::fstat(fd, &st) == 0;
    if (known && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fail(ERROR_ACCESS_DENIED);
    }
    // shareCompat is 0, so an open without share flags takes the exclusive lock. LOCK_NB makes a
    // conflict fail at once instead of waiting. The lock belongs to this open, so a second open in
    // the same process conflicts too. Only EWOULDBLOCK refuses the file; where locking fails for
    // another reason, the open goes on without a lock.
    UINT share = openFlags & 0x70;
    int lockOp = (share == shareCompat || share == shareExclusive) ? LOCK_EX : LOCK_SH;
    if (::flock(fd, lockOp | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return fail(ERROR_SHARING_VIOLATION);
    }
    // Cut only once the file is ours, so a refused open never empties it.
    if (truncate && !reading && ::ftruncate(fd, 0) != 0) {
        // Saved first, since close may overwrite errno.
        int err = errno;
        ::close(fd);
        return fail(ErrnoToWinError(err));
    }
    // From here the object owns the descriptor; the failing paths above had to close it
    // themselves.
    m_hFile = reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
    // st was filled before ftruncate ran and may still show the old size, so a file that was
    // emptied counts as 0.
    m_lengthAtOpen = truncate || !known ? 0 : static_cast<ULONGLONG>(st.st_size);
    if (!reading || truncate) {
        m_changedPath = native;
        if (openFlags & modeCreate)
            tidemark::detail::NotifyFileChanged(native);  // created or emptied
    }
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count)
{
    // Checked before the count, so a closed file throws even when zero bytes are asked for.
    int fd = CheckedDescriptor();
    if (count == 0)
        return 0;
    if (!buffer)
        throw CFileException(CFileException::genericException, static_cast<LONG>(ERROR_INVALID_PARAMETER),
                             m_strFileName);
    auto* out = static_cast<char*>(buffer);
    UINT done = 0;
    // One read may deliver less than asked, so it repeats until count is reached or the file ends.
    // A short result therefore means the end of the file; an error after some bytes throws and
    // their number is lost.
    while (done < count) {
        ssize_t n = ::read(fd, out + done, count - done);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno == EBADF ? EACCES : errno); // open, but not for reading
        }
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count)
{
    int fd = CheckedDescriptor();
    if (count == 0)
        return;
    if (!buffer)
        throw CFileException(CFileException::genericException, static_cast<LONG>(ERROR_INVALID_PARAMETER),
                             m_strFileName);
    const auto* in = static_cast<const char*>(buffer);
    UINT done = 0;
    // The system may take only part of the data, so the rest is offered again from done onwards.
    while (done < count) {
        ssize_t n = ::write(fd, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            // Part of the data is already in the file, so listeners must hear of it before the
            // exception leaves.
            if (done > 0)
                tidemark::detail::NotifyFileChanged(m_changedPath);
            ThrowErrno(err == EBADF ? EACCES : err); // open, but not for writing
        }
        done += static_cast<UINT>(n);
    }
    tidemark::detail::NotifyFileChanged(m_changedPath);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    int fd = CheckedDescriptor();
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : from == end ? SEEK_END : -1;
    if (whence < 0)
        throw CFileException(CFileException::badSeek, static_cast<LONG>(ERROR_INVALID_PARAMETER), m_strFileName);
    // A position beyond the end is accepted; the file grows only when something is written there.
    off_t pos = ::lseek(fd, static_cast<off_t>(offset), whence);
    if (pos < 0) {
        if (errno == EINVAL)
            throw CFileException(CFileException::badSeek, static_cast<LONG>(ERROR_NEGATIVE_SEEK), m_strFileName);
        ThrowErrno(errno);
    }
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const
{
    struct stat st;
    if (::fstat(CheckedDescriptor(), &st) != 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG newLength)
{
    int fd = CheckedDescriptor();
    if (::ftruncate(fd, static_cast<off_t>(newLength)) != 0)
        ThrowErrno(errno);
    tidemark::detail::NotifyFileChanged(m_changedPath);
    // ftruncate leaves the position where it was, so it is moved here.
    Seek(static_cast<LONGLONG>(newLength), begin);
}

ULONGLONG CFile::GetPosition() const
{
    off_t pos = ::lseek(CheckedDescriptor(), 0, SEEK_CUR);
    if (pos < 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(pos);
}

void CFile::Flush()
{
    // There is nothing to push, but a closed file still throws invalidFile.
    CheckedDescriptor();
}

void CFile::Close()
{
    // The members are cleared before the descriptor is closed, so after a throw the object counts
    // as closed and the destructor does not close the same number again, which might by then
    // belong to another file. The name is kept aside for the exception.
    int fd = Descriptor();
    m_hFile = hFileNull;
    m_lengthAtOpen = 0;
    CString name = m_strFileName;
    m_strFileName.Empty();
    m_changedPath.clear();
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        CFileException::ThrowErrno(errno, name);
}

void CFile::Abort()
{
    int fd = Descriptor();
    m_hFile = hFileNull;
    m_lengthAtOpen = 0;
    m_strFileName.Empty();
    m_changedPath.clear();
    if (fd >= 0)
        ::close(fd);
}

CString CFile::GetFilePath() const
{
    return m_strFileName;
}

CString CFile::GetFileName() const
{
    const std::string& path = m_strFileName.str();
    // Both separators count, as paths may be mixed: "/home/u/Setting\\runlog.dat" gives
    // "runlog.dat".
    auto sep = path.find_last_of("\\/");
    return CString(sep == std::string::npos ? path : path.substr(sep + 1));
}

void CFile::SetFilePath(LPCSTR path)
{
    // Changes only the reported name; the open descriptor and the path used for change notices
    // stay.
    m_strFileName = path;
}

BOOL CFile::GetStatus(CFileStatus& status) const
{
    int fd = Descriptor();
    struct stat st;
    // A closed file gives FALSE here instead of an exception.
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return FALSE;
    FillStatus(status, st, m_strFileName.str());
    return TRUE;
}

BOOL CFile::GetStatus(LPCSTR fileName, CFileStatus& status)
{
    if (!fileName || !*fileName)
        return FALSE;
    struct stat st;
    if (::stat(ToNativePath(fileName).c_str(), &st) != 0)
        return FALSE;
    FillStatus(status, st, AbsoluteForm(fileName));
    return TRUE;
}

void CFile::Remove(LPCSTR fileName)
{
    if (!DeleteFileA(fileName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
}

void CFile::Rename(LPCSTR oldName, LPCSTR newName)
{
    if (!MoveFileA(oldName, newName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), oldName);
}

// --- CStdioFile --------------------------------------------------------------

CStdioFile::CStdioFile(LPCSTR fileName, UINT openFlags)
{
    // The base is built with its default constructor and opened from here, because a virtual call
    // inside CFile's constructor would reach CFile::Open and skip the text set-up.
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        throw error;
}

CStdioFile::~CStdioFile() = default;

BOOL CStdioFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error)
{
    m_readAhead.clear();
    m_readPos = 0;
    m_encoding = Encoding::Unknown;
    // typeBinary decides alone: it wins when both type flags are given, and without either the
    // file is text.
    m_text = !(openFlags & typeBinary);
    return CFile::Open(fileName, openFlags & ~static_cast<UINT>(typeText | typeBinary), error);
}

void CStdioFile::DropReadAhead()
{
    // With 65536 bytes buffered and 100 consumed, the descriptor moves back by 65436. Without
    // this, a Read or Write after ReadString would act behind the buffered block instead of right
    // after the last line.
    size_t remaining = m_readAhead.size() - m_readPos;
    m_readAhead.clear();
    m_readPos = 0;
    if (remaining > 0 && ::lseek(CheckedDescriptor(), -static_cast<off_t>(remaining), SEEK_CUR) < 0)
        ThrowErrno(errno);
}

bool CStdioFile::FillReadAhead()
{
    // Consumed bytes go first, so the buffer holds only the unfinished line and the new chunk.
    // This shifts the contents: an index found before the call is no longer valid.
    if (m_readPos > 0) {
        m_readAhead.erase(0, m_readPos);
        m_readPos = 0;
    }
    constexpr size_t kChunk = 1 << 16;
    size_t old = m_readAhead.size();
    m_readAhead.resize(old + kChunk);
    ssize_t n;
    do
        n = ::read(CheckedDescriptor(), m_readAhead.data() + old, kChunk);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        int err = errno;
        // Takes away the unfilled space again, as the buffer's size is counted as bytes read when
        // the position is worked out.
        m_readAhead.resize(old);
        ThrowErrno(err == EBADF ? EACCES : err); // open, but not for reading
    }
    m_readAhead.resize(old + static_cast<size_t>(n));
    return n > 0;
}

CStdioFile::Encoding CStdioFile::DetectEncoding()
{
    // Scans from offset 0 with pread, which leaves the descriptor's position alone. A character
    // split between two blocks is not judged yet: its first bytes are carried over and put before
    // the next block. The first invalid block settles for GBK; pure ASCII and an empty file come
    // out as UTF-8.
    int fd = CheckedDescriptor();
    std::string chunk;
    std::string carry;
    off_t offset = 0;
    for (;;) {
        chunk.assign(carry);
        size_t old = chunk.size();
        chunk.resize(old + (1 << 16));
        ssize_t n = ::pread(fd, chunk.data() + old, chunk.size() - old, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) // end (or unreadable): a leftover partial sequence is not UTF-8
            return carry.empty() ? Encoding::Utf8 : Encoding::Gbk;
        offset += n;
        chunk.resize(old + static_cast<size_t>(n));
        size_t tail = IncompleteUtf8Tail(chunk);
        if (!IsValidUtf8(std::string_view(chunk).substr(0, chunk.size() - tail)))
            return Encoding::Gbk;
        carry = chunk.substr(chunk.size() - tail);
    }
}

BOOL CStdioFile::ReadString(CString& line)
{
    int fd = CheckedDescriptor();
    if (m_text && m_encoding == Encoding::Unknown)
        m_encoding = DetectEncoding();
    // A byte-order mark at the very start is not part of the first line.
    if (m_text && m_readAhead.empty() && ::lseek(fd, 0, SEEK_CUR) == 0) {
        // Peeks without moving the position; only a complete mark is stepped over.
        char bom[3];
        if (::pread(fd, bom, 3, 0) == 3 && std::memcmp(bom, "\xEF\xBB\xBF", 3) == 0)
            ::lseek(fd, 3, SEEK_SET);
    }
    std::string raw;
    for (;;) {
        // Searched anew after each refill, because FillReadAhead moves the unread bytes to the
        // front.
        size_t nl = m_readAhead.find('\n', m_readPos);
        if (nl != std::string::npos) {
            raw.assign(m_readAhead, m_readPos, nl - m_readPos);
            m_readPos = nl + 1;
            break;
        }
        if (!FillReadAhead()) {
            // Nothing left means the end. Otherwise the rest is a last line without a newline:
            // "a\nb" gives "a", then "b", then FALSE, while "a\n" gives "a" and then FALSE.
            if (m_readPos >= m_readAhead.size()) {
                line.Empty();
                return FALSE;
            }
            raw.assign(m_readAhead, m_readPos);
            m_readPos = m_readAhead.size();
            break;
        }
    }
    if (!raw.empty() && raw.back() == '\r')
        raw.pop_back();
    // Converting after the split is sound, because the second byte of a GBK character is never
    // 0x0A.
    line = (m_text && m_encoding == Encoding::Gbk) ? GbkToUtf8(raw) : std::move(raw);
    return TRUE;
}

void CStdioFile::WriteString(LPCSTR text)
{
    if (!text)
        throw CFileException(CFileException::genericException, static_cast<LONG>(ERROR_INVALID_PARAMETER),
                             m_strFileName);
    std::string_view in = text;
    if (!m_text) {
        Write(in.data(), static_cast<UINT>(in.size()));
        return;
    }
    std::string out;
    out.reserve(in.size() + 8);
    // "a\nb\r\n" becomes "a\r\nb\r\n": a newline that already has its "\r" is not given a second
    // one.
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r'))
            out += '\r';
        out += in[i];
    }
    Write(out.data(), static_cast<UINT>(out.size()));
}

UINT CStdioFile::Read(void* buffer, UINT count)
{
    DropReadAhead();
    return CFile::Read(buffer, count);
}

void CStdioFile::Write(const void* buffer, UINT count)
{
    DropReadAhead();
    CFile::Write(buffer, count);
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from)
{
    // Needed above all for a move relative to the current position, which must count from the last
    // consumed byte and not from the end of the buffer.
    DropReadAhead();
    return CFile::Seek(offset, from);
}

ULONGLONG CStdioFile::GetPosition() const
{
    // The unread rest is subtracted: descriptor at 65536, 65536 bytes buffered and 100 consumed
    // gives 100.
    return CFile::GetPosition() - (m_readAhead.size() - m_readPos);
}

void CStdioFile::SetLength(ULONGLONG newLength)
{
    DropReadAhead();
    CFile::SetLength(newLength);
}

void CStdioFile::Close()
{
    // The buffer is thrown away, not given back, since the descriptor's position ends with it.
    m_readAhead.clear();
    m_readPos = 0;
    m_encoding = Encoding::Unknown;
    CFile::Close();
}

void CStdioFile::Abort()
{
    m_readAhead.clear();
    m_readPos = 0;
    m_encoding = Encoding::Unknown;
    CFile::Abort();
}
