// The indicator menus of a page: found by their texts, filled when the popup
// opens (moving-average groups, indicator combinations with the default one
// written first), and their commands sent to the page frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "platform/base/Profile.h"
#include "platform/controls/Menu.h"
#include "tests/support/TempDir.h"
#include "tests/views/ViewsTestSupport.h"
#include "views/PageMenus.h"

using namespace views_test;

namespace {

// Reads by position and not by command id, so that submenu entries, which carry no command id, can
// be read in the same way.
CString Text(CMenu* menu, int position)
{
    CString text;
    menu->GetMenuString(static_cast<UINT>(position), text, MF_BYPOSITION);
    return text;
}

// The popup as a page gets it before filling. Both submenus are attached under their captions,
// because the fill is handed the outer popup alone and has to find them through it.
struct PopupMenus {
    CMenu popup;
    CMenu groups;
    CMenu combos;
    PopupMenus()
    {
        popup.CreatePopupMenu();
        groups.CreatePopupMenu();
        combos.CreatePopupMenu();
        // Gives the fill something to remove: a group menu that still counts two items afterwards
        // was added to and not rebuilt.
        groups.AppendMenu(MF_STRING, 1, "placeholder");
        popup.AppendMenu(MF_STRING, 30219, "返回\tEsc");
        // The blanks around the caption are deliberate. An exact search for the bare words
        // succeeds only if the ends are trimmed first.
        popup.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(groups.m_hMenu), " 均线组切换 ");
        popup.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(combos.m_hMenu), "指标图选择");
    }
};

TEST(PageMenusTest, ItemsAreFoundByTheirTrimmedText)
{
    EnsureGui();
    PopupMenus menus;
    menus.combos.AppendMenu(MF_STRING, 5, "VOL;MACD 组合");
    // The third argument asks for equality instead of containment, the fourth for a search inside
    // the submenus.
    EXPECT_EQ(views::FindMenuItemByText(&menus.popup, "均线组切换", true, false), 1) << "blanks at the ends ignored";
    EXPECT_EQ(views::FindMenuItemByText(&menus.popup, "返回", false, false), 0) << "contained";
    // The whole item text is the word, a tab and Esc, so equality fails where containment
    // succeeded.
    EXPECT_EQ(views::FindMenuItemByText(&menus.popup, "返回", true, false), -1) << "not equal";
    // The result is the position within the submenu that holds the match, here 0, and not 2, the
    // submenu's own position in the popup.
    EXPECT_EQ(views::FindMenuItemByText(&menus.popup, "组合", false, true), 0) << "found inside the submenu";
    EXPECT_EQ(views::FindSubMenuByText(&menus.popup, "指标图选择")->m_hMenu, menus.combos.m_hMenu);
    EXPECT_EQ(views::FindSubMenuByText(&menus.popup, "返回\tEsc"), nullptr) << "an item without submenu";
}

// A pane that keeps the menu commands it gets.
class MenuPane : public CQKDrawObj {
public:
    int OnMenuCommand(UINT id, LPARAM) override
    {
        commands.push_back(id);
        return 1;
    }
    std::vector<UINT> commands;
};

TEST(PageMenusTest, IndicatorMenusAreFilledWhenThePopupOpens)
{
    EnsureGui();
    testing_support::TempDir folder;
    const std::string profile = (folder / "LumoStar.ini").string();
    // Must come before the fill, which writes the default combination to the program profile; this
    // keeps the write inside the temporary folder.
    SetProgramProfilePath(profile.c_str());
    Host host(300, 200);
    CViewCutPage* page = MakePage<CViewCutPage>(host.get());
    MenuPane pane;
    page->AddObject(&pane);
    page->SetCurrentPane(&pane);

    PopupMenus menus;
    page->FillIndicatorMenus(&menus.popup);
    ASSERT_EQ(menus.groups.GetMenuItemCount(), 1u) << "the placeholder made way";
    EXPECT_EQ(Text(&menus.groups, 0), "无均线") << "no group formula in the table";
    EXPECT_EQ(menus.groups.GetMenuItemID(0), static_cast<UINT>(views::kNoMaGroup));
    // This submenu started empty, so both items come from the fill.
    ASSERT_EQ(menus.combos.GetMenuItemCount(), 2u) << "a separator and the default combination";
    EXPECT_EQ(Text(&menus.combos, 1), "缺省");
    EXPECT_EQ(menus.combos.GetMenuItemID(1), static_cast<UINT>(views::kFavoriteFirst));
    char value[64] = {};
    // The fallback is an empty string, so a key that was not written fails the comparison below.
    GetPrivateProfileStringA("我的收藏夹", "缺省", "", value, sizeof(value), profile.c_str());
    EXPECT_STREQ(value, "VOL;MACD") << "the default is written to the profile";

    page->SendMessage(WM_COMMAND, 28420, 0);
    page->SendMessage(WM_COMMAND, 30253, 0);
    EXPECT_EQ(pane.commands, (std::vector<UINT>{28420, 30253})) << "chart commands go to the current pane";
    // The pane is declared after the host and is destroyed before it, so the page has to drop both
    // of its pointers to the pane here.
    page->RemoveAllObjects();
    page->SetCurrentPane(nullptr);
    SetProgramProfilePath("");
}

}  // namespace
