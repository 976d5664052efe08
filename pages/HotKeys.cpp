/*
 * Keeps three process-wide tables: the actions with their own key and word, the map from key value
 * to action id, and the map from word to action id. A key press is looked up in the binding map
 * alone, so an edited action takes effect only after ApplyHotKeyList has copied it into the maps.
 * Loading a file empties the tables and then fills them. List rows filled by FillHotKeyList point
 * into the action table, so they must not be used after ClearHotKeys.
 */
#include "pages/HotKeys.h"

#include <array>
#include <cstdlib>

#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "draw/base/PublicData.h"
#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/MemFile.h"
#include "platform/controls/ListCtrl.h"
#include "platform/window/WinUser.h"

namespace {

// The header of a keyboard file: four int32; this writer sets the first two.
struct ArchiveHeaderValues {
    int32_t first = 0;
    int32_t second = 1;
    int32_t third = 0;
    int32_t fourth = 0;
};

// The position is the action id that FillHotKeyList assigns, from 0 for the first name to 8 for
// the last, so reordering the names would bind them to other actions.
constexpr std::array<const char*, 9> kDefaultActions{
    "成交明细", "分价表", "上证领先", "深证领先", "日线/分时走势切换", "自选板块", "日线周期-操作", "日线周期+操作", "个股资料",
};

// Writes the header, then each table behind its count. LoadTables reads the same fields in the
// same order and widths, so both must change together. The counts are cast to int32 because the
// width of size_t depends on the platform.
void StoreTables(CArchive& ar)
{
    const ArchiveHeaderValues header;
    ar << header.first << header.second << header.third << header.fourth;
    ar << static_cast<int32_t>(HotKeyActions().size());
    for (const auto& action : HotKeyActions())
        ar << action->id << action->name << action->word << action->hotKey.modifiers << action->hotKey.key;
    ar << static_cast<int32_t>(HotKeyWords().size());
    // The maps are ordered, so a file is written the same way every time.
    for (const auto& [word, code] : HotKeyWords())
        ar << CString(word.c_str()) << static_cast<int32_t>(code);
    ar << static_cast<int32_t>(HotKeyBindings().size());
    for (const auto& [value, code] : HotKeyBindings())
        ar << static_cast<uint32_t>(value) << static_cast<int32_t>(code);
}

void LoadTables(CArchive& ar)
{
    ArchiveHeaderValues header;
    // The header values are read to move past them and are not checked.
    ar >> header.first >> header.second >> header.third >> header.fourth;
    int32_t count = 0;
    ar >> count;
    for (int32_t i = 0; i < count; ++i) {
        auto action = std::make_unique<HotKeyAction>();
        ar >> action->id >> action->name >> action->word >> action->hotKey.modifiers >> action->hotKey.key;
        // Entries go straight into the live tables, so an exception from a short file leaves those
        // read so far.
        HotKeyActions().push_back(std::move(action));
    }
    ar >> count;
    for (int32_t i = 0; i < count; ++i) {
        CString word;
        int32_t code = 0;
        ar >> word >> code;
        HotKeyWords().try_emplace(word.GetString(), code);  // the first entry wins
    }
    ar >> count;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        int32_t code = 0;
        ar >> value >> code;
        HotKeyBindings().try_emplace(value, code);  // the first entry wins
    }
}

int SaveHotKeys(const char* path)
{
    try {
        CMemFile memory;
        {
            CArchive ar(&memory, CArchive::store, 4096);
            StoreTables(ar);
            // Closing flushes the archive's buffer into the memory file; its data and length are
            // complete only after that.
            ar.Close();
        }
        return ReplaceFileContent(path, memory.GetData(), static_cast<size_t>(memory.GetLength())) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// The tables are emptied before the file is opened, so a file that cannot be opened leaves them
// empty. A caller who wants to keep the old bindings must check beforehand.
int LoadHotKeys(const char* path)
{
    ClearHotKeys();
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return 0;
    try {
        CArchive ar(&file, CArchive::load, 4096);
        LoadTables(ar);
        ar.Close();
        return 1;
    } catch (...) {
        WriteErrorLog(MODULE_PROGRAM, "HotKeys", __LINE__, "快键文件读取不全");
        return 0;
    }
}

// GetKeyState sets the high bit while a key is down, which makes the signed result negative.
uint16_t CurrentModifiers()
{
    uint16_t modifiers = 0;
    if (::GetKeyState(VK_SHIFT) < 0)
        modifiers |= HOTKEY_SHIFT;
    if (::GetKeyState(VK_MENU) < 0)
        modifiers |= HOTKEY_ALT;
    if (::GetKeyState(VK_CONTROL) < 0)
        modifiers |= HOTKEY_CTRL;
    return modifiers;
}

}  // namespace

// Holding the actions by pointer keeps each one at a fixed address while the vector grows, which
// the list rows rely on.
std::vector<std::unique_ptr<HotKeyAction>>& HotKeyActions()
{
    static std::vector<std::unique_ptr<HotKeyAction>> actions;
    return actions;
}

// Keyed by HotKey::Value, with the key in the high and the modifiers in the low 16 bits: Ctrl+F5
// is 0x74 and 0x8, so 0x00740008.
std::map<uint32_t, int>& HotKeyBindings()
{
    static std::map<uint32_t, int> bindings;
    return bindings;
}

std::map<std::string, int>& HotKeyWords()
{
    static std::map<std::string, int> words;
    return words;
}

void ClearHotKeys()
{
    HotKeyBindings().clear();
    HotKeyWords().clear();
    auto& actions = HotKeyActions();
    while (!actions.empty())
        actions.pop_back();
}

int HotKeyLoadSave(const char* path, int mode)
{
    // Checked before anything else, so an empty path fails without clearing the tables.
    if (!path || !*path)
        return 0;
    return mode == 1 ? LoadHotKeys(path) : SaveHotKeys(path);
}

void LoadHotKeyTemplate()
{
    CPublicData* data = GetPublicData();
    if (!data)
        return;
    CString colors;
    CString fonts;
    CString hotKeys;
    data->LoadStyleTemplates(&colors, &fonts, &hotKeys);
    // Returning here leaves the current tables as they are, since the clearing happens inside the
    // load.
    if (hotKeys.IsEmpty())
        return;
    HotKeyLoadSave((GetFolderPath(FOLDER_KEYBOARD) + hotKeys).GetString(), 1);
}

int HotKeyDispatch(HotKeyTarget* target, UINT keyCode, UINT repeat, UINT flags, CWnd* page)
{
    return HotKeyDispatchWith(target, CurrentModifiers(), keyCode, repeat, flags, page);
}

int HotKeyBoundAction(UINT keyCode, UINT modifiers)
{
    const HotKey pressed{static_cast<uint16_t>(modifiers & 0xFFFF), static_cast<uint16_t>(keyCode & 0xFFFF)};
    const auto found = HotKeyBindings().find(pressed.Value());
    // Ids come from a file or a settings row and may lie outside the action range. Such a binding
    // counts as none, so a dispatch passes its target ids from 0 to 15.
    if (found == HotKeyBindings().end() || found->second < 0 || found->second >= HOTKEY_ACTION_COUNT)
        return -1;
    return found->second;
}

int HotKeyDispatchWith(HotKeyTarget* target, uint16_t modifiers, UINT keyCode, UINT repeat, UINT flags, CWnd* page)
{
    const int action = HotKeyBoundAction(keyCode, modifiers);
    if (action < 0 || !target)
        return HOTKEY_NOT_BOUND;
    return target->RunHotKeyAction(action, repeat, flags, page);
}

// Gives the virtual key code for F1 to F12, and otherwise the first byte of the text. Empty or
// null text gives 0, the value for no key.
uint16_t KeyNameToCode(const char* text)
{
    if (!text || !*text)
        return 0;
    CString name(text);
    if ((name[0] == 'F' || name[0] == 'f') && name.GetLength() >= 2 && name.GetLength() <= 3) {
        const int number = std::atoi(name.Mid(1).GetString());
        // Turning the number back into text accepts exact names only: "F5" gives 0x70 + 5 - 1 =
        // 0x74, while "F05" does not match and falls through to the first character.
        if (number >= 1 && number <= 12 && name.Mid(1) == CString(std::to_string(number).c_str()))
            return static_cast<uint16_t>(0x70 + number - 1);
    }
    return static_cast<uint8_t>(text[0]);
}

// Splits the text at each plus sign, collects the modifiers from the parts in any order and case,
// and takes the key from the last part. "Ctrl+Shift+F5" gives modifiers 0x8 | 0x4 = 0xC and key
// 0x74. A text ending in a plus sign has an empty last part and so key 0.
HotKey ParseHotKeyText(const char* text)
{
    HotKey hotKey;
    if (!text || !*text)
        return hotKey;
    const std::string whole(text);
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t plus = whole.find('+'); plus != std::string::npos; plus = whole.find('+', start)) {
        parts.push_back(whole.substr(start, plus - start));
        start = plus + 1;
    }
    parts.push_back(whole.substr(start));
    for (const std::string& part : parts) {
        const CString word(part.c_str());
        if (word.CompareNoCase("Ctrl") == 0)
            hotKey.modifiers |= HOTKEY_CTRL;
        else if (word.CompareNoCase("Shift") == 0)
            hotKey.modifiers |= HOTKEY_SHIFT;
        else if (word.CompareNoCase("Alt") == 0)
            hotKey.modifiers |= HOTKEY_ALT;
    }
    hotKey.key = KeyNameToCode(parts.back().c_str());
    return hotKey;
}

CString KeyCodeToText(uint16_t key)
{
    // The virtual codes of the digits and capital letters equal their character codes, so the code
    // is its own text.
    if ((key >= 0x30 && key <= 0x39) || (key >= 0x41 && key <= 0x5A))
        return CString(static_cast<char>(key), 1);
    if (key >= 0x70 && key <= 0x7B) {
        CString text;
        text.Format("F%d", key - 0x70 + 1);
        return text;
    }
    // The numeric pad's keys show as their digits.
    if (key >= 0x61 && key <= 0x7A)
        return CString(static_cast<char>(key - 0x30), 1);
    // A key without a text here shows as nothing, or as its modifiers alone.
    return CString();
}

// The modifiers come in a fixed order whatever order they were typed in: "shift+ctrl+F5", parsed
// and turned back into text, reads "Ctrl+Shift+F5".
CString HotKeyToText(HotKey hotKey)
{
    CString text;
    if (hotKey.modifiers & HOTKEY_CTRL)
        text += "Ctrl+";
    if (hotKey.modifiers & HOTKEY_SHIFT)
        text += "Shift+";
    if (hotKey.modifiers & HOTKEY_ALT)
        text += "Alt+";
    return text + KeyCodeToText(hotKey.key);
}

void FillHotKeyList(CListCtrl* list)
{
    auto& actions = HotKeyActions();
    // The defaults are made before the list is tested, so a call with null still fills an empty
    // action table.
    if (actions.empty()) {
        for (size_t i = 0; i < kDefaultActions.size(); ++i) {
            auto action = std::make_unique<HotKeyAction>();
            action->id = static_cast<int32_t>(i);
            action->name = kDefaultActions[i];
            actions.push_back(std::move(action));
        }
    }
    if (!list)
        return;
    for (const auto& action : actions) {
        const int row = list->InsertItem(list->GetItemCount(), action->name.GetString());
        // The row borrows the pointer; the action table keeps ownership.
        list->SetItemData(row, reinterpret_cast<DWORD_PTR>(action.get()));
        list->SetItemText(row, 1, HotKeyToText(action->hotKey).GetString());
        list->SetItemText(row, 2, action->word.GetString());
    }
}

void ApplyHotKeyList(CListCtrl* list)
{
    if (!list)
        return;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        const auto* action = reinterpret_cast<const HotKeyAction*>(list->GetItemData(row));
        if (!action)
            continue;
        // An action without a word or without a key adds nothing to that map. When two rows share
        // a key, the later row wins, unlike loading, where the first entry is kept.
        if (!action->word.IsEmpty())
            HotKeyWords()[action->word.GetString()] = action->id;
        if (!action->hotKey.IsNone())
            HotKeyBindings()[action->hotKey.Value()] = action->id;
    }
}
