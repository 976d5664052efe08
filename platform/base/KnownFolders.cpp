/*
 * Turns CSIDL folder kinds into native paths and creates the folders on request. SHGetFolderPathA
 * moves its create flag into an argument and calls SHGetSpecialFolderPathA, which gets the path
 * from KnownFolderPath, creates the folder if wanted and fills the caller's buffer.
 * KnownFolderPath only composes a string: it tries the table of folders below the data root, then
 * a few fixed places.
 */
#include "platform/base/KnownFolders.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/base/Com.h"
#include "platform/base/DataRoot.h"

namespace tidemark {
namespace {

// Folders below the data root, by kind.
const struct {
    int csidl;
    const char* below;
} kBelowRoot[] = {
    {CSIDL_DESKTOP, "Desktop"},
    {CSIDL_DESKTOPDIRECTORY, "Desktop"},
    {CSIDL_PERSONAL, "My Documents"},
    {CSIDL_FAVORITES, "Favorites"},
    {CSIDL_PROGRAMS, "Start Menu/Programs"},
    {CSIDL_STARTUP, "Start Menu/Programs/Startup"},
    {CSIDL_STARTMENU, "Start Menu"},
    {CSIDL_RECENT, "Recent"},
    {CSIDL_SENDTO, "SendTo"},
    {CSIDL_TEMPLATES, "Templates"},
    {CSIDL_APPDATA, "Application Data"},
    {CSIDL_LOCAL_APPDATA, "Local Settings/Application Data"},
    {CSIDL_COMMON_APPDATA, "All Users/Application Data"},
    {CSIDL_INTERNET_CACHE, "Local Settings/Temporary Internet Files"},
    {CSIDL_COOKIES, "Cookies"},
    {CSIDL_HISTORY, "Local Settings/History"},
};

}  // namespace

// Each kind named here also has a row in kBelowRoot, so KnownFolderPath puts all of them below the
// data root.
const ShellFolderName kShellFolderNames[] = {
    {"Desktop", CSIDL_DESKTOPDIRECTORY}, {"Personal", CSIDL_PERSONAL},   {"Favorites", CSIDL_FAVORITES},
    {"Programs", CSIDL_PROGRAMS},        {"Startup", CSIDL_STARTUP},     {"Start Menu", CSIDL_STARTMENU},
    {"Recent", CSIDL_RECENT},            {"SendTo", CSIDL_SENDTO},       {"Templates", CSIDL_TEMPLATES},
    {"AppData", CSIDL_APPDATA},          {"Local AppData", CSIDL_LOCAL_APPDATA},
    {"Cache", CSIDL_INTERNET_CACHE},     {"Cookies", CSIDL_COOKIES},     {"History", CSIDL_HISTORY},
};
const size_t kShellFolderNameCount = std::size(kShellFolderNames);

std::string KnownFolderPath(int csidl)
{
    // The table holds bare kinds: 0x801A must become 0x001A to match CSIDL_APPDATA.
    csidl &= ~CSIDL_FLAG_CREATE;
    for (const auto& folder : kBelowRoot)
        if (folder.csidl == csidl)
            return DataRoot() + folder.below;
    switch (csidl) {
    case CSIDL_WINDOWS:
    case CSIDL_SYSTEM:
    case CSIDL_DRIVES:
        return "/";
    case CSIDL_PROGRAM_FILES: {
        // The folder the program's executable lies in sits in it.
        std::string folder = ExecutableFolder();
        // The first parent_path only drops the trailing '/': "/opt/app/bin/" becomes
        // "/opt/app/bin", then "/opt/app".
        return folder.size() > 1 ? std::filesystem::path(folder).parent_path().parent_path().string() : "/";
    }
    case CSIDL_FONTS:
        return "/usr/share/fonts";
    default:
        return {};
    }
}

}  // namespace tidemark

BOOL SHGetSpecialFolderPathA(HWND, LPSTR pszPath, int csidl, BOOL fCreate)
{
    if (!pszPath)
        return FALSE;
    pszPath[0] = '\0';
    const std::string path = tidemark::KnownFolderPath(csidl);
    // MAX_PATH includes the terminator, so the longest path accepted has MAX_PATH - 1 characters.
    if (path.empty() || path.size() >= MAX_PATH)
        return FALSE;
    std::error_code ec;
    // The outcome in ec is not looked at; the directory test below decides, for new and existing
    // folders alike.
    if (fCreate || (csidl & CSIDL_FLAG_CREATE))
        std::filesystem::create_directories(path, ec);
    if (!std::filesystem::is_directory(path, ec))
        return FALSE;  // missing, and not to be (or not able to be) created
    std::memcpy(pszPath, path.c_str(), path.size() + 1);
    return TRUE;
}

// The token and the SHGFP_TYPE value are ignored, so current and default paths are the same.
HRESULT SHGetFolderPathA(HWND hwnd, int csidl, HANDLE, DWORD, LPSTR pszPath)
{
    if (!pszPath)
        return E_INVALIDARG;
    if (!SHGetSpecialFolderPathA(hwnd, pszPath, csidl & ~CSIDL_FLAG_CREATE, (csidl & CSIDL_FLAG_CREATE) != 0))
        return E_INVALIDARG;
    return S_OK;
}
