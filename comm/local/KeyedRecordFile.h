#pragma once
// The data map file (".dad"), a source of the data installation: per stock
// a block of day records behind a 32-byte block head, indexed once so that
// any stock's block can be read directly. Subclasses index other formats of
// the same shape (the foreign day-data file) by overriding the key and
// block-size operations.
//
// Block head: u32 0xFFFFFFFF, 8 key characters ("SH600000", "SZ0001  "),
// 20 bytes not used. Record: u32 time, float open, high, low, close,
// volume, a 4-byte amount (float; s32 for index codes), 4 bytes not used.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "comm/local/QKDisk.h"
#include "core/KLineRecord.h"
#include "core/StockCode.h"
#include "platform/base/File.h"

class CKeyedRecordFile : public CQKDiskBase {
public:
    CKeyedRecordFile() = default;
    ~CKeyedRecordFile() override;

    // Opens and indexes a ".dad" file (a file still open is closed first;
    // an empty path only empties the index). continueFlag, when given, ends
    // a long indexing early once it is 0. 1 on success.
    BOOL Open(const char* path, BOOL* continueFlag) override;
    // The stock's records (request stock at +20) as KLineRecords, prices
    // times unit (<= 0 counts as 1); one program-wide buffer, null when the
    // stock has no block.
    KLineBuffer* ReadDayRecords(const uint8_t* request, int unit) override;
    // The stock's records as 30-byte items (date YYYYMMDD, the next 24 bytes
    // unchanged, u16 0); count receives their number. Null when none.
    virtual const uint8_t* ReadBlockItems(const StockCode* code, int* count);
    // The stock's block data (found through the index), in a program-wide
    // buffer; length receives its size. Null when the code is not indexed.
    virtual const uint8_t* ReadStockBlock(const StockCode* code, int* length);
    // Reads the key of the block at position; 1 with the code, 0 when the
    // block is not one of this format.
    virtual int ParseStockKey(int64_t position, StockCode* code);
    // The size of the block's data; moves position to the next block.
    virtual int64_t NextBlockSize(int64_t& position);

    void ClearIndex();
    int GetIndexSize() const { return static_cast<int>(m_index.size()); }

protected:
    struct BlockPlace {
        int64_t m_nOffset;
        int64_t m_nSize;  // data bytes
    };
    // Builds the code index from the first marker on; the first block of a
    // code wins. A block that does not check out ends the scan.
    void BuildIndex(BOOL* continueFlag);
    // The 32-bit word at position; 0xFFFFFFFF past the end of the file
    // (the end counts as a marker).
    uint32_t WordAt(int64_t position);
    bool ReadAt(int64_t position, void* buffer, size_t size);
    void CloseFile();
    // The common start of Open: a file still open is closed; an empty path
    // only empties the index (Emptied); else the path must be readable and end
    // in extension (any case), and the file is opened for reading and the
    // index emptied (Opened), or nothing is open (Failed).
    enum class OpenStart { Emptied, Failed, Opened };
    OpenStart OpenFile(const char* path, const char* extension);

    int16_t m_nHeadSize = 32;
    int16_t m_nRecordSize = 32;
    std::unique_ptr<CFile> m_pFile;
    int64_t m_nFileLength = 0;
    std::map<std::string, BlockPlace> m_index;

private:
    // A small read cache for the word-by-word scans of the index.
    std::vector<uint8_t> m_cache;
    int64_t m_nCacheStart = -1;
};

constexpr uint32_t KEYED_BLOCK_MARKER = 0xFFFFFFFFu;
