#pragma once
// The rules of the formula pickers: which copies of the manager's four
// formula trees fill a picker, with which copy flags. A picker embedded in a
// host window (EXPRESS_EMBED_TREE) is registered with its record and filled
// again by the same plan after every change of the manager's formulas; the
// tab control of the library's dialogs fills its tree by the tab's flags.
// The trees themselves (and the copying) are the formula tree's.

#include <array>
#include <cstdint>
#include <vector>

#include "formgate/trees/FormulaCopyOptions.h"

// One copy of a manager tree into a picker: the tree of `type` (1, 2, 4 or
// 8; 0 for "each of the four in tab order") with the flags and argument.
struct PickerCopy {
    uint8_t type;
    uint32_t flags;
    int32_t argument;
    bool operator==(const PickerCopy&) const = default;
};

// What a registered picker was made with.
struct PickerRecord {
    uint32_t copyFlags = 0;
    int32_t argument = 0;
    int32_t typeMask = 0;  // the request type; its low nibble names the kinds
    bool operator==(const PickerRecord&) const = default;
};

// The copy flags of EXPRESS_EMBED_TREE for a request type and argument.
uint32_t EmbedCopyFlags(int32_t type, int32_t argument);
// The record an embedded picker is registered with.
PickerRecord EmbedPickerRecord(int32_t type, int32_t argument);

// The copies that fill a picker from its record (embedding and refreshing
// alike), in order; then, when the flags ask for it, its empty items go.
std::vector<PickerCopy> PlanPickerCopies(const PickerRecord& record);
// CopyAllTrees: the four trees in tab order; flags of exactly kCopyAppend
// clear the picker with the first copy.
std::vector<PickerCopy> PlanCopyAllTrees(uint32_t flags);

// The four tabs of the dialogs' formula picker, always in this order.
struct FormulaTabPage {
    const char* caption;
    uint32_t copyFlags;
};
inline constexpr std::array<FormulaTabPage, 4> kFormulaTabPages = {{
    {"公式组", 0},
    {"所有", kCopyFlat},
    {"常用", kCopyFlat | kCopyCommonOnly},
    {"自编", kCopyFlat | kCopyOwnOnly},
}};
