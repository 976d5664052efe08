#pragma once
// For use inside the controls layer: the menus behind HMENU values.

#include <functional>
#include <string>
#include <vector>

#include "platform/controls/WinMenu.h"

namespace tidemark::controls::detail {

struct MenuItem {
    UINT type = MFT_STRING;  // MFT_ flags
    UINT state = 0;          // MFS_ flags
    UINT id = 0;
    HMENU submenu = nullptr;
    std::string text;
    ULONG_PTR data = 0;
    HBITMAP bitmap = nullptr;  // MFT_BITMAP items and MIIM_BITMAP
    HBITMAP checkedMark = nullptr;
    HBITMAP uncheckedMark = nullptr;

    bool IsSeparator() const { return (type & MFT_SEPARATOR) != 0; }
    bool IsDisabled() const { return (state & MFS_GRAYED) != 0; }
};

struct MenuSnapshot {
    HMENU handle = nullptr;
    bool popup = true;
    std::vector<MenuItem> items;
};

// A copy of the menu's items (for showing it); false for a dead handle.
bool SnapshotMenu(HMENU menu, MenuSnapshot& snapshot);
// Changes one item's highlight bit (MFS_HILITE) while a menu is shown.
void SetItemHilite(HMENU menu, int position, bool on);

// The menu text without its '&' markers and the part after a tab.
std::string MenuLabel(const std::string& text);
// The accelerator text after the first tab, or "".
std::string MenuAcceleratorText(const std::string& text);
// The mnemonic character (upper-cased ASCII, or 0) of a menu text.
unsigned MenuMnemonic(const std::string& text);

// Parses a menu resource's text into a new menu; null with a message on error.
HMENU ParseMenuResource(std::string_view text, std::string* error);
// Parses an accelerator resource's text into entries; false with a message on error.
bool ParseAcceleratorResource(std::string_view text, std::vector<ACCEL>& entries, std::string* error);

}  // namespace tidemark::controls::detail
