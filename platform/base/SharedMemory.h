#pragma once
// Named shared memory with Windows semantics, over POSIX shared memory.
//
// A block is known by its name to every process of this user and data root.
// CreateFileMappingA opens the block when it exists (last error
// ERROR_ALREADY_EXISTS, its size unchanged) and otherwise makes it, filled
// with zeros; OpenFileMappingA only opens. The block goes away when the last
// process that uses it closes its handles and views (or ends). A block left
// behind by processes that crashed counts as gone: the next creator gets fresh
// zeroed memory and OpenFileMappingA does not find it.
//
// Only memory blocks are offered (the file argument must be
// INVALID_HANDLE_VALUE); a NULL name gives memory private to this process.

#include <string>
#include <string_view>

#include "platform/base/KernelObject.h"
#include "platform/base/WinTypes.h"

#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define SEC_COMMIT 0x8000000u

#define FILE_MAP_WRITE 0x2u
#define FILE_MAP_READ 0x4u
#define FILE_MAP_ALL_ACCESS 0xF001Fu

#define ERROR_INVALID_ADDRESS 487u
#define ERROR_MAPPED_ALIGNMENT 1132u

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name);
// NULL with ERROR_FILE_NOT_FOUND when no block of that name exists; never creates one.
HANDLE OpenFileMappingA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
// Maps bytes from the offset (a multiple of 64 KB); 0 bytes maps up to the end.
// A view keeps its block alive after the mapping handle is closed.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID baseAddress);

inline HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maximumSizeHigh,
                                DWORD maximumSizeLow, LPCSTR name)
{
    return CreateFileMappingA(file, attributes, protect, maximumSizeHigh, maximumSizeLow, name);
}
inline HANDLE OpenFileMapping(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name)
{
    return OpenFileMappingA(desiredAccess, inheritHandle, name);
}

namespace tidemark {
// The POSIX shared-memory name ("/tidemark-<uid>-<root>-<name>") that stands
// for a block name: scoped to the user and the data root, with characters
// outside [A-Za-z0-9_.-] written as %XX.
std::string SharedMemoryObjectName(std::string_view name);
} // namespace tidemark
