#pragma once
// The option word of copying one formula tree into another.

#include <cstdint>

enum : uint32_t {
    kCopyFlagFilter = 0xFFFF,      // only formulas with one of these flags (none: any)
    kCopyCommonOnly = 0x1,         // the frequently used formulas
    kCopyOwnOnly = 0x20,           // the formulas written by the user
    kCopyAppend = 0x10000,         // copy from manager trees only
    kCopyClearFirst = 0x20000,     // clear the target first
    kCopyFlat = 0x80000,           // groups left out, formulas under their root
    kCopyNoKnownRoots = 0x100000,  // no roots for known types
    kCopyRemoveEmpty = 0x200000,   // the caller removes the items left empty
};
