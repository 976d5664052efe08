/*
 * Checks how CPublicData reads and writes INI files and how WriteErrorLog appends its records, by
 * writing real files, calling the code and comparing the results. The general settings tests work
 * on paths in a temporary folder. The profile, window style and error log tests use the program's
 * own paths, so they delete these files to keep old data from reaching a later run. NativePath
 * joins the two sides: the program hands out the path and the file helpers open it with plain
 * separators.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "draw/base/PublicData.h"
#include "tests/support/TempDir.h"

namespace {

// Binary mode keeps "\r\n" as two bytes, which the size and offset checks of the error log depend
// on. A file that can't be opened gives an empty string, so a search in it finds nothing.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole file. The stream is closed on return, so the code under test reads the
// complete text; zero bytes inside the string are written too.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The program's paths may hold backslashes; the test's own file access
// takes them as separators too.
std::string NativePath(const CString& path)
{
    std::string s = path.GetString();
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// The three strings are only paths: no file exists until a test writes it. They are initialised
// from dir, which must therefore stay declared before them.
class SettingsFilesTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    std::string first = (dir / "first.ini").string();
    std::string second = (dir / "second.ini").string();
    std::string missing = (dir / "missing.ini").string();
};

TEST_F(SettingsFilesTest, ReadSettingPrefersTheSecondFile)
{
    WriteFile(first, "[s]\nk=one\nonly=first\n");
    WriteFile(second, "[s]\nk=two\n");
    struct Case {
        const char* label;
        const std::string* file;
        const std::string* other;
        const char* key;
        BOOL result;
        const char* value;
    } cases[] = {
        {"key in both files", &first, &second, "k", TRUE, "two"},
        {"first missing, second has it", &missing, &second, "k", TRUE, "two"},
        {"only the first has it", &first, &second, "only", TRUE, "first"},
        {"no file has it", &first, &second, "none", FALSE, "untouched"},
        {"first missing, no second", &missing, nullptr, "k", FALSE, "untouched"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The start value shows that a failed read leaves the caller's string alone instead of
        // emptying it.
        CString out = "untouched";
        EXPECT_EQ(CPublicData::ReadSetting("s", c.key, &out, c.file->c_str(), c.other ? c.other->c_str() : nullptr),
                  c.result);
        EXPECT_STREQ(out.GetString(), c.value);
    }
}

TEST_F(SettingsFilesTest, ReadSettingCutsLongValues)
{
    // 200 characters come back as 127, and the read still returns TRUE.
    WriteFile(first, "[s]\nk=" + std::string(200, 'x') + "\n");
    CString out;
    ASSERT_TRUE(CPublicData::ReadSetting("s", "k", &out, first.c_str()));
    EXPECT_EQ(out.GetLength(), 127);
}

// Keys are gathered file by file and duplicates stay: a, b from the first file and b, z from the
// second make four entries. c is left out because it stands in section [t].
TEST_F(SettingsFilesTest, ReadIniKeysAppendsBothFilesInOrder)
{
    WriteFile(first, "[s]\na=1\nb=2\n[t]\nc=3\n");
    WriteFile(second, "[s]\nb=9\nz=8\n");
    CStringArray keys;
    EXPECT_TRUE(CPublicData::ReadIniKeys("s", keys, first.c_str(), second.c_str()));
    ASSERT_EQ(keys.GetSize(), 4);
    EXPECT_STREQ(keys[0].GetString(), "a");
    EXPECT_STREQ(keys[1].GetString(), "b");
    EXPECT_STREQ(keys[2].GetString(), "b");
    EXPECT_STREQ(keys[3].GetString(), "z");

    CStringArray sections;
    // A null section asks for the section names instead of keys; [s] and [t] give two.
    EXPECT_TRUE(CPublicData::ReadIniKeys(nullptr, sections, first.c_str()));
    ASSERT_EQ(sections.GetSize(), 2);
    EXPECT_STREQ(sections[1].GetString(), "t");

    CStringArray none;
    EXPECT_FALSE(CPublicData::ReadIniKeys("s", none, missing.c_str()));
    EXPECT_EQ(none.GetSize(), 0);
}

TEST_F(SettingsFilesTest, WriteSettingNeverCreatesAFile)
{
    EXPECT_FALSE(CPublicData::WriteSetting("s", "k", "v", missing.c_str()));
    EXPECT_FALSE(std::filesystem::exists(missing));

    WriteFile(second, "[s]\n");
    // The missing first path is passed over and the value lands in the second file, which was
    // created just before.
    EXPECT_TRUE(CPublicData::WriteSetting("s", "k", "v", missing.c_str(), second.c_str()));
    EXPECT_FALSE(std::filesystem::exists(missing));
    CString out;
    EXPECT_TRUE(CPublicData::ReadSetting("s", "k", &out, second.c_str()));
    EXPECT_STREQ(out.GetString(), "v");
}

TEST_F(SettingsFilesTest, IntegersAndListsOfTheProgramProfile)
{
    // -1 can't be confused with the 0 of a missing key: a missing file returns FALSE and leaves
    // the value, while a missing key in an existing file returns TRUE and sets 0.
    int value = -1;
    EXPECT_FALSE(CPublicData::GetProfileInt("s", "n", &value, missing.c_str()));
    EXPECT_EQ(value, -1) << "untouched for a missing file";
    WriteFile(first, "[s]\nn=42\n");
    EXPECT_TRUE(CPublicData::GetProfileInt("s", "n", &value, first.c_str()));
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(CPublicData::GetProfileInt("s", "none", &value, first.c_str()));
    EXPECT_EQ(value, 0);

    std::string profile = NativePath(GetProgramProfilePath());
    // ReadIntList takes no path and reads the program profile, so the text has to be put there and
    // removed at the end.
    WriteFile(profile, "[日线]\n周期=1;2;;30\n");
    std::vector<int> list;
    EXPECT_TRUE(CPublicData::ReadIntList("日线", "周期", &list));
    EXPECT_EQ(list, (std::vector<int>{1, 2, 30})) << "empty pieces are skipped";
    EXPECT_FALSE(CPublicData::ReadIntList("日线", "无", &list));
    std::filesystem::remove(profile);
}

// Both hooks delete the style file, because path() is the same for all tests of this fixture. data
// is constructed before SetUp runs; the tests therefore write their file first and then call
// LoadWindowStyle.
class WindowStyleTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::remove(path()); }
    void TearDown() override { std::filesystem::remove(path()); }
    static std::string path() { return NativePath(GetWindowStylePath()); }

    CPublicData data;
};

TEST_F(WindowStyleTest, LoadSwitchesOnceToTheNamedStyle)
{
    WriteFile(path(), "[页面风格]\n当前风格=经典\n配色模板=黑色\n字体模板=\n[经典]\n风格ID=6\n是否显示窗口tab=2\n");
    EXPECT_TRUE(data.LoadWindowStyle());
    EXPECT_STREQ(data.GetCurrentStyleName().GetString(), "经典");
    // The style number is read through a bit mask: 6 is 4 + 2, and 0xFF lets both bits through.
    EXPECT_EQ(data.TestSystemFlag(0xFF), 6u);
    EXPECT_EQ(data.m_byShowWindowTab, 2);
    EXPECT_FALSE(data.LoadWindowStyle()) << "the same style again is no switch";

    CString colors, fonts, hotKeys;
    // colors is filled although the call returns FALSE for the empty font template, so FALSE does
    // not mean that nothing was written.
    EXPECT_FALSE(data.LoadStyleTemplates(&colors, &fonts, &hotKeys)) << "no font template";
    EXPECT_STREQ(colors.GetString(), "黑色");

    // -1 toggles instead of setting a value: 2 becomes 3 and then 2 again.
    data.SetShowWindowTab(-1);
    EXPECT_EQ(data.m_byShowWindowTab, 3);
    data.SetShowWindowTab(-1);
    EXPECT_EQ(data.m_byShowWindowTab, 2);
    CPublicData reread;
    ASSERT_TRUE(reread.LoadWindowStyle());
    EXPECT_EQ(reread.m_byShowWindowTab, 2);

    data.SaveStyleTemplates("", "大字", "键盘");
    EXPECT_TRUE(data.LoadStyleTemplates(&colors, &fonts, &hotKeys));
    EXPECT_STREQ(fonts.GetString(), "大字");
    EXPECT_STREQ(hotKeys.GetString(), "键盘");
}

TEST_F(WindowStyleTest, MissingStyleIdIsWrittenForNextTime)
{
    WriteFile(path(), "[页面风格]\n当前风格=新\n");
    // The first load reports no switch and leaves the name empty, but it adds the id 0 to the
    // file. That entry lets the second load succeed.
    EXPECT_FALSE(data.LoadWindowStyle());
    EXPECT_TRUE(data.GetCurrentStyleName().IsEmpty());
    EXPECT_NE(ReadFile(path()).find("风格ID=0"), std::string::npos);
    EXPECT_TRUE(data.LoadWindowStyle());
}

TEST_F(WindowStyleTest, DamagedFileKeepsTheDefaultsAndIsLogged)
{
    struct Case {
        const char* label;
        // A std::string with an explicit length, because one case holds a zero byte that would end
        // a plain C string.
        std::string text;
        const char* logged;
    } cases[] = {
        {"style id not a number", "[页面风格]\n当前风格=坏\n[坏]\n风格ID=12abc\n", "12abc"},
        {"binary garbage", std::string("\x01\xff\x02\x00[\x93garbage", 12), "no readable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(path(), c.text);
        // A new object for each case, so the defaults checked below can't be left over from the
        // case before. The run log is not cleared here; each case looks for its own text in it.
        CPublicData fresh;
        EXPECT_FALSE(fresh.LoadWindowStyle());
        EXPECT_TRUE(fresh.GetCurrentStyleName().IsEmpty());
        EXPECT_EQ(fresh.TestSystemFlag(0xFFFFFFFF), 0u);
        EXPECT_EQ(fresh.m_byShowWindowTab, 1);
        EXPECT_NE(ReadFile(NativePath(GetRunLogPath())).find(c.logged), std::string::npos);
    }
}

TEST(ErrorLogTest, AppendsStampedEntries)
{
    std::string path = NativePath(GetProgramFolder() + "error.dat");
    std::filesystem::remove(path);
    // The second argument is the text length; with 0 nothing is written and the file is not even
    // created.
    WriteErrorLog("ignored", 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    WriteErrorLog("CalcIndex", 9);
    WriteErrorLog("Update", 6);
    std::string log = ReadFile(path);
    // An entry is a 14-character stamp, the text and "\r\n": 14 + 9 + 2 = 25 and 14 + 6 + 2 = 22,
    // together 47. In the stamp, eight characters stand between the stars at offsets 0 and 11.
    ASSERT_EQ(log.size(), 2 * 14 + 9 + 6 + 4u);
    EXPECT_EQ(log.substr(0, 3), "***");
    EXPECT_EQ(log.substr(11, 3), "***");
    EXPECT_EQ(log.substr(14, 11), "CalcIndex\r\n");
    EXPECT_EQ(log.substr(log.size() - 8), "Update\r\n");
    std::filesystem::remove(path);
}

}  // namespace
