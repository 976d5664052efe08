#pragma once
// The per-market intraday data file: a header, a fixed index of one 318-byte
// slot per stock (its StockCode and its 310-byte entry holding the latest
// quote image) and the stocks' data blocks (a 432-byte head of the latest 18
// ticks, then the day's 36-byte minute records). Entries have fixed places,
// so every update is one seek and one write; a data block is reserved at its
// full size on its first write, so growing minute lists never move it.
//
// The stock-to-entry index lives in the market's code map (the intraday
// location records of CMarketData). File errors inside an operation are
// caught and reported as failure; the file stays open.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/MarketData.h"
#include "core/StockCode.h"
#include "platform/base/Array.h"
#include "platform/base/File.h"
#include "platform/base/Object.h"

#pragma pack(push, 1)
struct IntradayFileHeader {
    uint32_t m_dwMagic;      // INTRADAY_FILE_MAGIC
    uint32_t m_dwTradeDate;  // YYYYMMDD of the market
    uint32_t m_dwFixed;      // INTRADAY_FILE_FIXED
    uint32_t m_dwCount;      // stocks in the index
};
#pragma pack(pop)
static_assert(sizeof(IntradayFileHeader) == 16);

constexpr uint32_t INTRADAY_FILE_MAGIC = 12344321;
constexpr uint32_t INTRADAY_FILE_FIXED = 4000;
constexpr int INTRADAY_SLOT_SIZE = 318;        // StockCode + entry
constexpr int INTRADAY_ENTRY_SIZE = 310;
constexpr int INTRADAY_QUOTE_IMAGE_OFFSET = 16;  // inside the entry
constexpr int INTRADAY_QUOTE_IMAGE_SIZE = 288;
constexpr int INTRADAY_COMMON_PART_SIZE = 24;   // C0 to C5
constexpr int INTRADAY_TICK_SIZE = 24;
constexpr int INTRADAY_TICK_HEAD_COUNT = 18;
constexpr int INTRADAY_TICK_HEAD_SIZE = 432;
constexpr int INTRADAY_MINUTE_SIZE = 36;
constexpr int INTRADAY_MAX_STOCKS = 10000;
constexpr int INTRADAY_MAX_MINUTES = 1441;
constexpr int INTRADAY_MAX_BLOCK = INTRADAY_TICK_HEAD_SIZE + INTRADAY_MINUTE_SIZE * INTRADAY_MAX_MINUTES;  // 52308

// The code map key of a stock: its code characters up to the first zero byte.
CString IntradayKeyOf(const StockCode& code);

class CStockDataFile : public CObject {
    DECLARE_DYNAMIC(CStockDataFile)
public:
    CStockDataFile() = default;
    ~CStockDataFile() override;

    // Closes and drops the file object.
    virtual void Close();
    virtual void OnHook() {}
    // Builds the code map from the stock list and, when the file's header
    // differs from the expected one (or rebuild is set), recreates the file
    // with an empty index. The expected header's count is set to the list's
    // size; at most 10000 stocks are indexed.
    virtual BOOL BuildStockIndex(IntradayFileHeader* expected, const CPtrArray* stocks, BOOL rebuild);
    // 0 equal, -1 or 1 otherwise (1 when either is missing).
    virtual int CompareHeader(const IntradayFileHeader* a, const IntradayFileHeader* b) const;
    virtual BOOL WriteHeader(const IntradayFileHeader& header);
    virtual BOOL ReadHeader(IntradayFileHeader& header);
    // Writes a stock's data block: appended with capacity bytes on its first
    // write; afterwards a length above the tick head rewrites the minute part
    // (and sets the data length), a shorter one rewrites the head only.
    virtual BOOL WriteBlock(const StockCode* code, const void* data, int length, int capacity);
    // The stock's data block (data-length bytes) into buffer, then the first
    // entrySize bytes of its entry into entry (when given); null when the
    // stock has no block.
    virtual const uint8_t* ReadBlock(const StockCode* code, std::vector<uint8_t>& buffer, void* entry, int entrySize);
    // length bytes at offset inside the entry after its location record;
    // fails for a negative offset, length 0 or a slice past the entry.
    virtual BOOL WriteEntrySlice(const StockCode* code, const void* data, int offset, int length);
    // length bytes (at most the entry) from the start of the entry.
    virtual BOOL ReadEntry(const StockCode* code, void* buffer, int length);
    // The header and the whole index, in one program-wide buffer; null when
    // the file is not longer than its header or the magic differs.
    virtual const uint8_t* ReadIndex(int* count);
    CMarketData* GetCodeMap() const { return m_pCodeMap; }
    virtual BOOL IsUsable() const = 0;
    virtual int GetRecordSize() const = 0;

    bool IsOpen() const
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        return m_pFile != nullptr;
    }

    // When the file exists it is opened for reading and writing (cut to 0
    // with truncate); otherwise it is created. Result: open with a non-empty
    // code map.
    BOOL OpenDataFile(const char* path, BOOL truncate);

protected:
    // The location record of a stock that is in the stock tables; null otherwise.
    IntradayLocation* FindLocation(const StockCode* code) const;
    bool WriteLocation(const IntradayLocation& location);

    // The market-initialisation worker reopens a market's file while the
    // user-interface thread stores answers in it: every use of the file
    // holds this.
    mutable std::recursive_mutex m_lock;
    std::unique_ptr<CFile> m_pFile;
    CString m_strPath;
    CMarketData* m_pCodeMap = nullptr;  // the market whose intraday index is the code map
};
