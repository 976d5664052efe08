// The ini listings in file order: sections, keys with or without values, and
// a file in the old encoding listed whole although its text grows when read.

#include <gtest/gtest.h>

#include <string>

#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"
#include "settings/tools/IniEnumeration.h"

namespace {

// Writes small ini files into the settings folder and compares what ListIniFileSections and
// ListIniSectionEntries put into string arrays. Strings turns such an array into a vector, so
// order and content are checked in one comparison. Both listings return a count, and that of the
// sections includes names the array held before.
std::vector<std::string> Strings(const CStringArray& a)
{
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        out.emplace_back(a[i].GetString());
    return out;
}

class IniEnumerationTest : public ::testing::Test {
protected:
    void SetUp() override { CreateFolderPath(GetFolderPath(FOLDER_SETTING), TRUE); }
    // Hands back the full path, so that a call can stand directly as the argument of a listing.
    CString Write(const char* name, const std::string& bytes)
    {
        const CString path = GetFolderPath(FOLDER_SETTING) + name;
        EXPECT_TRUE(ReplaceFileContent(path, bytes.data(), bytes.size()));
        return path;
    }
};

TEST_F(IniEnumerationTest, SectionsAndEntriesComeInFileOrder)
{
    const CString path = Write("enum.ini", "[乙]\r\nb=2\r\na=\r\n[甲]\r\nx=十\r\n");
    CStringArray names;
    names.Add("先有");
    // The file has two sections; the third is the name already in the array.
    EXPECT_EQ(ListIniFileSections(path, &names), 3) << "names are appended";
    EXPECT_EQ(Strings(names), (std::vector<std::string>{"先有", "乙", "甲"}));

    CStringArray keys, values;
    EXPECT_EQ(ListIniSectionEntries(path, "乙", &keys, &values), 2);
    EXPECT_EQ(Strings(keys), (std::vector<std::string>{"b", "a"}));
    // The key without a value still gets an empty entry, which keeps keys and values at matching
    // positions.
    EXPECT_EQ(Strings(values), (std::vector<std::string>{"2", ""}));

    CStringArray onlyKeys;
    EXPECT_EQ(ListIniSectionEntries(path, "甲", &onlyKeys, nullptr), 1) << "without a value array only the keys";
    EXPECT_EQ(Strings(onlyKeys), std::vector<std::string>{"x"});
}

TEST_F(IniEnumerationTest, MissingOrEmptyFilesListNothing)
{
    CStringArray names;
    EXPECT_EQ(ListIniFileSections(GetFolderPath(FOLDER_SETTING) + "none.ini", &names), 0);
    EXPECT_EQ(ListIniFileSections(Write("empty.ini", ""), &names), 0);
    CStringArray keys;
    EXPECT_EQ(ListIniSectionEntries(Write("empty2.ini", ""), "甲", &keys, nullptr), 0);
    // One sum covers both arrays: 0 means that none of the three calls added anything.
    EXPECT_EQ(names.GetSize() + keys.GetSize(), 0);
}

// Chinese names take two bytes in the old encoding and three as read: a
// list sized by the file alone would lose the last names.
TEST_F(IniEnumerationTest, AFileInTheOldEncodingIsListedWhole)
{
    // Long enough to make the growth count: 22 characters and a tail take 46 bytes in the old
    // encoding and 69 as read. Four section lines grow from 200 to 292 bytes.
    const std::string longName = "沪深两市中小企业创业板块行业地区概念分类名称";
    std::string sections;
    for (const char* tail : {"甲", "乙", "丙", "丁"})
        sections += "[" + longName + tail + "]\r\n";
    CStringArray names;
    ASSERT_EQ(ListIniFileSections(Write("gbk.ini", Utf8ToGbk(sections)), &names), 4) << "sections lost";
    // The last name is compared in full, since a list that is too short loses its end first.
    EXPECT_EQ(std::string(names[3].GetString()), longName + "丁");

    std::string entries = "[k]\r\n";
    for (const char* tail : {"甲", "乙", "丙", "丁"})
        entries += longName + tail + "=1\r\n";
    CStringArray keys, values;
    ASSERT_EQ(ListIniSectionEntries(Write("gbk2.ini", Utf8ToGbk(entries)), "k", &keys, &values), 4) << "keys lost";
    EXPECT_EQ(std::string(keys[3].GetString()), longName + "丁");
    EXPECT_EQ(std::string(values[3].GetString()), "1");
}

}  // namespace
