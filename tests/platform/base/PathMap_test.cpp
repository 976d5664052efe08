#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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
    for (const auto& c : cases)
        EXPECT_EQ(ToNativePath(c.given), c.expected) << c.given;
}

TEST(PathMap, PrefersTheExactSpelling)
{
    TempDir dir;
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
    timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), past, 0), 0);
    EXPECT_EQ(ToNativePath(folder + "\\FIRST.TXT"), folder + "/First.txt");
    EXPECT_EQ(ToNativePath(folder + "\\second.txt"), folder + "/second.txt");

    dir.write("old/SECOND.txt", "");
    EXPECT_EQ(ToNativePath(folder + "\\second.txt"), folder + "/SECOND.txt") << "listing was stale";
    std::filesystem::rename(folder + "/First.txt", folder + "/renamed.TXT");
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), past, 0), 0);
    EXPECT_EQ(ToNativePath(folder + "\\first.txt"), folder + "/first.txt") << "a renamed entry is gone";
    EXPECT_EQ(ToNativePath(folder + "\\RENAMED.txt"), folder + "/renamed.TXT");
}

TEST(PathMap, ComparesNamesWithAsciiFolding)
{
    EXPECT_TRUE(EqualsNoCaseAscii("WindowStyle.ini", "windowstyle.INI"));
    EXPECT_FALSE(EqualsNoCaseAscii("a", "ab"));
    EXPECT_TRUE(EqualsNoCaseAscii("页面设置.CFG", "页面设置.cfg"));
}

} // namespace
