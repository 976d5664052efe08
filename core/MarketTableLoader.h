#pragma once
// Loading the market tables from the market blocks of the initialisation
// answer, and the market cache files ("InitDat\<type>.int") that let the
// program show stocks before it is connected. Also the numbering of the
// sub-markets for the menus and the class-list slots of market 0x1100.

#include <cstddef>
#include <cstdint>

#include "core/MarketData.h"
#include "core/StockCode.h"
#include "platform/base/CString.h"

#pragma pack(push, 1)

// Head of one market block of the initialisation answer; n SubMarketInfo
// records, an i16 stock count, 2 unread bytes and the stock entries follow.
struct MarketBlockHeader {
    char m_szName[20];
    uint16_t m_wType;          // low nibble 0
    int16_t m_nSubMarkets;
    int32_t m_nTradeDate;      // YYYYMMDD
    uint32_t m_dwCrc;
};
static_assert(sizeof(MarketBlockHeader) == 32);

// One stock entry of a market block (also of the 0x0105 updates).
struct InitStockEntry {
    char m_szName[16];
    StockCode m_code;
    int32_t m_nRefPrice;
    int32_t m_nAvgVolume5;
};
static_assert(sizeof(InitStockEntry) == 32);

// One stock record of a market cache file; market 0x1400 adds a 32-byte long name.
struct MarketCacheRecord {
    uint32_t m_dwUnused;       // not significant
    StockCode m_code;
    char m_szName[16];
    char m_szPinyin[16];
    int32_t m_nRefPrice;
    int32_t m_nAvgVolume5;
};
static_assert(sizeof(MarketCacheRecord) == 52);

#pragma pack(pop)

constexpr int MARKET_CACHE_VERSION = 1000;
constexpr int MARKET_CACHE_LONG_NAME = 32;
constexpr int MARKET_BLOCK_FIXED = 36;  // head, stock count and 2 unread bytes

// Size of a block of n sub-markets and s stocks: 36 + 80n + 32s.
constexpr long long MarketBlockSize(int subMarkets, int stocks)
{
    return MARKET_BLOCK_FIXED + 80LL * subMarkets + 32LL * stocks;
}

// Reads the block's sub-market and stock counts when the block's head and
// count field lie inside length bytes; FALSE otherwise.
BOOL ReadMarketBlockCounts(const uint8_t* block, size_t length, int* subMarkets, int* stocks);

// Progress of a load; OnProgress returns 0 to stop.
class CMarketLoadProgress {
public:
    virtual ~CMarketLoadProgress() = default;
    virtual int OnProgress(int index, int total, BOOL isFirst, const CString& text) = 0;
};

// Loads one market block of length bytes into its market (created when
// missing): 1 loaded (also without stocks), 0 refused. At most maxStocks
// entries are read, and never more than the block holds. Stocks keep their
// CStockInfo object across reloads (matched by StockCode); a stock the block
// no longer lists is retired, and takes its record back when it returns.
BOOL LoadMarketTables(const uint8_t* block, size_t length, int maxStocks, CMarketData** out,
                      CMarketLoadProgress* progress, BOOL keepVolume);

// The cache file of a market type: "InitDat\<type in decimal>.int".
CString GetMarketFilePath(uint16_t marketType);
// Writes the cache file (through a temporary file, so a failed write leaves
// the old file): 1 when written with a stock array, else 0.
BOOL SaveMarketFile(CMarketData* market);
BOOL SaveMarketFileByType(uint16_t marketType);
// Loads the market's cache file: 1 loaded, 0 otherwise. A file of another
// version is emptied.
BOOL LoadMarketFile(CMarketData* market);
// Loads the cache files of markets 0x1100 and 0x1200 found in the folder (the
// InitDat folder when empty), numbers their sub-markets and adds the
// class-list slots. Returns 0.
int ReadStockByFile(const char* folder);

// Command ids for the sub-markets of every market of the type's class.
BOOL NumberSubMarkets(uint16_t marketType);
// Slots 30-35 of market 0x1100 (or 0x1000): the class lists of all indices,
// A shares, B shares, bonds, funds and warrants.
BOOL AddClassListSlots();
// Deletes the market's intraday file ("FenshiDat\<type>.fen") when its date
// is not the market's trading date.
BOOL DropStaleIntradayFile(CMarketData* market);

// Replaces the filtered-market test (IsFilteredMarketType) for tests; records
// of a filtered type lose their code and name. NULL restores it.
using MarketTypeFilter = BOOL (*)(int marketType);
void SetMarketTypeFilter(MarketTypeFilter filter);
