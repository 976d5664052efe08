// The server mode's folder dialog and forwarding tool (unreachable while the
// mode is off, built and tested all the same).

#include <gtest/gtest.h>

#include <cstring>

#include "comm/CommSiteConfig.h"
#include "comm/tools/DataDownPath.h"
#include "comm/tools/DataToSrv.h"
#include "platform/base/FileSystem.h"
#include "platform/testing/Dialogs.h"
#include "tests/comm/CommTestSupport.h"
#include "tests/support/TempDir.h"

using namespace comm_test;
using namespace std::chrono_literals;

namespace {

// Covers a modal dialog that edits two server folders and some options, and a modeless tool that
// passes data on to a list of target servers. The tool tests share the fixture's pointer, whose
// address the tool receives and which must be null again once its window has closed. A test opens
// the tool with a source server, adds targets singly or from a settings file, and then forwards a
// buffer, which counts only for connected targets. Connecting and disconnecting take effect while
// messages are pumped, so those tests poll the connected count.
ServerChoice Source(const char* address, uint16_t port)
{
    ServerChoice choice{};
    std::strcpy(choice.m_szAddress, address);
    choice.m_wPort = port;
    return choice;
}

TEST(DataDownPathTest, KeepsTheFoldersAndOptions)
{
    EnsureGui();
    // The dialog writes the check boxes back into this object on OK, so it has to outlive the
    // dialog.
    ServerModeOptions options;
    CDataDownPath dialog(nullptr, options);
    tidemark::testing::OnNextDialog([](tidemark::testing::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "数据路径");
        d.SetText(IDC_PATH_TODAY, "/srv/today");
        d.SetText(IDC_PATH_HISTORY, "/srv/history/");
        d.Check(IDC_PATH_TICKS);
        d.Check(IDC_PATH_COMPLETE, BST_UNCHECKED);
        d.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The folder typed without a final slash gains one; the history root already had one and does
    // not get a second.
    EXPECT_STREQ(GetServerDownloadFolder(), "/srv/today/");
    EXPECT_STREQ(GetServerHistoryRoot(), "/srv/history/");
    EXPECT_EQ(options.tickFiles, 1);
    EXPECT_EQ(options.completeData, 0);
    // Both folders are kept outside the dialog, so they are emptied here to keep them from
    // reaching later tests.
    SetServerDownloadFolder("");
    SetServerHistoryRoot("");
}

class DataToSrvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        CCommChannel::SetTransportFactory(nullptr);
        DeleteFileA(GetCommunicationIniPath());
    }
    void TearDown() override
    {
        // SendMessage returns only after the command is handled, so the pointer can be checked at
        // once. The fixture does not delete the tool; closing its window is what must reset the
        // pointer.
        if (tool)
            ::SendMessageA(tool->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
        EXPECT_EQ(tool, nullptr);
        testing_support::DrainQueue();
    }
    void Open(const ServerChoice& source)
    {
        tool = new CDataToSrv(nullptr, source, &tool);
        ASSERT_TRUE(tool->CreateModeless());
    }
    CDataToSrv* tool = nullptr;
};

TEST_F(DataToSrvTest, TargetsOtherThanTheSourceOnce)
{
    Open(Source("10.0.0.1", 7709));
    // AddTarget reports through its text: a refusal gives a message, an empty string means no
    // complaint.
    EXPECT_STREQ(tool->AddTarget("10.0.0.1", 7709, 1), "使用了和源相同地址,请重新设置...");
    EXPECT_STREQ(tool->AddTarget("10.0.0.2", 7709, 5), "");
    EXPECT_STREQ(tool->AddTarget("10.0.0.2", 7709, 6), "") << "a duplicate is dropped silently";
    ASSERT_EQ(tool->TargetCount(), 1u);
    // Address and port alone decide what a duplicate is: the second call brought password 6, but
    // the first entry keeps its 5.
    EXPECT_EQ(tool->Target(0).password, 5u);

    const uint8_t answer[26] = {3, 4};
    EXPECT_EQ(tool->ForwardToServers(answer, sizeof answer, 1), 0) << "no target is connected";
    char cell[64] = {};
    LVITEMA item{};
    // Column 3 of row 0 is where the failed forwarding leaves its message for that target.
    item.iSubItem = 3;
    item.pszText = cell;
    item.cchTextMax = sizeof cell;
    ::SendMessageA(::GetDlgItem(tool->GetSafeHwnd(), IDC_TOSRV_LIST), LVM_GETITEMTEXTA, 0,
                   reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(cell, "没有连接！");
}

TEST_F(DataToSrvTest, WithoutASourceNothingIsAdded)
{
    Open(ServerChoice{});
    EXPECT_STREQ(tool->AddTarget("10.0.0.2", 7709, 5), "原始数据服务器为空...");
    EXPECT_EQ(tool->TargetCount(), 0u);
}

TEST_F(DataToSrvTest, LoadsTheServersOfASettingsFileAndForwardsToThem)
{
    LoopbackProcess server;
    ASSERT_TRUE(server.Start({"--quiet"}));
    testing_support::TempDir dir;
    const std::string file = dir.str() + "Communication.ini";
    // Both sites share an address and differ by port. The second has the source's 7709 and must be
    // skipped, which leaves one target. The uint16_t{7709} gives both pairs the same type, as the
    // braced list requires.
    for (auto [name, port] : {std::pair{"行情甲", server.Port()}, std::pair{"行情乙", uint16_t{7709}}}) {
        SiteRecord site{};
        site.SetSiteName(name);
        site.SetAddress("127.0.0.1");
        site.m_wPort = port;
        ASSERT_TRUE(WriteSiteRecord(name, &site, file.c_str()));
    }
    Open(Source("127.0.0.1", 7709));
    tool->LoadTargets(file.c_str());
    ASSERT_EQ(tool->TargetCount(), 1u) << "the source's own server is not a target";
    EXPECT_EQ(tool->Target(0).port, server.Port());

    ::SendMessageA(tool->GetSafeHwnd(), WM_COMMAND, IDC_TOSRV_CONNECT_ALL, 0);
    // The connection completes asynchronously, so forwarding has to wait until the count reaches
    // 1.
    ASSERT_TRUE(PumpUntil([&] { return tool->CountConnectedTargets() == 1; }, 15s));
    const uint8_t answer[26] = {3, 4};
    EXPECT_GT(tool->ForwardToServers(answer, sizeof answer, 1), 0);
    ::SendMessageA(tool->GetSafeHwnd(), WM_COMMAND, IDC_TOSRV_DISCONNECT_ALL, 0);
    EXPECT_TRUE(PumpUntil([&] { return tool->CountConnectedTargets() == 0; }));
}

}  // namespace
