#pragma once
// Windows-style paths as the program writes them, mapped to native ones.
//
// - Backslashes become '/'; runs of separators collapse to one.
// - A drive prefix is dropped: "C:\a\b" is the absolute "/a/b", and the
//   drive-relative "C:a" is "a" below the current folder. There is one file
//   tree here, so every drive letter names its root.
// - Each element that exists is matched against the folder's entries with
//   ASCII case folding, preferring the exact spelling, so "Setting\WindowStyle.ini"
//   finds setting/windowstyle.ini. From the first element that exists in no
//   spelling on, the caller's spelling is kept: a new file gets the case the
//   caller gave. Among several spellings that differ only in case, the first in
//   byte order wins.
// - Relative paths stay relative (to the process's current folder).
//
// When the spelling given exists it is used without reading any folder.
// Folder listings used for the case matching are cached while the folder's
// change time proves them current; changes this process makes to a folder's
// entries update its listing in place (OwnEntryChange), so creating many files
// in one folder does not read it again for each.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

std::string ToNativePath(std::string_view path);

// The same; when the path is there as written and is no symbolic link,
// `status` receives its status (what stat gives for it), which callers that
// ask whether a file is there need not ask for again.
std::string ToNativePath(std::string_view path, std::optional<struct stat>& status);

// ASCII case-insensitive equality of two names (bytes above 0x7F compare exactly).
bool EqualsNoCaseAscii(std::string_view a, std::string_view b);

namespace tidemark::detail {

// Brackets a change this process makes to the entries of one or two folders
// (create, remove, rename, make or remove a folder) at the native paths given:
// construct it just before the change; on destruction the cached listings of
// the folders, if current just before, follow the change instead of being read
// again. Whether each entry exists afterwards is checked, so a failed change
// does no harm.
class OwnEntryChange {
public:
    explicit OwnEntryChange(std::string_view nativePath, std::string_view otherPath = {});
    ~OwnEntryChange();
    OwnEntryChange(const OwnEntryChange&) = delete;
    OwnEntryChange& operator=(const OwnEntryChange&) = delete;

    struct Before {
        std::string folder;
        std::string name;
        bool known = false;  // the folder's listing was cached and current
        unsigned long long dev = 0, ino = 0;
        long long ctimeSec = 0, ctimeNsec = 0;
    };

private:
    Before before_[2];
};

} // namespace tidemark::detail
