#pragma once
// Reader of the ".vbq" day-data files of another analysis program (and of
// the files the data generation writes): a 16-byte header (signature
// 12344321), then per stock a 28-byte block head (-1, StockCode, three
// zeros, data length) and 30-byte records laid out as the first 28 bytes of
// a KLineRecord plus the low 16 bits of the level value.

#include "comm/local/KeyedRecordFile.h"

constexpr int32_t VBQ_SIGNATURE = 12344321;
constexpr int VBQ_HEADER_SIZE = 16;
constexpr int VBQ_BLOCK_HEAD_SIZE = 28;
constexpr int VBQ_RECORD_SIZE = 30;

class CVbqDataFile : public CKeyedRecordFile {
public:
    CVbqDataFile() = default;
    ~CVbqDataFile() override;

    // The path must be readable and end in ".vbq" (any case), and the file
    // must hold at least the header with the signature. 1 when open and indexed.
    BOOL Open(const char* path, BOOL* continueFlag) override;
    // The records as KLineRecords (level 2147483647, flags and extra 0);
    // the unit is not used.
    KLineBuffer* ReadDayRecords(const uint8_t* request, int unit) override;
    // The 30-byte records as they are.
    const uint8_t* ReadBlockItems(const StockCode* code, int* count) override;
    int ParseStockKey(int64_t position, StockCode* code) override;
    int64_t NextBlockSize(int64_t& position) override;
};
