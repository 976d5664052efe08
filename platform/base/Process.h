#pragma once
// Processes with Windows handles. CreateProcess starts a program directly
// (never through a shell); OpenProcess names any running process by its id.
// A process handle lives in the layer's handle table (KernelObject.h), is
// signalled when the process ends (WaitForSingleObject) and is closed with
// CloseHandle. Ids are the system's process ids. Access rights are accepted
// and not checked: what the system allows decides.
//
// Exit codes: a program's own exit status; the code given to TerminateProcess
// for a process ended that way; 128 + the signal number for one a signal
// ended otherwise. The exit code of a process this one neither started nor
// terminated cannot be known here: GetExitCodeProcess then fails
// (ERROR_ACCESS_DENIED) once it has ended.

#include "platform/base/KernelObject.h"
#include "platform/base/WinTypes.h"

#define PROCESS_TERMINATE 0x0001u
#define PROCESS_CREATE_THREAD 0x0002u
#define PROCESS_VM_OPERATION 0x0008u
#define PROCESS_VM_READ 0x0010u
#define PROCESS_VM_WRITE 0x0020u
#define PROCESS_DUP_HANDLE 0x0040u
#define PROCESS_SET_INFORMATION 0x0200u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000u
#define SYNCHRONIZE 0x00100000u
#define PROCESS_ALL_ACCESS 0x001FFFFFu

// Creation flags. The console, window and priority flags have no meaning
// here and are accepted; CREATE_SUSPENDED and CREATE_UNICODE_ENVIRONMENT are
// not offered (ERROR_NOT_SUPPORTED).
#define DEBUG_PROCESS 0x00000001u
#define DETACHED_PROCESS 0x00000008u
#define CREATE_NEW_CONSOLE 0x00000010u
#define NORMAL_PRIORITY_CLASS 0x00000020u
#define IDLE_PRIORITY_CLASS 0x00000040u
#define HIGH_PRIORITY_CLASS 0x00000080u
#define CREATE_NEW_PROCESS_GROUP 0x00000200u
#define CREATE_UNICODE_ENVIRONMENT 0x00000400u
#define BELOW_NORMAL_PRIORITY_CLASS 0x00004000u
#define ABOVE_NORMAL_PRIORITY_CLASS 0x00008000u
#define CREATE_NO_WINDOW 0x08000000u

#define STARTF_USESHOWWINDOW 0x00000001u
#define STARTF_USESIZE 0x00000002u
#define STARTF_USEPOSITION 0x00000004u
#define STARTF_USESTDHANDLES 0x00000100u

#define ERROR_NOT_SUPPORTED 50u

struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using STARTUPINFO = STARTUPINFOA;
using LPSTARTUPINFOA = STARTUPINFOA*;
using LPSTARTUPINFO = STARTUPINFOA*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts the program. With applicationName NULL the first word of the
// command line is the program; the rest of the line is split into arguments
// by the Windows rules (blanks separate, double quotes group, backslashes
// escape a quote). The program is a path as the program's code writes them
// (backslashes, any case; a ".exe" that the file lacks is dropped); a bare
// name is looked for next to the executable, in the current folder and on
// PATH. environment is a block of "NAME=value\0" texts ending in an empty one
// (NULL: this process's own). The child's standard handles are this
// process's: STARTF_USESTDHANDLES is not offered (the layer has no pipes).
// The thread handle and id stand for the child's main thread and are
// signalled when the process ends. FALSE with the last error (ERROR_FILE_NOT_FOUND,
// ERROR_ACCESS_DENIED, ERROR_NOT_SUPPORTED ...) when nothing started.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation);
inline BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                          LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                          LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                          LPPROCESS_INFORMATION processInformation)
{
    return CreateProcessA(applicationName, commandLine, processAttributes, threadAttributes, inheritHandles,
                          creationFlags, environment, currentDirectory, startupInfo, processInformation);
}

// A handle of the running process with the id; NULL with
// ERROR_INVALID_PARAMETER when there is none. Another process's end
// signals its handles once one of them was opened with SYNCHRONIZE.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
// Ends the process at once (SIGKILL) with the exit code. FALSE with
// ERROR_ACCESS_DENIED when it has ended already or may not be ended. The
// current-process handle ends this process.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// STILL_ACTIVE while the process runs, then its exit code (see above).
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// The id of the process behind the handle; 0 for a handle that is no process.
DWORD GetProcessId(HANDLE process);

namespace tidemark::kernel {
// The process id behind a process handle (GetCurrentProcess() included); 0
// when the handle names no process.
DWORD ProcessIdOf(HANDLE process);
}  // namespace tidemark::kernel
