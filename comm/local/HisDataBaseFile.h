#pragma once
// A day database: one file per stock and kind holding, per trading day, a
// block of fixed-size items (trend, tick or detail records) that can grow.
// Layout: a 24-byte header, an index of day headers (kept sorted by date),
// then the item blocks at the offsets the day headers give. The answer
// storage writes days into it, the local data server reads them back.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/File.h"

#pragma pack(push, 1)
struct HisDataBaseHeader {
    int32_t m_nFormat;
    int32_t m_nCreated;      // seconds since 1970
    int32_t m_nYear;         // 2003
    int32_t m_nUsed;         // used day slots
    uint16_t m_wItemSize;
    uint16_t m_wDayHeaderSize;
    int32_t m_nCapacity;     // day slots
};
// The first 16 bytes of every day header.
struct HisDayHeader {
    uint8_t m_reserved[4];
    int32_t m_nDate;         // YYYYMMDD; 0 for a free slot
    int32_t m_nOffset;       // file offset of the day's item block
    uint16_t m_wStored;
    uint16_t m_wRoom;
};
#pragma pack(pop)
static_assert(sizeof(HisDataBaseHeader) == 24);
static_assert(sizeof(HisDayHeader) == 16);

// Format ids.
constexpr int32_t HISDB_DETAIL = 20031001;   // ".bso", 96-byte items
constexpr int32_t HISDB_TREND = 20031002;    // ".ten", 20-byte items, 140-byte day headers
constexpr int32_t HISDB_TICK = 20031003;     // ".tik", 24-byte items
constexpr int32_t HISDB_TICK16 = 20031004;   // ".tik", 16-byte items
constexpr int32_t HISDB_SHORT = 20031006;    // 12 slots; known, not used by the program

class CHisDataBaseFile {
public:
    // A writer opens (creating when missing, keeping the content) for reading
    // and writing; a reader only opens an existing file for reading, so
    // answering from a database never creates or changes a file.
    CHisDataBaseFile(const char* path, int32_t formatId, bool writer = true);
    ~CHisDataBaseFile();
    CHisDataBaseFile(const CHisDataBaseFile&) = delete;
    CHisDataBaseFile& operator=(const CHisDataBaseFile&) = delete;

    // Validates the header and loads the index; a writer that finds another
    // format empties the file and starts it anew, a reader fails.
    BOOL Open(BOOL forWriting);
    // Reads the day: day 0 the current date, a negative day counts back from
    // the newest stored day, a positive one is a date. skip -1 reads all
    // items, else the count items that end skip items before the newest.
    // items (when given) receives them; dayHeader (when given) the day's
    // header. 1 when items were read (without items: when the day was found).
    BOOL ReadDay(std::vector<uint8_t>* items, void* dayHeader, int32_t day, int skip, int count, int32_t currentDate);
    // Stores count items as the day of date; dayHeader, when given, is a
    // whole day header (day-header size bytes) whose fields beyond the first
    // 16 are kept.
    BOOL WriteDay(const void* items, int count, const void* dayHeader, int32_t date);
    void Close();

    bool HasFile() const { return m_pFile != nullptr; }
    const HisDataBaseHeader& GetHeader() const { return m_header; }
    int GetUsedDays() const { return m_index.empty() ? 0 : m_header.m_nUsed; }
    // The day header of a slot (day-header size bytes), null outside the index.
    const uint8_t* DaySlot(int slot) const;

private:
    HisDayHeader* Slot(int slot);
    // True for every format but the trend one, whose header must also
    // repeat its date and carry its positive tail value.
    bool IsValidTrendDay(const HisDayHeader& day) const;
    void LogFileError(int line, const CFileException& e) const;
    void WriteIndex();
    void SortUsedSlots();
    // The slot's block lies between dataStart and dataEnd and shares no byte
    // with the block of another stored day.
    bool IsOwnBlock(int slotIndex, int64_t dataStart, int64_t dataEnd);

    std::unique_ptr<CFile> m_pFile;
    CString m_strPath;
    std::vector<uint8_t> m_index;
    HisDataBaseHeader m_header{};
};
