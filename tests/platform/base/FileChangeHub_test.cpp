/*
 * These tests check that a subscriber to the change hub hears of file changes, both those made
 * through the platform's own file functions and those found by a watch on a folder. Recorder
 * subscribes for as long as it lives and sorts reports by the thread they arrive on. Reports on
 * the test's own thread can then be checked at once, while those from the watcher's thread are
 * waited for with a time limit. The last test covers the path normalising on its own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/detail/FileChangeHub.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using testing_support::TempDir;
using tidemark::detail::FileChange;

// Listens to the hub, keeping apart what the test's own thread reported and
// what came from the folder watcher.
class Recorder {
public:
    Recorder()
        : subscription_(tidemark::detail::SubscribeFileChanges(
              [this](FileChange what, std::string_view path) { Record(what, path); }))
    {
    }
    // The callback holds a pointer to this object, so it is unsubscribed here, before the mutex
    // and the sets are destroyed.
    ~Recorder() { tidemark::detail::UnsubscribeFileChanges(subscription_); }

    // Files reported on the test's thread since the last call.
    std::set<std::string> TakeOwn()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(own_, {});
    }

    // Waits (bounded) until the watcher has reported the change.
    bool WaitForOutside(FileChange what, const std::string& path)
    {
        std::unique_lock lock(mutex_);
        // The condition is tested before the first wait, so a change reported earlier returns at
        // once.
        return changed_.wait_for(lock, 10s, [&] { return outside_.contains({what, path}); });
    }

    // Whether a change of the file was heard by now, on any thread; no waiting.
    bool HeardNow(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        // Pending news may be delivered on either thread, so both sets are searched.
        return own_.contains(path) || outside_.contains({FileChange::File, path});
    }

private:
    void Record(FileChange what, std::string_view path)
    {
        std::lock_guard lock(mutex_);
        // The calling thread alone decides which set gets the report; the kind of change is kept
        // only for outside ones.
        if (std::this_thread::get_id() == owner_) {
            own_.emplace(path);
        } else {
            // The path is a view, so it is copied to outlive the callback.
            outside_.emplace(what, std::string(path));
            changed_.notify_all();
        }
    }

    // This is the thread that builds the Recorder, so it must be built on the thread that makes
    // the changes.
    const std::thread::id owner_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> own_;
    std::set<std::pair<FileChange, std::string>> outside_;
    // Declared last so that the mutex and the sets exist before the first callback can arrive.
    const int subscription_;
};

struct OwnChangeCase {
    const char* name;
    std::function<void(const std::string& folder)> act;  // folder ends in '/'
    // An empty set means that the action must report nothing.
    std::set<std::string> reported;                       // names in the folder
};

TEST(FileChangeHubTest, OwnFileFunctionsReportEachChangeBeforeReturning)
{
    const OwnChangeCase cases[] = {
        {"CFile creates and writes",
         [](const std::string& d) {
             // The file closes when the lambda ends, so a report made on writing or on closing is
             // in time for the check.
             CFile f((d + "new.txt").c_str(), CFile::modeCreate | CFile::modeWrite);
             f.Write("x", 1);
         },
         {"new.txt"}},
        {"CFile writes under a Windows path in another case",
         [](const std::string& d) {
             // The report must carry the name as it is on disk, a.txt, not the spelling used to
             // open it.
             CFile f((d + "A.TXT").c_str(), CFile::modeWrite);
             f.Write("x", 1);
         },
         {"a.txt"}},
        {"CFile cuts with SetLength",
         [](const std::string& d) {
             CFile f((d + "a.txt").c_str(), CFile::modeReadWrite);
             f.SetLength(1);
         },
         {"a.txt"}},
        {"CStdioFile writes a line",
         [](const std::string& d) {
             // modeNoTruncate keeps the old content although modeCreate is given, so the line is
             // appended after "abc".
             CStdioFile f((d + "a.txt").c_str(), CFile::modeWrite | CFile::modeNoTruncate | CFile::modeCreate);
             f.SeekToEnd();
             f.WriteString("line\n");
         },
         {"a.txt"}},
        {"CopyFileA onto another file",
         [](const std::string& d) { CopyFileA((d + "a.txt").c_str(), (d + "b.txt").c_str(), FALSE); }, {"b.txt"}},
        {"MoveFileA", [](const std::string& d) { MoveFileA((d + "a.txt").c_str(), (d + "c.txt").c_str()); },
         {"a.txt", "c.txt"}},
        {"MoveFileExA replacing",
         [](const std::string& d) {
             // A move changes two names: the source disappears and the target gets new content.
             MoveFileExA((d + "a.txt").c_str(), (d + "b.txt").c_str(), MOVEFILE_REPLACE_EXISTING);
         },
         {"a.txt", "b.txt"}},
        {"DeleteFileA", [](const std::string& d) { DeleteFileA((d + "a.txt").c_str()); }, {"a.txt"}},
        {"CFile only reading reports nothing",
         [](const std::string& d) {
             char buffer[4];
             CFile f((d + "a.txt").c_str(), CFile::modeRead);
             f.Read(buffer, sizeof buffer);
         },
         {}},
        {"a failed delete reports nothing", [](const std::string& d) { DeleteFileA((d + "none.txt").c_str()); }, {}},
    };
    for (const OwnChangeCase& c : cases) {
        TempDir dir;
        dir.write("a.txt", "abc");
        dir.write("b.txt", "def");
        // Subscribing after the two files are written keeps the setup out of the record.
        Recorder recorder;
        c.act(dir.str());
        std::set<std::string> expected;
        for (const std::string& name : c.reported)
            expected.insert(dir.str() + name);
        // Nothing waits here, so the reports must have come before the file function returned.
        // Sets are compared, so several reports for one file count as one.
        EXPECT_EQ(recorder.TakeOwn(), expected) << c.name;
    }
}

TEST(FileChangeHubTest, WatchedFolderReportsChangesMadeOutside)
{
    TempDir dir;
    Recorder recorder;
    const std::string folder = dir.path().string();
    ASSERT_TRUE(tidemark::detail::WatchFolder(folder));

    dir.write("out.ini", "x");
    EXPECT_TRUE(recorder.WaitForOutside(FileChange::File, dir.str() + "out.ini")) << "a file written";
    // This rename bypasses the platform's file functions, so only the watcher can report it.
    std::filesystem::rename(dir / "out.ini", dir / "moved.ini");
    EXPECT_TRUE(recorder.WaitForOutside(FileChange::File, dir.str() + "out.ini")) << "renamed away";
    EXPECT_TRUE(recorder.WaitForOutside(FileChange::File, dir.str() + "moved.ini")) << "renamed here";

    // A folder that goes away ends its watch; made again, it can be watched again.
    const std::string sub = dir.str() + "sub";
    std::filesystem::create_directory(sub);
    ASSERT_TRUE(tidemark::detail::WatchFolder(sub));
    std::filesystem::remove(sub);
    // Waiting here makes sure the loss of the folder was noticed before a new one is made under
    // the same name.
    EXPECT_TRUE(recorder.WaitForOutside(FileChange::Folder, sub)) << "folder removed";
    EXPECT_FALSE(tidemark::detail::WatchFolder(sub)) << "a missing folder cannot be watched";
    std::filesystem::create_directory(sub);
    ASSERT_TRUE(tidemark::detail::WatchFolder(sub));
    // The new folder shares only its path with the old one, so this report must come from the
    // second watch.
    dir.write("sub/again.ini", "y");
    EXPECT_TRUE(recorder.WaitForOutside(FileChange::File, sub + "/again.ini")) << "watched again";
}

// Taking the pending news passes on every change the system has queued: once
// it returns, a change completed before is known, whichever thread told it.
TEST(FileChangeHubTest, TakingPendingChangesHearsEveryCompletedChange)
{
    TempDir dir;
    Recorder recorder;
    ASSERT_TRUE(tidemark::detail::WatchFolder(dir.path().string()));
    for (int i = 0; i < 50; ++i) {
        const std::string name = "f" + std::to_string(i) + ".ini";
        // The temporary stream closes at the end of this statement, so the change is complete
        // before the pending news is taken.
        std::ofstream(dir / name) << i;
        tidemark::detail::TakePendingFileChanges();
        EXPECT_TRUE(recorder.HeardNow(dir.str() + name)) << name;
    }
}

TEST(FileChangeHubTest, AbsolutePathIsLexicallyNormal)
{
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    const std::string here = cwd;
    // The work is done on the text alone. In "/a/./b/../c.ini" the dot drops out and "b/.."
    // cancels, leaving "/a/c.ini"; ".." at the root stays there, a closing slash goes except for
    // "/" itself, and relative paths start from the current folder.
    const std::pair<std::string, std::string> cases[] = {
        {"/a/b.ini", "/a/b.ini"},
        {"/a//b/", "/a/b"},
        {"/a/./b/../c.ini", "/a/c.ini"},
        {"/../x", "/x"},
        {"/", "/"},
        {"x/y.ini", here + "/x/y.ini"},
        {"./x/../y.ini", here + "/y.ini"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(tidemark::detail::AbsolutePath(path), expected) << path;
}

} // namespace
