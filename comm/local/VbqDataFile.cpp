/*
 * Opening checks the signature, sets the head and record sizes and builds the index; after that
 * both readers get a stock's data through ReadStockBlock. ParseStockKey and NextBlockSize each
 * decode the block head at a given file position. Both readers return function-static storage, so
 * a result holds only until the next call of the same reader, on any instance.
 */
#include "comm/local/VbqDataFile.h"

#include <cstring>
#include <vector>

#include "platform/base/FileSystem.h"

CVbqDataFile::~CVbqDataFile() { ClearIndex(); }

BOOL CVbqDataFile::Open(const char* path, BOOL* continueFlag)
{
    // An Emptied start reports success at once: no signature is read and no index is built here.
    const OpenStart start = OpenFile(path, ".vbq");
    if (start != OpenStart::Opened)
        return start == OpenStart::Emptied ? TRUE : FALSE;
    int32_t signature = 0;
    // The length test comes first, so a file shorter than its header is rejected without a read. A
    // rejected file is closed before returning.
    if (m_nFileLength < VBQ_HEADER_SIZE || !ReadAt(0, &signature, 4) || signature != VBQ_SIGNATURE) {
        CloseFile();
        return FALSE;
    }
    m_nHeadSize = VBQ_BLOCK_HEAD_SIZE;
    m_nRecordSize = VBQ_RECORD_SIZE;
    BuildIndex(continueFlag);
    return TRUE;
}

int CVbqDataFile::ParseStockKey(int64_t position, StockCode* code)
{
    uint8_t head[VBQ_BLOCK_HEAD_SIZE];
    if (!code || !ReadAt(position, head, sizeof(head)))
        return 0;
    std::memcpy(code, head + 4, sizeof(StockCode));
    return 1;
}

int64_t CVbqDataFile::NextBlockSize(int64_t& position)
{
    uint8_t head[VBQ_BLOCK_HEAD_SIZE];
    if (!ReadAt(position, head, sizeof(head)))
        return 0;
    int32_t marker;
    uint32_t length;
    std::memcpy(&marker, head, 4);
    std::memcpy(&length, head + 24, 4);
    // Without the -1 marker the position stays where it was. With it, a block of two records
    // (length 60) moves the position by 88 and returns 60.
    if (marker != -1)
        return 0;
    // The whole 32-bit length is used (bounded by the file by the caller),
    // so blocks beyond 32767 bytes read back whole.
    position += VBQ_BLOCK_HEAD_SIZE + static_cast<int64_t>(length);
    return length;
}

KLineBuffer* CVbqDataFile::ReadDayRecords(const uint8_t* request, int)
{
    static KLineBuffer records;
    if (!request)
        return nullptr;
    StockCode code;
    std::memcpy(&code, request + 20, sizeof(code));
    int length = 0;
    const uint8_t* block = ReadStockBlock(&code, &length);
    // Integer division drops a partial record at the end: 95 bytes give 3 records.
    const int n = length / VBQ_RECORD_SIZE;
    if (!block || n <= 0 || !records.Resize(n))
        return nullptr;
    for (int i = 0; i < n; ++i) {
        KLineRecord& r = records.m_pRecords[i];
        // Only 28 of the 30 bytes are copied; the stored 16-bit level is left out and the fixed
        // value below takes its place.
        std::memcpy(&r, block + static_cast<size_t>(i) * VBQ_RECORD_SIZE, 28);
        r.m_nLevel = 2147483647;
    }
    return &records;
}

const uint8_t* CVbqDataFile::ReadBlockItems(const StockCode* code, int* count)
{
    static std::vector<uint8_t> items;
    if (count)
        *count = 0;
    int length = 0;
    const uint8_t* block = ReadStockBlock(code, &length);
    const int n = length / VBQ_RECORD_SIZE;
    if (!block || n <= 0)
        return nullptr;
    items.assign(block, block + static_cast<size_t>(n) * VBQ_RECORD_SIZE);
    if (count)
        *count = n;
    return items.data();
}
