#pragma once
// Data jobs and their progress: data downloads, file conversions and
// installations report to the page frame with "PYM_DOWNLOADDATA_MSG"; the
// frame shows their progress in the download prompt and runs data jobs on
// a worker thread that hands each to the local data server's installer.

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CQKChildFrame;

// Flags of a data job.
constexpr uint16_t DATA_JOB_ONE_FILE = 0x0008;
constexpr uint16_t DATA_JOB_HANDOVER = 0x0010;
constexpr uint16_t DATA_JOB_NAME_LIST = 0x0800;
constexpr uint16_t DATA_JOB_FILE_LIST = 0x2000;

// The record a caller hands over (lives only in memory). The worker copies
// it and then clears the hand-over bit, after which the caller's record
// may go.
struct DataJobRecord {
    std::atomic<uint16_t> flags{0};
    HWND window = nullptr;
    CString text;                        // the file or path
    uint8_t options[4] = {};             // one-file job
    const CStringArray* texts = nullptr; // list jobs
    void* extra = nullptr;               // one-file job
    int32_t value = 0;
    int32_t value2 = 0;
};

// "PYM_DOWNLOADDATA_MSG" code 2 record.
struct DownloadProgressRecord {
    int32_t state = 0;
    int32_t total = 0;
    int32_t done = 0;
};

// The download prompt (the wait-progress window belongs to the tool
// dialogs; its owner installs it): show with a text and a bar position
// (0..1, negative for none), close.
struct DownloadPromptHooks {
    std::function<void(const CString& text, double fraction)> show;
    std::function<void()> close;
};
void SetDownloadPromptHooks(DownloadPromptHooks hooks);

// The main frame's switch of the question asked before the program ends
// (its owner installs it); a downloaded update turns it off.
void SetExitConfirmationSwitch(std::function<void(bool ask)> setter);

// A downloaded update: its setup program ("Setup.EXE" of the program
// folder, stamped with the current time when it exists) is started with
// "/" and this program's file name, and the program ends without asking.
void InstallDownloadedUpdate(CQKChildFrame& frame);

// Set while a job's prompt is up; cleared to ask the job to stop.
int32_t* GetJobRunningFlag();

// The frame's handling of "PYM_DOWNLOADDATA_MSG".
LRESULT HandleDownloadDataMessage(CQKChildFrame& frame, WPARAM code, LPARAM record);
// Starts the job on a worker thread and returns once the worker has taken
// it over; while a job runs it only asks whether to stop that one.
void StartDataJob(CQKChildFrame& frame, DataJobRecord* job);

// An error text in the active page frame's prompt ("错误提示..." first);
// without a page frame in a message box. TRUE when the prompt showed it.
BOOL ShowErrorPrompt(const CString& text);

// What the worker hands the local data server, one call per job (the
// program's installer unless a test puts another in place).
using DataJobRunner = std::function<void(uint16_t flags, HWND window, const CString& text)>;
void SetDataJobRunner(DataJobRunner runner);
