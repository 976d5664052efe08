/*
 * Shows the basic quote of a stock, bond or fund in two halves of equal height, with prices on the
 * left and volumes beside them on the right. InitRows builds the captions from two row lists, and
 * FillFromQuote later writes the values purely by position, so the lists and the order of its
 * writes have to agree for each kind. OnUpdate receives the answers, takes pushed quotes itself
 * and leaves the other types to HandleQuoteAnswer; both end in FillFromQuote. Answers that carry a
 * fund-flow record also update the shared money-flow day record and the exchange file on the way.
 */
#include "draw/tables/DrawRStockBasicInfo.h"

#include <string>
#include <vector>

#include "core/FinanceTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/NumberFormat.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/tables/CellFormat.h"
#include "draw/tables/MoneyFlowExchange.h"
#include "draw/tables/TableShared.h"
#include "platform/gdi/WinUserDraw.h"

namespace {

// The colour is an index for TableColor; 0 is turned into a null colour when the row item is made.
struct RowDef {
    const char* caption;
    int valueColor;  // 0: by sign
    uint8_t flags;
    bool line;       // a separator line under the row
};

// Gives 17 rows for a bond and 18 for the other kinds, the same as RightRows. A row added to one
// list needs a partner in the other, since InitRows splits the joined list in the middle, and a
// matching write in FillFromQuote.
std::vector<RowDef> LeftRows(int kind)
{
    std::vector<RowDef> rows = {{"委比", 0, 0x8A, true},  {"卖⑤", 0, 0x0A, false}, {"卖④", 0, 0x0A, false},
                                 {"卖③", 0, 0x0A, false}, {"卖②", 0, 0x0A, false}, {"卖①", 0, 0x0A, true},
                                 {"买①", 0, 0x0A, false}, {"买②", 0, 0x0A, false}, {"买③", 0, 0x0A, false},
                                 {"买④", 0, 0x0A, false}, {"买⑤", 0, 0x0A, true},  {"成交", 0, 0x0A, false},
                                 {"涨跌", 0, 0x2A, false}, {"幅度", 0, 0x8A, false}, {"总手", 12, 0x0A, false}};
    if (kind == RSTOCK_KIND_BOND) {
        rows.push_back({"换手", 13, 0x0A, true});
        rows.push_back({"利息", 5, 0x0A, false});
    } else if (kind == RSTOCK_KIND_FUND) {
        // The value of 累计净值 does not stand beside its caption: that cell is filled with a blank,
        // and the number goes to the right half's last row, whose caption is blank.
        rows.push_back({"净值", 13, 0x0A, true});
        rows.push_back({"外盘", 9, 0x0A, true});
        rows.push_back({"累计净值", 13, 0x0A, false});
    } else {
        rows.push_back({"换手", 13, 0x0A, false});
        rows.push_back({"现手", 13, 0x0A, true});
        rows.push_back({"外盘", 9, 0x0A, true});
    }
    return rows;
}

std::vector<RowDef> RightRows(int kind)
{
    std::vector<RowDef> rows = {{" 委差", 0, 0x0A, true}};
    // These ten rows carry the volumes of the price levels on their left, hence no captions. The
    // lines after 5 and 10 continue those under 卖① and 买⑤.
    for (int i = 1; i <= 10; ++i)
        rows.push_back({"", 13, 0x0A, i == 5 || i == 10});
    rows.push_back({" 均价", 0, 0x0A, false});
    rows.push_back({" 开盘", 0, 0x0A, false});
    rows.push_back({" 最高", 0, 0x0A, false});
    rows.push_back({" 最低", 0, 0x0A, false});
    rows.push_back({" 量比", 13, 0x0A, true});
    if (kind == RSTOCK_KIND_BOND) {
        rows.push_back({" 全价", 5, 0x0A, false});
    } else if (kind == RSTOCK_KIND_FUND) {
        rows.push_back({" 内盘", 10, 0x0A, true});
        rows.push_back({" ", 13, 0x0A, false});
    } else {
        rows.push_back({" 总额", 13, 0x0A, true});
        rows.push_back({" 内盘", 10, 0x0A, true});
    }
    return rows;
}

// A volume in lots: 亿 and 万 with two decimals.
std::string LotsCell(double lots) { return BigNumberCell(lots, 10000, 2); }

std::string UnsignedCell(double value, int divisor, int decimals)
{
    char out[64] = {};
    FormatDoubleText(value, 0, divisor, static_cast<int16_t>(decimals), out, FORMAT_NO_SIGN);
    return out;
}

}  // namespace

// Does nothing unless the money-flow flag is 1, so the day record is left alone in any other
// state.
void CopyFundFlowToDayRecord(const FundFlowRecord& record)
{
    if (MoneyFlowTodayFlag() != 1)
        return;
    MoneyFlowDayRecord& day = MoneyFlowDay();
    // The quote lists 超大 first; the day record lists 散户 first.
    for (int k = 0; k < 4; ++k) {
        FundFlowRecord::Entry e = record.At(k);
        // Reverses the order of the four classes: entry 0 goes to index 3, entry 3 to index 0.
        int cls = 3 - k;
        day.volumeA[cls] = static_cast<float>(e.volumeA);
        day.volumeB[cls] = static_cast<float>(e.volumeB);
        // The amounts are scaled down by a hundred, so 12345 is stored as 123.45; the volumes are
        // taken over unscaled.
        day.amountC[cls] = e.amountC * 0.01f;
        day.amountD[cls] = e.amountD * 0.01f;
    }
}

CDrawRStockBasicInfo::CDrawRStockBasicInfo(const RECT* rect, int kind) : CDrawRTable(rect), m_nKind(kind)
{
    RemoveStyle(RT_FRAME_LEFT | RT_FRAME_RIGHT);
    AddStyle(RT_ROW_NAMES | RT_FIXED_ROWS | RT_FRAME_BOTTOM | RT_FRAME_TOP);
    CPublicData* data = GetPublicData();
    if (!data->TestSystemFlag(0x1))
        RemoveStyle(RT_FRAME_TOP | RT_FRAME_BOTTOM);
    if (data->TestSystemFlag(0x4))
        AddStyle(RT_HIGHLIGHT);
    SetName("[个股-右小图基本信息]");
}

void CDrawRStockBasicInfo::InitRows(CQKView* view)
{
    std::vector<RowDef> rows = LeftRows(m_nKind);
    std::vector<RowDef> right = RightRows(m_nKind);
    rows.insert(rows.end(), right.begin(), right.end());
    // Separator lines are drawn only while system flag 0x4 is clear; when it is set, the
    // constructor has switched on the highlight style instead.
    bool lines = !GetPublicData()->TestSystemFlag(0x4);
    RTableLayout layout;
    layout.colCount = 1;
    // The left rows come first in the joined list, so half its length is the point where the right
    // half starts: 17 for a bond, 18 otherwise.
    layout.rowsPerGroup = static_cast<int>(rows.size()) / 2;
    layout.groupCount = 2;
    layout.font = GetPublicData()->FontMember(2003);
    layout.framePenStyle = 6;
    layout.hLineColor = TableColor(17);
    layout.vLineColor = TableColor(18);
    layout.view = view;
    layout.columns.push_back(MakeItem("12345", 0x03, DT_CENTER, TableColor(5), nullptr));
    for (const RowDef& row : rows) {
        RTableItem item =
            MakeItem(row.caption, row.flags, DT_RIGHT, TableColor(5), row.valueColor ? TableColor(row.valueColor) : nullptr);
        if (lines && row.line)
            item.SetLine(6, 1, TableColor(17), TableColor(18));
        layout.rows.push_back(item);
    }
    m_nRowCount = static_cast<int>(rows.size());
    CalcLayout(layout);
    m_nRowCount = static_cast<int>(rows.size());
}

// Writes the left half from top to bottom, then the right half, through a running row number. A
// branch that writes one cell more or less moves all later values of that half to the wrong
// captions.
void CDrawRStockBasicInfo::FillFromQuote(const StockBlock& b, const TradeData& trade, CDC* dc, int previousClose,
                                         const FundFlowRecord* fundFlow)
{
    CStockInfo* stock = TableStock();
    if (!stock)
        return;
    // Null for answers without a fund-flow record and for history days, which therefore never
    // touch the day record or the exchange file.
    if (fundFlow) {
        CopyFundFlowToDayRecord(*fundFlow);
        // A failed write is reported by the exchange file; the cells fill anyway.
        MoneyFlowExchange().Write(*fundFlow);
    }
    const StockCode& code = stock->m_code;
    int prev = previousClose >= 1 ? previousClose : stock->m_nRefPrice;
    int unit = GetStockPriceUnit(&code);
    int decimals = GetPriceDecimals(&code);
    int minutesPerDay = GetMinutesPerDay(code.m_wMarket);
    int u = GetStockVolumeUnit(&code, b.lotSize);
    if (u < 1)
        u = 100;
    // For market 0x110A the level volumes are divided by 100, while the day's totals still use the
    // stock's own unit u.
    int levelUnit = code.m_wMarket == 0x110A ? 100 : u;
    int row = 0;
    auto next = [&](const std::string& text) { SetCellText(0, row++, text.c_str(), dc); };

    // Summed in 64 bits so that five large volumes cannot overflow and the difference may go below
    // zero.
    int64_t bids = 0;
    int64_t asks = 0;
    for (int n = 0; n < 5; ++n) {
        bids += b.bidVolume[n];
        asks += b.askVolume[n];
    }
    next(RatioCell(bids, asks, true));
    // Asks run from level 5 down to 1 and the bids after them from 1 to 5, which puts the best ask
    // right above the best bid.
    for (int n = 4; n >= 0; --n)
        next(PriceCell(b.askPrice[n], prev, unit, decimals));
    for (int n = 0; n < 5; ++n)
        next(PriceCell(b.bidPrice[n], prev, unit, decimals));
    next(PriceCell(b.last, prev, unit, decimals));
    // In the call auction the matched price stands for the last price.
    int32_t last = b.bidPrice[0] == b.askPrice[0] ? b.bidPrice[0] : b.last;
    // Also false when best bid and best ask are both 0, because they are equal and 0 is then taken
    // as the price. Change and percentage become 0 and nothing is divided by a zero reference. A
    // matched price of 10200 against 10000 gives 200 and 2 percent.
    bool priced = last >= 1 && prev >= 1;
    next(PriceCell(priced ? last - prev : 0, 0, unit, decimals));
    next(SignedCell(priced ? (last - prev) * 100.0 / prev : 0.0, 1, 2, true));
    next(LotsCell(static_cast<double>(b.volume / static_cast<uint32_t>(u))));
    // All kinds write exactly one cell here: a fund shows its extra value in the row where the
    // others have the turnover.
    if (m_nKind == RSTOCK_KIND_FUND) {
        next(SignedCell(b.extra, 10000, 2, false));
    } else {
        // The no-value text stays unless a finance record with a usable share count is found, so
        // missing data does not look like a turnover of zero.
        std::string turnover = GetNoValueText().GetString();
        if (FinanceRecord* finance = FindFinanceRecord(&code)) {
            double s = GetCirculatingShares(finance, &code).m_dValue;
            if (s != 0 && s != FINANCE_NO_VALUE) {
                // Counts above 10000 are reduced by ten thousand first: with u = 100, s =
                // 50,000,000 gives d = 500,000, the same as s = 5000.
                double d = s > 10000 ? u * s * 0.0001 : u * s;
                turnover = SignedCell(b.volume / d, 100, 2, true);
            }
        }
        next(turnover);
    }
    if (m_nKind == RSTOCK_KIND_BOND) {
        next(UnsignedCell(b.extra, 100, 2));
    } else if (m_nKind == RSTOCK_KIND_FUND) {
        next(LotsCell(static_cast<double>(trade.outside / static_cast<uint32_t>(u))));
        next(" ");
    } else {
        next(SignedCell(static_cast<double>(trade.currentHand / static_cast<uint32_t>(u)), 1, 0, false));
        next(LotsCell(static_cast<double>(trade.outside / static_cast<uint32_t>(u))));
    }

    // Jumps to the top of the right half, independent of how many cells the left half received.
    row = m_nRowsPerGroup;
    // The division drops the remainder towards zero: a difference of -250 with a unit of 100 shows
    // -2.
    next(SignedCell(static_cast<double>((bids - asks) / levelUnit), 1, 0, false));
    for (int n = 4; n >= 0; --n)
        next(SignedCell(static_cast<double>(b.askVolume[n] / static_cast<uint32_t>(levelUnit)), 1, 0, false));
    for (int n = 0; n < 5; ++n)
        next(SignedCell(static_cast<double>(b.bidVolume[n] / static_cast<uint32_t>(levelUnit)), 1, 0, false));
    int32_t average = 0;
    if (b.volume > 0) {
        // Volume rescaled by the lot unit; with u = 100 it is unchanged, and 2,100,000 over
        // 200,000 at a unit of 1000 gives an average of 10500.
        double shares = static_cast<double>(b.volume) * 100.0 / u;
        double value = b.amount * unit / shares;
        if ((code.m_wMarket & 0xF000) == MARKET_CLASS_SECURITIES && (code.m_wMarket & 0xF) == 3)
            value *= 10;
        // Clamped because converting a double beyond the range of int32_t is undefined in C++.
        average = ClampToInt<int32_t>(value);
    }
    next(PriceCell(average, prev, unit, decimals));
    next(PriceCell(b.open, prev, unit, decimals));
    next(PriceCell(b.high, prev, unit, decimals));
    next(PriceCell(b.low, prev, unit, decimals));
    int64_t ratio = 0;
    // Without a five-day average the ratio stays 0. In minute 0 the volume is divided by one
    // minute's share, not by zero.
    if (stock->m_nAvgVolume5 != 0)
        ratio = RoundHalfAway(static_cast<double>(b.volume) * minutesPerDay /
                              ((trade.minutes + 1.0) * stock->m_nAvgVolume5));
    next(SignedCell(static_cast<double>(ratio), 100, 2, false));
    if (m_nKind == RSTOCK_KIND_BOND) {
        // The price with interest: ten times extra is added to the last price, so 100,000 with an
        // extra of 50 gives 100,500. With no last price the cell is not written.
        if (b.last != 0)
            next(PriceCell(b.last + b.extra * 10, prev, unit, decimals));
    } else if (m_nKind == RSTOCK_KIND_FUND) {
        next(LotsCell(static_cast<double>(trade.inside / static_cast<uint32_t>(u))));
        next(SignedCell(trade.fundValue, 10000, 2, false));
    } else {
        next(BigNumberCell(b.amount, 10000, 0, prev, true));
        next(LotsCell(static_cast<double>(trade.inside / static_cast<uint32_t>(u))));
    }
}

// Knows where each answer type keeps its quote block and trade data, and returns true only if the
// cells were filled, which is the caller's sign to repaint. Live types are refused in history mode
// and history types outside it, so the two never mix in the table.
bool CDrawRStockBasicInfo::HandleQuoteAnswer(const uint8_t* packet, int length, uint16_t type)
{
    const AnswerBytes answer(packet, length);
    auto fill = [&](size_t blockAt, size_t tradeAt, int prev, const FundFlowRecord* flow) {
        StockBlock block;
        TradeData trade;
        // Both parts must lie within the packet before anything is written; otherwise the answer
        // is logged and dropped whole.
        if (!StockBlock::Read(answer, blockAt, &block) || !TradeData::Read(answer, tradeAt, &trade)) {
            LogDroppedAnswer("CDrawRStockBasicInfo::HandleQuoteAnswer", answer, "quote block beyond the packet");
            return false;
        }
        FillFromQuote(block, trade, nullptr, prev, flow);
        return true;
    };
    if (!InHistoryMode()) {
        switch (type) {
        // The count at byte 16 has to be positive, else there is no record to read at these
        // offsets.
        case PKT_QUOTES: return answer.I32Or(16, 0) > 0 && fill(212, 28, 0, nullptr);
        case 0x0301: {
            FundFlowRecord flow;
            // The fund flow is read before the quote, and if it does not fit, the quote in the
            // same answer is dropped too.
            if (!FundFlowRecord::FromAnswer(answer, &flow)) {
                LogDroppedAnswer("CDrawRStockBasicInfo::HandleQuoteAnswer", answer, "fund-flow record beyond the packet");
                return false;
            }
            return fill(200, 176, 0, &flow);
        }
        case 0x0305: return fill(40, 16, 0, nullptr);
        default: return false;
        }
    }
    StockBlock block;
    // The length test comes first in effect for the reads below: previous close at byte 20 and
    // minutes at 136-137 both lie within 138 bytes.
    if ((type != 0x0304 && type != 0x0309) || length < 138 || !StockBlock::Read(answer, 24, &block) ||
        !IsShownHistoryDay(packet))
        return false;
    int prev = ReadI32(packet + 20);
    HistoryRefPrice() = prev;
    TradeData trade;
    // The minutes are the only trade field taken from a history answer; the volume ratio needs
    // them.
    trade.minutes = ReadU16(packet + 136);
    FillFromQuote(block, trade, nullptr, prev, nullptr);
    return true;
}

// A pushed packet can hold records of several stocks, so the table's own is searched for; the
// other answers are checked as a whole by NamesTableStock.
void CDrawRStockBasicInfo::OnUpdate(void* pNewData, CQKView* pView, int length)
{
    const uint8_t* packet = AcceptAnswer(pNewData, length);
    if (!packet)
        return;
    uint16_t type = ReadU16(packet);
    CQKView* view = ViewOr(pView);
    if (type == PKT_PUSH_QUOTES) {
        if (InHistoryMode())
            return;
        const uint8_t* record = FindPushedRecord(packet, length);
        if (!record || QuoteBlockLength(ReadCode(record).m_wMarket) < STOCK_BLOCK_SIZE)
            return;
        const AnswerBytes answer(packet, length);
        const size_t at = answer.OffsetOf(record);
        FundFlowRecord flow;
        StockBlock block;
        TradeData trade;
        // All three parts are read before the first cell or the money-flow record changes, so a
        // record cut short has no effect at all.
        if (!FundFlowRecord::FromPushedRecord(answer, at, &flow) ||
            !StockBlock::Read(answer, at + QUOTE_RECORD_BLOCK, &block) || !TradeData::Read(answer, at + 8, &trade))
            return;
        FillFromQuote(block, trade, nullptr, 0, &flow);
        // Cells and fund flow are updated even while the table is hidden; only the repaint waits
        // for it to be visible.
        if (IsVisible())
            RepaintAll(view);
        return;
    }
    if (NamesTableStock(packet, length) && HandleQuoteAnswer(packet, length, type))
        RepaintAll(view);
}
