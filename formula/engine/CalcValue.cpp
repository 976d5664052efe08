#include "formula/engine/CalcValue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/HostAlloc.h"
#include "platform/base/CString.h"

// The host's hook pair makes and frees these records with its own view of
// them; the two views must agree field for field.
static_assert(sizeof(CalcValue) == sizeof(CalcValueLayout));
static_assert(offsetof(CalcValue, extra) == offsetof(CalcValueLayout, m_pExtra));
static_assert(sizeof(CalcExtra) == sizeof(CalcExtraLayout));
static_assert(offsetof(CalcExtra, value) == offsetof(CalcExtraLayout, m_dValue));
static_assert(offsetof(CalcExtra, text) == offsetof(CalcExtraLayout, m_pText));
static_assert(offsetof(CalcExtra, count) == offsetof(CalcExtraLayout, m_nCount));
static_assert(offsetof(CalcExtra, values) == offsetof(CalcExtraLayout, m_pValues));

namespace {

HostAllocFn g_hostAlloc = nullptr;
HostFreeFn g_hostFree = nullptr;

// A kind-4 block: eight header bytes whose second word is the count, so the
// elements that follow stay 8-byte aligned.
constexpr size_t kArrayHeader = 8;

int32_t* CountWordOf(CalcValue* first)
{
    return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(first) - sizeof(int32_t));
}

}  // namespace

HostAllocFn GetHostAlloc() { return g_hostAlloc; }
HostFreeFn GetHostFree() { return g_hostFree; }

void SetHostHooks(HostAllocFn alloc, HostFreeFn free)
{
    // Blocks kept by this thread go back through the pair that made them.
    if (alloc != g_hostAlloc || free != g_hostFree)
        FlushSeriesPool();
    g_hostAlloc = alloc;
    g_hostFree = free;
}

// ---- the series pool ----
// An evaluation makes and drops series of the bar count by the dozen, and a
// screening does it again for every stock. Blocks the engine releases are
// kept (per thread, a bounded number of bytes) for its next request of the
// same length, instead of going back to the host's allocator, which would
// hand large blocks to the system only to fault them in again. Each kept
// block remembers the hook pair that made it and goes back through that
// pair's release hook in the end, so the hooks' contract holds: a block is
// released by the allocator that made it.

namespace {

constexpr size_t kPoolBytes = 64u << 20;
constexpr size_t kPoolBlocks = 64;

struct KeptBlock {
    CalcValue* first;
    int32_t count;
    HostAllocFn alloc;
    HostFreeFn free;
};

class SeriesPool {
public:
    ~SeriesPool() { Flush(); }

    // fill: every element set invalid and without attachment, as the host
    // makes them; otherwise the block is left as it is for the caller to
    // write (HostAllocSeriesToWrite).
    CalcValue* Take(int32_t count, bool fill)
    {
        const size_t i = Fitting(count);
        if (i < m_blocks.size()) {
            const KeptBlock kept = m_blocks[i];
            m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(i));
            m_bytes -= Bytes(kept.count);
            CalcValue* elements = kept.first;
            if (kept.count > count) {
                // A little longer: the tail is dropped from the block's own
                // count, so whoever frees it frees (and releases) count
                // elements; its memory goes back with the block.
                for (int32_t k = count; k < kept.count; ++k)
                    elements[k].Release();
                *CountWordOf(elements) = count;
            }
            // As the host makes them: every element invalid, no attachment.
            // Attachments are rare: noted in the one pass of the fill, and
            // given back after it only when there were any.
            if (!fill)
                return elements;
            uintptr_t attached = 0;
            for (int32_t k = 0; k < count; ++k) {
                attached |= reinterpret_cast<uintptr_t>(elements[k].extra);
                elements[k].value = kInvalidValue;
            }
            for (int32_t k = 0; attached != 0 && k < count; ++k)
                elements[k].Release();
            return elements;
        }
        return nullptr;
    }

    // The newest kept block of this length made by the hooks in force, else
    // the newest a little longer (the stocks of a scan differ by a few bars,
    // so blocks of the exact length are seldom kept); size() when none.
    size_t Fitting(int32_t count) const
    {
        const int32_t longest = count + count / 8;
        size_t longer = m_blocks.size();
        for (size_t i = m_blocks.size(); i-- > 0;) {
            const KeptBlock& kept = m_blocks[i];
            if (kept.count < count || kept.count > longest || kept.alloc != g_hostAlloc || kept.free != g_hostFree)
                continue;
            if (kept.count == count)
                return i;
            if (longer == m_blocks.size())
                longer = i;
        }
        return longer;
    }

    // False when the block does not fit: the caller releases it.
    bool Keep(CalcValue* first)
    {
        const int32_t count = CalcValueArrayCount(first);
        if (count <= 0 || !g_hostAlloc || !g_hostFree)
            return false;
        if (m_bytes + Bytes(count) > kPoolBytes || m_blocks.size() >= kPoolBlocks) {
            if (m_blocks.empty())
                return false;
            // The oldest block makes room.
            const KeptBlock oldest = m_blocks.front();
            m_blocks.erase(m_blocks.begin());
            m_bytes -= Bytes(oldest.count);
            oldest.free(oldest.first, kAllocCalcValues);
            if (m_bytes + Bytes(count) > kPoolBytes)
                return false;
        }
        m_blocks.push_back({first, count, g_hostAlloc, g_hostFree});
        m_bytes += Bytes(count);
        return true;
    }

    void Flush()
    {
        for (const KeptBlock& kept : m_blocks)
            kept.free(kept.first, kAllocCalcValues);
        m_blocks.clear();
        m_bytes = 0;
    }

private:
    static size_t Bytes(int32_t count) { return static_cast<size_t>(count) * sizeof(CalcValue); }

    std::vector<KeptBlock> m_blocks;
    size_t m_bytes = 0;
};

SeriesPool& Pool()
{
    thread_local SeriesPool pool;
    return pool;
}

}  // namespace

void FlushSeriesPool()
{
    Pool().Flush();
}

void* HostAlloc(intptr_t argument, uint32_t kind)
{
    if (!g_hostAlloc)
        return nullptr;
    if (kind == kAllocCalcValues && argument > 0 && argument <= INT32_MAX) {
        if (CalcValue* kept = Pool().Take(static_cast<int32_t>(argument), true))
            return kept;
    }
    return g_hostAlloc(argument, kind);
}

CalcValue* HostAllocSeriesToWrite(int32_t count)
{
    if (!g_hostAlloc || count <= 0)
        return nullptr;
    if (CalcValue* kept = Pool().Take(count, false))
        return kept;
    return static_cast<CalcValue*>(g_hostAlloc(count, kAllocCalcValues));
}

void HostFree(void* block, uint32_t kind)
{
    if (!g_hostFree || !block)
        return;
    if (kind == kAllocCalcValues && Pool().Keep(static_cast<CalcValue*>(block)))
        return;
    g_hostFree(block, kind);
}

// ---- CalcValue ----

void CalcValue::Release()
{
    if (!extra)
        return;
    if (g_hostFree)
        g_hostFree(extra, kAllocCalcExtra);
    extra = nullptr;
}

void CalcValue::CopyWithExtra(const CalcValue* source)
{
    if (!source || source == this)
        return;
    value = source->value;
    Release();
    if (source->extra && g_hostAlloc)
        extra = static_cast<CalcExtra*>(
            g_hostAlloc(reinterpret_cast<intptr_t>(source->extra), kAllocCalcExtra));
}

CalcExtra* CalcValue::ResetExtra(const CalcExtra* source, bool force)
{
    Release();
    if (g_hostAlloc && (source || force))
        extra = static_cast<CalcExtra*>(g_hostAlloc(reinterpret_cast<intptr_t>(source), kAllocCalcExtra));
    return extra;
}

// ---- CalcExtra ----

void CalcExtra::Clear()
{
    kind = param1 = param2 = param3 = 0;
    value = 0.0;
    text = nullptr;
    count = 0;
    values = nullptr;
}

void CalcExtra::Release()
{
    if (g_hostFree) {
        if (text)
            g_hostFree(text, kAllocStringCopy);
        text = nullptr;
    }
    count = 0;
    if (g_hostFree) {
        if (values)
            g_hostFree(values, kAllocCalcValues);
        values = nullptr;
    }
}

void CalcExtra::FreeValues()
{
    count = 0;
    if (g_hostFree) {
        if (values)
            g_hostFree(values, kAllocCalcValues);
        values = nullptr;
    }
}

CString* CalcExtra::SetText(const CString* newText)
{
    // Copy first: the new text may be this record's own.
    CString* copy = nullptr;
    if (newText && g_hostAlloc)
        copy = static_cast<CString*>(g_hostAlloc(reinterpret_cast<intptr_t>(newText), kAllocStringCopy));
    if (text && g_hostFree)
        g_hostFree(text, kAllocStringCopy);
    text = copy;
    return text;
}

CString* CalcExtra::SetText(const char* newText)
{
    if (!newText)
        return SetText(static_cast<const CString*>(nullptr));
    CString temp(newText);
    return SetText(&temp);
}

void CalcExtra::CopyFrom(const CalcExtra* source)
{
    if (!source || source == this)
        return;
    kind = source->kind;
    param1 = source->param1;
    param2 = source->param2;
    param3 = source->param3;
    value = source->value;
    SetText(source->text);
    if (source->values && source->count > 0) {
        FreeValues();
        if (!g_hostAlloc)
            return;
        values = static_cast<CalcValue*>(g_hostAlloc(source->count, kAllocCalcValues));
        if (!values)
            return;
        count = source->count;
        for (int32_t i = 0; i < count; ++i)
            values[i].CopyWithExtra(&source->values[i]);
    }
}

void FillValues(CalcValue* elements, int32_t count, CalcValue fill)
{
    if (elements) {
        for (int32_t i = 0; i < count; ++i)
            elements[i].value = fill.value;
    }
    fill.Release();
}

void WriteValues(CalcValue* elements, int64_t count, double v)
{
    for (int64_t i = 0; elements && i < count; ++i)
        WriteValue(elements[i], v);
}

void ReleaseAttachments(CalcValue* elements, int64_t count)
{
    for (int64_t i = 0; elements && i < count; ++i) {
        if (elements[i].extra) [[unlikely]]
            elements[i].Release();
    }
}

void WriteValues(CalcValue* elements, const double* values, int64_t count)
{
    for (int64_t i = 0; elements && i < count; ++i)
        WriteValue(elements[i], values[i]);
}

// ---- block layouts of kinds 3 and 4 ----

CalcValue* NewCalcValueArray(int32_t count)
{
    if (count < 1)
        return nullptr;
    const size_t bytes = kArrayHeader + sizeof(CalcValue) * static_cast<size_t>(count);
    void* block = std::malloc(bytes);
    if (!block)
        return nullptr;
    auto* first = reinterpret_cast<CalcValue*>(static_cast<char*>(block) + kArrayHeader);
    *CountWordOf(first) = count;
    for (int32_t i = 0; i < count; ++i)
        new (&first[i]) CalcValue();
    return first;
}

int32_t CalcValueArrayCount(const CalcValue* first)
{
    return first ? *CountWordOf(const_cast<CalcValue*>(first)) : 0;
}

void DeleteCalcValueArray(CalcValue* first)
{
    if (!first)
        return;
    const int32_t count = *CountWordOf(first);
    for (int32_t i = 0; i < count; ++i)
        first[i].Release();
    std::free(reinterpret_cast<char*>(first) - kArrayHeader);
}
