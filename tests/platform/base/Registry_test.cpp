/*
 * Exercises the Windows registry calls of the platform layer, which keep their data in the text
 * file registry.ini below DataRoot. Each fixture test works under a key named after itself, so the
 * tests share one registry without seeing each other's values. Persistence is checked by reading
 * the file's text, or by ReloadRegistry and a second look through the calls. The RegistryFile
 * tests go the other way: they overwrite the whole file by hand, reload it and look at which lines
 * became keys and values.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/DataRoot.h"
#include "platform/base/Registry.h"

namespace {

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives an
// empty string, so a search in the result fails instead of crashing.
std::string RegistryFileText()
{
    std::ifstream in(DataRoot() + "registry.ini", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh key below HKEY_CURRENT_USER for each test, closed at the end.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The running test's name makes the key unique within the fixture. Two tests of one name
        // would share a key, and the check for a new key below would fail.
        path = std::string("Software\\TidemarkTest\\") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, &disposition),
                  ERROR_SUCCESS);
        // The key must not exist yet. TearDown only closes the handle and leaves the key in place,
        // so a data root kept from an earlier run would be noticed here.
        EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    }
    void TearDown() override { RegCloseKey(key); }

    // Adds one to the length so that the terminating zero is stored too, as callers of the
    // registry normally do.
    LSTATUS SetText(const char* name, const char* text) { return SetText(name, text, std::strlen(text) + 1); }
    // Takes the byte count as given, which lets a test leave out the terminating zero.
    LSTATUS SetText(const char* name, const char* text, size_t size)
    {
        return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(size));
    }

    std::string path;
    HKEY key = nullptr;
};

TEST_F(RegistryTest, ValuesRoundTripByType)
{
    // Texts written with and without their terminating zero store the same text.
    ASSERT_EQ(SetText("Name", "/opt/tidemark", 14), ERROR_SUCCESS);
    // Four bytes cover only the digits, without the zero. Reading the value back below still gives
    // five bytes and a terminated text.
    ASSERT_EQ(SetText("Handle", "1234", 4), ERROR_SUCCESS);
    const DWORD flag = 0x12345678;
    ASSERT_EQ(RegSetValueExA(key, "ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flag), 4),
              ERROR_SUCCESS);
    const BYTE blob[] = {0x00, 0xFF, 0x10, 0x80};
    ASSERT_EQ(RegSetValueExA(key, "Font Zoom", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);

    char text[32];
    DWORD type = 0, size = sizeof text;
    // The value was set as "Name" and is asked for as "name": value names are matched without
    // regard to case.
    ASSERT_EQ(RegQueryValueExA(key, "name", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 14u);
    EXPECT_STREQ(text, "/opt/tidemark");
    // Every query overwrites size with the length of the value, so it has to be set to the
    // buffer's capacity again before the next one.
    size = sizeof text;
    ASSERT_EQ(RegQueryValueExA(key, "Handle", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 5u) << "the size of a text counts its zero";
    EXPECT_STREQ(text, "1234");

    DWORD got = 0;
    size = sizeof got;
    ASSERT_EQ(RegQueryValueExA(key, "ProxyEnable", nullptr, &type, reinterpret_cast<BYTE*>(&got), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(got, flag);

    // The buffer is larger than the blob, so the size of 4 that comes back is the value's own and
    // not the capacity passed in.
    BYTE back[8] = {};
    size = sizeof back;
    ASSERT_EQ(RegQueryValueExA(key, "FONT ZOOM", nullptr, &type, back, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    ASSERT_EQ(size, sizeof blob);
    EXPECT_EQ(std::memcmp(back, blob, sizeof blob), 0);

    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, SizeQueriesAndShortBuffers)
{
    // The text has 18 characters, and its zero makes 19 bytes.
    ASSERT_EQ(SetText("ProxyServer", "proxy.example:8080", 19), ERROR_SUCCESS);
    DWORD size = 0;
    DWORD type = 0;
    // With no buffer the call succeeds and only reports type and size, although the size passed in
    // is 0.
    ASSERT_EQ(RegQueryValueExA(key, "ProxyServer", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 19u);
    EXPECT_EQ(type, REG_SZ);

    char small[8];
    // The filler shows whether a failed query has written part of the value.
    std::memset(small, 'X', sizeof small);
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key, "ProxyServer", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 19u) << "the size needed is reported";
    EXPECT_EQ(small[0], 'X') << "the buffer is left alone";

    // The failed query left 19 in size, so this buffer fits to the byte. It checks the boundary at
    // which a query stops reporting ERROR_MORE_DATA.
    std::vector<char> exact(size);
    ASSERT_EQ(RegQueryValueExA(key, "ProxyServer", nullptr, nullptr, reinterpret_cast<BYTE*>(exact.data()), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(exact.data(), "proxy.example:8080");
}

TEST_F(RegistryTest, ValuesPersistAcrossAReload)
{
    // Names that a line-based "name=type:data" file could misread: an empty one, one with the
    // separator in it, one that looks like a section header, one with a leading space, and one
    // outside ASCII. Each must come back unchanged from the file.
    const char* const awkward[] = {"", "a=b", "@at", " lead", "[x]", ";c", "100%", "名称"};
    // The name doubles as the text, so the same characters are tried on both sides of the
    // separator. The empty name gets "unnamed", to tell a stored value from an empty one.
    for (const char* name : awkward)
        ASSERT_EQ(SetText(name, name[0] ? name : "unnamed"), ERROR_SUCCESS) << name;
    // A line break inside a text would split its line in the file if it were written as it stands.
    ASSERT_EQ(SetText("Multi", "line one\r\nline two"), ERROR_SUCCESS);
    const DWORD number = 42;
    ASSERT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);

    // The file is read while the key is still open: a value has to reach it without waiting for
    // the key to be closed.
    const std::string file = RegistryFileText();
    // 42 is 2a in hexadecimal, padded to eight digits.
    EXPECT_NE(file.find("Count=dword:0000002a"), std::string::npos) << file;

    // The old handle is given up before the reload, and the key is opened anew by its path. The
    // new handle goes into the fixture's member, so TearDown closes that one.
    RegCloseKey(key);
    ReloadRegistry();
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    char text[64];
    for (const char* name : awkward) {
        DWORD size = sizeof text;
        ASSERT_EQ(RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS)
            << "value \"" << name << "\"";
        EXPECT_STREQ(text, name[0] ? name : "unnamed");
    }
    DWORD size = sizeof text;
    ASSERT_EQ(RegQueryValueExA(key, "Multi", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "line one\r\nline two");
    DWORD got = 0;
    size = sizeof got;
    ASSERT_EQ(RegQueryValueExA(key, "Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
    EXPECT_EQ(got, 42u);
}

TEST_F(RegistryTest, KeysOpenCreateAndDelete)
{
    HKEY sub = nullptr;
    // Neither element below the test's key exists yet, and opening, unlike creating, must not make
    // them.
    const std::string deeper = path + "\\Quenlor\\NewMarrowby\\";
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, deeper.c_str(), 0, KEY_WRITE, &sub), ERROR_FILE_NOT_FOUND);

    DWORD disposition = 0;
    // One call creates both levels, Quenlor and Marrowby below it.
    ASSERT_EQ(RegCreateKeyExA(key, "Quenlor\\Marrowby", 0, nullptr, 0, KEY_WRITE, nullptr, &sub, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(sub);
    // Different case and a trailing backslash still name the same key, so the disposition says it
    // was opened and not created.
    ASSERT_EQ(RegCreateKeyExA(key, "QUENLOR\\marrowby\\", 0, nullptr, 0, KEY_WRITE, nullptr, &sub, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(sub);
    // The variable keeps the old handle value after the close. Using it must give an error, not
    // reach the key it once stood for.
    EXPECT_EQ(RegQueryValueExA(sub, "x", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE)
        << "a closed handle is no key";

    // Deletion is not recursive: the subkey has to go first, then its parent.
    EXPECT_EQ(RegDeleteKeyA(key, "Quenlor"), ERROR_ACCESS_DENIED) << "a key with subkeys stays";
    EXPECT_EQ(RegDeleteKeyA(key, "Quenlor\\Marrowby"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(key, "Quenlor"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(key, "Quenlor", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(key, "Quenlor"), ERROR_FILE_NOT_FOUND);

    ASSERT_EQ(SetText("v", "1", 2), ERROR_SUCCESS);
    // Deleting ignores case as well: "V" removes "v", so the second attempt finds nothing.
    EXPECT_EQ(RegDeleteValueA(key, "V"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "v"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, EnumeratesSubkeysByNameAndValuesInOrderSet)
{
    // Created out of alphabetical order, so the sorted list expected below cannot come from the
    // order of creation.
    for (const char* name : {"beta", "Alpha", "gamma"}) {
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKeyExA(key, name, 0, nullptr, 0, KEY_WRITE, nullptr, &sub, nullptr), ERROR_SUCCESS);
        RegCloseKey(sub);
    }
    HKEY grandchild = nullptr;
    // A key two levels down must not show up in the list of direct subkeys.
    ASSERT_EQ(RegCreateKeyExA(key, "beta\\inner", 0, nullptr, 0, KEY_WRITE, nullptr, &grandchild, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(grandchild);

    std::vector<std::string> names;
    char name[16];
    // The index runs until the call reports ERROR_NO_MORE_ITEMS. Any other failure ends the test
    // through the assertion, so the loop cannot spin on an error.
    for (DWORD i = 0;; ++i) {
        // Set again on each pass: the call takes the capacity in length and returns the name's
        // length without its zero.
        DWORD length = sizeof name;
        const LSTATUS rc = RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        EXPECT_EQ(length, std::strlen(name));
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    // "Alpha" needs six bytes with its zero, so three are too few.
    DWORD tiny = 3;
    EXPECT_EQ(RegEnumKeyExA(key, 0, name, &tiny, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    ASSERT_EQ(SetText("z", "1", 2), ERROR_SUCCESS);
    ASSERT_EQ(SetText("a", "2", 2), ERROR_SUCCESS);
    // Setting "Z" replaces the data of "z" but keeps its first place and its first spelling, hence
    // "z:3" ahead of "a:2".
    ASSERT_EQ(SetText("Z", "3", 2), ERROR_SUCCESS);  // same value as "z"
    names.clear();
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof name;
        char data[4];
        DWORD size = sizeof data;
        DWORD type = 0;
        const LSTATUS rc =
            RegEnumValueA(key, i, name, &length, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        names.push_back(std::string(name) + ":" + data);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"z:3", "a:2"}));
}

TEST_F(RegistryTest, HandlesOfDeletedKeysAndBadArguments)
{
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyExA(key, "gone", 0, nullptr, 0, KEY_WRITE, nullptr, &sub, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyA(key, "gone"), ERROR_SUCCESS);
    // The missing data is reported before the state of the key, although the key is already
    // deleted.
    EXPECT_EQ(RegSetValueExA(sub, "x", 0, REG_DWORD, nullptr, 4), ERROR_INVALID_PARAMETER);
    const DWORD one = 1;
    // A handle outlives its key: with valid arguments the call now says that the key was deleted.
    EXPECT_EQ(RegSetValueExA(sub, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_KEY_DELETED);
    // The handle of a deleted key still has to be closed, and only the first close succeeds.
    EXPECT_EQ(RegCloseKey(sub), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(sub), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
    // An empty subkey name means the key of the handle itself, here a root.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED) << "a root is never deleted";
}

TEST(RegistryFile, DamagedLinesAreSkipped)
{
    {
        // The inner block closes the stream, so the text is in the file before the reload reads
        // it. Truncating drops whatever earlier tests stored.
        std::ofstream out(DataRoot() + "registry.ini", std::ios::binary | std::ios::trunc);
        // One sound line stands before the damaged ones: a number with one digit instead of eight,
        // a binary value with half a byte at its end, a line without a type, a header with an
        // unknown root, and a header without its closing bracket.
        out << "[HKEY_CURRENT_USER\\Damaged]\r\n"
               "good=dword:00000007\r\n"
               "short=dword:7\r\n"
               "odd=binary:abc\r\n"
               "notype\r\n"
               "[NOT_A_ROOT\\x]\r\n"
               "y=sz:1\r\n"
               "[HKEY_CURRENT_USER\\Damaged\r\n"
               "\xFF\xFE\x00garbage\r\n";
    }
    ReloadRegistry();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "damaged", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD value = 0, size = sizeof value;
    EXPECT_EQ(RegQueryValueExA(key, "good", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);
    // "y" stands below the unknown root. Asking for it here makes sure that it did not fall to the
    // last valid key instead.
    for (const char* name : {"short", "odd", "notype", "y"})
        EXPECT_EQ(RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND) << name;
    RegCloseKey(key);
}

TEST(RegistryFile, EmptyPathElementsNameNoKey)
{
    // A key of an empty name would be listed as its own subkey, and a walk of
    // the tree would never end.
    {
        std::ofstream out(DataRoot() + "registry.ini", std::ios::binary | std::ios::trunc);
        // After C++ unescaping the header has two backslashes before Gaps, two before Inner and
        // one at its end, which gives three empty path elements.
        out << "[HKEY_CURRENT_USER\\\\Gaps\\\\Inner\\]\r\n"
               "v=sz:x\r\n";
    }
    ReloadRegistry();
    // The empty path opens HKEY_CURRENT_USER itself, so both levels where an empty name could
    // appear are listed.
    for (const char* parent : {"", "Gaps"}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, parent, 0, KEY_READ, &key), ERROR_SUCCESS) << parent;
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD length = sizeof name;
            const LSTATUS rc = RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS)
                break;
            ASSERT_EQ(rc, ERROR_SUCCESS);
            EXPECT_GT(length, 0u) << "subkey " << i << " of \"" << parent << "\"";
        }
        RegCloseKey(key);
    }
    HKEY inner = nullptr;
    // The value is found under the plain path: the empty elements are dropped and the rest of the
    // header still counts.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Gaps\\Inner", 0, KEY_READ, &inner), ERROR_SUCCESS);
    char text[8] = {};
    DWORD size = sizeof text;
    EXPECT_EQ(RegQueryValueExA(inner, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "x");
    RegCloseKey(inner);
}

} // namespace

namespace {

// The registry file's identity: every write replaces it by a new file.
int64_t RegistryFileStamp()
{
    const std::string file = DataRoot() + "registry.ini";
    // The struct keyword picks the type, since stat is also the name of the function.
    struct ::stat info {};
    // A missing file gives -1.
    return ::stat(file.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_ino) : -1;
}

TEST_F(RegistryTest, SettingAValueAsItIsWritesNoFile)
{
    ASSERT_EQ(SetText("FileFullPath", "/opt/tidemark/tidemark"), ERROR_SUCCESS);
    // Taken after the first write, so the file exists and later stamps can be compared with it.
    const auto written = RegistryFileStamp();
    // Without this check two failed look-ups would compare equal, and the test would pass without
    // any file.
    ASSERT_NE(written, -1);
    EXPECT_EQ(SetText("FileFullPath", "/opt/tidemark/tidemark"), ERROR_SUCCESS);
    EXPECT_EQ(RegistryFileStamp(), written);
    // The counterpart: a changed text must replace the file, which shows that the stamp does react
    // to a write.
    EXPECT_EQ(SetText("FileFullPath", "/opt/tidemark/other"), ERROR_SUCCESS);
    EXPECT_NE(RegistryFileStamp(), written);
    EXPECT_NE(RegistryFileText().find("/opt/tidemark/other"), std::string::npos);
}

}  // namespace
