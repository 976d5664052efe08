#include "shell/InfoTreeMenu.h"

#include <string>
#include <string_view>
#include <vector>

#include "core/FolderTable.h"
#include "settings/tools/IniEnumeration.h"
#include "frames/InfoTreeCommands.h"
#include "platform/base/Array.h"
#include "platform/controls/Menu.h"
#include "platform/controls/WinMenu.h"
#include "platform/window/CmdTarget.h"

namespace {

constexpr int kMenuTextLength = 1024;
constexpr std::string_view kAdditionsPrefix = "添加主菜单";
constexpr std::string_view kStraightIntoPopup = "添加资料子菜单";
constexpr std::string_view kSeparatorKey = "菜单分割条";

bool StartsWith(const CString& text, std::string_view prefix)
{
    return std::string_view(text.GetString()).starts_with(prefix);
}

std::vector<std::string> PathParts(const CString& section)
{
    std::vector<std::string> parts;
    std::string_view rest(section.GetString());
    while (!rest.empty()) {
        const size_t dash = rest.find('-');
        const std::string_view part = rest.substr(0, dash);
        if (!part.empty())
            parts.emplace_back(part);
        if (dash == std::string_view::npos)
            break;
        rest.remove_prefix(dash + 1);
    }
    return parts;
}

// Position of the first item whose text, trimmed, equals `text` without
// regard to case; -1 when there is none.
int FindItemByText(HMENU menu, const std::string& text)
{
    for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
        char buffer[kMenuTextLength] = {};
        ::GetMenuStringA(menu, static_cast<UINT>(i), buffer, kMenuTextLength, MF_BYPOSITION);
        CString itemText(buffer);
        itemText.Trim();
        if (itemText.CompareNoCase(text.c_str()) == 0)
            return i;
    }
    return -1;
}

struct Fill {
    HMENU popup;
    UINT& position;
};

// One section of the file with the item number of each key: the page frame
// numbers the keys that have a value, over every section in file order, and
// carries out item n as command InfoTreeCommandOfItem(n); -1 for a key
// without a value, which names no item.
struct Section {
    CString name;
    CStringArray keys;
    std::vector<int> items;
};

std::vector<Section> ReadSections()
{
    const CString path = InfoTreeMenuPath();
    CStringArray names;
    ListIniFileSections(path, &names);
    std::vector<Section> sections;
    int next = 0;
    for (int s = 0; s < names.GetSize(); ++s) {
        Section& section = sections.emplace_back();
        section.name = names[s];
        CStringArray values;
        ListIniSectionEntries(path, names[s], &section.keys, &values);
        for (int k = 0; k < section.keys.GetSize(); ++k)
            section.items.push_back(values[k].IsEmpty() ? -1 : next++);
    }
    return sections;
}

// Walks (and makes) the popup path of one section below the updated popup.
HMENU TargetOf(Fill& fill, const std::vector<std::string>& parts)
{
    HMENU target = fill.popup;
    for (const std::string& part : parts) {
        const int found = FindItemByText(target, part);
        if (found >= 0) {
            if (HMENU sub = ::GetSubMenu(target, found)) {
                target = sub;
                continue;
            }
        }
        HMENU made = ::CreatePopupMenu();
        const auto handle = reinterpret_cast<UINT_PTR>(made);
        if (found < 0) {
            ::AppendMenuA(target, MF_POPUP, handle, part.c_str());
        } else if (target == fill.popup) {
            // A plain entry of the same text keeps its place; the branch goes
            // before the entries being built.
            ::InsertMenuA(target, fill.position++, MF_BYPOSITION | MF_POPUP, handle, part.c_str());
        } else {
            ::InsertMenuA(target, 0, MF_BYPOSITION | MF_POPUP, handle, part.c_str());
        }
        target = made;
    }
    return target;
}

void AddSection(Fill& fill, const std::vector<std::string>& parts, const Section& section)
{
    HMENU target = TargetOf(fill, parts);
    for (int i = 0; i < section.keys.GetSize(); ++i) {
        const CString& key = section.keys[i];
        if (std::string_view(key.GetString()) == kSeparatorKey) {
            ::AppendMenuA(target, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        // An entry the page frame could not carry out (no value, or beyond
        // the command range) is shown greyed without a command.
        const UINT id = section.items[i] >= 0 ? InfoTreeCommandOfItem(section.items[i]) : 0;
        ::AppendMenuA(target, id ? MF_STRING : MF_STRING | MF_GRAYED, id, key.GetString());
    }
}

bool IsInfoSection(const CString& section)
{
    return !StartsWith(section, "_系统信息_") && !StartsWith(section, "$$$$$$") && !StartsWith(section, kAdditionsPrefix);
}

void ClearFrom(HMENU popup, UINT position)
{
    while (static_cast<int>(position) < ::GetMenuItemCount(popup))
        ::DeleteMenu(popup, position, MF_BYPOSITION);
}

void ApplyToCmdUI(CCmdUI* cmdUI, int (*fill)(HMENU, UINT&))
{
    if (!cmdUI || !cmdUI->m_pMenu || !cmdUI->m_pMenu->GetSafeHmenu())
        return;
    UINT position = cmdUI->m_nIndex;
    const int count = fill(cmdUI->m_pMenu->GetSafeHmenu(), position);
    cmdUI->m_nIndex = position;
    cmdUI->m_nIndexMax = static_cast<UINT>(count);
    // The items are arranged here: the update must not enable or grey the
    // item the position now points at.
    cmdUI->m_bEnableChanged = TRUE;
}

}  // namespace

CString InfoTreeMenuPath() { return GetFolderPath(FOLDER_SETTING) + "InfoTree.ini"; }

int FillInfoTreePopup(HMENU popup, UINT& position)
{
    if (!popup)
        return 0;
    const std::vector<Section> sections = ReadSections();
    ::DeleteMenu(popup, ID_INFO_MENU_PLACEHOLDER, MF_BYCOMMAND);
    if (static_cast<int>(position) + 1 < ::GetMenuItemCount(popup))
        ClearFrom(popup, position);
    if (!sections.empty()) {
        ::AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
        ++position;
    }
    Fill fill{popup, position};
    for (const Section& section : sections) {
        if (!IsInfoSection(section.name) || section.keys.GetSize() == 0)
            continue;
        const bool straight = std::string_view(section.name.GetString()) == kStraightIntoPopup;
        AddSection(fill, straight ? std::vector<std::string>{} : PathParts(section.name), section);
    }
    return ::GetMenuItemCount(popup);
}

int FillMainMenuAdditions(HMENU popup, UINT& position)
{
    if (!popup)
        return 0;
    std::vector<Section> sections = ReadSections();
    std::erase_if(sections, [](const Section& s) { return !StartsWith(s.name, kAdditionsPrefix); });
    if (sections.empty())
        return ::GetMenuItemCount(popup);
    // The popup holds other entries of its own around the placeholder, so
    // nothing is cleared after it: once the placeholder is gone the update
    // is not asked for again.
    if (::DeleteMenu(popup, ID_MAIN_ADDITIONS_PLACEHOLDER, MF_BYCOMMAND) && position > 0)
        --position;
    ::AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    ++position;
    Fill fill{popup, position};
    for (const Section& section : sections) {
        if (section.keys.GetSize() == 0)
            continue;
        std::vector<std::string> parts = PathParts(section.name);
        if (!parts.empty())
            parts.erase(parts.begin());  // the prefix itself
        AddSection(fill, parts, section);
    }
    return ::GetMenuItemCount(popup);
}

void UpdateInfoTreeMenu(CCmdUI* cmdUI) { ApplyToCmdUI(cmdUI, &FillInfoTreePopup); }

void UpdateMainMenuAdditions(CCmdUI* cmdUI) { ApplyToCmdUI(cmdUI, &FillMainMenuAdditions); }
