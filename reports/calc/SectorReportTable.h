#pragma once
// The sector report's own copy of its last statistics and its file
// "BlockReport.dat" in the settings folder: the report shows the saved run
// for an hour of clock time before it asks for fresh quotes again.
//
// The file is the class library's archive: little-endian words, strings
// with the archive's length prefix. Every count in it is checked against the
// bytes that are left before anything is allocated, so a damaged or hostile
// file is refused whole and the table keeps what it held.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One cell of a block's row: the column, whether it shows text, the number
// as text and its unit (亿/万/千 or none).
struct SectorCell {
    uint32_t column = 0;
    uint8_t isText = 0;
    std::string number;
    std::string unit;

    bool operator==(const SectorCell&) const = default;
};

// One block of the last run: its pseudo-stock of the block-index market
// (market type, code text, name and the 16-byte short-name field as it is)
// and its row.
struct SectorEntry {
    uint16_t marketType = 0;
    std::string code;
    std::string name;
    std::array<char, 16> shortName{};
    std::vector<SectorCell> cells;

    bool operator==(const SectorEntry&) const = default;
};

class SectorReportTable {
public:
    static constexpr int32_t kMagic = 1001;

    // Adds the entry, or replaces the row of the entry with its code.
    int AddSector(const SectorEntry& entry);
    const SectorEntry* FindSector(const std::string& code) const;
    void RemoveAll();
    int Count() const { return static_cast<int>(m_sectors.size()); }
    const std::map<std::string, SectorEntry>& Sectors() const { return m_sectors; }

    // Stamps the table with now and writes it to the path, or to
    // "BlockReport.dat" in the settings folder; 1 done, 0 failed.
    int SaveAs(const char* path);
    // Reads the path or the default file; 1 done, 0 when it cannot be read
    // or is damaged (the table is then unchanged).
    int OpenFrom(const char* path);
    bool Loaded() const { return m_loaded; }

    int Save(const char* path) const;
    int Load(const char* path);
    std::vector<uint8_t> ToBytes() const;
    // False for a damaged image; the table is then unchanged.
    bool FromBytes(const uint8_t* bytes, size_t size);

    // Whether m minutes of clock time passed since the save (a save of
    // another day is always stale); the clock is the caller's, as YYYYMMDD
    // and hhmmss.
    bool IsStale(int minutes, int32_t today, int32_t now) const;
    bool IsStale(int minutes) const;
    bool IsValid() const;

    int32_t magic = 0;
    int32_t date = 0;
    int32_t time = 0;
    int32_t word4 = 0;
    int32_t word5 = 0;
    std::vector<int32_t> indexList;

private:
    std::map<std::string, SectorEntry> m_sectors;
    bool m_loaded = false;
};

// The default file's path.
std::string SectorReportFilePath();
// Today as YYYYMMDD and now as hhmmss, local time.
void LocalDateAndTime(int32_t* date, int32_t* time);
