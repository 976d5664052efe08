/*
 * Shows a popup menu with one owner-drawn and one plain item and checks that the owner window,
 * which handles neither WM_MEASUREITEM nor WM_DRAWITEM itself, passes both on to the CMenu object.
 * CDrawnMenu records the calls it receives for the test to compare.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/controls/Menu.h"
#include "platform/testing/Dialogs.h"
#include "tests/platform/window/WindowTestSupport.h"

using namespace window_test;

namespace {

// A menu that measures and draws its owner-drawn items itself.
class CDrawnMenu : public CMenu {
public:
    std::vector<UINT> measured;
    std::vector<UINT> drawn;
    std::vector<ULONG_PTR> drawnData;

    void MeasureItem(LPMEASUREITEMSTRUCT item) override
    {
        measured.push_back(item->itemID);
        item->itemWidth = 120;
        item->itemHeight = 24;
    }
    void DrawItem(LPDRAWITEMSTRUCT item) override
    {
        drawn.push_back(item->itemID);
        drawnData.push_back(item->itemData);
    }
};

TEST(MenuOwnerDrawTest, OwnerLeavesOwnerDrawnItemsToTheMenuObject)
{
    EnsureGui();
    CFnWnd owner;  // no WM_MEASUREITEM / WM_DRAWITEM handling of its own
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "菜单", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
    owner.ShowWindow(SW_SHOWNA);

    CDrawnMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // For an owner-drawn item the last argument is not text but a value handed back as itemData
    // when the item is drawn.
    ASSERT_TRUE(menu.AppendMenu(MF_OWNERDRAW, 501, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(0x5151))));
    ASSERT_TRUE(menu.AppendMenu(MF_STRING, 502, "普通项"));

    // Registered before TrackPopupMenu, since the popup exists only during that call. UpdateWindow
    // makes it paint at once, so DrawItem runs before the menu closes.
    tidemark::testing::OnNextPopupMenu([](HMENU, HWND popup) -> UINT {
        ::UpdateWindow(popup);
        return 0;
    });
    menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner);

    EXPECT_EQ(menu.measured, std::vector<UINT>{501}) << "only the owner-drawn item is measured by the menu";
    ASSERT_FALSE(menu.drawn.empty()) << "the owner's default WM_DRAWITEM reached CMenu::DrawItem";
    EXPECT_EQ(menu.drawn.front(), 501u);
    EXPECT_EQ(menu.drawnData.front(), 0x5151u) << "the item data travels with it";
    owner.DestroyWindow();
}

}  // namespace
