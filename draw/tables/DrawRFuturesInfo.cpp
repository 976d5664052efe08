/*
 * Decodes the binary answers for a futures contract into a FuturesQuote and writes it into the
 * cells of two tables. The shared OnUpdate picks, by packet type, the offsets of the trade head
 * and the market block. FuturesQuote::Read bounds-checks and decodes them, and the derived table's
 * FillQuote turns the result into cell text. InitRows must come first: in the information table it
 * sets m_nDepth, from which FillQuote and FillDepth compute their row numbers. The first bid and
 * ask level comes from the quote, the deeper ones from depth pushes.
 */
#include "draw/tables/DrawRFuturesInfo.h"

#include <cstring>
#include <string>

#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/NumberFormat.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/base/RequestGrouping.h"
#include "draw/tables/CellFormat.h"
#include "draw/tables/TableShared.h"
#include "platform/gdi/WinUserDraw.h"

namespace {

// The difference of two server values; at int's bounds where it would
// overflow.
int32_t Difference(int32_t a, int32_t b) { return ClampToInt<int32_t>(static_cast<double>(a) - b); }

// Indexed by level - 1, so a depth above 5 from FuturesDepthLevels would read past the end.
constexpr const char* kCircled[] = {"①", "②", "③", "④", "⑤"};

// The value is a double so that signed and unsigned 32-bit counts both pass through without loss.
// A unit of 0 or less counts as 1, which lets callers hand over a looked-up unit unchecked.
std::string VolumeCell(double value, int unit, bool isUnsigned)
{
    char out[64] = {};
    FormatDoubleText(value, 0, unit > 0 ? unit : 1, 0, out, isUnsigned ? FORMAT_NO_SIGN : 0);
    return out;
}

}  // namespace

// Both ranges are verified before anything is written, so the fixed offsets below need no further
// checks: the last field read ends at byte 92 of the 96-byte block.
bool FuturesQuote::Read(const AnswerBytes& answer, size_t headAt, size_t blockAt, FuturesQuote* out)
{
    const uint8_t* head = headAt == kNoHead ? nullptr : answer.At(headAt, kHeadSize);
    const uint8_t* b = answer.At(blockAt, FUTURES_BLOCK_SIZE);
    // A null head is an error when a head was asked for, and normal when headAt is kNoHead.
    if (!b || (headAt != kNoHead && !head))
        return false;
    FuturesQuote& q = *out;
    // Clears what an earlier quote left in out, so a read without a head yields zero for the
    // minute, the current volume and the other head fields.
    q = {};
    if (head) {
        q.minute = ReadU16(head);
        q.currentVolume = ReadU32At(head + 4);
        q.outer = ReadU32At(head + 8);
        q.inner = ReadU32At(head + 12);
        q.openedToday = ReadU32At(head + 16);
        q.closedToday = ReadU32At(head + 20);
    }
    q.open = ReadI32(b);
    q.high = ReadI32(b + 4);
    q.low = ReadI32(b + 8);
    q.last = ReadI32(b + 12);
    q.volume = ReadU32At(b + 16);
    q.openInterest = ReadI32(b + 20);
    q.bid = ReadI32(b + 24);
    q.bidVolume = ReadI32(b + 28);
    q.ask = ReadI32(b + 32);
    q.askVolume = ReadI32(b + 36);
    q.prevSettlement = ReadI32(b + 40);
    q.settlement = ReadI32(b + 44);
    // Bytes 48 to 67 of the block are skipped, and so are the two bytes after this 16-bit field.
    q.tradingUnit = ReadU16(b + 68);
    q.prevOpenInterest = ReadI32(b + 72);
    q.longOpened = ReadI32(b + 76);
    q.longClosed = ReadI32(b + 80);
    q.shortOpened = ReadI32(b + 84);
    q.at88 = ReadI32(b + 88);
    return true;
}

// The result sizes the table in InitRows and decides in MakeRequest whether a depth request goes
// along with the quote request. The whole market value must match, not just its class bits.
int FuturesDepthLevels(uint16_t market)
{
    if (market == 0x4501)
        return 5;
    if (market == 0x4401)
        return 3;
    return 0;
}

// --- shared ----------------------------------------------------------------------

CDrawRFuturesBase::CDrawRFuturesBase(const RECT* rect) : CDrawRTable(rect) { SetName("[期货-右小图基本信息]"); }

// Rows and rowsPerGroup are left open: the caller has to add them before it passes the layout to
// CalcLayout.
RTableLayout CDrawRFuturesBase::BaseLayout(CQKView* view, const char* columnCaption) const
{
    RTableLayout layout;
    layout.colCount = 1;
    layout.groupCount = 2;
    layout.font = GetPublicData()->FontMember(2003);
    layout.framePenStyle = 6;
    layout.hLineColor = TableColor(17);
    layout.vLineColor = TableColor(18);
    layout.view = view;
    layout.columns.push_back(MakeItem(columnCaption, 0x03, DT_CENTER, nullptr, nullptr));
    return layout;
}

// Live packets are ignored in history mode and the history-day answers outside it, so the two
// kinds of figures do not mix in one table. Pushes are handled first and return early; what
// remains must pass NamesTableStock.
void CDrawRFuturesBase::OnUpdate(void* pNewData, CQKView* pView, int length)
{
    const uint8_t* packet = AcceptAnswer(pNewData, length);
    if (!packet)
        return;
    const AnswerBytes answer(packet, length);
    uint16_t type = ReadU16(packet);
    CQKView* view = ViewOr(pView);
    // The base HandleDepth returns false, so the position table neither changes nor repaints on a
    // depth push.
    if (type == PKT_PUSH_FUTURES_DEPTH) {
        if (!InHistoryMode() && HandleDepth(packet, length))
            RepaintAll(view);
        return;
    }
    if (type == PKT_PUSH_QUOTES) {
        if (InHistoryMode())
            return;
        const uint8_t* record = FindPushedRecord(packet, length);
        // The market of the record decides the layout of its block; a block of another length
        // would be decoded at wrong offsets.
        if (!record || QuoteBlockLength(ReadCode(record).m_wMarket) != FUTURES_BLOCK_SIZE)
            return;
        // The pointer is turned back into an offset so that Read can check it against the answer's
        // length. Testing item first also keeps the additions below from wrapping round.
        const size_t item = answer.OffsetOf(record);
        FuturesQuote q;
        if (item > answer.size() || !FuturesQuote::Read(answer, item + 8, item + QUOTE_RECORD_BLOCK, &q))
            return;
        FillQuote(q, nullptr);
        RepaintAll(view);
        return;
    }
    if (!NamesTableStock(packet, length))
        return;
    // A quote that is cut short leaves the cells as they were.
    auto fill = [&](size_t headAt, size_t blockAt) {
        FuturesQuote q;
        if (FuturesQuote::Read(answer, headAt, blockAt, &q))
            FillQuote(q, nullptr);
    };
    switch (type) {
    case PKT_QUOTES:
        // The length test comes first because it covers the count at byte 16 and the code at byte
        // 20. The first record starts at 20, so its head stands 8 bytes on, at 28.
        if (!InHistoryMode() && length >= 28 && ReadI16(packet + 16) > 0 &&
            QuoteBlockLength(ReadCode(packet + 20).m_wMarket) == FUTURES_BLOCK_SIZE)
            fill(28, 212);
        break;
    case 0x0301:
        // Head and block are adjacent here, 176 + 24 = 200, as they are in the 0x0305 answer,
        // where 16 + 24 = 40.
        if (!InHistoryMode())
            fill(176, 200);
        break;
    case 0x0305:
        if (!InHistoryMode())
            fill(16, 40);
        break;
    case 0x0304:
    // A history day has no trade head, so current volume, 外盘, 内盘 and the day's opened and closed
    // counts show as zero. The two bounds checks stand before IsShownHistoryDay and the direct
    // reads at 20 and 136.
    case 0x0309: {
        FuturesQuote q;
        if (InHistoryMode() && answer.Has(136, 2) && FuturesQuote::Read(answer, FuturesQuote::kNoHead, 24, &q) &&
            IsShownHistoryDay(packet)) {
            HistoryRefPrice() = ReadI32(packet + 20);
            q.minute = ReadU16(packet + 136);
            FillQuote(q, nullptr);
        }
        break;
    }
    default: break;
    }
    // Also reached when the type is unknown or a case filled nothing; the repaint then shows the
    // old cells again.
    RepaintAll(view);
}

// --- information table --------------------------------------------------------------

CDrawRFuturesInfo::CDrawRFuturesInfo(const RECT* rect) : CDrawRFuturesBase(rect)
{
    if (GetPublicData()->TestSystemFlag(0x1)) {
        RemoveStyle(0x300);
        AddStyle(0x9C00);
    } else {
        RemoveStyle(0xB00);
        AddStyle(0x9000);
    }
}

// Builds two halves of 10 + 2 * m_nDepth rows, the left one first. With five levels that is 40
// rows, 20 to a half; with three it is 32 and 16; without depth 20 and 10. FillQuote and FillDepth
// address rows by number, so a row added or moved here must be moved there too.
int CDrawRFuturesInfo::InitRows(CQKView* view, const CStockInfo* stock)
{
    m_nDepth = stock ? FuturesDepthLevels(stock->m_code.m_wMarket) : 0;
    RTableLayout layout = BaseLayout(view, "1234.7890");
    // The returned pointer goes into layout.rows and is good only until the next row is added,
    // since push_back may move the items. Lines are therefore set right after their row.
    auto row = [&](const char* caption, uint8_t flags = 0x0A, int valueColor = 0) {
        layout.rows.push_back(
            MakeItem(caption, flags, DT_RIGHT, TableColor(5), valueColor ? TableColor(valueColor) : nullptr));
        return &layout.rows.back();
    };
    auto line = [](RTableItem* item) { item->SetLine(6, 1, TableColor(17), TableColor(18)); };
    row("涨跌", 0x2A);
    row("最新价");
    row("最低价", 0x0A, 13);
    row("最高价");
    row("昨结算");
    row("总手");
    row("现手");
    row("卖价");
    row("买价");
    RTableItem* outer = row("外盘");
    if (m_nDepth)
        line(outer);
    std::vector<std::string> depthCaptions;
    // Asks run from the deepest level down to 卖①, then bids from 买① on, so the best prices meet in
    // the middle. For three levels, rows 10 to 15 are 卖③ 卖② 卖① 买① 买② 买③.
    for (int level = m_nDepth; level >= 1; --level)
        depthCaptions.push_back(std::string("卖") + kCircled[level - 1]);
    for (int level = 1; level <= m_nDepth; ++level)
        depthCaptions.push_back(std::string("买") + kCircled[level - 1]);
    for (const std::string& caption : depthCaptions) {
        RTableItem* item = row(caption.c_str());
        if (caption == std::string("卖") + kCircled[0])
            line(item);
    }
    for (const char* caption : {" 涨幅", " 总持", " 日增"})
        row(caption);
    row(" 开盘", 0x0A, 13);
    row(" 均价");
    row(" 委比");
    row(" 委差", 0x0A, 13);
    row(" 卖量", 0x0A, 13);
    row(" 买量");
    RTableItem* inner = row(" 内盘");
    if (m_nDepth)
        line(inner);
    // These rows hold the volumes for the prices in the left half, hence no captions. Index
    // m_nDepth - 1 is the row opposite 卖①, so the dividing line continues across both halves.
    for (size_t i = 0; i < depthCaptions.size(); ++i) {
        RTableItem* item = row("", 0x0A, 13);
        if (i + 1 == static_cast<size_t>(m_nDepth))
            line(item);
    }
    int rows = static_cast<int>(layout.rows.size());
    // The row count is even by construction, so the halves match exactly. m_nRowCount is set again
    // after CalcLayout to hold this count whatever that call leaves in it.
    layout.rowsPerGroup = rows / 2;
    m_nRowCount = rows;
    int result = CalcLayout(layout);
    m_nRowCount = rows;
    return result;
}

// The quote request is the return value; for a contract with depth levels a second request with
// the same serial goes into packets. An entry in packets needs its size at the same index of
// lengths, so the two are added together.
void* CDrawRFuturesInfo::MakeRequest(CStockInfo**, BYTE serial, short* length, int, CPtrArray*, CPtrArray* packets,
                                     CWordArray* lengths)
{
    uint8_t* quote = BuildQuoteRequest(PKT_QUOTES, serial);
    if (length)
        *length = quote ? RTABLE_QUOTE_REQUEST_SIZE : 0;
    CStockInfo* stock = TableStock();
    if (quote && stock && FuturesDepthLevels(stock->m_code.m_wMarket) && packets && lengths) {
        packets->Add(BuildQuoteRequest(PKT_FUTURES_DEPTH, serial));
        lengths->Add(RTABLE_QUOTE_REQUEST_SIZE);
    }
    return quote;
}

// Row numbers here mirror the order in InitRows: 0 to 9 are the fixed rows of the left half, and s
// onwards those of the right half.
void CDrawRFuturesInfo::FillQuote(const FuturesQuote& q, CDC* dc)
{
    CStockInfo* stock = TableStock();
    if (!stock)
        return;
    const StockCode& code = stock->m_code;
    int unit = GetStockPriceUnit(&code);
    int decimals = GetPriceDecimals(&code);
    int volumeUnit = GetStockVolumeUnit(&code, q.tradingUnit);
    // Contracts of the futures class are compared with the previous settlement, other markets with
    // the stock's own reference price.
    int reference = (code.m_wMarket & 0xF000) == MARKET_CLASS_FUTURES ? q.prevSettlement : stock->m_nRefPrice;
    auto price = [&](int32_t v) { return PriceCell(v, reference, unit, decimals); };
    auto set = [&](int row, const std::string& text) { SetCellText(0, row, text.c_str(), dc); };

    // Without a last price or a previous settlement the change is 0, not the whole price. As both
    // are at least 1, the subtraction cannot overflow.
    bool bothSet = q.last >= 1 && q.prevSettlement >= 1;
    set(0, PriceCell(bothSet ? q.last - q.prevSettlement : 0, 0, unit, 0));
    set(1, price(q.last));
    set(2, price(q.low));
    set(3, price(q.high));
    set(4, price(q.prevSettlement));
    set(5, VolumeCell(q.volume, volumeUnit, true));
    set(6, VolumeCell(q.currentVolume, volumeUnit, true));
    set(7, price(q.ask));
    set(8, price(q.bid));
    set(9, VolumeCell(q.outer, volumeUnit, true));
    // First row of the right half: 20 for five levels, 16 for three, 10 for none. Adding s to a
    // left row gives the row beside it.
    int s = 10 + 2 * m_nDepth;
    // The first level is filled from the quote, since FillDepth starts at level 2. With five
    // levels 卖① is row 14 and 买① row 15, their volumes rows 34 and 35. Without the test, depth 0
    // would write the ask price over 外盘 in row 9.
    if (m_nDepth) {
        set(9 + m_nDepth, price(q.ask));      // 卖①
        set(10 + m_nDepth, price(q.bid));     // 买①
        set(s + 9 + m_nDepth, VolumeCell(q.askVolume, volumeUnit, false));
        set(s + 10 + m_nDepth, VolumeCell(q.bidVolume, volumeUnit, false));
    }
    bool priced = q.last >= 1 && reference >= 1;
    char out[64] = {};
    // Server prices far apart would overflow the scaled change.
    const int32_t change = priced ? ClampToInt<int32_t>((static_cast<double>(q.last) - reference) * 100.0) : 0;
    // For a last price of 3570 against 3500 the scaled change is 7000 and the divisor 3500, which
    // is 2 percent. A zero reference is replaced by 1 to avoid a zero divisor; the change is 0
    // then anyway.
    FormatNumberText(change, 0, reference ? reference : 1, 2, out, FORMAT_PERCENT);
    set(s, out);
    set(s + 1, VolumeCell(q.openInterest, volumeUnit, false));
    // If either figure is missing the change is 0; otherwise a missing previous value would show
    // the whole open interest as the day's increase.
    int32_t dayChange = q.openInterest && q.prevOpenInterest ? Difference(q.openInterest, q.prevOpenInterest) : 0;
    set(s + 2, VolumeCell(dayChange, 1, false));
    set(s + 3, price(q.open));
    // A block without an average shows the mean of its four prices; the
    // answer itself stays as received, for the other tables that read it.
    int32_t average = q.at88 ? q.at88 : static_cast<int32_t>((static_cast<int64_t>(q.open) + q.high + q.low + q.last) / 4);
    set(s + 4, price(average));
    set(s + 5, RatioCell(q.bidVolume, q.askVolume, false));
    set(s + 6, VolumeCell(Difference(q.bidVolume, q.askVolume), volumeUnit, false));
    set(s + 7, VolumeCell(q.askVolume, volumeUnit, false));
    set(s + 8, VolumeCell(q.bidVolume, volumeUnit, false));
    set(s + 9, VolumeCell(q.inner, volumeUnit, true));
}

// Searches the 88-byte records from byte 20 on for the table's stock and fills the first match.
// True means that the packet announced at least one record, not that the stock was among them.
bool CDrawRFuturesInfo::HandleDepth(const uint8_t* packet, int length)
{
    CStockInfo* stock = TableStock();
    if (length < 20 || ReadI32(packet + 16) < 1)
        return false;
    int count = ReadI32(packet + 16);
    for (int i = 0; i < count; ++i) {
        int at = 20 + 88 * i;
        // The announced count may exceed what arrived, so the length ends the loop: 196 bytes hold
        // two whole records, 20 + 2 * 88.
        if (at + 88 > length)
            break;
        StockCode code = ReadCode(packet + at);
        if (IsSameStock(&code, &stock->m_code)) {
            FillDepth(packet + at + 8, nullptr);
            break;
        }
    }
    return true;
}

// Takes the record behind its 8-byte code, 80 bytes long. Bid levels from the second on start at
// byte 8 and ask levels at byte 48, price then volume, 4 bytes each; the fifth ask ends exactly at
// byte 80.
void CDrawRFuturesInfo::FillDepth(const uint8_t* depth, CDC* dc)
{
    CStockInfo* stock = TableStock();
    if (!m_nDepth || !stock)
        return;
    const StockCode& code = stock->m_code;
    int unit = GetStockPriceUnit(&code);
    int decimals = GetPriceDecimals(&code);
    int volumeUnit = GetStockVolumeUnit(&code, 0);
    int prev = stock->m_nRefPrice;
    int s = 10 + 2 * m_nDepth;
    // Levels 2 up to the depth; ask level n stands m_nDepth - n rows below 外盘.
    for (int level = 2; level <= m_nDepth; ++level) {
        // With five levels, level 2 gives ask row 13 and bid row 16, and level 5 gives rows 10 and
        // 19: asks climb away from the middle while bids descend.
        int askRow = 10 + (m_nDepth - level);
        int bidRow = 10 + m_nDepth + (level - 1);
        int k = level - 2;
        SetCellText(0, askRow, PriceCell(ReadI32(depth + 48 + 8 * k), prev, unit, decimals).c_str(), dc);
        SetCellText(0, s + askRow, VolumeCell(ReadU32At(depth + 52 + 8 * k), volumeUnit, true).c_str(), dc);
        SetCellText(0, bidRow, PriceCell(ReadI32(depth + 8 + 8 * k), prev, unit, decimals).c_str(), dc);
        SetCellText(0, s + bidRow, VolumeCell(ReadU32At(depth + 12 + 8 * k), volumeUnit, true).c_str(), dc);
    }
}

// --- position table -------------------------------------------------------------

CDrawRFuturesPosition::CDrawRFuturesPosition(const RECT* rect) : CDrawRFuturesBase(rect)
{
    RemoveStyle(0xF00);
    AddStyle(0x4009000);
}

// Row i and row i + 7 stand side by side, which pairs 今开仓 with 今平仓 and 外盘 with 内盘. FillQuote
// relies on this order.
void CDrawRFuturesPosition::InitRows(CQKView* view)
{
    RTableLayout layout = BaseLayout(view, "12345");
    static constexpr const char* kCaptions[] = {"总量", "持仓", "现结", "今开仓", "多头开仓", "空头开仓", "外盘",
                                                " 现手", " 增仓", " 日增", " 今平仓", " 多头平仓", " 空头平仓", " 内盘"};
    for (int i = 0; i < 14; ++i) {
        RTableItem item = MakeItem(kCaptions[i], i == 2 ? 0x8A : 0x0A, DT_RIGHT, TableColor(5), nullptr);
        if (i == 6 || i == 13)
            item.SetLine(6, 1, TableColor(17), TableColor(18));
        layout.rows.push_back(item);
    }
    layout.rowsPerGroup = 7;
    m_nRowCount = 14;
    CalcLayout(layout);
    m_nRowCount = 14;
}

// Forgets the open interest of the last quote before the base class updates, so the first quote
// afterwards shows 增仓 as 0 and not as a difference between two contracts.
void CDrawRFuturesPosition::UpdateCells(const CStockInfo* stocks, int count, CQKView* view)
{
    m_nPrevOpenInterest = 0;
    CDrawRFuturesBase::UpdateCells(stocks, count, view);
}

// 增仓 is the step from one quote to the next, so the result depends on the call before: 15000
// followed by 15120 shows 120, and filling the same quote again shows 0.
void CDrawRFuturesPosition::FillQuote(const FuturesQuote& q, CDC* dc)
{
    CStockInfo* stock = TableStock();
    if (!stock)
        return;
    const StockCode& code = stock->m_code;
    int unit = GetVolumeUnit(code.m_wMarket, q.tradingUnit);
    if (unit < 1)
        unit = 1;
    auto set = [&](int row, const std::string& text) { SetCellText(0, row, text.c_str(), dc); };
    set(0, VolumeCell(q.volume, unit, true));
    set(1, VolumeCell(q.openInterest, unit, false));
    set(2, PriceCell(q.settlement, q.prevSettlement, GetStockPriceUnit(&code), GetPriceDecimals(&code)));
    set(3, VolumeCell(q.openedToday, unit, true));
    set(4, VolumeCell(q.longOpened, unit, false));
    set(5, VolumeCell(q.shortOpened, unit, false));
    set(6, VolumeCell(q.outer, unit, true));
    set(7, VolumeCell(q.currentVolume, unit, true));
    set(8, VolumeCell(m_nPrevOpenInterest > 0 ? Difference(q.openInterest, m_nPrevOpenInterest) : 0, unit, false));
    // Stored after row 8 has used the old value; storing it earlier would make 增仓 permanently 0.
    m_nPrevOpenInterest = q.openInterest;
    // Unlike 增仓, this compares with the previous figure carried in the quote itself, so it does
    // not depend on earlier calls.
    int32_t dayChange = q.openInterest && q.prevOpenInterest ? Difference(q.openInterest, q.prevOpenInterest) : 0;
    set(9, VolumeCell(dayChange, unit, false));
    set(10, VolumeCell(q.closedToday, unit, true));
    set(11, VolumeCell(q.longClosed, unit, false));
    set(12, VolumeCell(q.at88, unit, false));
    set(13, VolumeCell(q.inner, unit, true));
}
