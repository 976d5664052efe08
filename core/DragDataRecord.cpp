/*
 * Fills and clears the fixed-layout drag record; the setters start with Clear, so a record holds
 * just one of text, stock or link, while its code stays.
 */
#include "core/DragDataRecord.h"

#include <cstring>

#include "platform/base/TextEncoding.h"

void ViewLinkInfo::Clear()
{
    auto* bytes = reinterpret_cast<uint8_t*>(this);
    // Bytes 0..16 are the fields before text, 48..71 the words after its 31 bytes.
    std::memset(bytes, 0, 17);
    std::memset(bytes + 48, 0, 24);
}

void DragDataRecord::Reset()
{
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    code = -1;
}

void DragDataRecord::Clear()
{
    std::memset(text, 0, sizeof text);
    std::memset(static_cast<void*>(&stock), 0, sizeof stock);
    std::memset(static_cast<void*>(&link), 0, sizeof link);
}

void DragDataRecord::SetText(const CString& utf8)
{
    Clear();
    CopyToGbkField(text, sizeof text, utf8.str(), true);
}

CString DragDataRecord::GetText() const
{
    return CString(ReadGbkField(text, sizeof text));
}

void DragDataRecord::SetStock(const StockCode* code)
{
    Clear();
    if (code)
        std::memcpy(static_cast<void*>(&stock), code, sizeof stock);
}

void DragDataRecord::SetLink(const void* link72)
{
    // Clear comes first, so link72 must not point into this record.
    Clear();
    if (link72)
        std::memcpy(static_cast<void*>(&link), link72, sizeof link);
}
