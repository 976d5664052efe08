// The local answers of CQKDisk for intraday, detail, K-line, finance,
// information and mass data, each in the layout a quote server uses. A
// builder that finds nothing posts nothing; a request too short for the
// fields a builder reads gets no answer.

#include <algorithm>
#include <cstring>
#include <vector>

#include "comm/local/HisDataBaseFile.h"
#include "comm/local/HistoryFiles.h"
#include "comm/local/LocalServerLinks.h"
#include "comm/local/MarketIntradayFile.h"
#include "comm/local/MassDataFile.h"
#include "comm/local/QKDisk.h"
#include "comm/local/QuoteAnswers.h"
#include "core/FolderTable.h"
#include "core/HostAlloc.h"
#include "core/MarketTable.h"
#include "core/QuoteUtilities.h"
#include "platform/base/TextEncoding.h"

namespace {

// Copies the value out, because packet fields lie at offsets that need not be aligned for T. There
// is no bounds check here: offset + sizeof(T) must lie within the packet.
template <class T>
T Field(const uint8_t* packet, int offset)
{
    T value{};
    std::memcpy(&value, packet + offset, sizeof(T));
    return value;
}

StockCode StockAt(const uint8_t* request, int offset) { return Field<StockCode>(request, offset); }

// Entry bytes of the quote image parts.
constexpr int kEntryCommon = 16;
constexpr int kEntryMarketBlock = 40;

// Largest information file sent in one answer.
constexpr int64_t kMaxInfoFile = 64LL * 1024 * 1024;

// Masks off the low four bits, so that the types of one market find the same entry: 0x1101 and
// 0x1100 both look up 0x1100.
CMarketData* KnownMarket(const StockCode& code) { return GetMarketInfo(code.m_wMarket & 0xFFF0); }

CString FileNamePart(const char* path)
{
    // Accepts both separators and cuts at the later one: a\b/c.txt leaves c.txt. Without a
    // separator the whole text is the name.
    CString text = path;
    int cut = std::max(text.ReverseFind('\\'), text.ReverseFind('/'));
    return cut >= 0 ? text.Mid(cut + 1) : text;
}

// A GBK text field of the request as UTF-8.
CString FixedText(const uint8_t* request, int offset, int size)
{
    return CString(ReadGbkField(reinterpret_cast<const char*>(request + offset), static_cast<size_t>(size)));
}

}  // namespace

// Reads the stock's minute block once and repacks selected columns of each minute for the wanted
// type; the layouts share the header copy and the post at the end. The stock's entry supplies the
// common and market parts in the layouts that carry them.
void CQKDisk::AnswerMinutes(const uint8_t* request, int length, uint16_t type)
{
    if (length < 28)
        return;
    StockCode code = StockAt(request, 20);
    uint8_t entry[INTRADAY_ENTRY_SIZE] = {};
    IntradayBlock block;
    if (!ReadIntradayBlock(&code, block, entry, sizeof(entry)))
        return;
    const int n = block.m_nMinutes;
    auto minute = [&](int i) { return block.m_pMinutes + static_cast<size_t>(i) * INTRADAY_MINUTE_SIZE; };
    PacketBuffer buffer;
    switch (type) {
    case 0x0301:
    case 0x0302:
        if (!buffer.Alloc(n * 8 + 312))
            return;
        buffer.Put<uint16_t>(16, static_cast<uint16_t>(n));
        buffer.PutBytes(176, entry + kEntryCommon, INTRADAY_COMMON_PART_SIZE);
        // The 112 bytes placed at 200 end at 312, where the minutes begin, so these offsets and
        // the size passed to Alloc have to change together.
        buffer.PutBytes(200, entry + kEntryMarketBlock, 112);
        for (int i = 0; i < n; ++i)
            buffer.PutBytes(312 + 8 * i, minute(i), 8);
        break;
    case 0x0303:
        if (!buffer.Alloc(n * 8 + 20))
            return;
        buffer.Put<uint16_t>(16, static_cast<uint16_t>(n));
        for (int i = 0; i < n; ++i)
            buffer.PutBytes(20 + 8 * i, minute(i) + 12, 8);
        break;
    case 0x060B:
        if (!buffer.Alloc(n * 4 + 20))
            return;
        buffer.Put<uint16_t>(16, static_cast<uint16_t>(n));
        for (int i = 0; i < n; ++i)
            buffer.PutBytes(20 + 4 * i, minute(i) + 20, 4);
        break;
    default: {
        // Bytes per minute in the answer. With 240 minutes, type 0x0704 needs 100 + 240 * 12 =
        // 2980 bytes. A type the inner switch does not name gets just the eight leading bytes of
        // each minute.
        int itemSize = type == 0x0703 ? 8 : type == 0x0704 ? 12 : 16;
        if (!buffer.Alloc(100 + n * itemSize))
            return;
        buffer.PutBytes(16, entry + kEntryMarketBlock, 80);
        buffer.Put<uint16_t>(96, static_cast<uint16_t>(n));
        for (int i = 0; i < n; ++i) {
            const uint8_t* m = minute(i);
            int at = 100 + i * itemSize;
            buffer.PutBytes(at, m, 8);  // s32 at 0 and s32 at 4 in every layout
            switch (type) {
            case 0x0702:
            case 0x0705:
                buffer.PutBytes(at + 8, m + 24, 6);  // three u16 at 24, 26, 28
                break;
            case 0x0704:
                buffer.PutBytes(at + 8, m + 32, 4);
                break;
            case 0x0706:
                buffer.PutBytes(at + 8, m + 12, 4);
                buffer.PutBytes(at + 12, m + 16, 4);
                break;
            default:
                break;
            }
        }
        break;
    }
    }
    CopyAnswerHeader(buffer.Data(), request);
    PostBuffer(buffer);
}

void CQKDisk::AnswerDayTrend(const uint8_t* request, int length)
{
    if (length < 32)
        return;
    StockCode code = StockAt(request, 20);
    CMarketData* market = KnownMarket(code);
    if (!market)
        return;
    CHisDataBaseFile db(FindHistoryFilePath(&code, HISTORY_KIND_TREND, 0, nullptr, nullptr), HISDB_TREND, false);
    if (!db.Open(FALSE))
        return;
    std::vector<uint8_t> items;
    uint8_t header[140] = {};
    if (!db.ReadDay(&items, header, Field<int32_t>(request, 28), -1, 0, market->m_nTradeDate))
        return;
    int c = static_cast<int>(items.size() / 20);
    PacketBuffer buffer;
    if (c <= 0 || !buffer.Alloc(c * 20 + 140))
        return;
    CopyAnswerHeader(buffer.Data(), request);
    // The day header from ReadDay goes over at the same offsets, 16 to 135 and 138 to 139. The two
    // bytes between them are not copied: the count there is written from the items actually read.
    buffer.PutBytes(16, header + 16, 120);
    buffer.Put<uint16_t>(136, static_cast<uint16_t>(c));
    buffer.PutBytes(138, header + 138, 2);
    buffer.PutBytes(140, items.data(), c * 20);
    PostBuffer(buffer);
}

void CQKDisk::AnswerTicks(const uint8_t* request, int length, uint16_t type)
{
    int needed = type == 0x0604 ? 36 : 28;
    if (length < needed)
        return;
    StockCode code = StockAt(request, 20);
    CMarketData* market = KnownMarket(code);
    if (!market)
        return;
    int32_t day = 0;
    // These defaults serve the types that carry no selection: day 0 and the whole day. Only a
    // 0x0604 request names a day, a leave-out count and a number of ticks, which is why it needs
    // 36 bytes instead of 28.
    int skip = -1;
    int count = 0;
    if (type == 0x0604) {
        day = std::max(Field<int32_t>(request, 32), 0);
        skip = Field<int16_t>(request, 28);
        count = Field<int16_t>(request, 30);
    }
    CHisDataBaseFile db(FindHistoryFilePath(&code, HISTORY_KIND_TICK, 0, nullptr, nullptr), HISDB_TICK, false);
    std::vector<uint8_t> items;
    if (!db.Open(FALSE) || !db.ReadDay(&items, nullptr, day, skip, count, market->m_nTradeDate))
        return;
    int k = static_cast<int>(items.size() / INTRADAY_TICK_SIZE);
    if (k <= 0)
        return;
    PacketBuffer buffer;
    if (type == 0x0305) {
        CStockDataFile* file = nullptr;
        if (!FindIntradayFile(&code, &file) || !buffer.Alloc(156 + 24 * k))
            return;
        uint8_t entry[INTRADAY_ENTRY_SIZE] = {};
        // The quote image is optional: if the entry cannot be read, the ticks still go out,
        // whereas a stock without an intraday file has already ended the answer above.
        if (file->ReadEntry(&code, entry, sizeof(entry))) {
            buffer.PutBytes(16, entry + kEntryCommon, INTRADAY_COMMON_PART_SIZE);
            buffer.PutBytes(40, entry + kEntryMarketBlock, 112);
        }
        buffer.Put<int32_t>(152, k);
        buffer.PutBytes(156, items.data(), 24 * k);
    } else {
        if (!buffer.Alloc(20 + 24 * k))
            return;
        buffer.Put<int32_t>(16, k);
        buffer.PutBytes(20, items.data(), 24 * k);
    }
    CopyAnswerHeader(buffer.Data(), request);
    PostBuffer(buffer);
}

void CQKDisk::AnswerTicks16(const uint8_t* request, int length)
{
    if (length < 28)
        return;
    StockCode code = StockAt(request, 20);
    CMarketData* market = KnownMarket(code);
    if (!market)
        return;
    CHisDataBaseFile db(FindHistoryFilePath(&code, HISTORY_KIND_TICK, 0, nullptr, nullptr), HISDB_TICK16, false);
    std::vector<uint8_t> items;
    if (!db.Open(FALSE) || !db.ReadDay(&items, nullptr, 0, -1, 0, market->m_nTradeDate))
        return;
    // Rounds down to whole 16-byte items: 50 bytes become 48, and the count sent is 3.
    int bytes = static_cast<int>(items.size() / 16 * 16);
    PacketBuffer buffer;
    if (bytes <= 0 || !buffer.Alloc(bytes + 20))
        return;
    CopyAnswerHeader(buffer.Data(), request);
    buffer.Put<uint16_t>(16, static_cast<uint16_t>(bytes / 16));
    buffer.PutBytes(20, items.data(), bytes);
    PostBuffer(buffer);
}

void CQKDisk::AnswerDetail(const uint8_t* request, int length)
{
    if (length < 36)
        return;
    StockCode code = StockAt(request, 20);
    CMarketData* market = KnownMarket(code);
    if (!market)
        return;
    CHisDataBaseFile db(FindHistoryFilePath(&code, HISTORY_KIND_DETAIL, 0, nullptr, nullptr), HISDB_DETAIL, false);
    std::vector<uint8_t> items;
    HisDayHeader header{};
    // A leave-out count of 0xFFFF asks for the whole day.
    const int skip = Field<uint16_t>(request, 28) == 0xFFFF ? -1 : Field<uint16_t>(request, 28);
    if (!db.Open(FALSE) ||
        !db.ReadDay(&items, &header, Field<int32_t>(request, 32), skip,
                    Field<uint16_t>(request, 30), market->m_nTradeDate))
        return;
    int b = static_cast<int>(items.size());
    PacketBuffer buffer;
    if (b <= 0 || !buffer.Alloc(b + 28))
        return;
    CopyAnswerHeader(buffer.Data(), request);
    // The request's own words are echoed, so a leave-out count of 0xFFFF goes back as 0xFFFF and
    // not as the -1 given to ReadDay, while the date is the one ReadDay reported.
    buffer.Put<uint16_t>(16, Field<uint16_t>(request, 28));
    buffer.Put<uint16_t>(18, Field<uint16_t>(request, 30));
    buffer.Put<int32_t>(20, header.m_nDate);
    buffer.Put<int32_t>(24, b / 96);
    buffer.PutBytes(28, items.data(), b);
    PostBuffer(buffer);
}

void CQKDisk::AnswerLastTicks(const uint8_t* request, int length)
{
    if (length < 30)
        return;
    StockCode code = StockAt(request, 20);
    IntradayBlock block;
    if (!ReadIntradayBlock(&code, block))
        return;
    // The head keeps the latest ticks oldest first and zeros behind them;
    // the newest k of the stored ones are returned, in their order.
    static const uint8_t kZero[INTRADAY_TICK_SIZE] = {};
    int stored = 0;
    while (stored < INTRADAY_TICK_HEAD_COUNT &&
           std::memcmp(block.m_pHead + stored * INTRADAY_TICK_SIZE, kZero, INTRADAY_TICK_SIZE) != 0)
        ++stored;
    // The smallest of the wanted, possible and stored numbers wins. With 3 stored and 2 wanted,
    // the copy starts at index 1 and sends the second and third tick; a zero or negative wish ends
    // without an answer.
    int k = std::min<int>({Field<int16_t>(request, 28), INTRADAY_TICK_HEAD_COUNT, stored});
    PacketBuffer buffer;
    if (k <= 0 || !buffer.Alloc(20 + 24 * k))
        return;
    CopyAnswerHeader(buffer.Data(), request);
    buffer.Put<int32_t>(16, k);
    buffer.PutBytes(20, block.m_pHead + (stored - k) * INTRADAY_TICK_SIZE, 24 * k);
    PostBuffer(buffer);
}

void CQKDisk::AnswerKLine(const uint8_t* request, int length)
{
    if (length < KLINE_REQUEST_SIZE)
        return;
    KLineRequestBody body = Field<KLineRequestBody>(request, 20);
    // Nothing is answered when no bars are wanted or when the base period is one-minute (0xC0) or
    // five-minute (0x30).
    if (body.m_wWant == 0 || body.m_wKind == 0x00C0 || body.m_wKind == 0x0030)
        return;
    // With option bit 0x2000 set, only the periods that IsLocalMergedPeriod accepts are answered
    // here.
    if ((GetServiceOptionWord() & 0x2000) && !IsLocalMergedPeriod(body.m_nPeriod))
        return;
    // The bars go from the file into the answer once; the header and the
    // count are every other byte of it.
    PacketBuffer buffer;
    const int n = ReadKLineItems(request, length, buffer, 20);
    if (n <= 0)
        return;
    CopyAnswerHeader(buffer.Data(), request);
    // Written after the header copy, so that the packet type is the K-line answer's whatever type
    // the request carried.
    buffer.Put<uint16_t>(0, PKT_HISTORY_KLINE);
    buffer.Put<int32_t>(16, n);
    SendAnswer(buffer.Data(), 20 + KLINE_ITEM_SIZE * n);
}

// Sends the file's leading 160-byte records unchanged. The stock comes from offset 8 of the
// request, not from offset 20 as in the quote requests above.
void CQKDisk::AnswerFinance(const uint8_t* request, int length)
{
    StockCode code = StockAt(request, 8);
    CString path = FindHistoryFilePath(&code, HISTORY_KIND_FINANCE, 0, nullptr, nullptr);
    CFile file;
    if (path.IsEmpty() || !file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return;
    try {
        // A partial record at the end is left out (500 bytes give 3 records), and the cap keeps
        // the count within its s16 field.
        int64_t n = std::min<int64_t>(static_cast<int64_t>(file.GetLength()) / 160, INT16_MAX);
        PacketBuffer buffer;
        if (n <= 0 || !buffer.Alloc(static_cast<int>(20 + 160 * n)))
            return;
        int got = static_cast<int>(file.Read(buffer.Data() + 20, static_cast<UINT>(160 * n)));
        if (got < 160 * n)
            return;
        CopyAnswerHeader(buffer.Data(), request);
        buffer.Put<int16_t>(16, static_cast<int16_t>(n));
        PostBuffer(buffer);
    } catch (const CException&) {
    }
}

// Finds the folder first, then the file, then the part of it to send. Type 0x0504 takes the user's
// information folder; the other types get theirs from the stock and the four parts of the tree
// line. The file name in the request is cut to its last path element and passed through
// MakeValidFileName before it is joined to the folder, so folders named in the request are
// dropped.
void CQKDisk::AnswerInfoFile(const uint8_t* request, int length, uint16_t type)
{
    if (length < 420)
        return;
    const InfoServiceLinks& links = GetInfoServiceLinks();
    CString fileName = FileNamePart(FixedText(request, 228, 192));
    CString treeLine = FixedText(request, 36, 128);
    // The header's stock: an information request keeps its item offsets
    // where other requests keep their stock (+20 to +27).
    StockCode stock = StockAt(request, 8);
    CString folder;
    if (type == 0x0504) {
        if (!links.getUserInfoFolder)
            return;
        folder = links.getUserInfoFolder();
    } else {
        CString part1, part2, part3, part4;
        links.splitInfoTreeLine(treeLine, part1, part2, part3, part4);
        if (part1 == "%s报表资讯路径")
            return;
        if (!links.buildInfoFolder || !links.buildInfoFolder(&stock, part1, 0, folder, part2, part3, part4))
            return;
    }

    CFile file;
    UINT readOnly = CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone;
    bool ranged = false;
    if (type == 0x0503) {
        // The prefixed name is tried first, for example prefix A and b.txt as A-b.txt, and such a
        // file is sent whole. Only when it cannot be opened does the plain name count, and then
        // the request's byte range applies.
        CString named = FixedText(request, 164, 64) + "-" + fileName;
        MakeValidFileName(named);
        if (!file.Open(folder + named, readOnly)) {
            CString plain = fileName;
            MakeValidFileName(plain);
            if (!file.Open(folder + plain, readOnly))
                return;
            ranged = true;
        }
    } else {
        CString plain = fileName;
        MakeValidFileName(plain);
        if (plain.IsEmpty() || !file.Open(folder + plain, readOnly))
            return;
    }
    try {
        int64_t size = static_cast<int64_t>(file.GetLength());
        int64_t start = 0;
        int64_t count = size;
        if (ranged) {
            start = Field<int32_t>(request, 24);
            int64_t end = Field<int32_t>(request, 28);
            // The range's end is exclusive, and an unusable range falls back to the rest of the
            // file. For a file of 1000 bytes, 200 to 500 sends 300; 200 to 0 gives -200 and so
            // sends 800; a start of 1200 becomes 0 before the count is taken.
            if (start < 0 || start > size)
                start = 0;
            count = end - start;
            if (count <= 0 || start + count > size)
                count = size - start;
        }
        // An empty file gets no answer, and the upper limit also keeps count + 422 within the int
        // that Alloc takes.
        if (count <= 0 || count > kMaxInfoFile)
            return;
        PacketBuffer buffer;
        if (!buffer.Alloc(static_cast<int>(count + 422)))
            return;
        file.Seek(start, CFile::begin);
        if (file.Read(buffer.Data() + 420, static_cast<UINT>(count)) != static_cast<UINT>(count))
            return;
        CopyAnswerHeader(buffer.Data(), request);
        // The tree line and the prefix go back as the raw request bytes, not as the UTF-8 texts
        // made from them, so they fit their fields and keep the request's encoding.
        buffer.PutBytes(32, request + 36, 128);
        buffer.PutBytes(160, request + 164, 64);
        buffer.Put<int32_t>(416, static_cast<int32_t>(count));
        PostBuffer(buffer);
    } catch (const CException&) {
    }
}

void CQKDisk::AnswerMassData(const uint8_t* request, int length)
{
    if (length < 156)
        return;
    int32_t m = Field<int32_t>(request, 152);
    // The claimed number of ids is limited to what the request can hold: 160 bytes leave room for
    // (160 - 156) / 2 = 2, so a larger claim becomes 2. A negative number becomes 0.
    m = std::clamp(m, 0, (length - 156) / 2);
    std::vector<uint8_t> collected;
    std::vector<uint8_t> records;
    for (int i = 0; i < m; ++i) {
        // An id whose data cannot be read is skipped, and the rest still goes out.
        if (ReadMassData(records, Field<uint16_t>(request, 156 + 2 * i)))
            collected.insert(collected.end(), records.begin(), records.end());
    }
    int c = static_cast<int>(collected.size());
    PacketBuffer buffer;
    if (c <= 0 || !buffer.Alloc(c + 148))
        return;
    CopyAnswerHeader(buffer.Data(), request);
    buffer.PutBytes(16, request + 24, 128);
    buffer.Put<int32_t>(144, c / MASS_DATA_RECORD_SIZE);
    buffer.PutBytes(148, collected.data(), c / MASS_DATA_RECORD_SIZE * MASS_DATA_RECORD_SIZE);
    PostBuffer(buffer);
}

namespace {

// The mean close and the extremes of the last n day bars (fewer when fewer exist).
struct BarWindow {
    int32_t average = 0;
    int32_t high = 0;
    int32_t low = 0;
};

BarWindow LastBars(const KLineBuffer* bars, int n)
{
    BarWindow window;
    if (!bars || bars->m_nCount <= 0 || n <= 0)
        return window;
    // With 30 bars and n = 10 the window is bars 20 to 29; with 6 bars it is 0 to 5, and the mean
    // divides by 6, not by 10.
    const int first = std::max(bars->m_nCount - n, 0);
    // 64 bits wide, because a sum of s32 closes can exceed 32 bits.
    int64_t sum = 0;
    window.high = bars->m_pRecords[first].m_nHigh;
    window.low = bars->m_pRecords[first].m_nLow;
    for (int k = first; k < bars->m_nCount; ++k) {
        const KLineRecord& bar = bars->m_pRecords[k];
        sum += bar.m_nClose;
        window.high = std::max(window.high, bar.m_nHigh);
        window.low = std::min(window.low, bar.m_nLow);
    }
    window.average = static_cast<int32_t>(sum / (bars->m_nCount - first));
    return window;
}

}  // namespace

// Gathers one stock's figures from the snapshot, the tick file and the day bars. Each source fills
// its own offsets, so one that is unavailable leaves the others intact. Unlike the other builders,
// this one posts even when it found nothing; a request under 28 bytes gets an answer with just the
// header filled in.
void CQKDisk::AnswerDayStatistics(const uint8_t* request, int length)
{
    constexpr int kAnswerSize = 68;
    PacketBuffer buffer;
    if (!buffer.Alloc(kAnswerSize))
        return;
    CopyAnswerHeader(buffer.Data(), request);
    if (length >= 28) {
        // Stays -1 when there is no snapshot. A value from the snapshot is masked to 0 to 65535,
        // so the two cannot be confused.
        buffer.Put<int32_t>(16, -1);
        StockCode code = StockAt(request, 20);
        if (const StockSnapshot* snapshot = KnownMarket(code) ? GetStockSnapshot(&code) : nullptr) {
            buffer.Put<int32_t>(16, snapshot->m_common[0] & 0xFFFF);
            buffer.PutBytes(20, reinterpret_cast<const uint8_t*>(snapshot) + snapshot_offset::kTotalVolume, 8);
            buffer.PutBytes(28, reinterpret_cast<const uint8_t*>(snapshot) + snapshot_offset::kLast, 4);
        }
        if (CMarketData* market = KnownMarket(code)) {
            CHisDataBaseFile db(FindHistoryFilePath(&code, HISTORY_KIND_TICK, 0, nullptr, nullptr), HISDB_TICK, false);
            std::vector<uint8_t> ticks;
            if (db.Open(FALSE) && db.ReadDay(&ticks, nullptr, 0, -1, 0, market->m_nTradeDate))
                buffer.Put<int32_t>(32, static_cast<int32_t>(ticks.size() / INTRADAY_TICK_SIZE));
        }
        const CStockInfo* stock = FindStockByCode(&code, FALSE);
        const KLineBuffer* bars = stock ? LoadStockDayData(stock) : nullptr;
        // Without bars these fields become 0. A stock with fewer bars than a window uses those it
        // has: with 100 bars, the 250-bar extremes cover just those 100.
        buffer.Put<int32_t>(36, LastBars(bars, 10).average);
        buffer.Put<int32_t>(40, LastBars(bars, 20).average);
        buffer.Put<int32_t>(44, LastBars(bars, 50).average);
        const BarWindow month = LastBars(bars, 22);
        const BarWindow year = LastBars(bars, 250);
        buffer.Put<int32_t>(48, month.high);
        buffer.Put<int32_t>(52, month.low);
        buffer.Put<int32_t>(56, year.high);
        buffer.Put<int32_t>(60, year.low);
    }
    PostBuffer(buffer);
}
