#pragma once
// The host allocation hook and the typed release function: memory that
// crosses between parts of the program, and between the program and the
// formula library, is made and released through this pair, so a block is
// always released by the allocator that made it. The kind says what is made.

#include <cstdint>

#include "platform/base/Array.h"
#include "platform/base/CString.h"

using HostAllocKind = uint32_t;
constexpr HostAllocKind HOST_ALLOC_BYTES = 0;        // zero-filled bytes (argument: count)
constexpr HostAllocKind HOST_ALLOC_BLOCK256 = 1;     // 256-byte block appended to a pointer array
constexpr HostAllocKind HOST_ALLOC_LIST_RECORD = 2;  // list record appended to a pointer array
constexpr HostAllocKind HOST_ALLOC_CALC_EXTRA = 3;   // CalcExtra, deep copy of the argument
constexpr HostAllocKind HOST_ALLOC_CALC_VALUES = 4;  // array of CalcValue (argument: count)
constexpr HostAllocKind HOST_ALLOC_TEXT = 5;         // empty text object
constexpr HostAllocKind HOST_ALLOC_TEXT_COPY = 6;    // copy of the text object the argument points to

// Layout of the formula engine's series element and its attachment, as the
// hook makes, copies and releases them. The engine's CalcValue and CalcExtra
// must have exactly this layout (packed, the pointer right behind the double).
struct CalcExtraLayout;
#pragma pack(push, 1)
struct CalcValueLayout {
    double m_dValue;
    CalcExtraLayout* m_pExtra;
};
struct CalcExtraLayout {
    uint8_t m_nKind;
    uint8_t m_nParams[3];
    double m_dValue;
    CString* m_pText;
    int32_t m_nCount;
    CalcValueLayout* m_pValues;
};
#pragma pack(pop)
static_assert(sizeof(CalcValueLayout) == 8 + sizeof(void*));
static_assert(sizeof(CalcExtraLayout) == 16 + 2 * sizeof(void*));

// The value a fresh series element holds: 2147483647 as a double.
constexpr double CALC_INVALID_VALUE = 2147483647.0;

// Record of kind 2: a word left as it is, an empty pointer array, a word 0.
struct HostListRecord {
    int32_t m_nTag = 0;
    CPtrArray m_items;
    int32_t m_nCount = 0;
};

// The argument is a count or size, or a pointer (pointer-sized here, as the
// hook is called within one process).
void* HostAllocHook(intptr_t argument, HostAllocKind kind);
void ReleaseTyped(void* block, HostAllocKind kind);

// The two process-wide function pointers. Both are null until the main
// window installs them; nothing uninstalls them.
using HostAllocFn = void* (*)(intptr_t argument, HostAllocKind kind);
using ReleaseTypedFn = void (*)(void* block, HostAllocKind kind);
void InstallHostAllocHooks(HostAllocFn alloc, ReleaseTypedFn release);
HostAllocFn GetHostAllocFn();
ReleaseTypedFn GetReleaseTypedFn();
