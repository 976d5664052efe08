/*
 * Maps a menu command to a link in an ini file and hands that link to an installed callback.
 * OpenUserMenuLink builds the file's path, FindUserMenuLink reads the section's keys and then each
 * key's value until one matches, and the opener set through SetInfoLinkOpener does the opening.
 */
#include "frames/UserMenuLinks.h"

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "core/FolderTable.h"
#include "core/SplitString.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"

namespace {

constexpr const char* kSection = "新增菜单";

InfoLinkOpener& Opener()
{
    // Made on first use, so an opener can be installed whatever order the program's globals are
    // built in.
    static InfoLinkOpener opener;
    return opener;
}

std::vector<CString> SectionKeys(const CString& iniPath)
{
    std::vector<char> buffer(32 * 1024);
    // A null key name asks for all key names of the section, each ended by a NUL.
    const DWORD length = ::GetPrivateProfileStringA(kSection, nullptr, "", buffer.data(),
                                                    static_cast<DWORD>(buffer.size()), iniPath);
    std::vector<CString> keys;
    // For "abc\0de\0" the walk stands at 0, then 4, then 7, which is the length, and stops.
    for (DWORD at = 0; at < length && buffer[at];) {
        const CString key(buffer.data() + at);
        keys.push_back(key);
        at += static_cast<DWORD>(key.GetLength()) + 1;
    }
    return keys;
}

}  // namespace

CString FindUserMenuLink(const CString& iniPath, UINT id)
{
    if (id < USER_LINK_FIRST || id > USER_LINK_LAST)
        return CString();
    if (!std::filesystem::exists(ToNativePath(static_cast<const char*>(iniPath))))
        return CString();
    const int wanted = static_cast<int>(id - USER_LINK_FIRST) + 1;
    for (const CString& key : SectionKeys(iniPath)) {
        char value[1024] = {};
        ::GetPrivateProfileStringA(kSection, key, "", value, sizeof value, iniPath);
        CStringArray parts;
        if (SplitString(value, ",", parts) < 3)
            continue;
        // atoi gives 0 for text that is no number, and wanted is at least 1, so such an entry
        // never matches.
        if (std::atoi(parts[1]) == wanted && !parts[2].IsEmpty())
            return parts[2];
    }
    return CString();
}

void SetInfoLinkOpener(InfoLinkOpener opener) { Opener() = std::move(opener); }

void OpenUserMenuLink(CQKChildFrame& frame, UINT id)
{
    CString path = GetFolderPath(FOLDER_SETTING);
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\' && path[path.GetLength() - 1] != '/')
        path += "\\";
    const CString link = FindUserMenuLink(path + "STockMenu.ini", id);
    if (!link.IsEmpty() && Opener())
        Opener()(frame, link);
}
