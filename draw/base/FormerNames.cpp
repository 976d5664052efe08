/*
 * Fills the holder market with copies of stock records under their former names. LoadFormerNames
 * compares the file's stamp, counts the names, allocates that many entries, lets AddFormerNames
 * fill them section by section and finally cuts the table to the number used. The stock tables
 * must be loaded before, since a code that FindStock doesn't know yields no entry.
 */
#include "draw/base/FormerNames.h"

#include <sys/stat.h>

#include <ctime>
#include <string>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/PinyinTable.h"
#include "core/RunLog.h"
#include "core/SplitString.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "platform/base/TextEncoding.h"

namespace {

struct Section {
    const char* name;
    uint16_t marketType;
};

constexpr Section kSections[] = {
    {"股票曾用名", 0}, {"期货曾用名", 0x4000}, {"外汇曾用名", 0x8000}, {"外盘曾用名", 0x5000}, {"港股曾用名", 0x2000},
};

// The former names of a code in a section, trimmed, in the order the
// entries take them (last to first); empty pieces are skipped.
CStringArray NamesOf(const char* section, const char* code, const char* path)
{
    // A missing key or blank value gives an empty array, which callers take as no former names.
    CStringArray names;
    CString value;
    if (!ReadIniString(section, code, value, path))
        return names;
    value.Trim();
    if (value.IsEmpty())
        return names;
    CStringArray pieces;
    SplitString(value, ",", pieces);
    for (INT_PTR i = pieces.GetSize() - 1; i >= 0; --i) {
        CString piece = pieces[i];
        piece.Trim();
        if (!piece.IsEmpty())
            names.Add(piece);
    }
    return names;
}

bool FileStamp(const char* path, uint32_t* stamp)
{
    struct stat st {};
    std::string native = ToNativePath(path);
    if (::stat(native.c_str(), &st) != 0)
        return false;
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    *stamp = FormerNameStamp(local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
    return true;
}

}  // namespace

// Puts each part in its own two decimal digits: 5 March, 14:30 becomes 30 + 1400 + 50000 + 3000000
// = 3051430. The largest value, 12312359, fits easily in 32 bits.
uint32_t FormerNameStamp(int month, int day, int hour, int minute)
{
    return static_cast<uint32_t>(minute + 100 * hour + 10000 * day + 1000000 * month);
}

int AddFormerNames(CMarketData* market, const char* section, const CStringArray& codes, uint16_t marketType,
                   const char* path, int start)
{
    if (!market)
        return 0;
    int added = 0;
    for (INT_PTR i = 0; i < codes.GetSize(); ++i) {
        CStringArray names = NamesOf(section, codes[i], path);
        if (names.GetSize() == 0)
            continue;
        CStockInfo* stock = FindStock(codes[i], marketType, FIND_BY_CODE | FIND_NO_PLACEHOLDER, TRUE);
        // An unknown code takes no index, so the total can end below the number of names counted
        // beforehand.
        if (!stock)
            continue;
        for (INT_PTR n = 0; n < names.GetSize(); ++n) {
            int index = start + added++;
            CStockInfo* entry = market->GetMarketStock(index);
            if (!entry)
                continue;
            // The copy must come first, as it would overwrite the former name and its initials.
            entry->CopyFrom(stock);
            entry->SetName(names[n]);
            std::memset(entry->m_szPinyin, 0, sizeof(entry->m_szPinyin));
            // The length is bounded by the field size, because a name that fills the field may
            // have no terminating zero.
            std::string gbk(entry->m_szName, strnlen(entry->m_szName, sizeof(entry->m_szName)));
            BuildPinyinInitials(gbk.c_str(), entry->m_szPinyin, 8);
            // Registers the entry's keys with its index, after name and initials are final.
            market->AddStockKeys(entry->GetCode(), entry->GetName(), entry->GetPinyin(), index);
        }
    }
    return added;
}

int LoadFormerNames(BOOL force)
{
    CString path = GetFolderPath(FOLDER_SETTING) + "oldname.ini";
    CMarketData* market = GetMarketInfo(MARKET_HOLDER);
    if (!::PathFileExists(path) || !market || market->m_wMarketType != MARKET_HOLDER)
        return 0;
    // The holder market has no server table, so its CRC field keeps the stamp
    // of the file that was loaded.
    uint32_t stamp = 0;
    if (!FileStamp(path, &stamp)) {
        WriteErrorLog(MODULE_DRAW_BASE, "PublicData", __LINE__, "得到时间错误");
        // Without a readable time an unforced call keeps the market as it is; a forced one reloads
        // and leaves the old stamp in place.
        if (!force)
            return 1;
    } else {
        if (!force && stamp == market->m_dwCrc)
            return 1;
        // Stored before the entries are built, so the next unforced call on an unchanged file
        // stops at the test above.
        market->m_dwCrc = stamp;
    }

    CStringArray keys[std::size(kSections)];
    int keyCount = 0;
    int nameCount = 0;
    // A first pass only counts, because the table is allocated once, before any entry is filled.
    for (size_t s = 0; s < std::size(kSections); ++s) {
        ReadIniSectionKeys(kSections[s].name, keys[s], path);
        keyCount += static_cast<int>(keys[s].GetSize());
        for (INT_PTR i = 0; i < keys[s].GetSize(); ++i)
            nameCount += static_cast<int>(NamesOf(kSections[s].name, keys[s][i], path).GetSize());
    }
    // Happens before the check for keys, so a file without any leaves the market empty instead of
    // keeping old names.
    market->FreeMarketStocks();
    if (keyCount == 0) {
        CStringArray sections;
        ReadIniSectionKeys(nullptr, sections, path);
        // Separates an empty file, which is fine, from one with content but no section found,
        // which is logged.
        if (sections.GetSize() == 0 && GetFileLength(path) > 0)
            WriteErrorLog(MODULE_DRAW_BASE, "PublicData", __LINE__, "oldname.ini has no readable section");
        return 0;
    }
    // Room for every former name, so no code's names leave holes.
    if (!market->AllocMarketStocks(nameCount))
        return 0;
    market->m_nSubMarkets = 1;
    SubMarketInfo& sub = market->m_subMarkets[0];
    sub = SubMarketInfo{};
    CopyToGbkField(sub.m_szName, sizeof(sub.m_szName), "曾用名");
    sub.m_wType = FORMER_NAME_SUB_MARKET;
    sub.m_nFirstIndex = 0;
    sub.m_nStockCount = 0;
    int total = 0;
    // The running total is the start index of the next section, so the entries follow each other
    // without gaps.
    for (size_t s = 0; s < std::size(kSections); ++s)
        total += AddFormerNames(market, kSections[s].name, keys[s], kSections[s].marketType, path, total);
    sub.m_nStockCount = static_cast<int16_t>(total);
    // Gives back the entries reserved for codes that weren't found.
    market->ResizeStocks(total);
    return 1;
}
