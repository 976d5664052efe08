/*
 * Writes a menu as one line of text, walking its entries by position and calling itself for each
 * submenu when asked to.
 */
#include "tests/shell/MenuDump.h"

namespace shell_test {

std::string DumpMenu(HMENU menu, MenuDump how)
{
    std::string out;
    // A failed count is -1, so the loop does not run and the result is empty.
    for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
        char text[256] = {};
        ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        HMENU sub = how.submenus ? ::GetSubMenu(menu, i) : nullptr;
        // Without how.submenus a submenu has no command id, so it reads "text#4294967295".
        if (sub)
            out += std::string(text) + "[" + DumpMenu(sub, how) + "]";
        else if (state & MF_SEPARATOR)
            out += "-";
        else
            out += std::string(text) + "#" + std::to_string(::GetMenuItemID(menu, i)) +
                   (how.checks && (state & MF_CHECKED) ? "*" : "");
        out += i + 1 < n ? "," : "";
    }
    return out;
}

}  // namespace shell_test
