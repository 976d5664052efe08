/*
 * Lists the sections or the keys of an ini file by asking the profile functions for their
 * double-NUL list and splitting it into single names. Both listings first take the file's size,
 * which tells whether there is anything to read and sets the size of the list buffer. Each name
 * found is then appended to the caller's array.
 */
#include "settings/tools/IniEnumeration.h"

#include <cstring>
#include <string>

#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"

namespace {

constexpr int kValueLimit = 1024;

// The profile functions' double-NUL list in a buffer the file's text fits
// in: a file in the old encoding grows when read as UTF-8 (two bytes to at
// most three), so the file's size alone could cut the list.
std::string ProfileList(const char* path, const char* section, int64_t size)
{
    // A file of 100 bytes gets 202, above the 150 its text can grow to plus the closing NULs.
    std::string buffer(static_cast<size_t>(size) * 2 + 2, '\0');
    const DWORD used = section ? ::GetPrivateProfileStringA(section, nullptr, "", buffer.data(),
                                                            static_cast<DWORD>(buffer.size()), path)
                               : ::GetPrivateProfileSectionNamesA(buffer.data(), static_cast<DWORD>(buffer.size()), path);
    // The count returned leaves out the final NUL, so the unused zeros behind the list are
    // dropped.
    buffer.resize(used);
    return buffer;
}

template <class Each>
void ForEachName(const std::string& list, Each each)
{
    // The list "a\0b\0" gives a at 0 and b at 2, then at becomes 4 and the loop ends. A last name
    // without a NUL runs to the end of the list.
    for (size_t at = 0; at < list.size();) {
        const size_t end = list.find('\0', at);
        const std::string name = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!name.empty())
            each(name);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
}

int64_t ListableSize(const char* path)
{
    if (!path || !*path || !::PathFileExistsA(path))
        return 0;
    const int64_t size = GetFileLength(path);
    return size > 0 ? size : 0;
}

}  // namespace

int ListIniFileSections(const char* path, CStringArray* names)
{
    const int64_t size = ListableSize(path);
    if (size == 0 || !names)
        return 0;
    ForEachName(ProfileList(path, nullptr, size), [&](const std::string& name) { names->Add(name.c_str()); });
    // Names already in the array count too: 2 before the call and 3 found give 5.
    return static_cast<int>(names->GetSize());
}

int ListIniSectionEntries(const char* path, const char* section, CStringArray* keys, CStringArray* values)
{
    const int64_t size = ListableSize(path);
    if (size == 0 || !keys || !section)
        return 0;
    ForEachName(ProfileList(path, section, size), [&](const std::string& key) {
        keys->Add(key.c_str());
        // An empty value is added as well, so keys and values stay in step when both arrays start
        // at the same size.
        if (values) {
            char value[kValueLimit] = {};
            ::GetPrivateProfileStringA(section, key.c_str(), "", value, kValueLimit, path);
            values->Add(value);
        }
    });
    return static_cast<int>(keys->GetSize());
}
