/*
 * Answers Win32 system queries from fixed values and the C library: a constant Windows version,
 * paths returned as given, and variables from the process environment. Path and variable results
 * go through CopyOut, which applies the shared length rules; ExpandEnvironmentStringsA builds its
 * text first and has its own size rule. Debug output goes to standard error under a mutex.
 */
#include "platform/base/SystemInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace {

// The Win32 length rules for a text copied out: the length without the NUL
// when it fits, else the size needed with it.
DWORD CopyOut(std::string_view text, LPSTR buffer, DWORD size)
{
    // For "abc", a size of 4 copies the text and returns 3; a size of 3 writes nothing and returns
    // 4.
    if (!buffer || text.size() + 1 > size)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<DWORD>(text.size());
}

std::mutex g_debugOutput;

}  // namespace

BOOL GetVersionExA(LPOSVERSIONINFOA info)
{
    // The size field tells which record the caller allocated, so it is checked before anything is
    // written.
    if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) &&
                  info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const bool extended = info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA);
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    std::strcpy(info->szCSDVersion, "Service Pack 3");
    if (extended) {
        // Valid because the extended record starts with the same fields; its additional ones lie
        // beyond the end of the basic record.
        auto* ex = reinterpret_cast<OSVERSIONINFOEXA*>(info);
        ex->wServicePackMajor = 3;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0;
        ex->wProductType = VER_NT_WORKSTATION;
        ex->wReserved = 0;
    }
    return TRUE;
}

void OutputDebugStringA(LPCSTR text)
{
    std::string_view line = text ? text : "";
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    std::lock_guard guard(g_debugOutput);
    // The precision is needed because the view, once shortened, does not end at a NUL.
    std::fprintf(stderr, "debug: %.*s\n", static_cast<int>(line.size()), line.data());
}

DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD bufferLength)
{
    if (!longPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The source and the buffer may be the same: copy through a string.
    return CopyOut(std::string(longPath), shortPath, bufferLength);
}

DWORD GetLongPathNameA(LPCSTR shortPath, LPSTR longPath, DWORD bufferLength)
{
    return GetShortPathNameA(shortPath, longPath, bufferLength);
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size)
{
    const char* value = name ? std::getenv(name) : nullptr;
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    // A variable set to an empty text also gives 0 when the buffer has room, but leaves the last
    // error alone.
    return CopyOut(value, buffer, size);
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value)
{
    if (!name || !*name || std::strchr(name, '=')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A null value removes the variable, while an empty one keeps it set with no text.
    return (value ? ::setenv(name, value, 1) : ::unsetenv(name)) == 0 ? TRUE : FALSE;
}

DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size)
{
    if (!source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string out;
    std::string_view rest = source;
    while (!rest.empty()) {
        const size_t open = rest.find('%');
        // Without an opening '%' this is npos as well, so one test below covers both a missing and
        // an unpaired sign.
        const size_t close = open == std::string_view::npos ? open : rest.find('%', open + 1);
        if (close == std::string_view::npos) {
            out += rest;
            break;
        }
        out += rest.substr(0, open);
        const std::string name(rest.substr(open + 1, close - open - 1));
        // An empty name is treated as unknown, so "%%" comes out unchanged.
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            out += value;
            rest.remove_prefix(close + 1);
        } else {
            // Unknown: the first '%' stays, the second may open the next name.
            out += rest.substr(open, close - open);
            // Leaves the second '%' in place: with only B set, to "x", "%A%B%" first yields "%A",
            // then reads "%B%" and ends as "%Ax".
            rest.remove_prefix(close);
        }
    }
    // The result is complete before the buffer is touched, so source and destination may overlap.
    if (destination && out.size() + 1 <= size) {
        std::memcpy(destination, out.c_str(), out.size() + 1);
    }
    return static_cast<DWORD>(out.size() + 1);
}
