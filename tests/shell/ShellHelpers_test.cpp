// The small shared operations of the main frame: the kit's popup menu, the
// folder chooser and the colour-depth test.

#include <gtest/gtest.h>

#include <optional>

#include "platform/controls/Menu.h"
#include "platform/controls/WinMenu.h"
#include "platform/testing/Dialogs.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

class ShellHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = shell_test::MakeMainFrame();
        ASSERT_NE(m_frame, nullptr);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp. DestroyMainFrame takes the
        // null frame of that case.
        shell_test::DestroyMainFrame(m_frame);
        // Drops a prepared answer that no dialog or menu used up, which would otherwise be given
        // to a later test.
        tidemark::testing::ClearPendingHooks();
    }
    CMainFrame* m_frame = nullptr;
};

TEST_F(ShellHelpersTest, PopupMenuAnswersTheChosenCommandOfTheFirstSubmenu)
{
    CMenu menu;
    // The outer menu is just a holder: its first submenu is the popup to be tracked, and the
    // chosen command comes from there.
    menu.CreateMenu();
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenuA(popup, MF_STRING, 1, "1、默认");
    ::AppendMenuA(popup, MF_STRING, 1000, "管理工作区...");
    ::AppendMenuA(menu.m_hMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "工作区");

    // The prepared pick serves the next popup menu. Picking 0 stands for closing the menu without
    // a choice, which gives the same 0 as a null owner or null menu below.
    tidemark::testing::PickNextPopupMenuItem(1000);
    EXPECT_EQ(TrackOwnerDrawPopupMenu(m_frame, &menu, 10, 10, 0xE81), 1000u);
    tidemark::testing::PickNextPopupMenuItem(0);
    EXPECT_EQ(TrackOwnerDrawPopupMenu(m_frame, &menu, 10, 10, 0xE81), 0u);
    EXPECT_EQ(TrackOwnerDrawPopupMenu(nullptr, &menu, 10, 10, 0xE81), 0u);
    EXPECT_EQ(TrackOwnerDrawPopupMenu(m_frame, nullptr, 10, 10, 0xE81), 0u);
}

TEST_F(ShellHelpersTest, FolderChooserEndsThePathWithASeparatorAndCancelGivesNothing)
{
    std::string title;
    // The chooser's title is captured as well, to show that the caller's text reaches the dialog.
    tidemark::testing::AnswerNextFolderBrowse(std::string("/tmp"), &title);
    EXPECT_STREQ(BrowseForFolderPath("选择下载目录", 0).GetString(), "/tmp\\");
    EXPECT_EQ(title, "选择下载目录");
    // An empty answer means cancel. Since a chosen folder comes back with its separator, an empty
    // path is enough for a caller to recognise the cancel.
    tidemark::testing::AnswerNextFolderBrowse(std::nullopt);
    EXPECT_TRUE(BrowseForFolderPath("选择下载目录", 0).IsEmpty());
}

TEST_F(ShellHelpersTest, TrueColourScreenIsNotLowColour)
{
    EXPECT_FALSE(IsLowColorDisplay(nullptr));
}

}  // namespace
