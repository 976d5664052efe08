/*
 * Null-tolerant accessors for codes, map entries and record parts, plus a bounded string join and
 * the release of a buffer pair.
 */
#include "core/RecordHelpers.h"

#include <cstring>

#include "core/HostAlloc.h"
#include "core/MarketData.h"
#include "core/StockInfo.h"

CString GetCodeString(const StockCode* code) { return code ? code->GetCode() : CString(); }

CString GetItemCodeString(const CStockInfo* record) { return record ? record->m_code.GetCode() : CString(); }

// The zero fill and the reserved last byte keep the result terminated even when it is cut: size 6
// with "ab", "cd" and "ef" gives "abcde". A null part is skipped. No part may lie inside the
// buffer, which is cleared first.
char* ConcatThree(char* buffer, int size, const char* a, const char* b, const char* c)
{
    if (!buffer || size <= 0)
        return buffer;
    std::memset(buffer, 0, static_cast<size_t>(size));
    size_t room = static_cast<size_t>(size) - 1, used = 0;
    for (const char* part : {a, b, c}) {
        for (; part && *part && used < room; ++part)
            buffer[used++] = *part;
    }
    return buffer;
}

// A key stored with a null pointer looks the same as a missing key.
void* LookupWordPtr(const CMapWordToPtr* map, WORD key)
{
    void* value = nullptr;
    if (!map || !map->Lookup(key, value))
        return nullptr;
    return value;
}

void* QuoteRecordMarketPart(const StockCode* code, void* quote)
{
    if (!code || !quote)
        return nullptr;
    auto* base = static_cast<uint8_t*>(quote);
    switch (GetMarketClass(code->m_wMarket)) {
    case MARKET_CLASS_SECURITIES:
        return base + (IsIndexType(code->m_wMarket) ? 80 : 112);
    case MARKET_CLASS_HONGKONG:
        return base + 108;
    case MARKET_CLASS_FUTURES:
    case MARKET_CLASS_FOREIGN_INDEX:
        return base + 96;
    case MARKET_CLASS_FOREX:
        return base + 24;
    default:
        return nullptr;
    }
}

uint32_t GetEntryDataLength(const IntradayLocation* entry) { return entry ? entry->m_dwDataLength : 0; }

// The struct has no destructor, so its owner must call this. Both buffers must come from the
// allocator that matches the branch taken, and the fields are cleared so that no dangling pointers
// remain.
void BufferPair::Free()
{
    if (ReleaseTypedFn release = GetReleaseTypedFn()) {
        release(m_pData, HOST_ALLOC_BYTES);
        release(m_pSecond, HOST_ALLOC_BYTES);
    } else {
        delete[] m_pData;
        delete[] m_pSecond;
    }
    m_pData = nullptr;
    m_nSize = 0;
    m_pSecond = nullptr;
}
