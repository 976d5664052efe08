/*
 * Fills two small tables for one stock, a ten-level order book and a quote summary, from the
 * answers that arrive for it. A shared base accepts an answer, reads the quote part at offsets
 * that depend on the packet type and hands it to the virtual HandleMainStockBase; ten-level
 * packets go whole to the virtual HandleMainStock. In the order book the two handlers write
 * different rows, so either answer may come first. In the summary they share the last volume and
 * the trade count, and both work out the volume per trade from what the other left behind. The
 * rows must be laid out before the first answer, as cells are addressed by fixed row numbers.
 */
#include "draw/tables/DrawRStockBSTen.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/FinanceTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/NumberFormat.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/base/RequestGrouping.h"
#include "draw/tables/CellFormat.h"
#include "draw/tables/TableShared.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"

namespace {

// Indexed by level minus one: ask row 0 takes entry 9 (十) and row 9 takes entry 0, while bid row
// 10 starts again at entry 0.
constexpr const char* kNumerals[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};

// The result is a divisor for volumes, so a unit of zero or less is replaced by 100 and callers
// can divide without checking.
int LotOf(const CStockInfo& stock, int16_t lotSize)
{
    int u = GetStockVolumeUnit(&stock.m_code, lotSize);
    return u > 0 ? u : 100;
}

// A volume with 亿 above 100,000,000 and 万 above 10,000, two decimals.
std::string LotsCell(double value) { return BigNumberCell(value, 10000, 2); }

}  // namespace

// --- shared ----------------------------------------------------------------------

CDrawRTenLevelBase::CDrawRTenLevelBase(const RECT* rect, int kind) : CDrawRTable(rect), m_nKind(kind)
{
    RemoveStyle(RT_FRAME_LEFT | RT_FRAME_RIGHT);
    AddStyle(RT_ROW_NAMES | RT_FIXED_ROWS | RT_FRAME_TOP | RT_FRAME_BOTTOM);
    CPublicData* data = GetPublicData();
    // The top and bottom frame lines are kept only while system flag 0x1 is set.
    if (!data->TestSystemFlag(0x1))
        RemoveStyle(RT_FRAME_TOP | RT_FRAME_BOTTOM);
    if (data->TestSystemFlag(0x4))
        AddStyle(RT_HIGHLIGHT);
    SetName("[个股-右小图基本信息]");
}

// Entries start at byte 20 and take 116 bytes each; the count at byte 16 comes from the packet and
// is not relied on. The walk stops at the first entry that would run past the packet: with a
// length of 200 and a count of 2, entry 0 ends at 136 and is visited if it matches, entry 1 would
// end at 252 and is not read.
template <typename Visit>
void CDrawRTenLevelBase::ForEachOwnEntry(const uint8_t* answer, int length, Visit visit)
{
    CStockInfo* stock = TableStock();
    if (!stock || length < 20)
        return;
    int count = ReadI32(answer + 16);
    for (int i = 0; i < count; ++i) {
        int at = 20 + i * TEN_LEVEL_ENTRY_SIZE;
        if (at + TEN_LEVEL_ENTRY_SIZE > length)
            return;
        // An entry begins with its stock code, compared as raw bytes over the whole StockCode, so
        // market and code both have to match.
        if (std::memcmp(answer + at, &stock->m_code, sizeof(StockCode)) == 0)
            visit(answer + at);
    }
}

// Turns one answer into cell writes and at most one repaint. Pushed quotes are finished in their
// own branch; the other types set handled, which stays false when the packet is for another stock,
// too short or of the wrong mode, and then nothing is repainted.
void CDrawRTenLevelBase::OnUpdate(void* pNewData, CQKView* pView, int length)
{
    const uint8_t* packet = AcceptAnswer(pNewData, length);
    if (!packet)
        return;
    uint16_t type = ReadU16(packet);
    CQKView* view = ViewOr(pView);
    const AnswerBytes answer(packet, length);
    // Reads everything before it writes a cell, so a short packet leaves the table as it was. A
    // trade passed in as given replaces the one in the packet, and tradeAt is then ignored.
    auto quote = [&](size_t blockAt, size_t tradeAt, int prev, const TradeData* given) {
        StockBlock block;
        TradeData trade;
        if (!StockBlock::Read(answer, blockAt, &block) || (!given && !TradeData::Read(answer, tradeAt, &trade)))
            return false;
        HandleMainStockBase(block, given ? *given : trade, nullptr, prev);
        return true;
    };
    bool handled = false;
    if (type == PKT_PUSH_QUOTES) {
        if (InHistoryMode())
            return;
        const uint8_t* record = FindPushedRecord(packet, length);
        // A market whose quote block is shorter than a StockBlock has another layout and cannot be
        // read as one.
        if (!record || QuoteBlockLength(ReadCode(record).m_wMarket) < STOCK_BLOCK_SIZE)
            return;
        StockBlock block;
        TradeData trade;
        const size_t at = answer.OffsetOf(record);
        if (!StockBlock::Read(answer, at + QUOTE_RECORD_BLOCK, &block) || !TradeData::Read(answer, at + 8, &trade))
            return;
        HandleMainStockBase(block, trade, nullptr, 0);
        // The cells are already up to date here; a hidden table only skips the painting.
        if (IsVisible())
            RepaintAll(view);
        return;
    }
    if (type == PKT_QUOTES && !InHistoryMode()) {
        handled = answer.I32Or(16, 0) > 0 && quote(212, 28, 0, nullptr);
    } else if (type == PKT_TEN_LEVELS || type == PKT_PUSH_TEN_LEVELS) {
        // No check of the stock is needed at this point, because ForEachOwnEntry filters the
        // entries by code.
        HandleMainStock(packet, length, nullptr);
        handled = true;
    } else if (NamesTableStock(packet, length)) {
        if (type == 0x0301 && !InHistoryMode()) {
            handled = quote(200, 176, 0, nullptr);
        } else if (type == 0x0305 && !InHistoryMode()) {
            handled = quote(40, 16, 0, nullptr);
        } else if ((type == 0x0304 || type == 0x0309) && InHistoryMode() && length >= 138 && IsShownHistoryDay(packet)) {
            int prev = ReadI32(packet + 20);
            // The previous close of that day is stored for the history view and also passed on, so
            // the cells are compared with it and not with today's reference price.
            HistoryRefPrice() = prev;
            TradeData trade;
            trade.minutes = ReadU16(packet + 136);
            handled = quote(24, 0, prev, &trade);
        }
    }
    if (handled)
        RepaintAll(view);
}

// --- ten levels ---------------------------------------------------------------------

void CDrawRStockBSTen::InitRows(CQKView* view)
{
    RTableLayout layout;
    layout.colCount = 2;
    layout.rowsPerGroup = 20;
    layout.groupCount = 1;
    layout.font = GetPublicData()->FontMember(2003);
    layout.framePenStyle = 6;
    layout.hLineColor = TableColor(17);
    layout.vLineColor = TableColor(18);
    layout.view = view;
    layout.columns.push_back(MakeItem("价格", 0x88, DT_CENTER, TableColor(5), nullptr, 40));
    layout.columns.push_back(MakeItem("涨跌", 0x8A, DT_CENTER, TableColor(5), nullptr));
    bool lines = GetPublicData()->TestSystemFlag(0x4) != 0;
    for (int i = 0; i < 20; ++i) {
        // Rows 0-9 are the asks from 卖十 down to 卖一, rows 10-19 the bids from 买一 to 买十, so the best
        // prices meet in the middle.
        bool ask = i < 10;
        std::string caption = std::string(ask ? "卖" : "买") + kNumerals[ask ? 9 - i : i - 10];
        RTableItem item = MakeItem(caption.c_str(), 0x4A, DT_RIGHT, TableColor(5), nullptr);
        // Closes the ask half and the bid half with a line.
        if (lines && (i == 9 || i == 19))
            item.SetLine(6, 1, TableColor(17), TableColor(18));
        layout.rows.push_back(item);
    }
    m_nRowCount = 20;
    CalcLayout(layout);
    // Set again so that the count is 20 whatever CalcLayout did to it.
    m_nRowCount = 20;
}

// Writes only rows 5-14, the levels a plain quote carries; the outer rows keep what the ten-level
// answer put there.
void CDrawRStockBSTen::HandleMainStockBase(const StockBlock& b, const TradeData&, CDC* dc, int previousClose)
{
    CStockInfo* stock = TableStock();
    if (!stock)
        return;
    // Callers pass 0 for live quotes, which selects the stock's own reference price.
    int prev = previousClose >= 1 ? previousClose : stock->m_nRefPrice;
    int lot = LotOf(*stock, b.lotSize);
    int unit = GetStockPriceUnit(&stock->m_code);
    int decimals = GetPriceDecimals(&stock->m_code);
    for (int level = 5; level >= 1; --level) {
        int row = 10 - level;  // 卖五 .. 卖一 on rows 5-9
        SetCellText(0, row, PriceCell(b.askPrice[level - 1], prev, unit, decimals).c_str(), dc);
        SetCellText(1, row, PlainCell(b.askVolume[level - 1] / lot).c_str(), dc);
    }
    for (int level = 1; level <= 5; ++level) {
        int row = 9 + level;  // 买一 .. 买五 on rows 10-14
        SetCellText(0, row, PriceCell(b.bidPrice[level - 1], prev, unit, decimals).c_str(), dc);
        SetCellText(1, row, PlainCell(b.bidVolume[level - 1] / lot).c_str(), dc);
    }
}

// An entry holds price and volume pairs of 8 bytes, five bids from byte 8 and five asks from byte
// 48. For k = 4 the ask price is read at 80 and goes to row 0, the bid price at 40 and goes to row
// 19.
void CDrawRStockBSTen::HandleMainStock(const uint8_t* answer, int length, CDC* dc)
{
    CStockInfo* stock = TableStock();
    if (!stock)
        return;
    int prev = stock->m_nRefPrice;
    int unit = GetStockPriceUnit(&stock->m_code);
    int decimals = GetPriceDecimals(&stock->m_code);
    ForEachOwnEntry(answer, length, [&](const uint8_t* entry) {
        for (int k = 0; k < 5; ++k) {
            // Ask level 6 + k on row 4 - k (卖十 at the top), bid level 6 + k on row 15 + k.
            SetCellText(0, 4 - k, PriceCell(ReadI32(entry + 48 + 8 * k), prev, unit, decimals).c_str(), dc);
            SetCellText(1, 4 - k, PlainCell(ReadU32At(entry + 52 + 8 * k) / 100).c_str(), dc);
            SetCellText(0, 15 + k, PriceCell(ReadI32(entry + 8 + 8 * k), prev, unit, decimals).c_str(), dc);
            SetCellText(1, 15 + k, PlainCell(ReadU32At(entry + 12 + 8 * k) / 100).c_str(), dc);
        }
    });
}

void* CDrawRStockBSTen::MakeRequest(CStockInfo**, BYTE serial, short* length, int, CPtrArray*, CPtrArray* packets,
                                    CWordArray* lengths)
{
    // Zeroed first so that the early return without a stock also reports an empty request.
    if (length)
        *length = 0;
    if (!TableStock())
        return nullptr;
    if (packets && lengths) {
        packets->Add(BuildQuoteRequest(PKT_TEN_LEVELS, serial));
        lengths->Add(RTABLE_QUOTE_REQUEST_SIZE);
    }
    if (length)
        *length = RTABLE_QUOTE_REQUEST_SIZE;
    return BuildQuoteRequest(PKT_PUSH_TEN_LEVELS, serial);
}

// --- summary --------------------------------------------------------------------

void CDrawRStockBSTenSummary::InitRows(CQKView* view)
{
    // The first nine captions form the left half, the last nine the right half. Code that fills
    // the cells counts on this order: row r + k, with r = 9, is entry 9 + k.
    static constexpr const char* kCaptions[] = {"最新", "涨跌", "涨幅", "总手", "现手", "总额", "涨停", "总笔", "内盘",
                                                "均价", "换手", "今开", "最高", "最低", "量比", "跌停", "每笔", "外盘"};
    RTableLayout layout;
    layout.colCount = 1;
    layout.rowsPerGroup = 9;
    layout.groupCount = 2;
    layout.font = GetPublicData()->FontMember(2003);
    layout.framePenStyle = 6;
    layout.hLineColor = TableColor(17);
    layout.vLineColor = TableColor(18);
    layout.view = view;
    layout.columns.push_back(MakeItem("买卖", 0x03, DT_CENTER, TableColor(5), nullptr));
    for (int i = 0; i < 18; ++i) {
        RTableItem item = MakeItem(kCaptions[i], 0x4A, DT_RIGHT, TableColor(5), nullptr);
        // Row 7 of both halves, as 16 - 9 = 7, so the two lines join up.
        if (i == 7 || i == 16)
            item.SetLine(6, 1, TableColor(17), TableColor(18));
        layout.rows.push_back(item);
    }
    m_nRowCount = 18;
    CalcLayout(layout);
    m_nRowCount = 18;
}

void CDrawRStockBSTenSummary::HandleMainStockBase(const StockBlock& b, const TradeData& trade, CDC* dc,
                                                  int previousClose)
{
    CStockInfo* stock = TableStock();
    if (!stock)
        return;
    const StockCode& code = stock->m_code;
    int p = previousClose >= 1 ? previousClose : stock->m_nRefPrice;
    int u = LotOf(*stock, b.lotSize);
    int r = m_nRowsPerGroup;
    int unit = GetStockPriceUnit(&code);
    int decimals = GetPriceDecimals(&code);
    auto set = [&](int row, const std::string& text) { SetCellText(0, row, text.c_str(), dc); };
    // Without a last price or a reference the change is shown as 0, which also keeps the
    // percentage from dividing by zero. A last of 10500 against 10000 gives 500 and 5 percent.
    bool priced = b.last >= 1 && p >= 1;

    set(0, PriceCell(b.last, p, unit, decimals));
    set(1, PriceCell(priced ? b.last - p : 0, 0, unit, decimals));
    set(2, SignedCell(priced ? (b.last - p) * 100.0 / p : 0.0, 1, 2, true));
    set(4, SignedCell(trade.currentHand, 1, 0, false));
    set(5, LotsCell(b.amount));
    PriceLimits limits = ComputePriceLimits(p, unit, decimals);
    set(6, PriceCell(limits.up, p, unit, decimals));
    set(r + 6, PriceCell(limits.down, p, unit, decimals));
    set(3, LotsCell(static_cast<double>(b.volume / static_cast<uint32_t>(u))));
    // Kept for HandleMainStock, which needs it when a trade count arrives after the quote. The
    // quotient is a whole-number division: 1000 over 300 trades gives 3.
    m_nLastVolume = b.volume;
    set(r + 7, SignedCell(m_nTradeCount ? static_cast<double>(m_nLastVolume / m_nTradeCount) : 0.0, 1, 0, false));
    int32_t average = 0;
    // Amount over volume, scaled to price units; it stays 0 before the first trade. With u = 100,
    // unit = 1000, an amount of 1,050,000 and a volume of 100,000 the result is 10500.
    if (b.volume > 0) {
        double value = b.amount * unit / (static_cast<double>(b.volume) * 100.0 / u);
        if ((code.m_wMarket & 0xF000) == MARKET_CLASS_SECURITIES && (code.m_wMarket & 0xF) == 3)
            value *= 10;
        average = static_cast<int32_t>(value);
    }
    set(r, PriceCell(average, p, unit, decimals));
    if (FinanceRecord* finance = FindFinanceRecord(&code)) {
        double s = GetCirculatingShares(finance, &code).m_dValue;
        double turnover = 0;
        // Brings two scales of share count together: with u = 100, both s = 100,000,000 and s =
        // 10,000 give a divisor of 1,000,000. A count of zero or FINANCE_NO_VALUE leaves the
        // turnover at 0.
        if (s != 0 && s != FINANCE_NO_VALUE)
            turnover = b.volume / (s > 10000 ? s * u * 0.0001 : s * u);
        set(r + 1, SignedCell(turnover, 100, 2, true));
    } else {
        set(r + 1, " -");
    }
    set(r + 2, PriceCell(b.open, p, unit, decimals));
    set(r + 3, PriceCell(b.high, p, unit, decimals));
    set(r + 4, PriceCell(b.low, p, unit, decimals));
    int64_t ratio = 0;
    // Today's volume projected to a full day against the five-day average; the + 1 keeps minute 0
    // from dividing by zero. With 2,400,000 traded, 240 minutes a day, minute 119 and an average
    // of 20,000 the ratio is 240, hence the 100 passed to SignedCell.
    if (stock->m_nAvgVolume5 != 0)
        ratio = RoundHalfAway(static_cast<double>(b.volume) * GetMinutesPerDay(code.m_wMarket) /
                              ((trade.minutes + 1.0) * stock->m_nAvgVolume5));
    set(r + 5, SignedCell(static_cast<double>(ratio), 100, 2, false));
    if (m_nKind == 2) {
        if (b.last != 0)
            set(8, PriceCell(b.last + b.extra * 10, p, unit, decimals));
    } else {
        set(8, LotsCell(static_cast<double>(trade.inside / static_cast<uint32_t>(u))));
    }
    set(r + 8, LotsCell(static_cast<double>(trade.outside / static_cast<uint32_t>(u))));
}

// Keeps the two bar values and the trade count of the stock's entry, then refreshes the count and
// the volume per trade. The count at byte 112 is the last field of the 116-byte entry. The bars
// themselves appear with the next Draw.
void CDrawRStockBSTenSummary::HandleMainStock(const uint8_t* answer, int length, CDC* dc)
{
    int r = m_nRowsPerGroup;
    ForEachOwnEntry(answer, length, [&](const uint8_t* entry) {
        m_fBarB = ReadF32(entry + 100);
        m_fBarA = ReadF32(entry + 88);
        m_nTradeCount = ReadU32At(entry + 112);
        SetCellText(0, 7, PlainCell(m_nTradeCount).c_str(), dc);
        SetCellText(0, r + 7,
                    SignedCell(m_nTradeCount ? static_cast<double>(m_nLastVolume / m_nTradeCount) : 0.0, 1, 0, false)
                        .c_str(),
                    dc);
    });
}

void CDrawRStockBSTenSummary::DrawBar(CDC* dc, int row, int topInset, int bottomInset, int percent, COLORREF edge,
                                      COLORREF middle)
{
    RECT cell{};
    if (!GetCellRect(0, row, &cell))
        return;
    // A full bar is two cell widths long and so may reach beyond its own cell. For a cell from 200
    // to 260 at 75 percent, 120 * 75 / 100 = 90 puts the right edge at 290.
    int full = 2 * (cell.right - cell.left);
    RECT bar{cell.left, cell.top + topInset, cell.left + full * percent / 100, cell.bottom - bottomInset};
    // A share of 0 percent or a row lower than its insets leaves nothing to paint.
    if (bar.right <= bar.left || bar.bottom <= bar.top)
        return;
    int middleY = (bar.top + bar.bottom) / 2;
    RECT upper{bar.left, bar.top, bar.right, middleY};
    RECT lower{bar.left, middleY, bar.right, bar.bottom};
    // Two halves shading from the edge colour to the middle colour and back.
    CPublicData::DrawGradientRect(dc, &upper, 0, static_cast<double>(middle), edge);
    CPublicData::DrawGradientRect(dc, &lower, 0, static_cast<double>(edge), middle);
}

// Paints the table first and the bars over it. Until a ten-level answer has brought a value other
// than zero there are no bars.
void CDrawRStockBSTenSummary::Draw(CDC* dc, const RECT* clip)
{
    CDrawRTable::Draw(dc, clip);
    if (!dc || (m_fBarA == 0 && m_fBarB == 0))
        return;
    float larger = std::max(m_fBarA, m_fBarB);
    // The larger value fills its bar and the other is measured against it: 300 and 400 give 75 and
    // 100 percent.
    auto share = [&](float v) { return larger > 0 ? static_cast<int>(v / larger * 100) : 0; };
    DrawBar(dc, 12, 2, 3, share(m_fBarA), 0x5C38A8, 0x805DC9);
    DrawBar(dc, 11, 1, 4, share(m_fBarB), 0x3C6E25, 0x58A136);
}
