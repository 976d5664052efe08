#include "info/views/InfoViewHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/RequestGrouping.h"
#include "frames/QKChildFrame.h"
#include "info/InfoPaths.h"
#include "info/views/ViewInfo.h"
#include "tests/frames/RecordingSender.h"
#include "tests/info/InfoTestApp.h"

namespace {

class InfoViewHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        info_test::EnsureGui();
        const CString settings = GetFolderPath(FOLDER_SETTING);
        WriteIniString("资讯", "公告", "notice\\list.lst;notice\\%s", settings + "InfoTree.ini");
        WriteIniString("资讯", "内参", "secret\\list.lst;secret\\%s", settings + "secrettree.ini");
        sender.connected = {1, 3};
        SetProgramRequestSender(&sender);
    }
    void TearDown() override { SetProgramRequestSender(nullptr); }
    RecordingSender sender;
};

TEST_F(InfoViewHooksTest, TreeRequestsGoToTheChannelOfTheirFile)
{
    CQKChildFrame frame;
    EXPECT_TRUE(SendInfoTreeRequest(frame, "资讯", "公告", "InfoTree.ini", 0x0502));
    EXPECT_TRUE(SendInfoTreeRequest(frame, "资讯", "内参", "secrettree.ini", 0x0502));
    EXPECT_EQ(sender.written, (std::vector<int>{1, 3})) << "the quote channel, then the information channel";
    EXPECT_FALSE(SendInfoTreeRequest(frame, "资讯", "没有", "InfoTree.ini", 0x0502)) << "an entry without a path";
    EXPECT_EQ(sender.written.size(), 2u);
}

TEST_F(InfoViewHooksTest, PaneRequestsOfAStocksEntry)
{
    WriteIniString("演示", "上证F10资讯路径", "F10\\$code.lst;F10\\%s", GetFolderPath(FOLDER_SETTING) + "infopath.ini");
    WriteIniString("演示", "x", "y", GetFolderPath(FOLDER_SETTING) + "infopath.ini");
    SetCurrentInfoProvider("演示", false);
    PageStockRecord record;
    record.m_code.Set(0x1101, "600000");
    short length = 0;
    uint8_t* packet = BuildPaneInfoRequest(&record, 42, "%sF10资讯路径", 0x0502, "infopath.ini", &length);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(length, 420);
    uint32_t owner = 0;
    std::memcpy(&owner, packet + 4, 4);
    EXPECT_EQ(owner, 42u);
    FreeRequestPacket(packet);
    EXPECT_EQ(BuildPaneInfoRequest(&record, 42, "%s分时资讯路径", 0x0502, "infopath.ini", &length), nullptr);
    EXPECT_EQ(length, 0);
    ResetCurrentInfoProvider();
}

TEST_F(InfoViewHooksTest, LinkTextOnlyForInformationPages)
{
    EXPECT_FALSE(ShowInfoLinkText(nullptr, "http://example.invalid", 1));
}

}  // namespace
