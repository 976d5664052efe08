/*
 * Builds the colour and font scheme lists inside a popup while the menu is being updated.
 * BuildSchemeMenu finds the current scheme's name, lets FillSchemeList replace the popup's tail
 * with the names from the settings file, and writes the new item count and position back into the
 * update object.
 */
#include "ui/shell/SchemeMenu.h"

#include <algorithm>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "draw/base/PublicData.h"
#include "platform/base/Array.h"
#include "platform/controls/Menu.h"
#include "platform/controls/WinMenu.h"
#include "platform/window/CmdTarget.h"

namespace {

CStringArray SchemeNames(UINT placeholder)
{
    const char* file = placeholder == ID_COLOR_SCHEME_PLACEHOLDER ? "ColorTempl.cfg" : "FontTempl.cfg";
    CStringArray names;
    ReadIniSectionKeys(nullptr, names, (GetFolderPath(FOLDER_SETTING) + file).GetString());
    return names;
}

}  // namespace

int FillSchemeList(HMENU popup, UINT& position, UINT placeholder, const char* current)
{
    if (!popup)
        return 0;
    // Deleting moves the later items up, so the same position is deleted until the tail is gone.
    while (static_cast<int>(position) < ::GetMenuItemCount(popup))
        ::DeleteMenu(popup, position, MF_BYPOSITION);
    const bool colors = placeholder == ID_COLOR_SCHEME_PLACEHOLDER;
    const CStringArray names = SchemeNames(placeholder);
    if (colors && names.GetSize() > 0)
        ::AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    const UINT first = colors ? ID_COLOR_SCHEME_FIRST : ID_FONT_SCHEME_FIRST;
    // The cap bounds the command ids used. An id is the first id plus the name's index in the
    // file; the separator takes none.
    const int shown = std::min(static_cast<int>(names.GetSize()), SCHEME_MENU_MAX);
    for (int i = 0; i < shown; ++i) {
        const bool checked = current && names[i].CompareNoCase(current) == 0;
        ::AppendMenuA(popup, MF_STRING | (checked ? MF_CHECKED : MF_UNCHECKED), first + static_cast<UINT>(i),
                      names[i].GetString());
    }
    const int count = ::GetMenuItemCount(popup);
    // Position ends on the last item. With three items, position 2 and two colour names, two items
    // stay, a separator and two names follow: count 5, position 4.
    position = count > 0 ? static_cast<UINT>(count - 1) : 0;
    return count;
}

void BuildSchemeMenu(CCmdUI* cmdUI, UINT placeholder)
{
    if (!cmdUI || !cmdUI->m_pMenu || !cmdUI->m_pMenu->GetSafeHmenu())
        return;
    CString colors;
    CString fonts;
    if (CPublicData* data = GetPublicData())
        data->LoadStyleTemplates(&colors, &fonts, nullptr);
    const CString& current = placeholder == ID_COLOR_SCHEME_PLACEHOLDER ? colors : fonts;
    UINT position = cmdUI->m_nIndex;
    // Both indexes must follow the rebuilt popup, or the update loop would go on with the old
    // count.
    cmdUI->m_nIndexMax =
        static_cast<UINT>(FillSchemeList(cmdUI->m_pMenu->GetSafeHmenu(), position, placeholder, current.GetString()));
    cmdUI->m_nIndex = position;
    // The list is arranged here: the update must not grey the item the
    // position now points at.
    cmdUI->m_bEnableChanged = TRUE;
}
