#pragma once
// The program-wide market map (market type -> CMarketData) and every lookup
// of a stock: by code, name or pinyin initials, by StockCode, by index key and
// by neighbourhood. Markets are visited in ascending market type, so a lookup
// over all markets finds Shanghai (0x1100) before Shenzhen (0x1200).

#include <cstdint>

#include "core/MarketData.h"
#include "core/StockCode.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"

// --- market map ------------------------------------------------------------

// The market of the exact type, else of its class (type & 0xF000); NULL for 0.
CMarketData* GetMarketInfo(uint16_t type);
// GetMarketInfo of the type with its sub-market nibble cleared.
CMarketData* GetMarketInfoByType(uint16_t type);
// Registers and takes ownership of the market: 1, or 0 for NULL or type 0.
// A type already present keeps its registered market (still 1); the caller
// keeps a market that was not taken (GetMarketInfo tells).
BOOL AddMarket(CMarketData* market);
// Removes (type & ~0xF), freeing its stocks; 1 when it was present.
BOOL RemoveMarket(uint16_t type);
void FreeAllMarkets();
// Empty markets 0x1400 (block indices) and 0xF000 (holder), once.
void CreateSpecialMarkets();
// Appends the markets of the class, keeping the array in ascending type;
// returns how many were added.
int CollectMarkets(uint16_t marketClass, CPtrArray* out);
// The same for the market type values (stored as pointer-sized integers).
int CollectMarketTypes(uint16_t marketClass, CPtrArray* out);
// Every stock of every market but 0x1400 and 0xF000 (of the class when it is
// not 0), appended to out; with a NULL array only counted.
int CollectStocks(CPtrArray* out, uint16_t marketClass);
// Command id of the sub-market whose full type is type | nibble; -1 when none.
int FindSubMarketId(uint16_t type, int nibble);
// Full type of the sub-market with the command id; -1 when none.
int FindSubMarketTypeById(int id);
// First sub-market command id of a market class; -1 for others.
int GetFirstSubMarketCommandId(uint16_t marketClass);

// --- stock lookups -----------------------------------------------------------

// Index of the stock in *out's array; STOCK_NOT_FOUND and *out = NULL when
// absent. type 0 searches every market; otherwise markets whose key agrees
// with type & 0xFFF0.
uint16_t FindStockIndex(CMarketData** out, const char* text, uint16_t type, int flags);
// The same over every market but 0x1400 and 0xF000, without the type filter.
uint16_t FindStockIndexAny(CMarketData** out, const char* text, uint16_t type, int flags);
// The stock; when absent the placeholder if create is set and flags lacks
// FIND_NO_PLACEHOLDER, else NULL.
CStockInfo* FindStock(const char* text, uint16_t type, int flags, BOOL create);
inline CStockInfo* FindStockEx(const char* text, uint16_t type, int flags, BOOL create)
{
    return FindStock(text, type, flags, create);
}
CStockInfo* FindStockAny(const char* text, uint16_t type, int flags);
CStockInfo* FindStockByCode(const StockCode* code, BOOL create);
inline CStockInfo* FindStockByCodeOnly(const StockCode* code) { return FindStockByCode(code, TRUE); }
CStockInfo* FindStockByKey(int key);
// Code of an index key; *type 0xFFFF and an empty text for an unknown key.
CString IndexKeyToCode(int key, uint16_t* type);
// Index key of an index code text, -1 otherwise.
int CodeToIndexKey(const char* text);
// Index key of an index stock, 40 for other indices, 96 for everything else.
int GetStockKind(const StockCode* code);
CStockInfo* NextStockInSubMarket(const char* text, uint16_t type, int flags);
CStockInfo* PrevStockInSubMarket(const char* text, uint16_t type, int flags);
CStockInfo* FindBlockStock(const char* text, int flags);

// The one placeholder stock (0x1101 "600000"), refreshed through the stock
// hook on every call when a hook is installed.
CStockInfo* GetPlaceholderStock();

// The stock hook: copies the active page's current stock over the record.
using StockHook = void (*)(CStockInfo* stock, int unused);
void SetStockHook(StockHook hook);
StockHook GetStockHook();
