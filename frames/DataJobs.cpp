/*
 * Turns progress messages into prompt updates and runs data jobs on detached worker threads.
 * HandleDownloadDataMessage is the entry: code 2 records drive the prompt and the running flag,
 * while codes 4, 5 and 10 go to StartDataJob, which waits until DataJobThread has copied the job.
 * The worker then passes the work through RunOne to the installed runner or, without one, to
 * InstallData. The flag, the prompt state, the hooks and the runner are shared by the whole
 * process, so all page frames see the same job state.
 */
#include "frames/DataJobs.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "comm/local/DataInstaller.h"
#include "comm/local/LocalCommHandler.h"
#include "core/FolderTable.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/base/DataRoot.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "platform/frame/Shell.h"
#include "platform/window/WinApp.h"
#include "frames/FrameCommandActions.h"
#include "frames/QKChildFrame.h"
#include "frames/RequestSender.h"
#include "frames/ServerSession.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinUser.h"

namespace {

constexpr UINT kUpdateCheckCommand = 30226;
std::function<void(bool)>& ExitConfirmation()
{
    static std::function<void(bool)> setter;
    return setter;
}

// The application's exit command.
constexpr UINT kAppExitCommand = 57665;

enum : int32_t { kStateStart = 0, kStateRunning = 1, kStateEnd = 2, kStateStep = 4, kStateStep2 = 5, kStateInstall = 9 };

int32_t g_jobRunning = 0;
// Whether the download prompt is up (made by state 0, gone with state 2).
bool g_promptUp = false;

DownloadPromptHooks& Prompt()
{
    static DownloadPromptHooks hooks;
    return hooks;
}

DataJobRunner& Runner()
{
    static DataJobRunner runner;
    return runner;
}

// An installed runner replaces InstallData completely; the request is built only when there is
// none.
void RunOne(uint16_t flags, HWND window, const CString& text)
{
    if (Runner()) {
        Runner()(flags, window, text);
        return;
    }
    InstallRequest request;
    request.m_wFlags = flags;
    request.m_hWnd = window;
    request.m_strPath = text;
    InstallData(&request);
}

// An installed runner counts as a server, so jobs can run without a local connection. Otherwise
// the program's request sender must exist and its local connection must be found.
bool HasLocalServer()
{
    CRequestSender* sender = GetProgramRequestSender();
    return Runner() || (sender && CLocalCommHandler::FindConnection(sender->GetLocalConnection()));
}

// The worker: takes the job over, frees the caller, then runs it.
void DataJobThread(DataJobRecord* job)
{
    // The hand-over bit only coordinates the two threads, so it is masked out of the flags passed
    // on.
    const uint16_t flags = job->flags.load() & ~DATA_JOB_HANDOVER;
    const HWND window = job->window;
    const CString text = job->text;
    // The strings are copied one by one because the array belongs to the caller and may be gone
    // once the bit is cleared.
    std::vector<CString> texts;
    if (job->texts)
        for (INT_PTR i = 0; i < job->texts->GetSize(); ++i)
            texts.push_back(job->texts->GetAt(i));
    // Must follow the last read through job: clearing the bit releases the caller, and from here
    // only the local copies may be used.
    job->flags.fetch_and(static_cast<uint16_t>(~DATA_JOB_HANDOVER));
    // Checked after the hand-over, so the caller is released even when the job is dropped for want
    // of a server.
    if (!HasLocalServer())
        return;
    // The first matching flag wins. A file list becomes one call per entry, each flagged as a
    // one-file job, so three texts give three calls; a name list goes over as a single text.
    if (flags & DATA_JOB_ONE_FILE) {
        RunOne(flags, window, text);
    } else if (flags & DATA_JOB_FILE_LIST) {
        for (const CString& each : texts)
            RunOne(DATA_JOB_ONE_FILE, window, each);
    } else if (flags & DATA_JOB_NAME_LIST) {
        RunOne(flags, window, text);
    } else {
        RunOne(flags, window, CString());
    }
}

void ShowPrompt(const CString& text, double fraction)
{
    if (Prompt().show)
        Prompt().show(text, fraction);
}

}  // namespace

void SetDownloadPromptHooks(DownloadPromptHooks hooks) { Prompt() = std::move(hooks); }

void SetDataJobRunner(DataJobRunner runner) { Runner() = std::move(runner); }

int32_t* GetJobRunningFlag() { return &g_jobRunning; }

void StartDataJob(CQKChildFrame& frame, DataJobRecord* job)
{
    if (!job)
        return;
    // The flag is raised by a state 0 progress record, not here. Answering yes only clears it as a
    // request to stop; the new job is not started with either answer and must be sent again.
    if (g_jobRunning) {
        CWnd* main = AfxGetMainWnd();
        if (ShowFrameMessageBox(main ? main->m_hWnd : nullptr, "当前正在处理...，是否终止？", "提示：",
                                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
            g_jobRunning = 0;
        return;
    }
    // Set before the thread starts; otherwise the wait below could see a clear bit and return
    // before the worker has copied the record.
    job->flags.fetch_or(DATA_JOB_HANDOVER);
    if (!job->window || !::IsWindow(job->window))
        job->window = frame.m_hWnd;
    std::thread(DataJobThread, job).detach();
    // The worker copies the job and clears the bit; only then may it go.
    while (job->flags.load() & DATA_JOB_HANDOVER)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void SetExitConfirmationSwitch(std::function<void(bool ask)> setter) { ExitConfirmation() = std::move(setter); }

void InstallDownloadedUpdate(CQKChildFrame& frame)
{
    CString setup;
    setup.Format("%sSetup.EXE", static_cast<const char*>(GetProgramFolder()));
    if (::PathFileExistsA(setup)) {
        // A fresh stamp: the setup program must not be taken for a stale one.
        std::error_code error;
        // The error_code overload does not throw, so a failed stamp is ignored and the setup is
        // still started.
        std::filesystem::last_write_time(ToNativePath(setup.GetString()), std::filesystem::file_time_type::clock::now(),
                                         error);
    }
    char module[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, module, MAX_PATH);
    CString self(module);
    // Works for either separator. For "C:\App\Main.exe" the last one is at 6, giving "/Main.exe";
    // without one the result is -1 and Mid(0) keeps the whole name.
    const int slash = std::max(self.ReverseFind('\\'), self.ReverseFind('/'));
    const CString parameters = "/" + self.Mid(slash + 1);
    if (ExitConfirmation())
        ExitConfirmation()(false);
    // Posted rather than sent, so the exit command waits in the queue while the setup program is
    // launched below. The question is switched off before that.
    frame.PostMessage(WM_COMMAND, kAppExitCommand, 0);
    CWnd* main = AfxGetMainWnd();
    ::ShellExecuteA(main ? main->m_hWnd : nullptr, nullptr, setup, parameters, nullptr, SW_SHOWNORMAL);
}

LRESULT HandleDownloadDataMessage(CQKChildFrame& frame, WPARAM code, LPARAM record)
{
    switch (code) {
    case 2: {
        const auto* progress = reinterpret_cast<const DownloadProgressRecord*>(record);
        if (!progress)
            return 0;
        switch (progress->state) {
        case kStateStart:
            g_promptUp = true;
            ShowPrompt("准备...", -1);
            g_jobRunning = 1;
            // The sender gets the flag's address, through which it can notice a later request to
            // stop.
            return reinterpret_cast<LRESULT>(&g_jobRunning);
        case kStateRunning:
            if (g_promptUp)
                ShowPrompt("进行中...", -1);
            return 0;
        case kStateEnd:
            if (g_promptUp) {
                ShowPrompt("终止...", -1);
                if (Prompt().close)
                    Prompt().close();
            }
            // Cleared even if no prompt was up, so that a new job can start.
            g_promptUp = false;
            g_jobRunning = 0;
            return 0;
        case kStateStep:
        case kStateStep2: {
            if (!g_promptUp)
                return 0;
            CString text;
            text.Format("进行中: %i / %i", progress->done, progress->total);
            // With done 3 and total 12 the bar stands at 0.25; a total of zero or less gives 0.0
            // instead of a division by zero.
            ShowPrompt(text, progress->total > 0 ? static_cast<double>(progress->done) / progress->total : 0.0);
            return 0;
        }
        case kStateInstall:
            InstallDownloadedUpdate(frame);
            return 0;
        default:
            return 0;
        }
    }
    case 4:
    case 5:
        StartDataJob(frame, reinterpret_cast<DataJobRecord*>(record));
        return 0;
    case 8:
        // A byte, then the text.
        if (const char* text = reinterpret_cast<const char*>(record))
            ShowFramePrompt(text + 1);
        return 0;
    case 9:
        frame.SendMessage(WM_COMMAND, kUpdateCheckCommand, 0);
        return 1;
    case 10:
        if (auto* job = reinterpret_cast<DataJobRecord*>(record)) {
            // Replaces all flags, so the job runs as a file list whatever the sender had set.
            job->flags = DATA_JOB_FILE_LIST;
            if (!job->window)
                job->window = frame.m_hWnd;
            StartDataJob(frame, job);
        }
        return 0;
    default:
        return 0;
    }
}

BOOL ShowErrorPrompt(const CString& text)
{
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    if (!frame || !::IsWindow(frame->m_hWnd)) {
        ShowFrameMessageBox(nullptr, text, "提示", MB_OK);
        return FALSE;
    }
    // The prompt message's record: a byte, then the text.
    const CString shown = "错误提示...\r\n\r\n" + text;
    std::vector<char> record(1, '\0');
    // The extra 1 copies the terminating zero too, since the receiver reads the text as a C string
    // after skipping the first byte.
    record.insert(record.end(), shown.GetString(), shown.GetString() + shown.GetLength() + 1);
    // SendMessage returns only after the frame has handled the record, so the local buffer lives
    // long enough.
    frame->SendMessage(RWM_PYM_DOWNLOADDATA_MSG, 8, reinterpret_cast<LPARAM>(record.data()));
    return TRUE;
}
