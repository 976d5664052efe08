#pragma once
// The data root: the folder the program treats as its own folder (where the
// Windows program keeps Tidemark.exe and everything below it), and the few
// process-wide folder functions.
//
// The data root is, in this order: the folder given with "--root DIR" (or
// "--root=DIR"), the environment variable TIDEMARK_ROOT, $XDG_DATA_HOME/tidemark,
// ~/.local/share/tidemark. It is an absolute native path ending in '/', fixed
// on first use and created then when missing.
//
// GetModuleFileNameA(NULL, ...) reports the data root followed by "Tidemark.exe"
// with '/' separators, e.g. "/home/u/.local/share/tidemark/Tidemark.exe". Code
// that cuts the name after its last separator must accept '/' as well as '\\'
// to arrive at the data root; the file functions take the mixed paths built
// from it ("/home/u/.../tidemark/Setting\\runlog.dat") as they are.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinTypes.h"

// Reads "--root DIR" / "--root=DIR" from the command line; the last one wins.
// argv is left as it is. A relative DIR is taken from the current folder.
void SetDataRootFromArgs(int argc, char** argv);
// Fixes the data root explicitly (relative paths from the current folder).
void SetDataRoot(std::string_view dir);
// The data root, absolute, ending in '/'; created on first use.
std::string DataRoot();
// The data root the environment names (TIDEMARK_ROOT, XDG_DATA_HOME, HOME),
// ignoring any set explicitly; ends in '/'.
std::string DefaultDataRoot();

// The data root another process of this program has, from its arguments
// (argv[0] first), its environment (a look-up giving "" for a variable not
// set) and its current folder, by the rules above. A root that program code
// set with SetDataRoot is not visible this way.
std::string DataRootFor(const std::vector<std::string>& args, const std::function<std::string(const char*)>& env,
                        const std::string& currentFolder);

// The real executable of the process and its folder (ending in '/'), for
// finding the libraries built next to it.
std::string ExecutablePath();
std::string ExecutableFolder();

// Every module reports a file in the data root: the main program as
// "Tidemark.exe", as the Windows program and its libraries all live in one folder.
// Returns the length copied; a too small buffer gets the name cut (NUL
// terminated), nSize as the result and ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// Current folder of the process, native ('/' separators, no trailing '/').
// Returns the length without NUL, or the size needed (with NUL) when the
// buffer is too small, or 0 on failure.
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);

// The system's temporary folder ($TMPDIR, else /tmp), ending in '/'. Same
// length rules as GetCurrentDirectoryA.
DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer);
// Builds "<path>/<first three chars of prefix><hex>.tmp" into tempFileName
// (MAX_PATH bytes). With unique 0 a new empty file of a free name is created
// and its number returned; otherwise the name of that number is only formed
// and unique returned. 0 on failure.
UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName);

inline DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size) { return GetModuleFileNameA(module, fileName, size); }
inline DWORD GetCurrentDirectory(DWORD bufferLength, LPSTR buffer) { return GetCurrentDirectoryA(bufferLength, buffer); }
inline BOOL SetCurrentDirectory(LPCSTR path) { return SetCurrentDirectoryA(path); }
inline DWORD GetTempPath(DWORD bufferLength, LPSTR buffer) { return GetTempPathA(bufferLength, buffer); }
inline UINT GetTempFileName(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName)
{
    return GetTempFileNameA(pathName, prefix, unique, tempFileName);
}
