/*
 * Checks the string tables that take the place of Windows string resources: text files of "id,
 * tab, text" lines, loaded for one module each. The tests write small tables to a temporary
 * folder, load them for the program or for a second module, and read them back through
 * LoadStringA, CString and the Afx helpers. Tables and the current resource handle outlast a
 * single test, so the fixture unloads and resets them after each one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/Library.h"
#include "platform/base/ResourceHandle.h"
#include "platform/base/StringTable.h"
#include "tests/support/TempDir.h"

using testing_support::TempDir;

namespace {

// Two modules with tables of their own: the program (this test executable)
// and a stand-in for a library, any other module handle will do.
HINSTANCE Program() { return AfxGetInstanceHandle(); }
HINSTANCE Library()
{
    // The module is found by the address of a function in it. That gives a second module only when
    // the platform layer is a shared library and not linked into the test program.
    HMODULE module = nullptr;
    // The platform layer's own module stands in for a library.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&AfxGetInstanceHandle),
                       &module);
    return module;
}

class StringTableTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        tidemark::UnloadStringTable(Program());
        tidemark::UnloadStringTable(Library());
        // Null goes back to the default, the program's own handle.
        AfxSetResourceHandle(nullptr);
    }
    TempDir dir;
};

TEST_F(StringTableTest, ParsesIdsTextsAndEscapesAndReportsEachDamagedLine)
{
    const auto parsed = tidemark::ParseStringTable(
        "\xEF\xBB\xBF# comment\r\n"
        "57344\t远岫行情\r\n"
        "\n"
        "0xE001\t就绪\n"
        "128\t第一行\\n第二行\\t制表\\\\反斜杠\n"
        "no tab here\n"
        "70000\ttoo big\n"
        "0\tzero\n"
        "12x\tnot a number\n"
        "200\tbad \\q escape\n"
        "201\t\n"
        "202\t\xB9\xFA GBK bytes\n"
        "57344\tgiven twice\n"
        "300\tlast line without a line feed");
    EXPECT_EQ(parsed.strings.size(), 4u);
    EXPECT_EQ(parsed.strings.at(57344), "远岫行情") << "the first of two lines with one id wins";
    EXPECT_EQ(parsed.strings.at(0xE001), "就绪");
    EXPECT_EQ(parsed.strings.at(128), "第一行\n第二行\t制表\\反斜杠");
    EXPECT_EQ(parsed.strings.at(300), "last line without a line feed");
    // Asserted, as front and back below need a list that is not empty.
    ASSERT_EQ(parsed.problems.size(), 8u);
    EXPECT_EQ(parsed.problems.front(), "line 6: no tab between the id and the text");
    EXPECT_EQ(parsed.problems.back(), "line 13: the id was given before");
}

TEST_F(StringTableTest, LoadStringCopiesWholeCharactersAndFailsWithZeroForMissingIds)
{
    ASSERT_TRUE(tidemark::LoadStringTableFile(Program(), dir.write("strings/program.txt", "26113\t星桥财富终端\n")));
    char buffer[64];
    // Six characters of three bytes each in UTF-8 make 18; the returned length leaves out the
    // zero.
    EXPECT_EQ(LoadStringA(nullptr, 26113, buffer, sizeof buffer), 18) << "NULL is the program";
    EXPECT_STREQ(buffer, "星桥财富终端");
    // Eight bytes leave seven for text. Two characters take six, and a third would need nine, so
    // the copy stops at six.
    EXPECT_EQ(LoadStringA(Program(), 26113, buffer, 8), 6) << "cut before a character that does not fit";
    EXPECT_STREQ(buffer, "星桥");
    const char* whole = nullptr;
    // In this mode the buffer argument is the address of a pointer, which is set to the text;
    // nothing is copied.
    EXPECT_EQ(LoadStringA(Program(), 26113, reinterpret_cast<LPSTR>(&whole), 0), 18);
    EXPECT_STREQ(whole, "星桥财富终端") << "a buffer size of 0 asks for the table's own text";

    // Old contents show that a failed load still empties the buffer.
    std::strcpy(buffer, "old");
    EXPECT_EQ(LoadStringA(Program(), 4, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(LoadStringA(Library(), 26113, buffer, sizeof buffer), 0) << "another module's table is its own";
}

TEST_F(StringTableTest, EachModuleFindsItsOwnStringsFirst)
{
    // Id 500 is in both tables, while 501 and 502 are in one each. This tells the order of the
    // search apart from the fallback.
    ASSERT_TRUE(tidemark::LoadStringTableFile(Program(), dir.write("p.txt", "500\t程序\n501\t只在程序\n")));
    ASSERT_TRUE(tidemark::LoadStringTableFile(Library(), dir.write("l.txt", "500\t公式库\n502\t只在公式库\n")));
    CString text;
    ASSERT_TRUE(text.LoadString(500));
    EXPECT_EQ(text, "程序") << "the resource handle is the program's";
    ASSERT_TRUE(text.LoadString(502));
    EXPECT_EQ(text, "只在公式库") << "an id the current module lacks comes from the other tables";

    // Changing the resource handle turns the order round: 500 now comes from the library, and 501
    // falls back to the program.
    AfxSetResourceHandle(Library());
    EXPECT_EQ(AfxGetResourceHandle(), Library());
    ASSERT_TRUE(text.LoadString(500));
    EXPECT_EQ(text, "公式库");
    ASSERT_TRUE(text.LoadString(501));
    EXPECT_EQ(text, "只在程序");
    AfxSetResourceHandle(nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());

    text = "kept";
    EXPECT_FALSE(text.LoadString(503));
    EXPECT_EQ(text, "kept") << "a failed load leaves the string as it was";
}

TEST_F(StringTableTest, FormatStringsReplacePlaceholdersAndGiveEmptyForMissingIds)
{
    // The second text names %2 before %1, so arguments must go by number and not by position. A
    // percent sign without a digit after it, and %3 with no argument, stay as they are.
    ASSERT_TRUE(tidemark::LoadStringTableFile(
        Program(), dir.write("p.txt", "600\t无法打开文件 %1。\n601\t%2 在 %1 之后，100%，%3 不变\n")));
    CString text("old");
    AfxFormatString1(text, 600, "日线.dat");
    EXPECT_EQ(text, "无法打开文件 日线.dat。");
    AfxFormatString2(text, 601, "甲", "乙");
    EXPECT_EQ(text, "乙 在 甲 之后，100%，%3 不变");
    // Unlike CString::LoadString, a missing id empties the text here.
    AfxFormatString1(text, 699, "x");
    EXPECT_EQ(text, "");

    // Fields are split at line feeds and counted from 0, and an empty field counts too: 0 is the
    // title, 1 is empty, 2 is the document name.
    ASSERT_TRUE(AfxExtractSubString(text, "标题\n\n文档\n.dat", 2));
    EXPECT_EQ(text, "文档");
    // An index past the last field fails and clears the text.
    EXPECT_FALSE(AfxExtractSubString(text, "标题\n文档", 5));
    EXPECT_EQ(text, "");
}

TEST_F(StringTableTest, DamagedOrMissingTablesLoadWhatIsSoundAndNeverCrash)
{
    // Binary garbage: nothing in it parses, so nothing loads, and look-ups fail.
    std::string garbage;
    // 131 is odd, so 256 steps go through every byte value once; 4096 bytes make 16 rounds, the
    // same on every run.
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 131 + 7) % 256);
    // Loading reports success for a file that can be read, even when no line of it is usable.
    ASSERT_TRUE(tidemark::LoadStringTableFile(Program(), dir.write("garbage.txt", garbage)));
    CString text;
    for (UINT id : {1u, 7u, 57344u})
        EXPECT_FALSE(text.LoadString(id));

    // A table cut off in the middle of a character keeps its whole lines.
    const std::string cut = std::string("700\t完整\n701\t断") .substr(0, 16);
    // The first line takes 11 bytes and "701" with its tab 4 more, so a cut at 16 leaves one byte
    // of a three-byte character. Only that line is lost.
    ASSERT_TRUE(tidemark::LoadStringTableFile(Program(), dir.write("cut.txt", cut)));
    EXPECT_TRUE(text.LoadString(700));
    EXPECT_FALSE(text.LoadString(701));

    EXPECT_FALSE(tidemark::LoadStringTableFile(Program(), (dir / "missing.txt").string()));
    EXPECT_FALSE(text.LoadString(700)) << "a table that cannot be read replaces the old one with none";
}

}  // namespace
