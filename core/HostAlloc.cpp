/*
 * Makes and frees heap blocks by kind: HostAllocHook picks the allocation, and ReleaseTyped needs
 * the kind the block was made with to pick the matching delete. Formula attachments form trees,
 * because each element of a value array can hold an attachment with an array of its own, so
 * copying and releasing both recurse. Two atomic pointers hold the installed pair for callers to
 * fetch; the functions here call each other directly and do not go through them.
 */
#include "core/HostAlloc.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <new>

namespace {

std::atomic<HostAllocFn> g_hostAlloc{nullptr};
std::atomic<ReleaseTypedFn> g_releaseTyped{nullptr};

// A value array is one block: an 8-byte head whose last 32-bit word holds the
// count, then the elements; the caller's pointer is the first element.
constexpr size_t kValueHead = 8;

int32_t* CountWordOf(CalcValueLayout* values)
{
    return reinterpret_cast<int32_t*>(reinterpret_cast<unsigned char*>(values) - sizeof(int32_t));
}

CalcValueLayout* AllocValues(intptr_t count)
{
    // The count has to fit the 32-bit word in the head, and the last test keeps the byte sum below
    // from wrapping where size_t is 32 bits wide.
    if (count < 1 || count > std::numeric_limits<int32_t>::max() ||
        static_cast<size_t>(count) > (std::numeric_limits<size_t>::max() - kValueHead) / sizeof(CalcValueLayout))
        return nullptr;
    // With 8-byte pointers an element takes 16 bytes, so three elements need 8 + 3 * 16 = 56
    // bytes; the count then sits at offset 4 and the caller's pointer is offset 8.
    size_t bytes = kValueHead + static_cast<size_t>(count) * sizeof(CalcValueLayout);
    auto* block = static_cast<unsigned char*>(::operator new(bytes, std::nothrow));
    if (!block)
        return nullptr;
    auto* values = reinterpret_cast<CalcValueLayout*>(block + kValueHead);
    *CountWordOf(values) = static_cast<int32_t>(count);
    // The memory is raw until here. The null attachments matter because ReleaseValues passes each
    // one to ReleaseTyped, which skips null.
    for (intptr_t i = 0; i < count; ++i)
        values[i] = CalcValueLayout{CALC_INVALID_VALUE, nullptr};
    return values;
}

// Accepts only a pointer that AllocValues returned: the count and the start of the block are both
// found by stepping back from it.
void ReleaseValues(CalcValueLayout* values)
{
    if (!values)
        return;
    int32_t count = *CountWordOf(values);
    for (int32_t i = 0; i < count; ++i) {
        ReleaseTyped(values[i].m_pExtra, HOST_ALLOC_CALC_EXTRA);
        values[i].m_pExtra = nullptr;
    }
    ::operator delete(reinterpret_cast<unsigned char*>(values) - kValueHead);
}

CString* AllocTextCopy(const CString* source)
{
    return new (std::nothrow) CString(source ? *source : CString());
}

CalcExtraLayout* AllocExtra(const CalcExtraLayout* source)
{
    auto* extra = new (std::nothrow) CalcExtraLayout{};
    if (!extra || !source)
        return extra;
    extra->m_nKind = source->m_nKind;
    std::memcpy(extra->m_nParams, source->m_nParams, sizeof(extra->m_nParams));
    extra->m_dValue = source->m_dValue;
    if (source->m_pText)
        extra->m_pText = AllocTextCopy(source->m_pText);
    if (source->m_pValues && source->m_nCount > 0) {
        extra->m_pValues = AllocValues(source->m_nCount);
        // m_nCount starts at 0 and is set only once the array exists, so a failed array allocation
        // leaves a copy with no values rather than a count without elements.
        if (extra->m_pValues) {
            extra->m_nCount = source->m_nCount;
            for (int32_t i = 0; i < source->m_nCount; ++i) {
                extra->m_pValues[i].m_dValue = source->m_pValues[i].m_dValue;
                // Recurses through AllocExtra once per nested attachment, so the source must be a
                // tree; a cycle would never end.
                if (source->m_pValues[i].m_pExtra)
                    extra->m_pValues[i].m_pExtra = AllocExtra(source->m_pValues[i].m_pExtra);
            }
        }
    }
    return extra;
}

}  // namespace

void* HostAllocHook(intptr_t argument, HostAllocKind kind)
{
    switch (kind) {
    case HOST_ALLOC_BYTES:
        if (argument < 1 || argument > std::numeric_limits<int32_t>::max())
            return nullptr;
        return new (std::nothrow) unsigned char[static_cast<size_t>(argument)]();
    case HOST_ALLOC_BLOCK256: {
        auto* array = reinterpret_cast<CPtrArray*>(argument);
        if (!array)
            return nullptr;
        // The bytes are not cleared, unlike those of HOST_ALLOC_BYTES. The array and the caller
        // end up with the same pointer, and releasing the block does not remove it from the array.
        auto* block = new (std::nothrow) unsigned char[256];
        if (block)
            array->Add(block);
        return block;
    }
    case HOST_ALLOC_LIST_RECORD: {
        auto* array = reinterpret_cast<CPtrArray*>(argument);
        if (!array)
            return nullptr;
        auto* record = new (std::nothrow) HostListRecord;
        array->Add(record);  // a failed record still takes its (null) entry
        return record;
    }
    case HOST_ALLOC_CALC_EXTRA:
        // A null argument is accepted and gives a zeroed attachment.
        return AllocExtra(reinterpret_cast<const CalcExtraLayout*>(argument));
    case HOST_ALLOC_CALC_VALUES:
        return AllocValues(argument);
    case HOST_ALLOC_TEXT:
        return new (std::nothrow) CString;
    case HOST_ALLOC_TEXT_COPY:
        return AllocTextCopy(reinterpret_cast<const CString*>(argument));
    default:
        return nullptr;
    }
}

void ReleaseTyped(void* block, HostAllocKind kind)
{
    if (!block)
        return;
    switch (kind) {
    case HOST_ALLOC_BYTES:
    case HOST_ALLOC_BLOCK256:
        delete[] static_cast<unsigned char*>(block);
        break;
    case HOST_ALLOC_LIST_RECORD:
        delete static_cast<HostListRecord*>(block);
        break;
    case HOST_ALLOC_CALC_EXTRA: {
        auto* extra = static_cast<CalcExtraLayout*>(block);
        delete extra->m_pText;
        // Frees the nested attachments too, so this must run before the record holding the pointer
        // is deleted.
        ReleaseValues(extra->m_pValues);
        delete extra;
        break;
    }
    case HOST_ALLOC_CALC_VALUES:
        ReleaseValues(static_cast<CalcValueLayout*>(block));
        break;
    case HOST_ALLOC_TEXT:
    case HOST_ALLOC_TEXT_COPY:
        delete static_cast<CString*>(block);
        break;
    default:
        break;
    }
}

void InstallHostAllocHooks(HostAllocFn alloc, ReleaseTypedFn release)
{
    g_hostAlloc.store(alloc);
    g_releaseTyped.store(release);
}

HostAllocFn GetHostAllocFn() { return g_hostAlloc.load(); }

ReleaseTypedFn GetReleaseTypedFn() { return g_releaseTyped.load(); }
