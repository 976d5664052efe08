#pragma once
// The registry values the program reads and writes, kept in one text file,
// "registry.ini" in the data root. Keys are paths below a predefined root,
// matched without regard to ASCII case; each key holds named values of a type
// (REG_SZ, REG_DWORD, REG_BINARY, ...). Every change is written to the file at
// once. The file is re-read when the data root changes.
//
// File form (one section per key, values in the order they were first set):
//   [HKEY_CURRENT_USER\Software\Maker\Product]
//   @=sz:text of the unnamed value
//   Name=sz:/path/of/the/program
//   Count=dword:0000002a
//   Blob=binary:00ff10
// Names and texts escape '%', '=', '[', ';', '@', control characters and
// enclosing blanks as %XX.
//
// Access rights and security attributes are accepted and ignored. Results are
// Win32 error codes.
//
// The shell's folders of the data root (KnownFolders.h) are always present
// under HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer,
// keys "User Shell Folders" and "Shell Folders", as on Windows.

#include "platform/base/WinTypes.h"

using LSTATUS = LONG;
using REGSAM = DWORD;
using PHKEY = HKEY*;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u

#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

#ifndef ERROR_NO_MORE_ITEMS
#define ERROR_NO_MORE_ITEMS 259u
#endif
#ifndef ERROR_KEY_DELETED
#define ERROR_KEY_DELETED 1018u
#endif

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                        const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition);
LSTATUS RegCloseKey(HKEY key);
// A key with subkeys is not deleted (ERROR_ACCESS_DENIED).
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey);

// name NULL or "" is the key's unnamed value. data NULL with a size pointer
// asks for the size; a buffer smaller than the value gives ERROR_MORE_DATA and
// the size needed, the buffer untouched. Texts are returned zero-terminated
// and their size counts the zero.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
// A REG_SZ or REG_EXPAND_SZ value ends at the first zero within size bytes, so
// a size with or without the terminating zero stores the same text.
LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR name);

// Subkeys in ASCII case-insensitive name order; values in the order they were
// first set. ERROR_NO_MORE_ITEMS past the last. nameLength is in characters:
// the buffer's size going in, the name's length without the zero coming out.
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPSTR keyClass,
                      LPDWORD classLength, FILETIME* lastWriteTime);
LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD size);

inline LSTATUS RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    return RegOpenKeyExA(key, subKey, options, access, result);
}
inline LSTATUS RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                              const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition)
{
    return RegCreateKeyExA(key, subKey, reserved, keyClass, options, access, security, result, disposition);
}
inline LSTATUS RegDeleteKey(HKEY key, LPCSTR subKey) { return RegDeleteKeyA(key, subKey); }
inline LSTATUS RegQueryValueEx(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
{
    return RegQueryValueExA(key, name, reserved, type, data, size);
}
inline LSTATUS RegSetValueEx(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    return RegSetValueExA(key, name, reserved, type, data, size);
}
inline LSTATUS RegDeleteValue(HKEY key, LPCSTR name) { return RegDeleteValueA(key, name); }
inline LSTATUS RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPSTR keyClass,
                            LPDWORD classLength, FILETIME* lastWriteTime)
{
    return RegEnumKeyExA(key, index, name, nameLength, reserved, keyClass, classLength, lastWriteTime);
}
inline LSTATUS RegEnumValue(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                            LPBYTE data, LPDWORD size)
{
    return RegEnumValueA(key, index, name, nameLength, reserved, type, data, size);
}

// Drops what is held in memory so that the next call reads the file again
// (after the file was replaced from outside, and in tests).
void ReloadRegistry();
