/*
 * Carries bytes to and from a library's single export. A caller fills an OutDataRequest through
 * Resize or SetText and hands it to COutDataLib::Call, which passes it on as it is. The owns flag
 * decides whether the record frees its block, so it must match how the block was made.
 */
#include "core/OutDataLib.h"

#include <cstring>

OutDataRequest::OutDataRequest(BOOL ownsData) : length(0), data(nullptr), owns(ownsData ? 1 : 0), allocator(nullptr) {}

void OutDataRequest::Clear()
{
    if (!owns)
        return;
    delete[] data;
    data = nullptr;
    length = 0;
}

void OutDataRequest::Resize(int n)
{
    if (n <= 0) {
        Clear();
        return;
    }
    if (n == length)
        return;
    // Without ownership the old block is left alone and only the pointer is replaced.
    if (owns) {
        delete[] data;
        data = nullptr;
        length = 0;
    }
    // A block the allocator gives belongs to whoever gave the allocator.
    data = allocator ? static_cast<uint8_t*>(allocator(n, HOST_ALLOC_BYTES)) : new uint8_t[static_cast<size_t>(n)]();
    length = n;
}

BOOL OutDataRequest::SetText(const char* text)
{
    // The length counts the terminating zero: "abc" gives 4, null or empty text 1. The text must
    // not lie in the record's own block, which Resize may free before the copy.
    const size_t size = std::strlen(text ? text : "") + 1;
    Resize(static_cast<int>(size));
    if (!data)
        return FALSE;
    std::memcpy(data, text ? text : "", size);
    return TRUE;
}

COutDataLib::COutDataLib(const char* libraryName) { Load(libraryName); }

BOOL COutDataLib::Load(const char* libraryName)
{
    if (m_module)
        return TRUE;
    m_module = LoadLibraryA(libraryName);
    if (!m_module)
        return FALSE;
    m_getOutData = reinterpret_cast<GetOutDataFn>(GetProcAddress(m_module, "GetOutData"));
    return m_getOutData != nullptr;
}

void COutDataLib::Free()
{
    // Forgotten as well: a call after this must not reach an unloaded library.
    if (m_module)
        FreeLibrary(m_module);
    m_module = nullptr;
    m_getOutData = nullptr;
}

int32_t COutDataLib::Call(OutDataRequest* request, void* context, int32_t code) const
{
    return m_getOutData ? m_getOutData(request, context, code) : 0;
}
