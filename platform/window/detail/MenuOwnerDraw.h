#pragma once
// The menu side of CWnd's default WM_MEASUREITEM / WM_DRAWITEM handling for
// owner-drawn menu items (ODT_MENU): the items go to the menu object's
// MeasureItem / DrawItem. Menus live in the controls part of the layer, which
// installs these functions, so the window part never sees CMenu.

#include "platform/window/WinUser.h"

namespace tidemark::window::detail {

struct MenuOwnerDrawHooks {
    // True when a menu object measured the item of the owner window's menu.
    bool (*measure)(HWND owner, LPMEASUREITEMSTRUCT item) = nullptr;
    // True when a menu object drew the item (hwndItem holds the menu handle).
    bool (*draw)(LPDRAWITEMSTRUCT item) = nullptr;
};

void SetMenuOwnerDrawHooks(const MenuOwnerDrawHooks& hooks);
const MenuOwnerDrawHooks& GetMenuOwnerDrawHooks();

}  // namespace tidemark::window::detail
