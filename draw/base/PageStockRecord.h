#pragma once
// The page and stock record: the context block of every view (page kind and
// current stock) and a record of the page files. 72 bytes, little-endian.

#include <cstdint>

#include "core/StockCode.h"
#include "platform/base/CString.h"

class CArchive;

#pragma pack(push, 1)
struct PageStockRecord {
    int32_t m_nPageKind = 0;
    // Low byte: the chart period; high word 1 or 3 (SetPeriod). Page kinds 80
    // and 272 also use the low byte or the whole value as a sub-code.
    int32_t m_nParam = 0;
    StockCode m_code;
    char m_szName[32] = {};  // GBK, zero-terminated
    int16_t m_values[12] = {};

    // Two ints, the market type, the code as an archive string, the 32 name
    // bytes and the twelve shorts; the shorts are read back only while the
    // page-record format is above 0.
    void Serialize(CArchive& ar);
    CString GetName() const;
    void SetName(const char* utf8);
};
#pragma pack(pop)
static_assert(sizeof(PageStockRecord) == 72, "PageStockRecord is 72 bytes in page files");

// The program-wide page-record format (the version of the page file being
// read); 1 unless a loader sets it.
int GetPageRecordFormat();
void SetPageRecordFormat(int format);
