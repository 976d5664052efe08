#pragma once
// Libraries bound by name at run time, over dlopen/dlsym.
//
// A Windows library name ("Relaywire.dll", or without extension) names the
// built file "lib<Name>.so": found next to the executable first, then in the
// lib/ folder beside the executable's folder (an installed program), then in
// the program folder (the data root), then through the system's library path.
// The system's own libraries whose functions the layer provides (KERNEL32,
// USER32, GDI32, PSAPI, SHELL32, ADVAPI32, COMCTL32, RICHED20, SHDOCVW) name the
// platform layer itself, so code that binds PSAPI's or ToolHelp's functions by
// name finds them (those functions are declared extern "C" for this). A name with a folder is taken as that path, its file name
// mapped the same way. File names match without regard to case, the exact
// spelling preferred. Libraries are opened with their symbols kept local, so
// two libraries never interpose on each other.
//
// An HMODULE is the dlopen handle. Failures give NULL with the last error
// ERROR_MOD_NOT_FOUND (library) or ERROR_PROC_NOT_FOUND (export), as on Windows.

#include "platform/base/WinTypes.h"

HMODULE LoadLibraryA(LPCSTR fileName);
// The flags of the Windows call have no meaning here and are ignored.
HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE reserved, DWORD flags);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
// The module of a library that is loaded already (no reference is added);
// NULL gives the program itself.
HMODULE GetModuleHandleA(LPCSTR moduleName);

// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS the name is an address, and the
// module is the one holding it (how a library finds its own module); without
// it, as GetModuleHandleA. UNCHANGED_REFCOUNT is implied: no reference is kept.
#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x1u
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x2u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x4u
BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* module);

// The names without the A suffix, as the program's code writes them.
inline HMODULE LoadLibrary(LPCSTR fileName) { return LoadLibraryA(fileName); }
inline HMODULE LoadLibraryEx(LPCSTR fileName, HANDLE reserved, DWORD flags)
{
    return LoadLibraryExA(fileName, reserved, flags);
}
inline HMODULE GetModuleHandle(LPCSTR moduleName) { return GetModuleHandleA(moduleName); }
inline BOOL GetModuleHandleEx(DWORD flags, LPCSTR moduleName, HMODULE* module)
{
    return GetModuleHandleExA(flags, moduleName, module);
}
