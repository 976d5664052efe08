/*
 * Turns trade and quote packets into table rows: trades for a security, related stocks with price
 * and change for an index. OnUpdate sorts the packets by type and passes single records to
 * AddTrade or AddRelatedStock, which find or append a row and write its cells. Trade records carry
 * running totals, so AddTrade shows differences against the m_nLast fields and then makes the
 * record the next baseline. Trades must therefore come in time order, and a rebuilt list needs its
 * baseline set before the first one. SetMode has to have laid out the columns before cells are
 * written.
 */
#include "draw/tables/DrawRTickTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/QuoteUtilities.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/NumberFormat.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/base/RequestGrouping.h"
#include "draw/tables/CellFormat.h"
#include "draw/tables/TableShared.h"
#include "platform/base/Time.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinUser.h"

namespace {

// The finder lives inside the function, so it exists whenever another file's static initialisation
// installs one. An empty finder tests false, which sends MakeRequest to StocksOfIndexMarket.
RelatedStockFinder& Finder()
{
    static RelatedStockFinder finder;
    return finder;
}

// Without a finder of the page frame: the stocks of the index's own
// sub-market, which is what the frames' stock lookup answers for an index.
std::vector<const CStockInfo*> StocksOfIndexMarket(const CStockInfo& index)
{
    std::vector<const CStockInfo*> stocks;
    const uint16_t type = index.m_code.m_wMarket;
    const CMarketData* market = GetMarketInfoByType(type);
    if (!market)
        return stocks;
    // The range is cut to the stocks the market holds: start 40 with count 30 in a market of 60
    // gives 40 to 59. An empty or inverted range simply skips the loop.
    const int first = std::max<int>(GetSubMarketStart(type), 0);
    const int end = std::min<int>(GetSubMarketStart(type) + GetSubMarketCount(type), market->GetMarketStockCount());
    for (int i = first; i < end; ++i)
        if (const CStockInfo* stock = market->GetMarketStock(i))
            stocks.push_back(stock);
    return stocks;
}

struct ColumnSpec {
    const char* caption;
    uint8_t flags;
    uint16_t format;
    // 0 means no fixed value colour; SetMode then hands the column a null colour.
    int valueColor;
};

// The modes have 3, 4, 5, 3, 2 and 3 columns, in that order. AddTrade picks its cells by the same
// mode numbers, so a change of columns here needs the matching change there.
const std::vector<ColumnSpec>& ModeColumns(int mode)
{
    static const std::vector<ColumnSpec> kModes[] = {
        {{"  时间", 0x8A, DT_LEFT, 15}, {"最新价", 0x03, DT_RIGHT, 0}, {"    手数", 0x1A, DT_RIGHT, 13}},
        {{"时间", 0x8A, DT_LEFT, 15}, {"最新", 0x03, DT_RIGHT, 0}, {"    手", 0x1A, DT_RIGHT, 13}, {"   笔", 0x8A, DT_RIGHT, 0}},
        {{" 时间", 0x82, DT_LEFT, 15}, {"   最新价", 0x02, DT_RIGHT, 0}, {"   手数", 0x12, DT_RIGHT, 0},
         {"增仓", 0x82, DT_RIGHT, 0}, {"开平仓", 0x83, DT_RIGHT, 0}},
        {{"  时间", 0x83, DT_LEFT, 15}, {"    最新价", 0x0A, DT_RIGHT, 0}, {"    涨跌", 0x1A, DT_RIGHT, 13}},
        {{"  时间", 0x8A, DT_LEFT, 15}, {"最新价", 0x0A, DT_RIGHT, 13}},
        {{"  名称", 0x83, DT_LEFT, 15}, {"最新价", 0x0A, DT_RIGHT, 0}, {"  涨跌", 0x1A, DT_RIGHT, 13}},
    };
    return kModes[std::clamp(mode, 0, 5)];
}

// Keeps the top four bits only, so 0x2310 and 0x2300 both give 0x2000.
uint16_t MarketClass(uint16_t market) { return market & 0xF000; }

// A share's trade record counts the day's trades: the day's first trade
// counts 1, and its cumulative volume is its own.
bool IsDaysFirstTrade(const AnswerBytes& answer, size_t at)
{
    TickRecord t;
    return TickRecord::Read(answer, at, &t) && t.count == 1;
}

// A whole number after a chosen marker; the no-value text for 0.
std::string MarkedCell(char marker, int64_t value)
{
    if (value == 0)
        return GetNoValueText().GetString();
    return std::string(1, marker) + std::to_string(value);
}

// The text cut to a GBK width in bytes (ASCII one, others two), on whole
// characters: the width of the name field it stands for.
std::string CutToWidth(const std::string& utf8, int width)
{
    size_t at = 0;
    int used = 0;
    while (at < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[at]);
        // The lead byte of a UTF-8 sequence tells its length, so the cut can step over whole
        // characters without decoding them.
        size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        int w = c < 0x80 ? 1 : 2;
        // With width 8, four Chinese characters fit exactly; one ASCII letter and four of them
        // stop at width 7, since the last would make 9.
        if (used + w > width)
            break;
        used += w;
        at += length;
    }
    // A broken last sequence can carry the position past the end; substr limits the length to the
    // text, so this needs no check.
    return utf8.substr(0, at);
}

}  // namespace

// Takes effect at the next MakeRequest. Passing an empty function brings back the sub-market
// fallback.
void SetRelatedStockFinder(RelatedStockFinder finder) { Finder() = std::move(finder); }

// Returned by reference so that callers can switch it. OnUpdate reads it for pushed trades and
// trade lists of Hong Kong stocks; rows already shown stay.
bool& HongKongTradesSilenced()
{
    static bool silenced = false;
    return silenced;
}

bool TickRecord::Read(const AnswerBytes& answer, size_t at, TickRecord* out)
{
    // On failure the output record is left unwritten, so callers either test the result or check
    // the whole range beforehand.
    const uint8_t* p = answer.At(at, TICK_RECORD_SIZE);
    if (!p)
        return false;
    TickRecord& t = *out;
    t = TickRecord{};
    // The fields are picked at offsets 0, 2, 3, 4, 8, 12, 16 and 20, so the packet needs no
    // alignment and the struct's memory layout does not matter.
    t.minute = ReadU16(p);
    t.bidEqualsPrice = p[2];
    t.seconds = p[3];
    t.price = ReadI32(p + 4);
    t.volume = ReadU32At(p + 8);
    t.bid = ReadI32(p + 12);
    t.ask = ReadI32(p + 16);
    t.count = ReadU32At(p + 20);
    return true;
}

CDrawRTickTable::CDrawRTickTable(const RECT* rect) : CDrawRTable(rect)
{
    AddStyle(RT_HIGHLIGHT);
    if (!GetPublicData()->TestSystemFlag(0x1))
        RemoveStyle(RT_FRAME_TOP);
    SetName("[个股-右小图明]");
}

void CDrawRTickTable::SetMode(CQKView* view, int mode)
{
    // m_nMode starts at -1, so the first real mode gets past this test and lays out the columns;
    // repeating a mode costs nothing.
    if (mode == m_nMode)
        return;
    m_nMode = mode;
    RTableLayout layout;
    layout.addStyle = 0xFFFF;
    layout.rowsPerGroup = 1;
    layout.groupCount = 1;
    layout.font = GetPublicData()->FontMember(2003);
    layout.view = view;
    for (const ColumnSpec& c : ModeColumns(mode))
        layout.columns.push_back(
            MakeItem(c.caption, c.flags, c.format, TableColor(5), c.valueColor ? TableColor(c.valueColor) : nullptr));
    // Taken from the list just filled, so the count and the columns cannot disagree.
    layout.colCount = static_cast<int>(layout.columns.size());
    layout.rows.push_back(MakeItem("", 0, 0, nullptr, nullptr));
    CalcLayout(layout);
}

void CDrawRTickTable::UpdateCells(const CStockInfo* stocks, int count, CQKView* view)
{
    CDrawRTable::UpdateCells(stocks, count, view);
    // Without a stock the rows, units and baseline stay as they were.
    if (!stocks || count < 1)
        return;
    // A new stock starts an empty list in its own price units.
    m_nRowCount = 0;
    // Unit and decimals are kept because AddTrade needs them for every price; they must be renewed
    // whenever the stock changes.
    m_nPriceUnit = GetStockPriceUnit(&stocks->m_code);
    m_nPriceDecimals = static_cast<uint16_t>(GetPriceDecimals(&stocks->m_code));
    ResetTrades(nullptr);
}

BOOL CDrawRTickTable::SetRect(const RECT* rect, CQKView* view)
{
    BOOL done = CDrawRTable::SetRect(rect, view);
    // Computed after the base class has taken the new size. With 50 rows and 18 visible the first
    // is 32; a list shorter than the page starts at 0.
    m_nFirstRow = std::max(0, m_nRowCount - m_nRowsPerGroup);
    return done;
}

void* CDrawRTickTable::MakeRequest(CStockInfo**, BYTE serial, short* length, int, CPtrArray* extra, CPtrArray*,
                                   CWordArray*)
{
    // Cleared first, so that each early null return also reports a length of 0.
    if (length)
        *length = 0;
    CStockInfo* stock = TableStock();
    if (!stock || !IsDomesticStockType(stock->m_code.m_wMarket))
        return nullptr;
    std::vector<const CStockInfo*> related = Finder() ? Finder()(*stock) : StocksOfIndexMarket(*stock);
    // The request announces exactly the codes it carries, at most 20.
    int n = std::min<int>(static_cast<int>(related.size()), 20);
    if (n < 1)
        return nullptr;
    // A 20-byte header and 8 bytes per code: the full 20 codes make 180 bytes, well within the
    // short that returns the length.
    int size = 20 + 8 * n;
    uint8_t* packet = AllocRequestPacket(size);
    uint16_t type = PKT_QUOTES;
    uint32_t owner = GetOwnerKey();
    int16_t count = static_cast<int16_t>(n);
    WriteRequestHeader(packet, type, serial, owner, stock->m_code, count);
    NoteOwnRequest(serial);
    for (int j = 0; j < n; ++j) {
        std::memcpy(packet + 20 + 8 * j, &related[static_cast<size_t>(j)]->m_code, 8);
        // The array receives the same stocks in the same order as the codes in the packet.
        if (extra)
            extra->Add(const_cast<CStockInfo*>(related[static_cast<size_t>(j)]));
    }
    if (length)
        *length = static_cast<short>(size);
    return packet;
}

// Returns 1 when the list scrolled and 0 when the key had no effect here.
int CDrawRTickTable::OnNavigateKey(UINT vk, UINT, UINT, CQKView* view)
{
    if (m_cellTexts.empty() || m_nRowCount <= 0)
        return 0;
    int row = m_nFirstRow;
    switch (vk) {
    case VK_UP:
        if (row - 1 < 0)
            return 0;
        --row;
        break;
    case VK_DOWN:
        // Down stops once less than a page is left. With 50 rows and 18 visible, first row 32 may
        // still move to 33, and there 17 remaining rows end it.
        if (m_nRowCount - m_nFirstRow < m_nRowsPerGroup * m_nGroupCount || row + 1 >= m_nRowCount)
            return 0;
        ++row;
        break;
    default:
        return 0;
    }
    SetFirstVisible(view, m_nFirstCol, row);
    return 1;
}

void CDrawRTickTable::ResetTrades(const TickRecord* first)
{
    m_nLastVolume = 0;
    m_nLastCount = 0;
    m_nLastPrice = 0;
    // No trade is expected to carry this minute, so the first row prints its full time instead of
    // only seconds.
    m_nLastMinute = 0xFFFF;
    // A zero bid or ask makes AddTrade fall back on the quote inside the trade itself.
    m_nLastBid = first ? first->bid : 0;
    m_nLastAsk = first ? first->ask : 0;
}

// All filters come before a row is taken, so a rejected record leaves no blank line. The baseline
// is moved last, because the cells are computed against the previous trade.
void CDrawRTickTable::AddTrade(TickRecord& t, int row, CDC* dc, int previousClose, const void* pushed)
{
    CStockInfo* stock = TableStock();
    if (!stock || t.price < 1)
        return;
    uint16_t market = stock->m_code.m_wMarket;
    uint16_t cls = MarketClass(market);
    bool hongKong = cls == MARKET_CLASS_HONGKONG;
    bool foreign = cls == MARKET_CLASS_FOREIGN_INDEX;
    // These two modes list price changes, so a record at the same price as the last one gives no
    // row whatever its volume.
    if (m_nMode == 3 || m_nMode == 4) {
        if (t.price == m_nLastPrice)
            return;
        m_nLastPrice = t.price;
    } else if (m_nMode != 2 && t.volume == 0 && (market & 0xFFF0) != 0x2300) {
        // Mode 2 and the markets 0x2300 to 0x230F are exempt from this test for zero volume,
        // though the baseline test below can still reject such a record.
        return;
    }
    int v = GetStockVolumeUnit(&stock->m_code, 0);
    // The unit divides the volume further down, so it must not be 0.
    if (v == 0)
        v = 1;
    if (!hongKong && !foreign && m_nMode != 4) {
        // A rise below one volume unit is held back without moving the baseline. With unit 100 and
        // baseline 5000, 5060 is skipped, and a following 5130 shows 130 / 100 = 1.
        bool tooSmall = cls == MARKET_CLASS_SECURITIES && t.volume > m_nLastVolume &&
                        t.volume - m_nLastVolume < static_cast<uint32_t>(v);
        // A total that fell cannot be a trade on top of the old one. The record becomes the new
        // baseline without a row: after 9000, a 300 is only noted, and a 700 then counts as 400.
        if (t.volume < m_nLastVolume) {
            m_nLastVolume = t.volume;
            m_nLastCount = t.count;
            m_nLastBid = t.bid;
            m_nLastAsk = t.ask;
            m_nLastPrice = t.price;
            m_nLastMinute = t.minute;
            return;
        }
        if (t.volume == m_nLastVolume || tooSmall)
            return;
    }
    if (row < 0) {
        row = m_nRowCount;
        // Cells are reused after the row count was set back, and the array grows only when it is
        // short: 18 rows of 3 columns are 54 cells, and row 18 needs 57.
        if ((row + 1) * m_nColCount > GetCellCount())
            GrowRows(1);
        ++m_nRowCount;
    }
    int prev = previousClose ? previousClose : stock->m_nRefPrice;
    char text[64] = {};
    // For Hong Kong the count field holds a character, which is appended to the time; 'A' gets the
    // plain time instead.
    if (hongKong && static_cast<char>(t.count) != 'A') {
        int nextDay = 0;
        uint16_t hhmm = MinuteIndexToTime(market, t.minute, &nextDay);
        // Despite its name the value is minutes since midnight: 570 prints as 09:30. A zero
        // character ends the text there.
        std::snprintf(text, sizeof(text), "%02d:%02d%c", hhmm / 60, hhmm % 60, static_cast<char>(t.count));
    } else {
        CTime time;
        MinuteIndexToCTime(&time, market, t.minute, FALSE);
        // Further trades within a minute show only their seconds, as four blanks and ".07", so the
        // full time marks where a minute begins.
        if (t.minute == m_nLastMinute && t.seconds)
            std::snprintf(text, sizeof(text), "%-4s.%02d", "", t.seconds);
        else
            std::snprintf(text, sizeof(text), "%02d:%02d", time.GetHour(), time.GetMinute());
    }
    SetCellText(0, row, text, dc);
    SetCellText(1, row, PriceCell(t.price, prev, m_nPriceUnit, m_nPriceDecimals).c_str(), dc);
    if (m_nMode == 3) {
        int32_t change = t.price - prev;
        double printed = static_cast<double>(change) / m_nPriceUnit;
        // A change that prints below 0.001 is treated as none: 5 at unit 10000 is 0.0005 and
        // becomes 0.
        SetCellText(2, row, PriceCell(std::fabs(printed) < 0.001 ? 0 : change, 0, m_nPriceUnit, m_nPriceDecimals).c_str(), dc);
    } else if (m_nMode != 4) {
        // The side is judged by the quote before this trade, since the trade itself may have moved
        // the quote it carries.
        int32_t bid = m_nLastBid ? m_nLastBid : t.bid;
        int32_t ask = m_nLastAsk ? m_nLastAsk : t.ask;
        // In these cases the record's volume is shown as it stands, not as a difference.
        if (hongKong || (foreign && !pushed)) {
            // The bid is tested first, so a price equal to both bid and ask is marked '-'.
            char marker = t.price <= bid ? '-' : t.price >= ask ? '+' : ' ';
            uint32_t volume = t.volume;
            // The division drops the rest: 1999999 prints as 1M and 1500 as 1K.
            if (volume >= 1000000)
                std::snprintf(text, sizeof(text), "%c%uM", marker, volume / 1000000);
            else if (volume < 1000)
                std::snprintf(text, sizeof(text), "%c%u", marker, volume);
            else
                std::snprintf(text, sizeof(text), "%c%uK", marker, volume / 1000);
            SetCellText(2, row, text, dc);
        } else {
            // The first pushed total becomes its own baseline; the difference is then 0 and the
            // day's whole volume does not appear as one trade.
            if (foreign && pushed && m_nLastVolume == 0)
                m_nLastVolume = t.volume;
            int64_t d = static_cast<int64_t>(t.volume) - m_nLastVolume;
            bool futures = cls == MARKET_CLASS_FUTURES;
            // Products of a price and a volume in 64 bits: large trades must not wrap.
            int64_t money = static_cast<int64_t>(t.price) * d;
            char marker = ' ';
            // The missing sides are handled before the price comparisons, because any price is at
            // or above an ask of 0. Money is the raw price times the raw volume difference, not a
            // scaled amount.
            if (bid == 0)
                marker = money < 200000 ? '-' : '+';
            else if (ask == 0)
                marker = money < 200000 ? '+' : '-';
            else if (t.price >= ask)
                marker = '+';
            else if (t.price <= bid)
                marker = static_cast<int64_t>(bid) * d >= 5000000 && money < 200000 ? '+' : '-';
            // A futures total without a baseline gives the no-value text instead of the whole
            // volume. Otherwise whole units are shown: 1250 at unit 100 gives 12.
            int64_t shown = futures && m_nLastVolume == 0 ? 0 : d / v;
            SetCellText(2, row, MarkedCell(marker, shown).c_str(), dc);
        }
        if (m_nMode == 1) {
            // The count is unsigned, so a smaller one is caught here and gives 0 rather than a
            // huge number.
            int64_t trades = t.count >= m_nLastCount ? static_cast<int64_t>(t.count) - m_nLastCount : 0;
            SetCellText(3, row, MarkedCell(' ', trades).c_str(), dc);
        } else if (m_nMode == 2) {
            int64_t change = m_nLastCount ? static_cast<int64_t>(t.count) - m_nLastCount : 0;
            // The sign travels in the marker and the number is made positive: -35 prints as "-35",
            // not "--35".
            SetCellText(3, row, MarkedCell(change < 0 ? '-' : ' ', std::llabs(change)).c_str(), dc);
            int64_t d = static_cast<int64_t>(t.volume) - m_nLastVolume;
            // Replaces the byte that came with the packet, in the caller's record too, before the
            // deal kind is derived from it.
            t.bidEqualsPrice = t.bid == t.price ? 1 : 0;
            CString kind = GetFuturesDealKindName(static_cast<int>(d), static_cast<int>(change), t.bidEqualsPrice);
            SetCellText(4, row, (" " + std::string(kind.GetString())).c_str(), dc);
        }
    }
    // Foreign records from an answer show their own volume, so they leave the totals alone; only
    // pushed ones are measured against them.
    if (!foreign || pushed) {
        m_nLastVolume = t.volume;
        m_nLastCount = t.count;
    }
    m_nLastBid = t.bid;
    m_nLastAsk = t.ask;
    m_nLastPrice = t.price;
    m_nLastMinute = t.minute;
}

void CDrawRTickTable::AddRelatedStock(const uint8_t* compact, int row, CDC* dc, const CStockInfo& stock)
{
    CString name = stock.GetName();
    if (name.IsEmpty())
        name = stock.GetCode();
    // The shortened label is also the key of the row, so it must be cut before the search below,
    // which compares it with the cell text.
    std::string label = CutToWidth(name.GetString(), 8);
    if (row < 0) {
        for (int r = 0; r < m_nRowCount; ++r) {
            if (CellText(0, r).CompareNoCase(label.c_str()) == 0) {
                row = r;
                break;
            }
        }
    }
    if (row < 0) {
        row = m_nRowCount;
        if ((row + 1) * m_nColCount > GetCellCount())
            GrowRows(1);
        ++m_nRowCount;
    }
    // The compact record starts with the 8-byte code, and the last price lies 12 bytes into the
    // block after it.
    int32_t last = ReadI32(compact + 8 + 12);
    int unit = GetStockPriceUnit(&stock.m_code);
    int decimals = GetPriceDecimals(&stock.m_code);
    SetCellText(0, row, label.c_str(), dc);
    SetCellText(1, row, PriceCell(last, stock.m_nRefPrice, m_nPriceUnit, m_nPriceDecimals).c_str(), dc);
    // A stock without a price yet shows no change, rather than a fall by its whole reference
    // price.
    int32_t change = last > 0 ? last - stock.m_nRefPrice : 0;
    if (std::fabs(static_cast<double>(change) / (unit ? unit : 1)) < 0.001)
        change = 0;
    SetCellText(2, row, PriceCell(change, 0, unit, decimals).c_str(), dc);
    // Mode 1 has a fourth column that stocks do not use; the blank overwrites what a reused cell
    // may still hold.
    if (m_nMode == 1)
        SetCellText(3, row, " ", dc);
}

// Tells for which markets records of zero volume are handed on to AddTrade, whose own filters
// still apply.
bool CDrawRTickTable::AppendsAll() const
{
    CStockInfo* stock = TableStock();
    uint16_t market = stock ? stock->m_code.m_wMarket : 0;
    uint16_t cls = MarketClass(market);
    return cls == MARKET_CLASS_FOREX || cls == MARKET_CLASS_FOREIGN_INDEX || (market & 0xFFF0) == 0x2300;
}

bool CDrawRTickTable::AppendTrades(const AnswerBytes& answer, size_t at, int32_t count, bool all)
{
    // The negative test must come first, as the cast would turn -1 into an enormous count.
    if (count < 0 || !answer.HasItems(at, static_cast<uint64_t>(count), TICK_RECORD_SIZE))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        TickRecord t;
        TickRecord::Read(answer, at + TICK_RECORD_SIZE * static_cast<size_t>(i), &t);
        if (all || t.volume)
            AddTrade(t, -1, nullptr, 0, nullptr);
    }
    return true;
}

void CDrawRTickTable::ScrollToEnd(CQKView* view, bool selectFirstVisible)
{
    // Moves only when rows lie below the page; a list already at its end keeps its first row and
    // its current cell.
    if (m_nRowCount - m_nFirstRow > m_nRowsPerGroup) {
        m_nFirstRow = std::max(0, m_nRowCount - m_nRowsPerGroup);
        if (selectFirstVisible) {
            m_nCurCol = 0;
            m_nCurRow = m_nFirstRow;
        }
    }
    RepaintAll(view);
}

void CDrawRTickTable::OnUpdate(void* pNewData, CQKView* pView, int length)
{
    const uint8_t* packet = AcceptAnswer(pNewData, length);
    if (!packet)
        return;
    const AnswerBytes answer(packet, length);
    CStockInfo* stock = TableStock();
    uint16_t market = stock->m_code.m_wMarket;
    bool hongKong = MarketClass(market) == MARKET_CLASS_HONGKONG;
    bool index = IsDomesticStockType(market);
    uint16_t type = ReadU16(packet);
    CQKView* view = ViewOr(pView);

    if (type == PKT_PUSH_QUOTES) {
        // Live pushes must not mix into a past day's list.
        if (InHistoryMode() || hongKong)
            return;
        if (index) {
            ForEachQuoteRecord(packet, length, [&](const uint8_t* record) {
                StockCode code = ReadCode(record);
                CStockInfo* related = FindStockByCodeOnly(&code);
                // A push may carry stocks of many markets; only those whose market agrees with the
                // index in all but the lowest four bits are listed.
                if (IsDomesticStockType(code.m_wMarket) && (code.m_wMarket & 0xFFF0) == (market & 0xFFF0) && related &&
                    !related->GetName().IsEmpty()) {
                    uint8_t compact[88] = {};
                    std::memcpy(compact, record, 8);
                    std::memcpy(compact + 8, record + QUOTE_RECORD_BLOCK, 80);
                    AddRelatedStock(compact, -1, nullptr, *related);
                }
                return true;
            });
        } else {
            const uint8_t* record = FindPushedRecord(packet, length);
            if (!record || MarketClass(market) != MARKET_CLASS_SECURITIES)
                return;
            const uint8_t* block = record + QUOTE_RECORD_BLOCK;
            TickRecord t;
            // The push is turned into a trade record so that AddTrade can treat both alike. Its
            // count stays 0, so mode 1 shows no trade number for such a row.
            t.minute = ReadU16(record + 8);
            t.seconds = record[10];
            t.price = ReadI32(block + 12);
            t.volume = ReadU32At(block + 16);
            t.bid = ReadI32(block + 24);
            t.ask = ReadI32(block + 64);
            AddTrade(t, -1, nullptr, 0, packet);
            // Follows the newest row but leaves the current cell where it is, unlike ScrollToEnd
            // as called below.
            m_nFirstRow = std::max(0, m_nRowCount - m_nRowsPerGroup);
        }
        if (IsVisible())
            RepaintAll(view);
        return;
    }
    if (type == 0x0A06) {
        if (InHistoryMode() || (hongKong && HongKongTradesSilenced()) || length < 20)
            return;
        PushedTrades trades;
        if (const char* fault =
                FindPushedTrades(answer, stock->m_code, TICK_RECORD_SIZE, EmptyTradeEntry::Passes, &trades)) {
            LogDroppedAnswer("CDrawRTickTable::OnUpdate", answer, fault);
            return;
        }
        if (trades.count > 0) {
            TickRecord first;
            TickRecord::Read(answer, trades.at, &first);
            // Only the quote is taken from the first new trade. Volume and count keep their
            // baseline, so the differences go on from the rows already listed.
            m_nLastBid = first.bid;
            m_nLastAsk = first.ask;
            AppendTrades(answer, trades.at, trades.count, hongKong || AppendsAll());
            m_nFirstRow = std::max(0, m_nRowCount - m_nRowsPerGroup);
            if (IsVisible())
                RepaintAll(view);
        }
        return;
    }
    if (!NamesTableStock(packet, length))
        return;
    if (type == PKT_QUOTES && !InHistoryMode() && index) {
        // Setting the count to 0 rebuilds the list in the order of the answer. If no record
        // qualifies, no cell was written and the old count brings the old rows back.
        int previousRows = m_nRowCount;
        m_nRowCount = 0;
        ForEachQuoteRecord(packet, length, [&](const uint8_t* record) {
            StockCode code = ReadCode(record);
            CStockInfo* related = FindStockByCodeOnly(&code);
            if (IsDomesticStockType(code.m_wMarket) && related && !related->GetName().IsEmpty() &&
                ReadI32(record + QUOTE_RECORD_BLOCK + 12) >= 1) {
                uint8_t compact[88] = {};
                std::memcpy(compact, record, 8);
                std::memcpy(compact + 8, record + QUOTE_RECORD_BLOCK, 80);
                AddRelatedStock(compact, -1, nullptr, *related);
            }
            return true;
        });
        if (m_nRowCount == 0)
            m_nRowCount = previousRows;
    } else if ((type == 0x0305 || type == 0x0601 || type == 0x0603) && !InHistoryMode()) {
        if (hongKong && HongKongTradesSilenced())
            return;
        // The summary answer has its trade count at 152 and the records after it; the other two
        // have them at 16 and 20.
        const size_t countAt = type == 0x0305 ? 152 : 16;
        size_t tradesAt = type == 0x0305 ? 156 : 20;
        int32_t count = 0;
        if (!answer.I32(countAt, &count))
            return;
        // Checked before any state changes, so a bad packet leaves the shown list intact.
        if (count < 0 || !answer.HasItems(tradesAt, static_cast<uint64_t>(count), TICK_RECORD_SIZE)) {
            LogDroppedAnswer("CDrawRTickTable::OnUpdate", answer, "trade count beyond the packet");
            return;
        }
        // A row's volume is its trade's cumulative volume less the one
        // before it: the trade before the first row, when the answer
        // carries it, sets where the volumes start from.
        std::optional<TickRecord> before;
        if (type == 0x0305 && count > 18) {
            // The summary answer's list is cut to its last 18 trades.
            tradesAt += static_cast<size_t>(count - 18) * TICK_RECORD_SIZE;
            count = 18;
            before.emplace();
            // With 30 trades, 12 are skipped and the list starts at 156 + 288 = 444; the record at
            // 420 is the one before it.
            TickRecord::Read(answer, tradesAt - TICK_RECORD_SIZE, &*before);
        } else if (type == 0x0603 && count > 1 && MarketClass(market) == MARKET_CLASS_SECURITIES &&
                   !IsDaysFirstTrade(answer, tradesAt)) {
            // The latest trades start inside the day: their first one only
            // tells the volume before the rest.
            before.emplace();
            TickRecord::Read(answer, tradesAt, &*before);
            // The first record leaves the list and serves as baseline only: totals of 5000 and
            // 5300 give a single row of 300.
            tradesAt += TICK_RECORD_SIZE;
            --count;
        }
        if (type == 0x0305)
            m_nVolumeUnit = GetStockVolumeUnit(&stock->m_code, ReadI16(packet + 40 + 104));
        m_nRowCount = 0;
        TickRecord first;
        const bool any = count > 0 && TickRecord::Read(answer, tradesAt, &first);
        ResetTrades(any ? &first : nullptr);
        // Must follow ResetTrades, which sets both totals to 0.
        if (before) {
            m_nLastVolume = before->volume;
            m_nLastCount = before->count;
        }
        AppendTrades(answer, tradesAt, count, MarketClass(market) == MARKET_CLASS_FOREX || AppendsAll());
        // Leaves one free line under the newest trade: 50 rows with 18 visible start at 33.
        // ScrollToEnd keeps this, since the 17 rows from there fit the page.
        m_nFirstRow = std::max(0, m_nRowCount - m_nRowsPerGroup + 1);
    } else if (type == 0x0604 && InHistoryMode()) {
        int32_t count = 0;
        if (!answer.I32(16, &count) || count < 1)
            return;
        if (!answer.HasItems(20, static_cast<uint64_t>(count), TICK_RECORD_SIZE)) {
            LogDroppedAnswer("CDrawRTickTable::OnUpdate", answer, "trade count beyond the packet");
            return;
        }
        TickRecord first;
        TickRecord lastTrade;
        TickRecord::Read(answer, 20, &first);
        TickRecord::Read(answer, 20 + static_cast<size_t>(count - 1) * TICK_RECORD_SIZE, &lastTrade);
        // With the first record's total as baseline, that record makes no row where volumes are
        // differenced: 200 and then 500 show one row of 300. A last total of 0 starts from 0
        // instead. The row count is not reset, so the trades go below the rows present.
        m_nLastVolume = lastTrade.volume ? first.volume : 0;
        m_nLastCount = first.count;
        m_nLastBid = first.bid;
        m_nLastAsk = first.ask;
        bool all = MarketClass(market) == MARKET_CLASS_FOREX;
        for (int32_t i = 0; i < count; ++i) {
            TickRecord t;
            TickRecord::Read(answer, 20 + static_cast<size_t>(i) * TICK_RECORD_SIZE, &t);
            // Changes are measured against the past day's reference price; if that is 0, AddTrade
            // takes the stock's current one.
            if (all || t.volume)
                AddTrade(t, -1, nullptr, HistoryRefPrice(), nullptr);
        }
    } else {
        // Other packet types leave before the scroll and repaint.
        return;
    }
    ScrollToEnd(view, true);
}
