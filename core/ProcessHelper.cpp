/*
 * Lists running processes and looks for another one started from a given path, using three
 * functions bound at run time. InitPSAPI must succeed before the other calls, and Free drops the
 * library together with the pointers. Both listing and searching get their ids from ProcessIds,
 * then open each process briefly to read its module path.
 */
#include "core/ProcessHelper.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/base/Process.h"
#include "platform/base/Thread.h"

namespace {

constexpr uint32_t kIdleProcessId = 0;
constexpr uint32_t kSystemProcessId = 8;

void CopyText(char* out, size_t size, const char* text)
{
    // Cuts text that is too long and still terminates it; the fixed format keeps percent signs in
    // a path literal.
    std::snprintf(out, size, "%s", text);
}

// The file name with extension of a path (either separator).
const char* FileNameOf(const char* path)
{
    // The result points into path itself. A path without a separator is returned whole.
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

}  // namespace

BOOL CProcessHelper::InitPSAPI()
{
    // A repeated call keeps the loaded module, so a single Free still balances it.
    if (!m_module)
        m_module = LoadLibraryA("PSAPI.DLL");
    if (!m_module)
        return FALSE;
    m_enumProcesses = reinterpret_cast<EnumProcessesFn>(GetProcAddress(m_module, "EnumProcesses"));
    m_enumModules = reinterpret_cast<EnumProcessModulesFn>(GetProcAddress(m_module, "EnumProcessModules"));
    m_moduleFileName = reinterpret_cast<GetModuleFileNameExFn>(GetProcAddress(m_module, "GetModuleFileNameExA"));
    return m_enumProcesses && m_enumModules && m_moduleFileName;
}

BOOL CProcessHelper::ProcessIds(std::vector<DWORD>& ids)
{
    if (!m_enumProcesses)
        return FALSE;
    // Room for 256 ids, or 1024 bytes, in the first round.
    ids.assign(256, 0);
    DWORD bytes = 0;
    for (;;) {
        const auto size = static_cast<DWORD>(ids.size() * sizeof(DWORD));
        if (!m_enumProcesses(ids.data(), size, &bytes))
            return FALSE;
        // A completely filled buffer cannot be told from a cut list, so it is doubled and read
        // again. With 300 processes the first round returns 1024 bytes, the second 1200 of 2048,
        // which gives 300 ids.
        if (bytes != size)
            break;
        ids.resize(ids.size() * 2);  // there may be more
    }
    ids.resize(bytes / sizeof(DWORD));
    return TRUE;
}

BOOL CProcessHelper::EnumerateProcesses(ProcessEntry* entries, int capacity, int* count)
{
    std::vector<DWORD> ids;
    if (!count || !ProcessIds(ids))
        return FALSE;
    const int running = static_cast<int>(ids.size());
    if (!entries) {
        if (capacity != 0)
            return FALSE;
        *count = running;
        return TRUE;
    }
    const int n = std::min(capacity, running);
    for (int i = 0; i < n; ++i) {
        ProcessEntry& entry = entries[i];
        // Resets whatever the caller's entry held, so a process that cannot be opened shows no
        // stale path or name.
        entry = ProcessEntry{};
        entry.id = ids[i];
        // The two system ids get fixed names and keep an empty path; they are not opened.
        if (entry.id == kIdleProcessId) {
            CopyText(entry.name, sizeof entry.name, "System Idle Process");
            continue;
        }
        if (entry.id == kSystemProcessId) {
            CopyText(entry.name, sizeof entry.name, "System");
            continue;
        }
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, entry.id);
        if (!process)
            continue;  // listed with empty path and name
        HMODULE first = nullptr;
        DWORD needed = 0;
        char path[260] = {};
        // There is room for one module handle, which is enough because the first module is the
        // executable itself.
        if (m_enumModules(process, &first, sizeof first, &needed) &&
            m_moduleFileName(process, first, path, sizeof path) > 0) {
            CopyText(entry.path, sizeof entry.path, path);
            CopyText(entry.name, sizeof entry.name, FileNameOf(path));
        }
        CloseHandle(process);
    }
    *count = n;
    return TRUE;
}

uint32_t CProcessHelper::FindOtherProcess(const char* modulePath)
{
    int running = 0;
    if (!modulePath || !*modulePath || !m_enumModules || !m_moduleFileName ||
        !EnumerateProcesses(nullptr, 0, &running) || running <= 0)
        return 0;
    std::vector<DWORD> ids;
    if (!ProcessIds(ids))
        return 0;
    // Processes may have started since the count was taken; the list is cut back to that number.
    ids.resize(std::min(ids.size(), static_cast<size_t>(running)));
    const uint32_t self = GetCurrentProcessId();
    const CString wanted(modulePath);
    for (const DWORD id : ids) {
        // This process must be skipped, as its own path would match when searching for a second
        // copy.
        if (id == self || id == kIdleProcessId || id == kSystemProcessId)
            continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
        if (!process)
            continue;
        // The main module's name needs no module list, so most processes are
        // passed over without one; a match is confirmed the way EnumerateProcesses
        // names a process, by its first module.
        char path[260] = {};
        bool found = m_moduleFileName(process, nullptr, path, sizeof path) > 0 && wanted.CompareNoCase(path) == 0;
        if (found) {
            HMODULE first = nullptr;
            DWORD needed = 0;
            path[0] = '\0';
            found = m_enumModules(process, &first, sizeof first, &needed) &&
                    m_moduleFileName(process, first, path, sizeof path) > 0 && wanted.CompareNoCase(path) == 0;
        }
        // Closed before the result is looked at, so the handle is released on a match as well.
        CloseHandle(process);
        if (found)
            return id;
    }
    return 0;
}

BOOL CProcessHelper::Free()
{
    if (!m_module)
        return FALSE;
    const BOOL freed = FreeLibrary(m_module);
    // With the pointers cleared, later listing fails instead of calling into an unloaded library,
    // and a second Free, such as the destructor's, does nothing.
    m_module = nullptr;
    m_enumProcesses = nullptr;
    m_enumModules = nullptr;
    m_moduleFileName = nullptr;
    return freed;
}
