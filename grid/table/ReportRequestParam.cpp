/*
 * Copies names into the fixed-size field of a report request and reads them back, and builds a
 * whole request from a page's stock record.
 */
#include "grid/table/ReportRequestParam.h"

#include <algorithm>

#include "draw/base/PageStockRecord.h"

void CopyFixedText(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    if (!text || size == 0)
        return;
    // One byte is kept for the ending zero. Eight bytes of text, "ab" and two 3-byte characters,
    // in a field of 8 start at length 7; bytes 7 and 6 are continuation bytes, so 5 bytes are
    // copied.
    size_t length = std::min(std::strlen(text), size - 1);
    // Never leave half of a multi-byte character at the end.
    while (length > 0 && length < std::strlen(text) &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(field, text, length);
}

void ReportRequestParam::SetBlockName(const char* name)
{
    CopyFixedText(blockName, sizeof(blockName), name);
}

CString ReportRequestParam::GetBlockName() const
{
    // The length is bounded by the field, so a name that fills it without an ending zero is still
    // read correctly.
    return CString(blockName, static_cast<int>(strnlen(blockName, sizeof(blockName))));
}

ReportRequestParam ReportRequestOf(const PageStockRecord& block)
{
    ReportRequestParam request;
    request.kind = block.m_nPageKind;
    request.flags = static_cast<uint32_t>(block.m_nParam);
    request.stock = block.m_code;
    request.SetBlockName(block.GetName());
    return request;
}
