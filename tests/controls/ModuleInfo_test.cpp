/*
 * Checks how a description and a version are found inside the raw bytes of a program or library
 * file. The tests build such files from a marker, NUL-ended texts and filler, write them to a
 * temporary directory and read them back one at a time, by wildcard, or from the running test
 * program itself. Each test gets a fresh directory from the fixture, so a wildcard search meets
 * just the files that test wrote.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "controls/ModuleInfo.h"

// The test program carries a block of its own, as the deliverables do.
TIDEMARK_MODULE_INFO(g_testProgramInfo, "模块测试程序", "T011.00.00.01");

namespace {

using tidemark::ui::ModuleInfoRecord;
using tidemark::ui::ModuleVersion;

// The marker with its NUL.
std::string Marker() { return tidemark::ui::ModuleInfoMarker() + std::string(1, '\0'); }

// The layout is marker, NUL, description, NUL, version, NUL. Block("甲", "A1") therefore ends with
// the bytes A, 1, NUL.
std::string Block(const std::string& description, const std::string& version)
{
    std::string block = Marker();
    block += description;
    block += '\0';
    block += version;
    block += '\0';
    return block;
}

// The explicit length keeps the bytes after the first embedded NUL. 24 covers 8 leading bytes, 15
// characters of text and the literal's own terminator.
const std::string kNoise("MZ\x90\0\3\0\0\0 code and data ", 24);

class ModuleInfoTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
};

TEST_F(ModuleInfoTest, ReadsTheFirstBlockOfAFile)
{
    struct Case {
        const char* name;
        std::string bytes;
        BOOL found;
        const char* description;
        const char* version;
    };
    const std::string longText(80, 'x');
    // An empty description also leaves the version empty, even though V1 follows it. The long
    // version, 19 characters, is cut to 15, and the long description, 80 characters, to 63.
    const Case cases[] = {
        {"block amid code", kNoise + Block("客户端主程序", "E011.00.00.01") + kNoise, TRUE, "客户端主程序",
         "E011.00.00.01"},
        {"two blocks: the first counts", Block("甲", "A1") + kNoise + Block("乙", "B2"), TRUE, "甲", "A1"},
        {"no version", kNoise + Marker() + "只有说明" +
                           std::string(2, '\0'),
         TRUE, "只有说明", ""},
        {"no description", kNoise + Marker() + std::string(1, '\0') +
                               "V1" + std::string(1, '\0'),
         TRUE, "", ""},
        {"block at the very end without terminators", kNoise + tidemark::ui::ModuleInfoMarker() + std::string(1, '\0') + "尾",
         TRUE, "尾", ""},
        {"texts cut to their room", Block(longText, "E011.00.00.01.99.99"), TRUE, nullptr, "E011.00.00.01.9"},
        {"no marker", kNoise + "Tidemark module information" + kNoise, FALSE, "", ""},
        {"empty file", "", FALSE, "", ""},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write("m.exe", c.bytes);
        // Zeroed for each case, so text left by an earlier case cannot satisfy a later one.
        ModuleInfoRecord record{};
        EXPECT_EQ(ReadModuleInfo(path.c_str(), reinterpret_cast<char*>(&record)), c.found) << c.name;
        if (!c.found)
            continue;
        EXPECT_STREQ(record.version, c.version) << c.name;
        // A null description marks the over-long case, whose expected text is 63 times x.
        if (c.description)
            EXPECT_STREQ(record.description, c.description) << c.name;
        else
            EXPECT_EQ(std::string(record.description), std::string(63, 'x')) << c.name;
    }
    ModuleInfoRecord none{};
    EXPECT_FALSE(ReadModuleInfo((dir.str() + "missing.exe").c_str(), reinterpret_cast<char*>(&none)));
}

TEST_F(ModuleInfoTest, LongUtf8TextIsCutAtACharacterBoundary)
{
    // After the leading a, 62 of the 63 bytes remain. Twenty characters take 60 of them and a
    // twenty-first would end at byte 64, so the cut falls at 61.
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "字";  // 3 bytes each: 63 bytes hold exactly 21
    text += "x";
    const std::string path = dir.write("u.dll", Block("a" + text, "1"));
    ModuleInfoRecord record{};
    ASSERT_TRUE(ReadModuleInfo(path.c_str(), reinterpret_cast<char*>(&record)));
    const std::string cut = record.description;
    EXPECT_EQ(cut.size(), 61u) << "a and twenty whole characters";
}

TEST_F(ModuleInfoTest, CollectsDisplayLinesAndVersionsOfMatchingFiles)
{
    // Plain.exe has no block and must be left out, while Half.exe has an empty version and still
    // yields a line ending in a tab.
    dir.write("Tidemark.exe", kNoise + Block("客户端主程序", "E011.00.00.01"));
    dir.write("Plain.exe", kNoise);
    dir.write("Half.exe", Block("说明", ""));
    dir.write("Formgate.dll", Block("公式管理动态库", "D011.00.00.01"));
    const std::string pattern = dir.str() + "*.exe";

    CStringArray lines;
    // With 1 as last argument a line is description, file name in brackets, tab, version. With 0
    // it is the version alone.
    ASSERT_TRUE(CollectModuleInfos(pattern.c_str(), &lines, 1));
    std::vector<std::string> got;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i)
        got.push_back(lines[i].GetString());
    // Sorted so that the test does not depend on the order in which the files are found.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"客户端主程序(Tidemark.exe)\tE011.00.00.01", "说明(Half.exe)\t"}));

    CStringArray versions;
    ASSERT_TRUE(CollectModuleInfos((dir.str() + "*.dll").c_str(), &versions, 0));
    ASSERT_EQ(versions.GetSize(), 1);
    EXPECT_EQ(versions[0], "D011.00.00.01");

    CPtrArray modules;
    ASSERT_TRUE(ReadFileVersions((dir.str() + "Tidemark.exe").c_str(), &modules));
    ASSERT_EQ(modules.GetSize(), 1);
    // The array holds plain pointers, so the test takes ownership here to free the entry.
    std::unique_ptr<ModuleVersion> module(static_cast<ModuleVersion*>(modules[0]));
    EXPECT_EQ(module->fileName, "Tidemark.exe");
    EXPECT_STREQ(module->version, "E011.00.00.01");

    CStringArray none;
    EXPECT_FALSE(CollectModuleInfos((dir.str() + "*.ocx").c_str(), &none, 1));
    EXPECT_EQ(none.GetSize(), 0);
    CPtrArray noModules;
    EXPECT_FALSE(CollectModules((dir.str() + "*.ocx").c_str(), &noModules));
}

TEST_F(ModuleInfoTest, ProgramReadsItsOwnBlock)
{
    CStringArray entries;
    // The entries come back as version, then description, the reverse of the order in which the
    // macro at the top takes them.
    ASSERT_TRUE(ReadProgramVersionRecord(&entries));
    ASSERT_EQ(entries.GetSize(), 2);
    EXPECT_EQ(entries[0], "T011.00.00.01");
    EXPECT_EQ(entries[1], "模块测试程序");
}

}  // namespace
