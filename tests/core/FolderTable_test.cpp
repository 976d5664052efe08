/*
 * Checks the folder table, folder creation and deletion, file name cleaning and string splitting
 * against a real file system. Expected paths are built from GetProgramFolder() and keep
 * backslashes, so they pass through ToNativePath before std::filesystem looks at them. Folder
 * lookups work under the TIDEMARK_ROOT directory and leave the folders they create there, while
 * the tree tests work in a TempDir of their own. The profile reader and the information root it
 * yields are state of the whole process, which makes the order of steps in that test matter.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/AppProfile.h"
#include "core/FolderTable.h"
#include "core/SplitString.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

bool IsFolder(const CString& path) { return fs::is_directory(ToNativePath(path.str())); }

TEST(FolderTableTest, ProgramFolderIsTheDataRoot)
{
    // The root ends in a slash, so parent_path() drops just the empty last component: "/r/"
    // becomes "/r". TIDEMARK_ROOT must be set, because a path cannot be built from a null pointer.
    CString root = GetProgramFolder();
    ASSERT_FALSE(root.IsEmpty());
    EXPECT_EQ(root[root.GetLength() - 1], '/');
    EXPECT_EQ(fs::path(root.str()).parent_path(), fs::path(std::getenv("TIDEMARK_ROOT")));
}

TEST(FolderTableTest, FolderIdsAndCreationOnFirstUse)
{
    CString root = GetProgramFolder();
    // With id 0 the market picks the folder: 0x1101 gives HQBlock, while 0x5000 and 0x9000 fall
    // back to plain Block. Id -1 shares Default with 9 and 35.
    struct Case {
        int id;
        int market;
        const char* relative;
    } cases[] = {{4, 0, "Setting\\"},        {9, 0, "Default\\"},    {35, 0, "Default\\"},
                 {-1, 0, "Default\\"},       {0, 0x1101, "HQBlock\\"}, {27, 0x2001, "GGBlock\\"},
                 {0, 0x4101, "QHBlock\\"},   {0, 0x8100, "WHBlock\\"}, {0, 0x5000, "Block\\"},
                 {0, 0x9000, "Block\\"},     {21, 0, "修改数据\\"},  {34, 0, "data\\"}};
    for (const Case& c : cases) {
        CString path = GetFolderPath(c.id, c.market);
        EXPECT_EQ(path, root + c.relative) << c.id;
        EXPECT_TRUE(IsFolder(path)) << c.relative << " is created on first use";
    }
    CString file = GetFolderPath(17);
    EXPECT_EQ(file, root + "UserDefineIndex\\UserDefineIndex.dat");
    EXPECT_TRUE(IsFolder(root + "UserDefineIndex\\"));
    EXPECT_FALSE(fs::exists(ToNativePath(file.str()))) << "only the folder is made";
    EXPECT_EQ(GetAdvanceFilePath(), root + "Setting\\AdvanceFile.cfg");
    EXPECT_EQ(GetFolderBackupName(27), CString("selfBlock.zip"));
    EXPECT_EQ(GetFolderBackupName(4), CString("_selfSetting.zip"));
    EXPECT_EQ(GetFolderBackupName(9), CString(""));
}

// While this is empty, ReadProfile hands back the caller's default.
CString g_profileValue;
CString ReadProfile(const char* section, const char* key, const char* def)
{
    EXPECT_STREQ(section, "数据读取路径");
    EXPECT_STREQ(key, "当前缺省资讯数据路径");
    return g_profileValue.IsEmpty() ? CString(def) : g_profileValue;
}

TEST(FolderTableTest, InformationRootComesFromTheProfileOnce)
{
    // The null reader has to come first. Once a reader has supplied a root it is kept, so an
    // earlier lookup of folder 11 with a reader would break this test.
    SetAppProfileReader(nullptr);
    EXPECT_EQ(GetFolderPath(11), CString("")) << "no application object: not cached";
    g_profileValue = "D:\\info";
    SetAppProfileReader(&ReadProfile);
    // The missing trailing backslash is added to "D:\info".
    EXPECT_EQ(GetFolderPath(11), CString("D:\\info\\"));
    g_profileValue = "E:\\other\\";
    EXPECT_EQ(GetFolderPath(11), CString("D:\\info\\")) << "kept for the life of the process";
    SetAppProfileReader(nullptr);
}

TEST(FolderTableTest, CreateAndDeleteFolderTrees)
{
    testing_support::TempDir dir;
    CString base = dir.str().c_str();
    EXPECT_TRUE(CreateFolderPath(base + "a\\b\\c", TRUE));
    EXPECT_TRUE(IsFolder(base + "a\\b\\c"));
    // x does not exist, so x\y cannot be made in one step, yet the call still returns TRUE.
    EXPECT_TRUE(CreateFolderPath(base + "x\\y", FALSE)) << "one level only, result ignored";
    EXPECT_FALSE(IsFolder(base + "x"));
    // A plain file in the place of a parent folder makes the recursive creation fail.
    dir.write("blocker", "file");
    EXPECT_FALSE(CreateFolderPath(base + "blocker\\sub\\deeper", TRUE));

    dir.write("a/f1.txt", "1");
    dir.write("a/b/f2.txt", "2");
    dir.write("a/d/e/f3.txt", "3");
    EXPECT_TRUE(DeleteFolderTree(base + "a"));
    EXPECT_FALSE(fs::exists(dir / "a"));
    // A tree that is already absent counts as deleted, but an empty path is refused.
    EXPECT_TRUE(DeleteFolderTree(base + "missing"));
    EXPECT_FALSE(DeleteFolderTree(""));
}

TEST(FolderTableTest, DeletingATreeRemovesLinksButNotWhatTheyPointAt)
{
    testing_support::TempDir dir;
    CString base = dir.str().c_str();
    dir.write("outside/keep.txt", "keep");
    dir.write("outside-file.txt", "keep");
    dir.write("work/own.txt", "1");
    fs::create_directory_symlink(dir / "outside", dir / "work" / "folder-link");
    fs::create_symlink(dir / "outside-file.txt", dir / "work" / "file-link");
    // fs::exists follows links and would report a dangling one as absent, so its removal shows in
    // the work folder being gone.
    fs::create_symlink(dir / "gone", dir / "work" / "dangling");

    EXPECT_TRUE(DeleteFolderTree(base + "work"));
    EXPECT_FALSE(fs::exists(dir / "work"));
    EXPECT_TRUE(fs::exists(dir / "outside" / "keep.txt"));
    EXPECT_TRUE(fs::exists(dir / "outside-file.txt"));
}

TEST(FolderTableTest, MakeValidFileNameCutsTheName)
{
    // The name is cut at its first forbidden character and the extension is put back: "ab?c.txt"
    // keeps "ab" and ".txt".
    CString path = "C:\\x\\ab?c.txt";
    EXPECT_TRUE(MakeValidFileName(path));
    EXPECT_EQ(path, CString("C:\\x\\ab.txt"));
    path = "C:\\x\\a<b>.dat";
    MakeValidFileName(path);
    EXPECT_EQ(path, CString("C:\\x\\a.dat"));
    path = "plain.txt";
    MakeValidFileName(path);
    EXPECT_EQ(path, CString("plain.txt"));
}

TEST(SplitStringTest, Pieces)
{
    // The delimiter is matched as a whole string, so "::" leaves "b:c" in one piece. A trailing
    // delimiter adds an empty piece, giving "a;b;" three, and an empty delimiter returns the text
    // uncut.
    struct Case {
        const char* text;
        const char* delim;
        std::vector<std::string> pieces;
    } cases[] = {{"a;b;", ";", {"a", "b", ""}},
                 {"", ";", {""}},
                 {"a::b:c", "::", {"a", "b:c"}},
                 {"abc", ",", {"abc"}},
                 {"x", "", {"x"}}};
    for (const Case& c : cases) {
        CStringArray out;
        EXPECT_EQ(SplitString(c.text, c.delim, out), static_cast<int>(c.pieces.size())) << c.text;
        // Bounded by both sizes, so a wrong count is reported without indexing past the end of
        // out.
        for (size_t i = 0; i < c.pieces.size() && i < static_cast<size_t>(out.GetSize()); ++i)
            EXPECT_EQ(out[static_cast<int>(i)].str(), c.pieces[i]) << c.text;
    }
}

}  // namespace
