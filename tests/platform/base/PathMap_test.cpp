/*
 * Checks the mapping of Windows paths to native ones on a file system where case matters. Each
 * path element is matched without case against the real folder entries; an element that is not
 * there keeps the caller's spelling. Since folder listings may be cached, many tests change a
 * folder and resolve again at once. Changes come either through the platform's own file functions,
 * which must keep the cache right, or from outside, where the folder's change time has to reveal
 * them. The helpers in the middle tell these two sources apart.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "tests/support/TempDir.h"

namespace {

using testing_support::TempDir;

// Windows form of a native folder path: backslashes throughout.
std::string Backslashed(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

TEST(PathMap, MatchesEachElementWithoutCase)
{
    TempDir dir;
    dir.write("setting/windowstyle.ini", "x");
    // The string ends in a slash, so names are appended directly.
    const std::string root = dir.str();
    struct Case {
        std::string given;
        std::string expected;
    } cases[] = {
        {root + "Setting\\WindowStyle.ini", root + "setting/windowstyle.ini"},
        {root + "SETTING/WINDOWSTYLE.INI", root + "setting/windowstyle.ini"},
        {Backslashed(root) + "setting\\windowstyle.ini", root + "setting/windowstyle.ini"},
        {root + "Setting\\NewFile.INI", root + "setting/NewFile.INI"},
        {root + "NoDir\\Sub\\x.txt", root + "NoDir/Sub/x.txt"},
        {root + "Setting\\\\\\windowstyle.ini", root + "setting/windowstyle.ini"},
        {root + "Setting\\", root + "setting/"},
    };
    // The table covers case differences, mixed and repeated separators, missing files and folders,
    // and a trailing backslash. Once an element is missing, what follows can match nothing, so
    // "NoDir\\Sub\\x.txt" changes only its separators.
    for (const auto& c : cases)
        EXPECT_EQ(ToNativePath(c.given), c.expected) << c.given;
}

TEST(PathMap, PrefersTheExactSpelling)
{
    TempDir dir;
    // Two folders that differ only in case. An exact spelling picks its own folder; "DATA" fits
    // neither exactly and gets "Data", since 'D' sorts before 'd' in byte order.
    dir.write("Data/a", "1");
    dir.write("data/a", "2");
    EXPECT_EQ(ToNativePath(dir.str() + "data\\a"), dir.str() + "data/a");
    EXPECT_EQ(ToNativePath(dir.str() + "Data\\a"), dir.str() + "Data/a");
    EXPECT_EQ(ToNativePath(dir.str() + "DATA\\a"), dir.str() + "Data/a") << "first in byte order";
}

TEST(PathMap, DropsDriveLetters)
{
    EXPECT_EQ(ToNativePath("C:\\"), "/");
    EXPECT_EQ(ToNativePath("c:"), "/");
    EXPECT_EQ(ToNativePath("D:\\NoSuchTop\\x"), "/NoSuchTop/x");
    // Without a separator after the colon the path is relative, so no leading slash appears.
    EXPECT_EQ(ToNativePath("C:rel\\x"), "rel/x");
    TempDir dir;
    dir.write("Sub/f.txt", "");
    EXPECT_EQ(ToNativePath("C:" + Backslashed(dir.str()) + "SUB\\F.TXT"), dir.str() + "Sub/f.txt");
}

TEST(PathMap, RelativePathsResolveFromTheCurrentFolder)
{
    TempDir dir;
    dir.write("setting/a.ini", "");
    auto old = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it is put back at the end. The checks in
    // between are EXPECTs, which go on after a mismatch and still reach that line.
    std::filesystem::current_path(dir.path());
    EXPECT_EQ(ToNativePath("SETTING\\A.INI"), "setting/a.ini");
    EXPECT_EQ(ToNativePath(".\\Setting\\a.ini"), "./setting/a.ini");
    EXPECT_EQ(ToNativePath("Other\\b.ini"), "Other/b.ini");
    std::filesystem::current_path(old);
}

TEST(PathMap, SeesEntriesAddedToAFolderItHasListed)
{
    TempDir dir;
    dir.write("old/First.txt", "");
    // Make the folder look settled, so its listing may be kept.
    std::string folder = dir.str() + "old";
    // Both the access and the modification time are set to the same moment long ago.
    timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), past, 0), 0);
    EXPECT_EQ(ToNativePath(folder + "\\FIRST.TXT"), folder + "/First.txt");
    // This lookup finds nothing. The answer must not outlive the file's creation below, which is
    // why the same path is asked for again.
    EXPECT_EQ(ToNativePath(folder + "\\second.txt"), folder + "/second.txt");

    dir.write("old/SECOND.txt", "");
    EXPECT_EQ(ToNativePath(folder + "\\second.txt"), folder + "/SECOND.txt") << "listing was stale";
    std::filesystem::rename(folder + "/First.txt", folder + "/renamed.TXT");
    // This puts the modification time back to the value it had at the first listing, so that time
    // alone could pass for an unchanged folder. The change time still moves, as utimensat cannot
    // set it.
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), past, 0), 0);
    EXPECT_EQ(ToNativePath(folder + "\\first.txt"), folder + "/first.txt") << "a renamed entry is gone";
    EXPECT_EQ(ToNativePath(folder + "\\RENAMED.txt"), folder + "/renamed.TXT");
}

// Creates an empty file through our own file functions.
void CreateOwn(const std::string& path)
{
    // The ASSERT leaves only this helper when the file cannot be opened; the calling test goes on.
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite)) << path;
}

// Creates an empty file behind the back of our file functions.
void CreatePlain(const std::string& path)
{
    // Calling open directly keeps the platform's file functions, and any note they make of the
    // change, out of it.
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ::close(fd);
}

timespec ChangeTime(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The change time is used because the system sets it on each change to the folder and a
    // program cannot choose its value.
    return st.st_ctim;
}

// Within the same clock tick as one of our own changes, an outside change may
// only show once the folder has settled: a bounded wait for that rare case.
std::string EventuallyResolved(const std::string& given, const std::string& expected)
{
    // Returns the last result even when time runs out, so that the caller's comparison fails and
    // shows the wrong path. The wait is at most about five seconds and is skipped when the first
    // answer is already right.
    std::string got = ToNativePath(given);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        got = ToNativePath(given);
    }
    return got;
}

// Creates a file from outside in the folder and returns how the given name
// resolves: at once when the create moved the folder's change time.
std::string ResolveAfterOutsideCreate(const std::string& folder, const std::string& name, const std::string& given,
                                      const std::string& expected)
{
    // The change time is read on both sides of the create. If it moved, the new file must be seen
    // at once, and a retry would hide a stale cache. If both reads fall in the same clock tick,
    // nothing marks the change yet and waiting is fair.
    timespec before = ChangeTime(folder);
    CreatePlain(folder + name);
    timespec after = ChangeTime(folder);
    if (before.tv_sec != after.tv_sec || before.tv_nsec != after.tv_nsec)
        return ToNativePath(given);
    return EventuallyResolved(given, expected);
}


TEST(PathMap, ManyFilesCreatedInOneFolderEachResolveToTheirOwnCase)
{
    TempDir dir;
    dir.write("Day/seed", "");
    const std::string folder = dir.str() + "Day/";
    ToNativePath(folder + "NotYet"); // the folder's listing is now cached
    constexpr int kFiles = 300;
    // Odd and even numbers get different mixed spellings: 7 gives "Sh0007.Day" and 8 gives
    // "sH0008.dAY".
    auto spelling = [](int i) {
        char name[32];
        std::snprintf(name, sizeof name, i % 2 ? "Sh%04d.Day" : "sH%04d.dAY", i);
        return std::string(name);
    };
    for (int i = 0; i < kFiles; ++i) {
        std::string given = folder + spelling(i);
        // The lookup runs before each create, so the cached listing is used and then changed 300
        // times. An entry missed by an update shows up in the second loop.
        ASSERT_EQ(ToNativePath(given), given) << "a new file keeps the caller's case";
        CreateOwn(given);
    }
    // Lower case matches neither spelling exactly, so each name must be found by the comparison
    // without case.
    for (int i = 0; i < kFiles; ++i) {
        char lower[32];
        std::snprintf(lower, sizeof lower, "sh%04d.day", i);
        EXPECT_EQ(ToNativePath(folder + lower), folder + spelling(i)) << lower;
    }
}

TEST(PathMap, FindsAnOutsideCreateWithAnotherCase)
{
    TempDir dir;
    dir.write("box/seed", "");
    const std::string folder = dir.str() + "box/";
    // Twenty creates of our own come first, so the outside create meets a listing that our changes
    // have already updated.
    for (int i = 0; i < 20; ++i)
        CreateOwn(folder + "own" + std::to_string(i));
    EXPECT_EQ(ToNativePath(folder + "OWN7"), folder + "own7");

    EXPECT_EQ(ResolveAfterOutsideCreate(folder, "Outside.TXT", folder + "outside.txt", folder + "Outside.TXT"),
              folder + "Outside.TXT");

    // An outside create followed at once by a change of ours (one needing no
    // lookup first) must not be hidden by ours.
    timespec before = ChangeTime(folder);
    CreatePlain(folder + "Second.TXT");
    timespec between = ChangeTime(folder);
    // Deleting own3 moves the folder's change time as well. If the cache simply took over that new
    // time as its own, it would never notice that Second.TXT had appeared just before.
    ASSERT_TRUE(DeleteFileA((folder + "own3").c_str()));
    EXPECT_EQ(ToNativePath(folder + "OWN3"), folder + "OWN3");
    // As in the helper above, an immediate answer is demanded only if the outside create was
    // visible in the change time.
    const bool moved = before.tv_sec != between.tv_sec || before.tv_nsec != between.tv_nsec;
    EXPECT_EQ(moved ? ToNativePath(folder + "SECOND.txt") : EventuallyResolved(folder + "SECOND.txt", folder + "Second.TXT"),
              folder + "Second.TXT");
}

TEST(PathMap, FollowsOurOwnChangesToAListedFolder)
{
    TempDir dir;
    dir.write("f/seed", "");
    const std::string folder = dir.str() + "f/";
    EXPECT_EQ(ToNativePath(folder + "REPORT.txt"), folder + "REPORT.txt"); // listed, not there

    CreateOwn(folder + "Report.TXT");
    EXPECT_EQ(ToNativePath(folder + "REPORT.txt"), folder + "Report.TXT");

    // The source is given in lower case and must be mapped to Report.TXT before the move; the new
    // name keeps its spelling.
    ASSERT_TRUE(MoveFileA((folder + "report.txt").c_str(), (folder + "Final.dat").c_str()));
    EXPECT_EQ(ToNativePath(folder + "FINAL.DAT"), folder + "Final.dat");
    EXPECT_EQ(ToNativePath(folder + "REPORT.txt"), folder + "REPORT.txt") << "renamed away";

    // Two spellings of one name (ours would map to the first, so the second
    // comes from outside): the exact one wins, else the first in byte order.
    CreateOwn(folder + "data.bin");
    // "Data.bin" matches neither file exactly. DATA.bin comes first because 'D' sorts before 'd'.
    EXPECT_EQ(ResolveAfterOutsideCreate(folder, "DATA.bin", folder + "Data.bin", folder + "DATA.bin"),
              folder + "DATA.bin");
    EXPECT_EQ(ToNativePath(folder + "data.bin"), folder + "data.bin");
    EXPECT_EQ(ToNativePath(folder + "Data.bin"), folder + "DATA.bin");
    ASSERT_TRUE(DeleteFileA((folder + "DATA.bin").c_str()));
    EXPECT_EQ(ToNativePath(folder + "Data.bin"), folder + "data.bin") << "the other spelling remains";

    ASSERT_TRUE(CreateDirectoryA((folder + "Sub").c_str(), nullptr));
    EXPECT_EQ(ToNativePath(folder + "SUB\\x"), folder + "Sub/x");
    // The folder is removed under another spelling. Afterwards "SUB" matches nothing and keeps the
    // caller's case.
    ASSERT_TRUE(RemoveDirectoryA((folder + "sub").c_str()));
    EXPECT_EQ(ToNativePath(folder + "SUB\\x"), folder + "SUB/x");
}

TEST(PathMap, ComparesNamesWithAsciiFolding)
{
    EXPECT_TRUE(EqualsNoCaseAscii("WindowStyle.ini", "windowstyle.INI"));
    EXPECT_FALSE(EqualsNoCaseAscii("a", "ab"));
    // Only ASCII letters are folded. The bytes of the Chinese characters have to be equal as they
    // are.
    EXPECT_TRUE(EqualsNoCaseAscii("页面设置.CFG", "页面设置.cfg"));
}

} // namespace
