// Flat-look popup menus: the measurement words written on conversion, the
// widths the owner answers, mnemonics, and the popup as a person sees it.

#include "controls/MenuXP.h"

#include <gtest/gtest.h>

#include "platform/frame/ToolBarCtrl.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/testing/Pixels.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "controls/XPDraw.h"

namespace {

using namespace controls_test;

// A window that follows the flat-menu protocol.
class FlatMenuOwner : public CRecorderWnd {
public:
    // Opening a popup sends WM_INITMENUPOPUP first, where MenuXP_Prepare turns the items into
    // owner-drawn ones. That is what makes the system ask for WM_MEASUREITEM and WM_DRAWITEM, so
    // the later cases depend on the first.
    FlatMenuOwner()
    {
        onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            switch (message) {
            case WM_INITMENUPOPUP:
                MenuXP_Prepare(m_hWnd, reinterpret_cast<HMENU>(wParam), HasMenuXPProp(m_hWnd));
                return 0;
            case WM_MEASUREITEM:
                MenuXP_MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
                widths.push_back(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemWidth);
                return TRUE;
            case WM_DRAWITEM:
                // A false result means the structure was not for a menu, as with a button, and the
                // hook then gives no answer.
                if (MenuXP_DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam), m_hWnd))
                    return TRUE;
                return std::nullopt;
            default:
                return std::nullopt;
            }
        };
    }
    std::vector<UINT> widths;
};

struct TextWidths {
    int normal;
    int bold;
};

// Measures on the screen DC with the default GUI font, bold or not, to give the widths
// MenuXP_Prepare is expected to store.
int Width(const std::string& text, bool bold)
{
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    int cx;
    {
        // The block ends the selector's life before the old font goes back and the DC is released.
        CFontSelector font(dc, bold);
        SIZE size{};
        ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        cx = size.cx;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return cx;
}

// Looks the item up by position because the separator has no command of its own. The structure
// starts zeroed, so a failed call gives 0.
ULONG_PTR ItemData(HMENU menu, int position)
{
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    ::GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info);
    return info.dwItemData;
}

// Position 0 is the default item, 2 the separator, 3 the checked item and 4 the greyed one; the
// tests rely on this order. The caller must destroy the menu.
HMENU SampleMenu()
{
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuA(menu, MF_STRING, 501, "&Open\tCtrl+O");
    ::AppendMenuA(menu, MF_STRING, 502, "Save &As...");
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING | MF_CHECKED, 503, "Show grid");
    ::AppendMenuA(menu, MF_STRING | MF_GRAYED, 504, "Delete\tDel");
    ::SetMenuDefaultItem(menu, 0, TRUE);
    return menu;
}

class MenuXPTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureGui(); }
};

TEST_F(MenuXPTest, PreparedItemsCarryTheMenuWidestLabelAndAcceleratorAndHeight)
{
    HMENU menu = SampleMenu();
    MenuXP_Prepare(HWND{}, menu, true);
    // The default item's label is measured bold, its & removed.
    const int label = std::max({Width("Open", true), Width("Save As...", false), Width("Show grid", false),
                                Width("Delete", false)});
    const int accelerator = std::max(Width("Ctrl+O", true), Width("Del", false));
    // One word packs three numbers: the label width from bit 16 up, the accelerator width in bits
    // 8 to 15 and the height in bits 0 to 7. Widths of 70 and 40 with a height of 22 would give
    // 0x462816.
    const ULONG_PTR data = ItemData(menu, 0);
    EXPECT_EQ(data >> 16, static_cast<ULONG_PTR>(label));
    EXPECT_EQ((data >> 8) & 0xFF, static_cast<ULONG_PTR>(accelerator));
    EXPECT_GE(data & 0xFF, 20u);
    // The widths are the widest in the whole menu, not the item's own, so the text items share one
    // word.
    for (int i : {1, 3, 4})
        EXPECT_EQ(ItemData(menu, i), data) << i;
    EXPECT_GT(ItemData(menu, 2), 0u);
    EXPECT_LT(ItemData(menu, 2), 0x100u) << "a separator's word is its height";
    EXPECT_TRUE(IsOwnerDrawMenu(menu));

    // A menu gets WM_INITMENUPOPUP each time it opens, so preparing one that is already
    // owner-drawn has to leave its measurements as they are.
    MenuXP_Prepare(HWND{}, menu, true);
    EXPECT_EQ(ItemData(menu, 0), data) << "preparing again changes nothing";

    MEASUREITEMSTRUCT item{ODT_MENU, 0, 501, 0, 0, data};
    MenuXP_MeasureItem(&item);
    EXPECT_EQ(item.itemHeight, data & 0xFF);
    // Both widths are taken back out of the word and 42 pixels are added: 70 and 40 would give
    // 152.
    EXPECT_EQ(item.itemWidth, static_cast<UINT>(label + accelerator + 42));
    MEASUREITEMSTRUCT separator{ODT_MENU, 0, 0, 0, 0, ItemData(menu, 2)};
    MenuXP_MeasureItem(&separator);
    EXPECT_EQ(separator.itemHeight, ItemData(menu, 2));
    ::DestroyMenu(menu);
}

TEST_F(MenuXPTest, AcceleratorWidthIsKeptInEightBitsAndNoTabMeansNone)
{
    HMENU menu = ::CreatePopupMenu();
    const std::string wide(60, 'W');
    ::AppendMenuA(menu, MF_STRING, 601, ("Wide\t" + wide).c_str());
    HMENU plain = ::CreatePopupMenu();
    ::AppendMenuA(plain, MF_STRING, 602, "Plain");
    MenuXP_Prepare(HWND{}, menu, true);
    MenuXP_Prepare(HWND{}, plain, true);
    // Guards the test itself, as a width under 256 would fit in the eight bits and show no cut. A
    // width of 660, for example, is kept as 660 - 512 = 148.
    ASSERT_GT(Width(wide, false), 255);
    EXPECT_EQ((ItemData(menu, 0) >> 8) & 0xFF, static_cast<ULONG_PTR>(Width(wide, false) & 0xFF));
    // Without a tab the accelerator part is 0, which leaves the label width plus 42.
    MEASUREITEMSTRUCT item{ODT_MENU, 0, 602, 0, 0, ItemData(plain, 0)};
    MenuXP_MeasureItem(&item);
    EXPECT_EQ(item.itemWidth, static_cast<UINT>(Width("Plain", false) + 42));
    ::DestroyMenu(menu);
    ::DestroyMenu(plain);
}

TEST_F(MenuXPTest, WindowWithoutThePropertyKeepsItsMenuAsIs)
{
    CRecorderWnd window;
    ASSERT_TRUE(window.CreateFrame());
    EXPECT_FALSE(HasMenuXPProp(window.m_hWnd));
    SetMenuXPProp(&window, true);
    EXPECT_TRUE(HasMenuXPProp(&window));
    // Once the property is set back to false, HasMenuXPProp passes false to MenuXP_Prepare, and
    // the items stay system-drawn with item data 0.
    SetMenuXPProp(&window, false);
    HMENU menu = SampleMenu();
    MenuXP_Prepare(&window, menu, HasMenuXPProp(&window));
    EXPECT_FALSE(IsOwnerDrawMenu(menu));
    EXPECT_EQ(ItemData(menu, 0), 0u);
    ::DestroyMenu(menu);
    window.DestroyWindow();
}

TEST_F(MenuXPTest, MnemonicsFollowSingleAmpersandsOnly)
{
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuA(menu, MF_STRING, 701, "Save &&Stuff");
    ::AppendMenuA(menu, MF_STRING, 702, "Sa&ve");
    ::AppendMenuA(menu, MF_STRING, 703, "&Stop");
    ::AppendMenuA(menu, MF_STRING, 704, "End&");
    MenuXP_Prepare(HWND{}, menu, true);
    // An expected result holds the item's position in the low word and MNC_EXECUTE in the high
    // word. For 's', item 0 has just a doubled ampersand, which is literal text, so the match is
    // "&Stop" at position 2. Case does not matter: 'V' finds "Sa&ve". With MF_SYSMENU set, the
    // same 's' is ignored.
    const struct {
        char character;
        UINT flags;
        LRESULT expected;
    } cases[] = {
        {'s', MF_POPUP, MAKELRESULT(2, MNC_EXECUTE)},  // not the S after &&
        {'V', 0, MAKELRESULT(1, MNC_EXECUTE)},
        {'x', MF_POPUP, MNC_IGNORE},
        {'d', MF_POPUP, MNC_IGNORE},  // a trailing & marks nothing
        {'s', MF_POPUP | MF_SYSMENU, MNC_IGNORE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuXP_MenuChar(menu, static_cast<UINT>(c.character), c.flags), c.expected) << c.character;
    EXPECT_EQ(OnMenuCharXP(menu, 'v', MF_POPUP), MAKELRESULT(1, MNC_EXECUTE));
    HMENU plain = ::CreatePopupMenu();
    ::AppendMenuA(plain, MF_STRING, 705, "&Plain");
    EXPECT_EQ(OnMenuCharXP(plain, 'p', MF_POPUP), MNC_IGNORE) << "system-drawn menus keep their own mnemonics";
    ::DestroyMenu(plain);
    ::DestroyMenu(menu);
}

TEST_F(MenuXPTest, PopupIsDrawnFlatWithIconColumnSelectionAndCheck)
{
    FlatMenuOwner owner;
    ASSERT_TRUE(owner.CreateFrame());
    SetMenuXPProp(&owner, true);
    HMENU menu = SampleMenu();
    ::HiliteMenuItem(owner.m_hWnd, menu, 1, MF_BYPOSITION | MF_HILITE);
    tidemark::testing::PixelGrid picture;
    std::string saved;
    // Runs while the popup is on screen, which is when it can be captured. Returning 0 picks no
    // command, and TrackPopupMenu can then return.
    tidemark::testing::OnNextPopupMenu([&](HMENU, HWND popup) {
        picture = Repainted(popup);
        saved = SavePicture(popup, "flat-menu.png");
        return 0u;
    });
    ::TrackPopupMenu(menu, TPM_RETURNCMD, 40, 40, 0, owner.m_hWnd, nullptr);
    ASSERT_EQ(owner.widths.size(), 5u);
    EXPECT_EQ(owner.widths[0], owner.widths[1]);
    ASSERT_GT(picture.width, static_cast<int>(owner.widths[0]) - 1);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // The expected colours are worked out from the system's button face, so they follow the
    // system's colour settings.
    const COLORREF column = AdjustColor(face, 20, 0);
    const COLORREF paper = AdjustColor(face, 75, 0);
    // Somewhere down the left edge is the icon column, to its right the paper.
    EXPECT_GT(picture.Count(column), 10 * 20);
    // The counts are lower bounds because the area and the text pixels depend on the font.
    EXPECT_GT(picture.Count(paper), 40 * 20);
    EXPECT_GT(picture.Count(AdjustColor(face, -18, 0)), 20) << "separator line and grey text";
    EXPECT_GT(picture.Count(::GetSysColor(COLOR_MENUTEXT)), 30) << "labels";
    EXPECT_FALSE(saved.empty());
    ::DestroyMenu(menu);
    owner.DestroyWindow();
}

TEST_F(MenuXPTest, ItemsAreDrawnInTheirStates)
{
    HMENU menu = SampleMenu();
    MenuXP_Prepare(HWND{}, menu, true);
    tidemark::testing::ScratchDC canvas(200, 5 * 22, RGB(0, 0, 0));
    // The separator is left out, so the four items fill rows 0 to 3 of 22 pixels each, and the
    // fifth row, from y = 88, is left for the button structure.
    const UINT ids[] = {501, 502, 503, 504};
    // Items 503 and 504 get no checked or greyed flag here, so the check frame and the disabled
    // fill expected below must come from the menu's own item states.
    const UINT states[] = {ODS_SELECTED, 0, 0, ODS_SELECTED};
    for (int i = 0; i < 4; ++i) {
        // For a menu item, hwndItem carries the menu handle, hence the cast.
        DRAWITEMSTRUCT dis{ODT_MENU, 0, ids[i], ODA_DRAWENTIRE, states[i], reinterpret_cast<HWND>(menu),
                           canvas.dc(), RECT{0, i * 22, 200, i * 22 + 22}, 0};
        ASSERT_TRUE(MenuXP_DrawItem(&dis, nullptr));
    }
    DRAWITEMSTRUCT button{ODT_BUTTON, 0, 1, ODA_DRAWENTIRE, 0, nullptr, canvas.dc(), RECT{0, 88, 200, 110}, 0};
    EXPECT_FALSE(MenuXP_DrawItem(&button, nullptr));
    tidemark::testing::SavePng(canvas.bitmap(), testing_support::PicturePath("menu-items.png"));
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    const auto pixels = canvas.Pixels();
    EXPECT_EQ(pixels.at(0, 0), highlight) << "selection box frame";
    EXPECT_EQ(pixels.at(150, 11), AdjustColor(highlight, 70, -57)) << "selection fill";
    // Row n starts at y = 22 * n: 33 is the middle of row 1, 45 is one pixel into row 2 and 77 is
    // the middle of row 3.
    EXPECT_EQ(pixels.at(150, 33), AdjustColor(face, 75, 0)) << "paper";
    EXPECT_EQ(pixels.at(21, 33), AdjustColor(face, 20, 0)) << "icon column";
    EXPECT_EQ(pixels.at(1, 45), highlight) << "check frame";
    EXPECT_EQ(pixels.at(150, 77), AdjustColor(face, 73, 0)) << "selected disabled fill";
    EXPECT_EQ(pixels.at(10, 100), RGB(0, 0, 0)) << "a button structure draws nothing";
    ::DestroyMenu(menu);
}

TEST_F(MenuXPTest, ToolBarImagesStandBesideTheirCommandsAndDisabledOnesShowOnlyASilhouette)
{
    CRecorderWnd frame;
    ASSERT_TRUE(frame.CreateFrame(200, 60));
    CToolBarCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 30), &frame, 26151));
    constexpr COLORREF kGreen = RGB(0, 160, 0);
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1));
    tidemark::testing::ScratchDC picture(16, 16, kGreen);
    CBitmap bitmap;
    bitmap.Attach(::CopyImage(picture.bitmap(), IMAGE_BITMAP, 0, 0, 0));
    // The picture is green all over and has no pixel in the mask colour, so the image is opaque
    // across its full 16 by 16.
    images.Add(&bitmap, RGB(255, 0, 255));
    bar.SetImageList(&images);
    // Ties image 0 to command 801. The menu items below use the same command, which links them to
    // the image.
    TBBUTTON button{0, 801, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0};
    bar.AddButtons(1, &button);
    SetMenuXPToolBar(bar.m_hWnd);

    HMENU enabled = ::CreatePopupMenu();
    ::AppendMenuA(enabled, MF_STRING, 801, "复制");
    HMENU greyed = ::CreatePopupMenu();
    ::AppendMenuA(greyed, MF_STRING | MF_GRAYED, 801, "复制");
    MenuXP_Prepare(HWND{}, enabled, true);
    MenuXP_Prepare(HWND{}, greyed, true);

    tidemark::testing::ScratchDC canvas(150, 66, RGB(0, 0, 0));
    const struct {
        HMENU menu;
        UINT state;
    } rows[] = {{enabled, 0}, {enabled, ODS_SELECTED}, {greyed, 0}};
    for (int i = 0; i < 3; ++i) {
        DRAWITEMSTRUCT dis{ODT_MENU, 0, 801, ODA_DRAWENTIRE, rows[i].state, reinterpret_cast<HWND>(rows[i].menu),
                           canvas.dc(), RECT{0, i * 22, 150, i * 22 + 22}, 0};
        ASSERT_TRUE(MenuXP_DrawItem(&dis, nullptr));
    }
    tidemark::testing::SavePng(canvas.bitmap(), testing_support::PicturePath("menu-images.png"));
    const auto pixels = canvas.Pixels();
    // Counts within the left 22 by 22 square of a row, so anything drawn farther right stays out.
    auto count = [&](int top, COLORREF colour) {
        int n = 0;
        for (int y = top; y < top + 22; ++y)
            for (int x = 0; x < 22; ++x)
                n += pixels.at(x, y) == colour;
        return n;
    };
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(pixels.at(3, 3), kGreen) << "the image at (3, 3)";
    EXPECT_EQ(pixels.at(2, 22 + 2), kGreen) << "raised to (2, 2) when selected";
    // The raised image covers 2 to 17 both ways, so (19, 19) within the row is past its edge and
    // shows the shadow.
    EXPECT_EQ(pixels.at(19, 22 + 19), AdjustColor(::GetSysColor(COLOR_HIGHLIGHT), 50, -66)) << "its shadow";
    EXPECT_EQ(count(44, kGreen), 0) << "a disabled item shows no coloured image";
    // The state passed for this row is 0, so the drawing has to learn from the menu that the item
    // is greyed. A full image would be 256 pixels.
    EXPECT_GT(count(44, AdjustColor(face, -27, 0)), 100) << "only the grey silhouette";
    // Cleared before the toolbar is destroyed, so that later menu drawing does not look for images
    // in a window that is gone.
    SetMenuXPToolBar(nullptr);
    ::DestroyMenu(enabled);
    ::DestroyMenu(greyed);
    bar.DestroyWindow();
    frame.DestroyWindow();
}

}  // namespace
