/*
 * Tests menus from the data side and from the user's side. The first tests build or load menus and
 * check lookup by command and position, ownership of submenus, item states, resource parsing
 * errors and accelerators. The later ones open a popup over an owner window that measures and
 * draws some of its items. Since TrackPopupMenu returns only when the popup closes, the choice or
 * the keys must be arranged before that call, and posted commands are checked after the queue has
 * been drained.
 */
#include <gtest/gtest.h>

#include "platform/controls/Menu.h"
#include "platform/controls/detail/MenuModel.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"
#include "tests/platform/controls/ControlsTestSupport.h"

using namespace controls_test;

namespace {

class MenuTest : public ControlsTest {};

// The zeroed buffer makes a missing item come back as an empty string. Texts longer than 63 bytes
// are cut off.
std::string TextOf(HMENU menu, UINT item, UINT flags)
{
    char buffer[64] = {};
    ::GetMenuStringA(menu, item, buffer, sizeof buffer, flags);
    return buffer;
}

TEST_F(MenuTest, ItemsByCommandAndByPosition)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    CMenu sub;
    ASSERT_TRUE(sub.CreatePopupMenu());
    sub.AppendMenu(MF_STRING, 201, "日线");
    sub.AppendMenu(MF_STRING, 202, "周线");
    menu.AppendMenu(MF_STRING, 101, "打开(&O)\tCtrl+O");
    menu.AppendMenu(MF_SEPARATOR);
    // Detach hands the submenu to the parent menu, which then destroys it. Otherwise the
    // destructor of sub would destroy the same handle.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), "周期");
    menu.AppendMenu(MF_STRING | MF_GRAYED, 103, "删除");
    // Inserting at position 0 moves the others down: 101 is now at 1, the separator at 2, the
    // submenu at 3 and 103 at 4.
    menu.InsertMenu(0, MF_BYPOSITION | MF_STRING, 100, "新建");

    EXPECT_EQ(menu.GetMenuItemCount(), 5u);
    EXPECT_EQ(menu.GetMenuItemID(0), 100u);
    EXPECT_EQ(menu.GetMenuItemID(3), static_cast<UINT>(-1)) << "a popup item has no command id";
    // For a popup item the low byte holds the flags and the byte above it the number of items, so
    // the shift yields 2.
    EXPECT_EQ(menu.GetMenuState(3, MF_BYPOSITION) >> 8, 2u) << "a popup item's state holds its item count";
    EXPECT_EQ(menu.GetMenuState(103, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(TextOf(menu, 101, MF_BYCOMMAND), "打开(&O)\tCtrl+O");

    // Commands are found in submenus too.
    EXPECT_EQ(menu.CheckMenuItem(202, MF_CHECKED), MF_UNCHECKED);
    // Each call answers with the state before the change, so this result confirms that the
    // previous call did check the item.
    EXPECT_EQ(menu.CheckMenuItem(202, MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(menu.EnableMenuItem(201, MF_GRAYED), static_cast<UINT>(MF_ENABLED));
    EXPECT_EQ(menu.GetSubMenu(3)->GetMenuState(201, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(menu.CheckMenuItem(999, MF_CHECKED), static_cast<UINT>(-1));

    // Modify keeps the place; delete by command destroys a submenu, remove keeps it.
    EXPECT_TRUE(menu.ModifyMenu(101, MF_BYCOMMAND | MF_STRING, 111, "打开文件"));
    EXPECT_EQ(menu.GetMenuItemID(1), 111u);
    // Taken before the removal, as position 3 belongs to item 103 afterwards and the submenu could
    // no longer be reached through the menu.
    HMENU periods = ::GetSubMenu(menu, 3);
    EXPECT_TRUE(menu.RemoveMenu(3, MF_BYPOSITION));
    EXPECT_TRUE(::IsMenu(periods));
    EXPECT_EQ(menu.GetMenuItemCount(), 4u);
    // The menu owns the submenu again from here on, so deleting the item destroys it, whereas
    // RemoveMenu above left it alive.
    menu.InsertMenu(3, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(periods), "周期");
    EXPECT_TRUE(menu.DeleteMenu(3, MF_BYPOSITION));
    EXPECT_FALSE(::IsMenu(periods));
}

TEST_F(MenuTest, RadioMarksDefaultItemAndItemInfo)
{
    HMENU menu = ::CreatePopupMenu();
    for (UINT id = 300; id < 304; ++id)
        ::AppendMenuA(menu, MF_STRING, id, ("项" + std::to_string(id)).c_str());
    ASSERT_TRUE(::CheckMenuRadioItem(menu, 300, 303, 302, MF_BYCOMMAND));
    EXPECT_EQ(::GetMenuState(menu, 302, MF_BYCOMMAND) & (MF_CHECKED | MFT_RADIOCHECK), MF_CHECKED | MFT_RADIOCHECK);
    ASSERT_TRUE(::CheckMenuRadioItem(menu, 300, 303, 301, MF_BYCOMMAND));
    EXPECT_EQ(::GetMenuState(menu, 302, MF_BYCOMMAND) & MF_CHECKED, 0u) << "the others of the range are cleared";

    EXPECT_EQ(::GetMenuDefaultItem(menu, FALSE, 0), static_cast<UINT>(-1));
    ASSERT_TRUE(::SetMenuDefaultItem(menu, 303, FALSE));
    EXPECT_EQ(::GetMenuDefaultItem(menu, FALSE, 0), 303u);
    // The same item answered by position: ids 300 to 303 sit at positions 0 to 3.
    EXPECT_EQ(::GetMenuDefaultItem(menu, TRUE, 0), 3u);

    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_DATA;
    info.dwItemData = 0x1234;
    // MIIM_STRING is set while the text pointer is null, so this call also clears the item's text.
    ASSERT_TRUE(::SetMenuItemInfoA(menu, 300, FALSE, &info));
    // Cleared so that the values checked below can come only from the read. The item written by id
    // 300 is read back as position 0.
    info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_DATA | MIIM_FTYPE;
    ASSERT_TRUE(::GetMenuItemInfoA(menu, 0, TRUE, &info));
    EXPECT_EQ(info.dwItemData, 0x1234u);
    EXPECT_EQ(info.cch, 0u) << "an empty text";
    ::DestroyMenu(menu);
}

TEST_F(MenuTest, MenuResourceFromTheResourceFolder)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(130));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->GetMenuItemCount(), 5u);
    EXPECT_EQ(popup->GetMenuItemID(1), 57634u);
    CString text;
    popup->GetMenuString(1, text, MF_BYPOSITION);
    EXPECT_EQ(tidemark::controls::detail::MenuLabel(text.GetString()), "复制(C)");
    EXPECT_EQ(popup->GetMenuState(3, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
}

TEST_F(MenuTest, MenuResourceErrorsNameTheLine)
{
    // The expected error is searched for as a part of the message, so the message may contain
    // more. A missing END shows only when the text runs out, and that case expects no line number.
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"POPUP \"a\"\nITEM 1 \"x\"\n", "POPUP without END"},
        {"END\n", "line 1: END without POPUP"},
        {"POPUP \"a\"\nITEM 1 \"x\" SHINY\nEND\n", "line 2: unknown option 'SHINY'"},
        {"POPUP \"a\"\nITEM \"x\"\nEND\n", "line 2: MENUITEM needs an id"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(tidemark::controls::detail::ParseMenuResource(c.text, &error), nullptr) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(MenuTest, AcceleratorsTurnKeysIntoCommands)
{
    CRecorderWnd target;
    ASSERT_TRUE(target.CreateFrame());
    std::vector<WPARAM> commands;
    target.onMessage = [&](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        // Commands from menus and accelerators have an lParam of 0, whereas a control's
        // notification carries its window handle there.
        if (message == WM_COMMAND && lParam == 0) {
            commands.push_back(wParam);
            return 0;
        }
        return std::nullopt;
    };
    ACCEL table[] = {{FVIRTKEY, VK_F7, 1006}, {FVIRTKEY | FCONTROL, 'C', 57634}};
    HACCEL accel = ::CreateAcceleratorTableA(table, 2);
    ASSERT_NE(accel, nullptr);
    struct Case {
        UINT key;
        bool control;
        bool translated;
    };
    // The modifiers must match exactly: F7 with Control held is no match for the plain F7 entry,
    // nor is C without Control for the other.
    const Case cases[] = {{VK_F7, false, true}, {'C', true, true}, {'C', false, false}, {VK_F7, true, false}};
    for (const Case& c : cases) {
        // The message holds no modifier state, so translation has to look at the key state, which
        // is set here.
        tidemark::window::SetKeyDown(VK_CONTROL, c.control);
        MSG msg{target.m_hWnd, WM_KEYDOWN, c.key, 1, 0, {}};
        EXPECT_EQ(::TranslateAcceleratorA(target.m_hWnd, accel, &msg) != 0, c.translated) << c.key << " " << c.control;
    }
    // The key state outlives this test and would otherwise leave Control held down for the next
    // one.
    tidemark::window::SetKeyDown(VK_CONTROL, false);
    // The high word 1 marks a command that came from an accelerator. The commands are sent during
    // translation, so the queue need not be drained first.
    EXPECT_EQ(commands, (std::vector<WPARAM>{MAKEWPARAM(1006, 1), MAKEWPARAM(57634, 1)}));
    ::DestroyAcceleratorTable(accel);
    target.DestroyWindow();
}

// A popup with owner-drawn items: the owner measures and draws them on the
// popup's DC; the chosen command comes back.
class MenuOwner : public CRecorderWnd {
public:
    std::vector<ULONG_PTR> measured;
    std::vector<ULONG_PTR> drawn;
    std::vector<UINT> initPopups;
    // Low word: item position; high word: the action. The default 0 tells the menu to ignore the
    // character.
    LRESULT menuCharAnswer = 0;

    MenuOwner()
    {
        onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            switch (message) {
            case WM_MEASUREITEM: {
                auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
                // The same message also serves owner-drawn controls; returning nullopt leaves
                // those to the normal handling.
                if (mis->CtlType != ODT_MENU)
                    return std::nullopt;
                measured.push_back(mis->itemData);
                mis->itemWidth = 120;
                mis->itemHeight = 24;
                return TRUE;
            }
            case WM_DRAWITEM: {
                auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
                if (dis->CtlType != ODT_MENU)
                    return std::nullopt;
                drawn.push_back(dis->itemData);
                // A red band for each owner-drawn item, through the drawing layer.
                HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
                ::FillRect(dis->hDC, &dis->rcItem, red);
                ::DeleteObject(red);
                return TRUE;
            }
            case WM_INITMENUPOPUP:
                initPopups.push_back(static_cast<UINT>(reinterpret_cast<uintptr_t>(reinterpret_cast<HMENU>(wParam))));
                return 0;
            case WM_MENUCHAR:
                return menuCharAnswer;
            default:
                return std::nullopt;
            }
        };
    }
};

// For owner-drawn items the last argument is the item data and not a text, so 0xA1 and 0xA2 come
// back in the measure and draw messages. The caller destroys the menu, which takes the submenu
// with it.
HMENU OwnerDrawnMenu()
{
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenuA(menu, MF_OWNERDRAW, 401, reinterpret_cast<LPCSTR>(0xA1));
    ::AppendMenuA(menu, MF_OWNERDRAW, 402, reinterpret_cast<LPCSTR>(0xA2));
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING, 403, "复制(&C)");
    ::AppendMenuA(menu, MF_STRING | MF_GRAYED, 404, "删除(&D)");
    HMENU sub = ::CreatePopupMenu();
    ::AppendMenuA(sub, MF_STRING, 405, "日线");
    ::AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "周期");
    return menu;
}

TEST_F(MenuTest, OwnerDrawnPopupReturnsTheChosenCommand)
{
    MenuOwner owner;
    ASSERT_TRUE(owner.CreateFrame());
    HMENU menu = OwnerDrawnMenu();
    tidemark::testing::PixelGrid picture;
    // The callback runs while TrackPopupMenu is still waiting, which is the time when the popup
    // window exists and can be pictured. Its return value is the command to choose.
    tidemark::testing::OnNextPopupMenu([&](HMENU shown, HWND popup) {
        EXPECT_EQ(shown, menu);
        picture = Repainted(popup);
        return 402u;
    });
    const BOOL chosen = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 50, 50, 0, owner.m_hWnd, nullptr);
    EXPECT_EQ(chosen, 402);
    EXPECT_EQ(owner.measured, (std::vector<ULONG_PTR>{0xA1, 0xA2}));
    // At least two, since the popup may be painted more than once; the first two must follow the
    // order of the items.
    ASSERT_GE(owner.drawn.size(), 2u);
    EXPECT_EQ(owner.drawn[0], 0xA1u);
    EXPECT_EQ(owner.drawn[1], 0xA2u);
    EXPECT_EQ(owner.initPopups.size(), 1u);
    ASSERT_GT(picture.width, 120);
    // Two items of 120 by 24 would give 5760 red pixels; 4000 leaves room for small differences in
    // the drawn rectangle.
    EXPECT_GE(picture.Count(RGB(255, 0, 0)), 100 * 40) << "the owner's drawing is in the popup";
    ::PeekMessageA(nullptr, nullptr, 0, 0, PM_NOREMOVE);
    // A command would arrive as a posted message, so its absence means something only after the
    // queue has been emptied.
    DrainQueue();
    EXPECT_EQ(owner.Count(WM_COMMAND, 0), 0) << "TPM_RETURNCMD sends no command";
    ::DestroyMenu(menu);
    owner.DestroyWindow();
}

TEST_F(MenuTest, ChoicesAndTheCommandsTheyPost)
{
    struct Case {
        const char* name;
        UINT flags;
        UINT pick;
        // Without TPM_RETURNCMD this is merely success or failure, and the command shows up in
        // posted. With that flag the result is the command itself, and 0 means dismissed.
        BOOL result;
        std::vector<WPARAM> posted;
    };
    const std::vector<Case> cases = {
        {"a command posts WM_COMMAND", 0, 403, TRUE, {403}},
        {"a command of a submenu", 0, 405, TRUE, {405}},
        {"a greyed item is not chosen", 0, 404, FALSE, {}},
        {"TPM_NONOTIFY posts nothing", TPM_NONOTIFY, 403, TRUE, {}},
        {"dismissed", TPM_RETURNCMD, 0, 0, {}},
    };
    for (const Case& c : cases) {
        MenuOwner owner;
        ASSERT_TRUE(owner.CreateFrame());
        std::vector<WPARAM> posted;
        // The capture copies the owner's handler before the assignment replaces it, so measuring
        // and drawing still work and only commands are intercepted.
        owner.onMessage = [&, base = owner.onMessage](UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
            if (m == WM_COMMAND && l == 0) {
                posted.push_back(w);
                return 0;
            }
            return base(m, w, l);
        };
        HMENU menu = OwnerDrawnMenu();
        tidemark::testing::PickNextPopupMenuItem(c.pick);
        EXPECT_EQ(::TrackPopupMenu(menu, c.flags, 10, 10, 0, owner.m_hWnd, nullptr), c.result) << c.name;
        DrainQueue();
        EXPECT_EQ(posted, c.posted) << c.name;
        ::DestroyMenu(menu);
        owner.DestroyWindow();
    }
}

TEST_F(MenuTest, KeysMoveChooseAndAskTheOwnerForUnknownCharacters)
{
    struct Case {
        const char* name;
        std::vector<std::pair<UINT, WPARAM>> input;
        LRESULT menuChar;
        BOOL expected;
    };
    // Two presses of Down go from no selection to 401 and then 402. Up starts from the bottom at
    // the submenu, Right opens it on its first item, and Enter takes 405. For the unknown x the
    // owner answers position 0 with MNC_EXECUTE, which is 401.
    const std::vector<Case> cases = {
        {"mnemonic", {{WM_CHAR, 'c'}}, 0, 403},
        {"arrows and Enter", {{WM_KEYDOWN, VK_DOWN}, {WM_KEYDOWN, VK_DOWN}, {WM_KEYDOWN, VK_RETURN}}, 0, 402},
        {"owner answers WM_MENUCHAR", {{WM_CHAR, 'x'}}, MAKELRESULT(0, MNC_EXECUTE), 401},
        {"Escape dismisses", {{WM_KEYDOWN, VK_ESCAPE}, {WM_CHAR, 'c'}}, 0, 0},
        {"into a submenu", {{WM_KEYDOWN, VK_UP}, {WM_KEYDOWN, VK_RIGHT}, {WM_KEYDOWN, VK_RETURN}}, 0, 405},
    };
    for (const Case& c : cases) {
        MenuOwner owner;
        owner.menuCharAnswer = c.menuChar;
        ASSERT_TRUE(owner.CreateFrame());
        HMENU menu = OwnerDrawnMenu();
        // Posted ahead of time because the popup's own message loop takes them from the queue once
        // it runs.
        for (auto [message, key] : c.input)
            ::PostMessageA(owner.m_hWnd, message, key, 1);
        EXPECT_EQ(::TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, owner.m_hWnd, nullptr), c.expected) << c.name;
        // Removes keys left over when the menu closed early, such as the c after Escape, so that
        // they do not reach the next case.
        DrainQueue();
        ::DestroyMenu(menu);
        owner.DestroyWindow();
    }
}

}  // namespace
