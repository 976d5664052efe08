/*
 * Holds sector rows in a map keyed by code, turns them into a byte image and back, and judges how
 * old they are. Saving runs from SaveAs, which stamps the clock, through Save and ToBytes to a
 * whole-file replacement. Opening runs from OpenFrom through Load and FromBytes, which fills a
 * second table and moves it over this one only after every entry has parsed. The image carries no
 * field tags, so ToBytes and FromBytes must keep the same fields, widths and order. Nothing here
 * locks, so callers that share a table between threads must take turns themselves.
 */
#include "reports/calc/SectorReportTable.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "platform/base/FileReplace.h"
#include "platform/base/PathMap.h"

namespace {

constexpr const char* kFileName = "BlockReport.dat";
constexpr size_t kCodeLimit = 6;
constexpr size_t kNameLimit = 32;

class Writer {
public:
    template <typename T>
    void Put(T value)
    {
        // The bytes go out in the machine's own order, so the file's little-endian layout depends
        // on a little-endian host. T has to be a plain value without padding.
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        m_bytes.insert(m_bytes.end(), p, p + sizeof(T));
    }
    // The archive's length prefix, then the bytes.
    void PutString(const std::string& text)
    {
        const size_t n = text.size();
        // A length of 254 takes one byte. 255 becomes FF, then FF 00, because FF alone announces
        // the 16-bit form. From 0xFFFE upwards the 32-bit form is used, so a 16-bit FFFF can only
        // mean that a wider length follows.
        if (n < 0xFF) {
            Put<uint8_t>(static_cast<uint8_t>(n));
        } else if (n < 0xFFFE) {
            Put<uint8_t>(0xFF);
            Put<uint16_t>(static_cast<uint16_t>(n));
        } else {
            Put<uint8_t>(0xFF);
            Put<uint16_t>(0xFFFF);
            Put<uint32_t>(static_cast<uint32_t>(n));
        }
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// Reads forward over bytes it does not own, so the buffer must outlive it. A failed string read
// may already have passed its length prefix, so callers give up at the first false instead of
// retrying.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    template <typename T>
    bool Get(T& value)
    {
        if (Left() < sizeof(T))
            return false;
        std::memcpy(&value, m_bytes + m_at, sizeof(T));
        m_at += sizeof(T);
        return true;
    }
    // A string no longer than the limit (longer ones are cut, as the
    // report's fixed fields keep only so much).
    bool GetString(std::string& text, size_t limit)
    {
        uint8_t short_length = 0;
        if (!Get(short_length))
            return false;
        size_t n = short_length;
        if (short_length == 0xFF) {
            uint16_t middle = 0;
            if (!Get(middle))
                return false;
            n = middle;
            if (middle == 0xFFFF) {
                uint32_t wide = 0;
                if (!Get(wide))
                    return false;
                n = wide;
            }
        }
        if (Left() < n)
            return false;
        text.assign(reinterpret_cast<const char*>(m_bytes + m_at), std::min(n, limit));
        // Moves past the whole stored string even when the text was cut: with a limit of 6 and a
        // length of 10, six bytes are kept and ten are skipped, so the next field still starts in
        // the right place.
        m_at += n;
        return true;
    }
    // Cannot wrap below zero, because each advance of m_at is checked against this value first.
    size_t Left() const { return m_size - m_at; }

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_at = 0;
};

// The smallest bytes an entry and a cell take, so a count can be checked
// against what is left before anything is made.
constexpr size_t kLeastEntry = 2 + 1 + 1 + 1 + 4;
constexpr size_t kLeastCell = 4 + 1 + 1 + 1;

bool ReadEntry(Reader& in, SectorEntry& entry)
{
    std::string shortName;
    if (!in.Get(entry.marketType) || !in.GetString(entry.code, kCodeLimit) || !in.GetString(entry.name, kNameLimit) ||
        !in.GetString(shortName, entry.shortName.size()))
        return false;
    // The read limit was the field's own size, so the copy fits; a shorter text leaves the
    // remaining bytes zero.
    std::copy(shortName.begin(), shortName.end(), entry.shortName.begin());
    uint32_t cells = 0;
    // Dividing what is left, rather than multiplying the count, avoids overflow. With 21 bytes
    // left and 7 per cell at least, 3 cells pass and 4 are refused before the resize.
    if (!in.Get(cells) || cells > in.Left() / kLeastCell)
        return false;
    entry.cells.resize(cells);
    for (SectorCell& cell : entry.cells)
        if (!in.Get(cell.column) || !in.Get(cell.isText) || !in.GetString(cell.number, SIZE_MAX) ||
            !in.GetString(cell.unit, SIZE_MAX))
            return false;
    return true;
}

}  // namespace

std::string SectorReportFilePath()
{
    // The name is appended directly, so the folder path has to end with its separator.
    return std::string(GetFolderPath(FOLDER_SETTING).GetString()) + kFileName;
}

void LocalDateAndTime(int32_t* date, int32_t* time)
{
    // Date and time come from one clock reading, so midnight cannot fall between them. 09:05:07
    // becomes 90507, without the leading zero.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    *date = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
    *time = local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec;
}

int SectorReportTable::AddSector(const SectorEntry& entry)
{
    // A known code gets only its cells replaced; its market type, name and short name stay as
    // first added.
    auto it = m_sectors.find(entry.code);
    if (it != m_sectors.end())
        it->second.cells = entry.cells;
    else
        m_sectors.emplace(entry.code, entry);
    return 1;
}

const SectorEntry* SectorReportTable::FindSector(const std::string& code) const
{
    auto it = m_sectors.find(code);
    return it == m_sectors.end() ? nullptr : &it->second;
}

void SectorReportTable::RemoveAll() { m_sectors.clear(); }

std::vector<uint8_t> SectorReportTable::ToBytes() const
{
    Writer out;
    out.Put<int32_t>(magic);
    out.Put<int32_t>(date);
    out.Put<int32_t>(time);
    out.Put<int32_t>(word4);
    out.Put<int32_t>(word5);
    out.Put<uint32_t>(static_cast<uint32_t>(indexList.size()));
    for (int32_t index : indexList)
        out.Put<int32_t>(index);
    out.Put<uint32_t>(static_cast<uint32_t>(m_sectors.size()));
    for (const auto& [code, entry] : m_sectors) {
        out.Put<uint16_t>(entry.marketType);
        out.PutString(entry.code);
        out.PutString(entry.name.substr(0, kNameLimit));
        // Writes the full 16 bytes, trailing zeros included, rather than stopping at the first
        // zero.
        out.PutString(std::string(entry.shortName.data(), entry.shortName.size()));
        out.Put<uint32_t>(static_cast<uint32_t>(entry.cells.size()));
        for (const SectorCell& cell : entry.cells) {
            out.Put<uint32_t>(cell.column);
            out.Put<uint8_t>(cell.isText);
            out.PutString(cell.number);
            out.PutString(cell.unit);
        }
    }
    return out.Take();
}

bool SectorReportTable::FromBytes(const uint8_t* bytes, size_t size)
{
    // The magic number is read but not judged here; IsValid compares it. Bytes after the last
    // entry are ignored.
    Reader in(bytes, size);
    SectorReportTable read;
    uint32_t indices = 0;
    if (!in.Get(read.magic) || !in.Get(read.date) || !in.Get(read.time) || !in.Get(read.word4) ||
        !in.Get(read.word5) || !in.Get(indices) || indices > in.Left() / 4)
        return false;
    read.indexList.resize(indices);
    // Needs no check of its own, as the count was already held against the bytes left at four per
    // index.
    for (int32_t& index : read.indexList)
        in.Get(index);
    uint32_t entries = 0;
    if (!in.Get(entries) || entries > in.Left() / kLeastEntry)
        return false;
    for (uint32_t i = 0; i < entries; ++i) {
        SectorEntry entry;
        if (!ReadEntry(in, entry))
            return false;
        // Keyed by the code as read, after its cut to the limit; if two entries share a code, the
        // later one replaces the earlier whole.
        read.m_sectors[entry.code] = std::move(entry);
    }
    // The loaded flag is not part of the image, so it is carried over before the move replaces
    // every member.
    read.m_loaded = m_loaded;
    *this = std::move(read);
    return true;
}

int SectorReportTable::Save(const char* path) const
{
    const std::vector<uint8_t> bytes = ToBytes();
    // Replaced whole: a save cut short keeps the last good file.
    if (!ReplaceFileContent(path, bytes.data(), bytes.size())) {
        WriteErrorLog("SectorReport", "GridBlockReport", __LINE__, "CGridBlockReport::SaveAs cannot write the file");
        return 0;
    }
    return 1;
}

int SectorReportTable::Load(const char* path)
{
    std::ifstream file(ToNativePath(path), std::ios::binary);
    // A file that cannot be opened returns 0 without a log entry, unlike a damaged one.
    if (!file)
        return 0;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!FromBytes(bytes.data(), bytes.size())) {
        WriteErrorLog("SectorReport", "GridBlockReport", __LINE__, "CGridBlockReport::OpenFrom damaged file");
        return 0;
    }
    return 1;
}

int SectorReportTable::SaveAs(const char* path)
{
    m_loaded = true;
    magic = kMagic;
    // The stamp is set before the write because it is part of the image; it stays in memory even
    // if Save then fails.
    LocalDateAndTime(&date, &time);
    word4 = 0;
    word5 = 0;
    // The temporary path string lives until the end of the full expression, so its pointer holds
    // throughout the call.
    return Save(path ? path : SectorReportFilePath().c_str());
}

int SectorReportTable::OpenFrom(const char* path)
{
    if (!Load(path ? path : SectorReportFilePath().c_str()))
        return 0;
    m_loaded = true;
    return 1;
}

bool SectorReportTable::IsStale(int minutes, int32_t today, int32_t now) const
{
    if (date != today)
        return true;
    // Clock times compared as hhmm numbers: an hour is 100.
    return (now - time) / 100 >= (minutes / 60) * 100 + minutes % 60;
}

bool SectorReportTable::IsStale(int minutes) const
{
    int32_t today = 0;
    int32_t now = 0;
    LocalDateAndTime(&today, &now);
    return IsStale(minutes, today, now);
}

bool SectorReportTable::IsValid() const
{
    // A new table has magic 0 and no sectors, so it is not valid until it has been filled and
    // either stamped or read. For the 60 minutes asked here, a save at 10:30:00 still counts at
    // 11:29:59 (9959 / 100 = 99, below 100) and is stale at 11:30:00 (100).
    return magic == kMagic && word5 >= 0 && !IsStale(60) && !m_sectors.empty();
}
