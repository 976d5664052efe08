/*
 * Fills markets from server blocks and from cache files, writes those files, and hands out the
 * menu command ids. A server block is measured, tried on a scratch copy and copied into the
 * registered market, and its stocks are then gathered in a fresh array that reuses existing
 * records, because other parts hold pointers to them. A cache file holds a version, the
 * MarketInfo, a count and fixed-size records. Loading one replaces the command ids as well, so
 * ReadStockByFile numbers the sub-markets after each file and adds the class lists last.
 */
#include "core/MarketTableLoader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketTable.h"
#include "core/PinyinTable.h"
#include "core/QuoteUtilities.h"
#include "core/RunLog.h"
#include "platform/base/Exception.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/ShownPath.h"
#include "platform/base/TextEncoding.h"
#include "platform/base/Thread.h"

namespace {

// NULL selects the built-in IsFilteredMarketType test.
std::atomic<MarketTypeFilter> g_filter{nullptr};

// The block is packed, so a field may lie at an odd address; copying the bytes avoids an unaligned
// read.
int16_t ReadS16(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// The key is the raw first eight bytes of the StockCode, market type and code together. The same
// code under two types gives two keys, and "2A01" padded with blanks differs from one padded with
// zeros.
uint64_t CodeKey(const StockCode& code)
{
    uint64_t key;
    std::memcpy(&key, &code, sizeof(key));
    return key;
}

// Record creation, record size, saving and loading all ask this one test; they have to agree or
// the cache records would be cut at the wrong places.
bool IsLongForm(uint16_t marketType) { return marketType == MARKET_BLOCK_INDEX; }

std::unique_ptr<CStockInfo> NewStock(uint16_t marketType)
{
    // SaveMarketFile casts to CStockInfoLong on the market type alone, so a stock of such a market
    // must be created in the long form.
    if (IsLongForm(marketType))
        return std::make_unique<CStockInfoLong>();
    return std::make_unique<CStockInfo>();
}

int CacheRecordSize(uint16_t marketType)
{
    return static_cast<int>(sizeof(MarketCacheRecord)) + (IsLongForm(marketType) ? MARKET_CACHE_LONG_NAME : 0);
}

// Length of the longest prefix of GBK text within limit bytes that ends on a
// whole character (a lead byte from 0x81 takes the next byte with it).
size_t GbkCutLength(const std::string& gbk, size_t limit)
{
    size_t at = 0;
    while (at < gbk.size()) {
        size_t width = static_cast<unsigned char>(gbk[at]) >= 0x81 ? 2 : 1;
        // With a limit of 18, seventeen ASCII characters followed by a two-byte one stop at 17,
        // since 19 would pass the limit.
        if (at + width > limit)
            break;
        at += width;
    }
    // A lone lead byte at the very end counts as two, which would put the length one past the
    // text.
    return std::min(at, gbk.size());
}

// Display names: a terminating zero at the last byte, no blanks at either
// end, at most 18 characters.
void TrimDisplayNames(MarketInfo& info)
{
    for (auto& slot : info.m_szSubNames) {
        // The server's 20 bytes may fill the slot completely; without this zero the string
        // constructor would read into the next slot.
        slot[sizeof(slot) - 1] = 0;
        std::string name(slot);
        size_t first = name.find_first_not_of(' ');
        size_t last = name.find_last_not_of(' ');
        name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
        if (name.size() > 18)
            name.resize(GbkCutLength(name, 18));
        // Clearing the whole slot first removes the tail of the longer name and leaves the
        // shortened one terminated.
        std::memset(slot, 0, sizeof(slot));
        std::memcpy(slot, name.data(), name.size());
    }
}

// The market block copied over a MarketInfo: only the fields the block carries.
void CopyBlockInto(MarketInfo& info, const uint8_t* block, int subMarkets)
{
    // The caller must have checked that the block holds subMarkets records. Command ids and the
    // slots above the new count keep their old values.
    MarketBlockHeader head;
    std::memcpy(&head, block, sizeof(head));
    std::memcpy(info.m_szName, head.m_szName, sizeof(info.m_szName));
    info.m_wType = head.m_wType;
    info.m_dwCrc = head.m_dwCrc;
    info.m_nTradeDate = head.m_nTradeDate;
    info.m_nSubMarkets = static_cast<int16_t>(std::min(subMarkets, MAX_SUB_MARKETS));
    for (int i = 0; i < info.m_nSubMarkets; ++i) {
        std::memcpy(&info.m_subMarkets[i], block + sizeof(head) + 80 * i, sizeof(SubMarketInfo));
        // The display name is a raw copy and may lack a terminator until TrimDisplayNames has run.
        std::memcpy(info.m_szSubNames[i], info.m_subMarkets[i].m_szName, sizeof(info.m_szSubNames[i]));
    }
}

int LastSubMarketTotal(const MarketInfo& info)
{
    if (info.m_nSubMarkets <= 0)
        return 0;
    const SubMarketInfo& last = info.m_subMarkets[info.m_nSubMarkets - 1];
    // This takes the last sub-market to end the stock array: a first index of 900 and 100 stocks
    // give 1000. The sum is formed in int, so two large 16-bit values do not wrap.
    return last.m_nStockCount + last.m_nFirstIndex;
}

CString FormgateIniPath() { return GetFolderPath(FOLDER_SETTING) + "Formgate.INI"; }

CString MarketFileName(const char* folder, uint16_t marketType, const char* extension)
{
    CString path;
    // The type is written in decimal, so 0x1100 gives "4352" with the extension. ReadStockByFile
    // reads the number back from the name.
    path.Format("%s%i.%s", folder, static_cast<int>(marketType), extension);
    return path;
}

BOOL LoadMarketFileFrom(CMarketData* market, const CString& path);

} // namespace

void SetMarketTypeFilter(MarketTypeFilter filter) { g_filter = filter; }

BOOL ReadMarketBlockCounts(const uint8_t* block, size_t length, int* subMarkets, int* stocks)
{
    if (!block || length < sizeof(MarketBlockHeader))
        return FALSE;
    int n = ReadS16(block + 22);
    // A negative count must go before the cast below, which would turn it into a huge offset.
    if (n < 0)
        return FALSE;
    size_t countAt = sizeof(MarketBlockHeader) + 80 * static_cast<size_t>(n);
    // The stock count sits directly behind the 80-byte sub-market records; with three of them it
    // starts 240 bytes after the header. Its two bytes must still be inside the block.
    if (countAt + 2 > length)
        return FALSE;
    if (subMarkets)
        *subMarkets = n;
    // The stock count is passed on as sent and can be negative; LoadMarketTables clamps it. Both
    // outputs are optional and are written only on success.
    if (stocks)
        *stocks = ReadS16(block + countAt);
    return TRUE;
}

// Returns FALSE for a refused block and TRUE for one taken over, even if it brought no stocks or
// progress stopped it early. *out is set only once the block has been accepted, so callers should
// not read it after a refusal.
BOOL LoadMarketTables(const uint8_t* block, size_t length, int maxStocks, CMarketData** out,
                      CMarketLoadProgress* progress, BOOL keepVolume)
{
    int subMarkets = 0;
    int stocks = 0;
    if (!ReadMarketBlockCounts(block, length, &subMarkets, &stocks))
        return FALSE;

    MarketBlockHeader head;
    std::memcpy(&head, block, sizeof(head));
    // Blocks are matched with the nibble cleared, so one for 0x1101 updates market 0x1100 if that
    // exists.
    CMarketData* market = GetMarketInfo(head.m_wType & 0xFFF0);
    if (!market) {
        auto created = std::make_unique<CMarketData>(head.m_wType);
        if (!AddMarket(created.get())) {
            CString text;
            text.Format("服务器端无效的市场类别%s！", created->GetName().c_str());
            WriteErrorLog(MODULE_TOOLS, "StockManager", 4824, text);
            return FALSE;
        }
        // A block whose type carries a sub-market nibble is registered under
        // that full type, which the lookup above does not find next time: the
        // market already registered is used, and the new one is not kept.
        market = GetMarketInfo(head.m_wType);
        // AddMarket also returns TRUE when the type was already there, so only comparing pointers
        // shows whether ownership passed. If it did not, created frees the spare market.
        if (market == created.get())
            created.release();  // the market map owns it now
        if (!market)
            return FALSE;
    }

    // Validate on a scratch copy, so a refused block changes nothing.
    if (subMarkets <= 0 || subMarkets >= MAX_SUB_MARKETS)
        return FALSE;
    auto scratch = std::make_unique<MarketInfo>();
    std::memset(scratch.get(), 0, sizeof(MarketInfo));
    CopyBlockInto(*scratch, block, subMarkets);
    // The trade date and the stock total must both be positive; a block with a date of 0 stops
    // here, before the market's own table is overwritten.
    if (scratch->m_nTradeDate <= 0 || LastSubMarketTotal(*scratch) <= 0)
        return FALSE;

    // Names are trimmed after the copy, because the copy overwrites them with the raw fields.
    CopyBlockInto(*market, block, subMarkets);
    TrimDisplayNames(*market);

    // Entries present in the block bound what is read, whatever it claims.
    const size_t entriesAt = MARKET_BLOCK_FIXED + 80 * static_cast<size_t>(subMarkets);
    // The comparison comes first because the subtraction is unsigned and would wrap. Whole entries
    // only: 100 bytes left over make three entries of 32, and the last 4 bytes are ignored.
    const long long present = entriesAt <= length ? static_cast<long long>((length - entriesAt) / 32) : 0;
    long long total = LastSubMarketTotal(*market);
    // The smallest of four limits wins: with a table total of 1000, room for 5000, a claimed 900
    // and 950 present, 900 are read.
    total = std::min<long long>({total, maxStocks, std::max(stocks, 0), present});
    if (out)
        *out = market;
    // The market table is already updated at this point; without entries the stock array is left
    // as it was.
    if (total <= 0)
        return TRUE;

    CPtrArray* current = market->AllocMarketStocks(static_cast<int>(total));
    if (!current)
        return FALSE;

    // Records of the current array by code, for reuse; a taken slot is
    // cleared, which stands for removing it from the array. What is left
    // when the fresh array is handed over is retired, never freed: pages,
    // alarm lists and blocks may still point at it.
    std::unordered_map<uint64_t, int> byCode;
    // Walking backwards lets the lowest index win when a code occurs twice, since later
    // assignments overwrite earlier ones.
    for (int i = current->GetSize() - 1; i >= 0; --i) {
        auto* stock = static_cast<CStockInfo*>(current->GetAt(i));
        if (stock)
            byCode[CodeKey(stock->m_code)] = i;
    }
    int emptyCursor = 0;
    auto takeEmpty = [&]() -> CStockInfo* {
        // The cursor only moves forward and is kept between calls, so all calls together scan the
        // array once instead of once per new stock.
        for (; emptyCursor < current->GetSize(); ++emptyCursor) {
            auto* stock = static_cast<CStockInfo*>(current->GetAt(emptyCursor));
            if (stock && stock->m_code.m_wMarket == 0) {
                current->SetAt(emptyCursor++, nullptr);
                return stock;
            }
        }
        return nullptr;
    };

    // Read once, so the whole table is judged by one filter even if another is set meanwhile.
    MarketTypeFilter filter = g_filter;
    CPtrArray fresh;
    for (int i = 0; i < total; ++i) {
        InitStockEntry entry;
        std::memcpy(&entry, block + entriesAt + 32 * static_cast<size_t>(i), sizeof(entry));

        CStockInfo* record = nullptr;
        auto found = byCode.find(CodeKey(entry.m_code));
        // The slot is tested as well as the key: an earlier entry with the same code, or
        // takeEmpty, may have taken this record already, and one record must not appear twice in
        // the fresh array.
        if (found != byCode.end() && current->GetAt(found->second)) {
            record = static_cast<CStockInfo*>(current->GetAt(found->second));
            current->SetAt(found->second, nullptr);
        }
        // A stock that comes back takes the record it had.
        if (!record)
            record = market->TakeRetiredStock(entry.m_code);
        // Empty records come only after the current and retired ones with this code, so a pointer
        // held elsewhere keeps meaning the same stock.
        if (!record)
            record = takeEmpty();
        std::unique_ptr<CStockInfo> created;
        if (!record) {
            created = NewStock(market->m_wMarketType);
            record = created.get();
        }
        // Until the array holds the record, created still owns it, so a failing Add does not leak
        // it. For a reused record the release below does nothing.
        fresh.Add(record);
        created.release();  // fresh is handed to the market below

        record->m_code = entry.m_code;
        std::memcpy(record->m_szName, entry.m_szName, sizeof(record->m_szName));
        // The block carries no initials, so they are built here, once the new name is in place.
        BuildPinyinInitials(record->m_szName, record->m_szPinyin, sizeof(record->m_szPinyin));
        record->m_nRefPrice = entry.m_nRefPrice;
        record->m_nAvgVolume5 = keepVolume ? entry.m_nAvgVolume5 : 0;
        // A filtered stock loses its code and name but keeps its place. Dropping it would shift
        // every later index away from the first indices in the sub-market table.
        if (filter ? filter(record->m_code.m_wMarket) : IsFilteredMarketType(record->m_code.m_wMarket)) {
            record->m_code = StockCode{};
            std::memset(record->m_szName, 0, sizeof(record->m_szName));
        }
        // Each pass adds exactly one record, so i is also the record's index in the fresh array,
        // which is what the keys have to point to.
        market->AddStockKeys(record->GetCode(), record->GetName(), record->GetPinyin(), i);

        if (progress) {
            // Cancelling stops after the current stock; what has been read so far is still handed
            // over below and the call returns TRUE.
            if (!progress->OnProgress(i, static_cast<int>(total), i == 0, CString()))
                break;
            // The pause applies only with a progress object and adds up: 2000 stocks take at least
            // 10 seconds.
            Sleep(5);
        }
    }
    market->ReplaceStocks(&fresh);
    return TRUE;
}

CString GetMarketFilePath(uint16_t marketType)
{
    return MarketFileName(GetFolderPath(FOLDER_INIT_DAT), marketType, "int");
}

BOOL SaveMarketFile(CMarketData* market)
{
    if (!market)
        return FALSE;
    const uint16_t type = market->m_wMarketType;
    const CString path = GetMarketFilePath(type);
    // A market without a stock array is still written, with its table and a count of 0, but the
    // call returns FALSE.
    const BOOL withStocks = market->GetStockArray() != nullptr;
    const int32_t version = MARKET_CACHE_VERSION;
    const int32_t count = withStocks ? market->GetMarketStockCount() : 0;
    const size_t head = sizeof(version) + sizeof(MarketInfo) + sizeof(count);
    // The head is 4 + 6272 + 4 = 6280 bytes, so record i starts at 6280 plus i times the record
    // size. The vector starts zeroed.
    std::vector<uint8_t> bytes(head + static_cast<size_t>(count) * CacheRecordSize(type));
    std::memcpy(bytes.data(), &version, sizeof(version));
    // The cast picks out the MarketInfo base, so the stock arrays and keys of CMarketData stay out
    // of the file.
    std::memcpy(bytes.data() + sizeof(version), static_cast<const MarketInfo*>(market), sizeof(MarketInfo));
    std::memcpy(bytes.data() + sizeof(version) + sizeof(MarketInfo), &count, sizeof(count));
    for (int i = 0; i < count; ++i) {
        MarketCacheRecord record{};
        uint8_t* at = bytes.data() + head + static_cast<size_t>(i) * CacheRecordSize(type);
        // A missing stock is written as a zeroed record, which keeps the following ones at their
        // index.
        if (const CStockInfo* stock = market->GetMarketStock(i)) {
            record.m_code = stock->m_code;
            std::memcpy(record.m_szName, stock->m_szName, sizeof(record.m_szName));
            std::memcpy(record.m_szPinyin, stock->m_szPinyin, sizeof(record.m_szPinyin));
            record.m_nRefPrice = stock->m_nRefPrice;
            record.m_nAvgVolume5 = stock->m_nAvgVolume5;
            if (IsLongForm(type))
                std::memcpy(at + sizeof(record), static_cast<const CStockInfoLong*>(stock)->m_szLongName,
                            MARKET_CACHE_LONG_NAME);
        }
        std::memcpy(at, &record, sizeof(record));
    }
    // The whole file is built in memory first, so its content is handed over in one piece.
    if (!ReplaceFileContent(path.GetString(), bytes)) {
        CString text;
        text.Format("File:%s, Oserror:%d", ShownPath(path).GetString(), static_cast<int>(::GetLastError()));
        WriteErrorLog(MODULE_TOOLS, "StockManager", __LINE__, text);
        return FALSE;
    }
    return withStocks;
}

BOOL SaveMarketFileByType(uint16_t marketType) { return SaveMarketFile(GetMarketInfo(marketType & 0xFFF0)); }

BOOL LoadMarketFile(CMarketData* market)
{
    if (!market)
        return FALSE;
    return LoadMarketFileFrom(market, GetMarketFilePath(market->m_wMarketType));
}

namespace {

BOOL LoadMarketFileFrom(CMarketData* market, const CString& path)
{
    const uint16_t type = market->m_wMarketType;
    CFile file;
    // Write access is needed to empty a file of another version, so a file that can only be read
    // is not loaded.
    if (!file.Open(path, CFile::modeReadWrite | CFile::shareDenyNone | CFile::typeBinary))
        return FALSE;
    try {
        const ULONGLONG length = file.GetLength();
        // A file emptied by the version check ends here the next time.
        if (length <= 8)
            return FALSE;
        int32_t version = 0;
        if (file.Read(&version, sizeof(version)) != sizeof(version))
            return FALSE;
        if (version != MARKET_CACHE_VERSION) {
            file.SetLength(0);  // the next save writes a fresh file
            return FALSE;
        }
        // The table is read into a scratch copy, so a file that breaks off leaves the market
        // untouched.
        auto scratch = std::make_unique<MarketInfo>();
        int32_t count = 0;
        if (file.Read(scratch.get(), sizeof(MarketInfo)) != sizeof(MarketInfo) ||
            file.Read(&count, sizeof(count)) != sizeof(count))
            return FALSE;
        // Only the records really present are read.
        const int recordSize = CacheRecordSize(type);
        const ULONGLONG recordsAt = sizeof(int32_t) + sizeof(MarketInfo) + sizeof(int32_t);
        // Both reads above succeeded, so length is at least recordsAt and the unsigned subtraction
        // cannot wrap. An incomplete record at the end is dropped by the division.
        const long long present = static_cast<long long>((length - recordsAt) / recordSize);
        // Stock indices are 16 bits wide, so at most 65535 records are taken, with 65534 as the
        // last index.
        count = static_cast<int32_t>(std::clamp<long long>(count, 0, std::min<long long>(present, 0xFFFF)));

        std::vector<uint8_t> records(static_cast<size_t>(count) * recordSize);
        if (count > 0 && file.Read(records.data(), static_cast<UINT>(records.size())) != records.size())
            return FALSE;
        auto recordAt = [&](int i) {
            MarketCacheRecord record;
            std::memcpy(&record, records.data() + static_cast<size_t>(i) * recordSize, sizeof(record));
            return record;
        };

        // Shenzhen's slots 6 and 11 are recounted from the code prefixes. This relies on the
        // stocks lying in the order main, small, growth from the first index of slot 1. With that
        // index 100, 450 main and 900 small stocks, slot 6 starts at 550 and slot 11 at 1450.
        if (type == MARKET_SHENZHEN) {
            int main = 0, small = 0, growth = 0;
            for (int i = 0; i < count; ++i) {
                const MarketCacheRecord record = recordAt(i);
                const char* code = record.m_code.m_szCode;
                if (!std::strncmp(code, "000", 3) || !std::strncmp(code, "001", 3))
                    ++main;
                else if (!std::strncmp(code, "002", 3))
                    ++small;
                else if (!std::strncmp(code, "300", 3) || !std::strncmp(code, "301", 3))
                    ++growth;
            }
            // The names are checked because the slot numbers alone do not show that the table has
            // these boards; otherwise the slot is left as read.
            if (scratch->GetSubMarketDisplayName(6) == "中小盘股") {
                scratch->m_subMarkets[6].m_nFirstIndex = static_cast<int16_t>(scratch->m_subMarkets[1].m_nFirstIndex + main);
                scratch->m_subMarkets[6].m_nStockCount = static_cast<int16_t>(small);
            }
            if (scratch->GetSubMarketDisplayName(11) == "创业板") {
                // Slot 6 must be set first, since its new first index is the base here.
                scratch->m_subMarkets[11].m_nFirstIndex =
                    static_cast<int16_t>(scratch->m_subMarkets[6].m_nFirstIndex + small);
                scratch->m_subMarkets[11].m_nStockCount = static_cast<int16_t>(growth);
            }
        }

        // This replaces the command ids too, so NumberSubMarkets has to run after a load.
        // m_wMarketType lies outside MarketInfo and stays.
        std::memcpy(static_cast<MarketInfo*>(market), scratch.get(), sizeof(MarketInfo));
        if (!market->AllocMarketStocks(count))
            return FALSE;
        // Each record goes straight into the market's own entry: a record
        // made per stock to copy from would cost an allocation each.
        for (int i = 0; i < count; ++i) {
            CStockInfo* entry = market->GetMarketStock(i);
            if (!entry)
                continue;
            const MarketCacheRecord record = recordAt(i);
            entry->m_code = record.m_code;
            std::memcpy(entry->m_szName, record.m_szName, sizeof(entry->m_szName));
            std::memcpy(entry->m_szPinyin, record.m_szPinyin, sizeof(entry->m_szPinyin));
            entry->m_nRefPrice = record.m_nRefPrice;
            entry->m_nAvgVolume5 = record.m_nAvgVolume5;
            // Both tests are needed: a short entry has no room for the long name, and a short
            // record has no such bytes behind it.
            if (auto* longEntry = dynamic_cast<CStockInfoLong*>(entry); longEntry && IsLongForm(type))
                std::memcpy(longEntry->m_szLongName, records.data() + static_cast<size_t>(i) * recordSize + sizeof(record),
                            MARKET_CACHE_LONG_NAME);
            market->AddStockKeys(entry->GetCode(), entry->GetName(), entry->GetPinyin(), i);
        }
        return TRUE;
    } catch (const CFileException& e) {
        CString text;
        // A read error ends as a log entry and FALSE; the CFile local closes the file on the way
        // out.
        text.Format("File:%s, cause:%d, Oserror:%d", ShownPath(path).GetString(), e.m_cause, static_cast<int>(e.m_lOsError));
        WriteErrorLog(MODULE_TOOLS, "StockManager", __LINE__, text);
        return FALSE;
    }
}

} // namespace

// Loads the Shanghai and Shenzhen cache files of a folder, or of the default folder for NULL or
// empty text. The result is 0 whatever was found.
int ReadStockByFile(const char* folder)
{
    CString dir = (folder && *folder) ? CString(folder) : GetFolderPath(FOLDER_INIT_DAT);
    if (!dir.IsEmpty() && dir[dir.GetLength() - 1] != '\\' && dir[dir.GetLength() - 1] != '/')
        dir += '\\';
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(dir + "*.int", &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !std::strcmp(data.cFileName, ".") ||
                !std::strcmp(data.cFileName, ".."))
                continue;
            // atoi stops at the dot, so "4352.int" gives 4352, which is 0x1100. A name that does
            // not start with a number gives 0 and is passed over.
            int type = std::atoi(data.cFileName);
            if (type != MARKET_SHANGHAI && type != MARKET_SHENZHEN)
                continue;
            CMarketData* market = GetMarketInfo(static_cast<uint16_t>(type));
            // GetMarketInfo may answer with the class market, so the type is compared before the
            // file is loaded into it.
            if (!market || market->m_wMarketType != type) {
                auto created = std::make_unique<CMarketData>(static_cast<uint16_t>(type));
                if (!AddMarket(created.get()))
                    continue;
                market = created.release();  // owned by the market map
            }
            // The result is not used: a market whose file fails to load stays registered.
            LoadMarketFileFrom(market, dir + data.cFileName);
            NumberSubMarkets(static_cast<uint16_t>(type));
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    // This has to follow the loop, because loading a file overwrites the slots and numbering would
    // replace their ids.
    AddClassListSlots();
    return 0;
}

BOOL NumberSubMarkets(uint16_t marketType)
{
    const uint16_t marketClass = marketType & 0xF000;
    int id = GetFirstSubMarketCommandId(marketClass);
    if (id < 0)
        return TRUE;  // a class without menu ids
    CPtrArray markets;
    // Ids run on through all markets of the class in ascending type. If Shanghai uses ten slots,
    // they get 26637 to 26646 and Shenzhen starts at 26647, so one market's change renumbers those
    // behind it.
    CollectMarkets(marketClass, &markets);
    for (void* p : markets) {
        auto* market = static_cast<CMarketData*>(p);
        std::fill(std::begin(market->m_nCommandIds), std::end(market->m_nCommandIds), 0);
        // All slots are walked, not just the counted ones, so a named slot beyond the count gets
        // an id too.
        for (int slot = 0; slot < MAX_SUB_MARKETS; ++slot) {
            std::string name = market->GetSubMarketDisplayName(slot);
            if (name.empty() && market->m_subMarkets[slot].m_nStockCount <= 0)
                continue;
            market->m_nCommandIds[slot] = id;
            if (name == "上证指数" || name == "深证指数") {
                // The ids of these two index sub-markets can move with each numbering, so the
                // current value is written to the settings file every time.
                CString value;
                value.Format("%d", id);
                WriteIniString("qkid", name.c_str(), value, FormgateIniPath());
            }
            ++id;
        }
    }
    return TRUE;
}

BOOL AddClassListSlots()
{
    CMarketData* market = GetMarketInfo(MARKET_SHANGHAI);
    // The lists are added only when Shanghai has a stock array.
    if (!market || !market->GetStockArray())
        return FALSE;
    const int base = GetFirstSubMarketCommandId(MARKET_CLASS_SECURITIES);
    const struct {
        int slot;
        uint16_t type;
        const char* name;
    } lists[] = {
        {30, 0x1140, "所有指数"}, {31, 0x1141, "所有A股"},   {32, 0x1142, "所有B股"},
        {33, 0x1143, "所有债券"}, {34, 0x1144, "所有基金 "}, {35, 0x114A, "所有权证 "},
    };
    for (const auto& list : lists) {
        market->m_subMarkets[list.slot].m_wType = list.type;
        CopyToGbkField(market->m_szSubNames[list.slot], sizeof(market->m_szSubNames[list.slot]), list.name);
        // The ids are fixed at 26707 to 26712, independent of how many sub-markets were numbered.
        // They replace whatever NumberSubMarkets gave these slots, so this call must come after
        // it.
        market->m_nCommandIds[list.slot] = base + 70 + (list.slot - 30);
    }
    return TRUE;
}

BOOL DropStaleIntradayFile(CMarketData* market)
{
    if (!market)
        return TRUE;
    CString path = MarketFileName(GetFolderPath(FOLDER_FENSHI), market->m_wMarketType, "fen");
    // 0 stands for an unknown date. A file that is too short or cannot be read keeps it and is
    // deleted below when the market has a real trade date.
    int32_t date = 0;
    {
        // The inner block closes the file before DeleteFileA; the handle still being open would
        // make the delete fail.
        CFile file;
        if (!file.Open(path, CFile::modeReadWrite | CFile::shareDenyNone | CFile::typeBinary))
            return TRUE;
        try {
            if (file.GetLength() >= 16) {
                int32_t header[4] = {};
                // The trade date is the second of the four integers at the start of the file.
                if (file.Read(header, sizeof(header)) == sizeof(header))
                    date = header[1];
            }
        } catch (const CFileException&) {
            date = 0;
        }
    }
    if (date != market->m_nTradeDate)
        DeleteFileA(path);
    return TRUE;
}
