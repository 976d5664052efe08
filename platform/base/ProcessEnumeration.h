#pragma once
// The running processes, read from /proc: the process status functions
// (EnumProcesses, EnumProcessModules, GetModuleFileNameExA) and the ToolHelp
// snapshot (CreateToolhelp32Snapshot, Process32First, Process32Next).
//
// They are C functions, so code that binds them by name finds them:
// LoadLibraryA("PSAPI.DLL") and GetModuleHandleA("KERNEL32.DLL") give the
// platform layer's module (Library.h) and GetProcAddress the function.
//
// Names: a process running this same program reports its main module as this
// program reports its own (GetModuleFileNameA(NULL): "<its data root>Tidemark.exe",
// the data root read from its arguments and environment) and its ToolHelp
// name as "Tidemark.exe", so "another copy of this program" compares equal
// exactly when program and data root are the same. Any other process reports
// its executable's path and file name. Module handles of another process are
// the addresses its modules are mapped at, the main program's first.

#include "platform/base/WinTypes.h"

#define TH32CS_SNAPHEAPLIST 0x00000001u
#define TH32CS_SNAPPROCESS 0x00000002u
#define TH32CS_SNAPTHREAD 0x00000004u
#define TH32CS_SNAPMODULE 0x00000008u

// 296 bytes, the size the program's code gives in dwSize (the heap id is kept
// 32-bit for that).
struct PROCESSENTRY32 {
    DWORD dwSize;
    DWORD cntUsage;
    DWORD th32ProcessID;
    DWORD th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    CHAR szExeFile[MAX_PATH];
};
static_assert(sizeof(PROCESSENTRY32) == 296, "the process entry is 296 bytes");
using LPPROCESSENTRY32 = PROCESSENTRY32*;

extern "C" {

// The ids of the running processes, ascending; *bytesReturned is the bytes
// filled (when it equals cb there may be more).
BOOL EnumProcesses(DWORD* processIds, DWORD cb, DWORD* bytesReturned);
// The process's modules, the main program first; *bytesNeeded is the bytes
// all of them take. FALSE (ERROR_ACCESS_DENIED) when the process's mappings
// cannot be read (another user's process).
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD cb, LPDWORD bytesNeeded);
// The file of a module of the process (NULL: the main program, named as
// above); the length copied, cut to fit (NUL-terminated); 0 on failure.
DWORD GetModuleFileNameExA(HANDLE process, HMODULE module, LPSTR fileName, DWORD size);

// A snapshot of the running processes (TH32CS_SNAPPROCESS; other kinds are
// not offered); INVALID_HANDLE_VALUE on failure. Close it with CloseHandle.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
// The first / next process of the snapshot; FALSE with ERROR_NO_MORE_FILES
// after the last. dwSize must hold the entry's size.
BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry);
BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry);

}  // extern "C"

inline DWORD GetModuleFileNameEx(HANDLE process, HMODULE module, LPSTR fileName, DWORD size)
{
    return GetModuleFileNameExA(process, module, fileName, size);
}
