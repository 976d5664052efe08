#pragma once
// The running processes through the process status library ("PSAPI.DLL"),
// bound by name for each use: another running copy of this program is
// found by its main module's full path.

#include <cstdint>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Library.h"

// One running process.
struct ProcessEntry {
    uint32_t id = 0;
    char path[260] = {};  // full path of its first module; empty when unreadable
    char name[256] = {};  // that module's file name with extension
};

class CProcessHelper {
public:
    CProcessHelper() = default;
    ~CProcessHelper() { Free(); }
    CProcessHelper(const CProcessHelper&) = delete;
    CProcessHelper& operator=(const CProcessHelper&) = delete;

    // 1 only when the library is loaded and all three functions were found
    // (it stays loaded when one is missing).
    BOOL InitPSAPI();
    // Without entries and with capacity 0: the number of processes in *count.
    // With entries: the first min(capacity, running) processes, their count
    // in *count. 0 when the library cannot list processes.
    BOOL EnumerateProcesses(ProcessEntry* entries, int capacity, int* count);
    // The id of a process other than this one whose main module's path is
    // the path (without regard to case); 0 when there is none. Only as many
    // processes are looked at as were counted first.
    uint32_t FindOtherProcess(const char* modulePath);
    // FreeLibrary's result, 0 when nothing was loaded.
    BOOL Free();

private:
    // The running processes' ids; FALSE when they cannot be listed.
    BOOL ProcessIds(std::vector<DWORD>& ids);

    using EnumProcessesFn = BOOL (*)(DWORD*, DWORD, DWORD*);
    using EnumProcessModulesFn = BOOL (*)(HANDLE, HMODULE*, DWORD, DWORD*);
    using GetModuleFileNameExFn = DWORD (*)(HANDLE, HMODULE, char*, DWORD);

    EnumProcessesFn m_enumProcesses = nullptr;
    EnumProcessModulesFn m_enumModules = nullptr;
    GetModuleFileNameExFn m_moduleFileName = nullptr;
    HMODULE m_module = nullptr;
};
