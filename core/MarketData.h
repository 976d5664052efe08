#pragma once
// One market of the market tables: its MarketInfo block (the first base, so a
// CMarketData* is also a MarketInfo*), its stock records and their three text
// indexes. The tables are rebuilt by the market-initialisation worker; records
// are reused by code across reloads, and a record a reload or a rebuild drops
// is retired, not freed: boards, charts, alarm lists, blocks and the keyboard
// index hold records by pointer, so a record lives as long as its market.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/CodeTable.h"
#include "core/MarketInfo.h"
#include "core/StockIndexMap.h"
#include "core/StockInfo.h"
#include "platform/base/Array.h"

class CStockDataFile;

// Lookup flags of FindIndex and the stock lookups.
constexpr int FIND_BY_CODE = 0x01;
constexpr int FIND_BY_NAME = 0x02;
constexpr int FIND_BY_PINYIN = 0x04;
constexpr int FIND_NO_PLACEHOLDER = 0x10;

constexpr uint16_t STOCK_NOT_FOUND = 0xFFFF;  // bit 0x8000 marks "not found"

// Location of one stock's entry in the market's intraday data file: the first
// 16 bytes of the entry.
#pragma pack(push, 1)
struct IntradayLocation {
    uint32_t m_dwReserved;
    uint32_t m_dwEntryOffset;  // file position of the entry
    uint32_t m_dwDataOffset;   // file position of the data block, 0 while none
    uint32_t m_dwDataLength;   // bytes of the data block in use
};
#pragma pack(pop)
static_assert(sizeof(IntradayLocation) == 16);

class CMarketData : public MarketInfo {
public:
    explicit CMarketData(uint16_t marketType = 0);
    ~CMarketData();
    CMarketData(const CMarketData&) = delete;
    CMarketData& operator=(const CMarketData&) = delete;

    MarketInfo* GetInfo() { return this; }
    const MarketInfo* GetInfo() const { return this; }

    // Stock array.
    int GetMarketStockCount() const { return m_nStockCount; }
    // NULL outside the array or without one.
    CStockInfo* GetMarketStock(int index) const;
    CPtrArray* GetStockArray() const { return m_pStocks.get(); }
    // Prepares the indexes and the array for count records (count as u16);
    // NULL for 0. Records already there are kept for reuse.
    CPtrArray* AllocMarketStocks(int count);
    void GrowStocks(int count);
    // Records cut off the end are retired.
    void ResizeStocks(int count);
    // Retires the records left in the array and takes the fresh pointers.
    void ReplaceStocks(const CPtrArray* fresh);
    // Empties the array and the indexes; the records are retired.
    void FreeMarketStocks();
    // A retired record of the code, taken back out of retirement (a stock
    // that comes back keeps its record); NULL when none.
    CStockInfo* TakeRetiredStock(const StockCode& code);
    size_t GetRetiredStockCount() const { return m_retired.size(); }

    // Indexes the stock at index under its lower-cased code, name and pinyin.
    void AddStockKeys(const char* code, const char* name, const char* pinyin, int index);
    // Index of a stock by code (flag 1), name (2) or pinyin initials (4);
    // STOCK_NOT_FOUND when absent.
    uint16_t FindIndex(const char* text, uint16_t type, int flags) const;
    void ClearStockKeys();
    // Value of the text-keyed map of the market; NULL when absent.
    void* LookupMarketText(const char* text, uint16_t type) const;

    // Intraday data file index: code text -> location record, owned by the market.
    IntradayLocation* FindIntradayLocation(const char* code) const;
    IntradayLocation* SetIntradayLocation(const char* code, const IntradayLocation& location);
    void ClearIntradayLocations();
    size_t GetIntradayLocationCount() const { return m_intradayIndex.size(); }

    uint16_t m_wMarketType;               // the key under which it is registered
    CStockDataFile* m_pDataFile = nullptr;  // intraday data file, attached by its owner

private:
    CStockInfo* NewRecord() const;
    void Retire(CStockInfo* stock);
    void RetireAll(const CPtrArray& stocks);

    std::unique_ptr<CPtrArray> m_pStocks;
    // Records no longer in the array; freed with the market.
    std::vector<std::unique_ptr<CStockInfo>> m_retired;
    int m_nStockCount = 0;
    // Texts keyed per market; nothing fills it, so lookups find nothing.
    std::unordered_map<std::string, void*> m_marketTexts;
    CStockIndexMap m_codeIndex{false};   // owns the shared index integers
    CStockIndexMap m_nameIndex{true};
    CStockIndexMap m_pinyinIndex{true};
    CodeTable<IntradayLocation> m_intradayIndex;
};
