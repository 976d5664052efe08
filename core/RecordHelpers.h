#pragma once
// Small helpers on records that many parts share.

#include <cstdint>

#include "core/StockCode.h"
#include "platform/base/CString.h"
#include "platform/base/Map.h"

class CStockInfo;

// The code of a StockCode: at most 6 characters, ending early at a zero byte.
CString GetCodeString(const StockCode* code);
CString GetItemCodeString(const CStockInfo* record);
// Zeroes the buffer, then writes at most size - 1 characters of a, b and c.
char* ConcatThree(char* buffer, int size, const char* a, const char* b, const char* c);
// The value under key in a word-keyed pointer map; NULL for a NULL map or a missing key.
void* LookupWordPtr(const CMapWordToPtr* map, WORD key);
// The market-specific part of a real-time quote record: class 0x1000 index
// types +80, other class 0x1000 types +112, class 0x2000 +108, classes 0x4000
// and 0x5000 +96, class 0x8000 +24; NULL otherwise.
void* QuoteRecordMarketPart(const StockCode* code, void* quote);

struct IntradayLocation;
// Bytes of the data block in use of an intraday data file entry; 0 for NULL.
uint32_t GetEntryDataLength(const IntradayLocation* entry);

// A buffer with its size and a second buffer, released through the typed
// release function (kind 0), or deleted when none is installed.
struct BufferPair {
    uint8_t* m_pData = nullptr;
    int32_t m_nSize = 0;
    uint8_t* m_pSecond = nullptr;

    void Free();
};
