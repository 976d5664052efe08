/*
 * Finds, opens, reads and writes the intraday file of each market, which holds an entry and a data
 * block per stock. Reads and writes go through FindIntradayFile, which leads from a stock code to
 * its market and on to the file object, creating and attaching it on demand; CStockDataFile then
 * does the access itself. The owning map and the markets' plain pointers are changed together
 * under FilesLock. OpenMarketIntradayFile also builds the stock index, and CloseAllIntradayFiles
 * destroys the objects, after which no file pointer obtained earlier may be used.
 */
#include "comm/local/MarketIntradayFile.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/MarketTableLoader.h"
#include "core/RunLog.h"
#include "core/SubMarket.h"
#include "platform/base/FileSystem.h"

IMPLEMENT_DYNAMIC(CMarketIntradayFile, CStockDataFile)

namespace {

// The file objects of the markets. A market keeps only a plain pointer to
// its object, so the objects are owned here; a market that gets a new
// object drops its old one.
std::map<const CMarketData*, std::unique_ptr<CMarketIntradayFile>>& OwnedFiles()
{
    static std::map<const CMarketData*, std::unique_ptr<CMarketIntradayFile>> files;
    return files;
}

// Guards the map and each market's file pointer: the worker that opens a
// market's file and the thread that stores answers both look them up.
std::recursive_mutex& FilesLock()
{
    // Never destroyed: a worker may still store a packet while the program exits.
    static auto* const lock = new std::recursive_mutex;
    return *lock;
}

CMarketIntradayFile* AdoptFile(CMarketData* market, std::unique_ptr<CMarketIntradayFile> file)
{
    // Both callers already hold this lock, which works only because the mutex is recursive.
    std::lock_guard<std::recursive_mutex> hold(FilesLock());
    CMarketIntradayFile* raw = file.get();
    // The market is pointed at the new object first, since the assignment to the map below
    // destroys the old one.
    market->m_pDataFile = raw;
    OwnedFiles()[market] = std::move(file);
    return raw;
}

// Deletes the market's file when it was written for another trading date;
// the market's open file object lets go of it first.
void DropStaleMarketFile(CMarketData* market)
{
    std::lock_guard<std::recursive_mutex> hold(FilesLock());
    // The closed object stays in the map and on the market, so OpenMarketIntradayFile can reopen
    // it in place.
    if (auto it = OwnedFiles().find(market); it != OwnedFiles().end())
        it->second->Close();
    DropStaleIntradayFile(market);
}

// One buffer serves every block read, so the pointers in an IntradayBlock are good only until the
// next read.
std::vector<uint8_t>& BlockBuffer()
{
    static std::vector<uint8_t> buffer;
    return buffer;
}

}  // namespace

CMarketIntradayFile::CMarketIntradayFile(CMarketData* market, BOOL truncate)
{
    m_pCodeMap = market;
    OpenDataFile(GetIntradayFilePath(market), truncate);
}

BOOL CMarketIntradayFile::AttachToMarket(CMarketData* market, BOOL truncate)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_pCodeMap = market;
    if (!market)
        return FALSE;
    auto* current = static_cast<CStockDataFile*>(market->m_pDataFile);
    // TRUE here means that the market has a working file, not that this object is the open one.
    if (current && current != this && current->IsOpen() && current->IsUsable())
        return TRUE;
    if (current == this && IsOpen() && IsUsable())
        return TRUE;
    // Reached when the market's file is closed or has no stock locations yet; an open file without
    // locations is opened again.
    return OpenDataFile(GetIntradayFilePath(market), truncate);
}

BOOL CMarketIntradayFile::Reopen(CMarketData* market)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_pCodeMap = market;
    return OpenDataFile(GetIntradayFilePath(market), FALSE);
}

// Says only that the market has stock locations, not that the file is open, so callers test IsOpen
// as well.
BOOL CMarketIntradayFile::IsUsable() const { return m_pCodeMap && m_pCodeMap->GetIntradayLocationCount() > 0; }

CString GetIntradayFilePath(const CMarketData* market)
{
    if (!market)
        return CString();
    CString path;
    // The market type is printed in decimal: 0x1100 gives "4352.fen".
    path.Format("%s%i.%s", GetFolderPath(FOLDER_FENSHI).GetString(), static_cast<int>(market->m_wMarketType), "fen");
    return path;
}

int GetMarketBlockSize(uint16_t marketType)
{
    // The top four bits choose the size, so 0x4200 gives 96. A result of 0 makes
    // WriteIntradayBlock leave out the market part.
    switch (marketType & 0xF000) {
    case 0x1000: return IsIndexType(marketType) ? 80 : 112;
    case 0x2000: return 108;
    case 0x4000:
    case 0x5000: return 96;
    case 0x8000: return 24;
    default: return 0;
    }
}

int GetIntradayMinuteCapacity(uint16_t marketType)
{
    SubMarketInfo* sub = GetSubMarketInfo(marketType);
    if (!sub)
        return 241;
    // The limit is written back into the sub-market record itself, not just applied to this
    // result.
    if (sub->m_nLastMinute > 1440)
        sub->m_nLastMinute = 1440;
    // Minute 0 needs a record too, hence the extra one: a last minute of 300 gives 301 and 1440
    // gives 1441, while 240 or less gives the minimum of 241.
    return sub->m_nLastMinute > 241 ? sub->m_nLastMinute + 1 : 241;
}

BOOL FindIntradayFile(const StockCode* code, CStockDataFile** file)
{
    if (file)
        *file = nullptr;
    if (!code)
        return FALSE;
    CMarketData* market = GetMarketInfo(code->m_wMarket & 0xFFF0);
    if (!market)
        return FALSE;
    CMarketIntradayFile* object = nullptr;
    {
        std::lock_guard<std::recursive_mutex> hold(FilesLock());
        object = static_cast<CMarketIntradayFile*>(market->m_pDataFile);
        if (!object)
            object = AdoptFile(market, std::make_unique<CMarketIntradayFile>());
    }
    // FilesLock is already released here, so opening one market's file does not hold up look-ups
    // for others. AttachToMarket takes the object's own lock.
    if (!object->AttachToMarket(market, FALSE))
        return FALSE;
    if (file)
        *file = object;
    return TRUE;
}

bool ReadIntradayBlock(const StockCode* code, IntradayBlock& block, void* entry, int entrySize)
{
    block = IntradayBlock{};
    CStockDataFile* file = nullptr;
    if (!FindIntradayFile(code, &file))
        return false;
    std::vector<uint8_t>& buffer = BlockBuffer();
    if (!file->ReadBlock(code, buffer, entry, entrySize))
        return false;
    // Taken before the padding below, so added zeros are not counted as minutes. An incomplete
    // last record is dropped by the division.
    size_t length = buffer.size();
    // A block that holds less than its tick head reads as a zero head.
    if (buffer.size() < INTRADAY_TICK_HEAD_SIZE)
        buffer.resize(INTRADAY_TICK_HEAD_SIZE, 0);
    // The pointers are taken after the resize, which may move the buffer. With no minutes,
    // m_pMinutes points at the end of the data and must not be read.
    block.m_pHead = buffer.data();
    block.m_pMinutes = buffer.data() + INTRADAY_TICK_HEAD_SIZE;
    block.m_nMinutes = length > INTRADAY_TICK_HEAD_SIZE
                           ? static_cast<int>((length - INTRADAY_TICK_HEAD_SIZE) / INTRADAY_MINUTE_SIZE)
                           : 0;
    return true;
}

const uint8_t* ReadMinuteRecords(const StockCode* code, int* count)
{
    if (count)
        *count = 0;
    IntradayBlock block;
    if (!ReadIntradayBlock(code, block))
        return nullptr;
    if (count)
        *count = block.m_nMinutes;
    // Null means the read failed; a pointer with a count of 0 means a block without minutes. It
    // points into the shared buffer, so copy the records before the next read.
    return block.m_pMinutes;
}

int WriteIntradayBlock(const StockCode* code, const void* marketBlock, const void* commonPart, const void* ticks,
                       int tickCount, const void* minutes, int minuteCount)
{
    if (!code)
        return 0;
    CStockDataFile* file = nullptr;
    if (!FindIntradayFile(code, &file))
        return 0;
    // The common part lies at the start of the entry with the market part right behind it. It is
    // written only when a market block is given too, and both stay written even if the call then
    // returns 0 for lack of ticks and minutes.
    if (marketBlock) {
        int size = GetMarketBlockSize(code->m_wMarket);
        if (size > 0)
            file->WriteEntrySlice(code, marketBlock, INTRADAY_COMMON_PART_SIZE, size);
        if (commonPart)
            file->WriteEntrySlice(code, commonPart, 0, INTRADAY_COMMON_PART_SIZE);
    }
    static std::vector<uint8_t> work(INTRADAY_MAX_BLOCK);
    int m = GetIntradayMinuteCapacity(code->m_wMarket);
    // The size of a full day, at most the head plus 1441 minute records, which has to fit in
    // INTRADAY_MAX_BLOCK.
    int full = INTRADAY_TICK_HEAD_SIZE + INTRADAY_MINUTE_SIZE * m;
    // The work buffer is static and still holds the previous stock's data, so the part to be used
    // is cleared first.
    std::fill(work.begin(), work.begin() + full, 0);
    int length = 0;
    if (ticks && tickCount > 0) {
        int n = std::min(tickCount, INTRADAY_TICK_HEAD_COUNT);
        // Too many ticks lose their oldest positions: with five more than the head holds, copying
        // starts at the sixth. Minutes are cut at the other end and keep the first m.
        const auto* first = static_cast<const uint8_t*>(ticks) + static_cast<size_t>(tickCount - n) * INTRADAY_TICK_SIZE;
        std::memcpy(work.data(), first, static_cast<size_t>(n) * INTRADAY_TICK_SIZE);
        // The whole head counts as data even when fewer ticks came; the rest of it stays zero.
        // Minutes passed along with ticks are ignored.
        length = INTRADAY_TICK_HEAD_SIZE;
    } else if (minutes && minuteCount >= 1) {
        int n = std::min(minuteCount, m);
        std::memcpy(work.data() + INTRADAY_TICK_HEAD_SIZE, minutes, static_cast<size_t>(n) * INTRADAY_MINUTE_SIZE);
        length = INTRADAY_TICK_HEAD_SIZE + INTRADAY_MINUTE_SIZE * n;
    } else {
        return 0;
    }
    file->WriteBlock(code, work.data(), length, full);
    return 1;
}

BOOL WriteEntrySliceOf(const StockCode* code, const void* data, int offset, int length)
{
    if (!code || !data)
        return FALSE;
    CStockDataFile* file = nullptr;
    if (!FindIntradayFile(code, &file))
        return FALSE;
    return file->WriteEntrySlice(code, data, offset, length);
}

BOOL WriteIntradayBlockRaw(const StockCode* code, const void* block, int length, int reservedLength)
{
    CStockDataFile* file = nullptr;
    if (!FindIntradayFile(code, &file))
        return FALSE;
    return file->WriteBlock(code, block, length, reservedLength);
}

CStockInfo* FindStockForStoring(const void* answer)
{
    if (!answer) {
        WriteRunLog("实时数据保存:数据头错误");
        return nullptr;
    }
    StockCode code{};
    // Copied out bytewise, because the code inside the answer need not be aligned for a StockCode.
    std::memcpy(&code, static_cast<const uint8_t*>(answer) + 8, sizeof(code));
    if (code.m_wMarket == 0)
        return nullptr;
    return FindStockByCode(&code, FALSE);
}

BOOL OpenMarketIntradayFile(CMarketData* market, BOOL reset)
{
    if (!market)
        return FALSE;
    if (reset)
        DropStaleMarketFile(market);
    CString path = GetIntradayFilePath(market);
    if (path.IsEmpty())
        return FALSE;
    // Reopen takes the object's lock while this one is held, so code holding an object's lock must
    // not ask for FilesLock.
    std::lock_guard<std::recursive_mutex> hold(FilesLock());
    auto* object = static_cast<CMarketIntradayFile*>(market->m_pDataFile);
    // An object another thread may hold is reopened in place, never freed.
    if (!object)
        object = AdoptFile(market, std::make_unique<CMarketIntradayFile>(market, FALSE));
    else if (!object->IsOpen() || reset)
        object->Reopen(market);
    CPtrArray* stocks = market->GetStockArray();
    // Without stocks there is nothing to index; the call returns FALSE, but the file object stays
    // attached to the market.
    if (!stocks || stocks->GetSize() < 1 || !object->IsOpen())
        return FALSE;
    IntradayFileHeader header{INTRADAY_FILE_MAGIC, static_cast<uint32_t>(market->m_nTradeDate), INTRADAY_FILE_FIXED, 0};
    return object->BuildStockIndex(&header, stocks, FALSE);
}

void ReloadMarketCaches()
{
    CPtrArray markets;
    // The counter is an int because a 16-bit one would wrap from 0xF000 to 0 and the loop would
    // never end.
    for (int cls = 0; cls <= 0xF000; cls += 0x1000)
        CollectMarkets(static_cast<uint16_t>(cls), &markets);
    for (void* p : markets)
        OpenMarketIntradayFile(static_cast<CMarketData*>(p), FALSE);
}

void CloseAllIntradayFiles()
{
    std::lock_guard<std::recursive_mutex> hold(FilesLock());
    // Only markets still in the market map are touched: a market freed since
    // its file was attached is gone, and its key here is just an address.
    CPtrArray live;
    for (int cls = 0; cls <= 0xF000; cls += 0x1000)
        CollectMarkets(static_cast<uint16_t>(cls), &live);
    // The pointers are cleared before the map is, so no live market is left pointing at a
    // destroyed object.
    for (void* p : live) {
        auto* market = static_cast<CMarketData*>(p);
        if (OwnedFiles().count(market))
            market->m_pDataFile = nullptr;
    }
    OwnedFiles().clear();
}
