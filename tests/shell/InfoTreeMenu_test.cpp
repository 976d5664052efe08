// Menu entries from "InfoTree.ini": the information popup and the main-menu
// additions, with their popup paths, separators and id numbering.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frames/InfoTreeCommands.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/Menu.h"
#include "platform/controls/WinMenu.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "platform/window/CmdTarget.h"
#include "tests/support/Pictures.h"
#include "tests/shell/MenuDump.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/InfoTreeMenu.h"

namespace {

// "text#id" per entry, "-" per separator, "text[...]" per popup.
std::string Dump(HMENU menu) { return shell_test::DumpMenu(menu, {.submenus = true}); }

class InfoTreeMenuTest : public ::testing::Test {
protected:
    void SetUp() override { shell_test::App(); }
    void TearDown() override { ::DeleteFileA(InfoTreeMenuPath().GetString()); }
    static void WriteInfoTree(const std::string& text) { shell_test::WriteFile(InfoTreeMenuPath().GetString(), text); }
};

const char* const kInfoTree =
    "[_系统信息_版本]\r\nv=1\r\n"
    "[A-B-C]\r\nx=1\r\n菜单分割条=\r\ny=1\r\n"
    "[$$$$$$隐藏]\r\nh=1\r\n"
    "[空]\r\n"
    "[A-D]\r\nz=1\r\n"
    "[添加主菜单-工具-更多]\r\na=1\r\nb=1\r\n"
    "[公告]\r\nn=1\r\n"
    "[添加资料子菜单]\r\nw=1\r\n"
    "[添加主菜单]\r\nc=1\r\n";

HMENU InfoPopup()
{
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenuA(popup, MF_STRING, 100, "公告");
    ::AppendMenuA(popup, MF_STRING, ID_INFO_MENU_PLACEHOLDER, "服务端没有定制项目");
    return popup;
}

TEST_F(InfoTreeMenuTest, InformationPopupGetsEachSectionsBranchNumberedInFileOrder)
{
    WriteInfoTree(kInfoTree);
    HMENU popup = InfoPopup();
    UINT position = 1;
    const int count = FillInfoTreePopup(popup, position);
    // Ids are the tree items' commands (keys with a value, over every
    // section); a plain entry of a path's text gets a popup of its own at
    // the update position, new paths go to the end; system, hidden, empty
    // and addition sections are left out of this popup.
    EXPECT_EQ(Dump(popup), "公告#100,-,公告[n#28521],A[B[C[x#28515,-,y#28516]],D[z#28518]],w#28522");
    EXPECT_EQ(count, 5);
    EXPECT_EQ(position, 3u);

    // A second opening from the same place gives the same entries, not twice.
    UINT again = 1;
    FillInfoTreePopup(popup, again);
    EXPECT_EQ(Dump(popup), "公告#100,-,公告[n#28521],A[B[C[x#28515,-,y#28516]],D[z#28518]],w#28522");
    ::DestroyMenu(popup);
}

TEST_F(InfoTreeMenuTest, MainMenuAdditionsGoBelowThePopupOfTheirPlaceholder)
{
    WriteInfoTree(kInfoTree);
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenuA(popup, MF_STRING, 1, "打开");
    ::AppendMenuA(popup, MF_STRING, ID_MAIN_ADDITIONS_PLACEHOLDER, "无定义");
    ::AppendMenuA(popup, MF_STRING, 2, "退出");
    UINT position = 1;
    FillMainMenuAdditions(popup, position);
    EXPECT_EQ(Dump(popup), "打开#1,退出#2,-,工具[更多[a#28519,b#28520]],c#28523");
    EXPECT_EQ(position, 1u);
    ::DestroyMenu(popup);
}

// Every entry's command (text, id) in the menu and its branches.
void CollectEntries(HMENU menu, std::vector<std::pair<std::string, UINT>>& out)
{
    for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
        char text[256] = {};
        ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        if (HMENU sub = ::GetSubMenu(menu, i))
            CollectEntries(sub, out);
        else if (!(::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR))
            out.emplace_back(text, ::GetMenuItemID(menu, i));
    }
}

TEST_F(InfoTreeMenuTest, EveryEntrysCommandOpensThatEntryInThePageFrame)
{
    // Enough items to run past the reserved ids and the end of the range,
    // with keys without a value, a separator with one and hidden sections
    // in between: each changes the numbering if the two sides disagree.
    std::string text = "[_系统信息_版本]\r\nv=1\r\n[$$$$$$隐藏]\r\nh=1\r\n[资讯-甲]\r\n";
    for (int i = 0; i < 90; ++i)
        text += "a" + std::to_string(i) + (i % 7 == 3 ? "=\r\n" : "=link\r\n");
    text += "菜单分割条=x\r\n[添加主菜单-工具]\r\nm1=link\r\nm2=\r\n[资讯-乙]\r\n";
    for (int i = 0; i < 90; ++i)
        text += "b" + std::to_string(i) + "=link\r\n";
    WriteInfoTree(text);

    HMENU info = InfoPopup();
    UINT position = 1;
    FillInfoTreePopup(info, position);
    HMENU main = ::CreatePopupMenu();
    ::AppendMenuA(main, MF_STRING, ID_MAIN_ADDITIONS_PLACEHOLDER, "无定义");
    UINT at = 0;
    FillMainMenuAdditions(main, at);
    std::vector<std::pair<std::string, UINT>> entries;
    CollectEntries(info, entries);
    CollectEntries(main, entries);
    ::DestroyMenu(info);
    ::DestroyMenu(main);

    int commands = 0;
    int greyed = 0;
    for (const auto& [entry, id] : entries) {
        if (entry == "公告")
            continue;
        if (id == 0) {
            // No value, or past the range's end: nothing the frame could open.
            ++greyed;
            continue;
        }
        ++commands;
        EXPECT_TRUE(id < INFO_TREE_RESERVED_FIRST || id > INFO_TREE_RESERVED_LAST) << entry << " " << id;
        CString key;
        CString section;
        const CString link = LookupTreeItem("InfoTree.ini", InfoTreeItemOfCommand(id), &key, &section);
        EXPECT_STREQ(key.GetString(), entry.c_str()) << id;
        EXPECT_FALSE(link.IsEmpty()) << entry;
    }
    // 171 keys have a value; 165 commands fit between 28514 and 28690
    // besides the reserved twelve, three of them items the menus do not show
    // (v, h and the separator's value). Greyed: 13 + 1 keys without a value
    // and the six items past the range.
    EXPECT_EQ(commands, 165 - 3);
    EXPECT_EQ(greyed, 13 + 1 + 6);
}

TEST_F(InfoTreeMenuTest, WithoutTheFileOnlyTheInformationPlaceholderGoes)
{
    HMENU info = InfoPopup();
    UINT position = 1;
    EXPECT_EQ(FillInfoTreePopup(info, position), 1);
    EXPECT_EQ(Dump(info), "公告#100");

    HMENU additions = ::CreatePopupMenu();
    ::AppendMenuA(additions, MF_STRING, ID_MAIN_ADDITIONS_PLACEHOLDER, "无定义");
    UINT at = 0;
    FillMainMenuAdditions(additions, at);
    EXPECT_EQ(Dump(additions), "无定义#28573");
    ::DestroyMenu(info);
    ::DestroyMenu(additions);
}

TEST_F(InfoTreeMenuTest, CommandUpdateKeepsPositionAndCountInStep)
{
    WriteInfoTree("[资讯]\r\nx=1\r\ny=1\r\n");
    CMenu menu;
    menu.Attach(InfoPopup());
    CCmdUI update;
    update.m_nID = ID_INFO_MENU_PLACEHOLDER;
    update.m_pMenu = &menu;
    update.m_nIndex = 1;
    update.m_nIndexMax = 2;
    UpdateInfoTreeMenu(&update);
    EXPECT_EQ(Dump(menu.GetSafeHmenu()), "公告#100,-,资讯[x#28514,y#28515]");
    EXPECT_EQ(update.m_nIndex, 2u);
    EXPECT_EQ(update.m_nIndexMax, 3u);
}

TEST_F(InfoTreeMenuTest, TheFramesInformationPopupOpensWithTheFilesEntries)
{
    WriteInfoTree("[公司公告-沪市]\r\n上证公告=1\r\n菜单分割条=\r\n交易提示=1\r\n[财经新闻]\r\n要闻=1\r\n");
    CMainFrame* frame = shell_test::MakeMainFrame();
    ASSERT_NE(frame, nullptr);
    HMENU info = ::GetSubMenu(::GetMenu(frame->m_hWnd), 2);
    ASSERT_NE(info, nullptr);
    tidemark::testing::PixelGrid picture;
    std::string shown;
    bool branchGreyed = true;
    tidemark::testing::OnNextPopupMenu([&](HMENU menu, HWND popup) {
        shown = Dump(menu);
        branchGreyed = (::GetMenuState(menu, 8, MF_BYPOSITION) & MF_GRAYED) != 0;
        picture = tidemark::testing::GrabWindow(popup);
        tidemark::testing::SaveWindowPng(popup, testing_support::PicturePath("info-menu.png"));
        return 0u;
    });
    ::TrackPopupMenu(info, TPM_RETURNCMD, 40, 40, 0, frame->m_hWnd, nullptr);
    shell_test::DestroyMainFrame(frame);
    EXPECT_EQ(shown, "资料浏览#28491,信息树浏览#28496,资讯检索(&F)#28509,数据搜索(&D)#30264,个股研究报告(&R)#28695,资讯收藏夹(&S)#28510,资讯录入#28694,-,"
                     "公司公告[沪市[上证公告#28514,-,交易提示#28515]],财经新闻[要闻#28516]");
    // The update's own arranging must not grey the branch it stopped at.
    EXPECT_FALSE(branchGreyed);
    // Seven rows: the four entries, the separator and the two branches, in
    // text on the menu's paper.
    ASSERT_GT(picture.height, 6 * 16);
    EXPECT_GT(picture.Count(::GetSysColor(COLOR_MENUTEXT)), 50);
}

}  // namespace
