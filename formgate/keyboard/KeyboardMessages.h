#pragma once
// Private messages of the keyboard wizard's windows and the fields of the
// placement record the wizard reads beyond its named members.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

#include "formula/engine/SharedRecords.h"
#include "platform/window/WinUser.h"

// The wizard's key router: wParam a character (its code point) or, with
// kKeyboardVirtualKey, the virtual key of a key-down; lParam the sending CWnd*.
// Keys and characters travel apart because their codes overlap: the arrow and
// paging keys share their numbers with "!", "\"", "#", "$", "%", "&", "'" and "(".
constexpr UINT WM_KEYBOARD_CHAR = 0x40A;
constexpr WPARAM kKeyboardVirtualKey = 0x10000;
// The matching worker finished a pass (wParam its generation).
constexpr UINT WM_KEYBOARD_MATCHED = 0x40B;

// The placement record ends, after its four words of the host's, with a
// re-match flag (byte 11 of those words) and a seven-byte initial text.
inline constexpr size_t kPlacementRematchByte = 11;
inline constexpr size_t kPlacementInitialText = 12;
inline constexpr size_t kPlacementInitialTextSize = 7;

static_assert(offsetof(KeyboardPlacement, words) + kPlacementInitialText + kPlacementInitialTextSize <=
                  sizeof(KeyboardPlacement),
              "the initial text lies inside the placement record");

inline const uint8_t* PlacementTail(const KeyboardPlacement& placement)
{
    return reinterpret_cast<const uint8_t*>(placement.words);
}
inline uint8_t* PlacementTail(KeyboardPlacement& placement) { return reinterpret_cast<uint8_t*>(placement.words); }

inline bool PlacementRematch(const KeyboardPlacement& placement)
{
    return PlacementTail(placement)[kPlacementRematchByte] != 0;
}
inline std::string PlacementInitialText(const KeyboardPlacement& placement)
{
    const auto* text = reinterpret_cast<const char*>(PlacementTail(placement) + kPlacementInitialText);
    return std::string(text, strnlen(text, kPlacementInitialTextSize));
}
inline void ClearPlacementInitialText(KeyboardPlacement& placement)
{
    std::memset(PlacementTail(placement) + kPlacementInitialText, 0, kPlacementInitialTextSize);
}
inline void SetPlacementInitialText(KeyboardPlacement& placement, const std::string& text)
{
    ClearPlacementInitialText(placement);
    std::memcpy(PlacementTail(placement) + kPlacementInitialText, text.data(),
                std::min(text.size(), kPlacementInitialTextSize));
}
