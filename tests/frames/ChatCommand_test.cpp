/*
 * Runs the chat command against a file that merely bears the library's name, so the switch, the
 * failed load and the menu path can be tested without a real library. The fixture collects the
 * frames' message boxes in a list, and the tests judge the command by that list and by whether a
 * library stays bound. The last test needs no library: it writes a quote site's settings to a
 * profile file and reads them back as a chat login.
 */
#include "frames/ChatCommand.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "comm/CommSiteConfig.h"
#include "comm/LetterEncoding.h"
#include "core/FolderTable.h"
#include "core/OutsideLibraries.h"
#include "platform/base/Profile.h"
#include "frames/FrameCommandActions.h"
#include "frames/InfoTreeCommands.h"
#include "frames/QKChildFrame.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "tests/frames/FramesTestSupport.h"

using namespace frames_test;

namespace {

struct Shown {
    std::string text;
    std::string caption;
    UINT type;
};

// Captures the frames' message boxes and removes the chat library file at the end.
class ChatCommandTest : public ::testing::Test {
protected:
    std::vector<Shown> shown;

    void SetUp() override
    {
        EnsureGui();
        SetFrameMessageBox([this](HWND, const CString& text, const char* caption, UINT type, const char*) {
            shown.push_back({text.GetString(), caption, type});
            return IDOK;
        });
        // Each test starts with the switch on, so a refusal must come from something the test
        // itself set up.
        App().WriteProfileInt("system", "聊天精灵", 1);
    }
    void TearDown() override
    {
        // The handler holds this fixture's pointer, so it goes first. The library is released
        // before its file is deleted, and the switch is put back because the profile outlives the
        // test.
        SetFrameMessageBox({});
        ReleaseChatLibrary();
        ::DeleteFileA(LibraryPath());
        App().WriteProfileInt("system", "聊天精灵", 1);
    }
    static CString LibraryPath() { return GetProgramFolder() + "libqkwin.so"; }
    // A file under the library's name that is no library.
    static void PlaceBrokenLibrary() { std::ofstream(LibraryPath().GetString()) << "not a library"; }
};

TEST_F(ChatCommandTest, WithoutTheLibraryOrSwitchedOffNothingHappens)
{
    // No file is in place yet, so its absence alone refuses. Once it is placed below, only the
    // switch is left to do so.
    EXPECT_FALSE(IsChatAvailable());
    EXPECT_FALSE(RunChatCommand(nullptr));
    PlaceBrokenLibrary();
    App().WriteProfileInt("system", "聊天精灵", 0);
    EXPECT_FALSE(IsChatAvailable()) << "the profile switch turns the command off";
    EXPECT_FALSE(RunChatCommand(nullptr));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(GetChatLibrary(), nullptr);
}

TEST_F(ChatCommandTest, ALibraryThatWillNotLoadShowsItsErrorAndIsLetGo)
{
    PlaceBrokenLibrary();
    // Being available does not mean loadable: the broken file passes here and fails only when the
    // command runs.
    EXPECT_TRUE(IsChatAvailable());
    EXPECT_FALSE(RunChatCommand(nullptr));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "装载失败,文件qkwin.dll不存在或者已损坏!   ");
    EXPECT_EQ(shown[0].caption, "错误");
    EXPECT_EQ(shown[0].type, static_cast<UINT>(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(GetChatLibrary(), nullptr) << "the failed binding is released";
    EXPECT_FALSE(RunChatCommand(nullptr));
    EXPECT_EQ(shown.size(), 2u) << "the next command tries again";
}

TEST_F(ChatCommandTest, TheMenuCommandNeedsAnActivePageView)
{
    PlaceBrokenLibrary();
    CQKChildFrame frame;
    for (int id = 28503; id <= 28505; ++id)
        OnInfoTreeCommand(frame, id);
    EXPECT_TRUE(shown.empty()) << "no page view, no chat";
}

TEST_F(ChatCommandTest, TheStoredLoginOfTheQuoteSite)
{
    const CString file = GetProgramFolder() + "chat_site.ini";
    CCommSiteConfig construct(file);  // fixes the key prefix
    const CString p = GetSiteKeyPrefix();
    // The pattern's %s takes the key prefix, while the section is used as given.
    auto write = [&](const char* section, const char* pattern, const std::string& value) {
        CString key;
        key.Format(pattern, p.GetString());
        ::WritePrivateProfileStringA(section, key, value.c_str(), file);
    };
    // This value names the section that holds the user and password; the proxy keys stay in the
    // section of the site information.
    write("行情站点信息", "%s_Cur_Server", "主站");
    write("主站", "%s_UserID0", "trader");
    write("主站", "%s_SavePwd0", "1");
    write("主站", "%s_Pwd0", ScrambleStoredPassword("secret"));
    write("行情站点信息", "%s_UseProxy", "1");
    write("行情站点信息", "%s_ProxyAddr", "10.0.0.1");
    write("行情站点信息", "%s_ProxyPort", "8080");
    write("行情站点信息", "%s_ProxyType", "1");
    write("行情站点信息", "%s_ProxyUser", "pu");
    write("行情站点信息", "%s_ProxyPwd", ScrambleStoredPassword("pp"));

    ChatLogin login = ReadChatLogin(file);
    EXPECT_EQ(login.user, "trader");
    EXPECT_EQ(login.password, "secret");
    EXPECT_TRUE(login.useProxy);
    // The stored proxy type 1, with the proxy on, comes out as mode 3, so the two numberings
    // differ.
    EXPECT_EQ(CQkwinLib::ProxyMode(login), 3);
    EXPECT_EQ(login.proxyAddress, "10.0.0.1");
    EXPECT_EQ(login.proxyPort, 8080);
    EXPECT_EQ(login.proxyUser, "pu");
    EXPECT_EQ(login.proxyPassword, "pp");

    // Only the flag changes. The scrambled password is still in the file, so the empty result
    // comes from the flag.
    write("主站", "%s_SavePwd0", "0");
    EXPECT_EQ(ReadChatLogin(file).password, "") << "a password that is not saved is not used";
    ::DeleteFileA(file);
}

}  // namespace
