#pragma once
// The shell's special folders. The ones that belong to the user's programs
// (favourites, history, the browser's cache and cookies, documents, the
// desktop, application data) lie below the data root, with the names
// Windows gives them, so each data root has its own; the registry's "User
// Shell Folders" and "Shell Folders" keys report the same paths
// (Registry.h). The Windows and system folders are the file system's root.

#include <cstddef>
#include <string>

#include "platform/base/WinTypes.h"

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_FAVORITES 0x0006
#define CSIDL_STARTUP 0x0007
#define CSIDL_RECENT 0x0008
#define CSIDL_SENDTO 0x0009
#define CSIDL_STARTMENU 0x000B
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_DRIVES 0x0011
#define CSIDL_FONTS 0x0014
#define CSIDL_TEMPLATES 0x0015
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_INTERNET_CACHE 0x0020
#define CSIDL_COOKIES 0x0021
#define CSIDL_HISTORY 0x0022
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_FLAG_CREATE 0x8000

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// The folder's path (native, no trailing '/'), created when asked; FALSE for a
// folder kind not listed above, a folder that does not exist and is not to be
// created, or one that cannot be created.
BOOL SHGetSpecialFolderPathA(HWND hwnd, LPSTR pszPath, int csidl, BOOL fCreate);
inline BOOL SHGetSpecialFolderPath(HWND h, LPSTR p, int csidl, BOOL create)
{
    return SHGetSpecialFolderPathA(h, p, csidl, create);
}
// The same with CSIDL_FLAG_CREATE in csidl; E_INVALIDARG for an unknown kind.
HRESULT SHGetFolderPathA(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath);
inline HRESULT SHGetFolderPath(HWND h, int csidl, HANDLE token, DWORD flags, LPSTR path)
{
    return SHGetFolderPathA(h, csidl, token, flags, path);
}

namespace tidemark {
// The folder's native path; empty for a kind not listed above. Nothing is created.
std::string KnownFolderPath(int csidl);
// The names the registry's shell-folder keys use, with their kinds.
struct ShellFolderName {
    const char* registryName;
    int csidl;
};
extern const ShellFolderName kShellFolderNames[];
extern const size_t kShellFolderNameCount;
}  // namespace tidemark
