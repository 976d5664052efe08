/*
 * Finds another running copy of this program and ends it. FindOtherInstance compares the full
 * module path of the listed processes with this one's; ForceExit takes a given process id or, for
 * 0, the one found, and gives it up to half a second to go after a signal before terminating it.
 * The outcome of an attempt goes to the run log.
 */
#include "ui/shell/ForceExit.h"

#include <signal.h>

#include <vector>

#include "core/RunLog.h"
#include "platform/base/CString.h"
#include "platform/base/DataRoot.h"
#include "platform/base/Thread.h"
#include "platform/base/Process.h"
#include "platform/base/ProcessEnumeration.h"

namespace {

constexpr DWORD kGraceMilliseconds = 500;

// Gives an empty string when the process cannot be opened or queried; that matches no real path,
// so such processes are skipped.
CString ModulePathOf(DWORD processId)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (!process)
        return {};
    char path[MAX_PATH] = {};
    GetModuleFileNameExA(process, nullptr, path, MAX_PATH);
    CloseHandle(process);
    return CString(path);
}

void LogResult(const CString& line)
{
    WriteRunLog(line);
}

}  // namespace

DWORD FindOtherInstance()
{
    char own[MAX_PATH] = {};
    if (!GetModuleFileNameA(nullptr, own, MAX_PATH))
        return 0;
    const DWORD self = GetCurrentProcessId();
    std::vector<DWORD> ids(4096);
    DWORD bytes = 0;
    for (;;) {
        if (!EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes))
            return 0;
        // EnumProcesses does not report a buffer that is too small; a completely filled one may be
        // cut off, so it is doubled, from 4096 ids to 8192, and asked again.
        if (bytes < ids.size() * sizeof(DWORD))
            break;
        ids.resize(ids.size() * 2);
    }
    ids.resize(bytes / sizeof(DWORD));
    for (DWORD id : ids) {
        if (id == self || id == 0)
            continue;
        if (ModulePathOf(id).CompareNoCase(own) == 0)
            return id;
    }
    return 0;
}

int ForceExit(DWORD processId)
{
    if (processId == 0)
        processId = FindOtherInstance();
    // Covers both nothing found and a request to end this very process.
    if (processId == 0 || processId == GetCurrentProcessId())
        return 0;
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId);
    if (!process) {
        CString line;
        line.Format("ForceExit错误号:%i,nProcess:%i", static_cast<int>(GetLastError()), static_cast<int>(processId));
        LogResult(line);
        return 0;
    }
    // Asked first, so the other copy may go the way a signal ends it; then ended.
    bool ended = ::kill(static_cast<pid_t>(processId), SIGTERM) == 0 &&
                 WaitForSingleObject(process, kGraceMilliseconds) == WAIT_OBJECT_0;
    if (!ended && TerminateProcess(process, 0))
        ended = WaitForSingleObject(process, kGraceMilliseconds) == WAIT_OBJECT_0;
    const DWORD error = ended ? 0 : GetLastError();
    CloseHandle(process);
    CString line;
    if (ended)
        line.Format("成功关闭 nProcess:%i", static_cast<int>(processId));
    else
        line.Format("ForceExit错误号:%i,nProcess:%i", static_cast<int>(error), static_cast<int>(processId));
    LogResult(line);
    return ended ? 1 : 0;
}
