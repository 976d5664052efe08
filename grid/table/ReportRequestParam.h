#pragma once
// What a report grid is asked to show: the report kind, the request flags
// (block class in bits 8-11), the stock or market, the block name and an
// optional list of market types. Kept whole in report tab records and page
// files, so its layout is fixed.

#include <cstdint>
#include <cstring>

#include "core/StockCode.h"
#include "platform/base/CString.h"

#pragma pack(push, 1)
struct ReportRequestParam {
    int32_t kind = 0;
    uint32_t flags = 0;
    StockCode stock;
    char blockName[32] = {};  // UTF-8 here; page files keep it as GBK
    uint16_t marketList[12] = {};

    uint16_t BlockClass() const { return static_cast<uint16_t>(flags & 0x0F00); }
    uint16_t MarketClass() const { return static_cast<uint16_t>(stock.m_wMarket & 0xF000); }
    bool IsBlock() const { return BlockClass() == 0x200 || BlockClass() == 0x300; }
    // The block name, cut to 31 bytes on a whole character and terminated.
    void SetBlockName(const char* name);
    CString GetBlockName() const;
};
#pragma pack(pop)
static_assert(sizeof(ReportRequestParam) == 72, "a report request is 72 bytes");

struct PageStockRecord;
// The request of a page's block record: its page kind, parameter, stock and
// block name.
ReportRequestParam ReportRequestOf(const PageStockRecord& block);

// Copies text into a fixed field of size bytes: cut on a whole UTF-8
// character, zero-terminated, the rest zeroed.
void CopyFixedText(char* field, size_t size, const char* text);
