/*
 * Finds popup menu items by their displayed text rather than by command id. Both searches go
 * through positions from 0 upward, compare trimmed text and stop at the first match.
 */
#include "views/PageMenus.h"

#include "platform/controls/Menu.h"

namespace views {

namespace {

CString ItemText(CMenu* menu, int position)
{
    CString text;
    menu->GetMenuString(static_cast<UINT>(position), text, MF_BYPOSITION);
    text.Trim();
    return text;
}

}  // namespace

int FindMenuItemByText(CMenu* menu, const CString& text, bool exact, bool recurse)
{
    if (!menu)
        return -1;
    const int count = static_cast<int>(menu->GetMenuItemCount());
    for (int i = 0; i < count; ++i) {
        if (recurse) {
            if (CMenu* sub = menu->GetSubMenu(i)) {
                const int inside = FindMenuItemByText(sub, text, exact, true);
                if (inside >= 0)
                    return inside;
            }
        }
        const CString item = ItemText(menu, i);
        // Find gives 0 for a match at the very start, hence >= 0. Unlike the exact form, it
        // respects case.
        if (exact ? item.CompareNoCase(text) == 0 : item.Find(text) >= 0)
            return i;
    }
    return -1;
}

CMenu* FindSubMenuByText(CMenu* menu, const CString& text)
{
    if (!menu)
        return nullptr;
    const int count = static_cast<int>(menu->GetMenuItemCount());
    // A matching item that opens no popup also ends the search, giving null.
    for (int i = 0; i < count; ++i)
        if (ItemText(menu, i).CompareNoCase(text) == 0)
            return menu->GetSubMenu(i);
    return nullptr;
}

CString MaGroupFormulaName(int index)
{
    // Index 3 gives "ma3"; 0 or less keeps the bare "ma".
    CString name("ma");
    if (index > 0)
        name.Format("ma%d", index);
    return name;
}

}  // namespace views
