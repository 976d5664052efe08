#pragma once
// Small system queries the program's code makes: the Windows version it runs
// on, debug output, short path names and environment variables.

#include "platform/base/WinTypes.h"

#define VER_PLATFORM_WIN32s 0u
#define VER_PLATFORM_WIN32_WINDOWS 1u
#define VER_PLATFORM_WIN32_NT 2u
#define VER_NT_WORKSTATION 1u

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148, "the version record is 148 bytes");
struct OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOEXA) == 156, "the extended version record is 156 bytes");
using OSVERSIONINFO = OSVERSIONINFOA;
using OSVERSIONINFOEX = OSVERSIONINFOEXA;
using LPOSVERSIONINFOA = OSVERSIONINFOA*;

// The system the program's code was written for: the NT platform, version
// 5.1 (build 2600, Service Pack 3), so code that chooses between the NT and
// the 9x ways takes the NT way. dwOSVersionInfoSize must be the size of one of
// the two records (the extended one gets its extra fields too); otherwise
// FALSE and ERROR_INSUFFICIENT_BUFFER.
BOOL GetVersionExA(LPOSVERSIONINFOA info);
inline BOOL GetVersionEx(LPOSVERSIONINFOA info) { return GetVersionExA(info); }
inline BOOL GetVersionExA(OSVERSIONINFOEXA* info) { return GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(info)); }
inline BOOL GetVersionEx(OSVERSIONINFOEXA* info) { return GetVersionExA(info); }

// Writes the text to standard error, one line per call marked "debug: " (a
// trailing line break of the text is not doubled). Thread-safe.
void OutputDebugStringA(LPCSTR text);
inline void OutputDebugString(LPCSTR text) { OutputDebugStringA(text); }

// There are no 8.3 short names here: GetShortPathNameA and GetLongPathNameA
// copy the path unchanged, whether it exists or not. Code that derives a name
// from the short form (a help key such as "ABCDEF~1.EXE-10111") therefore
// gets the long file name ("Tidemark.exe-10111"). The result follows the
// Win32 length rules: the length without the NUL, or the size needed with it
// when the buffer is too small; 0 with ERROR_INVALID_PARAMETER for no path.
DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD bufferLength);
DWORD GetLongPathNameA(LPCSTR shortPath, LPSTR longPath, DWORD bufferLength);
inline DWORD GetShortPathName(LPCSTR l, LPSTR s, DWORD n) { return GetShortPathNameA(l, s, n); }
inline DWORD GetLongPathName(LPCSTR s, LPSTR l, DWORD n) { return GetLongPathNameA(s, l, n); }

// The variable's value with the Win32 length rules; 0 with
// ERROR_ENVVAR_NOT_FOUND when it is not set.
#define ERROR_ENVVAR_NOT_FOUND 203u
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
// Replaces each %NAME% by the variable's value (unknown ones stay as they
// are). Returns the size needed including the NUL, as Windows does; the
// buffer is filled only when it is large enough.
DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size);
inline DWORD GetEnvironmentVariable(LPCSTR n, LPSTR b, DWORD s) { return GetEnvironmentVariableA(n, b, s); }
inline BOOL SetEnvironmentVariable(LPCSTR n, LPCSTR v) { return SetEnvironmentVariableA(n, v); }
inline DWORD ExpandEnvironmentStrings(LPCSTR s, LPSTR d, DWORD n) { return ExpandEnvironmentStringsA(s, d, n); }
