// Replacing a file whole: a kill half way through the write leaves the old
// file as it was and a hidden temporary beside it, which the sweep of a
// later start removes once its writer is gone; temporaries of running
// writers and files that only look alike stay.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/FileReplace.h"
#include "tests/support/KilledSave.h"
#include "tests/support/TempDir.h"

namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A process id that no process has (a child that has ended and been reaped).
pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(FileReplace, AKillHalfWayLeavesTheOldFileWholeAndTheNextStartSweepsTheTemporary)
{
    TempDir dir;
    const std::string old(4096, 'o');
    const std::string target = dir.write("自选板块.blk", old);
    dir.write("sub/keep.txt", "k");

    for (int kill = 0; kill < 3; ++kill) {
        const bool killed = testing_support::SaveKilledHalfWay("自选板块.blk", [&] {
            std::string replaced;
            tidemark::ReplaceNativeFile(target, std::string(8192, 'n'), replaced);
        });
        ASSERT_TRUE(killed) << "the write was not killed";
        EXPECT_EQ(dir.read("自选板块.blk"), old) << "the old file did not stay whole";
    }
    // Each kill left its half-written temporary, under its writer's id.
    std::vector<std::string> names = Names(dir.path());
    ASSERT_EQ(names.size(), 5u);
    for (const std::string& name : names)
        if (name != "自选板块.blk" && name != "sub")
            EXPECT_TRUE(name.starts_with(".自选板块.blk.") && name.ends_with(".tmp")) << name;

    EXPECT_EQ(tidemark::SweepDeadReplacements(dir.path().string(), 2), 3u);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"sub", "自选板块.blk"}));
    EXPECT_EQ(dir.read("sub/keep.txt"), "k");
}

TEST(FileReplace, TheSweepTakesOnlyTemporariesOfEndedWritersDownToItsDepth)
{
    TempDir dir;
    const std::string dead = std::to_string(EndedProcess());
    const std::string alive = std::to_string(::getpid());
    struct Case {
        const char* what;
        std::string name;
        bool removed;
    } cases[] = {
        {"an ended writer's", ".a.qte." + dead + ".6.tmp", true},
        {"an ended writer's, one folder down", "d1/.b.ini." + dead + ".0.tmp", true},
        {"a running writer's", ".c.qte." + alive + ".1.tmp", false},
        {"below the depth", "d1/d2/.e.ini." + dead + ".0.tmp", false},
        {"no count", ".f.qte." + dead + ".tmp", false},
        {"not hidden", "g.qte." + dead + ".0.tmp", false},
        {"a letter in the id", ".h.qte.12x.0.tmp", false},
        {"another ending", ".i.qte." + dead + ".0.bak", false},
        {"the user's own", ".j.tmp", false},
    };
    for (const Case& c : cases)
        dir.write(c.name, "x");
    EXPECT_EQ(tidemark::SweepDeadReplacements(dir.path().string(), 1), 2u);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.what << ": " << c.name;
}

TEST(FileReplace, AFinishedReplacementLeavesOnlyTheNewFile)
{
    TempDir dir;
    const std::string target = dir.write("page.qte", "old");
    std::string replaced;
    ASSERT_TRUE(tidemark::ReplaceNativeFile(target, "new content", replaced));
    EXPECT_EQ(replaced, target);
    EXPECT_EQ(dir.read("page.qte"), "new content");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"page.qte"}));
}

}  // namespace
