// K-line reading of CQKDisk: history files by range and count, the import
// reader of whole files, and the shared K-line memory.

#include <algorithm>
#include <cstring>

#include "comm/local/HistoryFiles.h"
#include "comm/local/PeriodMerger.h"
#include "comm/local/QKDisk.h"
#include "comm/local/SharedKLineMemory.h"

namespace {

// Modes other than 2 accept a body with a skip; mode 2 covers the whole file, so a non-zero skip
// fails. The minimum of 20 means a positive count has to be at least 3, since 2 * 8 is only 16.
// Type 0 lets any request type through. On false the body stays as the caller set it.
bool ReadBody(const uint8_t* request, int length, int mode, KLineRequestBody& body)
{
    if (!request || length < KLINE_REQUEST_SIZE || !CQKDisk::IsValidRequest(request, 20, 0))
        return false;
    std::memcpy(&body, request + 20, sizeof(body));
    return mode != 2 || body.m_wSkip == 0;
}

// The body comes by value, so forcing its period to 1 does not reach the caller. Modes 0 and 2
// thus keep the records in the period they were stored in, while other modes merge to the period
// of the body. An empty result turns into null, so callers have one failure value to test.
KLineBuffer* MergeRead(KLineRecord* records, int count, KLineRequestBody body, int mode, int flag)
{
    if (count <= 0)
        return nullptr;
    // The file (or slot) already holds the period asked for.
    if (mode == 0 || mode == 2)
        body.m_nPeriod = 1;
    KLineBuffer* merged = ReadHistoryData(records, count, &body, mode, flag);
    return merged && merged->m_nCount > 0 ? merged : nullptr;
}

}  // namespace

// Leaves the file positioned at the first record to read, so a caller only has to read count
// records from there. A size that is not a whole number of records is refused outright.
bool CQKDisk::OpenKLineRecords(const KLineRequestBody& body, int mode, CFile& file, int& count)
{
    CString path = FindHistoryFilePath(&body.m_code, body.m_wKind, 0, nullptr, &body.m_nPeriod);
    if (path.IsEmpty())
        return false;
    // Answering only reads: the file is opened read-only, and its size is the
    // one the open saw; a file cut since then just reads shorter.
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return false;
    int64_t size = static_cast<int64_t>(file.GetLengthAtOpen());
    if (size <= 0 || size % KLINE_RECORD_SIZE != 0)
        return false;
    int64_t n = size / KLINE_RECORD_SIZE;
    int64_t from = 0;
    int64_t taken = n;
    // The window is counted back from the end of the file. With 100 records, skip 10 and want 20,
    // it starts at 100 - 10 - 20 = 70 and covers records 70 to 89. With want 95 the file is too
    // short for the full window, so it starts at 0 and covers the first 90. The sums are 64-bit
    // and cannot overflow here.
    if (mode != 1 && mode != 2) {
        int64_t skip = body.m_wSkip;
        int64_t want = body.m_wWant;
        if (skip * KLINE_RECORD_SIZE >= size)
            return false;
        if (n < skip + want) {
            taken = n - skip;
        } else {
            from = n - skip - want;
            taken = want;
        }
    }
    // The upper limit keeps the byte count of the records within an int, which the callers rely on
    // when they size their buffers. A want of 0 ends here too.
    if (taken <= 0 || taken > INT32_MAX / KLINE_RECORD_SIZE)
        return false;
    if (from > 0)
        file.Seek(from * KLINE_RECORD_SIZE, CFile::begin);
    count = static_cast<int>(taken);
    return true;
}

// The records are read into m_scratch, which the next read through this object overwrites, and
// MergeRead then works on them there.
KLineBuffer* CQKDisk::ReadKLine(const uint8_t* request, int length, int mode, int flag)
{
    KLineRequestBody body{};
    if (!ReadBody(request, length, mode, body))
        return nullptr;
    CFile file;
    int read = 0;
    try {
        int count = 0;
        if (!OpenKLineRecords(body, mode, file, count))
            return nullptr;
        m_scratch.resize(static_cast<size_t>(count) * KLINE_RECORD_SIZE);
        // The count comes from the bytes really read, so a file that became shorter yields fewer
        // records and a torn last one is dropped: 100 bytes give 2 records of 40.
        read = static_cast<int>(file.Read(m_scratch.data(), static_cast<UINT>(m_scratch.size())) / KLINE_RECORD_SIZE);
        file.Close();
    } catch (const CException&) {
        file.Abort();
        return nullptr;
    }
    return MergeRead(reinterpret_cast<KLineRecord*>(m_scratch.data()), read, body, mode, flag);
}

int CQKDisk::ReadKLineItems(const uint8_t* request, int length, PacketBuffer& buffer, int headerSize)
{
    KLineRequestBody body{};
    if (!ReadBody(request, length, 2, body))
        return 0;
    CFile file;
    int read = 0;
    try {
        int count = 0;
        // The order matters: count is only set once the open succeeds, and the overflow test has
        // to pass before the size is multiplied out. The room is taken for full 40-byte records,
        // because they are packed down to 32 bytes in place afterwards.
        if (!OpenKLineRecords(body, 2, file, count) ||
            count > (INT32_MAX - headerSize) / KLINE_RECORD_SIZE ||
            !buffer.AllocToWrite(headerSize + count * KLINE_RECORD_SIZE))
            return 0;
        read = static_cast<int>(file.Read(buffer.Data() + headerSize, static_cast<UINT>(count * KLINE_RECORD_SIZE)) /
                                KLINE_RECORD_SIZE);
        file.Close();
    } catch (const CException&) {
        file.Abort();
        return 0;
    }
    // Each item moves down over bytes already moved, so front to back is
    // safe. An item's old and new places overlap only for the first few
    // items; after those it is copied straight across.
    static_assert(KLINE_ITEM_SIZE == sizeof(KLineItem) && KLINE_RECORD_SIZE > KLINE_ITEM_SIZE);
    // With 40-byte records and 32-byte items this is 32 / 8 = 4. Item i moves down by 8 * i bytes,
    // so items 1 to 3 overlap their old place; item 4 moves exactly 32 and would no longer need
    // memmove. Item 0 is already in place.
    constexpr int kOverlapping = KLINE_ITEM_SIZE / (KLINE_RECORD_SIZE - KLINE_ITEM_SIZE);
    uint8_t* data = buffer.Data() + headerSize;
    for (int i = 1; i < std::min(read, kOverlapping + 1); ++i)
        std::memmove(data + static_cast<size_t>(i) * KLINE_ITEM_SIZE, data + static_cast<size_t>(i) * KLINE_RECORD_SIZE,
                     KLINE_ITEM_SIZE);
    for (int i = kOverlapping + 1; i < read; ++i)
        std::memcpy(data + static_cast<size_t>(i) * KLINE_ITEM_SIZE, data + static_cast<size_t>(i) * KLINE_RECORD_SIZE,
                    KLINE_ITEM_SIZE);
    return read;
}

KLineBuffer* CQKDisk::LoadStockDayData(const CStockInfo* stock)
{
    if (!stock)
        return nullptr;
    // Builds a K-line request in memory so that ReadKLine can be used unchanged. A count of 3
    // stands for 24 bytes of body, which passes the minimum of 20 and matches the 44 bytes in all.
    // Mode 1 then reads the whole file.
    uint8_t request[44] = {};
    uint16_t type = 0x0402;
    int16_t count = 3;
    std::memcpy(request, &type, 2);
    std::memcpy(request + 16, &count, 2);
    KLineRequestBody body{};
    body.m_nPeriod = 1;
    body.m_wKind = BASE_PERIOD_DAY;
    body.m_code = stock->m_code;
    std::memcpy(request + 20, &body, sizeof(body));
    return ReadKLine(request, sizeof(request), 1, 0);
}

KLineBuffer* CQKDisk::ReadDayRecords(const uint8_t* request, int unit)
{
    // One buffer serves every instance, so a returned pointer holds its records only until the
    // next call. Callers must not free it.
    static KLineBuffer records;
    if (!request)
        return nullptr;
    uint16_t kind = 0;
    StockCode code{};
    std::memcpy(&kind, request, 2);
    std::memcpy(&code, request + 20, sizeof(code));
    CString path = FindHistoryFilePath(&code, kind, 0, GetHistoryImportFolder(), nullptr);
    if (path.IsEmpty())
        return nullptr;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return nullptr;
    try {
        // The division drops an incomplete record at the end, where OpenKLineRecords would refuse
        // the whole file.
        int64_t n = static_cast<int64_t>(file.GetLength()) / KLINE_RECORD_SIZE;
        if (n <= 0 || n > INT32_MAX / KLINE_RECORD_SIZE || !records.Resize(static_cast<int>(n)))
            return nullptr;
        UINT got = file.Read(records.m_pRecords, static_cast<UINT>(n * KLINE_RECORD_SIZE));
        records.m_nCount = static_cast<int>(got / KLINE_RECORD_SIZE);
        return records.m_nCount > 0 ? &records : nullptr;
    } catch (const CException&) {
        return nullptr;
    }
}

KLineBuffer* CQKDisk::ReadSharedKLine(const uint8_t* request, int length, int mode, int flag)
{
    KLineRequestBody body{};
    if (!ReadBody(request, length, mode, body))
        return nullptr;
    if (!m_bSharedCodeList) {
        if (!LoadCodeListIndex())
            return nullptr;
        // Set only after a successful load, so a failed load is tried again on the next call.
        m_bSharedCodeList = 1;
    }
    CSharedKLineMemory memory;
    if (!memory.IsOpen() && !memory.Open())
        return nullptr;
    // Takes exactly six characters, without looking for a terminating zero.
    int slot = FindSharedKLineSlot(std::string(body.m_code.m_szCode, 6));
    if (slot < 0 || slot > SHARED_KLINE_MAX_SLOT)
        return nullptr;
    // A slot starts with a 4-byte record count, and the records follow directly at offset 4.
    const uint8_t* at = memory.Data() + static_cast<size_t>(slot) * SHARED_KLINE_SLOT_SIZE;
    int32_t count = 0;
    std::memcpy(&count, at, sizeof(count));
    // The count sizes the copy below, so it has to be checked first. A count of 0 passes, and
    // MergeRead then returns null.
    if (count < 0 || count > SHARED_KLINE_MAX_RECORDS)
        return nullptr;
    // The publisher owns the slot: adjust and merge a copy.
    m_scratch.assign(at + 4, at + 4 + static_cast<size_t>(count) * KLINE_RECORD_SIZE);
    return MergeRead(reinterpret_cast<KLineRecord*>(m_scratch.data()), count, body, mode, flag);
}
