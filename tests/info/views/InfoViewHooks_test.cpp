#include "info/views/InfoViewHooks.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "frames/QKChildFrame.h"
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

TEST_F(InfoViewHooksTest, LinkTextOnlyForInformationPages)
{
    EXPECT_FALSE(ShowInfoLinkText(nullptr, "http://example.invalid", 1));
}

}  // namespace
