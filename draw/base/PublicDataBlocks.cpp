// Block catalogues and block files as the public data serves them: names by
// kind, the stocks of a block, the catalogue sync at start-up and the
// block-index market.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/BlockFiles.h"
#include "platform/base/ShownPath.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/PinyinTable.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/MainContext.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/ListCtrl.h"
#include "platform/window/WinUser.h"

namespace {

// BlockFile and the search pattern in LoadBlockDefinitions append straight to this path, so it has
// to end in a separator.
CString BlockFolder() { return GetFolderPath(FOLDER_MARKET_BLOCK); }
CString BlockFile(const char* name) { return BlockFolder() + name; }

// Both targets are optional, and a list without a window is skipped. The count goes up by one per
// call even when neither target takes the name.
void ListName(const CString& name, CStringArray* names, CListCtrl* list, int& count)
{
    if (names)
        names->Add(name);
    if (list && list->GetSafeHwnd())
        list->InsertItem(list->GetItemCount(), name);
    ++count;
}

// With a NULL section the result is the section names of the file instead of keys; block.def and
// UsrDefblock.def are walked that way.
CStringArray Keys(const char* section, const CString& file)
{
    CStringArray keys;
    CPublicData::ReadIniKeys(section, keys, file);
    return keys;
}

// The favourites first, then every other key of the section.
int ListWithFavorites(const char* section, const CString& file, CStringArray* names, CListCtrl* list)
{
    // The favourites are listed whether or not the section holds them, so the count is at least 1.
    // InitBlockIndexMarket writes them into the user section as a key, and the test in the loop
    // keeps that key from being listed twice.
    int count = 0;
    ListName(FAVORITE_BLOCK, names, list, count);
    CStringArray keys = Keys(section, file);
    for (INT_PTR i = 0; i < keys.GetSize(); ++i)
        if (keys[i].CompareNoCase(FAVORITE_BLOCK) != 0)
            ListName(keys[i], names, list, count);
    return count;
}

bool FileTimes(const CString& path, struct stat* st)
{
    return ::stat(ToNativePath(path.GetString()).c_str(), st) == 0;
}

// "Compile Data" code with which a page frame learns a block is changing.
constexpr WPARAM kBlockChangeCode = 45;

// The line number logged is always the one in this helper, so file and cause have to tell the
// steps apart. In SyncBlockDef 3 is the time stamp, 2 the new block.def, 1 the other writes and
// moves.
void LogFileError(const CString& file, int cause)
{
    CString detail;
    detail.Format("File:%s, cause:%d, Oserror:%d", ShownPath(file).GetString(), cause, errno);
    WriteErrorLog(MODULE_DRAW_BASE, "PublicData", __LINE__, detail.GetString());
}

}  // namespace

// Only the low four bits of mode choose the kind: 0xF1 reads the user blocks, 0xF2 the system
// blocks, 0xF3 the files of the block folder. The list control is emptied first, but names is only
// appended to, so a caller wanting a fresh result passes an empty array.
int CPublicData::LoadBlockDefinitions(UINT mode, CStringArray* names, CListCtrl* list, const char* findName)
{
    if (list && list->GetSafeHwnd())
        list->DeleteAllItems();
    switch (mode & 0xF) {
    case 1:
        return ListWithFavorites(USER_BLOCK_SECTION, BlockFile("UsrDefblock.def"), names, list);
    case 0:
        return ListWithFavorites("热门板块定义", BlockFile("UsrDefHot.def"), names, list);
    case 2: {
        int count = 0;
        CString file = BlockFile("block.def");
        CStringArray sections = Keys(nullptr, file);
        for (INT_PTR s = 0; s < sections.GetSize(); ++s) {
            // SyncBlockDef merges the sections of UsrDefblock.def into block.def, so the user
            // section turns up here as well. Its blocks belong to kind 1 and are left out. A block
            // standing under two other sections is listed twice.
            if (sections[s] == USER_BLOCK_SECTION)
                continue;
            CStringArray keys = Keys(sections[s], file);
            for (INT_PTR i = 0; i < keys.GetSize(); ++i)
                ListName(keys[i], names, list, count);
        }
        return count;
    }
    default: {
        int count = 0;
        ListName(FAVORITE_BLOCK, names, list, count);
        WIN32_FIND_DATAA found{};
        CString pattern;
        pattern.Format("%s*.*", BlockFolder().GetString());
        HANDLE find = ::FindFirstFile(pattern, &found);
        // The favourites are already in names at this point, so a folder that cannot be listed
        // still yields that one entry.
        if (find == INVALID_HANDLE_VALUE)
            return names ? static_cast<int>(names->GetSize()) : 0;
        std::vector<CString> files;
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            std::string name = found.cFileName;
            // A block's name may hold a dot itself ("ST.概念"): the extension follows the last.
            size_t dot = name.rfind('.');
            // The compare ignores case, so "A.BLK" counts too. "ST.概念.blk" is cut at its last dot
            // and gives "ST.概念"; a name without a dot is passed over.
            if (dot == std::string::npos || strcasecmp(name.c_str() + dot + 1, "blk") != 0)
                continue;
            files.emplace_back(name.substr(0, dot).c_str());
        } while (::FindNextFile(find, &found));
        ::FindClose(find);
        // The folder's order is not the same everywhere: list by name.
        std::sort(files.begin(), files.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
        for (const CString& base : files) {
            // This test stands before the filter below, so the favourites and 条件选股 can be found by
            // name although the loop does not list them.
            if (findName && *findName && base.CompareNoCase(findName) == 0)
                return 1;
            // A file called just ".blk" leaves an empty base. The favourites were put first above
            // and must not appear again.
            if (base.IsEmpty() || base == "条件选股" || base == FAVORITE_BLOCK)
                continue;
            ListName(base, names, list, count);
        }
        // The answer is the full size of names, including whatever the caller had in it. Without
        // names it is 0, which keeps it distinct from the 1 of a successful findName search.
        return names ? static_cast<int>(names->GetSize()) : 0;
    }
    }
}

int CPublicData::LoadUserBlockFile(CPtrArray* stocks, const char* blockName, BOOL findMode, const StockCode* find,
                                   CListCtrl* list, CStringArray* names)
{
    std::vector<StockCode> codes;
    if (!ReadBlockRecords(blockName, codes))
        return 0;
    int count = 0;
    for (const StockCode& code : codes) {
        if (findMode) {
            // The whole record is compared byte for byte, so every field must match, not just the
            // code characters. Find mode leaves stocks, list and names untouched.
            if (find && std::memcmp(&code, find, sizeof(StockCode)) == 0)
                return 1;
            continue;
        }
        // Codes that no loaded stock answers to are dropped, so the count can be lower than the
        // number of records in the file.
        CStockInfo* stock = FindStockByCode(&code, FALSE);
        if (!stock)
            continue;
        if (stocks)
            stocks->Add(stock);
        if (list && list->GetSafeHwnd()) {
            int item = list->InsertItem(list->GetItemCount(), stock->GetName());
            // The row carries the stock pointer itself, not a copy, so it is good only as long as
            // that stock exists.
            list->SetItemData(item, reinterpret_cast<DWORD_PTR>(stock));
        }
        if (names)
            names->Add(stock->GetName());
        ++count;
    }
    return findMode ? 0 : count;
}

int CPublicData::GetBlockNameCount()
{
    // The system blocks are read once and then served from m_blockNames. An empty result is not
    // remembered: the next call reads the catalogue again.
    if (m_blockNames.GetSize() == 0)
        LoadBlockDefinitions(0xF2, &m_blockNames, nullptr);
    return static_cast<int>(m_blockNames.GetSize());
}

CString CPublicData::GetBlockNameAt(int index)
{
    // The range test also fills m_blockNames through GetBlockNameCount, so it has to come before
    // the array is indexed.
    if (index < 0 || index >= GetBlockNameCount())
        return CString();
    return m_blockNames[index];
}

BOOL CPublicData::IsBlockName(const CString& name)
{
    if (name.IsEmpty())
        return FALSE;
    CStringArray names;
    // The user catalogue is read afresh on each call, so a block just added is seen. The
    // favourites count as a block even when the file is missing; a block named only in block.def
    // does not.
    LoadBlockDefinitions(0xF1, &names, nullptr);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        if (names[i].CompareNoCase(name) == 0)
            return TRUE;
    return FALSE;
}

int CPublicData::LoadCategoryStocks(const char* category, CPtrArray* stocks, const StockCode* find,
                                    CStringArray* names)
{
    int count = 0;
    if (category && *category) {
        CStringArray blocks;
        ReadIniKeys(category, blocks, BlockFile("UsrDefblock.def"), BlockFile("block.def"));
        // Here names receives the names of the stocks, while the branch without a category puts
        // block names in it. A stock held by two blocks of the category is added and counted
        // twice.
        for (INT_PTR i = 0; i < blocks.GetSize(); ++i)
            count += LoadUserBlockFile(stocks, blocks[i], FALSE, nullptr, nullptr, names);
        return count;
    }
    CStringArray blocks;
    LoadBlockDefinitions(0xF3, &blocks, nullptr);
    for (INT_PTR i = 0; i < blocks.GetSize(); ++i) {
        // Each block file is read in find mode just to ask whether it holds the stock. With find
        // NULL nothing matches and the result is 0.
        if (find && LoadUserBlockFile(nullptr, blocks[i], TRUE, find, nullptr, nullptr)) {
            if (names)
                names->Add(blocks[i]);
            ++count;
        }
    }
    return count;
}

// The message is sent, not posted, so the frame has dealt with it before this returns. The callers
// announce first and touch the file afterwards. Without a frame or a registered message nothing
// happens.
void CPublicData::AnnounceBlockChange()
{
    CMainContext* context = GetMainContext(nullptr);
    HWND frame = context ? context->GetFrameHwnd() : nullptr;
    if (frame && RWM_COMPILE_DATA)
        ::SendMessage(frame, RWM_COMPILE_DATA, kBlockChangeCode, 0);
}

BOOL CPublicData::SaveBlockFile(const char* blockName, const std::vector<StockCode>& codes)
{
    if (!blockName || !*blockName)
        return FALSE;
    AnnounceBlockChange();
    // The first occurrence of each record is kept and the order preserved: A, B, A is written as
    // A, B. An empty vector writes a block without codes.
    std::vector<StockCode> unique;
    for (const StockCode& code : codes)
        if (std::none_of(unique.begin(), unique.end(),
                         [&](const StockCode& c) { return std::memcmp(&c, &code, sizeof code) == 0; }))
            unique.push_back(code);
    return WriteBlockRecords(blockName, unique);
}

BOOL CPublicData::SaveBlockFile(const char* blockName, int mode, const CPtrArray* stocks)
{
    if (!blockName || !*blockName)
        return FALSE;
    AnnounceBlockChange();
    // The empty braces replace the whole content, so the block stays as a file without codes.
    if (mode == 2)
        return WriteBlockRecords(blockName, {});
    if (mode != 1)
        return FALSE;
    std::vector<StockCode> codes;
    // A NULL array gives no codes, and NULL entries in it are skipped.
    for (INT_PTR i = 0; stocks && i < stocks->GetSize(); ++i)
        if (auto* stock = static_cast<const CStockInfo*>(stocks->GetAt(i)))
            codes.push_back(stock->m_code);
    // Mode 1 takes the same append path as AddBlockCodes, not the replacing write of mode 2. The
    // result is TRUE only when a positive number comes back.
    return AppendBlockCodes(blockName, codes, true) > 0;
}

int CPublicData::AddBlockCodes(const char* blockName, const std::vector<StockCode>& codes, bool create)
{
    if (!blockName || !*blockName)
        return 0;
    AnnounceBlockChange();
    return AppendBlockCodes(blockName, codes, create);
}

BOOL CPublicData::ModifyBlockEntry(int action, const char* blockName, const char* category)
{
    if (!blockName || !*blockName)
        return FALSE;
    CString file = BlockFile("UsrDefblock.def");
    switch (action) {
    case BLOCK_ADD:
        // The block is recorded by its key alone. Readers of the catalogue look at key names, so
        // the value stays empty; a NULL value would remove the key instead.
        return ::WritePrivateProfileString(category && *category ? category : USER_BLOCK_SECTION, blockName, "",
                                           file);
    case BLOCK_DELETE: {
        AnnounceBlockChange();
        CStringArray sections = Keys(nullptr, file);
        // A NULL value deletes the key, and sections that do not hold the block are left as they
        // are.
        for (INT_PTR i = 0; i < sections.GetSize(); ++i)
            ::WritePrivateProfileString(sections[i], blockName, nullptr, file);
        if (const CString path = GetBlockFilePath(blockName); !path.IsEmpty())
            ::DeleteFile(path);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// block.def and its shadow are in step when their modification times agree to the nanosecond. The
// last step gives the shadow the time of the new block.def, so later starts return early until
// something writes block.def again. Otherwise the catalogue is rebuilt from the received one and
// the user's own.
void CPublicData::SyncBlockDef()
{
    CString primary = BlockFile("block.def");
    CString shadow = primary + ".def";
    struct stat p {}, s {};
    bool havePrimary = FileTimes(primary, &p);
    // The modification times stand for the Part's creation times, which this
    // system cannot set.
    if (havePrimary && FileTimes(shadow, &s) && p.st_mtim.tv_sec == s.st_mtim.tv_sec &&
        p.st_mtim.tv_nsec == s.st_mtim.tv_nsec)
        return;
    // The emptied catalogue is written aside first and only then takes the
    // received one's place, which becomes the shadow in one rename: a kill
    // or a full disk at any point leaves a whole catalogue under one of the
    // two names (a catalogue without its shadow is redone at the next start).
    const CString source = havePrimary ? primary : (::PathFileExists(shadow) ? shadow : CString());
    const CString aside = primary + ".new";
    ::DeleteFile(aside);
    bool written = ReplaceFileContent(aside, nullptr, 0) != FALSE;
    // The received sections first, then the user's own: the new catalogue
    // also lists every block the user placed in a category.
    const CString user = BlockFile("UsrDefblock.def");
    // Passing NULL gives the section names of both files, passing a section gives its keys. With
    // no received catalogue only the user's file contributes.
    const auto both = [&](const char* section) {
        CStringArray keys;
        if (!source.IsEmpty())
            ReadIniKeys(section, keys, source);
        ReadIniKeys(section, keys, user);
        return keys;
    };
    CStringArray sections = both(nullptr);
    for (INT_PTR i = 0; written && i < sections.GetSize(); ++i) {
        CStringArray keys = both(sections[i]);
        // Only names are carried over, each with an empty value. A key found in both files does no
        // harm: the second write sets the same empty value again.
        for (INT_PTR k = 0; written && k < keys.GetSize(); ++k)
            written = ::WritePrivateProfileString(sections[i], keys[k], "", aside) != FALSE;
    }
    if (!written) {
        LogFileError(aside, 1);
        ::DeleteFile(aside);
        return;
    }
    // When block.def was missing and the shadow served as the source, there is nothing to move and
    // the shadow stays as it is.
    if (havePrimary && !::MoveFileEx(primary, shadow, MOVEFILE_REPLACE_EXISTING))
        LogFileError(primary, 1);
    // Without a received catalogue there is nothing to shadow: an empty
    // shadow lets the next start find the pair in step.
    if (!::PathFileExists(shadow) && !ReplaceFileContent(shadow, nullptr, 0))
        LogFileError(shadow, 1);
    if (!::MoveFileEx(aside, primary, MOVEFILE_REPLACE_EXISTING)) {
        LogFileError(primary, 2);
        ::DeleteFile(aside);
        return;
    }
    if (!ReplaceFileContent(BlockFolder() + "UsrblockInfo.dat", nullptr, 0))
        LogFileError(BlockFolder() + "UsrblockInfo.dat", 1);
    // The time is read only after the move, when block.def has its final content and no further
    // write can change it.
    struct stat now {};
    if (!FileTimes(primary, &now)) {
        LogFileError(primary, 2);
        return;
    }
    // utimensat expects the access time first and the modification time second; only the second is
    // compared at the next start. If stamping fails, the times differ and the catalogue is simply
    // rebuilt then.
    struct timespec times[2] = {now.st_atim, now.st_mtim};
    if (::utimensat(AT_FDCWD, ToNativePath(shadow.GetString()).c_str(), times, 0) != 0)
        LogFileError(shadow, 3);
}

namespace {

// The low four bits of a list type are the sub-market number, as GetMarketItemName reads them, so
// this is list 1 of the block-index market. Stock codes and the list's description must both use
// it, or the boards could not match them.
constexpr uint16_t kBlockIndexList = MARKET_BLOCK_INDEX | 1;
constexpr const char* kBlockIndexTitle = "热门板块报价表";

// The modification date of block.def as YYYYMMDD (local time); 0 when it
// cannot be read.
int32_t CatalogueDate()
{
    struct stat st {};
    const CString path = BlockFile("block.def");
    if (!FileTimes(path, &st))
        return 0;
    struct tm local {};
    if (!::localtime_r(&st.st_mtim.tv_sec, &local)) {
        WriteErrorLog(MODULE_DRAW_BASE, "PublicData", __LINE__, "得到时间错误");
        return 0;
    }
    // tm_year counts from 1900 and tm_mon from 0, hence the two shifts: tm_mon 2 and tm_mday 5
    // make the number end in 0305.
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// The market is one list, 热门板块报价表, over all its pseudo-stocks: the
// boards find a list's stocks through its sub-market.
void DescribeBlockIndexMarket(CMarketData* market)
{
    CopyToGbkField(market->m_szName, sizeof(market->m_szName), kBlockIndexTitle);
    market->m_nSubMarkets = 1;
    SubMarketInfo& sub = market->m_subMarkets[0];
    CopyToGbkField(sub.m_szName, sizeof(sub.m_szName), kBlockIndexTitle);
    CopyToGbkField(market->m_szSubNames[0], sizeof(market->m_szSubNames[0]), kBlockIndexTitle);
    sub.m_wType = kBlockIndexList;
    sub.m_nFirstIndex = 0;
    // The count is a copy taken now, so this function has to run again after stocks are added.
    sub.m_nStockCount = static_cast<int16_t>(market->GetMarketStockCount());
}

// Fills the pseudo-stock at index for the block name, numbered number.
void FillBlockStock(CMarketData* market, int index, int number, const CString& name)
{
    // The index must lie within the stocks already allocated, since the pointer is used without a
    // test.
    CStockInfo* stock = market->GetMarketStock(index);
    CString code;
    // The remainder keeps the code at six characters: 7 gives BK0007, and 10007 gives BK0007
    // again.
    code.Format("BK%04d", number % 10000);
    stock->m_code.Set(kBlockIndexList, code);
    if (auto* longForm = dynamic_cast<CStockInfoLong*>(stock))
        longForm->SetLongName(name);
    stock->SetName(name);
    // The initials are built from at most 32 GBK bytes of the name, which is 16 Chinese characters
    // at two bytes each.
    const std::string gbk = Utf8ToGbk(TruncateUtf8ToGbkBytes(name.GetString(), 32));
    BuildPinyinInitials(gbk.c_str(), stock->m_szPinyin, static_cast<int>(gbk.size()));
    stock->m_nRefPrice = 0;
    stock->m_nAvgVolume5 = 0;
    // The search keys come from the code, name and pinyin set above, so this has to stay the last
    // step.
    market->AddStockKeys(stock->GetCode(), stock->GetName(), stock->GetPinyin(), index);
}

}  // namespace

BOOL CPublicData::BuildBlockIndexStocks(CMarketData* market)
{
    if (!market)
        return FALSE;
    CStringArray names;
    LoadBlockDefinitions(0xF1, &names, nullptr);
    // Names that already have a pseudo-stock are struck out, leaving only new blocks. Walking from
    // the end means RemoveAt shifts only entries already visited.
    for (INT_PTR i = names.GetSize() - 1; i >= 0; --i) {
        for (int s = 0; s < market->GetMarketStockCount(); ++s) {
            CStockInfo* stock = market->GetMarketStock(s);
            if (stock && stock->GetName() == names[i]) {
                names.RemoveAt(i);
                break;
            }
        }
    }
    const int previous = market->GetMarketStockCount();
    if (names.GetSize() > 0) {
        market->GrowStocks(previous + static_cast<int>(names.GetSize()));
        // The growth is checked by the resulting count; filling without it could reach past the
        // stocks that exist.
        if (market->GetMarketStockCount() != previous + static_cast<int>(names.GetSize()))
            return FALSE;
        // New blocks go behind the existing ones, whose indexes and codes stay valid. With 5
        // stocks before and 2 new names, indexes 5 and 6 get BK0006 and BK0007.
        for (INT_PTR j = 0; j < names.GetSize(); ++j)
            FillBlockStock(market, previous + static_cast<int>(j), previous + 1 + static_cast<int>(j), names[j]);
    }
    // The list must cover the blocks added, or the boards would not show them.
    DescribeBlockIndexMarket(market);
    return TRUE;
}

BOOL CPublicData::InitBlockIndexMarket(BOOL rebuild)
{
    CString user = BlockFile("UsrDefblock.def");
    CStringArray keys = Keys(USER_BLOCK_SECTION, user);
    bool listed = false;
    for (INT_PTR i = 0; i < keys.GetSize(); ++i)
        listed = listed || keys[i] == FAVORITE_BLOCK;
    // The favourites must have a key in the user section; an existing key is left with its value.
    if (!listed)
        ::WritePrivateProfileString(USER_BLOCK_SECTION, FAVORITE_BLOCK, "-", user);
    CMarketData* market = GetMarketInfo(MARKET_BLOCK_INDEX);
    if (!market || market->m_wMarketType != MARKET_BLOCK_INDEX)
        return FALSE;
    const int32_t date = CatalogueDate();
    // For this market the trade date holds the day block.def was last modified. The same day means
    // the pseudo-stocks still stand, and only user blocks lacking one are added.
    if (!rebuild && date == market->m_nTradeDate)
        return BuildBlockIndexStocks(market);

    // A new catalogue: the market is built again from every block file.
    market->m_nTradeDate = date;
    market->FreeMarketStocks();
    CStringArray names;
    LoadBlockDefinitions(0xF3, &names, nullptr);
    if (names.GetSize() == 0)
        return FALSE;
    if (!market->AllocMarketStocks(static_cast<int>(names.GetSize())))
        return FALSE;
    // Numbers start at 1 while indexes start at 0, matching what BuildBlockIndexStocks continues
    // with. The favourites come first in the listing and so get BK0001.
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        FillBlockStock(market, static_cast<int>(i), static_cast<int>(i) + 1, names[i]);
    DescribeBlockIndexMarket(market);
    return TRUE;
}

CString GetMarketItemName(WORD marketKey, int subMarket)
{
    CMarketData* market = GetMarketInfo(marketKey);
    if (!market)
        return CString();
    // All slots are scanned, not just the first m_nSubMarkets, and unnamed ones are passed over.
    for (int i = 0; i < MAX_SUB_MARKETS; ++i) {
        const SubMarketInfo& sub = market->m_subMarkets[i];
        if (sub.IsNamed() && (sub.m_wType & 0xF) == subMarket) {
            CString name(sub.GetName().c_str());
            name.Trim();
            return name;
        }
    }
    return CString();
}

CString GetMarketCategoryName(uint16_t type)
{
    // These types have fixed texts and never reach the market table; one without a text, such as
    // 0x1145, gives an empty name.
    if (type >= 0x1140 && type <= 0x114F) {
        switch (type) {
        case 0x1140: return "所有指数";
        case 0x1141: return "所有A股";
        case 0x1142: return "所有B股";
        case 0x1143: return "所有债券";
        case 0x1144: return "所有基金";
        case 0x114A: return "所有权证";
        default: return CString();
        }
    }
    // The type splits into market key and sub-market number: 0x1203 asks market 0x1200 for its
    // list 3.
    return GetMarketItemName(type & 0xFFF0, type & 0xF);
}
