/*
 * Checks how block catalogues become menu popups and how command ids map back to block names. A
 * Catalogue object writes the ini file for the length of a test, a CMenuCmdUI plays the part of
 * the update pass that runs when a popup opens, and the update handler swaps the placeholder entry
 * for one popup per category. Ids run on from one category to the next, so a lookup must count
 * blocks in the same order as the menu does.
 */
#include "frames/BlockCatalogueMenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "platform/controls/Menu.h"
#include "platform/window/CmdTarget.h"
#include "tests/frames/FramesTestSupport.h"
#include "controls/PymMenu.h"

using namespace frames_test;

namespace {

// A catalogue of the block folder, removed again at the end.
class Catalogue {
public:
    Catalogue(const char* name, const std::string& text) : m_path(GetFolderPath(FOLDER_MARKET_BLOCK) + name)
    {
        std::filesystem::create_directories(std::filesystem::path(Native()).parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the call with four nulls drops the cached profile. Without that flush the menu code
        // could read an older catalogue.
        std::ofstream(Native(), std::ios::binary | std::ios::trunc) << text;
        ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, m_path);
    }
    ~Catalogue()
    {
        // The cache is flushed after the removal too, or the next test could still see these
        // categories.
        std::filesystem::remove(Native());
        ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, m_path);
    }
    std::string Native() const { return ToNativePath(m_path.GetString()); }

private:
    CString m_path;
};

// The own blocks take no id; A has three blocks, B two, C none.
const char* const kCatalogue = "[自定义板块]\n我的=1\n[甲类]\nA1=1\nA2=1\nA3=1\n[乙类]\nB1=1\nB2=1\n[丙类]\n";

struct Item {
    std::string text;
    UINT id;
    bool popup;
    bool greyed;
};

std::vector<Item> Items(CMenu& menu)
{
    std::vector<Item> items;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
        CString text;
        menu.GetMenuString(i, text, MF_BYPOSITION);
        // For a popup the state also holds its item count in the high byte, so the flag is masked
        // out rather than compared.
        const UINT state = menu.GetMenuState(i, MF_BYPOSITION);
        items.push_back({text.GetString(), menu.GetMenuItemID(static_cast<int>(i)), menu.GetSubMenu(static_cast<int>(i)) != nullptr,
                         (state & MF_GRAYED) != 0});
    }
    return items;
}

std::vector<UINT> Ids(CMenu* popup)
{
    std::vector<UINT> ids;
    // A null popup gives an empty list, so a missing submenu shows up as a failed comparison and
    // not as a crash.
    for (UINT i = 0; popup && i < popup->GetMenuItemCount(); ++i)
        ids.push_back(popup->GetMenuItemID(static_cast<int>(i)));
    return ids;
}

class CMenuCmdUI : public CCmdUI {
public:
    // Build this after the menu has its entries: the count is taken here, and index 0 stands for
    // the placeholder as the first one.
    CMenuCmdUI(CMenu* menu, UINT id)
    {
        m_pMenu = menu;
        m_nID = id;
        m_nIndex = 0;
        m_nIndexMax = menu->GetMenuItemCount();
    }
};

TEST(BlockCatalogueMenu, TheSystemBlocksFollowASeparatorAndThePlaceholderGoes)
{
    EnsureGui();
    Catalogue def("block.def", kCatalogue);
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, SYSTEM_BLOCK_PLACEHOLDER, "系统板块");
    // The placeholder as the head of a popup of the menu opening above it:
    // nothing happens until its own popup opens.
    CMenu parent;
    parent.CreatePopupMenu();
    CMenuCmdUI head(&parent, SYSTEM_BLOCK_PLACEHOLDER);
    // A set m_pSubMenu marks the entry as the head of a popup, and the handler must then leave
    // both menus alone.
    head.m_pSubMenu = &menu;
    FillSystemBlockMenu(&head);
    EXPECT_EQ(parent.GetMenuItemCount(), 0u);
    EXPECT_EQ(Ids(&menu), std::vector<UINT>{SYSTEM_BLOCK_PLACEHOLDER});

    CMenuCmdUI ui(&menu, SYSTEM_BLOCK_PLACEHOLDER);
    FillSystemBlockMenu(&ui);
    const std::vector<Item> items = Items(menu);
    // A separator and three categories. The own blocks get no popup and use up no id, so A1 to A3
    // take 27497 to 27499 and B1 goes on at 27500.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].id, 0u) << "a separator first";
    EXPECT_EQ(items[1].text, "甲类");
    EXPECT_EQ(items[2].text, "乙类");
    EXPECT_TRUE(items[3].greyed) << "a category without blocks";
    EXPECT_EQ(Ids(menu.GetSubMenu(1)), (std::vector<UINT>{27497, 27498, 27499}));
    EXPECT_EQ(Ids(menu.GetSubMenu(2)), (std::vector<UINT>{27500, 27501}));
    // The handler has to report the new count, since the update pass uses it as its end.
    EXPECT_EQ(ui.m_nIndexMax, 4u);
}

TEST(BlockCatalogueMenu, TheFurtherCataloguesStartAtTheirOwnFirstId)
{
    EnsureGui();
    Catalogue second("block.2", kCatalogue);
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 41224, "板块二");
    CMenuCmdUI ui(&menu, 41224);
    OnUpdateBlockFileMenu(&ui);
    ASSERT_EQ(menu.GetMenuItemCount(), 3u) << "no separator, the placeholder gone";
    EXPECT_EQ(Ids(menu.GetSubMenu(0)), (std::vector<UINT>{41237, 41238, 41239}));
    EXPECT_EQ(Ids(menu.GetSubMenu(1)), (std::vector<UINT>{41240, 41241}));

    // Without blocks the placeholder stays; so it does in the program's own menu.
    CMenu empty;
    empty.CreatePopupMenu();
    empty.AppendMenu(MF_STRING, 41225, "板块三");
    // No catalogue was written for 41225, so there is nothing to put in its place.
    CMenuCmdUI none(&empty, 41225);
    OnUpdateBlockFileMenu(&none);
    EXPECT_EQ(Ids(&empty), std::vector<UINT>{41225});

    CPymMenu own;
    own.CreatePopupMenu();
    own.AppendMenu(MF_STRING, 41224, "板块二");
    CMenuCmdUI ownUi(&own, 41224);
    OnUpdateBlockFileMenu(&ownUi);
    const std::vector<Item> items = Items(own);
    // The placeholder and the dialog command come ahead of the categories, which start at index 4
    // and fill the seven places.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0].id, 41224u) << "the placeholder stays";
    EXPECT_EQ(items[2].id, SYSTEM_BLOCKS_DIALOG_COMMAND);
    EXPECT_EQ(items[2].text, "系统板块...");
    EXPECT_EQ(items[4].text, "甲类");
}

TEST(BlockCatalogueMenu, TheTwentyFirstBlockStartsANewColumn)
{
    EnsureGui();
    std::string text = "[大类]\n";
    for (int i = 1; i <= 22; ++i)
        text += "块" + std::to_string(i) + "=1\n";
    Catalogue def("block.def", text);
    CMenu menu;
    menu.CreatePopupMenu();
    AppendSystemBlockPopups(&menu, SYSTEM_BLOCK_ANCHOR, FALSE, "block.def");
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_TRUE(popup);
    ASSERT_EQ(popup->GetMenuItemCount(), 22u);
    EXPECT_EQ(popup->GetMenuItemID(0), SYSTEM_BLOCK_ANCHOR) << "without the alternate flag from 26265";
    EXPECT_FALSE(popup->GetMenuState(19, MF_BYPOSITION) & MF_MENUBARBREAK);
    // Index 20 is the twenty-first block; its neighbours on both sides carry no break.
    EXPECT_TRUE(popup->GetMenuState(20, MF_BYPOSITION) & MF_MENUBARBREAK);
    EXPECT_FALSE(popup->GetMenuState(21, MF_BYPOSITION) & MF_MENUBARBREAK);
}

TEST(BlockCatalogueMenu, AnIdNamesTheBlockOfTheSameNumbering)
{
    EnsureGui();
    Catalogue def("block.def", kCatalogue);
    // Counting from 26265, A takes three ids and B two, so 26269 is B2. The ids just outside the
    // range, 26264 and 26270, give an empty name.
    const std::vector<std::pair<UINT, std::string>> cases{
        {26265, "A1"}, {26267, "A3"}, {26268, "B1"}, {26269, "B2"}, {26270, ""}, {26264, ""}};
    for (const auto& [id, name] : cases)
        EXPECT_EQ(std::string(FindSystemBlockOfCommand(id).GetString()), name) << id;
}

}  // namespace
