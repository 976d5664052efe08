#pragma once
// Per-market mass-data files: the latest 24-byte records of the 0x0901
// answers in "<market folder>\OTHER\901.MSS" (a 16-byte header, then the
// records), and the folder of the stored ".GEN" files of the 0x0205 answers.

#include <cstdint>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/File.h"

#pragma pack(push, 1)
struct MassDataHeader {
    int32_t m_nFormat;  // MASS_DATA_FORMAT
    int32_t m_nDate;    // the market's trading date when the file was started
    int32_t m_nYear;    // 2003
    int32_t m_nZero;
};
#pragma pack(pop)
static_assert(sizeof(MassDataHeader) == 16);

constexpr int32_t MASS_DATA_FORMAT = 20031005;
constexpr int MASS_DATA_RECORD_SIZE = 24;

// The market's OTHER folder (created when missing) and, for kind 0x0901,
// "901.MSS", for kind 0x0205 the market type in upper-case hexadecimal and
// ".GEN"; any other kind gives the folder alone. Empty while the after-close
// root is not set.
CString GetMassDataPath(uint16_t marketType, int kind);

// Opens or creates the market's ".MSS" file for reading and writing and makes
// sure it carries a header of the market's current date: with restart, or
// when the header is of another day or format, the file is emptied and a
// fresh header written. 1 on success; 0 for an unknown market or a file error.
BOOL OpenMassDataFile(CFile& file, uint16_t marketType, BOOL restart);
// Every record of the market's file into out; 1 when out holds data. A file
// of another day or format holds nothing for today and is left as it is
// (the next store starts it anew).
BOOL ReadMassData(std::vector<uint8_t>& out, uint16_t marketType);
// Stores the records (24 bytes each), grouped into runs of one market type
// (u16 at record offset 4); each run replaces its market's file. 1 when done.
BOOL WriteMassData(const void* records, int count);
