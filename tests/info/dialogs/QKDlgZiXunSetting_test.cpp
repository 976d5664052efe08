// The provider settings dialog over the providers of "infopath.ini": its
// ticks and the shown provider go to the program profile, the provider only
// for the current quote server.

#include "info/dialogs/QKDlgZiXunSetting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "info/InfoPaths.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/CheckListBox.h"
#include "platform/testing/Dialogs.h"
#include "tests/info/InfoTestApp.h"

using info_test::App;

namespace {

using tidemark::testing::DialogDriver;
using tidemark::testing::OnNextDialog;

// One section holds two kinds of entries: a provider's name with its tick as a number, and a quote
// server's name with the provider chosen for it.
constexpr const char* kSection = "资讯商配置";

CCheckListBox* Providers(const DialogDriver& d)
{
    return static_cast<CCheckListBox*>(CWnd::FromHandle(d.Item(10281)));
}

// Writes the list as shown, a ticked line with " ✓" behind its name, so one comparison covers
// order, names and ticks.
std::vector<std::string> Lines(const DialogDriver& d)
{
    std::vector<std::string> lines;
    for (int i = 0; i < Providers(d)->GetCount(); ++i) {
        CString text;
        Providers(d)->GetText(i, text);
        lines.push_back(text.str() + (Providers(d)->GetCheck(i) == BST_CHECKED ? " ✓" : ""));
    }
    return lines;
}

// The provider file, the profile section and the current provider all outlive a test, so they are
// cleared before it.
class ProviderSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        info_test::EnsureGui();
        // The providers are the sections of this file. With the file deleted a test starts without
        // providers, and adds one by writing some key into a section of its name.
        paths = GetFolderPath(FOLDER_SETTING) + "infopath.ini";
        ::DeleteFileA(paths);
        communication = GetFolderPath(FOLDER_SETTING) + "Communication.ini";
        // Makes 主站 the current quote server, which is the key the chosen provider is stored under.
        WriteIniString("行情站点信息", "Socket/Http/Https_Cur_Server", "主站", communication);
        // A null entry name removes the whole section, ticks and servers alike.
        App().WriteProfileString(kSection, nullptr, nullptr);
        ResetCurrentInfoProvider();
    }
    void TearDown() override
    {
        tidemark::testing::ClearPendingHooks();
        ResetCurrentInfoProvider();
    }
    CString paths;
    CString communication;
};

}  // namespace

TEST_F(ProviderSettingsTest, TicksAndTheShownProviderAreStoredForTheCurrentServerOnOk)
{
    WriteIniString("乙", "k", "v", paths);
    WriteIniString("甲", "k", "v", paths);
    // 乙 gets a stored 0 and so starts without a tick, while 甲 has no entry and starts with one.
    App().WriteProfileInt(kSection, "乙", 0);
    // Another server's choice, there to show that OK leaves it alone.
    App().WriteProfileString(kSection, "备站", "甲");
    SetCurrentInfoProvider("甲", false);
    std::vector<std::string> before;
    std::string shownBefore;
    OnNextDialog([&](DialogDriver& d) {
        before = Lines(d);
        shownBefore = d.Text(10282);
        // A click on the first line's box turns its tick.
        CRect line;
        // The click goes 4 pixels into the first line from its left and top, where the box is
        // drawn; further right it would meet the name.
        Providers(d)->GetItemRect(0, &line);
        Providers(d)->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(line.left + 4, line.top + 4));
        Providers(d)->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(line.left + 4, line.top + 4));
        // Index 1 is 甲, as 乙 sorts first in both lists.
        d.Select(10282, 1);
        d.Click(IDOK);
    });
    EXPECT_TRUE(ShowInfoProviderSettings(nullptr));
    // Both lists sort; a provider without an entry is ticked.
    EXPECT_EQ(before, (std::vector<std::string>{"乙", "甲 ✓"}));
    EXPECT_EQ(shownBefore, "甲");
    // The default of -1 tells a missing entry from a stored one. For 甲 this shows that OK writes
    // out a tick that held before only by default.
    EXPECT_EQ(App().GetProfileInt(kSection, "乙", -1), 1u);
    EXPECT_EQ(App().GetProfileInt(kSection, "甲", -1), 1u);
    EXPECT_EQ(GetCurrentInfoProvider(), "甲");
    EXPECT_EQ(App().GetProfileString(kSection, "主站", ""), "甲");
    EXPECT_EQ(App().GetProfileString(kSection, "备站", ""), "甲") << "other servers keep theirs";
}

TEST_F(ProviderSettingsTest, ChoosingAnotherProviderAndCancelling)
{
    WriteIniString("乙", "k", "v", paths);
    WriteIniString("甲", "k", "v", paths);
    SetCurrentInfoProvider("甲", false);
    OnNextDialog([](DialogDriver& d) {
        d.Select(10282, 0);
        d.Click(IDOK);
    });
    EXPECT_TRUE(ShowInfoProviderSettings(nullptr));
    EXPECT_EQ(GetCurrentInfoProvider(), "乙");
    EXPECT_EQ(App().GetProfileString(kSection, "主站", ""), "乙");

    // The second dialog starts from 乙, picks 甲 and cancels, so 乙 must still be current afterwards.
    OnNextDialog([](DialogDriver& d) {
        d.Select(10282, 1);
        d.Click(IDCANCEL);
    });
    EXPECT_FALSE(ShowInfoProviderSettings(nullptr));
    EXPECT_EQ(GetCurrentInfoProvider(), "乙") << "cancel writes nothing";
}

TEST_F(ProviderSettingsTest, WithoutProvidersBothListsStayEmptyAndOkChangesNothing)
{
    // The provider named here is in no file. The profile is expected to be empty at the end, so
    // neither this call with false nor OK may write the server's entry.
    SetCurrentInfoProvider("丙", false);
    // Starts at -1 so that a hook that never ran can't pass for an empty list.
    int lines = -1;
    OnNextDialog([&](DialogDriver& d) {
        lines = Providers(d)->GetCount();
        d.Click(IDOK);
    });
    EXPECT_TRUE(ShowInfoProviderSettings(nullptr));
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(GetCurrentInfoProvider(), "丙");
    EXPECT_EQ(App().GetProfileString(kSection, "主站", ""), "");
}
