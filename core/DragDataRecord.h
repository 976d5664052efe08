#pragma once
// The record "Compile Drag Data" carries between windows: a code, a text, a
// stock and a view context. It lives below the communication tools and the
// formula library alike, since both sides and the windows between them read
// its fields by name, never by offset. Text in the fixed-size field is GBK;
// the accessors take and give UTF-8.

#include <cstddef>
#include <cstdint>

#include "core/StockCode.h"
#include "platform/base/CString.h"

#pragma pack(push, 1)

// The current context of a view, copied bitwise between views.
struct ViewLinkInfo {
    int32_t first;
    int32_t second;
    StockCode stock;
    uint8_t flag;
    char text[31];       // not touched by Clear
    int32_t words[6];

    void Clear();
};
static_assert(sizeof(ViewLinkInfo) == 72);

// lParam of "Compile Drag Data": a code, a text, a stock and a view context.
struct DragDataRecord {
    int32_t code;
    char text[256];      // GBK, NUL-terminated
    StockCode stock;
    ViewLinkInfo link;

    void Reset();        // code -1, everything else zero
    void Clear();        // text, stock and link zeroed, code kept
    void SetText(const CString& utf8);
    CString GetText() const;
    void SetStock(const StockCode* code);
    void SetLink(const void* link72);
};
static_assert(sizeof(DragDataRecord) == 340);
// Windows of the other deliverable and stored drag records read the stock here.
static_assert(offsetof(DragDataRecord, stock) == 260);

#pragma pack(pop)
