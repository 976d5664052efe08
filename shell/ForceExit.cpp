#include "shell/ForceExit.h"

#include <signal.h>

#include "core/ProcessHelper.h"
#include "core/RunLog.h"
#include "platform/base/CString.h"
#include "platform/base/DataRoot.h"
#include "platform/base/Thread.h"
#include "platform/base/Process.h"

namespace {

constexpr DWORD kGraceMilliseconds = 500;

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
    CProcessHelper processes;
    if (!processes.InitPSAPI()) {
        CString line;
        line.Format("manager.InitPSAPI()错误号:%i,nProcess:%i", static_cast<int>(GetLastError()), 0);
        LogResult(line);
        return 0;
    }
    return processes.FindOtherProcess(own);
}

int ForceExit(DWORD processId)
{
    if (processId == 0)
        processId = FindOtherInstance();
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
    // It may end between the wait and the kill, when the kill finds no
    // process: whether it ended is what the wait then says.
    if (!ended) {
        TerminateProcess(process, 0);
        ended = WaitForSingleObject(process, kGraceMilliseconds) == WAIT_OBJECT_0;
    }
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
