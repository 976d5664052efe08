#pragma once
// The intraday data file of one market ("FenshiDat\<market type>.fen") and the
// store operations around it that the answer storage and the local answers
// use: finding and opening a market's file, reading a stock's tick head and
// minute records, and writing entry slices and blocks.

#include <cstdint>

#include "comm/local/StockDataFile.h"
#include "core/MarketData.h"
#include "core/StockInfo.h"

class CMarketIntradayFile : public CStockDataFile {
    DECLARE_DYNAMIC(CMarketIntradayFile)
public:
    CMarketIntradayFile() = default;
    // Takes the market's code map and opens the market's file.
    CMarketIntradayFile(CMarketData* market, BOOL truncate);

    // Takes the market's code map; 1 when the market already has an open,
    // usable file, else the result of opening the market's file.
    BOOL AttachToMarket(CMarketData* market, BOOL truncate);
    // Opens the market's file again in this same object (never truncating).
    BOOL Reopen(CMarketData* market);
    BOOL IsUsable() const override;
    int GetRecordSize() const override { return 468; }
};

// "FenshiDat\" + market type in decimal + ".fen"; empty for a null market.
CString GetIntradayFilePath(const CMarketData* market);

// Bytes of a stock's market block in the quote image, by its market type:
// class 0x1000 indices 80, other class 0x1000 types 112, class 0x2000 108,
// classes 0x4000 and 0x5000 96, types 0x8000-0x8FFF 24, others 0.
int GetMarketBlockSize(uint16_t marketType);
// Minute records a block has room for (m): the sub-market's last minute
// index + 1 when that is above 241 (an index above 1440 is lowered to 1440
// in the market record), else 241.
int GetIntradayMinuteCapacity(uint16_t marketType);

// A stock's data block as read: the 432-byte tick head and the minute records.
struct IntradayBlock {
    const uint8_t* m_pHead = nullptr;
    const uint8_t* m_pMinutes = nullptr;
    int m_nMinutes = 0;
};

// The stock's tick head and minute records (one program-wide buffer, valid
// until the next read); with entry, also the first entrySize bytes of its
// entry. False when the market, its file or the stock's block is missing.
bool ReadIntradayBlock(const StockCode* code, IntradayBlock& block, void* entry = nullptr, int entrySize = 0);
// The minute records and their count; null when there are none to read.
const uint8_t* ReadMinuteRecords(const StockCode* code, int* count);
// Writes the market block (and the common part) of the quote image, then
// the ticks (the last 18 into the head) or else the first m minute records
// as the stock's block. 1 when a block write was attempted.
int WriteIntradayBlock(const StockCode* code, const void* marketBlock, const void* commonPart, const void* ticks,
                       int tickCount, const void* minutes, int minuteCount);

// The market's file object, created and attached on first use; 1 and the
// object, or 0 when the market is unknown or its file is not usable.
BOOL FindIntradayFile(const StockCode* code, CStockDataFile** file);
BOOL WriteEntrySliceOf(const StockCode* code, const void* data, int offset, int length);
BOOL WriteIntradayBlockRaw(const StockCode* code, const void* block, int length, int reservedLength);
// The stock of an answer's StockCode at +8 (market type not 0, in the tables);
// a null answer writes "实时数据保存:数据头错误" to the run log.
CStockInfo* FindStockForStoring(const void* answer);
// Opens (or creates) the market's file for its current trading date and
// stock table; with reset a file of another day is deleted first. 1 on success.
BOOL OpenMarketIntradayFile(CMarketData* market, BOOL reset);
// OpenMarketIntradayFile without reset for every market.
void ReloadMarketCaches();
// Closes every market's file and forgets the objects (shut-down, tests).
void CloseAllIntradayFiles();
