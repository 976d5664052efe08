// The menus built from the settings files: indicator groups, user items and
// rankings.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "draw/base/PublicData.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "tests/pages/PagesTestSupport.h"
#include "pages/ReportTabMenus.h"

namespace {

// The name is appended directly, so the folder path has to end in a separator. A std::string is
// returned because the joined CString is a temporary.
std::string SettingsFile(const char* name) { return (GetFolderPath(FOLDER_SETTING) + name).GetString(); }

// Looks items up by position, since entries that open a submenu have no command id to find them
// by.
CString Text(CMenu& menu, int position)
{
    CString text;
    menu.GetMenuString(static_cast<UINT>(position), text, MF_BYPOSITION);
    return text;
}

class ReportTabMenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pages_test::EnsureGui();
        ASSERT_TRUE(m_menu.CreatePopupMenu());
    }
    // The settings files lie in a folder shared by the tests. Deleting them here is what lets the
    // test for a missing list find none.
    void TearDown() override
    {
        m_menu.DestroyMenu();
        ::DeleteFileA(SettingsFile("NewTechList.ini").c_str());
        ::DeleteFileA(SettingsFile("STockMenu.ini").c_str());
    }
    CMenu m_menu;
};

TEST_F(ReportTabMenusTest, TechGroupsKeepTheItemsAfterTheLastHeader)
{
    // The first header has doubled brackets, and the menu shows its caption without any. The
    // header handed back through the second argument is the last one, still in its single
    // brackets.
    pages_test::WriteFile(SettingsFile("NewTechList.ini"), "[[趋势]]\nMACD\nDMI\n\n[超买超卖]\nKDJ\nRSI\nWR\n");
    CString header;
    ASSERT_TRUE(AppendTechGroupMenu(m_menu, &header));
    ASSERT_EQ(m_menu.GetMenuItemCount(), 2u);
    EXPECT_STREQ(Text(m_menu, 0).GetString(), "趋势");
    EXPECT_STREQ(Text(m_menu, 1).GetString(), "超买超卖");
    CMenu* last = m_menu.GetSubMenu(1);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->GetMenuItemCount(), 3u);
    // Commands count over the whole file.
    EXPECT_EQ(last->GetMenuItemID(0), kTechGroupFirstCommand + 2);
    // MACD and DMI take the offsets 0 and 1, so KDJ gets 2 and WR, the fifth item, gets 4. Headers
    // and the blank line use up no number.
    EXPECT_EQ(last->GetMenuItemID(2), kTechGroupFirstCommand + 4);
    EXPECT_STREQ(header.GetString(), "[超买超卖]");
}

TEST_F(ReportTabMenusTest, MissingTechListGivesNoMenu)
{
    EXPECT_FALSE(AppendTechGroupMenu(m_menu));
    EXPECT_EQ(m_menu.GetMenuItemCount(), 0u);
}

// k2 has only two pieces and k4 has an empty name, so both are left out. k3 still gets offset 2,
// its place in the file, and not 1, its place in the menu, so a command id leads back to its own
// line.
TEST_F(ReportTabMenusTest, StockMenuItemsNeedThreePiecesAndKeepTheirNumbers)
{
    pages_test::WriteFile(SettingsFile("STockMenu.ini"),
                          "[新增菜单]\nk1=公司网站,url,http://a/\nk2=两段,url\nk3=资金流向,txt,flow.txt\nk4=,url,x\n");
    ASSERT_TRUE(AppendStockMenuItems(m_menu));
    ASSERT_EQ(m_menu.GetMenuItemCount(), 2u);
    EXPECT_STREQ(Text(m_menu, 0).GetString(), "公司网站");
    EXPECT_EQ(m_menu.GetMenuItemID(0), kStockMenuFirstCommand);
    EXPECT_STREQ(Text(m_menu, 1).GetString(), "资金流向");
    EXPECT_EQ(m_menu.GetMenuItemID(1), kStockMenuFirstCommand + 2);
}

// The record starts zeroed and each copy leaves out the last byte, so a name too long for its
// field is cut but still terminated.
RankMenuItem Rank(int id, int a, int b, const char* nameA, const char* nameB)
{
    RankMenuItem item{};
    item.id = id;
    item.commandA = a;
    item.commandB = b;
    std::strncpy(item.nameA, nameA, sizeof(item.nameA) - 1);
    std::strncpy(item.nameB, nameB, sizeof(item.nameB) - 1);
    return item;
}

TEST_F(ReportTabMenusTest, RankingsAreNumberedAndTheCurrentDirectionChecked)
{
    const std::vector<RankMenuItem> items = {Rank(7, 30001, 30002, "涨幅排名", "跌幅排名"), Rank(8, 30003, 0, "量比排名", "")};
    // Item 7 has two commands and item 8 has 0 as its second, which adds no entry: three entries
    // in all. The numbers count entries, not items. Direction 1 of item 7 is its second command,
    // so 30002 carries the check mark.
    EXPECT_EQ(AppendRankItems(m_menu, items, 7, 1), 3);
    EXPECT_STREQ(Text(m_menu, 0).GetString(), "1、涨幅排名");
    EXPECT_STREQ(Text(m_menu, 1).GetString(), "2、跌幅排名");
    EXPECT_STREQ(Text(m_menu, 2).GetString(), "3、量比排名");
    EXPECT_FALSE(m_menu.GetMenuState(30001, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(m_menu.GetMenuState(30002, MF_BYCOMMAND) & MF_CHECKED);
}

TEST_F(ReportTabMenusTest, InsertedRankingsReplaceThePlaceholderAndEndWithASeparator)
{
    m_menu.AppendMenu(MF_STRING, 100, "前");
    m_menu.AppendMenu(MF_STRING, 29400, "无");
    m_menu.AppendMenu(MF_STRING, 101, "后");
    const std::vector<RankMenuItem> items = {Rank(7, 30001, 30002, "涨幅排名", "跌幅排名")};
    int count = 0;
    ASSERT_TRUE(InsertRankItems(&m_menu, 29400, 1, items, 7, 0, &count));
    // The count is that of the whole menu: three items, less the placeholder, plus two rankings
    // and a separator make five. The item after the placeholder moves from position 2 to 4.
    ASSERT_EQ(count, 5);
    EXPECT_EQ(m_menu.GetMenuItemID(1), 30001u);
    EXPECT_EQ(m_menu.GetMenuItemID(2), 30002u);
    EXPECT_TRUE(m_menu.GetMenuState(3, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(m_menu.GetMenuItemID(4), 101u);
    EXPECT_TRUE(m_menu.GetMenuState(30001, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(InsertRankItems(nullptr, 29400, 1, items, 7, 0, &count));
}

TEST_F(ReportTabMenusTest, RankingsAreReadFromTheProfile)
{
    const RankMenuItem stored = Rank(9, 30011, 30012, "换手率排名", "换手率倒排");
    // The record is stored as the bytes of the struct, so a change to the layout of RankMenuItem
    // also changes what stored entries mean.
    ASSERT_TRUE(WriteIniHex("排名菜单项目", "r1", &stored, sizeof(stored), GetProgramProfilePath()));
    const std::vector<RankMenuItem> items = ReadRankMenuItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].commandB, 30012);
    EXPECT_STREQ(items[0].nameA, "换手率排名");
    ::WritePrivateProfileStringA("排名菜单项目", nullptr, nullptr, GetProgramProfilePath());
}

}  // namespace
