/*
 * Builds the answers to the quote requests 0x0101, 0x0201, 0x0202, 0x0203 and 0x0205 from the
 * intraday files, the stock and finance data and stored files, and fills single-stock snapshots
 * from the same data. BuildQuoteAnswer picks a builder by the type in the first two bytes; the
 * builder checks the request, fills a zeroed PacketBuffer and hands it to PostAnswer of the
 * connection. A request that fails its checks gets no answer. The masked and sorted builders first
 * turn a selector into a list of stocks with their entries, while the code list and sorted
 * builders write their items through PutQuoteItem.
 */
#include "comm/local/QuoteAnswers.h"
#include "platform/base/ShownPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "comm/Packet.h"
#include "comm/local/MarketIntradayFile.h"
#include "comm/local/MassDataFile.h"
#include "comm/local/QKDisk.h"
#include "core/BlockFiles.h"
#include "core/DataBuffer.h"
#include "core/MarketTable.h"
#include "core/QuoteUtilities.h"
#include "core/RunLog.h"
#include "core/SubMarket.h"
#include "platform/base/File.h"
#include "platform/base/TextEncoding.h"

namespace {

// Entry bytes of the quote image parts.
constexpr int kEntryCommon = 16;
// Offset of the market block within an intraday entry; the common part starts at kEntryCommon.
constexpr int kEntryMarketBlock = 40;
// Has to equal the size of ReportRow::p, 28 values of 4 bytes, because the copy fills that array.
constexpr int kMarketCopy = 112;     // the market-block bytes a report row keeps
// This sizes the buffer only. Items are packed by their real length, 192 plus the market block, so
// 456 leaves 264 bytes for a block. What is not filled stays zero and is sent along.
constexpr int kItemSize = 456;       // room per item of a quote list
constexpr int kItemMarketBlock = 192;
// The cap also keeps a file size within the int that PacketBuffer takes.
constexpr int kMaxGenFile = 64 * 1024 * 1024;

// Copies the bytes instead of casting the pointer, since request offsets need not be aligned for
// T. It checks no bounds: the caller must know that offset plus the size of T lies inside the
// bytes.
template <class T>
T Field(const uint8_t* bytes, int offset)
{
    T value{};
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}

// The entry may be used only when this returns true.
bool ReadStockEntry(const StockCode& code, uint8_t* entry)
{
    CStockDataFile* file = nullptr;
    return FindIntradayFile(&code, &file) && file->ReadEntry(&code, entry, INTRADAY_ENTRY_SIZE);
}

struct Selected {
    StockCode code;
    uint8_t entry[INTRADAY_ENTRY_SIZE];
};

// A text field of the request, ending at its zero byte or at the end of the
// request.
CString RequestText(const uint8_t* request, int length, int offset)
{
    if (offset >= length)
        return CString();
    return CString(ReadGbkField(reinterpret_cast<const char*>(request + offset), static_cast<size_t>(length - offset)));
}

// The low four bits must agree, and so must at least one of the bits 0x0100 and 0x0200. Selector
// 0x1301 therefore takes 0x1101 through the first bit and 0x1201 through the second, but not
// 0x1102, whose low bits differ, nor 0x1401, which has neither bit. The top four bits are not
// compared; the caller limits them by the markets it collects.
bool MatchesCombinedType(uint16_t type, uint16_t selector)
{
    return (type & 0x000F) == (selector & 0x000F) &&
           ((type & 0x0100) == (selector & 0x0100) || (type & 0x0200) == (selector & 0x0200));
}

// Appends the entries of one market's file that the filter accepts, in file order.
template <class Filter>
void SelectFromMarketFile(uint16_t marketKey, Filter accept, std::vector<Selected>& out)
{
    // A code with only its market set is enough to find the file of that market.
    StockCode marketCode{};
    marketCode.m_wMarket = marketKey;
    CStockDataFile* file = nullptr;
    if (!FindIntradayFile(&marketCode, &file))
        return;
    int count = 0;
    const uint8_t* index = file->ReadIndex(&count);
    if (!index)
        return;
    const uint8_t* slot = index + sizeof(IntradayFileHeader);
    // Each slot holds a stock code followed directly by its entry. The code is tested first, so
    // entries the filter turns down are never copied.
    for (int i = 0; i < count; ++i, slot += INTRADAY_SLOT_SIZE) {
        Selected s;
        std::memcpy(&s.code, slot, sizeof(StockCode));
        if (!accept(s.code.m_wMarket))
            continue;
        std::memcpy(s.entry, slot + sizeof(StockCode), INTRADAY_ENTRY_SIZE);
        out.push_back(s);
    }
}

// The stocks a request selects, in the order of its list, block or file:
// selector 0x0800 the codes at codesAt (count at countAt), 0x0400 the block
// named at blockNameAt, any other value a market type. Codes whose entry
// cannot be read are left out.
std::vector<Selected> SelectStocks(const uint8_t* request, int length, uint16_t selector, int countAt, int codesAt,
                                   int blockNameAt)
{
    std::vector<Selected> out;
    // Codes from a list or a block go through here one at a time, and the order of the list is
    // kept. Duplicates are kept as well.
    auto addCode = [&out](const StockCode& code) {
        Selected s;
        s.code = code;
        if (ReadStockEntry(code, s.entry))
            out.push_back(s);
    };
    if (selector == 0x0800) {
        if (countAt + 2 > length)
            return out;
        int n = Field<int16_t>(request, countAt);
        // Cuts the stated count to the codes that fit in the request: with length 60 and codesAt
        // 36, at most 3 are read. A negative count reads none.
        n = std::min(n, std::max(0, (length - codesAt) / 8));
        for (int i = 0; i < n; ++i)
            addCode(Field<StockCode>(request, codesAt + 8 * i));
    } else if (selector == 0x0400) {
        GlobalBuffer codes;
        int n = ReadBlockCodes(codes, RequestText(request, length, blockNameAt));
        // The list pointer belongs to the memory of codes, so every code has to be read before
        // Free. When the lock gives null, the loop does not run.
        const auto* list = static_cast<const StockCode*>(LockMovableMemory(codes.handle));
        for (int i = 0; list && i < n; ++i)
            addCode(list[i]);
        codes.Free();
    } else if (selector < 0x1300) {
        // Clearing the low four bits gives the key of the market file, and the filter then wants
        // the exact type. Selector 0x1101 opens the file of 0x1100 and takes only entries of type
        // 0x1101.
        SelectFromMarketFile(selector & 0xFFF0, [selector](uint16_t type) { return type == selector; }, out);
    } else {
        // A combined type spans the markets of its class (Shanghai and
        // Shenzhen for 0x13xx), in ascending market order.
        CPtrArray markets;
        CollectMarkets(selector & 0xF000, &markets);
        for (INT_PTR i = 0; i < markets.GetSize(); ++i) {
            auto* market = static_cast<CMarketData*>(markets[i]);
            SelectFromMarketFile(market->m_wMarketType & 0xFFF0,
                                 [selector](uint16_t type) { return MatchesCombinedType(type, selector); }, out);
        }
    }
    return out;
}

// --- 0x0101: the index pair ---------------------------------------------------

void AnswerIndexPair(CQKDisk& disk)
{
    // 84 bytes are the 20 before the items plus two items of 32.
    PacketBuffer buffer;
    if (!buffer.Alloc(84))
        return;
    // This answer has its own type and copies nothing from the request header.
    buffer.Put<uint16_t>(0, 0x0A02);
    buffer.Put<uint16_t>(16, 2);
    int at = 20;
    for (int key : {18, 27}) {
        CStockInfo* stock = FindStockByKey(key);
        if (!stock)
            continue;
        if (!GetMarketInfo(stock->m_code.m_wMarket & 0xFFF0))
            return;  // a market without table: no answer at all
        CStockDataFile* file = nullptr;
        // Leaving the loop round here does not advance at, so a stock that is passed over leaves
        // no gap between items.
        if (!FindIntradayFile(&stock->m_code, &file))
            continue;
        buffer.Put<StockCode>(at, stock->m_code);
        uint8_t entry[INTRADAY_ENTRY_SIZE];
        // Without an entry the item still goes out, with its code and zero values.
        if (file->ReadEntry(&stock->m_code, entry, sizeof(entry))) {
            const uint8_t* block = entry + kEntryMarketBlock;
            // The copied pieces close the item without gaps: 8 bytes of code, then 12, 4, 6 and 2
            // make 32.
            buffer.PutBytes(at + 8, block + 12, 12);  // three s32 at 12, 16, 20
            buffer.PutBytes(at + 20, block + 24, 4);  // two u16 at 24, 26
            buffer.PutBytes(at + 24, block + 42, 6);  // three u16 at 42, 44, 46
            buffer.PutBytes(at + 30, block + 58, 2);
        }
        at += 32;
    }
    disk.PostAnswer(buffer.Data(), buffer.Size());
}

// --- 0x0201: quotes of a code list -------------------------------------------

// Writes one quote item at at and returns where the next one starts.
int PutQuoteItem(PacketBuffer& buffer, int at, const StockCode& code, const uint8_t* common, const uint8_t* block)
{
    // The code is written in every case, while a null part leaves its bytes zero and the item
    // keeps its full length. A block size of 0 returns at unchanged, so the next item is written
    // over this one.
    buffer.Put<StockCode>(at, code);
    int l = GetMarketBlockSize(code.m_wMarket);
    if (common)
        buffer.PutBytes(at + 8, common, INTRADAY_COMMON_PART_SIZE);
    if (block && l > 0)
        buffer.PutBytes(at + kItemMarketBlock, block, l);
    return l == 0 ? at : at + kItemMarketBlock + l;
}

void AnswerCodeList(CQKDisk& disk, const uint8_t* request, int length)
{
    int n = Field<int16_t>(request, 16);
    // The whole list must lie inside the request: 3 codes need 20 + 24 = 44 bytes. Since n comes
    // from 16 bits, the buffer size computed below cannot overflow an int.
    if (n <= 0 || 20 + 8 * n > length)
        return;
    PacketBuffer buffer;
    if (!buffer.Alloc((n + 1) * kItemSize + 20))
        return;
    CQKDisk::CopyAnswerHeader(buffer.Data(), request);
    buffer.Put<int16_t>(16, static_cast<int16_t>(n));
    int at = 20;
    for (int i = 0; i < n; ++i) {
        StockCode code = Field<StockCode>(request, 20 + 8 * i);
        uint8_t entry[INTRADAY_ENTRY_SIZE];
        // A code without an entry keeps its place in the answer with zero values, so items stay in
        // step with the codes asked for. SelectStocks, in contrast, leaves such codes out.
        bool read = ReadStockEntry(code, entry);
        at = PutQuoteItem(buffer, at, code, read ? entry + kEntryCommon : nullptr,
                          read ? entry + kEntryMarketBlock : nullptr);
    }
    disk.PostAnswer(buffer.Data(), buffer.Size());
}

// --- 0x0202: masked quote fields ----------------------------------------------

// The values of the masks in bit order; returns the bytes written.
int PackMaskedValues(uint8_t* out, uint32_t mask1, uint32_t mask2, const uint8_t* entry, uint16_t type)
{
    // Every set bit among those looked at takes 4 bytes, even when there is no value for it; those
    // bytes keep the zeros of the buffer. A mask1 of 0x5 copies the block values at offsets 0 and
    // 8 to out + 0 and out + 4.
    int at = 0;
    const bool noValues = (type & 0xFFF0) == 0x4000;
    auto put = [&](const uint8_t* source) {
        if (source && !noValues)
            std::memcpy(out + at, source, 4);
        at += 4;
    };
    const uint8_t* block = entry + kEntryMarketBlock;
    for (int bit = 0; bit < 28; ++bit) {
        if (!(mask1 & (1u << bit)))
            continue;
        // Only these bits have a value at 4 * bit in the market block. The others still advance
        // the output, so that later values land where the mask says.
        bool held = bit <= 11 || (bit >= 16 && bit <= 21) || bit == 26;
        put(held ? block + 4 * bit : nullptr);
    }
    for (int bit = 0; bit < 6; ++bit)
        if (mask2 & (1u << bit))
            put(entry + kEntryCommon + 4 * bit);
    return at;
}

void AnswerMaskedFields(CQKDisk& disk, const uint8_t* request, int length)
{
    if (length < 32 || !CQKDisk::IsValidRequest(request, 20, 0x0202))
        return;
    uint32_t mask1 = Field<uint32_t>(request, 20);
    uint32_t mask2 = Field<uint32_t>(request, 24);
    std::vector<Selected> stocks = SelectStocks(request, length, Field<uint16_t>(request, 28), 30, 32, 36);
    if (stocks.empty())
        return;
    // Items are spaced by this size and not by what PackMaskedValues returns, so MaskedFieldsSize
    // must never give less than the packing writes. The 8 is the stock code.
    const int u = 8 + MaskedFieldsSize(mask1) + MaskedFieldsSize(mask2);
    // Computed in 64 bits so that the test below sees the true size before it is narrowed to int.
    const int64_t total = static_cast<int64_t>(u) * static_cast<int64_t>(stocks.size());
    PacketBuffer buffer;
    if (total + 28 > INT32_MAX || !buffer.Alloc(static_cast<int>(total + 28)))
        return;
    CQKDisk::CopyAnswerHeader(buffer.Data(), request);
    buffer.Put<uint32_t>(16, mask1);
    buffer.Put<uint32_t>(20, mask2);
    // The byte length of all items, without the 28 bytes in front of them.
    buffer.Put<uint32_t>(24, static_cast<uint32_t>(total));
    uint8_t* item = buffer.Data() + 28;
    for (const Selected& s : stocks) {
        std::memcpy(item, &s.code, sizeof(StockCode));
        PackMaskedValues(item + 8, mask1, mask2, s.entry, s.code.m_wMarket);
        item += u;
    }
    disk.PostAnswer(buffer.Data(), buffer.Size());
}

// --- 0x0203: a sorted report page ---------------------------------------------

struct ReportRow {
    // One selected stock with what its sort key needs: base is a reference figure chosen by the
    // column, p the start of its market block, and key the value the rows are ordered by.
    StockCode code;
    int32_t base = 0;
    int32_t p[28] = {};
    int64_t key = 0;
};

// Gives the figure SortKey measures a row against, or sorts by directly. An unknown stock yields
// 0, which makes the row invalid for columns 10050, 10057, 10070 and 10060, but is an ordinary key
// for 10059 and 10123.
int32_t BaseValue(int column, const StockCode& code, const uint8_t* entry)
{
    switch (column) {
    case 10049: case 10050: case 10057: case 10059: case 10070:
    case 10060: case 10123: {
        CStockInfo* stock = FindStockByCode(&code, FALSE);
        if (!stock)
            return 0;
        return column == 10060 || column == 10123 ? stock->m_nAvgVolume5 : stock->m_nRefPrice;
    }
    // Offset 20 is the second 4-byte value of the common part, which starts at 16.
    case 10052: return Field<int32_t>(entry, 20);
    default: return 0;
    }
}

// Keys of valid rows stay strictly inside the 32-bit range, so the marker
// of an invalid row always sorts last.
int64_t Clamp(double v)
{
    // NaN has no order and cannot be converted to an integer, so it becomes 0. The conversion
    // below drops fractions, which is why some columns round first.
    if (std::isnan(v))
        return 0;
    return static_cast<int64_t>(std::clamp(v, static_cast<double>(INT32_MIN) + 1, static_cast<double>(INT32_MAX) - 1));
}

// False for a column the page cannot be sorted by.
bool SortKey(int column, ReportRow& row, int64_t invalid)
{
    const int32_t* P = row.p;
    const int64_t base = row.base;
    // Columns that map straight to a value of the block need no formula. The index must stay below
    // 28, the length of p.
    int d = GetQuoteFieldIndex(column);
    if (d >= 0) {
        row.key = P[d];
        return true;
    }
    // P[5] carries the bits of a float in an integer slot, so they are copied over and not
    // converted.
    auto floatAt = [](int32_t bits) {
        float f;
        std::memcpy(&f, &bits, 4);
        return static_cast<double>(f);
    };
    // The first term is widened to 64 bits, so the whole sum is, and five large values cannot
    // overflow.
    int64_t bids = int64_t{P[7]} + P[9] + P[11] + P[13] + P[15];
    int64_t asks = int64_t{P[17]} + P[19] + P[21] + P[23] + P[25];
    const StockCode& code = row.code;
    switch (column) {
    case 10050:
        row.key = P[3] != 0 && base != 0 ? Clamp((P[3] - base) * 10000.0) : invalid;
        return true;
    case 10057:
        // The change in hundredths of a percent: P[3] of 1100 against a base of 1000 gives 100 *
        // 10000 / 1000 = 1000, which is 10 percent.
        row.key = P[3] != 0 && base != 0 ? Clamp((P[3] - base) * 10000.0 / base) : invalid;
        return true;
    case 10070:
        // The spread between P[1] and P[2] on the same scale: 1050 and 1000 over a base of 1000
        // give 500.
        row.key = base > 0 && P[3] > 0 ? Clamp((int64_t{P[1]} - P[2]) * 10000.0 / base) : invalid;
        return true;
    case 10060: {
        // One minute index, that of market 0x1100, serves every row, and index 0 counts as 1 so
        // that x does not vanish. With base 2400 and minute 120, x is 12, and a P[4] of 600 gives
        // the key 50.
        int m = GetCurrentMinuteIndex(0x1100);
        double x = static_cast<double>(base) * (m == 0 ? 1 : m) / 24000.0;
        row.key = x != 0 && P[3] > 0 ? Clamp(std::round(static_cast<uint32_t>(P[4]) / x)) : invalid;
        return true;
    }
    case 10071:
        // The balance of the two sums from -10000 to 10000 when no value is negative: bids of 300
        // and asks of 100 give 200 / 400 * 10000 = 5000. Testing the total first avoids a division
        // by zero.
        row.key = bids + asks > 0 && P[3] > 0
                      ? Clamp(std::round(static_cast<double>(bids - asks) / static_cast<double>(bids + asks) * 10000))
                      : invalid;
        return true;
    case 10072:
        row.key = P[3] > 0 ? Clamp(static_cast<double>(bids - asks)) : invalid;
        return true;
    case 10069:
        row.key = P[4] != 0 ? Clamp(floatAt(P[5]) * 10000.0 / P[4]) : invalid;
        return true;
    case 10122: {
        double s = GetCirculatingShares(FindFinanceRecord(&code), &code).m_dValue;
        // The no-value marker has to be ruled out before s is used as a number. Above 10000 the
        // share count is scaled down first: s of 50000 and P[4] of 100 give 100 / 5 = 20.
        if (s == FINANCE_NO_VALUE || s <= 0 || P[3] <= 0)
            row.key = invalid;
        else
            row.key = Clamp(s > 10000 ? P[4] / (s * 0.0001) : P[4] / s);
        return true;
    }
    case 10124: {
        double eps = GetFinanceField(FindFinanceRecord(&code), FINANCE_COL_EARNINGS_PER_SHARE).m_dValue;
        // Negative earnings are valid and give a negative key; only zero and the no-value marker
        // make the row invalid.
        row.key = P[3] > 0 && eps != 0 && eps != FINANCE_NO_VALUE ? Clamp(P[3] / eps) : invalid;
        return true;
    }
    // BaseValue gives 0 for 10155 and 10175, so under those columns all rows tie.
    case 10052: case 10175: case 10059: case 10155: case 10123:
        row.key = base;
        return true;
    case 10065: case 10066:
        // The column is accepted but does not order the rows. std::sort promises no order among
        // equal keys, so the selection order is not guaranteed either.
        row.key = 0;
        return true;
    default:
        return false;
    }
}

void AnswerSortedPage(CQKDisk& disk, const uint8_t* request, int length)
{
    if (length < 32 || !CQKDisk::IsValidRequest(request, 24, 0x0203))
        return;
    const int first = Field<int16_t>(request, 22);
    const int count = Field<int16_t>(request, 24);
    const bool descending = request[26] != 0;
    const int column = Field<uint16_t>(request, 28);
    if (first < 0 || count <= 0)
        return;
    std::vector<Selected> stocks = SelectStocks(request, length, Field<uint16_t>(request, 20), 32, 36, 40);
    const int u = static_cast<int>(stocks.size());
    // The page is cut at the end of the list: first 20 and count 10 over 25 stocks give end 25 and
    // 5 items. A first position past the end gives no answer.
    const int end = std::min(first + count, u);
    const int n = end - first;
    if (n <= 0)
        return;

    // The marker is the extreme that sorts last in the chosen direction, so invalid rows end up
    // behind the valid ones either way.
    const int64_t invalid = descending ? INT32_MIN : INT32_MAX;
    std::vector<ReportRow> rows(stocks.size());
    for (size_t i = 0; i < stocks.size(); ++i) {
        ReportRow& row = rows[i];
        row.code = stocks[i].code;
        row.base = BaseValue(column, row.code, stocks[i].entry);
        std::memcpy(row.p, stocks[i].entry + kEntryMarketBlock, kMarketCopy);
        // Acceptance depends on the column alone, so an unsupported one already stops at the first
        // row.
        if (!SortKey(column, row, invalid))
            return;  // a column the page cannot be sorted by
    }
    // Indices are sorted and the rows stay put, so rows[0] is still the first stock selected when
    // the header is written.
    std::vector<int> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return descending ? rows[a].key > rows[b].key : rows[a].key < rows[b].key;
    });
    // As invalid rows sort last, positions from this count onwards in the order are exactly the
    // invalid ones.
    const int valid = static_cast<int>(std::count_if(rows.begin(), rows.end(), [&](const ReportRow& r) { return r.key != invalid; }));

    PacketBuffer buffer;
    if (!buffer.Alloc(n * kItemSize + kItemSize + 20))
        return;
    CQKDisk::CopyAnswerHeader(buffer.Data(), request);
    // Replaces the stock that the header copy took from the request with the first one selected,
    // which need not be the first on the page.
    buffer.Put<StockCode>(8, rows[0].code);
    buffer.Put<int16_t>(16, static_cast<int16_t>(n));
    int at = 20;
    for (int position = first; position < end; ++position) {
        const ReportRow& row = rows[order[position]];
        // A row without a valid key is sent with its code only.
        if (position >= valid) {
            at = PutQuoteItem(buffer, at, row.code, nullptr, nullptr);
            continue;
        }
        uint8_t entry[INTRADAY_ENTRY_SIZE];
        // Only the common part is read again from the file. The market block is the copy the sort
        // used, so the values shown agree with the order of the page.
        bool read = ReadStockEntry(row.code, entry);
        at = PutQuoteItem(buffer, at, row.code, read ? entry + kEntryCommon : nullptr,
                          reinterpret_cast<const uint8_t*>(row.p));
    }
    disk.PostAnswer(buffer.Data(), buffer.Size());
}

// --- 0x0205: a stored ".GEN" file -----------------------------------------------

void LogGenFailure(const char* format, const CString& path, int line)
{
    // The format must hold exactly one %s, which receives the path.
    CString text;
    text.Format(format, ShownPath(path).GetString());
    WriteErrorLog(MODULE_DISK, "QKDisk", line, text);
}

void AnswerGenFile(CQKDisk& disk, const uint8_t* request, int length)
{
    if (length < 28 || Field<int16_t>(request, 22) <= 0 || Field<int16_t>(request, 24) == 0)
        return;
    CString path = GetMassDataPath(Field<uint16_t>(request, 20), 0x0205);
    if (path.IsEmpty())
        return;
    CString number;
    // The number at 26 is appended in decimal to the path for the key at 20, so 7 ends the path in
    // "7".
    number.Format("%d", static_cast<int>(Field<int16_t>(request, 26)));
    path += number;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone)) {
        LogGenFailure("打开81文件:%s失败", path, __LINE__);
        return;
    }
    try {
        uint64_t size = file.GetLength();
        if (size == 0) {
            LogGenFailure("81文件长度<=于0:%s失败", path, __LINE__);
            return;
        }
        // A valid length is 8 bytes plus whole 16-byte records, such as 8, 24 or 40. Testing for
        // less than 8 first keeps the unsigned subtraction from wrapping round.
        if (size < 8 || (size - 8) % 16 != 0 || size > kMaxGenFile) {
            LogGenFailure("81文件长度不合法:%s失败", path, __LINE__);
            return;
        }
        PacketBuffer buffer;
        if (!buffer.Alloc(static_cast<int>(size)) ||
            file.Read(buffer.Data(), static_cast<UINT>(size)) != static_cast<UINT>(size)) {
            LogGenFailure("读入81文件:%s失败", path, __LINE__);
            return;
        }
        // The owner handles the answer inside PostAnswer, so the file is closed first and not held
        // open meanwhile.
        file.Close();
        // The start of the stored bytes gives way to the header of this request, so the answer
        // carries its serial and owner key. A file too short for a header goes out as zeros of the
        // same length.
        if (size >= sizeof(AnswerHeader))
            CQKDisk::CopyAnswerHeader(buffer.Data(), request);
        else
            std::memset(buffer.Data(), 0, static_cast<size_t>(size));
        disk.PostAnswer(buffer.Data(), buffer.Size());
    } catch (const CException&) {
        file.Abort();
        LogGenFailure("读入81文件:%s失败", path, __LINE__);
    }
}

}  // namespace

void BuildQuoteAnswer(CQKDisk& disk, const uint8_t* request, int length, int mode)
{
    // 20 bytes cover the count at 16 that AnswerCodeList reads without a length check of its own.
    // The builders that read further check for more themselves.
    if (!request || length < 20)
        return;
    switch (Field<uint16_t>(request, 0)) {
    case 0x0101: AnswerIndexPair(disk); break;
    case 0x0201: AnswerCodeList(disk, request, length); break;
    case 0x0202: AnswerMaskedFields(disk, request, length); break;
    case 0x0203: AnswerSortedPage(disk, request, length); break;
    case 0x0205: AnswerGenFile(disk, request, length); break;
    default: break;
    }
}

StockSnapshot* GetStockSnapshot(const StockCode* code)
{
    // Every call clears and refills the same snapshot, even one that then returns null. A caller
    // that needs the values longer must copy them before the next call.
    static StockSnapshot snapshot;
    std::memset(&snapshot, 0, sizeof(snapshot));
    if (!code)
        return nullptr;
    if (FinanceRecord* record = FindFinanceRecord(code)) {
        // Turns the no-value marker into 0, so a reader of the snapshot never meets it. A stock
        // without a finance record shows the same zeros.
        auto usable = [](double v) { return v == FINANCE_NO_VALUE ? 0.0 : v; };
        snapshot.m_dEarningsPerShare = usable(GetFinanceField(record, FINANCE_COL_EARNINGS_PER_SHARE).m_dValue);
        snapshot.m_dCirculatingShares = usable(GetCirculatingShares(record, code).m_dValue);
    }
    snapshot.m_nMinutesPerDay = GetMinutesPerDay(code->m_wMarket);
    uint8_t entry[INTRADAY_ENTRY_SIZE];
    // The intraday entry is the one part a snapshot cannot do without; missing finance or stock
    // data only leaves zeros.
    if (!ReadStockEntry(*code, entry))
        return nullptr;
    if (CStockInfo* stock = FindStockByCode(code, TRUE)) {
        // Fixed offsets: code at 4, name at 12, pinyin at 28, then two 4-byte values at 44 and 48.
        // Name and pinyin have 16 bytes each before the next field begins, so a longer one would
        // run into it. The first 4 bytes stay zero.
        uint8_t* record = snapshot.m_stockRecord;
        std::memcpy(record + 4, &stock->m_code, sizeof(StockCode));
        std::memcpy(record + 12, stock->m_szName, sizeof(stock->m_szName));
        std::memcpy(record + 28, stock->m_szPinyin, sizeof(stock->m_szPinyin));
        std::memcpy(record + 44, &stock->m_nRefPrice, 4);
        std::memcpy(record + 48, &stock->m_nAvgVolume5, 4);
    }
    std::memcpy(snapshot.m_common, entry + kEntryCommon, sizeof(snapshot.m_common));
    std::memcpy(snapshot.m_market, entry + kEntryMarketBlock, sizeof(snapshot.m_market));
    return &snapshot;
}

CCodeSlotTable* GetDiskCodeTable()
{
    // Created on the first call and shared by all callers, who must not delete it.
    static CCodeSlotTable table;
    return &table;
}

FinanceRecord* FindFinanceRecordEx(const StockCode* code, int) { return FindFinanceRecord(code); }

int GetExRightsListEx(const StockCode* code, CPtrArray* out) { return GetExRightsList(code, out); }
