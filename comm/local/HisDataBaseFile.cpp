/*
 * Keeps a bounded set of trading days in one file, finds a day's items by date or by counting
 * back, and makes room when a day outgrows its block. The constructor opens the file and sets the
 * expected layout; Open must then succeed before ReadDay or WriteDay does anything, because both
 * need the index it loads into m_index. WriteDay changes that index in memory, writes the items,
 * sorts the day headers by date and writes header and index back. ReadDay relies on that order to
 * find the newest day. MFC file exceptions and failed allocations in these three end as a log
 * entry and FALSE.
 */
#include "comm/local/HisDataBaseFile.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <numeric>

#include "core/RunLog.h"
#include "platform/base/ShownPath.h"

namespace {

constexpr const char* kSource = "HisDataBaseFile";

struct FormatShape {
    int32_t id;
    int32_t capacity;
    uint16_t itemSize;
    uint16_t dayHeaderSize;
};

// Open compares these values with the header found in a file. Changing a row therefore makes
// existing files of that format count as foreign: readers refuse them and a writer empties them.
constexpr FormatShape kFormats[] = {
    {HISDB_DETAIL, 250, 96, 16}, {HISDB_TREND, 250, 20, 140}, {HISDB_TICK, 250, 24, 16},
    {HISDB_TICK16, 250, 16, 16}, {HISDB_SHORT, 12, 16, 16},
};

// A free slot fails here because its offset and stored count are zero. The room must hold at least
// the stored items, since block ends are computed from m_wRoom.
bool IsValidDay(const HisDayHeader& day)
{
    return day.m_nOffset > 0 && day.m_wStored != 0 && day.m_wRoom >= day.m_wStored;
}

}  // namespace

CHisDataBaseFile::CHisDataBaseFile(const char* path, int32_t formatId, bool writer) : m_strPath(path ? path : "")
{
    m_header.m_nFormat = formatId;
    m_header.m_nCreated = static_cast<int32_t>(std::time(nullptr));
    m_header.m_nYear = 2003;
    m_header.m_nUsed = 0;
    const FormatShape* shape = nullptr;
    for (const FormatShape& f : kFormats)
        if (f.id == formatId)
            shape = &f;
    // An unknown id leaves capacity and sizes at zero from the member initialiser, and Open
    // refuses such a header before it touches the file.
    if (shape) {
        m_header.m_nCapacity = shape->capacity;
        m_header.m_wItemSize = shape->itemSize;
        m_header.m_wDayHeaderSize = shape->dayHeaderSize;
    } else {
        WriteErrorLog(MODULE_DISK, kSource, __LINE__, "Close file fialed!");
    }
    if (m_strPath.IsEmpty())
        return;
    auto file = std::make_unique<CFile>();
    // modeNoTruncate is what keeps the days already stored; modeCreate alone would empty an
    // existing file. If opening fails, m_pFile stays null and the other methods return without
    // file access.
    UINT flags = writer ? CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate
                        : CFile::modeRead;
    if (file->Open(m_strPath, flags | CFile::typeBinary | CFile::shareDenyNone))
        m_pFile = std::move(file);
}

CHisDataBaseFile::~CHisDataBaseFile() { Close(); }

void CHisDataBaseFile::LogFileError(int line, const CFileException& e) const
{
    CString text;
    text.Format("File:%s, cause:%d, Oserror:%d", ShownPath(m_strPath).GetString(), e.m_cause, static_cast<int>(e.m_lOsError));
    WriteErrorLog(MODULE_DISK, kSource, line, text);
}

// Day headers are addressed by the byte size of the format, not by sizeof(HisDayHeader): slot 3 of
// a trend file starts at byte 420 of the index. The pointer leads into m_index and dies when the
// index is cleared or reassigned.
HisDayHeader* CHisDataBaseFile::Slot(int slot)
{
    if (slot < 0 || slot >= m_header.m_nCapacity || m_index.empty())
        return nullptr;
    return reinterpret_cast<HisDayHeader*>(m_index.data() + static_cast<size_t>(slot) * m_header.m_wDayHeaderSize);
}

// The limit is the capacity, not the used count, so a free slot also gives a pointer; a caller
// that wants stored days stops at GetUsedDays.
const uint8_t* CHisDataBaseFile::DaySlot(int slot) const
{
    if (slot < 0 || slot >= m_header.m_nCapacity || m_index.empty())
        return nullptr;
    return m_index.data() + static_cast<size_t>(slot) * m_header.m_wDayHeaderSize;
}

BOOL CHisDataBaseFile::Open(BOOL forWriting)
{
    if (!m_pFile)
        return FALSE;
    m_index.clear();
    if (m_header.m_nCapacity <= 0 || m_header.m_wItemSize == 0 || m_header.m_wDayHeaderSize < sizeof(HisDayHeader))
        return FALSE;
    try {
        HisDataBaseHeader found{};
        m_pFile->SeekToBegin();
        // The used count must lie between zero and the capacity, as later loops index slots up to
        // it unchecked. Creation time is not compared; every other field must equal what the
        // constructor set.
        bool accepted = m_pFile->Read(&found, sizeof(found)) == sizeof(found) && found.m_nUsed >= 0 &&
                        found.m_nCapacity >= found.m_nUsed && found.m_wItemSize != 0 &&
                        found.m_wDayHeaderSize != 0 && found.m_nCapacity == m_header.m_nCapacity &&
                        found.m_wItemSize == m_header.m_wItemSize &&
                        found.m_wDayHeaderSize == m_header.m_wDayHeaderSize &&
                        found.m_nFormat == m_header.m_nFormat && found.m_nYear == m_header.m_nYear;
        size_t indexSize = static_cast<size_t>(m_header.m_nCapacity) * m_header.m_wDayHeaderSize;
        if (accepted) {
            m_header = found;
        } else {
            if (!forWriting)
                return FALSE;
            // Only a writer gets here, also for a new and still empty file. The index is written
            // out at once, so item blocks appended later start behind it.
            m_header.m_nUsed = 0;
            m_pFile->SetLength(0);
            m_index.assign(indexSize, 0);
            WriteIndex();
            return TRUE;
        }
        // Zero-filling first means that an index cut short in the file leaves its unread slots
        // free instead of undefined.
        m_index.assign(indexSize, 0);
        m_pFile->Seek(sizeof(HisDataBaseHeader), CFile::begin);
        m_pFile->Read(m_index.data(), static_cast<UINT>(indexSize));
        return TRUE;
    } catch (const CFileException& e) {
        LogFileError(__LINE__, e);
    } catch (const CMemoryException&) {
        WriteErrorLog(MODULE_DISK, kSource, __LINE__, "MemoryException");
    } catch (const std::bad_alloc&) {
        WriteErrorLog(MODULE_DISK, kSource, __LINE__, "MemoryException");
    }
    m_index.clear();
    return FALSE;
}

// Reads beyond the 16 bytes of HisDayHeader, so day must refer to a whole slot inside m_index,
// never to a copy of the struct.
bool CHisDataBaseFile::IsValidTrendDay(const HisDayHeader& day) const
{
    if (m_header.m_wDayHeaderSize != 140)
        return true;
    // The trend day header repeats its date at byte 16 and holds a positive
    // value at byte 136.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&day);
    int32_t date = 0;
    int32_t tail = 0;
    std::memcpy(&date, bytes + 16, 4);
    std::memcpy(&tail, bytes + 136, 4);
    return date == day.m_nDate && tail > 0;
}

// Header and index are rewritten whole at the start of the file, 24 + 250 * 140 = 35024 bytes for
// the trend format, so m_index must have its full size here.
void CHisDataBaseFile::WriteIndex()
{
    m_pFile->SeekToBegin();
    m_pFile->Write(&m_header, sizeof(m_header));
    m_pFile->Write(m_index.data(), static_cast<UINT>(m_index.size()));
}

BOOL CHisDataBaseFile::ReadDay(std::vector<uint8_t>* items, void* dayHeader, int32_t day, int skip, int count,
                               int32_t currentDate)
{
    if (!m_pFile || m_index.empty() || (!items && !dayHeader) || m_header.m_nUsed <= 0)
        return FALSE;
    int used = m_header.m_nUsed;
    int slot = -1;
    if (day < 0) {
        int newest = used - 1;
        HisDayHeader* last = Slot(newest);
        if (!last)
            return FALSE;
        // When the newest stored day is older than the current date, -1 means that newest day;
        // when it is the current day, -1 means the one before. With 20240104 newest and 20240105
        // current, day -1 becomes 0 and picks slot used - 1.
        if (last->m_nDate < currentDate)
            ++day;
        if (!IsValidDay(*last) || !IsValidTrendDay(*last))
            return FALSE;
        slot = newest + day;
    } else {
        int32_t wanted = day == 0 ? currentDate : day;
        for (int i = 0; i < used; ++i) {
            HisDayHeader* s = Slot(i);
            if (s && s->m_nDate == wanted) {
                slot = i;
                break;
            }
        }
    }
    // Slot gives null for a negative number, which covers both a date that was not found and a
    // count back past the oldest day.
    HisDayHeader* found = Slot(slot);
    if (!found || slot >= used || found->m_nDate < 1)
        return FALSE;

    int stored = found->m_wStored;
    int n = count;
    if (skip == -1) {
        skip = 0;
        n = stored;
    }
    skip = std::max(skip, 0);  // other negative counts would read past the day
    n = std::min(n, stored);
    // Items lie oldest first, so the start is counted from the end. With 240 stored items of 20
    // bytes, skip 10 and count 50, reading begins 20 * 180 = 3600 bytes into the block and ends
    // before the last ten. The next line keeps the start from falling in front of the block.
    int64_t offset = found->m_nOffset + static_cast<int64_t>(m_header.m_wItemSize) * (stored - skip - n);
    offset = std::max<int64_t>(offset, found->m_nOffset);

    // The caller's buffer needs the full day-header size, 140 bytes for trends. It is filled
    // before the items are read, so it can hold the header even when the call returns FALSE.
    if (dayHeader)
        std::memcpy(dayHeader, found, m_header.m_wDayHeaderSize);
    if (!items)
        return TRUE;
    items->clear();
    if (n <= 0 || found->m_nOffset <= 0)
        return FALSE;
    try {
        items->assign(static_cast<size_t>(n) * m_header.m_wItemSize, 0);
        m_pFile->Seek(offset, CFile::begin);
        UINT got = m_pFile->Read(items->data(), static_cast<UINT>(items->size()));
        // A file that ends early yields fewer bytes than asked for; the vector's size tells the
        // caller how many arrived.
        items->resize(got);
        return got > 0;
    } catch (const CFileException& e) {
        LogFileError(__LINE__, e);
    } catch (const std::bad_alloc&) {
        WriteErrorLog(MODULE_DISK, kSource, __LINE__, "MemoryException");
    }
    items->clear();
    return FALSE;
}

bool CHisDataBaseFile::IsOwnBlock(int slotIndex, int64_t dataStart, int64_t dataEnd)
{
    const HisDayHeader* slot = Slot(slotIndex);
    const int64_t itemSize = m_header.m_wItemSize;
    const int64_t begin = slot->m_nOffset;
    // Ends are exclusive and use the room, not the stored count: a block up to 40200 and another
    // starting at 40200 do not overlap, while spare room still belongs to its day.
    const int64_t end = begin + slot->m_wRoom * itemSize;
    if (begin < dataStart || end > dataEnd)
        return false;
    for (int i = 0; i < m_header.m_nUsed; ++i) {
        const HisDayHeader* other = Slot(i);
        if (i == slotIndex || !IsValidDay(*other))
            continue;
        const int64_t otherBegin = other->m_nOffset;
        const int64_t otherEnd = otherBegin + other->m_wRoom * itemSize;
        if (begin < otherEnd && otherBegin < end)
            return false;
    }
    return true;
}

// Sorts slot numbers first and then copies whole headers, as their size is known only at run time.
// Slot 0 is the oldest and the last used slot the newest afterwards, which ReadDay and the slot
// reuse in WriteDay depend on.
void CHisDataBaseFile::SortUsedSlots()
{
    int used = m_header.m_nUsed;
    size_t size = m_header.m_wDayHeaderSize;
    std::vector<int> order(static_cast<size_t>(used));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return Slot(a)->m_nDate < Slot(b)->m_nDate; });
    std::vector<uint8_t> sorted(static_cast<size_t>(used) * size);
    for (size_t i = 0; i < order.size(); ++i)
        std::memcpy(sorted.data() + i * size, Slot(order[i]), size);
    std::memcpy(m_index.data(), sorted.data(), sorted.size());
}

BOOL CHisDataBaseFile::WriteDay(const void* items, int count, const void* dayHeader, int32_t date)
{
    // The upper limit comes from m_wStored and m_wRoom, which are 16 bits wide.
    if (!m_pFile || m_index.empty() || count <= 0 || count > UINT16_MAX || !items)
        return FALSE;
    const int itemSize = m_header.m_wItemSize;
    try {
        int used = m_header.m_nUsed;
        int slotIndex = -1;
        if (date > 0 && (date & 0xFFFF) != 0) {
            for (int i = 0; i < used; ++i)
                if (Slot(i)->m_nDate == date) {
                    slotIndex = i;
                    break;
                }
        }
        int64_t fileEnd = static_cast<int64_t>(m_pFile->GetLength());
        if (slotIndex < 0) {
            if (used < m_header.m_nCapacity) {
                slotIndex = used;
                m_header.m_nUsed = ++used;
                HisDayHeader* fresh = Slot(slotIndex);
                std::memset(fresh, 0, m_header.m_wDayHeaderSize);
                fresh->m_nOffset = static_cast<int32_t>(fileEnd);
            } else {
                // The oldest day gives up its slot; its block is reused in
                // place, so no space is lost and no other block is touched.
                slotIndex = 0;
            }
        }
        HisDayHeader* slot = Slot(slotIndex);
        const int64_t dataStart =
            static_cast<int64_t>(sizeof(HisDataBaseHeader)) + static_cast<int64_t>(m_header.m_nCapacity) * m_header.m_wDayHeaderSize;
        // A block that is not the day's own (a damaged index) is not
        // followed: the day gets a fresh block at the end, so neither the
        // index, another day's items nor a far-off place is written.
        if (!IsOwnBlock(slotIndex, dataStart, std::max(fileEnd, dataStart))) {
            slot->m_nOffset = static_cast<int32_t>(std::max(fileEnd, dataStart));
            slot->m_wRoom = 0;
        }

        // Example with 20-byte items: a day at 40000 with room for 10 items in a file of 50000
        // bytes occupies 200 bytes. The bytes from 40200 on move to 40000, the file shrinks to
        // 49800, a day at 40200 is now at 40000, and the growing day is placed at 49800.
        if (count > slot->m_wRoom) {
            int64_t blockBytes = static_cast<int64_t>(slot->m_wRoom) * itemSize;
            int64_t blockEnd = slot->m_nOffset + blockBytes;
            if (blockEnd < fileEnd) {
                // Close the gap: move what follows the block down over it and
                // lower every block that lay after it.
                std::vector<uint8_t> tail(static_cast<size_t>(fileEnd - blockEnd));
                m_pFile->Seek(blockEnd, CFile::begin);
                UINT got = m_pFile->Read(tail.data(), static_cast<UINT>(tail.size()));
                m_pFile->Seek(slot->m_nOffset, CFile::begin);
                m_pFile->Write(tail.data(), got);
                m_pFile->SetLength(static_cast<ULONGLONG>(fileEnd - blockBytes));
                for (int i = 0; i < m_header.m_nUsed; ++i) {
                    HisDayHeader* other = Slot(i);
                    if (i != slotIndex && IsValidDay(*other) && other->m_nOffset > slot->m_nOffset)
                        other->m_nOffset -= static_cast<int32_t>(blockBytes);
                }
                slot->m_nOffset = static_cast<int32_t>(m_pFile->GetLength());
            }
            // A block that is the last thing in the file grows where it is.
        }
        if (dayHeader) {
            // The caller's header brings its own bytes, but the block's place
            // and room are the file's: a room taken from the caller would let
            // a later, larger day overwrite the block behind this one.
            int32_t offset = slot->m_nOffset;
            uint16_t room = slot->m_wRoom;
            std::memcpy(slot, dayHeader, m_header.m_wDayHeaderSize);
            slot->m_nOffset = offset;
            slot->m_wRoom = room;
        }
        // Set after the copy, so date and count come from the arguments and not from the caller's
        // header.
        slot->m_nDate = date;
        slot->m_wStored = static_cast<uint16_t>(count);
        // Room never shrinks: storing 100 items in a block with room for 240 keeps 240, and the
        // day can grow back without moving.
        slot->m_wRoom = static_cast<uint16_t>(std::max<int>(slot->m_wRoom, count));

        m_pFile->Seek(slot->m_nOffset, CFile::begin);
        m_pFile->Write(items, static_cast<UINT>(count * itemSize));
        // Must follow the last use of slot, because sorting may put another day's header at that
        // address.
        SortUsedSlots();
        WriteIndex();
        return TRUE;
    } catch (const CFileException& e) {
        LogFileError(__LINE__, e);
    } catch (const std::bad_alloc&) {
        WriteErrorLog(MODULE_DISK, kSource, __LINE__, "MemoryException");
    }
    return FALSE;
}

void CHisDataBaseFile::Close()
{
    if (m_pFile) {
        try {
            // The destructor also comes through here, and an exception leaving it would end the
            // program.
            m_pFile->Close();
        } catch (const CFileException&) {
            WriteErrorLog(MODULE_DISK, kSource, __LINE__, "Close file fialed!");
        }
        // Open does not reopen the path, so a closed object stays closed and a new one is needed
        // to go on.
        m_pFile.reset();
    }
    m_index.clear();
}
