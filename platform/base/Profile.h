#pragma once
// Private-profile (ini) files with the behaviour the program's code expects of
// the operating system's reader and writer.
//
// File names are Windows paths and are resolved like every other file name of
// the platform. Sections and keys match without regard to ASCII case. Reads
// are served from a parsed copy of each file, kept without looking at the disk
// until the file changes: a change made through the platform's own file
// functions (these ones, CFile, CStdioFile, CopyFileA, MoveFileA, MoveFileExA,
// DeleteFileA) is seen by the very next read; so is a change made by another
// process, or by code that bypasses those functions, once it is complete:
// each read first takes in the folder watcher's pending news of changes
// (one non-blocking system call). Where a folder cannot be watched
// (and for files behind a link, or named by a relative path) each read checks
// the file's size, modification time and identity instead. Writes go to disk
// through a synced temporary file and a rename, at once or at the end of a
// burst (ProfileBurst.h), so a failed write never leaves half a file behind.
//
// File format as read:
//   [section]      text behind the closing ']' is ignored; a line without ']'
//                  names the section with the rest of the line
//   key=value      split at the first '='; key and value trimmed of blanks; a
//                  value enclosed in matching double or single quotes loses
//                  the quotes when read
//   ;comment       never a key
//   other lines    lines without '=' (and lines with an empty key) are kept
//                  on write but are not keys: they are neither listed nor found
// Lines before the first section belong to no section. When a section or a key
// occurs twice, the first occurrence is the one read and written; deleting
// removes every occurrence.
//
// Integers are read as decimal only: an optional sign and the leading digits,
// wrapping at 32 bits; "0x10" reads as 0. A key whose value is empty reads as
// the default.
//
// Files are written as UTF-8 without a byte-order mark; a file that is not
// valid UTF-8 is read as GBK. Line endings stay as the file has them; a new
// file gets "\r\n". A read never creates a file; a write never creates a
// missing folder.

#include "platform/base/WinTypes.h"

// Value of the key, or the default (NULL = "", trailing blanks dropped).
// section NULL: every section name, each zero-terminated, the list ending in
// an empty name. key NULL: every key of the section, likewise. A value longer
// than the buffer is cut to size - 1 characters and the result is size - 1; a
// list that does not fit is cut to size - 2 characters, ends in two zeros and
// the result is size - 2.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);

// The key's value as a decimal integer (see above), or the default when the
// file, the section or the key is missing or the value is empty.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

// Every section name as a list of zero-terminated names (see above).
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);

// Every key of the section as "key=value" (quotes kept), one zero-terminated
// text per key, the list ending in an empty text; cut as lists are cut above.
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);

// Sets the key's value, creating the file and the section when needed; a new
// key goes behind the last key of its section. key NULL deletes the section,
// value NULL deletes the key. Comments and other lines stay as they are.
// A line break in a name or value ends it, so a value can never add lines.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// Replaces the keys of the section with the "key=value" texts of a list of
// zero-terminated texts that ends in an empty text; data NULL deletes the
// section. Comments and lines without '=' inside the section stay.
BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR data, LPCSTR fileName);

// The names without the character-set suffix, as the program's code uses them.
inline DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                                     LPCSTR fileName)
{
    return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, fileName);
}
inline UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    return GetPrivateProfileIntA(section, key, defaultValue, fileName);
}
inline DWORD GetPrivateProfileSectionNames(LPSTR buffer, DWORD size, LPCSTR fileName)
{
    return GetPrivateProfileSectionNamesA(buffer, size, fileName);
}
inline DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName)
{
    return GetPrivateProfileSectionA(section, buffer, size, fileName);
}
inline BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    return WritePrivateProfileStringA(section, key, value, fileName);
}
inline BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR data, LPCSTR fileName)
{
    return WritePrivateProfileSectionA(section, data, fileName);
}
