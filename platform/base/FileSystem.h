#pragma once
// File and folder functions of Win32 and the C run-time. Every path may be a
// Windows-style path ("Setting\\WindowStyle.ini", "C:\\x\\y"): it goes through
// ToNativePath (PathMap.h), so backslashes work and each element is matched
// without regard to case. Failures set the thread's last-error code to the
// Windows code (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ...); the run-time
// functions (_access, _mkdir, _rmdir) set errno instead, as they do on Windows.

#include <cstdint>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// --- error codes -----------------------------------------------------------

// Windows error code for an errno value of a file operation.
DWORD ErrnoToWinError(int err);
// Sets the last error from errno (ENOENT becomes ERROR_PATH_NOT_FOUND when the
// path's folder is missing, as Windows tells the two apart).
void SetLastErrorFromErrno(int err, const char* nativePath = nullptr);

// --- run-time functions ----------------------------------------------------

// Mode 0 existence, 2 write, 4 read, 6 both. 0 when allowed, else -1.
int _access(const char* path, int mode);
int _mkdir(const char* path);  // one level; 0 or -1 (errno EEXIST, ENOENT, ...)
int _rmdir(const char* path);  // empty folders only

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

// Splits a path into drive ("C:"), folder (up to and including the last '\\'
// or '/'), name and extension (from the last '.' of the file part, dot
// included). Any output may be null; each is cut to its _MAX_ size.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
// The reverse: drive (a colon added when missing), folder (a '\\' added when
// it does not end in a separator), name, extension (a '.' added when missing).
// The result is cut to _MAX_PATH bytes including the NUL.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);

// --- Win32 file functions --------------------------------------------------

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
// A symbolic link, as a link: its other attributes are its target's.
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryA(LPCSTR path);
BOOL DeleteFileA(LPCSTR path);
// Copies the content (the target gets the source's modification time).
BOOL CopyFileA(LPCSTR existingFile, LPCSTR newFile, BOOL failIfExists);
// Fails with ERROR_ALREADY_EXISTS when the target exists; a file moves across
// file systems by copying.
BOOL MoveFileA(LPCSTR existingFile, LPCSTR newFile);
BOOL MoveFileExA(LPCSTR existingFile, LPCSTR newFile, DWORD flags);

// A folder has FILE_ATTRIBUTE_DIRECTORY; FILE_ATTRIBUTE_READONLY when it has
// no write permission bits; FILE_ATTRIBUTE_HIDDEN when its name starts with
// '.'; a file with none of these is FILE_ATTRIBUTE_NORMAL.
// INVALID_FILE_ATTRIBUTES when missing.
DWORD GetFileAttributesA(LPCSTR path);
// Only FILE_ATTRIBUTE_READONLY has an effect (it removes the write permissions).
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);
BOOL PathFileExistsA(LPCSTR path);

// Size of a file in bytes, or -1 when it does not exist or is a folder.
int64_t GetFileLength(const char* path);

// --- finding files ---------------------------------------------------------

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

// Lists the entries of a folder matching the last element of the pattern:
// '*' any run of characters, '?' one character, compared without regard to
// ASCII case; a trailing ".*" also matches names without a dot, so "*.*" is
// every entry. "." and ".." are listed first (when the pattern matches them),
// the other entries in name order. A pattern without wildcards names one
// entry. INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (nothing matches) or
// ERROR_PATH_NOT_FOUND (no such folder).
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE find);

// Wildcard match of one name against one pattern element, as FindFirstFileA does.
bool MatchFileNamePattern(const char* pattern, const char* name);

// The names without the A suffix, as the program's code writes them.
using WIN32_FIND_DATA = WIN32_FIND_DATAA;
using LPWIN32_FIND_DATA = LPWIN32_FIND_DATAA;
inline BOOL CreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES security) { return CreateDirectoryA(path, security); }
inline BOOL RemoveDirectory(LPCSTR path) { return RemoveDirectoryA(path); }
inline BOOL DeleteFile(LPCSTR path) { return DeleteFileA(path); }
inline BOOL CopyFile(LPCSTR from, LPCSTR to, BOOL failIfExists) { return CopyFileA(from, to, failIfExists); }
inline BOOL MoveFile(LPCSTR from, LPCSTR to) { return MoveFileA(from, to); }
inline BOOL MoveFileEx(LPCSTR from, LPCSTR to, DWORD flags) { return MoveFileExA(from, to, flags); }
inline DWORD GetFileAttributes(LPCSTR path) { return GetFileAttributesA(path); }
inline BOOL SetFileAttributes(LPCSTR path, DWORD attributes) { return SetFileAttributesA(path, attributes); }
inline BOOL PathFileExists(LPCSTR path) { return PathFileExistsA(path); }
inline HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATAA data) { return FindFirstFileA(pattern, data); }
inline BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATAA data) { return FindNextFileA(find, data); }

class CTime;

// The class library's finder: FindFile, then FindNextFile before the first
// entry is read; FindNextFile is FALSE when the entry it moved to is the last.
class CFileFind {
public:
    CFileFind() = default;
    virtual ~CFileFind();
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // A null name finds "*.*" in the current folder.
    virtual BOOL FindFile(LPCSTR name = nullptr, DWORD unused = 0);
    virtual BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    // The folder part of the pattern (made absolute) followed by the name.
    CString GetFilePath() const;
    CString GetFileTitle() const;  // the name without its extension
    CString GetRoot() const;
    ULONGLONG GetLength() const;
    BOOL GetLastWriteTime(CTime& time) const;
    BOOL GetLastWriteTime(FILETIME* time) const;
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }
    BOOL IsDots() const;
    BOOL MatchesMask(DWORD mask) const;

private:
    HANDLE m_find = nullptr;
    bool m_hasNext = false;
    bool m_hasCurrent = false;
    WIN32_FIND_DATAA m_next{};
    WIN32_FIND_DATAA m_current{};
    CString m_root;
};
