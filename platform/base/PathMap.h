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
// Folder listings used for the case matching are cached only while the
// folder's change time proves them current.

#include <string>
#include <string_view>

std::string ToNativePath(std::string_view path);

// ASCII case-insensitive equality of two names (bytes above 0x7F compare exactly).
bool EqualsNoCaseAscii(std::string_view a, std::string_view b);
