#pragma once
// What the news and quote ticker shows, without its window: the lines
// (news from "dynnews.ini", quote lines of a block's stocks, the newest
// real-time announcements), the pending announcement records and their
// favourites file, the strip's scroll arithmetic and hit test, the values of
// the quote columns and the ticker's quote request.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/StockCode.h"
#include "info/InfoRecordFile.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/Geometry.h"

class CStockInfo;
struct CommEvent;

// Images of the shared item image list (bitmap 28601).
inline constexpr int DYNNEWS_IMAGE_QUOTE = 0;
inline constexpr int DYNNEWS_IMAGE_NEWS = 2;
inline constexpr int DYNNEWS_IMAGE_ANNOUNCEMENT = 18;
// Kind of an announcement line.
inline constexpr int DYNNEWS_KIND_ANNOUNCEMENT = 2048;
// The newest announcements kept.
inline constexpr int DYNNEWS_NEWEST_ANNOUNCEMENTS = 20;
// The name column: the line's own text, first cell.
inline constexpr int DYNNEWS_COLUMN_NAME = 10047;

struct DynNewsItem {
    CRect rect;              // in strip coordinates
    int image = -1;
    UINT extraFlags = 0;     // added to the text-drawing flags
    CString text;
    CString link;
    const CStockInfo* stock = nullptr;   // quote lines
    const InfoRecord* record = nullptr;  // announcements (a pending record)
    int kind = -1;
    // Column id -> text; quote lines have one per selected column.
    std::map<int, CString> values;

    bool HasValues() const { return !values.empty(); }
};
using DynNewsItems = std::vector<std::unique_ptr<DynNewsItem>>;
using PendingAnnouncements = std::vector<std::unique_ptr<InfoRecord>>;

// A line per section of the file with at least two values: text = value 1,
// a blank, value 2; link = value 3 when there is one.
void AppendNewsItems(const char* iniPath, DynNewsItems& items);
// A line per stock: its name, " -" for every column.
void AppendQuoteItems(const CPtrArray& stocks, const std::vector<int>& columns, DynNewsItems& items);
// A line per pending record: its title and server path.
void AppendAnnouncementItems(const PendingAnnouncements& pending, DynNewsItems& items);

// "<favourites folder of 实时解盘>\当前实时公告.fav".
CString DynNewsAnnouncementsPath();
// Drops the pending records, then takes copies of the file's last n records
// that have a title; the pending count.
int LoadPendingAnnouncements(const char* path, int n, PendingAnnouncements& pending);
// Rewrites the file with exactly the pending records (save), then empties them.
void FlushPendingAnnouncements(const char* path, PendingAnnouncements& pending, bool save);
// A complete 0x0502 title list (0x0502 also in the u32 at offset 4) of the
// announcements' view kind: the 20 newest titled records are appended to the
// file and become the pending records. FALSE (nothing changed) for any other
// answer.
BOOL TakeAnnouncementList(const CommEvent* answer, const char* path, PendingAnnouncements& pending);

// One timer step: forward past the total wraps to 1, backward below 1 to
// the total. A total of 0 keeps 0.
int AdvanceTickerOffset(int offset, int step, int total, int direction);
// The offset while dragging: (anchor - coordinate) modulo the total.
int DragTickerOffset(int anchor, int coordinate, int total);

// Where the strip stands in the window.
struct TickerView {
    int offset = 0;
    int total = 0;
    CRect client;         // as laid out
    bool multiLine = false;
    bool floating = false;
    int gap = 5;
};
// The item under a client point, -1 for none (the strip wraps to its start
// after its end, so a point may fall on the wrapped beginning).
int TickerHitTest(const DynNewsItems& items, const TickerView& view, CPoint point);

// The part of the strip a window shows: from strip position `from`, `length`
// pixels, drawn at window position `to` (along the scrolling axis).
struct StripPiece {
    int from = 0;
    int length = 0;
    int to = 0;
};
// One piece, or two when the strip's end comes before the window's: its
// beginning drawn again right after the end.
std::vector<StripPiece> VisibleStripPieces(int offset, int total, int extent);

// The inputs of a quote line's values.
struct QuoteInputs {
    const uint8_t* record = nullptr;  // 304 bytes: 192 common + the market part
    int32_t prevClose = 0;
    int32_t volumeBase = 0;
    int32_t priceUnit = 1000;
    int16_t decimals = 2;
    int minutesPerDay = 240;
    int currentMinute = 0;
};
// The text of one column for a quote record (the first character its mark:
// '+', '-' or ' '); the name column and unknown ids give an empty text.
CString DynNewsColumnValue(int columnId, const QuoteInputs& in);

// Walks the records of a quote answer (0x0A03 or 0x0201): the count at
// offset 16, records from offset 20, each 192 bytes followed by the part of
// its market; a market without a known part, or the packet's end, ends the
// walk. Each record (at most 304 bytes of it) is handed over in a zeroed
// buffer. The number of records visited.
int ForEachTickerQuote(const uint8_t* packet, int length,
                       const std::function<void(const StockCode& code, const uint8_t* record)>& visit);

// The ticker's quote request (type 0x0A03): serial byte, owner key, count,
// one code per stock from offset 20; 28 + 8 x count bytes, or empty without
// stocks.
std::vector<uint8_t> BuildTickerQuoteRequest(const std::vector<StockCode>& codes, uint8_t serial, uint32_t owner);
