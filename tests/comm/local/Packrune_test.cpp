#include <gtest/gtest.h>

#include "comm/local/PackruneLib.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "platform/base/FileSystem.h"
#include "tests/comm/local/ZipBuilder.h"

using zip_test::BuildZip;

namespace {

std::string ReadText(const CString& path)
{
    std::vector<uint8_t> b;
    ReadWholeFileBytes(path, b);
    return std::string(b.begin(), b.end());
}

class PackruneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        work = GetFolderPath(FOLDER_SETTING) + "ziptest\\";
        DeleteFolderTree(work);
        CreateFolderPath(work + "out\\", TRUE);
        archive = work + "a.zip";
    }
    CString work, archive;
};

TEST_F(PackruneTest, UnpacksStoredAndDeflatedEntriesIntoTheFolder)
{
    ASSERT_TRUE(ReplaceFileContent(archive, BuildZip({{"one.txt", std::string(5000, 'a')},
                                                      {"sub/two.day", "bars", false},
                                                      {"empty/", ""}})));
    ASSERT_NE(UnzipFile(archive, work + "out"), 0);
    EXPECT_EQ(ReadText(work + "out\\one.txt"), std::string(5000, 'a'));
    EXPECT_EQ(ReadText(work + "out\\sub\\two.day"), "bars");
    EXPECT_TRUE(GetFileAttributesA(work + "out\\empty") & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(GetPackruneLib()->IsLoaded());
}

TEST_F(PackruneTest, ArchivesThatWouldWriteOutsideOrAreBrokenAreRefused)
{
    ASSERT_TRUE(ReplaceFileContent(archive, BuildZip({{"ok.txt", "x"}, {"../escape.txt", "bad"}})));
    EXPECT_EQ(UnzipFile(archive, work + "out"), 0);
    EXPECT_FALSE(PathFileExistsA(work + "escape.txt"));
    EXPECT_FALSE(PathFileExistsA(work + "out\\ok.txt")) << "names are checked before anything is written";

    ASSERT_TRUE(ReplaceFileContent(archive, BuildZip({{"crc.txt", "hello", true, true}})));
    EXPECT_EQ(UnzipFile(archive, work + "out"), 0);
    EXPECT_FALSE(PathFileExistsA(work + "out\\crc.txt")) << "a file that fails its check is removed";

    std::vector<uint8_t> cut = BuildZip({{"x.txt", std::string(100, 'x')}});
    cut.resize(cut.size() - 30);
    ASSERT_TRUE(ReplaceFileContent(archive, cut));
    EXPECT_EQ(UnzipFile(archive, work + "out"), 0);

    EXPECT_EQ(UnzipFile(work + "missing.zip", work + "out"), 0);
    EXPECT_EQ(UnzipFile(archive, work + "nofolder"), 0);
    EXPECT_EQ(UnzipFile("", work + "out"), 0);
}

TEST_F(PackruneTest, WithoutTheExportEveryCallIsZero)
{
    CPackruneLib unloaded;
    EXPECT_EQ(unloaded.UnZip(archive, work), 0);
}

TEST_F(PackruneTest, FileTypeTests)
{
    ASSERT_TRUE(ReplaceFileContent(work + "three", "PK\3", 3));
    EXPECT_EQ(IsZipFile(work + "three"), 0);
    ASSERT_TRUE(ReplaceFileContent(work + "data.bin", BuildZip({{"a", "b"}})));
    EXPECT_EQ(IsZipFile(work + "data.bin"), 1) << "recognised by content";
    EXPECT_EQ(IsZipFile(work + "missing"), 0);

    EXPECT_EQ(HasExtension("c:\\x\\data.ZIP ", "zip"), 1);
    EXPECT_EQ(HasExtension("folder", "zip"), 0);
    EXPECT_EQ(HasExtension("a.zip.txt", "zip"), 0);
    EXPECT_EQ(HasExtension("a.dad", "DAD"), 1);
}

}  // namespace
