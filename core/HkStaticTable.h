#pragma once
// The Hong Kong static file "hkstatic.dat" in the settings folder: an index of
// one record per stock, read on demand. Only the board lot (offset 124 of a
// record) is interpreted here. User-interface thread only: the record buffer
// is shared and overwritten by the next read.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/StockCode.h"
#include "platform/base/File.h"

#pragma pack(push, 1)
struct HkStaticHeader {
    int32_t m_nMagic;     // HK_STATIC_MAGIC
    int32_t m_nReserved;
    int32_t m_nReserved2; // 4000 as written
    int32_t m_nCount;     // index entries
};
struct HkStaticIndexEntry {
    StockCode m_code;
    int32_t m_nOffset;  // file offset of the stock's record
    int32_t m_nSize;    // record size
};
#pragma pack(pop)
static_assert(sizeof(HkStaticHeader) == 16);
static_assert(sizeof(HkStaticIndexEntry) == 16);

constexpr int32_t HK_STATIC_MAGIC = 12344321;
constexpr int HK_STATIC_LOT_OFFSET = 124;

class CHkStaticTable {
public:
    // Loads the index once: the number of entries, or -1 (with a run-log
    // line) when the file cannot be read.
    int Load();
    // The stock's record with its size as the index gives it (readers check
    // each field against it); empty when there is none.
    std::span<const uint8_t> GetRecord(const StockCode* code);
    int GetLotSize(const StockCode* code);
    BOOL SetLotSize(const StockCode* code, int lot);
    bool IsLoaded() const { return m_bLoaded; }

private:
    std::vector<HkStaticIndexEntry> m_index;
    std::unordered_map<std::string, size_t> m_byCode;  // code text -> index entry
    bool m_bLoaded = false;
    std::unique_ptr<CFile> m_pFile;
    std::vector<uint8_t> m_record;  // reused while records keep their size
    std::unordered_map<std::string, int> m_lots;
};

// The program-wide table, created and loaded on first use.
CHkStaticTable* GetHkStaticTable();
std::span<const uint8_t> GetHkStaticRecord(const StockCode* code);
// Board lot, 1 when unknown.
int GetHkLotSize(const StockCode* code);
BOOL SetHkLotSize(const StockCode* code, int lot);
