/*
 * Serves single records of "hkstatic.dat" by stock code without holding the whole file in memory.
 * Load reads the header and index and keeps the file open; GetRecord then seeks to one record and
 * reads it into a buffer shared by all calls, so a returned span holds only until the next
 * GetRecord. Reading a record also stores its lot size, which GetLotSize relies on. The free
 * functions work on one table, loaded at first use.
 */
#include "core/HkStaticTable.h"

#include <cstring>

#include "core/FolderTable.h"
#include "core/RunLog.h"

namespace {

// The line argument is a fixed number given by each call, not a position in this file; both index
// failures use 3274.
void LogError(int line, const char* text) { WriteErrorLog(MODULE_TOOLS, "StockManager", line, text); }

}  // namespace

int CHkStaticTable::Load()
{
    // The first successful call returns 1 but later ones return the entry count, which may be 0,
    // so only a negative result means failure.
    if (m_bLoaded)
        return static_cast<int>(m_index.size());
    try {
        m_pFile.reset();
        // Owned locally until everything has been read: an early return closes the file and leaves
        // m_pFile null, and GetRecord then answers with an empty span.
        auto file = std::make_unique<CFile>();
        CString path = GetFolderPath(FOLDER_SETTING) + "hkstatic.dat";
        if (!file->Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) {
            LogError(3247, "打开港股静态文件失败");
            return -1;
        }
        HkStaticHeader header{};
        if (file->Read(&header, sizeof(header)) != sizeof(header)) {
            LogError(3254, "读港股静态文件头失败");
            return -1;
        }
        if (header.m_nMagic != HK_STATIC_MAGIC) {
            LogError(3259, "非法的港股静态文件");
            return -1;
        }
        // An index that cannot fit in the file is a short read, not a huge allocation.
        const ULONGLONG room = file->GetLength() - sizeof(header);
        // The sign is tested before the cast, because a negative count would turn into a huge
        // unsigned one.
        if (header.m_nCount < 0 || static_cast<ULONGLONG>(header.m_nCount) * sizeof(HkStaticIndexEntry) > room) {
            LogError(3274, "读港股静态文件记录索引失败");
            return -1;
        }
        std::vector<HkStaticIndexEntry> index(static_cast<size_t>(header.m_nCount));
        UINT bytes = static_cast<UINT>(index.size() * sizeof(HkStaticIndexEntry));
        // A count of 0 is valid and gives a loaded table without entries.
        if (bytes > 0 && file->Read(index.data(), bytes) != bytes) {
            LogError(3274, "读港股静态文件记录索引失败");
            return -1;
        }
        m_index = std::move(index);
        // m_byCode holds positions in m_index, so it must be rebuilt whenever the index is
        // replaced.
        m_byCode.clear();
        for (size_t i = 0; i < m_index.size(); ++i)
            m_byCode[m_index[i].m_code.GetCode().str()] = i;  // a repeated code replaces the earlier one
        m_pFile = std::move(file);
        m_bLoaded = true;
        return 1;
    } catch (const std::bad_alloc&) {
        LogError(3268, "内存分配出错");
    } catch (const CException&) {
        LogError(3285, "读港股静态文件产生异常");
    }
    return -1;
}

std::span<const uint8_t> CHkStaticTable::GetRecord(const StockCode* code)
{
    if (!code || !m_pFile)
        return {};
    auto it = m_byCode.find(code->GetCode().str());
    if (it == m_byCode.end())
        return {};
    const HkStaticIndexEntry& entry = m_index[it->second];
    try {
        // Both values are known to be positive or zero before they are widened, so the 64-bit sum
        // cannot wrap and pass as a range inside the file.
        if (entry.m_nOffset < 0 || entry.m_nSize <= 0 ||
            static_cast<ULONGLONG>(entry.m_nOffset) + static_cast<ULONGLONG>(entry.m_nSize) > m_pFile->GetLength())
            return {};
        m_pFile->Seek(entry.m_nOffset, CFile::begin);
        // A record of the same size overwrites the buffer in place, so an earlier span may show
        // the new record's bytes without becoming invalid.
        if (m_record.size() != static_cast<size_t>(entry.m_nSize))
            m_record.assign(static_cast<size_t>(entry.m_nSize), 0);
        if (m_pFile->Read(m_record.data(), static_cast<UINT>(m_record.size())) != m_record.size())
            return {};
    } catch (const CException&) {
        return {};
    }
    // A record too short to hold the lot stores none. Otherwise every successful read stores the
    // file's value, also over one given by SetLotSize.
    if (m_record.size() >= HK_STATIC_LOT_OFFSET + sizeof(int32_t)) {
        int32_t lot = 0;
        std::memcpy(&lot, m_record.data() + HK_STATIC_LOT_OFFSET, sizeof(lot));
        m_lots[code->GetCode().str()] = lot;
    }
    return m_record;
}

int CHkStaticTable::GetLotSize(const StockCode* code)
{
    if (!code)
        return 1;
    auto cached = m_lots.find(code->GetCode().str());
    if (cached != m_lots.end())
        return cached->second;
    // Called for its side effect on m_lots. The second lookup can still miss when the record is
    // too short, and the lot is then 1.
    if (GetRecord(code).empty())
        return 1;
    cached = m_lots.find(code->GetCode().str());
    return cached != m_lots.end() ? cached->second : 1;
}

BOOL CHkStaticTable::SetLotSize(const StockCode* code, int lot)
{
    if (!code)
        return FALSE;
    // The code need not be in the index, so a lot can be set even when the file was never loaded.
    m_lots[code->GetCode().str()] = lot;
    return TRUE;
}

CHkStaticTable* GetHkStaticTable()
{
    // Loaded once: a missing file is not looked for again on every lookup.
    static CHkStaticTable* table = [] {
        auto* t = new CHkStaticTable;  // lives to the end of the process
        // The result is not needed: after a failed load the table still works, with empty records
        // and a lot of 1 unless one was set.
        t->Load();
        return t;
    }();
    return table;
}

std::span<const uint8_t> GetHkStaticRecord(const StockCode* code) { return GetHkStaticTable()->GetRecord(code); }

// A null code is answered without loading the table, whereas SetHkLotSize loads it first and then
// returns FALSE.
int GetHkLotSize(const StockCode* code) { return code ? GetHkStaticTable()->GetLotSize(code) : 1; }

BOOL SetHkLotSize(const StockCode* code, int lot) { return GetHkStaticTable()->SetLotSize(code, lot); }
