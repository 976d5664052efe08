// The menu wrapper and the notification-area icon.

#include "controls/PymMenu.h"

#include <gtest/gtest.h>

#include "tests/platform/controls/ControlsTestSupport.h"
#include "controls/PymSystemTray.h"

namespace {

using namespace controls_test;

class PymMenuTest : public ControlsTest {};

TEST_F(PymMenuTest, AppendAndInsertPassMinusOneAsZero)
{
    CPymMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // Cast to UINT, -1 is 0xFFFFFFFF; the wrapper stores the id 0 in its place, for appended and
    // for inserted items alike.
    ASSERT_TRUE(menu.AppendMenu(MF_STRING, static_cast<UINT>(-1), "标题"));
    ASSERT_TRUE(menu.AppendMenu(MF_STRING, 77u, CString("七七")));
    ASSERT_TRUE(menu.InsertMenu(0, MF_BYPOSITION | MF_STRING, static_cast<UINT>(-1), "首"));
    EXPECT_EQ(menu.GetMenuItemCount(), 3);
    // The insert at position 0 pushed the others down, so the order is now 首, 标题, 七七 with the ids
    // 0, 0 and 77.
    EXPECT_EQ(menu.GetMenuItemID(0), 0u);
    EXPECT_EQ(menu.GetMenuItemID(1), 0u);
    EXPECT_EQ(menu.GetMenuItemID(2), 77u);
    char text[32] = {};
    EXPECT_GT(menu.GetMenuString(77, text, sizeof text, MF_BYCOMMAND), 0);
    EXPECT_STREQ(text, "七七");
}

TEST_F(PymMenuTest, ModifyMenuReplacesTheTextAndKeepsTheId)
{
    CPymMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 10u, "a");
    menu.AppendMenu(MF_STRING, 11u, "b");
    ASSERT_TRUE(menu.ModifyMenu(11, "新"));
    EXPECT_EQ(menu.GetMenuItemID(1), 11u);
    CString text;
    // Qualified with CMenu to reach the base class's overload that fills a CString.
    menu.CMenu::GetMenuString(11, text, MF_BYCOMMAND);
    EXPECT_STREQ(text.GetString(), "新");
    EXPECT_FALSE(menu.ModifyMenu(99, "none"));
    EXPECT_TRUE(menu.SetItemTexts(0, "x", "y", "z"));
    menu.CMenu::GetMenuString(10, text, MF_BYCOMMAND);
    EXPECT_STREQ(text.GetString(), "a") << "SetItemTexts changes nothing";
}

TEST_F(PymMenuTest, TrackedWithReturnCommandGivesTheChoiceAndSendsNoCommand)
{
    CRecorderWnd owner;
    ASSERT_TRUE(owner.CreateFrame());
    int commands = 0;
    owner.onMessage = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        commands += message == WM_COMMAND;
        return std::nullopt;
    };
    CPymMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 31u, "one");
    menu.AppendMenu(MF_STRING, 32u, "two");
    // The choice is arranged beforehand because TrackPopupMenu does not return until the menu is
    // closed.
    tidemark::testing::PickNextPopupMenuItem(32);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, 10, 10, &owner), 32);
    DrainQueue();
    EXPECT_EQ(commands, 0);

    tidemark::testing::PickNextPopupMenuItem(31);
    // Without TPM_RETURNCMD the result only says whether the menu worked; the choice travels as
    // WM_COMMAND through the queue, which must be drained before commands is read.
    EXPECT_TRUE(menu.TrackPopupMenu(TPM_RIGHTBUTTON, 10, 10, &owner));
    DrainQueue();
    EXPECT_EQ(commands, 1) << "without TPM_RETURNCMD the choice is sent";
    owner.DestroyWindow();
}

TEST_F(PymMenuTest, LoadMenuFromResourcesAndMissingOne)
{
    CPymMenu menu;
    EXPECT_TRUE(menu.LoadMenu(130u));
    EXPECT_NE(menu.GetSubMenu(0), nullptr);
    CPymMenu missing;
    // A failed load leaves the handle null, so the object owns no menu.
    EXPECT_FALSE(missing.LoadMenu(1u));
    EXPECT_EQ(missing.m_hMenu, nullptr);
}

TEST_F(PymMenuTest, TrayClickRestoresTheMinimisedMainWindow)
{
    CRecorderWnd main;
    ASSERT_TRUE(main.CreateFrame());
    CPymSystemTray tray;
    tray.SetMainWindow(&main);
    EXPECT_FALSE(tray.SetIcon(nullptr)) << "not shown: nothing to change";
    ASSERT_TRUE(tray.AddIcon(nullptr, "行情", 5));
    EXPECT_TRUE(tray.IsShown());
    EXPECT_TRUE(tray.SetIcon(nullptr));

    main.ShowWindow(SW_MINIMIZE);
    DrainQueue();
    ASSERT_TRUE(main.IsIconic());
    // The message number is read from the tray's own icon data. In each call below wParam is the
    // icon's id and lParam the mouse message: id 5 returns 1 even when nothing is done, id 6
    // returns 0.
    const UINT callback = tray.GetIconData().uCallbackMessage;
    EXPECT_EQ(tray.SendMessage(callback, 5, WM_LBUTTONUP), 1) << "a left release is ours but does nothing";
    EXPECT_TRUE(main.IsIconic());
    EXPECT_EQ(tray.SendMessage(callback, 6, WM_RBUTTONUP), 0) << "another icon";
    EXPECT_TRUE(main.IsIconic());
    EXPECT_EQ(tray.SendMessage(callback, 5, WM_RBUTTONUP), 1);
    DrainQueue();
    EXPECT_FALSE(main.IsIconic());
    EXPECT_TRUE(main.IsWindowVisible());

    // Hidden is a different state from minimised; the double click has to bring the window back
    // from this one as well.
    main.ShowWindow(SW_HIDE);
    tray.SendMessage(callback, 5, WM_LBUTTONDBLCLK);
    DrainQueue();
    EXPECT_TRUE(main.IsWindowVisible()) << "a hidden window comes back too";
    // The icon goes before the window it restores, since the tray was given a pointer to main.
    EXPECT_TRUE(tray.RemoveIcon());
    main.DestroyWindow();
}

}  // namespace
