/*
 * Sorts received answers by the type word at their start and writes their contents into local
 * intraday, history, finance and mass data files. SaveAnswer checks a descriptor and hands its
 * bytes to WriteAnswer, which sends some types straight to a writer and looks up the stock first
 * for others. The writers here read through AnswerView and compare item counts with the answer's
 * length before taking pointers into it. Minute answers are laid over the stored minutes, because
 * one type fills just part of a record. SaveAfterClose stands apart and replaces a whole K-line
 * file with the caller's records.
 */
#include "comm/local/AnswerStorage.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "comm/local/CommentaryStore.h"
#include "comm/local/HisDataBaseFile.h"
#include "comm/local/HistoryFiles.h"
#include "comm/local/MarketIntradayFile.h"
#include "comm/local/MassDataFile.h"
#include "comm/local/ReceivedFileInstaller.h"
#include "core/FileReplace.h"
#include "core/MarketTable.h"
#include "core/QuoteUtilities.h"
#include "core/RunLog.h"
#include "platform/base/Exception.h"
#include "platform/base/ShownPath.h"

namespace {

// Offsets inside the quote image of an entry (after its location record).
constexpr int kImageCommon = 0;
// The block follows 24 bytes of common values, which WriteMaskedRecords handles as six 32-bit
// numbers.
constexpr int kImageMarketBlock = 24;
// A quote item has its code at 0, the common part at 8 and the market block at 192. The block's
// size depends on the market, so items differ in length.
constexpr int kQuoteItemBase = 192;
// The index block fills the space between the 16-byte head and the count at 96: 16 + 80 = 96.
constexpr int kIndexBlockSize = 80;

// A view of an answer that refuses every read past its end.
class AnswerView {
public:
    AnswerView(const uint8_t* data, int length) : m_data(data), m_length(length) {}
    // The arithmetic is 64-bit, so a count times an item size does not wrap before it is compared.
    bool Has(int64_t offset, int64_t size) const { return offset >= 0 && size >= 0 && offset + size <= m_length; }
    template <class T>
    T Get(int offset) const
    {
        // A value that does not fit whole reads as zero, so a missing count looks like an empty
        // list.
        T value{};
        if (Has(offset, sizeof(T)))
            std::memcpy(&value, m_data + offset, sizeof(T));
        return value;
    }
    // Checks nothing itself: the bytes behind the pointer must first have been covered by Has or
    // CheckItems.
    const uint8_t* At(int offset) const { return m_data + offset; }
    int Length() const { return m_length; }
    uint16_t Type() const { return Get<uint16_t>(0); }
    StockCode Stock() const { return Get<StockCode>(8); }

private:
    const uint8_t* m_data;
    int m_length;
};

void LogShortAnswer(const AnswerView& answer)
{
    CString text;
    text.Format("实时数据保存:数据长度错误 type:0x%04X length:%d", answer.Type(), answer.Length());
    WriteErrorLog(MODULE_DISK, kAnswerStorageSource, __LINE__, text);
}

// count items of itemSize from offset must lie inside the answer; otherwise
// the answer is logged and nothing of it is stored.
bool CheckItems(const AnswerView& answer, int offset, int64_t count, int itemSize)
{
    // Ten items of 20 bytes from offset 140 need an answer of 340 bytes. A zero count passes if
    // the offset itself is not past the end, so callers that need items test for that themselves.
    if (count < 0 || !answer.Has(offset, count * itemSize)) {
        LogShortAnswer(answer);
        return false;
    }
    return true;
}

// Clears the low four bits, so a code of market 0x1105 is looked up as 0x1100. Callers must test
// the result for null.
CMarketData* MarketOf(const StockCode& code) { return GetMarketInfo(code.m_wMarket & 0xFFF0); }

// --- quote images --------------------------------------------------------------

void WriteQuoteImage(const StockCode& code, const uint8_t* common, const uint8_t* block)
{
    // A null pointer leaves its part of the stored image as it is. The length comes from the
    // code's market, so block must have that many bytes behind it.
    int l = GetMarketBlockSize(code.m_wMarket);
    if (block && l > 0)
        WriteEntrySliceOf(&code, block, kImageMarketBlock, l);
    if (common)
        WriteEntrySliceOf(&code, common, kImageCommon, INTRADAY_COMMON_PART_SIZE);
}

void WriteQuoteSlices(const AnswerView& answer)
{
    int count = answer.Get<int16_t>(16);
    // The items are checked as a whole first: a list that runs past the end
    // stores nothing.
    int at = 20;
    // Item sizes differ by market, so the list has to be walked to find its end. With a block of
    // 112 bytes an item takes 192 + 112 = 304, and the second one starts at 324.
    for (int i = 0; i < count; ++i) {
        StockCode code = answer.Get<StockCode>(at);
        int size = kQuoteItemBase + GetMarketBlockSize(code.m_wMarket);
        if (!answer.Has(at, size))
            return LogShortAnswer(answer);
        at += size;
    }
    // Takes the same steps as the first walk, which has already covered every byte that At points
    // to here.
    at = 20;
    for (int i = 0; i < count; ++i) {
        StockCode code = answer.Get<StockCode>(at);
        int l = GetMarketBlockSize(code.m_wMarket);
        WriteQuoteImage(code, answer.At(at + 8), answer.At(at + kQuoteItemBase));
        at += kQuoteItemBase + l;
    }
}

int BitCount(uint32_t mask)
{
    // Clears the lowest set bit in each turn: binary 1011 goes to 1010, 1000 and 0 in three turns.
    int n = 0;
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

void WriteMaskedRecords(const AnswerView& answer)
{
    uint32_t mask28 = answer.Get<uint32_t>(16);
    uint32_t mask6 = answer.Get<uint32_t>(20);
    uint32_t bytes = answer.Get<uint32_t>(24);
    if (!CheckItems(answer, 28, bytes, 1))
        return;
    // The masks apply to all records of the answer, so they share one size: 8 bytes of code and 4
    // per set bit. Two bits in the first mask and one in the second give 20; of 50 bytes, two
    // records are read and the last 10 are left.
    const int recordSize = 8 + 4 * BitCount(mask28 & 0x0FFFFFFF) + 4 * BitCount(mask6 & 0x3F);
    const int end = 28 + static_cast<int>(bytes);
    for (int at = 28; at + recordSize <= end; at += recordSize) {
        int32_t values28[28] = {};
        int32_t values6[6] = {};
        int32_t head[2] = {};
        // This first unpacking serves to get the code from head; the values are overwritten by the
        // stored ones below.
        UnpackMaskedFields(answer.At(at), mask28, mask6, values28, values6, head);
        StockCode code;
        std::memcpy(&code, head, sizeof(code));
        // Codes outside the 0x1000 group and index types are passed over, as are codes without a
        // readable intraday entry. The loop then goes on with the next record.
        if ((code.m_wMarket & 0xF000) != 0x1000 || IsIndexType(code.m_wMarket))
            continue;
        uint8_t entry[INTRADAY_ENTRY_SIZE];
        CStockDataFile* file = nullptr;
        if (!FindIntradayFile(&code, &file) || !file->ReadEntry(&code, entry, sizeof(entry)))
            continue;
        // Fields whose bit is clear keep their stored values.
        std::memcpy(values28, entry + INTRADAY_QUOTE_IMAGE_OFFSET + kImageMarketBlock, sizeof(values28));
        std::memcpy(values6, entry + INTRADAY_QUOTE_IMAGE_OFFSET + kImageCommon, sizeof(values6));
        // Unpacks again, now over the stored values, so the fields whose bits are set take the new
        // ones. The code is known by now, hence the null head.
        UnpackMaskedFields(answer.At(at), mask28, mask6, values28, values6, nullptr);
        // These offsets count from the quote image, whereas entry begins ahead of it; that is why
        // the copies above add INTRADAY_QUOTE_IMAGE_OFFSET and these calls do not.
        file->WriteEntrySlice(&code, values28, kImageMarketBlock, sizeof(values28));
        file->WriteEntrySlice(&code, values6, kImageCommon, sizeof(values6));
    }
}

// --- ".GEN" files ------------------------------------------------------------------

void WriteGenFile(const AnswerView& answer)
{
    int16_t mask = answer.Get<int16_t>(16);
    int16_t rows = answer.Get<int16_t>(18);
    // The mask is signed, so one with bit 15 set is refused along with an empty one.
    if (rows <= 0 || mask <= 0)
        return;
    // Every set mask bit accounts for 16 bytes in each row. Mask 5 with 3 rows gives 2 * 3 * 16 =
    // 96 bytes, and the file gets 120 with the head.
    int64_t dataBytes = int64_t{BitCount(static_cast<uint16_t>(mask))} * rows * 16;
    if (!CheckItems(answer, 24, dataBytes, 1))
        return;
    CString folder = GetMassDataPath(answer.Stock().m_wMarket, 0x0205);
    if (folder.IsEmpty())
        return;
    CString path;
    // The number at 22 names the file in the folder. The file takes the answer from its first
    // byte, head included, and replaces what was there.
    path.Format("%s%d", folder.GetString(), static_cast<int>(answer.Get<int16_t>(22)));
    if (!ReplaceFileContent(path, answer.At(0), static_cast<size_t>(24 + dataBytes)))
        WriteErrorLog(MODULE_DISK, kAnswerStorageSource, 489, "打开81文件失败");
}

// --- day databases ---------------------------------------------------------------

// Opens the stock's day database of the kind as writer; null when it
// cannot be opened.
std::unique_ptr<CHisDataBaseFile> OpenDatabase(const StockCode& code, int kind, int32_t version)
{
    // The caller owns the opened database and closes it once the day is written.
    CString path = GetHistoryFilePath(&code, kind, 0, nullptr, nullptr);
    if (path.IsEmpty())
        return nullptr;
    auto db = std::make_unique<CHisDataBaseFile>(path, version, true);
    if (!db->Open(TRUE))
        return nullptr;
    return db;
}

void StoreDay(const StockCode& code, int kind, int32_t version, const uint8_t* items, int count,
              const void* dayHeader, int32_t date)
{
    // An empty list returns before the database is opened, so the stored day stays. dayHeader may
    // be null, as it is for ticks.
    if (count <= 0)
        return;
    if (auto db = OpenDatabase(code, kind, version)) {
        db->WriteDay(items, count, dayHeader, date);
        db->Close();
    }
}

void StoreTrend(const AnswerView& answer, const CStockInfo& stock)
{
    int count = answer.Get<int16_t>(136);
    if (count <= 0 || !CheckItems(answer, 140, count, 20))
        return;
    // The header keeps the answer's own offsets: bytes 0 to 15 stay zero and 16 to 139 are copied,
    // ending where the items begin. The date it is filed under is the number at 16.
    uint8_t header[140] = {};
    std::memcpy(header + 16, answer.At(16), 124);
    StoreDay(stock.m_code, HISTORY_KIND_TREND, HISDB_TREND, answer.At(140), count, header, answer.Get<int32_t>(16));
}

void StoreTicks(const AnswerView& answer, const CStockInfo& stock, int countAt, int countWidth, int itemsAt,
                int itemSize, int32_t version)
{
    // A width of 4 reads a signed 32-bit count, any other a signed 16-bit one.
    int64_t count = countWidth == 4 ? answer.Get<int32_t>(countAt) : answer.Get<int16_t>(countAt);
    CMarketData* market = MarketOf(stock.m_code);
    if (count <= 0 || !market || !CheckItems(answer, itemsAt, count, itemSize))
        return;
    // The day is filed under the market's trading date, so a stock whose market is not found
    // stores nothing.
    StoreDay(stock.m_code, HISTORY_KIND_TICK, version, answer.At(itemsAt), static_cast<int>(count), nullptr,
             market->m_nTradeDate);
}

void StoreTickAnswer(const AnswerView& answer, const CStockInfo& stock)
{
    // The common part stands at 16 and the market block at 40; 40 + 112 = 152 is where the tick
    // count follows. The image is written before the ticks are checked, so it is updated even when
    // the tick list is empty or refused.
    if (!answer.Has(40, 112))
        return LogShortAnswer(answer);
    WriteQuoteImage(stock.m_code, answer.At(16), answer.At(40));
    StoreTicks(answer, stock, 152, 2, 156, 24, HISDB_TICK);
}

void StoreDetail(const AnswerView& answer, const CStockInfo& stock)
{
    CMarketData* market = MarketOf(stock.m_code);
    if (!market)
        return;
    // A date of 0 stands for the market's trading date. The market is needed for a dated answer
    // too, because the comparison below uses its date.
    int32_t date = answer.Get<int32_t>(20);
    if (date == 0)
        date = market->m_nTradeDate;
    int32_t count = answer.Get<int32_t>(24);
    if (count <= 0 || count > 0xFFFF || !CheckItems(answer, 28, count, 96))
        return;
    auto db = OpenDatabase(stock.m_code, HISTORY_KIND_DETAIL, HISDB_DETAIL);
    if (!db)
        return;
    // Guards the current trading day alone; an answer for another date overwrites. With 500 items
    // stored, an answer of 480 is dropped and one of 500 is written again. The header's own date
    // is compared as well, so a header of another day does not block the write.
    if (date == market->m_nTradeDate) {
        // A shorter answer never replaces a longer one of the same day.
        HisDayHeader stored{};
        if (db->ReadDay(nullptr, &stored, date, -1, 0, market->m_nTradeDate) && stored.m_nDate == date &&
            stored.m_wStored > count) {
            db->Close();
            return;
        }
    }
    HisDayHeader header{};
    std::memcpy(header.m_reserved, answer.At(16), 4);  // the two u16 values at 16 and 18
    header.m_nDate = date;
    db->WriteDay(answer.At(28), count, &header, date);
    db->Close();
}

// --- finance file --------------------------------------------------------------------

void StoreFinanceFile(const AnswerView& answer, const CStockInfo& stock)
{
    int count = answer.Get<int16_t>(16);
    // A count of zero is let through and asks for a replacement of zero bytes; a negative count or
    // one past the answer's end leaves the file alone.
    if (count < 0 || !CheckItems(answer, 20, count, 160))
        return;
    CString path = GetHistoryFilePath(&stock.m_code, HISTORY_KIND_FINANCE, 0, nullptr, nullptr);
    if (!path.IsEmpty())
        ReplaceFileContent(path, answer.At(20), static_cast<size_t>(count) * 160);
}

void StoreMassData(const AnswerView& answer)
{
    int bytes = answer.Get<uint16_t>(144);
    if (!CheckItems(answer, 148, bytes, 1))
        return;
    // The division drops an incomplete record at the end.
    WriteMassData(answer.At(148), bytes / MASS_DATA_RECORD_SIZE);
}

}  // namespace

int SaveAnswer(const LocalSendDescriptor& d)
{
    // Both length fields must agree and fit an int, since WriteAnswer takes a signed length. The
    // result is 0 whether or not anything was stored, so it tells the caller nothing about the
    // outcome.
    if (d.m_wKind != LOCAL_SAVE_ANSWER || !d.m_pData || d.m_dwLength == 0 || d.m_dwLength != d.m_dwExtra ||
        d.m_dwLength > INT32_MAX)
        return 0;
    try {
        WriteAnswer(d.m_pData, static_cast<int>(d.m_dwLength), d.m_dwOwner);
    } catch (const std::exception&) {
        // A failing answer is dropped; the next one is stored normally.
    }
    return 0;
}

void WriteAnswer(const uint8_t* data, int length, uint32_t)
{
    if (!data || length < 2)
        return;
    AnswerView answer(data, length);
    const uint16_t type = answer.Type();
    switch (type) {
    case 0x0201:
    case 0x0203:
        return WriteQuoteSlices(answer);
    case 0x0202:
        return WriteMaskedRecords(answer);
    case 0x0205:
        return WriteGenFile(answer);
    case 0x0901:
        return StoreMassData(answer);
    case 0x0501: case 0x0502: case 0x0503: case 0x0504: case 0x0505:
        return WriteInfoFile(data, length);
    case 0x0A08:
        return WriteCommentary(data, length);
    case 0x0301: case 0x0302: case 0x0303: case 0x0603: case 0x060B:
    case 0x0702: case 0x0703: case 0x0704: case 0x0705: case 0x0706:
        return WriteMinuteAnswer(data, length);
    // These types leave the switch because their writers need the stock; the cases above return
    // from it.
    case 0x0304: case 0x0309: case 0x0305: case 0x0601: case 0x0605: case 0x0602: case 0x0802:
        break;
    // A type that is not listed is ignored without a log entry.
    default:
        return;
    }
    // The code fills bytes 8 to 15, and the lookup below is given no length, so 16 bytes must be
    // certain first.
    if (length < 16)
        return LogShortAnswer(answer);
    CStockInfo* stock = FindStockForStoring(data);
    if (!stock)
        return;
    switch (type) {
    case 0x0304:
    case 0x0309:
        return StoreTrend(answer, *stock);
    case 0x0305:
        return StoreTickAnswer(answer, *stock);
    // This type and 0x0605 have the same layout but items of 24 and 16 bytes, and the version
    // passed on keeps the two formats apart.
    case 0x0601:
        return StoreTicks(answer, *stock, 16, 2, 20, 24, HISDB_TICK);
    case 0x0605:
        return StoreTicks(answer, *stock, 16, 2, 20, 16, HISDB_TICK16);
    case 0x0602:
        return StoreDetail(answer, *stock);
    case 0x0802:
        return StoreFinanceFile(answer, *stock);
    default:
        return;
    }
}

void WriteMinuteAnswer(const uint8_t* data, int length)
{
    // Checked here again because the function can be called without WriteAnswer. 20 bytes cover
    // the head and a count at 16.
    if (!data || length < 20)
        return;
    AnswerView answer(data, length);
    const uint16_t type = answer.Type();
    CStockInfo* stock = FindStockForStoring(data);
    if (!stock)
        return;
    const StockCode code = stock->m_code;

    // Ticks go in with null image and minute pointers and skip the merging below.
    if (type == 0x0603) {
        int32_t count = answer.Get<int32_t>(16);
        if (count <= 0 || !CheckItems(answer, 20, count, INTRADAY_TICK_SIZE))
            return;
        WriteIntradayBlock(&code, nullptr, nullptr, answer.At(20), count, nullptr, 0);
        return;
    }

    // The starting values are the layout of 0x0303, and the switch changes what differs. For
    // 0x0301 and 0x0302 the items start at 312, behind a quote block of 112 bytes at 200.
    int countAt = 16;
    int itemsAt = 20;
    int itemSize = 8;
    switch (type) {
    case 0x0301: case 0x0302: itemsAt = 312; break;
    case 0x0303: break;
    case 0x060B: itemSize = 4; break;
    case 0x0703: countAt = 96; itemsAt = 100; break;
    case 0x0704: countAt = 96; itemsAt = 100; itemSize = 12; break;
    case 0x0702: case 0x0705: case 0x0706: countAt = 96; itemsAt = 100; itemSize = 16; break;
    default: return;
    }
    int count = answer.Get<int16_t>(countAt);
    if (count <= 0 || !CheckItems(answer, itemsAt, count, itemSize))
        return;
    // The item check from offset 100 has already covered these bytes, 16 to 95.
    if (type >= 0x0702 && type <= 0x0706)
        WriteEntrySliceOf(&code, answer.At(16), kImageMarketBlock, kIndexBlockSize);

    // The stored minutes are the base, so the parts this type does not carry survive. With 100
    // stored and 120 received, the last 20 start as zeros; with 120 stored and 100 received, the
    // first 100 are carried over.
    int storedCount = 0;
    const uint8_t* stored = ReadMinuteRecords(&code, &storedCount);
    std::vector<uint8_t> minutes(static_cast<size_t>(count) * INTRADAY_MINUTE_SIZE, 0);
    if (stored && storedCount > 0)
        std::memcpy(minutes.data(), stored,
                    static_cast<size_t>(std::min(storedCount, count)) * INTRADAY_MINUTE_SIZE);

    for (int i = 0; i < count; ++i) {
        const uint8_t* item = answer.At(itemsAt + i * itemSize);
        uint8_t* m = minutes.data() + static_cast<size_t>(i) * INTRADAY_MINUTE_SIZE;
        // Each type fills its own bytes of the minute record: 0 to 7 for the basic part, 12 to 19
        // for 0x0303 and 0x0706, 20 to 23 for 0x060B, 24 to 29 for 0x0702 and 0x0705, 32 to 35 for
        // 0x0704. A copy that reaches outside its range would overwrite what another type stored.
        switch (type) {
        case 0x0301: case 0x0302: case 0x0703:
            std::memcpy(m, item, 8);
            break;
        case 0x0303:
            std::memcpy(m + 12, item, 8);
            break;
        case 0x060B:
            std::memcpy(m + 20, item, 4);
            break;
        case 0x0702: case 0x0705:
            std::memcpy(m, item, 8);
            std::memcpy(m + 24, item + 8, 6);  // three u16 to 24, 26, 28
            break;
        case 0x0704:
            std::memcpy(m, item, 8);
            std::memcpy(m + 32, item + 8, 4);
            break;
        case 0x0706:
            std::memcpy(m, item, 8);
            std::memcpy(m + 12, item + 8, 8);
            break;
        default:
            break;
        }
    }
    // These two types carry a quote image with the minutes: the part at 176 lies directly in front
    // of the block at 200. The other types pass null for both.
    const bool withImage = type == 0x0301 || type == 0x0302;
    if (withImage && !answer.Has(200, 112))
        return LogShortAnswer(answer);
    WriteIntradayBlock(&code, withImage ? answer.At(200) : nullptr, withImage ? answer.At(176) : nullptr, nullptr, 0,
                       minutes.data(), count);
}

int SaveAfterClose(const KLineRequestBody* period, const KLineRecord* records, int count)
{
    if (!period || !records || count < 1) {
        WriteRunLog("盘后数据保存:数据为空");
        return 0;
    }
    // Option bit 0x2000 decides what is tested: with it the period must be a local merged one,
    // without it the kind must be 48, 16 or 192.
    bool accepted = (GetServiceOptionWord() & 0x2000)
                        ? IsLocalMergedPeriod(period->m_nPeriod) != 0
                        : period->m_wKind == 48 || period->m_wKind == 16 || period->m_wKind == 192;
    if (!accepted) {
        WriteRunLog("盘后数据保存:类型错误");
        return 0;
    }
    // Futures codes are named in their normalised form by the path itself.
    int16_t multiplier = period->m_nPeriod;
    // The period doubles as the multiplier for the path. It is passed by address, and period is
    // const, hence the local copy.
    CString path = GetHistoryFilePath(&period->m_code, period->m_wKind, 0, nullptr, &multiplier);
    if (path.IsEmpty()) {
        WriteRunLog("盘后数据保存:行情数据没有初始化或代码不存在");
        return 0;
    }
    // The whole file is replaced, so records must be the complete series and not just its newest
    // part.
    if (!ReplaceFileContent(path, records, static_cast<size_t>(count) * sizeof(KLineRecord))) {
        WriteRunLog(CString("盘后数据保存:文件不能打开") + ShownPath(path));
        return 0;
    }
    return 1;
}
