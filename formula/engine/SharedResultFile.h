#pragma once
// SharedResultFile: the named shared-memory block through which the formula
// alarm monitor receives the latest bars of its watched stocks from the main
// program. The monitor creates the block and lists its stocks with their
// slot numbers in "CodeList.css"; the main program only opens the block,
// writes one slot per stock and notifies the monitor's window after each.
//
// Layout (little-endian): a 280-byte header {s32 pending, s32 seek base,
// u32 reader window, 260-byte name, 8-byte current code}, then the data
// area, whose slot s (0 .. 3000) begins at s * 4044: an s32 record count
// and at most 101 bar records of 40 bytes.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

inline constexpr const char* kSharedResultName = "PROCESS_MEMORY_FILE_F7EF03DC4D4E";
inline constexpr uint32_t kSharedResultSize = 0x1400000;  // 20 971 520
inline constexpr uint32_t kSharedResultHeaderSize = 280;
inline constexpr uint32_t kSharedResultDataSize = kSharedResultSize - kSharedResultHeaderSize;
inline constexpr int32_t kSharedResultSlotSize = 4044;
inline constexpr int32_t kSharedResultLastSlot = 3000;
inline constexpr int32_t kSharedResultBarSize = 40;
inline constexpr int32_t kSharedResultSlotRecords = (kSharedResultSlotSize - 4) / kSharedResultBarSize;  // 101
// "Compile Data" code the main program sends the reader window after each slot.
inline constexpr int32_t kSharedResultSlotWritten = 50;

#pragma pack(push, 1)
struct SharedResultHeader {
    int32_t pending;        // stocks of the batch not yet written
    int32_t seekBase;       // base of seeks from origin 2
    uint32_t readerWindow;  // window notified after each slot; 0 nobody
    char name[260];         // the block's name, NUL-padded
    char currentCode[8];    // code of the slot written last (+2 bytes)
};
#pragma pack(pop)
static_assert(sizeof(SharedResultHeader) == kSharedResultHeaderSize, "the block's header is 280 bytes");

class SharedResultFile {
public:
    SharedResultFile() = default;
    ~SharedResultFile();
    SharedResultFile(const SharedResultFile&) = delete;
    SharedResultFile& operator=(const SharedResultFile&) = delete;

    // ---- the alarm monitor's side ----
    // Creates the named block (or opens it when it exists), maps all of it,
    // sets pending and the seek base to 0 and writes the name; 1 or 0.
    int Create(const char* name = kSharedResultName);
    bool IsCreated() const { return m_view != nullptr; }
    int32_t GetPendingCount() const;
    int SetReaderWindow(HWND window);
    HWND GetReaderWindow() const;
    // 1; when pending is not 0 the whole block, header included, is zeroed.
    int Clear();
    // The data area at (base + offset) modulo its size, read unsigned; base:
    // origin 0 the area's start, 1 the current position, 2 the seek base.
    // nullptr for another origin or without a view.
    uint8_t* Seek(int32_t offset, int32_t origin);
    char* GetCodeField();
    int32_t GetSeekBase() const;
    // The close of the last record of the slot times 0.001; false when the
    // slot holds no data (a count of 0, or more records than a slot holds).
    bool ReadLatestClose(int32_t slot, double* price);
    // The reader's caption after code 50: "正在更新数据:" and the current code
    // while stocks are pending, "已完成更新" when none is, empty when unmapped.
    CString ProgressCaption() const;

    // ---- the main program's side ----
    // Opens the existing block (never creates it); 1 or 0.
    int Open(const char* name = kSharedResultName);
    void Close();
    // The start of a batch (code 25): the whole block is zeroed when stocks
    // are still pending, then pending becomes count.
    int BeginBatch(int32_t count);
    // One item of a batch answer: n bar records for the slot. Nothing for
    // n <= 0 or a slot outside 0 .. 3000. A slot keeps its latest 101 records
    // (any more would overrun the next stock's slot). Then pending is
    // decreased and the reader window, when set, is told (code 50) with the
    // item's 8 code bytes in the current-code field. 1 when written.
    int WriteSlot(int32_t slot, const char* code8, const uint8_t* records, int32_t n);

    SharedResultHeader* Header() const { return reinterpret_cast<SharedResultHeader*>(m_view); }
    uint8_t* Data() const { return m_view ? m_view + kSharedResultHeaderSize : nullptr; }

private:
    bool Map(HANDLE mapping);

    HANDLE m_mapping = nullptr;
    uint8_t* m_view = nullptr;
    uint32_t m_position = 0;
};

// The library's one access object (made on first use).
SharedResultFile& GetSharedResultFile();

// The slot list file: "DownloadDataTemp\CodeList\CodeList.css", 11-byte
// records {s32 slot = list position, six code characters and a NUL}.
CString SlotListFilePath();
// Writes the file anew for the codes in list order (the folder is made when
// missing) and returns the code-to-slot map; false when it cannot be written.
bool WriteSlotList(const std::vector<CString>& codes, std::map<std::string, int32_t>* slots);
// Reads the file into the map (length / 11 records); false when it cannot
// be read.
bool ReadSlotList(std::map<std::string, int32_t>& slots);
