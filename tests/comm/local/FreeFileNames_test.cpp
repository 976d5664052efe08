/*
 * Checks the letter encoding of marked blocks and the choice of file names that are not yet taken,
 * the latter against real files in a scratch folder.
 */
#include <gtest/gtest.h>

#include "comm/local/FreeFileNames.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "platform/base/DataRoot.h"
#include "platform/base/FileSystem.h"

namespace {

TEST(FreeFileNames, MarkedBlockStartsWithTheEncodedMarker)
{
    const uint8_t data[] = {0x01, 0x02, 0x03};
    CString text;
    EncodeMarkedBlock(text, data, 3);
    CString marker;
    const uint8_t fe = 0xFE;
    EncodeLetters(marker, &fe, 1);
    // Each byte becomes two letters, low half first, with A for 0, so 0x01 gives BA. Four markers
    // and three bytes make 8 + 6 = 14 letters.
    EXPECT_EQ(text, marker + marker + marker + marker + "BACADA");
    EXPECT_EQ(text.GetLength(), 14);
}

TEST(FreeFileNames, SplitRefusesPathCharacters)
{
    CString title, extension;
    SplitFreeName(title, "report.2024.txt", extension);
    EXPECT_EQ(title, "report.2024");
    EXPECT_EQ(extension, "txt");
    SplitFreeName(title, "a/b.txt", extension);
    EXPECT_EQ(title, "临时");
    EXPECT_EQ(extension, "tmp");
}

TEST(FreeFileNames, TakenNamesGetTheFirstFreeNumber)
{
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    CString folder = GetFolderPath(FOLDER_SETTING) + "freenames\\";
    DeleteFolderTree(folder);
    CreateFolderPath(folder, TRUE);
    // The names are relative, so the search looks in the current directory. That is process-wide
    // state and is restored at the end.
    ASSERT_TRUE(SetCurrentDirectoryA(folder));
    CString name;
    MakeFreeFileName(name, "note.txt");
    EXPECT_EQ(name, "note.txt");
    ReplaceFileContent("note.txt", "x", 1);
    ReplaceFileContent("note1.txt", "x", 1);
    MakeFreeFileName(name, "note.txt");
    EXPECT_EQ(name, "note2.txt");
    MakeFreeFileName(name, "a/b");
    EXPECT_EQ(name, "临时.tmp");
    ReplaceFileContent("临时.tmp", "x", 1);
    MakeFreeFileName(name, "a/b");
    EXPECT_EQ(name, "临时1.tmp");
    SetCurrentDirectoryA(previous);
}

}  // namespace
