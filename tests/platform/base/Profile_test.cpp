/*
 * Runs the private-profile (INI) functions on real files in a temporary folder and checks what
 * they return, what they leave in the caller's buffer and which bytes end up on disk. Most tests
 * walk a table of cases: write a file, call the function, compare, and name the failing case in
 * the message. The later tests turn to what lies between calls: text remembered from earlier reads
 * must give way to changes made by these functions, by the platform's file functions or by plain
 * streams. The last group opens a ProfileWriteBurst, whose scope decides when held-back keys reach
 * the disk, so the braces around it are part of each test.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/base/ProfileBurst.h"
#include "platform/base/TextEncoding.h"
#include "tests/support/KilledSave.h"
#include "tests/support/TempDir.h"

namespace {

using testing_support::TempDir;

// Googletest builds a new fixture for each test, so every test starts with its own TempDir. Within
// one test the folder is shared, which is why the table loops give each case a file name of its
// own.
class ProfileTest : public ::testing::Test {
protected:
    // Writes the file from outside the profile functions and returns its path.
    std::string Put(const std::string& bytes, const std::string& name = "test.ini")
    {
        return dir.write(name, bytes);
    }

    // Static, so that capture-less lambdas in the tables can call it too. The default "<default>"
    // tells a missing key from a key whose value is empty. The returned count must equal the
    // string's length, without its closing zero; a value longer than 511 bytes would come back
    // cut.
    static std::string Read(const std::string& file, const char* section, const char* key,
                            const char* def = "<default>")
    {
        char buffer[512];
        const DWORD n = GetPrivateProfileStringA(section, key, def, buffer, sizeof buffer, file.c_str());
        EXPECT_EQ(n, std::strlen(buffer));
        return std::string(buffer, n);
    }

    // The whole result of a list read: names with their zeros, as returned.
    static std::string ReadList(const std::string& file, const char* section, DWORD size = 512)
    {
        // The list is rebuilt from the returned count and not as a C string, since it has zeros
        // between its names. The list's second closing zero is not in the count, so it is missing
        // from the result here.
        std::vector<char> buffer(size, 'X');
        const DWORD n = GetPrivateProfileStringA(section, nullptr, "unused", buffer.data(), size, file.c_str());
        return std::string(buffer.data(), n);
    }

    TempDir dir;
};

// Builds the expected list, each name followed by one zero: Z({"b", "a"}) is the four bytes b, 0,
// a, 0. The zero that closes the whole list is not included; callers that need it add it, and
// Z({}) is an empty string.
std::string Z(std::initializer_list<const char*> names)
{
    std::string out;
    for (const char* n : names) {
        out += n;
        out += '\0';
    }
    return out;
}

// The file text is a std::string because a case may hold NUL bytes. A null def is a case of its
// own and must read as an empty default.
struct ReadCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    const char* def;
    const char* expected;
};

TEST_F(ProfileTest, ReadsValuesAsTheSystemReaderDoes)
{
    // Text with a NUL byte needs its length spelled out, as the string would otherwise end at the
    // NUL: "[A]\nk=ab\0cd\n" is 4 + 2 + 2 + 1 + 2 + 1 = 12 bytes.
    const ReadCase cases[] = {
        {"plain value", "[A]\r\nk=v\r\n", "A", "k", "d", "v"},
        {"blanks around key and value", "[A]\n  k \t=  v a l \t\n", "A", "k", "d", "v a l"},
        {"section and key ignore case", "[Quote]\nSpeed=3\n", "qUOTE", "SPEED", "d", "3"},
        {"arguments are trimmed", "[A]\nk=1\n", " A ", " k ", "d", "1"},
        {"double quotes dropped", "[A]\nk=\" x y \"\n", "A", "k", "d", " x y "},
        {"single quotes dropped", "[A]\nk='x'\n", "A", "k", "d", "x"},
        {"unmatched quotes kept", "[A]\nk=\"x'\n", "A", "k", "d", "\"x'"},
        {"a lone quote kept", "[A]\nk=\"\n", "A", "k", "d", "\""},
        {"split at the first equals sign", "[A]\nk=a=b\n", "A", "k", "d", "a=b"},
        {"text behind the bracket ignored", "[A] ; note\nk=1\n", "A", "k", "d", "1"},
        {"header without closing bracket", "[A\nk=1\n", "A", "k", "d", "1"},
        {"blanks inside the brackets", "[ A ]\nk=1\n", "A", "k", "d", "1"},
        {"comment is not a key", "[A]\n;k=1\n", "A", "k", "d", "d"},
        {"line without equals is not a key", "[A]\nk\n", "A", "k", "d", "d"},
        {"key before any section is in none", "k=1\n[A]\n", "A", "k", "d", "d"},
        {"key of an earlier section not found", "[A]\nk=1\n[B]\n", "B", "k", "d", "d"},
        {"key of a later section not found", "[A]\nx=1\n[B]\nk=2\n", "A", "k", "d", "d"},
        {"key of a later section not found from an empty one", "[A]\n[B]\nk=2\n", "A", "k", "d", "d"},
        {"each section answers with its own key", "[A]\nk=1\n[B]\nk=2\n", "B", "k", "d", "2"},
        {"a repeated section adds no keys to the first", "[A]\nx=1\n[B]\n[a]\nk=2\n", "A", "k", "d", "d"},
        {"first of two equal keys wins", "[A]\nk=1\nK=2\n", "A", "k", "d", "1"},
        {"empty value is a value", "[A]\nk=\n", "A", "k", "d", ""},
        {"default loses trailing blanks", "[A]\n", "A", "k", "d  ", "d"},
        {"null default is empty", "[A]\n", "A", "k", nullptr, ""},
        {"missing section gives the default", "[A]\nk=1\n", "Z", "k", "d", "d"},
        {"NUL byte ends the line's meaning", std::string("[A]\nk=ab\0cd\n", 12), "A", "k", "d", "ab"},
        {"lone CR at the end of a line", "[A]\r\r\nk=1\r\r\n", "A", "k", "d", "1"},
        {"UTF-8 names", "[行情]\n名称=上证指数\n", "行情", "名称", "d", "上证指数"},
        {"byte-order mark skipped", "\xEF\xBB\xBF[A]\nk=1\n", "A", "k", "d", "1"},
        {"no line break at the end", "[A]\nk=last", "A", "k", "d", "last"},
    };
    for (const ReadCase& c : cases) {
        // c is a reference into the array, so &c - cases is its index; iterating by value would
        // break this. The files become r0.ini, r1.ini and so on, and no case can be answered from
        // the text of another.
        const std::string file = Put(c.file, std::string("r") + std::to_string(&c - cases) + ".ini");
        EXPECT_EQ(Read(file, c.section, c.key, c.def), c.expected) << c.name;
    }
}

TEST_F(ProfileTest, ListsSectionsAndKeysInFileOrderAsZeroSeparatedLists)
{
    // Every kind of line that must stay out of a list is in here: a key before any section, a
    // comment, a line without an equals sign, a second B that equals b without case, a repeated
    // [zeta] and a header with an empty name.
    const std::string file = Put("k0=before\r\n[Zeta]\r\nb=1\r\n; a=comment\r\nloose line\r\na=2\r\nB=dup\r\n"
                                 "[Alpha]\r\nx=1\r\n[zeta]\r\nc=3\r\n[]\r\ne=1\r\n");
    EXPECT_EQ(ReadList(file, nullptr), Z({"Zeta", "Alpha"}));
    EXPECT_EQ(ReadList(file, "ZETA"), Z({"b", "a"}));
    EXPECT_EQ(ReadList(file, "missing"), "");

    char buffer[64];
    const DWORD n = GetPrivateProfileSectionNamesA(buffer, sizeof buffer, file.c_str());
    // The count stops before the list's closing zero, so n + 1 takes that byte in as well:
    // "Zeta\0Alpha\0" counts 11 bytes and the twelfth must be zero.
    EXPECT_EQ(std::string(buffer, n + 1), Z({"Zeta", "Alpha"}) + '\0') << "the list ends in a second zero";
    const DWORD m = GetPrivateProfileSectionA("zeta", buffer, sizeof buffer, file.c_str());
    // A section read gives whole "key=value" entries, under the same rules as the key list: the
    // comment, the loose line and the duplicate B are left out.
    EXPECT_EQ(std::string(buffer, m), Z({"b=1", "a=2"}));
}

// The expected string is as long as the buffer in each case, so it checks all bytes the function
// may write, including the second zero behind a cut list.
struct CutCase {
    const char* name;
    DWORD size;
    std::string expected;  // the buffer up to the result, plus the zeros behind it
    DWORD result;
};

TEST_F(ProfileTest, CutsValuesToSizeMinusOneAndListsToSizeMinusTwo)
{
    const std::string file = Put("[ab]\nk=abcdef\n[cd]\n");
    const CutCase values[] = {
        {"fits", 7, std::string("abcdef\0", 7), 6},
        {"one short", 6, std::string("abcde\0", 6), 5},
        {"small", 3, std::string("ab\0", 3), 2},
        {"one byte", 1, std::string("\0", 1), 0},
    };
    // A value gives up one byte to its closing zero: with size 6, "abcdef" becomes "abcde" plus a
    // zero and the result is 5.
    for (const CutCase& c : values) {
        // Four extra bytes filled with 'X' stand behind the size passed in. The first of them, at
        // index c.size, must still be 'X' after the call.
        std::vector<char> buffer(c.size + 4, 'X');
        EXPECT_EQ(GetPrivateProfileStringA("ab", "k", "", buffer.data(), c.size, file.c_str()), c.result) << c.name;
        EXPECT_EQ(std::string(buffer.data(), c.expected.size()), c.expected) << c.name;
        EXPECT_EQ(buffer[c.size], 'X') << c.name << ": wrote past the buffer";
    }
    // The section list "ab\0cd\0" needs 7 bytes with its closing zero.
    const CutCase lists[] = {
        {"fits", 7, std::string("ab\0cd\0\0", 7), 6},
        {"one short", 6, std::string("ab\0c\0\0", 6), 4},
        {"inside the first name", 3, std::string("a\0\0", 3), 1},
        {"two bytes", 2, std::string("\0\0", 2), 0},
    };
    // A cut list gives up two bytes, one to end the cut name and one to end the list. With size 6,
    // "ab\0cd\0" keeps "ab\0c" and two zeros follow, so the result is 4; with size 2 just the two
    // zeros fit and the result is 0.
    for (const CutCase& c : lists) {
        std::vector<char> buffer(c.size + 4, 'X');
        EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buffer.data(), c.size, file.c_str()), c.result)
            << c.name;
        EXPECT_EQ(std::string(buffer.data(), c.expected.size()), c.expected) << c.name;
        EXPECT_EQ(buffer[c.size], 'X') << c.name << ": wrote past the buffer";
    }
    // With a size of zero there is no room even for a closing zero, so the buffer must stay
    // untouched.
    char none[4] = "XXX";
    EXPECT_EQ(GetPrivateProfileStringA("ab", "k", "", none, 0, file.c_str()), 0u);
    EXPECT_EQ(none[0], 'X');
}

TEST_F(ProfileTest, ReadsIntegersAsDecimalWithSign)
{
    // Reading stops at the first character that is not a digit, so "0x10" gives 0 and "12abc"
    // gives 12. Quotes are dropped before the number is read. 4294967297 is 2^32 + 1 and wraps to
    // 1 in 32 bits. An empty value counts as no value and gives the default 99, while "abc" gives
    // 0.
    struct IntCase {
        const char* value;
        UINT expected;
    } cases[] = {
        {"42", 42u},           {"-7", static_cast<UINT>(-7)}, {"+5", 5u},         {"12abc", 12u},
        {"abc", 0u},           {"0x10", 0u},                  {"\"15\"", 15u},     {"-2147483648", 0x80000000u},
        {"4294967297", 1u},    {"", 99u},
    };
    std::string text = "[N]\n";
    // All values go into one section as k0, k1 and so on; the loop below builds the same names
    // from the same index, so the two must stay in step.
    for (size_t i = 0; i < std::size(cases); ++i)
        text += "k" + std::to_string(i) + "=" + cases[i].value + "\n";
    const std::string file = Put(text);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = "k" + std::to_string(i);
        EXPECT_EQ(GetPrivateProfileIntA("N", key.c_str(), 99, file.c_str()), cases[i].expected)
            << "value \"" << cases[i].value << "\"";
    }
    // The smallest int is written as a subtraction because 2147483648 does not fit an int. It
    // comes back with the same bits, as 0x80000000.
    EXPECT_EQ(GetPrivateProfileIntA("N", "missing", -2147483647 - 1, file.c_str()), 0x80000000u);
    // k0 is 42 in the real file, so getting 5 shows that the default answers for a file that does
    // not exist.
    EXPECT_EQ(GetPrivateProfileIntA("N", "k0", 5, (file + ".none").c_str()), 5u);
}

// A null value deletes the key, and a null key deletes the whole section. Because empty text
// stands for "no file", a case cannot describe a file that exists with no bytes in it.
struct WriteCase {
    const char* name;
    std::string before;  // empty: no file
    const char* section;
    const char* key;
    const char* value;
    std::string after;   // empty: no file
};

TEST_F(ProfileTest, WritesKeepEverythingElseOfTheFile)
{
    // Added lines take the line break the file already uses, and a new file gets CRLF. In the last
    // case the lengths count the NUL bytes: 16 before, and 21 after the five bytes of "n=1\r\n"
    // are put in behind the last key. The value with a line break in it is cut there, so it cannot
    // bring a section header of its own into the file.
    const WriteCase cases[] = {
        {"new file", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
        {"new key behind the last key, not behind blank lines",
         "[A]\r\na=1\r\n\r\n; about B\r\n[B]\r\nb=2\r\n", "a", "x", "9",
         "[A]\r\na=1\r\nx=9\r\n\r\n; about B\r\n[B]\r\nb=2\r\n"},
        {"new key in a section without keys", "[A]\n; note\n[B]\n", "A", "k", "1", "[A]\nk=1\n; note\n[B]\n"},
        {"value replaced, spelling and other lines kept", "; top\n[A]\nKey = old\nloose\n", "a", "KEY", "new",
         "; top\n[A]\nKey=new\nloose\n"},
        {"new section at the end of a file without final break", "[A]\r\na=1", "B", "b", "2",
         "[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
        {"the same key of a later section left alone", "[A]\nx=1\n[B]\nk=2\n", "A", "k", "9",
         "[A]\nx=1\nk=9\n[B]\nk=2\n"},
        {"key deleted everywhere", "[A]\nk=1\nx=2\nK=3\n[a]\nk=4\n", "A", "k", nullptr, "[A]\nx=2\n[a]\n"},
        {"section deleted with its body", "[A]\na=1\n; c\n[B]\nb=2\n", "a", nullptr, nullptr, "[B]\nb=2\n"},
        {"deleting from a missing file creates nothing", "", "A", "k", nullptr, ""},
        {"a line break ends the value", "[A]\n", "A", "k", "a\r\n[evil]\r\nx=1", "[A]\nk=a\n"},
        {"a lone CR is part of the names as read", "[A\rB]\nk\rx=1\n", "A\rB", "k\rx", "2", "[A\rB]\nk\rx=2\n"},
        {"NUL bytes of other lines kept", std::string("[A]\r\nk=v\0w\r\n\0\0\r\n", 16), "A", "n", "1",
         std::string("[A]\r\nk=v\0w\r\nn=1\r\n\0\0\r\n", 21)},
    };
    for (const WriteCase& c : cases) {
        const std::string name = "w" + std::to_string(&c - cases) + ".ini";
        // The path is built without Put because some cases start with no file at all.
        const std::string file = (dir / name).string();
        if (!c.before.empty())
            Put(c.before, name);
        // Success is expected in every case, even when there is nothing to delete.
        EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, file.c_str())) << c.name;
        EXPECT_EQ(std::filesystem::exists(file), !c.after.empty()) << c.name;
        if (!c.after.empty()) {
            EXPECT_EQ(dir.read(name), c.after) << c.name;
        }
    }
}

TEST_F(ProfileTest, WrittenValuesReadBackThroughTheCache)
{
    const std::string file = (dir / "cache.ini").string();
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "1", file.c_str()));
    // The read between two writes makes sure the text has been loaded before the next change, so a
    // write that forgot to update the remembered text would show the old value here.
    EXPECT_EQ(Read(file, "S", "k"), "1");
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "2", file.c_str()));
    EXPECT_EQ(Read(file, "s", "K"), "2");
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", nullptr, file.c_str()));
    EXPECT_EQ(Read(file, "S", "k"), "<default>");
    // S is the one section in the file, so its removal must leave an empty section list.
    ASSERT_TRUE(WritePrivateProfileStringA("S", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(ReadList(file, nullptr), "");
}

TEST_F(ProfileTest, SectionWriteReplacesKeysAndKeepsComments)
{
    // The list field holds the entries with their own zeros but without the closing one, which the
    // loop adds.
    struct SectionCase {
        const char* name;
        std::string before;
        const char* section;
        std::string list;
        std::string after;
    } cases[] = {
        {"keys replaced where the first stood, other lines kept",
         "[A]\r\n; keep\r\nold=1\r\nloose\r\nold2=2\r\n[B]\r\nb=1\r\n", "a", Z({"n1=x", "n2=y"}),
         "[A]\r\n; keep\r\nn1=x\r\nn2=y\r\nloose\r\n[B]\r\nb=1\r\n"},
        {"a section without keys gets them behind its header", "[A]\n; note\n[B]\nb=1\n", "A", Z({"k=1"}),
         "[A]\nk=1\n; note\n[B]\nb=1\n"},
        {"last line without a break", "[B]\nb=1\n[A]\nk=1", "A", Z({"n=2", "m=3"}), "[B]\nb=1\n[A]\nn=2\nm=3\n"},
        {"a header without a break", "[A]", "A", Z({"n=2"}), "[A]\r\nn=2\r\n"},
        {"a repeated section keeps its keys", "[A]\nx=1\n[B]\n[a]\ny=2\n", "A", Z({"n=1"}),
         "[A]\nn=1\n[B]\n[a]\ny=2\n"},
        {"an empty list leaves the header", "[A]\nx=1\ny=2\n[B]\nb=1\n", "A", Z({}), "[A]\n[B]\nb=1\n"},
        {"a missing section is appended", "[B]\nb=1\n", "C", Z({"c=3"}), "[B]\nb=1\n[C]\nc=3\n"},
        {"a new file", "", "C", Z({"c=3"}), "[C]\r\nc=3\r\n"},
    };
    for (const SectionCase& c : cases) {
        const std::string name = "s" + std::to_string(&c - cases) + ".ini";
        const std::string file = (dir / name).string();
        if (!c.before.empty())
            Put(c.before, name);
        // With the closing zero added, the empty list is a valid pointer to an empty list: it
        // removes the keys and keeps the header. A null pointer means something else and removes
        // the section, as the end of this test checks.
        const std::string list = c.list + '\0';
        EXPECT_TRUE(WritePrivateProfileSectionA(c.section, list.c_str(), file.c_str())) << c.name;
        EXPECT_EQ(dir.read(name), c.after) << c.name;
    }

    const std::string file = Put("[A]\r\nk=1\r\n[B]\r\nb=1\r\n[C]\r\nc=3\r\n");
    EXPECT_EQ(Read(file, "A", "k"), "1");
    // The two entries take 8 bytes with their zeros. The ninth is the literal's own terminator,
    // which serves as the zero that closes the list.
    ASSERT_TRUE(WritePrivateProfileSectionA("A", std::string("k=2\0j=3\0", 9).c_str(), file.c_str()));
    EXPECT_EQ(Read(file, "A", "k"), "2") << "read back through the cache";
    EXPECT_EQ(Read(file, "A", "j"), "3");
    ASSERT_TRUE(WritePrivateProfileSectionA("A", nullptr, file.c_str()));
    EXPECT_EQ(ReadList(file, nullptr), Z({"B", "C"}));
}

TEST_F(ProfileTest, ReadsNeverCreateTheFile)
{
    const std::string file = (dir / "absent.ini").string();
    EXPECT_EQ(Read(file, "A", "k", "dflt"), "dflt");
    // Checked straight after the read it belongs to, as later calls may set the last error again.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadList(file, nullptr), "");
    EXPECT_EQ(ReadList(file, "A"), "");
    EXPECT_EQ(GetPrivateProfileIntA("A", "k", 7, file.c_str()), 7u);
    char buffer[8];
    EXPECT_EQ(GetPrivateProfileSectionA("A", buffer, sizeof buffer, file.c_str()), 0u);
    // By now a value, both kinds of list, a number and a whole section have been asked for, and
    // none of these reads may have made the file.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ProfileTest, WindowsPathsFindTheFileWhateverTheCase)
{
    Put("[A]\nk=found\n", "Sub/Settings.ini");
    // The path mixes a backslash with names in the wrong case, and both the folder and the file
    // must be matched. The name is appended directly, so dir.str() has to end in a separator.
    const std::string winPath = dir.str() + "SUB\\settings.INI";
    EXPECT_EQ(Read(winPath, "A", "k"), "found");
    ASSERT_TRUE(WritePrivateProfileStringA("A", "k", "changed", winPath.c_str()));
    // Read under its real spelling, the file holds the new value, so the write went to the file
    // found and not to a second one named as in winPath.
    EXPECT_EQ(dir.read("Sub/Settings.ini"), "[A]\nk=changed\n");
}

TEST_F(ProfileTest, ReadsGbkFilesAndRewritesThemAsUtf8)
{
    // The bytes on disk are GBK, while names and values are passed in and returned as UTF-8.
    const std::string file = Put(Utf8ToGbk("[行情]\r\n名称=上证指数\r\n; 注释\r\n"));
    EXPECT_EQ(Read(file, "行情", "名称"), "上证指数");
    EXPECT_EQ(ReadList(file, nullptr), Z({"行情"}));
    ASSERT_TRUE(WritePrivateProfileStringA("行情", "代码", "000001", file.c_str()));
    // One added key converts the whole file, the comment included. The new key goes behind the
    // last key and so stands before the comment.
    EXPECT_EQ(dir.read("test.ini"), "[行情]\r\n名称=上证指数\r\n代码=000001\r\n; 注释\r\n");
}

// Another program's change completed before a read is seen by that read:
// the watcher's pending news is taken in first. No waiting anywhere.
TEST_F(ProfileTest, SeesChangesMadeFromOutsideAtOnce)
{
    const std::string file = Put("[A]\nk=1\n");
    EXPECT_EQ(Read(file, "A", "k"), "1");

    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // change is complete before the next read.
    std::ofstream(file, std::ios::binary) << "[A]\nk=22\n";  // other size
    EXPECT_EQ(Read(file, "A", "k"), "22");

    std::ofstream(file, std::ios::binary) << "[A]\nk=33\n";  // same size: only the modification time tells
    // UTIME_OMIT leaves the access time alone. The modification time is set to a fixed moment in
    // the past, so it surely differs from the one seen earlier; two quick writes could otherwise
    // share a timestamp.
    const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 123}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(Read(file, "A", "k"), "33");

    const std::string other = Put("[A]\nk=44\n", "other.ini");  // replaced by rename: a new file
    std::filesystem::rename(other, file);
    EXPECT_EQ(Read(file, "A", "k"), "44");

    std::filesystem::remove(file);
    // This read also leaves the file known as missing, which the next step needs: remembering that
    // must not hide the file once it is made again.
    EXPECT_EQ(Read(file, "A", "k"), "<default>");

    std::ofstream(file, std::ios::binary) << "[A]\nk=55\n";  // made again after it was read as missing
    EXPECT_EQ(Read(file, "A", "k"), "55");
    EXPECT_EQ(GetPrivateProfileIntA("A", "k", 0, file.c_str()), 55u);

    std::ofstream(file, std::ios::binary | std::ios::app) << "[B]\nj=6\n";  // appended to
    EXPECT_EQ(ReadList(file, nullptr), Z({"A", "B"}));
}

// The change gets the path and the case's own folder, where it can put a source or a target file.
// Where before is null, first must be "<default>".
struct OwnChangeCase {
    const char* name;
    const char* before;  // nullptr: no file
    std::function<void(const std::string& file, TempDir& dir)> change;
    const char* key;
    const char* first;  // what the key reads before the change
    const char* after;
};

// Changes made through the platform's file functions reach the cache before
// those functions return: the next read sees them, with no waiting.
TEST_F(ProfileTest, SeesChangesMadeThroughTheFileFunctionsAtOnce)
{
    // The CFile closes when the lambda returns, so the text is written before the test reads
    // again. modeCreate without modeNoTruncate empties a file that exists.
    const auto writeFile = [](const std::string& file, const char* text) {
        CFile f(file.c_str(), CFile::modeCreate | CFile::modeWrite);
        f.Write(text, static_cast<UINT>(std::strlen(text)));
    };
    const OwnChangeCase cases[] = {
        {"CFile rewrites it", "[A]\nk=1\n", [&](const std::string& f, TempDir&) { writeFile(f, "[A]\nk=2\n"); },
         "k", "1", "2"},
        {"CFile cuts it", "[A]\nk=1\n",
         [](const std::string& f, TempDir&) {
             // "[A]\n" is four bytes long, so the cut keeps the header and drops the key.
             CFile file(f.c_str(), CFile::modeReadWrite);
             file.SetLength(4);
         },
         "k", "1", "<default>"},
        {"CStdioFile adds a line", "[A]\nk=1\n",
         [](const std::string& f, TempDir&) {
             // modeCreate together with modeNoTruncate keeps the old text, and the seek to the end
             // puts the new line behind "k=1" and not over the header.
             CStdioFile file(f.c_str(), CFile::modeWrite | CFile::modeNoTruncate | CFile::modeCreate);
             file.SeekToEnd();
             file.WriteString("j=3\n");
         },
         "j", "<default>", "3"},
        {"CopyFileA over it", "[A]\nk=1\n",
         [](const std::string& f, TempDir& d) {
             // ASSERT_TRUE inside a lambda leaves just the lambda, which must return void for it
             // to compile. The test then goes on, and the read after the change reports the case
             // by name.
             ASSERT_TRUE(CopyFileA(d.write("src.ini", "[A]\nk=4\n").c_str(), f.c_str(), FALSE));
         },
         "k", "1", "4"},
        {"MoveFileExA over it", "[A]\nk=1\n",
         [](const std::string& f, TempDir& d) {
             ASSERT_TRUE(MoveFileExA(d.write("src.ini", "[A]\nk=5\n").c_str(), f.c_str(), MOVEFILE_REPLACE_EXISTING));
         },
         "k", "1", "5"},
        {"MoveFileA takes it away", "[A]\nk=1\n",
         [](const std::string& f, TempDir& d) { ASSERT_TRUE(MoveFileA(f.c_str(), (d / "away.ini").c_str())); },
         "k", "1", "<default>"},
        {"DeleteFileA", "[A]\nk=1\n", [](const std::string& f, TempDir&) { ASSERT_TRUE(DeleteFileA(f.c_str())); },
         "k", "1", "<default>"},
        {"written under another spelling of its name", "[A]\nk=1\n",
         [](const std::string& f, TempDir&) {
             // Keeps the folder up to and including the last slash and changes the file name's
             // case, giving a sibling path that must lead to own.ini.
             const std::string other = f.substr(0, f.rfind('/') + 1) + "OWN.INI";
             ASSERT_TRUE(WritePrivateProfileStringA("A", "k", "8", other.c_str()));
         },
         "k", "1", "8"},
        {"CFile makes the missing file", nullptr, [&](const std::string& f, TempDir&) { writeFile(f, "[A]\nk=6\n"); },
         "k", "<default>", "6"},
        {"CFile makes it in another spelling", nullptr,
         [&](const std::string& f, TempDir&) { writeFile(f.substr(0, f.rfind('/') + 1) + "OWN.INI", "[A]\nk=7\n"); },
         "k", "<default>", "7"},
    };
    for (const OwnChangeCase& c : cases) {
        // Each case has a folder to itself, since several leave files such as src.ini or away.ini
        // behind and the spelling cases depend on which names exist.
        TempDir folder;
        const std::string file = folder.str() + "own.ini";
        if (c.before)
            folder.write("own.ini", c.before);
        // This read is part of the setup as well: it loads the text, or the fact that the file is
        // missing, so that the change has something outdated to correct.
        EXPECT_EQ(Read(file, "A", c.key), c.first) << c.name;
        c.change(file, folder);
        EXPECT_EQ(Read(file, "A", c.key), c.after) << c.name;
    }
}

// Without news from a watcher, a file behind a link is checked on every read.
TEST_F(ProfileTest, ChecksAFileBehindALinkOnEveryRead)
{
    const std::string target = Put("[A]\nk=1\n", "elsewhere/target.ini");
    const std::string link = (dir / "link.ini").string();
    std::filesystem::create_symlink(target, link);
    EXPECT_EQ(Read(link, "A", "k"), "1");
    // The target changes in another folder than the link's, so nothing happens in the folder of
    // the path being read.
    Put("[A]\nk=22\n", "elsewhere/target.ini");
    EXPECT_EQ(Read(link, "A", "k"), "22");
}

TEST_F(ProfileTest, SeesItsFolderRemovedAndMadeAgain)
{
    const std::string file = Put("[A]\nk=1\n", "sub/f.ini");
    EXPECT_EQ(Read(file, "A", "k"), "1");
    std::filesystem::remove_all(dir / "sub");
    EXPECT_EQ(Read(file, "A", "k"), "<default>");
    // Makes both the folder and the file anew; the file's old folder is gone, and anything tied to
    // it went with it.
    Put("[A]\nk=2\n", "sub/f.ini");
    EXPECT_EQ(Read(file, "A", "k"), "2");
    // Same length as the text before, so the size gives no hint of this change.
    Put("[A]\nk=3\n", "sub/f.ini");
    EXPECT_EQ(Read(file, "A", "k"), "3") << "later changes are seen too";
}

TEST_F(ProfileTest, GarbageGivesNeutralResults)
{
    std::string garbage;
    uint32_t seed = 12345;
    for (int i = 0; i < 50000; ++i) {
        // A linear congruential generator with a fixed seed; unsigned arithmetic wraps, so each
        // run builds the same bytes and a failure can be repeated.
        seed = seed * 1103515245u + 12345u;
        const char pick[] = {'[', ']', '=', '\n', '\r', ';', '\0', '"', 'a', 'A', static_cast<char>(0xB0),
                             static_cast<char>(0xFF)};
        // About a third of the bytes come from pick, the characters that matter to a parser along
        // with a few others; the rest may be any byte. Plain random bytes would seldom form
        // headers and keys.
        garbage += (seed >> 24) % 3 == 0 ? pick[(seed >> 16) % std::size(pick)] : static_cast<char>(seed >> 16);
    }
    // The leading line break ends whatever line the garbage stopped in, so [Known] starts a line
    // of its own. Behind its key stands a loose line of 262144 characters.
    garbage += "\n[Known]\nk=ok\n" + std::string(1 << 18, 'x') + "\n";
    const std::string file = Put(garbage);

    EXPECT_EQ(Read(file, "Known", "k"), "ok");
    for (DWORD size : {1u, 2u, 3u, 17u, 4096u}) {
        // One byte stands behind the size passed in and must survive all three calls. Sizes 1 to 3
        // leave little or no room beside the closing zeros.
        std::vector<char> buffer(size + 1, 'X');
        EXPECT_LE(GetPrivateProfileStringA(nullptr, nullptr, "", buffer.data(), size, file.c_str()), size);
        EXPECT_LE(GetPrivateProfileStringA("Known", nullptr, "", buffer.data(), size, file.c_str()), size);
        EXPECT_LE(GetPrivateProfileSectionA("Known", buffer.data(), size, file.c_str()), size);
        EXPECT_EQ(buffer[size], 'X') << "wrote past a buffer of " << size;
    }
    // The write has to find its section behind the garbage and must leave the key already there
    // readable.
    ASSERT_TRUE(WritePrivateProfileStringA("Known", "n", "1", file.c_str()));
    EXPECT_EQ(Read(file, "Known", "k"), "ok");
    EXPECT_EQ(Read(file, "Known", "n"), "1");
}

TEST_F(ProfileTest, ConcurrentWritersLoseNothing)
{
    const std::string file = (dir / "shared.ini").string();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while threads run; the references to
        // file and this stay valid until the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                const std::string key = "t" + std::to_string(t) + "_" + std::to_string(i);
                // The file does not exist at first, so the threads also race to create it. A
                // writer that worked from outdated text would drop another thread's key.
                WritePrivateProfileStringA("S", key.c_str(), key.c_str(), file.c_str());
                Read(file, "S", key.c_str());
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i) {
            // All 100 keys must be there. Each value equals its key, so a mixed-up value fails as
            // well as a lost one.
            const std::string key = "t" + std::to_string(t) + "_" + std::to_string(i);
            EXPECT_EQ(Read(file, "S", key.c_str()), key);
        }
}

TEST_F(ProfileTest, WriteIntoMissingFolderFailsWithoutCreatingIt)
{
    const std::string file = (dir / "nowhere" / "x.ini").string();
    EXPECT_FALSE(WritePrivateProfileStringA("A", "k", "v", file.c_str()));
    // The missing folder is reported as a path error, unlike a missing file in an existing folder,
    // which gives ERROR_FILE_NOT_FOUND on a read.
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
}

} // namespace

// ---------------------------------------------------------------------------
// Bursts: the keys written while one stands reach the disk in one replacement
// when it ends; every reader sees them at once.

ino_t InodeOf(const std::string& path)
{
    struct stat st {};
    // Gives 0 when the path cannot be examined. A file replaced by a new one gets another inode
    // number, while a file rewritten in place keeps its own, so comparing two results tells the
    // two apart.
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(ProfileTest, ABurstsKeysAreReadAtOnceAndReachTheFileInOneReplacementAtItsEnd)
{
    const std::string file = Put("[Keys]\r\nold=1\r\n");
    const ino_t before = InodeOf(file);
    {
        // The burst ends with its destructor at the closing brace, so the checks inside these
        // braces see the held-back state and those behind them the written file.
        tidemark::ProfileWriteBurst burst;
        for (int k = 0; k < 50; ++k)
            ASSERT_TRUE(WritePrivateProfileStringA("Keys", ("k" + std::to_string(k)).c_str(),
                                                   std::to_string(k).c_str(), file.c_str()));
        // Deletions are held back too: the key reads as missing below, though its line is still on
        // disk.
        ASSERT_TRUE(WritePrivateProfileStringA("Keys", "old", nullptr, file.c_str()));
        EXPECT_EQ(Read(file, "Keys", "k49"), "49");
        EXPECT_EQ(Read(file, "Keys", "old"), "<default>");
        EXPECT_EQ(GetPrivateProfileIntA("Keys", "k7", -1, file.c_str()), 7u);
        EXPECT_EQ(InodeOf(file), before) << "the file was replaced inside the burst";
        // dir.read takes the bytes from disk without the profile functions, so it must still show
        // the old text while Read already shows the new keys.
        EXPECT_EQ(dir.read("test.ini"), "[Keys]\r\nold=1\r\n");
    }
    EXPECT_NE(InodeOf(file), before);
    const std::string text = dir.read("test.ini");
    EXPECT_EQ(text.find("old="), std::string::npos);
    EXPECT_NE(text.find("k0=0\r\n"), std::string::npos);
    EXPECT_NE(text.find("k49=49\r\n"), std::string::npos);
}

// What touches the file while a burst holds keys back finds them in it, and
// a change made from outside meanwhile is kept under them.
TEST_F(ProfileTest, HeldBackKeysAreInTheFileForEveryOtherWayToIt)
{
    struct Case {
        const char* name;
        std::function<std::string(const std::string& file, TempDir& dir)> look;
    };
    const std::vector<Case> cases = {
        {"a read through CFile",
         [](const std::string& file, TempDir&) {
             CFile f;
             if (!f.Open(file.c_str(), CFile::modeRead))
                 return std::string("<not opened>");
             // The length is asked for after opening, so it must already count the held-back key;
             // otherwise the buffer would be too short for it.
             std::string bytes(static_cast<size_t>(f.GetLength()), '\0');
             f.Read(bytes.data(), static_cast<UINT>(bytes.size()));
             return bytes;
         }},
        {"a copy",
         [](const std::string& file, TempDir& dir) {
             const std::string copy = dir.str() + "copy.ini";
             CopyFileA(file.c_str(), copy.c_str(), FALSE);
             return dir.read("copy.ini");
         }},
        {"the name in another case",
         [](const std::string&, TempDir& dir) {
             return Read(dir.str() + "TEST.INI", "Keys", "held");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Put("[Keys]\r\nold=1\r\n");
        // Declared inside the loop body, so each case has its own burst, which ends before the
        // next round writes the starting text again.
        tidemark::ProfileWriteBurst burst;
        ASSERT_TRUE(WritePrivateProfileStringA("Keys", "held", "yes", file.c_str()));
        // The first two cases return the file's whole text and the third just the value; searching
        // for "yes" suits both.
        EXPECT_NE(c.look(file, dir).find("yes"), std::string::npos);
    }

    const std::string file = Put("[Keys]\r\nold=1\r\n");
    {
        tidemark::ProfileWriteBurst burst;
        ASSERT_TRUE(WritePrivateProfileStringA("Keys", "held", "yes", file.c_str()));
        // Appended and closed while the burst still stands. At its end the held key must be merged
        // into the text as it is by then, not written over it from the text read earlier.
        std::ofstream(file, std::ios::app) << "outside=2\r\n";
    }
    const std::string text = dir.read("test.ini");
    EXPECT_NE(text.find("outside=2"), std::string::npos) << text;
    EXPECT_NE(text.find("held=yes"), std::string::npos) << text;
}

// A burst holds back only what can be written: a file the burst creates is
// written at once, and a write that cannot succeed fails to its caller.
TEST_F(ProfileTest, ABurstWritesANewFileAtOnceAndFailsAWriteThatCannotBeMade)
{
    tidemark::ProfileWriteBurst burst;
    const std::string fresh = dir.str() + "fresh.ini";
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", fresh.c_str()));
    // The burst still stands here, so finding the text on disk shows that it did not wait for the
    // end.
    EXPECT_EQ(dir.read("fresh.ini"), "[S]\r\nk=v\r\n");
    const std::string nowhere = dir.str() + "missing/none.ini";
    // The failure has to come from this call, because at the end of the burst no caller is left to
    // receive a result.
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", nowhere.c_str()));
}

// A kill while the burst's end replaces the file leaves it as it was.
TEST_F(ProfileTest, AKillAsABurstIsWrittenLeavesTheFileAsItWas)
{
    const std::string old = "[Keys]\r\nold=1\r\n";
    const std::string file = Put(old, "burst.ini");
    // The burst lives inside the lambda so that its destructor, which replaces the file, runs
    // within the part that is to be killed.
    ASSERT_TRUE(testing_support::SaveKilledHalfWay("burst.ini", [&] {
        tidemark::ProfileWriteBurst burst;
        for (int k = 0; k < 20; ++k)
            WritePrivateProfileStringA("Keys", ("k" + std::to_string(k)).c_str(), "new", file.c_str());
    }));
    // The file must equal the old text byte for byte: none of the twenty new keys, and no
    // half-written file.
    EXPECT_EQ(dir.read("burst.ini"), old);
}
