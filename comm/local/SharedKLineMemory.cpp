/*
 * Reads and writes the header and data area of a mapping that another process created, and keeps a
 * separate map from stock codes to slot numbers. The objects hold nothing themselves: the handle,
 * view and cursor are program-wide, so a Seek or Close through one object changes what the others
 * see. Open has to succeed before the other operations do anything, and LoadCodeListIndex has to
 * run before FindSharedKLineSlot can find a code.
 */
#include "comm/local/SharedKLineMemory.h"

#include <algorithm>
#include <cstring>

#include "core/FolderTable.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/KernelObject.h"
#include "platform/base/SharedMemory.h"

namespace {

// The header begins at the view and the data 280 bytes behind it. The cursor counts from the start
// of the data and belongs to this process, while the data length lives in the shared header.
struct Mapping {
    HANDLE handle = nullptr;
    uint8_t* view = nullptr;
    uint8_t* header = nullptr;
    uint8_t* data = nullptr;
    int32_t cursor = 0;
    bool opened = false;
};

Mapping& TheMapping()
{
    static Mapping mapping;
    return mapping;
}

std::map<std::string, int>& CodeSlots()
{
    static std::map<std::string, int> slots;
    return slots;
}

// The header pointer is null until Open succeeds, so callers test IsOpen first. The highest offset
// used here is 276, whose four bytes end exactly at the 280-byte header's end.
int32_t ReadHeaderInt(int offset)
{
    int32_t value = 0;
    std::memcpy(&value, TheMapping().header + offset, sizeof(value));
    return value;
}

void WriteHeaderInt(int offset, int32_t value) { std::memcpy(TheMapping().header + offset, &value, sizeof(value)); }

}  // namespace

BOOL CSharedKLineMemory::Open(const char* name)
{
    Mapping& m = TheMapping();
    // A mapping already open is kept and the name is not looked at; changing to another one needs
    // Close first.
    if (m.opened)
        return TRUE;
    HANDLE handle = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
    if (!handle)
        return FALSE;
    // Every operation addresses the full 20 MB layout; a smaller block made
    // by someone else fails here instead of being read past its end.
    void* view = MapViewOfFile(handle, FILE_MAP_ALL_ACCESS, 0, 0, SHARED_KLINE_MEMORY_SIZE);
    if (!view) {
        // The handle is not yet recorded in the mapping, so Close could not release it later.
        CloseHandle(handle);
        return FALSE;
    }
    m.handle = handle;
    m.view = static_cast<uint8_t*>(view);
    m.header = m.view;
    m.data = m.view + SHARED_KLINE_HEADER_SIZE;
    m.cursor = 0;
    m.opened = true;
    return TRUE;
}

BOOL CSharedKLineMemory::IsOpen() const { return TheMapping().opened; }

BOOL CSharedKLineMemory::SetClearFlag(int32_t value)
{
    if (!IsOpen())
        return FALSE;
    WriteHeaderInt(0, value);
    return TRUE;
}

int32_t CSharedKLineMemory::GetClearFlag() const { return IsOpen() ? ReadHeaderInt(0) : 0; }

uint32_t CSharedKLineMemory::GetPublisherValue() const
{
    return IsOpen() ? static_cast<uint32_t>(ReadHeaderInt(8)) : 0;
}

BOOL CSharedKLineMemory::SetHeaderPair(int32_t first, int32_t second)
{
    if (!IsOpen())
        return FALSE;
    WriteHeaderInt(272, first);
    WriteHeaderInt(276, second);
    return TRUE;
}

BOOL CSharedKLineMemory::SetDataLength(int32_t length)
{
    if (!IsOpen())
        return FALSE;
    WriteHeaderInt(4, length);
    return TRUE;
}

int32_t CSharedKLineMemory::GetDataLength() const { return IsOpen() ? ReadHeaderInt(4) : 0; }

BOOL CSharedKLineMemory::Clear()
{
    if (!IsOpen())
        return FALSE;
    // The fill covers the header too, so the flag and the data length become 0 and a second Clear
    // changes nothing until the flag is set again. The cursor stays where it was.
    if (GetClearFlag() != 0)
        std::memset(TheMapping().view, 0, SHARED_KLINE_MEMORY_SIZE);
    return TRUE;
}

BOOL CSharedKLineMemory::Append(const void* data, int length, int* written)
{
    if (written)
        *written = 0;
    Mapping& m = TheMapping();
    if (!data || length <= 0 || !m.opened)
        return FALSE;
    int32_t total = m.cursor;
    // An Append that fills the area leaves the cursor at its very end, and further ones are
    // refused until Seek moves it back.
    if (total < 0 || total >= SHARED_KLINE_DATA_SIZE)
        return FALSE;
    // With the cursor at 20971200, a call with 100 bytes writes only the 40 that remain; the
    // caller learns this from written alone.
    int n = std::min(length, SHARED_KLINE_DATA_SIZE - total);
    std::memcpy(m.data + total, data, static_cast<size_t>(n));
    m.cursor = total + n;
    if (written)
        *written = n;
    // The length only grows here, so rewriting an earlier part does not shorten the published
    // data.
    if (GetDataLength() < m.cursor)
        SetDataLength(m.cursor);
    return TRUE;
}

int CSharedKLineMemory::Seek(int offset, int whence)
{
    Mapping& m = TheMapping();
    // 64 bits keep the sum of base and offset from overflowing.
    int64_t base = 0;
    switch (whence) {
    case 0: base = 0; break;
    case 1: base = m.cursor; break;
    case 2: base = GetDataLength(); break;
    default: return 0;
    }
    // A true modulo, so that no offset can put the cursor before the area.
    int64_t position = (base + offset) % SHARED_KLINE_DATA_SIZE;
    // The remainder keeps the sign of the dividend: -10 from the start stays -10 and becomes
    // 20971230.
    if (position < 0)
        position += SHARED_KLINE_DATA_SIZE;
    m.cursor = static_cast<int32_t>(position);
    return m.cursor;
}

uint8_t* CSharedKLineMemory::PointerAt(int offset, int whence)
{
    // Checked before Seek, whose 0 for an unknown whence looks the same as a valid position 0.
    if (whence < 0 || whence > 2 || !IsOpen())
        return nullptr;
    Seek(offset, whence);
    return TheMapping().data + TheMapping().cursor;
}

void CSharedKLineMemory::Close()
{
    Mapping& m = TheMapping();
    if (m.view)
        UnmapViewOfFile(m.view);
    if (m.handle)
        CloseHandle(m.handle);
    // Back to the initial state, so a second Close does nothing and Open can map again. The code
    // slots are kept.
    m = Mapping{};
}

const uint8_t* CSharedKLineMemory::Data() const { return TheMapping().opened ? TheMapping().data : nullptr; }

BOOL LoadCodeListIndex()
{
    CString folder = GetFolderPath(FOLDER_DOWNLOAD_TEMP) + "CodeList\\";
    if (!CreateFolderPath(folder, TRUE))
        return FALSE;
    CFile file;
    if (!file.Open(folder + "CodeList.css", CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return FALSE;
    try {
        ULONGLONG length = file.GetLength();
        if (length == 0)
            return FALSE;
        std::string bytes(static_cast<size_t>(length), '\0');
        bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
        constexpr size_t kRecord = 11;
        // A tail shorter than a record is ignored: 25 bytes give two records.
        for (size_t at = 0; at + kRecord <= bytes.size(); at += kRecord) {
            int32_t slot = 0;
            std::memcpy(&slot, bytes.data() + at, sizeof(slot));
            const char* text = bytes.data() + at + 4;
            // The text may fill all 7 bytes without a terminator, so its length is bounded.
            std::string code(text, strnlen(text, 7));
            // Entries are added to those already loaded, and a repeated code takes the later slot.
            CodeSlots()[code.substr(0, 6)] = slot;
        }
        return TRUE;
    } catch (const CException&) {
        return FALSE;
    }
}

int FindSharedKLineSlot(const std::string& code)
{
    auto it = CodeSlots().find(code.substr(0, 6));
    return it == CodeSlots().end() ? -1 : it->second;
}
