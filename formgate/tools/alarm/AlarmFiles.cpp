/*
 * Stores the alarms in one archive file and the hits, led by an options word, in another. Both
 * take the same path: Write builds the full content in memory before the file is replaced, and
 * ReadFile fetches the bytes and lets Read take all of them or nothing. Failures come back as
 * nullopt with an optional error text. A missing file gives no text if the caller passed
 * `missing`, so it can be told apart from a damaged one.
 */
#include "formgate/tools/alarm/AlarmFiles.h"

#include <filesystem>
#include <string>

#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"

namespace {

// Far above what a user keeps; a larger file is no alarm file.
constexpr uint64_t kMaxFileBytes = 64ull << 20;
// Counts beyond these are damage, not data.
constexpr int32_t kMaxAlarms = 100000;
constexpr int32_t kMaxHits = 10000000;
// Bounds the allocation made per hit: at most 1000 doubles, or 8000 bytes, whatever count the file
// claims.
constexpr int32_t kMaxValues = 1000;

std::vector<uint8_t> Bytes(CMemFile& file)
{
    const BYTE* data = file.GetData();
    return std::vector<uint8_t>(data, data + file.GetLength());
}

// Reads a file that may be missing; false with `missing` set when it is.
bool ReadBytes(const CString& path, std::vector<uint8_t>& bytes, bool* missing)
{
    // The error_code form reports trouble without throwing; a lookup that fails and returns false
    // counts as a missing file.
    std::error_code ec;
    const bool exists = std::filesystem::exists(path.GetString(), ec);
    if (missing)
        *missing = !exists;
    return exists && ReadWholeFileBytes(path.GetString(), bytes, kMaxFileBytes);
}

void SetError(CString* error, const char* text)
{
    if (error)
        *error = text;
}

}  // namespace

// A stock code is six ASCII characters: other bytes of a damaged file
// become '?', so the code is written back as it was read (a cut through a
// multi-byte character would change on every save).
static std::string AsciiCode(const CString& code)
{
    std::string ascii = code.GetString();
    if (ascii.size() > 6)
        ascii.resize(6);
    for (char& c : ascii)
        if (static_cast<unsigned char>(c) >= 0x80)
            c = '?';
    return ascii;
}

void SerializeAlarmHit(CArchive& ar, AlarmHit& hit)
{
    if (ar.IsStoring()) {
        // Clears bit 0 in the hit itself, not just in the stream, so 0x0007 is written as 0x0006
        // and is 0x0006 in memory afterwards.
        hit.flags &= static_cast<uint16_t>(~1u);
        ar << static_cast<int>(hit.time) << static_cast<WORD>(hit.stock.m_wMarket) << hit.stock.GetCode()
           << hit.description << static_cast<int>(hit.alarmIndex) << hit.condition
           << static_cast<int>(hit.values.size());
        for (double value : hit.values)
            ar << value;
        ar << static_cast<WORD>(hit.flags);
        return;
    }
    int time = 0;
    WORD market = 0;
    CString code;
    int index = 0;
    int count = 0;
    ar >> time >> market >> code >> hit.description >> index >> hit.condition >> count;
    // The count must pass before the vector is sized from it; the loop below then reads exactly
    // that many values.
    if (count < 0 || count > kMaxValues)
        AfxThrowArchiveException(CArchiveException::badIndex);
    hit.time = static_cast<uint32_t>(time);
    hit.stock.Set(market, AsciiCode(code).c_str());
    hit.alarmIndex = index;
    hit.values.assign(static_cast<size_t>(count), 0.0);
    for (double& value : hit.values)
        ar >> value;
    WORD flags = 0;
    ar >> flags;
    hit.flags = flags;
    // The run pointer is not part of the stream, so a loaded hit starts without one.
    hit.run = nullptr;
}

namespace alarm_file {

CString DefaultPath() { return GetFolderPath(FOLDER_SETTING) + "AlarmCondition.dat"; }

std::vector<uint8_t> Write(const std::vector<const AlarmCondition*>& alarms)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << static_cast<int>(alarms.size());
        for (const AlarmCondition* alarm : alarms)
            const_cast<AlarmCondition*>(alarm)->Serialize(ar);  // storing changes nothing
        // The archive buffers its output, so it is closed before Bytes copies the memory file.
        ar.Close();
    }
    return Bytes(file);
}

std::optional<AlarmList> Read(const std::vector<uint8_t>& bytes, const AlarmStockResolver& resolve, CString* error)
{
    std::vector<uint8_t> copy = bytes;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    AlarmList alarms;
    // The period in force stays unless the whole file is taken.
    const int32_t period = AlarmCalcPeriod();
    try {
        CArchive ar(&file, CArchive::load);
        int count = 0;
        ar >> count;
        // No alarm has been loaded yet, so the period is still the old one and needs no restoring
        // on this path.
        if (count < 0 || count > kMaxAlarms) {
            SetError(error, "预警条件文件已损坏: 条件个数不对");
            return std::nullopt;
        }
        for (int i = 0; i < count; ++i) {
            auto alarm = std::make_unique<AlarmCondition>();
            alarm->Serialize(ar, resolve);
            alarms.push_back(std::move(alarm));
        }
    } catch (CException&) {
        // Each alarm loaded sets the period. With 5 in force, a first record holding 10 and a
        // second one cut short, this puts 5 back. After a full read the last record's period
        // stays.
        AlarmCalcPeriod() = period;
        SetError(error, "预警条件文件已损坏或不完整");
        return std::nullopt;
    }
    return alarms;
}

std::optional<AlarmList> ReadFile(const CString& path, const AlarmStockResolver& resolve, bool* missing,
                                  CString* error)
{
    std::vector<uint8_t> bytes;
    if (!ReadBytes(path, bytes, missing)) {
        // A caller that passes no `missing` gets the error text for an absent file as well.
        if (!missing || !*missing)
            SetError(error, "预警条件文件不能读");
        return std::nullopt;
    }
    return Read(bytes, resolve, error);
}

bool WriteFile(const CString& path, const std::vector<const AlarmCondition*>& alarms)
{
    return ReplaceFileContent(path.GetString(), Write(alarms)) != FALSE;
}

}  // namespace alarm_file

namespace hit_file {

CString DefaultPath() { return GetFolderPath(FOLDER_SETTING) + "AlarmInfo.dat"; }

std::vector<uint8_t> Write(uint16_t options, const AlarmHitList& hits)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << static_cast<WORD>(options);
        // Without this option the file is just the two-byte options word. Replacing the file then
        // also drops hits saved earlier.
        if (options & kAlarmSaveHits) {
            // The list is const but the hits behind its pointers are not: storing them clears
            // their bit 0.
            ar << static_cast<int>(hits.size());
            for (const auto& hit : hits)
                SerializeAlarmHit(ar, *hit);
        }
        ar.Close();
    }
    return Bytes(file);
}

std::optional<Content> Read(const std::vector<uint8_t>& bytes, CString* error)
{
    std::vector<uint8_t> copy = bytes;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    Content content;
    try {
        CArchive ar(&file, CArchive::load);
        WORD options = 0;
        ar >> options;
        content.options = options;
        // The options word decides whether a count follows, just as in Write; without the bit the
        // rest of the data is not looked at.
        if (!(options & kAlarmSaveHits))
            return content;
        int count = 0;
        ar >> count;
        if (count < 0 || count > kMaxHits) {
            SetError(error, "预警结果文件已损坏: 结果个数不对");
            return std::nullopt;
        }
        for (int i = 0; i < count; ++i) {
            auto hit = std::make_unique<AlarmHit>();
            SerializeAlarmHit(ar, *hit);
            content.hits.push_back(std::move(hit));
        }
    } catch (CException&) {
        // Only the local content is lost here; unlike the alarms, hits change no program-wide
        // value while loading.
        SetError(error, "预警结果文件已损坏或不完整");
        return std::nullopt;
    }
    return content;
}

std::optional<Content> ReadFile(const CString& path, bool* missing, CString* error)
{
    std::vector<uint8_t> bytes;
    if (!ReadBytes(path, bytes, missing)) {
        if (!missing || !*missing)
            SetError(error, "预警结果文件不能读");
        return std::nullopt;
    }
    return Read(bytes, error);
}

bool WriteFile(const CString& path, uint16_t options, const AlarmHitList& hits)
{
    // Write has finished before the replacement starts, so the file on disk is not touched while
    // the content is being built.
    return ReplaceFileContent(path.GetString(), Write(options, hits)) != FALSE;
}

}  // namespace hit_file
