/*
 * Keeps an intraday data file made of a header, an index of fixed slots and data blocks appended
 * behind it. OpenDataFile comes first; BuildStockIndex then either adopts the index found in the
 * file or writes a new one, and puts each location into the code map. From then on reads and
 * writes look the stock up in that map, go to the offsets found there, and WriteBlock stores the
 * changed location back into the file. The lock is recursive because methods call one another
 * while holding it.
 */
#include "comm/local/StockDataFile.h"

#include <algorithm>
#include <cstring>

#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "platform/base/FileSystem.h"

IMPLEMENT_DYNAMIC(CStockDataFile, CObject)

CString IntradayKeyOf(const StockCode& code) { return code.GetCode(); }

CStockDataFile::~CStockDataFile() { Close(); }

void CStockDataFile::Close()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_pFile) {
        // In MFC, Abort closes the file without throwing on failure, which matters because the
        // destructor comes through here.
        m_pFile->Abort();
        m_pFile.reset();
    }
}

BOOL CStockDataFile::OpenDataFile(const char* path, BOOL truncate)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    Close();
    // Remembered because BuildStockIndex opens the same path again when it starts the file over.
    m_strPath = path ? path : "";
    if (m_strPath.IsEmpty())
        return FALSE;
    auto file = std::make_unique<CFile>();
    UINT flags = CFile::modeReadWrite | CFile::typeBinary | CFile::shareDenyNone;
    BOOL opened = FALSE;
    // An existing file is opened without modeCreate, which would empty it and lose the blocks
    // stored earlier.
    if (PathFileExistsA(m_strPath)) {
        opened = file->Open(m_strPath, flags);
        if (opened && truncate) {
            try {
                file->SetLength(0);
            } catch (const CException&) {
                opened = FALSE;
            }
        }
    } else {
        opened = file->Open(m_strPath, flags | CFile::modeCreate);
    }
    if (!opened)
        return FALSE;
    m_pFile = std::move(file);
    // FALSE does not mean that the file is closed: it also comes back when the code map has no
    // locations yet, and the file then stays open for BuildStockIndex.
    return m_pCodeMap && m_pCodeMap->GetIntradayLocationCount() > 0;
}

int CStockDataFile::CompareHeader(const IntradayFileHeader* a, const IntradayFileHeader* b) const
{
    // A missing header counts as different, so it can never be taken for a match.
    if (!a || !b)
        return 1;
    int c = std::memcmp(a, b, sizeof(IntradayFileHeader));
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

BOOL CStockDataFile::WriteHeader(const IntradayFileHeader& header)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_pFile)
        return FALSE;
    try {
        m_pFile->Seek(0, CFile::begin);
        m_pFile->Write(&header, sizeof(header));
        return TRUE;
    } catch (const CException&) {
        return FALSE;
    }
}

BOOL CStockDataFile::ReadHeader(IntradayFileHeader& header)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_pFile)
        return FALSE;
    try {
        m_pFile->Seek(0, CFile::begin);
        // A file shorter than the header is a failure, though part of the caller's header may have
        // been overwritten.
        return m_pFile->Read(&header, sizeof(header)) == sizeof(header);
    } catch (const CException&) {
        return FALSE;
    }
}

BOOL CStockDataFile::BuildStockIndex(IntradayFileHeader* expected, const CPtrArray* stocks, BOOL rebuild)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_pFile || !expected || !m_pCodeMap || !stocks)
        return FALSE;
    // Set in the caller's header before the comparison, so a changed number of stocks alone is
    // enough to start the file over.
    expected->m_dwCount = static_cast<uint32_t>(stocks->GetSize());
    try {
        bool reading = false;
        int count = static_cast<int>(expected->m_dwCount);
        if (m_pFile->GetLength() > sizeof(IntradayFileHeader)) {
            IntradayFileHeader found{};
            // The headers must agree byte for byte. With rebuild set, even a matching file is
            // started over.
            if (ReadHeader(found) && !rebuild && CompareHeader(&found, expected) == 0) {
                reading = true;
                count = static_cast<int>(found.m_dwCount);
            }
        }
        if (!reading) {
            // A file of another day or another stock list starts over empty.
            m_pFile->Close();
            // Stays null if the reopening below fails, so later calls find no file and return
            // early.
            m_pFile.reset();
            auto fresh = std::make_unique<CFile>();
            if (!fresh->Open(m_strPath,
                             CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary | CFile::shareDenyNone))
                return FALSE;
            m_pFile = std::move(fresh);
        }
        // Reached with an empty stock list; a file started over above is then left empty, without
        // a header.
        if (count <= 0)
            return FALSE;
        // Only the number of slots is cut; the header keeps the full count, which is why ReadIndex
        // applies the same limit again.
        count = std::min(count, INTRADAY_MAX_STOCKS);
        // A file shorter than its index is not ours to trust: start over.
        uint64_t indexEnd = sizeof(IntradayFileHeader) + static_cast<uint64_t>(count) * INTRADAY_SLOT_SIZE;
        if (reading && m_pFile->GetLength() < indexEnd) {
            m_pFile->SetLength(0);
            reading = false;
        }

        // Zero-filled, so a null stock in the list leaves a slot with an all-zero code and the
        // positions of the others do not shift.
        std::vector<uint8_t> index(static_cast<size_t>(count) * INTRADAY_SLOT_SIZE, 0);
        if (reading) {
            m_pFile->Seek(sizeof(IntradayFileHeader), CFile::begin);
            if (m_pFile->Read(index.data(), static_cast<UINT>(index.size())) != index.size())
                return FALSE;
        } else {
            for (int i = 0; i < count; ++i) {
                auto* stock = static_cast<const CStockInfo*>(stocks->GetAt(i));
                uint8_t* slot = index.data() + static_cast<size_t>(i) * INTRADAY_SLOT_SIZE;
                if (stock)
                    std::memcpy(slot, &stock->m_code, sizeof(StockCode));
                // The entry carries its own position, so the file can be
                // reopened without the list it was built from.
                IntradayLocation location{};
                location.m_dwEntryOffset = static_cast<uint32_t>(sizeof(IntradayFileHeader) +
                                                                 static_cast<size_t>(i) * INTRADAY_SLOT_SIZE +
                                                                 sizeof(StockCode));
                // A data offset of 0 means that the stock has no block yet. No block can start
                // there, since the header does.
                std::memcpy(slot + sizeof(StockCode), &location, sizeof(location));
            }
            m_pFile->Seek(0, CFile::begin);
            m_pFile->Write(expected, sizeof(IntradayFileHeader));
            m_pFile->Write(index.data(), static_cast<UINT>(index.size()));
        }

        // Taken after a new index was written, so the length includes it when the blocks are
        // checked.
        uint64_t fileLength = m_pFile->GetLength();
        for (int i = 0; i < count; ++i) {
            const uint8_t* slot = index.data() + static_cast<size_t>(i) * INTRADAY_SLOT_SIZE;
            StockCode code{};
            std::memcpy(&code, slot, sizeof(code));
            IntradayLocation location{};
            std::memcpy(&location, slot + sizeof(StockCode), sizeof(location));
            // Entries have fixed places; a block that does not lie inside
            // the file is forgotten rather than followed.
            location.m_dwEntryOffset = static_cast<uint32_t>(sizeof(IntradayFileHeader) +
                                                             static_cast<size_t>(i) * INTRADAY_SLOT_SIZE +
                                                             sizeof(StockCode));
            // The end of the block is computed in 64 bits, so a large offset plus length cannot
            // wrap round and seem to lie inside the file.
            if (location.m_dwDataOffset != 0 &&
                (location.m_dwDataOffset < indexEnd || location.m_dwDataLength > INTRADAY_MAX_BLOCK ||
                 location.m_dwDataOffset + static_cast<uint64_t>(location.m_dwDataLength) > fileLength)) {
                location.m_dwDataOffset = 0;
                location.m_dwDataLength = 0;
            }
            m_pCodeMap->SetIntradayLocation(IntradayKeyOf(code), location);
        }
        return TRUE;
    } catch (const CException&) {
        return FALSE;
    }
}

// Resolves the code to its stock first and builds the key from the stock's own code, not from the
// caller's. WriteBlock changes the location through the returned pointer. Callers in this class
// hold the lock.
IntradayLocation* CStockDataFile::FindLocation(const StockCode* code) const
{
    if (!code || !m_pCodeMap)
        return nullptr;
    CStockInfo* stock = FindStockByCode(code, FALSE);
    if (!stock)
        return nullptr;
    return m_pCodeMap->FindIntradayLocation(IntradayKeyOf(stock->m_code));
}

// Overwrites only the location at the start of the entry. A file error leaves as an exception,
// which WriteBlock turns into FALSE.
bool CStockDataFile::WriteLocation(const IntradayLocation& location)
{
    m_pFile->Seek(location.m_dwEntryOffset, CFile::begin);
    m_pFile->Write(&location, sizeof(location));
    return true;
}

// Has three cases: the first block of a stock is appended, a longer later one replaces what
// follows the tick head, and one no longer than the head replaces only the block's beginning. The
// capacity matters in the first case alone.
BOOL CStockDataFile::WriteBlock(const StockCode* code, const void* data, int length, int capacity)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_pFile || !data || length < 0)
        return FALSE;
    IntradayLocation* location = FindLocation(code);
    if (!location)
        return FALSE;
    try {
        const auto* bytes = static_cast<const uint8_t*>(data);
        if (location->m_dwDataOffset == 0) {
            if (capacity < 1 || capacity > INTRADAY_MAX_BLOCK || length > capacity)
                return FALSE;
            uint64_t end = m_pFile->SeekToEnd();
            // Writes capacity bytes, not length, to reserve room for growth, so data must point to
            // that many readable bytes. With length 300 and capacity 1000, 1000 bytes go to the
            // file and 300 is recorded as the length.
            m_pFile->Write(bytes, static_cast<UINT>(capacity));
            location->m_dwDataOffset = static_cast<uint32_t>(end);
            location->m_dwDataLength = static_cast<uint32_t>(length);
        } else if (length > INTRADAY_TICK_HEAD_SIZE) {
            if (length > INTRADAY_MAX_BLOCK)
                return FALSE;
            // The stored head is left as it is and the same number of bytes is skipped in the
            // source, so data must still begin with a head.
            m_pFile->Seek(location->m_dwDataOffset + INTRADAY_TICK_HEAD_SIZE, CFile::begin);
            m_pFile->Write(bytes + INTRADAY_TICK_HEAD_SIZE, static_cast<UINT>(length - INTRADAY_TICK_HEAD_SIZE));
            location->m_dwDataLength = static_cast<uint32_t>(length);
        } else {
            // The recorded length stays unchanged, so the ticks behind the head remain readable
            // after a head-only update.
            m_pFile->Seek(location->m_dwDataOffset, CFile::begin);
            m_pFile->Write(bytes, static_cast<UINT>(length));
        }
        return WriteLocation(*location);
    } catch (const CException&) {
        return FALSE;
    }
}

// The result points into the caller's buffer and lasts only until that buffer is changed or
// destroyed. Null stands for an unknown stock, a stock without a block and a failed read alike.
const uint8_t* CStockDataFile::ReadBlock(const StockCode* code, std::vector<uint8_t>& buffer, void* entry,
                                         int entrySize)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_pFile)
        return nullptr;
    IntradayLocation* location = FindLocation(code);
    if (!location || location->m_dwDataOffset == 0)
        return nullptr;
    try {
        buffer.assign(location->m_dwDataLength, 0);
        m_pFile->Seek(location->m_dwDataOffset, CFile::begin);
        if (!buffer.empty() && m_pFile->Read(buffer.data(), static_cast<UINT>(buffer.size())) != buffer.size())
            return nullptr;
        // The entry is optional, but once asked for it must be read in full, or the block is not
        // returned either. Both reads happen under one lock, so no write through this object comes
        // between them.
        if (entry && entrySize > 0) {
            int n = std::min(entrySize, INTRADAY_ENTRY_SIZE);
            m_pFile->Seek(location->m_dwEntryOffset, CFile::begin);
            if (m_pFile->Read(entry, static_cast<UINT>(n)) != static_cast<UINT>(n))
                return nullptr;
        }
        return buffer.data();
    } catch (const CException&) {
        return nullptr;
    }
}

BOOL CStockDataFile::WriteEntrySlice(const StockCode* code, const void* data, int offset, int length)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // The offset counts from the quote image, not from the start of the entry. The limits keep the
    // slice behind the location fields in front of the image and inside this stock's slot.
    if (!m_pFile || !data || offset < 0 || length <= 0 ||
        offset + length > INTRADAY_ENTRY_SIZE - INTRADAY_QUOTE_IMAGE_OFFSET)
        return FALSE;
    IntradayLocation* location = FindLocation(code);
    if (!location)
        return FALSE;
    try {
        m_pFile->Seek(location->m_dwEntryOffset + INTRADAY_QUOTE_IMAGE_OFFSET + offset, CFile::begin);
        m_pFile->Write(data, static_cast<UINT>(length));
        return TRUE;
    } catch (const CException&) {
        return FALSE;
    }
}

BOOL CStockDataFile::ReadEntry(const StockCode* code, void* buffer, int length)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_pFile || !buffer || length <= 0)
        return FALSE;
    IntradayLocation* location = FindLocation(code);
    if (!location)
        return FALSE;
    // A larger buffer is filled only up to the entry size and the call still succeeds; the bytes
    // behind it are left alone.
    int n = std::min(length, INTRADAY_ENTRY_SIZE);
    try {
        m_pFile->Seek(location->m_dwEntryOffset, CFile::begin);
        return m_pFile->Read(buffer, static_cast<UINT>(n)) == static_cast<UINT>(n);
    } catch (const CException&) {
        return FALSE;
    }
}

const uint8_t* CStockDataFile::ReadIndex(int* count)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // One buffer serves all objects of the class, so the returned pointer holds only until the
    // next successful check of a header in a later call refills it.
    static std::vector<uint8_t> buffer;
    if (count)
        *count = 0;
    if (!m_pFile)
        return nullptr;
    try {
        uint64_t length = m_pFile->GetLength();
        IntradayFileHeader header{};
        if (length <= sizeof(header) || !ReadHeader(header) || header.m_dwMagic != INTRADAY_FILE_MAGIC)
            return nullptr;
        uint64_t n = std::min<uint64_t>(header.m_dwCount, INTRADAY_MAX_STOCKS);
        // Counts only slots that lie completely in the file, so a truncated index gives fewer
        // stocks instead of a failed read.
        n = std::min<uint64_t>(n, (length - sizeof(header)) / INTRADAY_SLOT_SIZE);
        // The header is included at the front, so the first slot begins sizeof(header) bytes into
        // the result.
        buffer.assign(sizeof(header) + n * INTRADAY_SLOT_SIZE, 0);
        m_pFile->Seek(0, CFile::begin);
        if (m_pFile->Read(buffer.data(), static_cast<UINT>(buffer.size())) != buffer.size())
            return nullptr;
        // Set only after the complete read; on each failure the count stays 0.
        if (count)
            *count = static_cast<int>(n);
        return buffer.data();
    } catch (const CException&) {
        return nullptr;
    }
}
