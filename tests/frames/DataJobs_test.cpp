/*
 * Drives the download and data jobs of a page frame through one registered message, whose WPARAM
 * says what the LPARAM points to: 2 a progress record, 4 a single job, 8 a text, 10 a list of
 * files. The prompt, the job runner, the message box and the exit switch are replaced by functions
 * that only record, so nothing is downloaded and no dialog opens. Jobs run on a worker thread,
 * while progress and questions are handled inside the SendMessage call. A single running flag,
 * shared by the process, tells whether a job is under way.
 */
#include "frames/DataJobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/base/DataRoot.h"
#include "platform/base/PathMap.h"
#include "tests/support/MessageLoop.h"
#include "frames/ChildFrame.h"
#include "frames/FrameCommandActions.h"
#include "frames/QKBaseView.h"
#include "frames/ServerSession.h"
#include "tests/frames/FramesTestSupport.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

class DataJobsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(main.get());
        CQKMultiDocTemplate* tmpl = ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CQKBaseView));
        tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
        frame = DYNAMIC_DOWNCAST(CQKChildFrame, GetActivePageFrame());
        ASSERT_TRUE(frame);
        SetDownloadPromptHooks({[this](const CString& text, double fraction) {
                                    shown.push_back(text.GetString());
                                    fractions.push_back(fraction);
                                },
                                [this] { ++closed; }});
        // Called on the worker thread, so the list is changed under the lock, and the waiting test
        // is woken after each job.
        SetDataJobRunner([this](uint16_t flags, HWND window, const CString& text) {
            std::lock_guard<std::mutex> hold(lock);
            jobs.push_back({flags, window, text.GetString()});
            ran.notify_all();
        });
        SetFrameMessageBox([this](HWND, const CString& text, const char*, UINT, const char*) {
            asked.push_back(text.GetString());
            return answer;
        });
        *GetJobRunningFlag() = 0;
    }
    void TearDown() override
    {
        // State 2 ends whatever job a test left running and clears the shared flag. It comes
        // first, while the hooks and the frame are still in place.
        Progress(2);
        SetDownloadPromptHooks({});
        SetDataJobRunner(nullptr);
        SetFrameMessageBox(nullptr);
    }
    LRESULT Progress(int32_t state, int32_t total = 0, int32_t done = 0)
    {
        // The record can live on the stack because SendMessage returns only after the frame has
        // handled it.
        DownloadProgressRecord record{state, total, done};
        return frame->SendMessage(RWM_PYM_DOWNLOADDATA_MSG, 2, reinterpret_cast<LPARAM>(&record));
    }
    // Jobs the worker ran, once it has run them (it ran before the caller
    // got its record back only as far as taking it over).
    size_t JobsRun(size_t expected)
    {
        std::unique_lock<std::mutex> hold(lock);
        // Waits until the expected number of jobs has run, but at most ten seconds, so a job that
        // never comes fails the test and does not hang it. With 0 expected the condition already
        // holds and the present count is returned.
        ran.wait_for(hold, std::chrono::seconds(10), [&] { return jobs.size() >= expected; });
        return jobs.size();
    }
    struct Job {
        uint16_t flags;
        HWND window;
        std::string text;
    };

    // Declared first and therefore destroyed last, after the lists and the lock that the replaced
    // functions write to.
    MainFrameScope main;
    CQKChildFrame* frame = nullptr;
    std::vector<std::string> shown;
    std::vector<double> fractions;
    int closed = 0;
    std::mutex lock;
    std::condition_variable ran;
    std::vector<Job> jobs;
    std::vector<std::string> asked;
    // The answer given to every question; a test changes it to Yes when it wants the running job
    // stopped.
    int answer = IDNO;
};

TEST_F(DataJobsTest, TheProgressOfAJobInThePrompt)
{
    // State 0 starts the progress: it raises the flag and returns the flag's address, through
    // which a job can see that it has been asked to stop.
    const LRESULT flag = Progress(0);
    EXPECT_EQ(flag, reinterpret_cast<LRESULT>(GetJobRunningFlag())) << "the job gets the running flag";
    EXPECT_EQ(*GetJobRunningFlag(), 1);
    // Total 8 and done 2 give the text 2 / 8 and the fraction 0.25.
    Progress(4, 8, 2);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "准备...");
    EXPECT_EQ(shown[1], "进行中: 2 / 8");
    EXPECT_DOUBLE_EQ(fractions[1], 0.25);
    Progress(2);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(*GetJobRunningFlag(), 0);
    Progress(4, 8, 3);
    EXPECT_EQ(shown.size(), 3u) << "no prompt after the end: nothing shown";
}

TEST_F(DataJobsTest, AListJobRunsEachFileAndReportsToTheFrame)
{
    CStringArray files;
    files.Add("a.zip");
    files.Add("b.zip");
    DataJobRecord job;
    job.texts = &files;
    EXPECT_EQ(frame->SendMessage(RWM_PYM_DOWNLOADDATA_MSG, 10, reinterpret_cast<LPARAM>(&job)), 0);
    // The worker clears this bit once it has taken its copy. Until then the record and the list
    // belong to both threads; after it the caller may change or free them, as the next line does.
    EXPECT_EQ(job.flags.load() & DATA_JOB_HANDOVER, 0) << "handed over before the call returned";
    files.RemoveAll();  // the worker works on its own copy
    ASSERT_EQ(JobsRun(2), 2u);
    EXPECT_EQ(jobs[0].text, "a.zip");
    EXPECT_EQ(jobs[1].text, "b.zip");
    for (const Job& run : jobs) {
        // The list is split up: two names become two runs, each marked as a job for one file.
        EXPECT_EQ(run.flags, DATA_JOB_ONE_FILE);
        EXPECT_EQ(run.window, frame->m_hWnd) << "a job without a window reports to the frame";
    }
}

TEST_F(DataJobsTest, ASecondJobOnlyAsksWhetherToStopTheFirst)
{
    // Stands in for a running job: the flag is all that the second job is checked against.
    Progress(0);
    DataJobRecord job;
    job.flags = DATA_JOB_ONE_FILE;
    job.text = "c.zip";
    frame->SendMessage(RWM_PYM_DOWNLOADDATA_MSG, 4, reinterpret_cast<LPARAM>(&job));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "当前正在处理...，是否终止？");
    EXPECT_EQ(*GetJobRunningFlag(), 1) << "No: the first goes on";
    answer = IDYES;
    // The same record is sent again, now answered with Yes. The flag drops to 0 as a request to
    // stop, and the second job is not queued in its place.
    frame->SendMessage(RWM_PYM_DOWNLOADDATA_MSG, 4, reinterpret_cast<LPARAM>(&job));
    EXPECT_EQ(*GetJobRunningFlag(), 0) << "Yes asks the first to stop";
    EXPECT_EQ(JobsRun(0), 0u) << "and the new one does not start";
}

TEST_F(DataJobsTest, ATextForThePromptAndTheUpdateCheck)
{
    std::vector<std::string> prompts;
    SetFramePromptHandler([&](const CString& text) { prompts.push_back(text.GetString()); });
    // The text begins at the second byte, after a zero byte; read from the start the string would
    // be empty.
    const char report[] = "\0安装完成";
    frame->SendMessage(RWM_PYM_DOWNLOADDATA_MSG, 8, reinterpret_cast<LPARAM>(report));
    // The handler refers to a local list, so it is removed before the assertion, which could leave
    // the test early.
    SetFramePromptHandler(nullptr);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "安装完成");
}

TEST_F(DataJobsTest, AnErrorGoesToThePromptOfTheActivePage)
{
    std::vector<std::string> prompts;
    SetFramePromptHandler([&](const CString& text) { prompts.push_back(text.GetString()); });
    // With a page frame active the call returns true, and the text appears under a heading and a
    // blank line.
    EXPECT_TRUE(ShowErrorPrompt("文件不存在"));
    SetFramePromptHandler(nullptr);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "错误提示...\r\n\r\n文件不存在");
}

TEST(ErrorPrompt, WithoutAPageFrameTheTextGoesToAMessageBox)
{
    EnsureGui();
    std::vector<std::string> boxes;
    SetFrameMessageBox([&](HWND, const CString& text, const char*, UINT, const char*) {
        boxes.push_back(text.GetString());
        return IDOK;
    });
    // Without a page the result is false and the box shows the bare text, without the heading used
    // in the prompt.
    EXPECT_FALSE(ShowErrorPrompt("文件不存在"));
    SetFrameMessageBox(nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{"文件不存在"});
}

// A page frame that keeps the commands posted to it.
class CCommandFrame : public CChildFrame {
    DECLARE_DYNCREATE(CCommandFrame)
public:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        commands.push_back(LOWORD(wParam));
        // The exit command is recorded and reported as handled, so it does not reach the base
        // class and end the test program; other commands take their normal way.
        return LOWORD(wParam) == 57665 ? TRUE : CChildFrame::OnCommand(wParam, lParam);
    }
    std::vector<UINT> commands;
};
IMPLEMENT_DYNCREATE(CCommandFrame, CChildFrame)

TEST(UpdateInstall, TheSetupProgramStartsWithThisProgramsNameAndTheProgramEndsWithoutAsking)
{
    MainFrameScope main;
    ProcessTemplate(RUNTIME_CLASS(CCommandFrame), RUNTIME_CLASS(CQKBaseView))->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* frame = DYNAMIC_DOWNCAST(CCommandFrame, GetActivePageFrame());
    ASSERT_TRUE(frame);
    namespace fs = std::filesystem;
    const fs::path folder = ToNativePath(GetProgramFolder().GetString());
    const fs::path setup = folder / "Setup.EXE";
    const fs::path marker = folder / "setup-started";
    fs::remove(marker);
    std::ofstream(setup) << "#!/bin/sh\necho \"$1\" > '" << marker.string() << "'\n";
    fs::permissions(setup, fs::perms::owner_all);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    // Dated two days back, so a new time stamp set by the frame can be told from the time the file
    // was written.
    fs::last_write_time(setup, old);
    std::vector<bool> asks;
    SetExitConfirmationSwitch([&asks](bool ask) { asks.push_back(ask); });

    DownloadProgressRecord record{9, 0, 0};
    frame->SendMessage(RWM_PYM_DOWNLOADDATA_MSG, 2, reinterpret_cast<LPARAM>(&record));
    // The exit command is posted and the script runs as a process of its own, so messages are
    // pumped until both have shown up. The size is checked too, because the shell creates the
    // marker before echo fills it.
    EXPECT_TRUE(testing_support::PumpUntil(
        [&] { return !frame->commands.empty() && fs::exists(marker) && fs::file_size(marker) > 0; }));
    SetExitConfirmationSwitch(nullptr);
    std::string argument;
    std::getline(std::ifstream(marker), argument);
    char module[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, module, MAX_PATH);
    const std::string self = fs::path(ToNativePath(module)).filename().string();
    // The argument is a slash followed by this program's file name without its folder.
    EXPECT_EQ(argument, "/" + self);
    EXPECT_GT(fs::last_write_time(setup), old) << "stamped with the current time";
    EXPECT_EQ(asks, std::vector<bool>{false});
    EXPECT_EQ(frame->commands, std::vector<UINT>{57665}) << "the program's exit is posted";
    fs::remove(setup);
    fs::remove(marker);
}

}  // namespace
