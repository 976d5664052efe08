/*
 * Supplies the data and the arithmetic behind a scrolling ticker of news, quotes and
 * announcements. The Append functions turn ini sections, stocks and held records into items, which
 * borrow their stock and record pointers. Announcements arrive in a list answer, are held in
 * memory by the pending list and are kept in a file of raw records. For quotes, one function
 * builds the request, another walks the reply and hands out padded records, and DynNewsColumnValue
 * formats single fields from such a record. The offset functions scroll, drag, hit-test and cut up
 * a strip that wraps round at its end.
 */
#include "info/views/DynNewsItem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "comm/Packet.h"
#include "core/IniAccess.h"
#include "core/RunLog.h"
#include "core/RecordHelpers.h"
#include "core/SortTable.h"
#include "core/StockInfo.h"
#include "grid/columns/CellValues.h"
#include "info/InfoPaths.h"
#include "info/InfoRequests.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/FileSystem.h"
#include "platform/base/ShownPath.h"
#include "platform/base/TextEncoding.h"

namespace {

constexpr uint16_t kListAnswer = 0x0502;
constexpr int kAnnouncementViewKind = 96;

// Copies the bytes because a field need not be aligned within the packet. There is no length
// check, so the record must reach at least offset + 4.
int32_t ReadInt(const uint8_t* record, int offset)
{
    int32_t value = 0;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

CString FixedGbk(const char* field, size_t size)
{
    // A field that fills its whole size has no terminator, so the length is limited to the field.
    return CString(GbkToUtf8(std::string_view(field, strnlen(field, size))).c_str());
}

// Volumes are shown in hands, without a rise or fall colour.
CString Hands(int32_t volume, int32_t hand)
{
    // Whole hands only: 12345 at 100 to the hand shows 123. The hand size must not be 0;
    // DynNewsColumnValue puts in 100 before calling.
    return FormatNumberText(volume / hand, 0, 1, 0, kNoRiseMark | kNoFallMark);
}

}  // namespace

void AppendNewsItems(const char* iniPath, DynNewsItems& items)
{
    CStringArray sections;
    if (!ReadIniSectionKeys(nullptr, sections, iniPath))
        return;
    for (int i = 0; i < sections.GetSize(); ++i) {
        CStringArray values;
        ReadIniSectionEntries(sections[i].GetString(), values, iniPath);
        // Entries are taken by position, not by key name: the first two make the text and an
        // optional third the link. A section with fewer than two gives no item.
        if (values.GetSize() < 2)
            continue;
        auto item = std::make_unique<DynNewsItem>();
        item->text = values[0] + " " + values[1];
        item->image = DYNNEWS_IMAGE_NEWS;
        if (values.GetSize() >= 3)
            item->link = values[2];
        items.push_back(std::move(item));
    }
}

void AppendQuoteItems(const CPtrArray& stocks, const std::vector<int>& columns, DynNewsItems& items)
{
    for (int i = 0; i < stocks.GetSize(); ++i) {
        const auto* stock = static_cast<const CStockInfo*>(stocks[i]);
        if (!stock)
            continue;
        auto item = std::make_unique<DynNewsItem>();
        item->text = stock->GetName();
        item->image = DYNNEWS_IMAGE_QUOTE;
        item->stock = stock;
        for (int id : columns)
            item->values[id] = " -";
        items.push_back(std::move(item));
    }
}

void AppendAnnouncementItems(const PendingAnnouncements& pending, DynNewsItems& items)
{
    for (const auto& record : pending) {
        auto item = std::make_unique<DynNewsItem>();
        item->image = DYNNEWS_IMAGE_ANNOUNCEMENT;
        item->kind = DYNNEWS_KIND_ANNOUNCEMENT;
        item->text = FixedGbk(record->title.title, sizeof record->title.title);
        item->link = FixedGbk(record->title.filePath, sizeof record->title.filePath);
        // The item only borrows the record. Loading, flushing or taking a new list destroys the
        // records in pending, so items built from them must be dropped or rebuilt then.
        item->record = record.get();
        items.push_back(std::move(item));
    }
}

CString DynNewsAnnouncementsPath() { return GetFavoritesFolder("实时解盘") + "\\" + "当前实时公告" + ".fav"; }

int LoadPendingAnnouncements(const char* path, int n, PendingAnnouncements& pending)
{
    pending.clear();
    const std::vector<InfoRecord> records = LoadInfoRecordFile(path);
    // Keeps the end of the file, where TakeAnnouncementList appends: with 50 records and n = 20,
    // reading starts at 30. Records without a title are skipped after this cut, so fewer than n
    // may come back.
    const size_t first = records.size() > static_cast<size_t>(n) ? records.size() - static_cast<size_t>(n) : 0;
    for (size_t i = first; i < records.size(); ++i) {
        if (records[i].title.title[0] != '\0')
            pending.push_back(std::make_unique<InfoRecord>(records[i]));
    }
    return static_cast<int>(pending.size());
}

void FlushPendingAnnouncements(const char* path, PendingAnnouncements& pending, bool save)
{
    // The list is replaced whole, so a full disk keeps the last one rather
    // than leaving it cut short; with nothing held and no list yet there is
    // nothing to keep.
    if (save && path && *path && (!pending.empty() || PathFileExistsA(path))) {
        // The file is the records' memory image, one after another with no header, the same form
        // TakeAnnouncementList appends. Changing the layout of InfoRecord changes the file format.
        std::vector<char> bytes;
        bytes.reserve(pending.size() * sizeof(InfoRecord));
        for (const auto& record : pending) {
            const auto* raw = reinterpret_cast<const char*>(record.get());
            bytes.insert(bytes.end(), raw, raw + sizeof(InfoRecord));
        }
        if (!ReplaceFileContent(path, bytes.data(), bytes.size()))
            WriteRunLog(CString("无法保存实时公告: ") + ShownPath(path));
    }
    pending.clear();
}

// Replaces pending with the newest titled announcements of the answer and appends them to the
// file. A FALSE return leaves pending as it was; a valid answer without titles returns TRUE and
// empties it.
BOOL TakeAnnouncementList(const CommEvent* answer, const char* path, PendingAnnouncements& pending)
{
    if (!answer || !answer->m_pData || answer->m_nTotal < kInfoAnswerData)
        return FALSE;
    const uint8_t* packet = answer->m_pData;
    uint16_t type = 0;
    uint32_t echoed = 0;
    std::memcpy(&type, packet, sizeof type);
    std::memcpy(&echoed, packet + 4, sizeof echoed);
    // The type stands at offset 0 as two bytes and is repeated at offset 4 as four; an answer that
    // lacks either is refused.
    if (type != kListAnswer || echoed != kListAnswer)
        return FALSE;
    std::vector<std::unique_ptr<InfoTitleRecord>> titles;
    if (!ParseInfoListAnswer(kAnnouncementViewKind, answer, &titles, nullptr, false))
        return FALSE;

    // Newest first: date x 1,000,000 + second key.
#pragma pack(push, 1)
    struct SortRow {
        // Date 20240305 with second key 93005 gives 20240305093005, which a double holds exactly,
        // so no two different times fall together.
        double key;
        int32_t index;
    };
#pragma pack(pop)
    std::vector<SortRow> rows;
    for (size_t i = 0; i < titles.size(); ++i)
        rows.push_back({static_cast<double>(titles[i]->date) * 1000000.0 + titles[i]->secondKey, static_cast<int32_t>(i)});
    // m_nLast is the index of the last row, not a count, so an empty table would give -1 and is
    // not sorted at all.
    if (!rows.empty()) {
        SortTable table;
        table.m_pData = rows.data();
        table.m_nRecordSize = sizeof(SortRow);
        table.m_nKeyOffset = 0;
        table.m_nKeyType = KEY_F64;
        table.m_nFirst = 0;
        table.m_nLast = static_cast<int32_t>(rows.size()) - 1;
        QuickSortTableDesc(&table);
    }

    // Stock and tree line stand once in the answer's header and are copied into each record taken
    // from it.
    StockCode stock{};
    std::memcpy(&stock, packet + 8, sizeof stock);
    char treeLine[256];
    std::memcpy(treeLine, packet + 32, sizeof treeLine);

    CFile file;
    // modeNoTruncate keeps the records already in the file, and the seek puts the new ones behind
    // them. If the file cannot be opened, the announcements are still taken into memory.
    const bool open = path && *path &&
                      file.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
    if (open)
        file.SeekToEnd();
    PendingAnnouncements taken;
    // The limit counts records taken, not rows looked at, so blank titles do not use up places.
    for (size_t i = 0; i < rows.size() && static_cast<int>(taken.size()) < DYNNEWS_NEWEST_ANNOUNCEMENTS; ++i) {
        const InfoTitleRecord& title = *titles[static_cast<size_t>(rows[i].index)];
        if (title.title[0] == '\0')
            continue;
        auto record = std::make_unique<InfoRecord>();
        record->title = title;
        record->stock = stock;
        std::memcpy(record->treeLine, treeLine, sizeof record->treeLine);
        if (open)
            file.Write(record.get(), sizeof(InfoRecord));
        taken.push_back(std::move(record));
    }
    if (open)
        file.Close();
    pending = std::move(taken);
    return TRUE;
}

// Keeps the offset between 1 and total. With total 100 and step 5, 98 moves past the end and
// restarts at 1, while 3 in direction 3 falls below 1 and jumps to 100.
int AdvanceTickerOffset(int offset, int step, int total, int direction)
{
    if (total <= 0)
        return 0;
    if (direction == 3) {
        offset -= step;
        return offset < 1 ? total : offset;
    }
    offset += step;
    return offset > total ? 1 : offset;
}

int DragTickerOffset(int anchor, int coordinate, int total)
{
    if (total <= 0)
        return 0;
    // The remainder takes the sign of the dividend, so a negative one is lifted by total. Anchor
    // 30 and coordinate 50 with total 100 give -20 and then 80.
    const int offset = (anchor - coordinate) % total;
    return offset < 0 ? offset + total : offset;
}

int TickerHitTest(const DynNewsItems& items, const TickerView& view, CPoint point)
{
    // Takes the gap after an item out of its rectangle, so a click between two items hits neither.
    auto narrowed = [&](const DynNewsItem& item) {
        CRect r = item.rect;
        if (view.multiLine)
            r.bottom -= view.gap;
        else
            r.right -= view.gap;
        return r;
    };
    // Item rectangles are in strip coordinates, so the offset is added to the point. The second
    // candidate is the same point one strip length back, for the part drawn again after the end:
    // total 300, offset 250 and y 80 give 330 and 30.
    std::vector<CPoint> candidates;
    if (view.multiLine) {
        const int y = point.y + view.offset;
        int second = y > view.total - view.offset ? y - view.total : y;
        if (view.floating)
            second += 20;
        candidates = {CPoint(point.x, y), CPoint(point.x, second)};
    } else if (view.total > view.client.Width()) {
        const int x = point.x + view.offset;
        candidates = {CPoint(x, point.y)};
        if (x > view.total - view.offset)
            candidates.emplace_back(x - view.total, point.y);
    } else {
        // A strip that fits the client width is tested without the offset.
        candidates = {point};
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const CRect r = narrowed(*items[i]);
        for (const CPoint& p : candidates) {
            if (r.PtInRect(p))
                return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<StripPiece> VisibleStripPieces(int offset, int total, int extent)
{
    std::vector<StripPiece> pieces;
    if (total <= 0 || extent <= 0)
        return pieces;
    // Each piece is a start in the strip, a length and a place on screen. Offset 80, total 100 and
    // extent 50 give {80, 20, 0} and {0, 30, 20}. At offset = total, which AdvanceTickerOffset
    // allows, the first piece is empty and the second starts at 0.
    const int rest = total - offset;
    pieces.push_back({offset, std::min(rest, extent), 0});
    if (rest < extent)
        pieces.push_back({0, extent - rest, rest});
    return pieces;
}

// Reads fixed offsets up to byte 299, so the record must be at least 300 bytes long.
// ForEachTickerQuote hands out 304 with the tail zeroed, and a missing hand size then reads as 0
// and becomes 100.
CString DynNewsColumnValue(int columnId, const QuoteInputs& in)
{
    if (!in.record)
        return {};
    const uint8_t* r = in.record;
    const int32_t unit = in.priceUnit > 0 ? in.priceUnit : 1;
    const int16_t decimals = in.decimals;
    const int32_t prev = in.prevClose;
    int32_t hand = ReadInt(r, 296);
    if (hand == 0)
        hand = 100;
    const int32_t last = ReadInt(r, 204);
    const int32_t volume = ReadInt(r, 208);
    float amount = 0;
    std::memcpy(&amount, r + 212, sizeof amount);
    auto price = [&](int32_t value) { return FormatNumberText(value, prev, unit, decimals); };

    switch (columnId) {
    case 10048: return price(ReadInt(r, 192));
    case 10049: return price(last);
    // Without a last price the change is shown as 0, not as a fall by the whole previous close.
    case 10050: return FormatNumberText(last ? last - prev : 0, 0, unit, decimals);
    case 10051: return Hands(volume, hand);
    case 10052: return Hands(ReadInt(r, 12), hand);
    case 10053: return price(ReadInt(r, 196));
    case 10054: return price(ReadInt(r, 200));
    case 10055:
    case 10061: return price(ReadInt(r, 216));
    case 10056:
    case 10063: return price(ReadInt(r, 256));
    case 10057: {
        if (!last || !prev)
            return FormatDoubleText(0, 0, 1, 2, kPercentSign);
        return FormatDoubleText((last - prev) * 100.0 / prev, 0, 1, 2, kPercentSign);
    }
    // Compared with itself, so the previous close counts as neither risen nor fallen.
    case 10059: return FormatNumberText(prev, prev, unit, decimals);
    case 10060: {
        if (in.volumeBase == 0)
            return {};
        // The + 1 keeps the divisor from being 0 at minute 0. The product is formed in double, as
        // it could overflow 32 bits.
        const double ratio = static_cast<double>(volume) * in.minutesPerDay * 100.0 /
                             ((in.currentMinute + 1) * static_cast<double>(in.volumeBase));
        return FormatDoubleText(ratio, 0, 1, 2, kNoRiseMark);
    }
    case 10062: return Hands(ReadInt(r, 220), hand);
    case 10064: return Hands(ReadInt(r, 260), hand);
    case 10065: return Hands(ReadInt(r, 20), hand);
    case 10066: return Hands(ReadInt(r, 16), hand);
    case 10067: return FormatDoubleText(amount * 100.0 / 10000.0, 0, 1, 2, kNoRiseMark | kNoFallMark);
    case 10069: return price(volume ? static_cast<int32_t>(amount * unit / volume) : 0);
    // The span between the two prices in percent of the previous close: 1080 and 1030 against 1000
    // give 5.00.
    case 10070: {
        const int32_t range = ReadInt(r, 196) - ReadInt(r, 200);
        return FormatDoubleText(prev ? range * 100.0 / prev : 0.0, 0, 1, 2, kNoRiseMark | kPercentSign);
    }
    case 10071:
    case 10072: {
        // Sums five levels on each side in 64 bits, since ten 32-bit volumes could overflow. Bids
        // of 6000 and asks of 4000 differ by 2000, which is 20 hands for 10072 and 2000 / 10000 =
        // 20.00 percent for 10071.
        int64_t bids = 0;
        int64_t asks = 0;
        for (int i = 0; i < 5; ++i) {
            bids += ReadInt(r, 220 + 8 * i);
            asks += ReadInt(r, 260 + 8 * i);
        }
        const int64_t difference = bids - asks;
        if (columnId == 10072)
            return FormatNumberText(static_cast<int32_t>(difference / hand), 0, 1, 0);
        if (bids + asks == 0 || difference == 0)
            return FormatDoubleText(0, 0, 1, 2);
        return FormatDoubleText(static_cast<double>(difference) * 10000.0 / static_cast<double>(bids + asks) / 100.0,
                                0, 1, 2);
    }
    default: return {};
    }
}

// Calls visit for each complete record and returns how many there were. Records vary in length and
// have no index, so the first one that is cut short or of unknown length ends the walk: the start
// of the next cannot be found.
int ForEachTickerQuote(const uint8_t* packet, int length,
                       const std::function<void(const StockCode& code, const uint8_t* record)>& visit)
{
    constexpr int kCommon = 192;
    constexpr int kKept = 192 + 112;
    if (!packet || length < 20)
        return 0;
    int16_t count = 0;
    std::memcpy(&count, packet + 16, sizeof count);
    int visited = 0;
    int at = 20;
    for (int n = 0; n < count; ++n) {
        if (at + static_cast<int>(sizeof(StockCode)) > length)
            break;
        StockCode code{};
        std::memcpy(&code, packet + at, sizeof code);
        // The market part's place from a record's start is its length.
        uint8_t probe[kKept] = {};
        const auto* part = static_cast<const uint8_t*>(QuoteRecordMarketPart(&code, probe));
        const std::ptrdiff_t marketLength = part ? part - probe : 0;
        if (marketLength <= 0 || marketLength > kKept - kCommon)
            break;
        const int recordLength = kCommon + static_cast<int>(marketLength);
        if (at + recordLength > length)
            break;
        // Zero padding lets the visitor read the full 304 bytes of a shorter record. The buffer
        // belongs to this round of the loop, so the visitor must copy what it wants to keep.
        uint8_t work[kKept] = {};
        std::memcpy(work, packet + at, static_cast<size_t>(recordLength));
        at += recordLength;
        ++visited;
        if (visit)
            visit(code, work);
    }
    return visited;
}

std::vector<uint8_t> BuildTickerQuoteRequest(const std::vector<StockCode>& codes, uint8_t serial, uint32_t owner)
{
    if (codes.empty())
        return {};
    // The codes start at byte 20 in steps of 8, and the last 8 bytes stay zero: two codes fill
    // bytes 20 to 35 of a 44-byte packet.
    std::vector<uint8_t> packet(28 + 8 * codes.size(), 0);
    const uint16_t type = 0x0A03;
    std::memcpy(packet.data(), &type, sizeof type);
    packet[2] = serial;
    std::memcpy(packet.data() + 4, &owner, sizeof owner);
    // The count field has 16 bits, so one request can carry at most 65535 codes.
    const auto count = static_cast<uint16_t>(codes.size());
    std::memcpy(packet.data() + 16, &count, sizeof count);
    for (size_t i = 0; i < codes.size(); ++i)
        std::memcpy(packet.data() + 20 + 8 * i, &codes[i], sizeof(StockCode));
    return packet;
}
