/*
 * Checks how information views reach the request channels and how the chart panes' information
 * lists are read. The fixture writes the ini entries that requests are built from and puts a
 * recording sender in place of the program's own, so a test can see which channel was used without
 * a network. ListAnswer builds the packets for the reader test. The sender, the readers and the
 * current provider are program-wide, so whoever sets them also puts them back.
 */
#include "info/views/InfoViewHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "comm/local/InfoServiceParts.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/OutsideData.h"
#include "frames/QKChildFrame.h"
#include "info/InfoPaths.h"
#include "info/InfoRequests.h"
#include "platform/base/TextEncoding.h"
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
        // Each entry holds two paths parted by a semicolon, the second with a %s. The two entries
        // lie in different ini files, and the file is what decides the channel.
        WriteIniString("资讯", "公告", "notice\\list.lst;notice\\%s", settings + "InfoTree.ini");
        WriteIniString("资讯", "内参", "secret\\list.lst;secret\\%s", settings + "secrettree.ini");
        // Both channels count as connected, so the choice between 1 and 3 comes from the request
        // and not from a missing connection.
        sender.connected = {1, 3};
        SetProgramRequestSender(&sender);
    }
    // The program holds only a pointer to the sender, which is a member of this fixture, so it is
    // cleared before the fixture goes.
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
    // The key is the pattern %sF10资讯路径 with 上证 filled in, which the builder has to derive from the
    // record's market 0x1101.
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
    // The owner number given to the builder stands at byte 4 of the packet; memcpy reads it
    // without relying on alignment.
    std::memcpy(&owner, packet + 4, 4);
    EXPECT_EQ(owner, 42u);
    // The packet belongs to the caller and goes back through its own release function.
    FreeRequestPacket(packet);
    // No entry was written for this pattern, so no packet is made, and the length is set back from
    // 420 to 0.
    EXPECT_EQ(BuildPaneInfoRequest(&record, 42, "%s分时资讯路径", 0x0502, "infopath.ini", &length), nullptr);
    EXPECT_EQ(length, 0);
    ResetCurrentInfoProvider();
}

// A list answer of the key format whose titles are (date, time, title).
std::vector<uint8_t> ListAnswer(const char* keyFormat, const std::vector<std::tuple<int32_t, int32_t, const char*>>& items)
{
    // Title records follow the fixed header back to back, so two items need the header plus twice
    // the record size.
    std::vector<uint8_t> answer(kInfoAnswerData + items.size() * sizeof(InfoTitleRecord), 0);
    const uint16_t type = 0x0502;
    std::memcpy(answer.data(), &type, 2);
    // This line carries the key format, the one thing besides the records that differs between the
    // two kinds of list, so the readers can tell them apart by it.
    CopyToGbkField(reinterpret_cast<char*>(answer.data() + kInfoAnswerTreeLine), 128,
                   MakeInfoTreeLine(keyFormat, "P", "", "infopath.ini").GetString());
    const auto length = static_cast<int32_t>(items.size() * sizeof(InfoTitleRecord));
    // The length field counts bytes of title data, not records.
    std::memcpy(answer.data() + kInfoAnswerLength, &length, 4);
    for (size_t i = 0; i < items.size(); ++i) {
        InfoTitleRecord record{};
        record.date = std::get<0>(items[i]);
        // The second key holds the time in a minute list; the after-close items leave it 0.
        record.secondKey = std::get<1>(items[i]);
        record.SetTitle(std::get<2>(items[i]));
        std::memcpy(answer.data() + kInfoAnswerData + i * sizeof record, &record, sizeof record);
    }
    return answer;
}

// The program's readers of the chart panes' information lists: the
// after-close list as rows by date, the minute information as date groups of
// timed items; each refuses the other's list and a length past the answer.
TEST_F(InfoViewHooksTest, PaneInformationListsAreReadByTheirKind)
{
    InstallPaneInformationReaders();
    const OutsideDataReaders& readers = GetOutsideDataReaders();
    ASSERT_TRUE(readers.afterCloseRows && readers.minuteInformation);

    const auto afterClose = ListAnswer(kInfoKeyAfterHours, {{20240102, 0, "年报"}, {20240105, 0, "分红"}});
    std::vector<BarInfoRow> rows;
    ASSERT_TRUE(readers.afterCloseRows(afterClose.data(), static_cast<int>(afterClose.size()), &rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].date, 20240105);
    EXPECT_STREQ(rows[1].title.GetString(), "分红");

    const auto minutes = ListAnswer(kInfoKeyIntraday, {{20240105, 93500, "a"}, {20240105, 140000, "b"}});
    std::vector<InfoMineGroup> groups;
    ASSERT_TRUE(readers.minuteInformation(minutes.data(), static_cast<int>(minutes.size()), &groups));
    // Both items carry the date 20240105, so they fall into one group and keep their order.
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].items.size(), 2u);
    EXPECT_EQ(groups[0].items[1].time, 140000);
    EXPECT_STREQ(groups[0].items[1].title.GetString(), "b");

    EXPECT_FALSE(readers.afterCloseRows(minutes.data(), static_cast<int>(minutes.size()), &rows));
    EXPECT_FALSE(readers.minuteInformation(afterClose.data(), static_cast<int>(afterClose.size()), &groups));
    // The header still promises two full records while one byte fewer is said to have arrived, so
    // the reader has to refuse rather than read past the end.
    EXPECT_FALSE(readers.afterCloseRows(afterClose.data(), static_cast<int>(afterClose.size()) - 1, &rows))
        << "a length past the bytes received";
    // An empty set takes the readers out again, so later tests in this process do not find them
    // installed.
    SetOutsideDataReaders({});
}

TEST_F(InfoViewHooksTest, LinkTextOnlyForInformationPages)
{
    // Without a window to show the text in, the call has to report false.
    EXPECT_FALSE(ShowInfoLinkText(nullptr, "http://example.invalid", 1));
}

}  // namespace
