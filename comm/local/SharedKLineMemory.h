#pragma once
// The 20 MB named shared memory in which another process of the system
// publishes recent K-line records of many stocks: a 280-byte header, then
// the data area whose slots hold an s32 record count and that many 40-byte
// records. The program opens the mapping, it never creates it. Every
// CSharedKLineMemory works on the one program-wide mapping.

#include <cstdint>
#include <map>
#include <string>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

inline constexpr const char* SHARED_KLINE_MEMORY_NAME = "PROCESS_MEMORY_FILE_F7EF03DC4D4E";
constexpr uint32_t SHARED_KLINE_MEMORY_SIZE = 0x1400000;  // 20 MB
constexpr int SHARED_KLINE_HEADER_SIZE = 280;
constexpr int SHARED_KLINE_DATA_SIZE = SHARED_KLINE_MEMORY_SIZE - SHARED_KLINE_HEADER_SIZE;  // 20971240
constexpr int SHARED_KLINE_SLOT_SIZE = 4044;
constexpr int SHARED_KLINE_MAX_SLOT = 3000;
// The records that fit one slot behind its count.
constexpr int SHARED_KLINE_MAX_RECORDS = (SHARED_KLINE_SLOT_SIZE - 4) / 40;  // 101

class CSharedKLineMemory {
public:
    // Opens the named mapping and maps all of it; 1, or 0 when no process
    // holds it (nothing is created).
    BOOL Open(const char* name = SHARED_KLINE_MEMORY_NAME);
    BOOL IsOpen() const;
    BOOL SetClearFlag(int32_t value);
    int32_t GetClearFlag() const;
    uint32_t GetPublisherValue() const;
    BOOL SetHeaderPair(int32_t first, int32_t second);
    BOOL SetDataLength(int32_t length);
    int32_t GetDataLength() const;
    // Zero-fills the whole memory when the clear flag allows it; 1 when mapped.
    BOOL Clear();
    // Copies data at the cursor, cut to the room left; 1 with the bytes
    // written, 0 when nothing can be written.
    BOOL Append(const void* data, int length, int* written);
    // whence 0 absolute, 1 from the cursor, 2 from the data length; the
    // cursor wraps into the data area. The new cursor, or 0 (cursor kept)
    // for another whence.
    int Seek(int offset, int whence);
    // Seek, then the address of the cursor in the data area; null for an
    // unknown whence or when not mapped.
    uint8_t* PointerAt(int offset, int whence);
    void Close();

    // Read-only view of the data area (null when not mapped).
    const uint8_t* Data() const;
};

// Loads the code-to-slot map from "DownloadDataTemp\CodeList\CodeList.css"
// (11-byte records: s32 slot, 7 bytes of code text); 1 on success.
BOOL LoadCodeListIndex();
// Slot of a code's six characters, -1 when unknown.
int FindSharedKLineSlot(const std::string& code);
