/*
 * Shows a CExtPopupMenuWnd over a menu built by hand and checks what it reports, sends and draws.
 * The fixture makes a receiver window, a popup with three different items and a bar around it;
 * each test loads the kit popup from the bar, arms a pick or a callback for the next popup and
 * only then tracks it. Commands and draw requests end up in the receiver's lists, and the menu
 * object keeps a list of its own, so the tests can see how far a draw request went.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/WinMenu.h"
#include "platform/testing/Dialogs.h"
#include "tests/platform/frame/FrameTestSupport.h"

using namespace frame_test;

namespace {

constexpr UINT kOwnerDrawn = 601;
constexpr UINT kRadio = 602;
constexpr UINT kDefault = 603;
constexpr ULONG_PTR kItemData = 0x5151;

// The window commands are meant for: it records the commands and the
// owner-drawn items it was asked to measure and draw, and leaves them to
// the default handling (the menu object) afterwards.
class CReceiverWnd : public CWnd {
public:
    std::vector<UINT> commands;
    std::vector<ULONG_PTR> drawnData;

    BOOL Make() { return CreateEx(0, nullptr, "receiver", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The low word of WM_COMMAND's wParam is the command id; the high word says what kind of
        // source it came from.
        if (message == WM_COMMAND)
            commands.push_back(LOWORD(wParam));
        if (message == WM_DRAWITEM)
            drawnData.push_back(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->itemData);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A menu object that draws its owner-drawn items itself.
class CDrawnMenu : public CMenu {
public:
    std::vector<ULONG_PTR> drawnData;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override
    {
        item->itemWidth = 80;
        item->itemHeight = 20;
    }
    void DrawItem(LPDRAWITEMSTRUCT item) override { drawnData.push_back(item->itemData); }
};

// A menu bar whose one popup holds an owner-drawn item with data, a checked
// radio item and the default item.
void BuildContextMenu(CDrawnMenu& popup, CMenu& bar)
{
    ASSERT_TRUE(popup.CreatePopupMenu());
    // With MF_OWNERDRAW the last argument is not a text but the value handed back as itemData.
    popup.AppendMenu(MF_OWNERDRAW, kOwnerDrawn, reinterpret_cast<LPCSTR>(kItemData));
    popup.AppendMenu(MF_STRING, kRadio, "日线");
    popup.AppendMenu(MF_STRING, kDefault, "打开");
    // First, last and checked item are the same, which makes a radio group of one. The call sets
    // both the radio type and the checked state, and ReadItems looks for both.
    popup.CheckMenuRadioItem(kRadio, kRadio, kRadio, MF_BYCOMMAND);
    popup.SetDefaultItem(kDefault);
    ASSERT_TRUE(bar.CreateMenu());
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.m_hMenu), "右键");
}

class KitPopupMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        ASSERT_TRUE(receiver.Make());
        BuildContextMenu(popup, bar);
    }
    void TearDown() override
    {
        // A pick or callback left over by a test that stopped early must not act on the next
        // test's popup.
        tidemark::testing::ClearPendingHooks();
        bar.RemoveMenu(0, MF_BYPOSITION);  // the popup object destroys its own menu
        receiver.DestroyWindow();
        PumpPending();
    }
    CReceiverWnd receiver;
    CDrawnMenu popup;
    CMenu bar;
};

struct FlagsCase {
    const char* name;
    UINT flags;
    bool sent;  // WM_COMMAND to the receiver; otherwise only answered
};

class KitPopupFlagsTest : public KitPopupMenuTest, public ::testing::WithParamInterface<FlagsCase> {};

TEST_P(KitPopupFlagsTest, TheChoiceIsSentOrAnsweredAsTheFlagsSay)
{
    CExtPopupMenuWnd kit;
    ASSERT_TRUE(kit.UpdateFromMenu(receiver.m_hWnd, &bar, true));
    // Armed before the call, because the choice has already been made when TrackPopupMenu returns.
    tidemark::testing::PickNextPopupMenuItem(kRadio);
    UINT chosen = 0;
    EXPECT_TRUE(kit.TrackPopupMenu(GetParam().flags, 10, 10, nullptr, &chosen));
    EXPECT_EQ(chosen, kRadio) << "the caller always learns the choice";
    // A posted command would arrive only now, so pumping comes before either check; an empty list
    // then means that nothing was sent.
    PumpPending();
    if (GetParam().sent)
        EXPECT_EQ(receiver.commands, std::vector<UINT>{kRadio}) << "the receiver gets WM_COMMAND";
    else
        EXPECT_TRUE(receiver.commands.empty()) << "answered only: the caller acts on it";
}

INSTANTIATE_TEST_SUITE_P(Flags, KitPopupFlagsTest,
                         ::testing::Values(FlagsCase{"SendToOwner0x801", 0x801, true},
                                           FlagsCase{"Answer0xE81", 0xE81, false},
                                           FlagsCase{"Answer0xE86", 0xE86, false}),
                         [](const ::testing::TestParamInfo<FlagsCase>& info) { return std::string(info.param.name); });

TEST_F(KitPopupMenuTest, NothingChosenSendsNothing)
{
    CExtPopupMenuWnd kit;
    ASSERT_TRUE(kit.UpdateFromMenu(receiver.m_hWnd, &bar, true));
    tidemark::testing::PickNextPopupMenuItem(0);
    // Starts at a value no item has, so the 0 below shows that the call wrote it.
    UINT chosen = 99;
    EXPECT_FALSE(kit.TrackPopupMenu(0x801, 10, 10, nullptr, &chosen));
    EXPECT_EQ(chosen, 0u);
    PumpPending();
    EXPECT_TRUE(receiver.commands.empty());
}

// What the shown popup's items carry, read while it is open.
struct ItemsSeen {
    UINT ownerDrawType = 0;
    ULONG_PTR ownerDrawData = 0;
    UINT radioType = 0;
    UINT radioState = 0;
    UINT defaultState = 0;
};

// Looks the items up by id, not by position. An item that is not found leaves its zeros in place,
// and ExpectItemsSurvive then fails on them.
ItemsSeen ReadItems(HMENU menu)
{
    ItemsSeen seen;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    // No text is asked for, so the structure needs no string buffer and can be reused for all
    // three items.
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_DATA;
    if (::GetMenuItemInfoA(menu, kOwnerDrawn, FALSE, &info)) {
        seen.ownerDrawType = info.fType;
        seen.ownerDrawData = info.dwItemData;
    }
    if (::GetMenuItemInfoA(menu, kRadio, FALSE, &info)) {
        seen.radioType = info.fType;
        seen.radioState = info.fState;
    }
    if (::GetMenuItemInfoA(menu, kDefault, FALSE, &info))
        seen.defaultState = info.fState;
    return seen;
}

void ExpectItemsSurvive(const ItemsSeen& seen)
{
    EXPECT_TRUE(seen.ownerDrawType & MFT_OWNERDRAW) << "the owner-drawn item stays owner-drawn";
    EXPECT_EQ(seen.ownerDrawData, kItemData) << "with its item data";
    EXPECT_TRUE(seen.radioType & MFT_RADIOCHECK) << "the radio mark stays a radio mark";
    EXPECT_TRUE(seen.radioState & MFS_CHECKED);
    EXPECT_TRUE(seen.defaultState & MFS_DEFAULT) << "the default item stays the default";
}

TEST_F(KitPopupMenuTest, AMenuShownAsBuiltKeepsWhatItsItemsCarry)
{
    CExtPopupMenuWnd kit;
    ASSERT_TRUE(kit.UpdateFromMenu(receiver.m_hWnd, &bar, true));
    ItemsSeen seen;
    // Runs while the popup is open. UpdateWindow makes it paint before the callback returns, so
    // the draw request is in the lists by the time they are checked, and returning 0 picks
    // nothing.
    tidemark::testing::OnNextPopupMenu([&](HMENU shown, HWND window) {
        seen = ReadItems(shown);
        ::UpdateWindow(window);
        return 0u;
    });
    kit.TrackPopupMenu(0xE81, 10, 10);
    ExpectItemsSurvive(seen);
    EXPECT_EQ(receiver.drawnData, std::vector<ULONG_PTR>{kItemData}) << "the receiver was asked to draw the item";
    EXPECT_EQ(popup.drawnData, std::vector<ULONG_PTR>{kItemData}) << "and handed it on to the menu object";
}

TEST_F(KitPopupMenuTest, ItemsAppendedToAnEmptyPopupAreFullCopies)
{
    CExtPopupMenuWnd kit;
    // Making the popup first gives the kit an empty menu of its own, which UpdateFromMenu then
    // fills with copies of the source's items.
    ASSERT_TRUE(kit.CreatePopupMenu(receiver.m_hWnd));
    ASSERT_TRUE(kit.UpdateFromMenu(receiver.m_hWnd, &bar, true));
    EXPECT_NE(kit.GetMenu(), popup.m_hMenu) << "the popup shows its own menu";
    ItemsSeen seen;
    tidemark::testing::OnNextPopupMenu([&](HMENU shown, HWND window) {
        seen = ReadItems(shown);
        ::UpdateWindow(window);
        return 0u;
    });
    kit.TrackPopupMenu(0xE81, 10, 10);
    ExpectItemsSurvive(seen);
    EXPECT_EQ(receiver.drawnData, std::vector<ULONG_PTR>{kItemData}) << "the copy's data reaches the receiver";
}

}  // namespace
