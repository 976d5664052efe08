#pragma once
// Small shared functions that know the markets: Hong Kong price steps, chart
// periods, futures deal kinds, the instrument word of a market, the markets
// the user may not view, which periods are merged locally, report columns
// as quote fields, the masked quote record, a few record helpers and the
// node chains of the tools.

#include <cstdint>

#include "core/StockCode.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/Map.h"

class CStockInfo;

// The step of a Hong Kong price band; 0.05 for a market type whose low four
// bits are 3, whatever the price.
float GetPriceTick(float price, int marketType);

// Chart period kinds 1 to 10: multiplier, base period code (0x10 day, 0x30
// five-minute, 0xC0 one-minute, 0xE0 second) and name; kind 9 is the user's
// multi-period from the application profile. 1 for kinds 1 to 10, else 0;
// the multiplier is set to 1 first in every case.
BOOL GetPeriodInfo(int kind, int16_t* multiplier, uint16_t* baseCode, CString* name, int* type);

// "双平仓", "双开仓", "换手", "空平仓", "多平仓", "多开仓" or "空开仓".
CString GetFuturesDealKindName(int volume, int change, uint8_t buyerInitiated);

// "合约", "货币" or "股票" by the market class.
CString GetMarketKindWord(int marketType);

// The markets the user may not view, by number: a market type written in
// hexadecimal and read back as decimal (0x1101 is 1101).
int MarketTypeNumber(int marketType);
void AddFilteredMarketNumber(int number);
void ClearFilteredMarketNumbers();
BOOL IsFilteredMarketType(int marketType);

// The information service's 16-bit option word, set by the page frame from
// the service's answers; bit 0x2000 asks for periods to be merged locally.
uint16_t GetServiceOptionWord();
void SetServiceOptionWord(uint16_t word);
// 1 when bit 0x2000 is set and the multiplier is 1, 3, 6, 7, 12, 24, 30, 90 or 360.
BOOL IsLocalMergedPeriod(int multiplier);

// Index of the quote field (P0 to P27) a report column shows, -1 for none.
int GetQuoteFieldIndex(int columnId);

// Reads a masked quote record: two leading integers (into head when given),
// then one value per set bit of mask28 (bits 0 to 27) into values28[bit],
// then one per set bit of mask6 (bits 0 to 5) into values6[bit]. Returns the
// pointer behind the last value read; null when source or an array is null.
const uint8_t* UnpackMaskedFields(const void* source, uint32_t mask28, uint32_t mask6, int32_t* values28,
                                  int32_t* values6, int32_t* head);
// Bytes of the values of one mask: 4 per set bit; 256 when bit 0x40 is set.
int MaskedFieldsSize(uint32_t mask);

// The six code characters of the record's StockCode.
CString GetCodeText(const CStockInfo* record);
// -1, 0 or 1 from a byte-wise unsigned comparison of the key with the
// record's StockCode; the twin gives 0 for a null record.
int CompareStockCodeKey(const StockCode* key, const CStockInfo* record);
int CompareStockCodeKeyOrNull(const StockCode* key, const CStockInfo* record);
// The second and third 32-bit fields of a plain record, or zeros for none.
void CopyObjectPair(int32_t pair[2], const void* const* object);
// The value stored under the key, else stores value and returns it.
void* MapLookupOrAdd(CMapWordToPtr* map, WORD key, void* value);

// Node chains: a node holds a data pointer and the next node; a chain table
// is a pointer array of chain heads (which it owns).
struct ListNode {
    void* m_pData = nullptr;
    ListNode* m_pNext = nullptr;
};
// Appends a new head with three empty nodes behind it; returns the head.
ListNode* AddNodeChain(CPtrArray* table);
// The n-th node behind the head (0 = the first), null past the end.
ListNode* GetListNode(ListNode* head, int n);
// Appends n (taken as 16-bit) empty nodes at the end of the node's chain.
void AppendNodes(ListNode* node, int n);
// Deletes every chain and empties the table.
void ClearNodeChains(CPtrArray* table);
