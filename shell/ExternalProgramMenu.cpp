/*
 * Rebuilds a popup's list of outside programs from the profile each time the menu's command update
 * runs. Each command id is read and split into fields, titled and visible entries are appended in
 * id order, and the update position is then moved to suit the new item count. The profile is read
 * again on every update, so nothing is cached between openings.
 */
#include "shell/ExternalProgramMenu.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/IniAccess.h"
#include "platform/controls/Menu.h"
#include "platform/controls/WinMenu.h"
#include "platform/window/CmdTarget.h"
#include "shell/QKControlApp.h"

namespace {

struct MenuEntry {
    std::string title;
    // Holds when the sixth field is missing or empty; 0x30 lacks the hidden bit 0x02, so such an
    // entry is shown.
    int flags = 0x30;
};

// Keeps empty fields, so positions stay fixed: "a;;b" gives three fields. An empty value gives one
// empty field, which is below the two EntryOf needs.
std::vector<std::string> Fields(std::string_view value)
{
    std::vector<std::string> fields;
    while (true) {
        const size_t semi = value.find(';');
        fields.emplace_back(value.substr(0, semi));
        if (semi == std::string_view::npos)
            return fields;
        value.remove_prefix(semi + 1);
    }
}

// The entry of one command id; no title when the value has fewer than the
// two fields an entry needs.
MenuEntry EntryOf(UINT id)
{
    const std::string key = std::to_string(id);
    const CString value = ReadIniStringAnyLength("外部程序", key.c_str(), "", GetProgramProfilePath());
    const std::vector<std::string> fields = Fields(value.GetString());
    MenuEntry entry;
    if (fields.size() < 2)
        return entry;
    entry.title = fields[0];
    if (fields.size() >= 6 && !fields[5].empty())
        entry.flags = std::atoi(fields[5].c_str());
    return entry;
}

bool LastIsSeparator(HMENU popup)
{
    const int count = ::GetMenuItemCount(popup);
    return count > 0 && (::GetMenuState(popup, static_cast<UINT>(count - 1), MF_BYPOSITION) & MF_SEPARATOR);
}

}  // namespace

int AppendExternalProgramMenu(HMENU menu)
{
    int added = 0;
    for (UINT id = ID_EXTERNAL_PROGRAM_FIRST; id <= ID_EXTERNAL_PROGRAM_LAST; ++id) {
        const MenuEntry entry = EntryOf(id);
        if (entry.title.empty() || (entry.flags & EXTERNAL_PROGRAM_HIDDEN))
            continue;
        ::AppendMenuA(menu, MF_STRING, id, entry.title.c_str());
        ++added;
    }
    return added;
}

int FillExternalProgramsPopup(HMENU popup, UINT& position)
{
    if (!popup)
        return 0;
    // DeleteMenu removes one match per call, so each id is repeated until none is left. The
    // placeholder shares the first id and goes as well.
    for (UINT id = ID_EXTERNAL_PROGRAM_FIRST; id <= ID_EXTERNAL_PROGRAM_LAST; ++id)
        while (::DeleteMenu(popup, id, MF_BYCOMMAND)) {
        }
    const int added = AppendExternalProgramMenu(popup);
    if (added == 0) {
        // Only the separator before the list goes, never an entry of the menu.
        if (LastIsSeparator(popup))
            ::DeleteMenu(popup, static_cast<UINT>(::GetMenuItemCount(popup) - 1), MF_BYPOSITION);
        // Steps back over the removed placeholder and separator, so 4 becomes 2. The test keeps
        // the unsigned position from wrapping below zero.
        position = position >= 2 ? position - 2 : 0;
    } else {
        // Ends on the last appended entry: three entries starting at position 4 give 6.
        position += static_cast<UINT>(added - 1);
    }
    return ::GetMenuItemCount(popup);
}

void UpdateExternalProgramsMenu(CCmdUI* cmdUI)
{
    if (!cmdUI || !cmdUI->m_pMenu || !cmdUI->m_pMenu->GetSafeHmenu())
        return;
    UINT position = cmdUI->m_nIndex;
    cmdUI->m_nIndexMax = static_cast<UINT>(FillExternalProgramsPopup(cmdUI->m_pMenu->GetSafeHmenu(), position));
    cmdUI->m_nIndex = position;
    // The entries are arranged here: the update must not grey the item the
    // position now points at.
    cmdUI->m_bEnableChanged = TRUE;
}
