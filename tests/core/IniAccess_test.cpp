/*
 * Runs the INI helpers on small files written to a temporary directory and checks the return value
 * and the output argument separately, because a failed read may either clear the output or leave
 * it alone. Within a test the steps share one file, so a write or a deletion changes what later
 * reads find. The in-memory parser is the exception: it gets a buffer and a length and needs no
 * file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/IniAccess.h"
#include "tests/support/TempDir.h"

namespace {

// GoogleTest builds a new fixture object for each test, so each starts with its own TempDir and
// cannot see files another test wrote.
class IniAccessTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    CString Write(const char* name, const std::string& text) { return dir.write(name, text).c_str(); }
};

TEST_F(IniAccessTest, IntegersAndTexts)
{
    CString path = Write("a.ini", "[S]\nn=42\nmin=-2147483648\nempty=\ntext=hello\n");
    int v = 5;
    EXPECT_TRUE(ReadIniInt("S", "n", v, path));
    EXPECT_EQ(v, 42);
    // Set back to 5 before each failing read: 5 is neither the stored 42 nor 0, so the checks can
    // tell a cleared output from an untouched one.
    v = 5;
    EXPECT_FALSE(ReadIniInt("S", "min", v, path)) << "the marker value reads as absent";
    EXPECT_EQ(v, 0);
    v = 5;
    EXPECT_FALSE(ReadIniInt("S", "n", v, dir.str().append("missing.ini").c_str()));
    EXPECT_EQ(v, 5) << "missing file leaves out untouched";
    EXPECT_FALSE(ReadIniInt("S", "n", v, nullptr));
    EXPECT_EQ(ReadIniIntOr("S", "none", 7, path), 7);
    EXPECT_EQ(ReadIniIntOr("S", "n", 7, path), 42);

    CString out = "keep";
    EXPECT_TRUE(ReadIniString("S", "text", out, path));
    EXPECT_EQ(out, CString("hello"));
    // A key with an empty value returns FALSE like an absent one, but it clears out; with the
    // missing file below, "keep" survives.
    EXPECT_FALSE(ReadIniString("S", "empty", out, path));
    EXPECT_TRUE(out.IsEmpty());
    out = "keep";
    EXPECT_FALSE(ReadIniString("S", "text", out, dir.str().append("missing.ini").c_str()));
    EXPECT_EQ(out, CString("keep"));
    EXPECT_EQ(ReadIniStringOr("S", "none", "dflt", path), CString("dflt"));

    EXPECT_FALSE(WriteIniString("S", "k", "v", nullptr));
    EXPECT_TRUE(WriteIniInt("S", "w", -3, path));
    EXPECT_EQ(ReadIniIntOr("S", "w", 0, path), -3);
    // The default 9 differs from the -3 just written, so getting 9 proves the key is gone. The
    // section is deleted last because that also removes n, which held 42 until then.
    EXPECT_TRUE(WriteIniString("S", "w", nullptr, path));
    EXPECT_EQ(ReadIniIntOr("S", "w", 9, path), 9) << "a NULL value deletes the key";
    EXPECT_TRUE(WriteIniString("S", nullptr, nullptr, path));
    EXPECT_EQ(ReadIniIntOr("S", "n", 9, path), 9) << "a NULL key deletes the section";
}

TEST_F(IniAccessTest, LongValuesAndListsInFileOrder)
{
    std::string longValue(300, 'x');
    CString path = Write("b.ini", "[Z]\nb=2\na=1\nlong=" + longValue + "\n[中文]\n键=值\n[A]\n");
    EXPECT_EQ(ReadIniStringAnyLength("Z", "long", "", path).str(), longValue);
    CStringArray keys;
    ASSERT_TRUE(ReadIniSectionKeys("Z", keys, path));
    ASSERT_EQ(keys.GetSize(), 3);
    EXPECT_EQ(keys[0], CString("b"));
    EXPECT_EQ(keys[2], CString("long"));
    // A null section lists section names instead of keys. The array still holds three keys here,
    // so a count of 3 rather than 6 shows that it is refilled, not appended to.
    ASSERT_TRUE(ReadIniSectionKeys(nullptr, keys, path));
    ASSERT_EQ(keys.GetSize(), 3);
    EXPECT_EQ(keys[1], CString("中文"));
    CStringArray values;
    ASSERT_TRUE(ReadIniSectionEntries("Z", values, path));
    ASSERT_EQ(values.GetSize(), 3);
    EXPECT_EQ(values[1], CString("1"));
    EXPECT_EQ(values[2].GetLength(), 300);
    // An absent section in a file with content is a success with an empty list; an empty file is a
    // failure.
    EXPECT_TRUE(ReadIniSectionKeys("none", keys, path));
    EXPECT_EQ(keys.GetSize(), 0);
    CString empty = Write("empty.ini", "");
    EXPECT_FALSE(ReadIniSectionKeys("Z", keys, empty));
}

TEST_F(IniAccessTest, SectionPairsInFileOrderWhateverTheSectionsLength)
{
    // Only two of the four lines in [S] form pairs: "=nokey" has no key and "noequals" has no
    // separator. "a=x=y" is split at the first equals sign, so its value is "x=y".
    std::string text = "[S]\nb=2\n=nokey\nnoequals\na=x=y\n[T]\n";
    // The lines add up to 159,780 bytes, so the last pair is found only if reading goes on after
    // the first block.
    for (int i = 0; i < 9000; ++i)  // well over the first 64 KiB read
        text += "key" + std::to_string(i) + "=value" + std::to_string(i) + "\n";
    CString path = Write("p.ini", text);
    auto pairs = ReadIniSectionPairs("S", path);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_STREQ(pairs[0].first, "b");
    EXPECT_STREQ(pairs[1].second, "x=y");
    auto many = ReadIniSectionPairs("T", path);
    ASSERT_EQ(many.size(), 9000u);
    EXPECT_STREQ(many.back().second, "value8999");
    EXPECT_TRUE(ReadIniSectionPairs("S", dir.str().append("missing.ini").c_str()).empty());
}

TEST_F(IniAccessTest, IniTextInMemory)
{
    const char text[] = "  [A]\r\nx=1\r\n#x=3\r\n[B]\r\nx=2\r\ny = 5 \r\n";
    // The terminating NUL is left out, so the parser has to stop by length.
    int length = static_cast<int>(sizeof(text) - 1);
    CString value;
    EXPECT_TRUE(ReadIniTextValue("B", "x", &value, nullptr, text, length));
    EXPECT_EQ(value, CString("2"));
    EXPECT_TRUE(ReadIniTextValue("A", "x", &value, nullptr, text, length));
    EXPECT_EQ(value, CString("1")) << "the comment #x=3 is skipped and the walk stops at [B]";
    CStringArray names;
    // With no section and no key asked for, the call only collects the section names.
    EXPECT_TRUE(ReadIniTextValue(nullptr, nullptr, nullptr, &names, text, length));
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_EQ(names[1], CString("B"));
    CStringArray keys;
    // One call can return a value and the section's key list together. "y = 5 " also shows that
    // blanks around key and value are dropped.
    EXPECT_TRUE(ReadIniTextValue("B", "y", &value, &keys, text, length));
    EXPECT_EQ(keys.GetSize(), 2);
    EXPECT_EQ(value, CString("5"));
    // value still holds "5" here, so the empty check proves that a failed lookup clears it.
    EXPECT_FALSE(ReadIniTextValue("C", "x", &value, nullptr, text, length));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_FALSE(ReadIniTextValue("A", "x", &value, nullptr, nullptr, 5));
    const char lone[] = "[A\rk=v";
    EXPECT_TRUE(ReadIniTextValue("A", "k", &value, nullptr, lone, 6)) << "CR ends a line when there is no LF";
}

TEST_F(IniAccessTest, HexValuesAndListTest)
{
    CString path = Write("hex.ini", "");
    const uint8_t record[16] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x10, 0xAB, 0xCD, 1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(WriteIniHex("S", "1", record, 16, path));
    CString stored;
    ReadIniString("S", "1", stored, path);
    // Each byte is stored as two characters, so byte 4, the 0xFF, starts at position 8.
    EXPECT_EQ(stored.Mid(8, 2), CString("@A")) << "0xFF as a signed byte";
    uint8_t back[16] = {};
    // The result counts the characters read, 2 x 16, not the bytes decoded.
    EXPECT_EQ(ReadIniHex("S", "1", back, 16, path), 32);
    EXPECT_EQ(std::memcmp(back, record, 16), 0);
    std::memset(back, 0xEE, sizeof(back));
    EXPECT_EQ(ReadIniHex("S", "none", back, 16, path), 0);
    EXPECT_EQ(back[0], 0) << "zeroed when absent";

    CStringArray list;
    list.Add("1100");
    // An entry that is not hexadecimal must not end the search: 0x1200 stands behind it.
    list.Add("zz");
    list.Add("0x1200");
    EXPECT_TRUE(IsHexValueInList(list, 0x1100));
    EXPECT_TRUE(IsHexValueInList(list, 0x1200));
    EXPECT_FALSE(IsHexValueInList(list, 0x1300));
    EXPECT_FALSE(IsHexValueInList(CStringArray(), 0));
}

TEST_F(IniAccessTest, ContextHelp)
{
    CString path = Write("HelpID.cfg", "[7]Help text[8]\r\nMore");
    EXPECT_EQ(GetContextHelpText(path, "[7]"), CString("Help text"));
    // The text starts after the line break that follows the key and, with no further key, runs to
    // the end of the file.
    EXPECT_EQ(GetContextHelpText(path, "[8]"), CString("More"));
    // An unknown key gives the default text and also changes the file, by appending the key on a
    // line of its own.
    EXPECT_EQ(GetContextHelpText(path, "[9]"), CString("这是什么?"));
    EXPECT_EQ(dir.read("HelpID.cfg"), "[7]Help text[8]\r\nMore\r\n[9]\r\n") << "the missing key waits for its text";
    EXPECT_EQ(GetContextHelpText(path, ""), CString("这是什么?"));
    EXPECT_EQ(GetContextHelpText(dir.str().append("none.cfg").c_str(), "[7]"), CString("这是什么?"));
    EXPECT_FALSE(std::filesystem::exists(dir / "none.cfg"));
}

TEST_F(IniAccessTest, FileStamps)
{
    CString folder = dir.str().c_str();
    Write("data.day", "bars");
    const uint8_t stamp[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0xFF, 0x80, 1, 2, 3, 4};
    EXPECT_TRUE(SaveFileStamp(stamp, folder, "data.day", "DownLoadCfg.cfg"));
    // The refused null stamp leaves the stored one in place, as the load below still returns it.
    EXPECT_FALSE(SaveFileStamp(nullptr, folder, "data.day", "DownLoadCfg.cfg"));
    uint8_t back[16] = {};
    EXPECT_EQ(LoadFileStamp(back, folder, "data.day", "DownLoadCfg.cfg"), 32);
    EXPECT_EQ(std::memcmp(back, stamp, 16), 0);
    // A stamp counts only while its data file exists: the next load returns 0 and drops the
    // section.
    std::filesystem::remove(dir / "data.day");
    EXPECT_EQ(LoadFileStamp(back, folder, "data.day", "DownLoadCfg.cfg"), 0);
    CStringArray sections;
    ReadIniSectionKeys(nullptr, sections, folder + "DownLoadCfg.cfg");
    EXPECT_EQ(sections.GetSize(), 0) << "the section of a deleted file is removed";
}

}  // namespace
