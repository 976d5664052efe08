#pragma once
// Threads with Windows handles: CreateThread gives a handle that becomes
// signalled when the thread ends and then holds its exit code. Thread and
// process ids are the system's own (gettid, getpid). Priorities are stored and
// reported but do not change scheduling.

#include "platform/base/KernelObject.h"
#include "platform/base/WinTypes.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

#define CREATE_SUSPENDED 0x4u

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

// Starts routine(parameter) on a new thread; with CREATE_SUSPENDED the thread
// waits for ResumeThread before it runs the routine. The id is known when the
// call returns. NULL with the last error set when no thread could be made.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE routine,
                    LPVOID parameter, DWORD flags, LPDWORD threadId);

// Ends the calling thread with the exit code. The stack is unwound (local
// destructors run); a catch (...) on the way must rethrow, as for any forced
// unwinding of a thread.
[[noreturn]] void ExitThread(DWORD exitCode);

// STILL_ACTIVE while the thread runs, then the code it ended with.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

// Lowers the suspend count of a thread made with CREATE_SUSPENDED and lets it
// run at 0. Returns the previous count, 0xFFFFFFFF for a handle that is not a thread.
DWORD ResumeThread(HANDLE thread);

BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// Sleep(0) gives up the rest of the time slice; INFINITE never returns.
void Sleep(DWORD milliseconds);
BOOL SwitchToThread();

namespace tidemark::kernel {
// Makes sure the calling thread releases what it owns (mutexes become
// abandoned) when it ends, whoever started it.
void EnsureThreadExitCleanup();
} // namespace tidemark::kernel
