/*
 * Maps one named shared-memory block and passes bar records through it from a writer to a reader.
 * The reader side calls Create and SetReaderWindow, then ReadLatestClose for a slot; the writer
 * side calls Open, BeginBatch and WriteSlot per stock, which lowers pending and messages the
 * reader window. Slot numbers travel separately: WriteSlotList assigns them by list position and
 * ReadSlotList recovers them, so both sides must work from the same list.
 */
#include "formula/engine/SharedResultFile.h"

#include <algorithm>
#include <cstring>

#include "core/FolderTable.h"
#include "formula/engine/HostWindow.h"
#include "formula/engine/LibraryGlobals.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/KernelObject.h"
#include "platform/base/SharedMemory.h"

namespace {

constexpr size_t kSlotListRecordSize = 11;

// Copies the bytes instead of dereferencing, because the 11-byte list records leave integers
// unaligned: the second record starts at byte 11.
int32_t ReadInt(const uint8_t* at)
{
    int32_t v = 0;
    std::memcpy(&v, at, sizeof v);
    return v;
}

HWND WindowOf(uint32_t handle)
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
}

}  // namespace

SharedResultFile::~SharedResultFile()
{
    Close();
}

// Takes ownership of the handle: it is closed here on failure and by Close after success.
bool SharedResultFile::Map(HANDLE mapping)
{
    if (!mapping)
        return false;
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!view) {
        CloseHandle(mapping);
        return false;
    }
    // The old mapping is dropped only once the new view exists, so a failed call leaves the object
    // as it was.
    Close();
    m_mapping = mapping;
    m_view = static_cast<uint8_t*>(view);
    m_position = 0;
    return true;
}

int SharedResultFile::Create(const char* name)
{
    if (!name)
        return 0;
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSharedResultSize, name);
    if (!Map(mapping))
        return 0;
    SharedResultHeader* header = Header();
    // A block that already existed under this name keeps its contents, so these fields are reset
    // explicitly; the reader window and the slots are not touched.
    header->pending = 0;
    header->seekBase = 0;
    std::memset(header->name, 0, sizeof header->name);
    std::memcpy(header->name, name, std::min(std::strlen(name), sizeof header->name - 1));
    return 1;
}

int SharedResultFile::Open(const char* name)
{
    // An object that is already mapped answers 1 without comparing the name; call Close first to
    // switch blocks.
    if (IsCreated())
        return 1;
    return name && Map(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name)) ? 1 : 0;
}

void SharedResultFile::Close()
{
    if (m_view)
        UnmapViewOfFile(m_view);
    if (m_mapping)
        CloseHandle(m_mapping);
    // Resetting the members lets Close run again, as it does from Map on a fresh object and from
    // the destructor.
    m_view = nullptr;
    m_mapping = nullptr;
    m_position = 0;
}

int32_t SharedResultFile::GetPendingCount() const
{
    return m_view ? Header()->pending : 0;
}

int SharedResultFile::SetReaderWindow(HWND window)
{
    if (!m_view)
        return 0;
    // Window handles are 32-bit numbers, so they fit the block's field.
    Header()->readerWindow = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    return 1;
}

HWND SharedResultFile::GetReaderWindow() const
{
    return m_view ? WindowOf(Header()->readerWindow) : nullptr;
}

int SharedResultFile::Clear()
{
    if (!m_view)
        return 0;
    if (Header()->pending != 0)
        std::memset(m_view, 0, kSharedResultSize);
    return 1;
}

uint8_t* SharedResultFile::Seek(int32_t offset, int32_t origin)
{
    if (!m_view)
        return nullptr;
    // From position 10, offset -4 gives 6. From position 0 the sum wraps at 2^32 to 4294967292,
    // and the modulo then gives 16834332, not the area's end minus 4.
    uint32_t base = 0;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = m_position; break;
    case 2: base = static_cast<uint32_t>(Header()->seekBase); break;
    default: return nullptr;
    }
    // Unsigned arithmetic: any offset lands inside the data area.
    m_position = (base + static_cast<uint32_t>(offset)) % kSharedResultDataSize;
    return Data() + m_position;
}

char* SharedResultFile::GetCodeField()
{
    return m_view ? Header()->currentCode : nullptr;
}

int32_t SharedResultFile::GetSeekBase() const
{
    return m_view ? Header()->seekBase : 0;
}

bool SharedResultFile::ReadLatestClose(int32_t slot, double* price)
{
    if (!m_view || slot < 0 || slot > kSharedResultLastSlot)
        return false;
    // Goes through Seek, so reading a price also moves the current position used by origin 1.
    const uint8_t* at = Seek(slot * kSharedResultSlotSize, 0);
    // Read as unsigned, a negative count becomes a huge one and fails the upper limit too.
    const auto n = static_cast<uint32_t>(ReadInt(at));
    // More records than a slot holds would be read from the next stock's slot.
    if (n == 0 || n > static_cast<uint32_t>(kSharedResultSlotRecords))
        return false;
    // Slot 2 with 3 records gives 2 * 4044 + 4 + 2 * 40 = 8172. Even slot 3000 ends at 12136044,
    // below the data area's size, so the modulo in Seek changes nothing here.
    const uint8_t* last = Seek(slot * kSharedResultSlotSize + 4 + static_cast<int32_t>(n - 1) * kSharedResultBarSize, 0);
    if (price)
        *price = ReadInt(last + 16) * 0.001;
    return true;
}

CString SharedResultFile::ProgressCaption() const
{
    if (!m_view)
        return CString();
    if (Header()->pending <= 0)
        return CString("已完成更新");
    // The field may hold 8 code bytes with no NUL, so the length is capped at 6 before a string is
    // made.
    const char* code = Header()->currentCode;
    return CString("正在更新数据:") + CString(std::string(code, strnlen(code, 6)).c_str());
}

int SharedResultFile::BeginBatch(int32_t count)
{
    if (!m_view)
        return 0;
    if (Header()->pending != 0)
        std::memset(m_view, 0, kSharedResultSize);
    // Stored after the wipe, which covers the header and would erase the count.
    Header()->pending = count;
    return 1;
}

int SharedResultFile::WriteSlot(int32_t slot, const char* code8, const uint8_t* records, int32_t n)
{
    if (!m_view || !records || n <= 0 || slot < 0 || slot > kSharedResultLastSlot)
        return 0;
    // The latest bars matter to the reader: a longer answer keeps its last 101.
    const int32_t kept = std::min(n, kSharedResultSlotRecords);
    // With 150 records, 101 are kept and the first 49 (1960 bytes) are skipped.
    const uint8_t* first = records + static_cast<size_t>(n - kept) * kSharedResultBarSize;
    uint8_t* at = Data() + static_cast<size_t>(slot) * kSharedResultSlotSize;
    std::memcpy(at, &kept, sizeof kept);
    std::memcpy(at + 4, first, static_cast<size_t>(kept) * kSharedResultBarSize);
    // The records and their count are in place before pending drops and the message goes out, so a
    // reader woken by it finds the slot filled.
    Header()->pending -= 1;
    const HWND reader = GetReaderWindow();
    if (reader) {
        // A given code8 must have 8 readable bytes; null leaves the previous code in the field.
        if (code8)
            std::memcpy(Header()->currentCode, code8, sizeof Header()->currentCode);
        EngineSendMessage(reader, GetFormulaMessages().compileData, kSharedResultSlotWritten, 0);
    }
    return 1;
}

SharedResultFile& GetSharedResultFile()
{
    static SharedResultFile file;
    return file;
}

CString SlotListFilePath()
{
    return GetFolderPath(FOLDER_DOWNLOAD_TEMP) + "CodeList\\CodeList.css";
}

bool WriteSlotList(const std::vector<CString>& codes, std::map<std::string, int32_t>* slots)
{
    const CString folder = GetFolderPath(FOLDER_DOWNLOAD_TEMP) + "CodeList\\";
    CreateFolderPath(folder, TRUE);
    // Zero filling supplies the closing NUL and pads codes shorter than six characters.
    std::vector<uint8_t> bytes(codes.size() * kSlotListRecordSize, 0);
    if (slots)
        slots->clear();
    for (size_t i = 0; i < codes.size(); ++i) {
        uint8_t* record = bytes.data() + i * kSlotListRecordSize;
        const auto slot = static_cast<int32_t>(i);
        std::memcpy(record, &slot, sizeof slot);
        const std::string& code = codes[i].str();
        std::memcpy(record + 4, code.data(), std::min<size_t>(code.size(), 6));
        // A repeated code keeps its last position: at 0 and 3 it maps to 3. The map is filled even
        // if the file write below fails.
        if (slots)
            (*slots)[code.substr(0, 6)] = slot;
    }
    // The list the formula library reads is replaced only once written whole.
    return ReplaceFileContent((folder + "CodeList.css").GetString(), bytes.data(), bytes.size()) != FALSE;
}

// Entries are added to the caller's map without clearing it, and a code already there takes the
// slot from the file.
bool ReadSlotList(std::map<std::string, int32_t>& slots)
{
    try {
        CFile file;
        if (!file.Open(SlotListFilePath(), CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
            return false;
        const ULONGLONG length = file.GetLength();
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        bytes.resize(length ? file.Read(bytes.data(), static_cast<UINT>(bytes.size())) : 0);
        // An incomplete record at the end is ignored: 25 bytes yield two records.
        for (size_t at = 0; at + kSlotListRecordSize <= bytes.size(); at += kSlotListRecordSize) {
            const char* code = reinterpret_cast<const char*>(bytes.data() + at + 4);
            slots[std::string(code, strnlen(code, 6))] = ReadInt(bytes.data() + at);
        }
        return true;
    } catch (const CFileException&) {
        return false;
    }
}
