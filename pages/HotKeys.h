#pragma once
// Keyboard hot keys: a small set of page actions bound to keys with Ctrl,
// Shift and Alt, each with a keyboard-wizard word. The bindings live in
// process-wide tables, are saved in named keyboard files, and one of those
// files is loaded as the hot-key template of the current window style. The
// page views ask HotKeyDispatch from their key-down handling.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/CString.h"
#include "draw/base/HotKeyTarget.h"
#include "platform/base/WinTypes.h"

class CListCtrl;
class CWnd;

constexpr uint16_t HOTKEY_CTRL = 0x8;
constexpr uint16_t HOTKEY_SHIFT = 0x4;
constexpr uint16_t HOTKEY_ALT = 0x10;
// Dispatch's answer when no binding matches.
constexpr int HOTKEY_NOT_BOUND = 0x7FFFFFFF;
constexpr int HOTKEY_ACTION_COUNT = 16;

#pragma pack(push, 1)
struct HotKey {
    uint16_t modifiers = 0;
    uint16_t key = 0;
    // The lookup value of the binding.
    uint32_t Value() const { return (static_cast<uint32_t>(key) << 16) | modifiers; }
    bool IsNone() const { return modifiers == 0 && key == 0; }
    bool operator==(const HotKey&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(HotKey) == 4);

struct HotKeyAction {
    int32_t id = -1;
    CString name;
    CString word;
    HotKey hotKey;
};

// The process-wide tables.
std::vector<std::unique_ptr<HotKeyAction>>& HotKeyActions();
std::map<uint32_t, int>& HotKeyBindings();
std::map<std::string, int>& HotKeyWords();

// Empties all three tables.
void ClearHotKeys();
// Mode 1 empties the tables and loads the file; mode 0 saves the tables
// into it, replacing it whole or not at all. 1 on success, 0 on failure
// (a load that fails part-way keeps what it read until then).
int HotKeyLoadSave(const char* path, int mode);
// Loads the keyboard file named by the current window style's hot-key
// template from the keyboard folder; an empty name loads nothing.
void LoadHotKeyTemplate();

// The action (0-15) bound to the key with the modifiers, -1 when none: the
// look-up the page views' own HotKeyDispatch goes through once installed.
int HotKeyBoundAction(UINT keyCode, UINT modifiers);
// The action the key (with the modifiers held now) is bound to, run on the
// target; HOTKEY_NOT_BOUND without a binding, an action or a target.
int HotKeyDispatch(HotKeyTarget* target, UINT keyCode, UINT repeat, UINT flags, CWnd* page);
// The same with the modifiers given (the key state is read by the former).
int HotKeyDispatchWith(HotKeyTarget* target, uint16_t modifiers, UINT keyCode, UINT repeat, UINT flags,
                       CWnd* page);

// Key texts as the settings dialogs write them ("Ctrl+Shift+F5").
HotKey ParseHotKeyText(const char* text);
CString HotKeyToText(HotKey hotKey);
CString KeyCodeToText(uint16_t key);
uint16_t KeyNameToCode(const char* text);

// The settings list: one row per action (name, key text, word; the row's
// item data is the action), the nine default actions made first when the
// list of actions is empty.
void FillHotKeyList(CListCtrl* list);
// Registers every row's word and key into the maps (existing entries are
// overwritten, nothing is removed).
void ApplyHotKeyList(CListCtrl* list);
