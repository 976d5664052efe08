// The registry values outside trading programs read to find the client.

#include <gtest/gtest.h>

#include <string>

#include "platform/base/DataRoot.h"
#include "platform/base/Registry.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/RegistryPublication.h"

namespace {

// The value's text, or nullopt-like "<none>" when it is missing.
std::string ReadText(HKEY root, const char* path, const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    char buffer[1024] = {};
    DWORD size = sizeof buffer - 1;
    DWORD type = 0;
    const LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::string(buffer) : "<none>";
}

bool KeyExists(HKEY root, const char* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// RegCreateKeyExA also makes the missing parents, so asking for "Software\\Quenlor\\NewMarrowby"
// makes "Software\\Quenlor" too. A failed ASSERT in this helper records the failure and leaves the
// helper, but the calling test runs on.
void MakeKey(HKEY root, const char* path)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition), ERROR_SUCCESS);
    RegCloseKey(key);
}

class RegistryPublicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell_test::App();
        // RegDeleteKeyA refuses a key that still has subkeys, so the two children go before their
        // parent. The results are ignored because the keys are usually missing. There is no
        // TearDown: the next SetUp removes what a test left under the user key.
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Quenlor\\NewMarrowby");
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Quenlor\\Marrowby");
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Quenlor");
    }
};

TEST_F(RegistryPublicationTest, WithoutTheMakersKeyNothingIsWritten)
{
    EXPECT_EQ(RegisterClientWindow("星桥财富终端"), 0);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Quenlor"));
}

TEST_F(RegistryPublicationTest, FallbackKeyTakesEveryPublicationAndAnEmptyCaptionKeepsTheTitle)
{
    MakeKey(HKEY_CURRENT_USER, "Software\\Quenlor");
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);

    // The result is 1 when the caption is published and 0 for the empty one. The title read below
    // is still the first caption, so the second call did not overwrite it with an empty text.
    EXPECT_EQ(RegisterClientWindow("星桥财富终端"), 1);
    EXPECT_EQ(RegisterClientWindow(""), 0);
    const char* key = "Software\\Quenlor\\Marrowby";
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, key, "Title"), "星桥财富终端");
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, key, "Name"), path);
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, key, "Handle"), "0");  // no main window in this test
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Quenlor\\NewMarrowby"));
}

TEST_F(RegistryPublicationTest, NewKeyIsPreferredWhenItExists)
{
    MakeKey(HKEY_CURRENT_USER, "Software\\Quenlor\\NewMarrowby");
    CMainFrame* frame = shell_test::MakeMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(RegisterClientWindow("行情"), 1);
    // The handle is published as decimal text. It is read from the frame here, before
    // DestroyMainFrame ends the window; the registry text outlives the frame and can be checked
    // afterwards.
    const std::string handle = std::to_string(reinterpret_cast<uintptr_t>(frame->m_hWnd));
    shell_test::DestroyMainFrame(frame);
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Software\\Quenlor\\NewMarrowby", "Handle"), handle);
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Software\\Quenlor\\NewMarrowby", "Title"), "行情");
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Quenlor\\Marrowby"));
}

TEST_F(RegistryPublicationTest, ProgramPathUnderTheMachineKeyAndValueDeletion)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    PublishProgramPath();
    const char* key = "software\\Varnholt\\QKTidemark\\FilePath";
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, key, "FileFullPath"), path);

    EXPECT_TRUE(SetProductValue("Varnholt", "QKTidemark", "FilePath", "FileFullPath", nullptr));
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, key, "FileFullPath"), "<none>");
    EXPECT_TRUE(SetProductValue("Varnholt", "QKTidemark", "FilePath", nullptr, nullptr));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key));
}

}  // namespace
