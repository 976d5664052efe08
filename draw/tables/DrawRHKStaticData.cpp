/*
 * Shows the range, volatility, averages, highs and lows and per-trade figures of a Hong Kong
 * security in two tables. Each table requests the static quote through StaticRequest, and the
 * inherited OnUpdate hands a live quote to FillFromHKQuote and a static answer to
 * FillFromHKStatic. Both fills address cells by row number, so the order of captions in InitRows
 * and the numbers in the fills must change together. In the value list the two fills share several
 * rows, and there the later answer stands.
 */
#include "draw/tables/DrawRHKStaticData.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/HkStaticTable.h"
#include "core/QuoteUtilities.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/NumberFormat.h"
#include "draw/base/PublicData.h"
#include "draw/tables/CellFormat.h"
#include "draw/tables/TableShared.h"
#include "platform/window/WinUser.h"

namespace {

// Byte offset of a four-byte float in the local static record, so a record needs at least 136
// bytes before it can be read.
constexpr int kImpliedVolatilityOffset = 132;

// Formats without a sign; the 1 is the divisor, so callers must scale the value first.
std::string Neutral(double value, int decimals)
{
    char out[64] = {};
    FormatDoubleText(value, 0, 1, static_cast<int16_t>(decimals), out, FORMAT_NO_SIGN);
    return out;
}

}  // namespace

// --- static data ------------------------------------------------------------------

CDrawRHKStaticData::CDrawRHKStaticData(const RECT* rect, int kind) : CDrawRHKTable(rect), m_nKind(kind)
{
    AddStyle(0x4009000);
    SetName("[港股-静态数据页]");
}

// Ten rows in two groups of five. The live quote fills rows 0, 4 and 9, and the static answer
// fills the other seven.
void CDrawRHKStaticData::InitRows(CQKView* view)
{
    LayoutRows(view,
               {{"振幅（%）", 0x8A}, {"历史波幅（%）", 0x8A}, {"一个月最高", 0x4A}, {"一个月最低", 0x4A},
                {"股数/宗数", 0x4A}, {"  20天均值", 0x4A}, {"  50天均值", 0x4A}, {"  52周最高", 0x4A},
                {"  52周最低", 0x4A}, {"  金额/宗数", 0x4A}},
               2);
}

// Asks for the static quote alone; rows 0, 4 and 9 wait until OnUpdate takes a live quote for the
// stock.
void* CDrawRHKStaticData::MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* extra,
                                      CPtrArray*, CWordArray*)
{
    return StaticRequest(stock, serial, length, extra);
}

void CDrawRHKStaticData::FillFromHKQuote(const HKQuoteBlock& b, const HKTradeData& t, CDC* dc, int)
{
    // Range as a percentage of the low: a high of 10500 over a low of 10000 gives 5.000. The cast
    // makes the subtraction run in floating point, and a low of zero shows 0 instead of dividing.
    SetCellText(0, 0, Neutral(b.low ? (static_cast<double>(b.high) - b.low) * 100.0 / b.low : 0.0, 3).c_str(), dc);
    // Average size of one trade: 120000 shares in 40 trades give 3000. Before the first trade the
    // count is zero and the cell shows 0.
    SetCellText(0, 4, Neutral(t.trades ? static_cast<double>(b.volume) / t.trades : 0.0, 0).c_str(), dc);
    SetCellText(0, 9, Neutral(t.trades ? b.amount / t.trades : 0.0, 0).c_str(), dc);
}

bool CDrawRHKStaticData::FillFromHKStatic(const uint8_t* answer, int length, CDC* dc)
{
    HKStaticQuote s;
    // On false OnUpdate skips the repaint, and since nothing has been written yet the old cells
    // stay as they were.
    if (!HKStaticQuote::Read(AnswerBytes(answer, length), &s))
        return false;
    // The previous close from the same answer is the reference that every price cell below is
    // compared with.
    int prev = s.previousClose;
    // The volatility comes in thousandths, so 23456 shows as 23.456.
    SetCellText(0, 1, Neutral(s.volatility / 1000.0, 3).c_str(), dc);
    SetCellText(0, 2, Price(s.monthHigh, prev).c_str(), dc);
    SetCellText(0, 3, Price(s.monthLow, prev).c_str(), dc);
    SetCellText(0, 5, Price(s.averages[1], prev).c_str(), dc);
    SetCellText(0, 6, Price(s.averages[2], prev).c_str(), dc);
    SetCellText(0, 7, Price(s.yearHigh, prev).c_str(), dc);
    SetCellText(0, 8, Price(s.yearLow, prev).c_str(), dc);
    return true;
}

// --- value list --------------------------------------------------------------------

CDrawRHKValues::CDrawRHKValues(const RECT* rect) : CDrawRHKTable(rect) { AddStyle(RT_HIGHLIGHT); }

// Rows 0 to 13 have fixed places and the captions of 5, 6 and 7 depend on the kind. The kind is
// kept because FillFromHKStatic needs it again to choose the source of row 5.
void CDrawRHKValues::InitRows(CQKView* view, int kind)
{
    m_nKind = kind;
    bool share = kind == 1;
    std::vector<Row> rows = {{"交易单位", 0x4A},
                             {"交易币种", 0x8A},
                             {"买卖差价", 0x4A},
                             {"振幅(%)", 0x8A},
                             {"历史波幅(%)", 0x8A},
                             {share ? "预期市盈率" : "引申波幅(%)", static_cast<uint8_t>(share ? 0x4A : 0x8A)},
                             {share ? "预期周息率" : "控股比率", 0x4A},
                             {share ? "股价拆让率" : "有效控股比率", 0x4A},
                             {"成交金额", 0x0A, 14},
                             {"交易宗数", 0x0A},
                             {"分钟均量", 0x0A},
                             {"分钟均额", 0x4A},
                             {"股数/宗数", 0x4A},
                             {"金额/宗数", 0x4A}};
    // These become rows 14 to 20, in the order of the figures array in FillFromHKStatic.
    for (const char* c : {"10天均价", "20天均价", "50天均价", "月最高", "月最低", "52周最高", "52周最低"})
        rows.push_back({c, 0x4A});
    LayoutRows(view, rows, GetPublicData()->TestSystemFlag(0x84) ? 2 : 1);
}

void* CDrawRHKValues::MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* extra, CPtrArray*,
                                  CWordArray*)
{
    return StaticRequest(stock, serial, length, extra);
}

// Scrolls by one row and returns 1 when the key was used, 0 otherwise. At either end the key is
// left unused; with 21 rows, Down stops once row 20 is the first visible one.
int CDrawRHKValues::OnNavigateKey(UINT vk, UINT, UINT, CQKView* view)
{
    if (m_cellTexts.empty() || m_nRowCount <= 0)
        return 0;
    int row = m_nFirstRow;
    if (vk == VK_UP && row > 0)
        --row;
    else if (vk == VK_DOWN && row + 1 < m_nRowCount)
        ++row;
    else
        return 0;
    SetFirstVisible(view, m_nFirstCol, row);
    return 1;
}

void CDrawRHKValues::FillFromHKQuote(const HKQuoteBlock& b, const HKTradeData& t, CDC* dc, int)
{
    CStockInfo* stock = TableStock();
    if (!stock)
        return;
    // Stores the trading unit for later readers, such as FillFromHKStatic here, with zero stored
    // as 1. The cell below still prints the unit as it was received.
    SetHkLotSize(&stock->m_code, b.tradingUnit ? b.tradingUnit : 1);
    int p = GetStockPriceUnit(&stock->m_code);
    int decimals = GetPriceDecimals(&stock->m_code);
    char text[64];
    std::snprintf(text, sizeof(text), " %d", b.tradingUnit);
    SetCellText(0, 0, text, dc);
    // The step is looked up for the bid and the ask separately, because the two prices can fall in
    // different price bands. Dividing by the price unit turns the integer into a real price: with
    // a unit of 1000, 65250 becomes 65.25.
    std::snprintf(text, sizeof(text), " %.3f/%.3f", GetPriceTick(static_cast<float>(b.bid) / p, stock->m_code.m_wMarket),
                  GetPriceTick(static_cast<float>(b.ask) / p, stock->m_code.m_wMarket));
    SetCellText(0, 2, text, dc);
    SetCellText(0, 3, Neutral(b.low ? (static_cast<double>(b.high) - b.low) * 100.0 / b.low : 0.0, 2).c_str(), dc);
    SetCellText(0, 8, Neutral(static_cast<double>(b.amount) / p, decimals).c_str(), dc);
    SetCellText(0, 9, Neutral(t.trades, 0).c_str(), dc);
    SetCellText(0, 10, Neutral(t.minutes ? static_cast<double>(b.volume) / t.minutes : 0.0, 0).c_str(), dc);
    SetCellText(0, 11, Neutral(t.minutes ? b.amount / (static_cast<double>(t.minutes) * p) : 0.0, decimals).c_str(), dc);
    SetCellText(0, 12, Neutral(t.trades ? static_cast<double>(b.volume) / t.trades : 0.0, 0).c_str(), dc);
    SetCellText(0, 13, Neutral(t.trades ? b.amount / t.trades : 0.0, 0).c_str(), dc);
}

// Writes all 21 rows, including those that FillFromHKQuote also fills. Without a table stock or a
// readable answer it returns false before touching a cell.
bool CDrawRHKValues::FillFromHKStatic(const uint8_t* answer, int length, CDC* dc)
{
    CStockInfo* stock = TableStock();
    HKStaticQuote s;
    if (!stock || !HKStaticQuote::Read(AnswerBytes(answer, length), &s))
        return false;
    int prev = s.previousClose;
    int p = GetStockPriceUnit(&stock->m_code);
    char text[64];
    // The trading unit is the one stored for the stock, not a field of this answer.
    std::snprintf(text, sizeof(text), " %d", GetHkLotSize(&stock->m_code));
    SetCellText(0, 0, text, dc);
    SetCellText(0, 1, " HKD()", dc);
    // No bid or ask is used on this path, so the step at the previous close stands for both sides.
    float step = GetPriceTick(static_cast<float>(prev) / p, stock->m_code.m_wMarket);
    std::snprintf(text, sizeof(text), " %.3f/%.3f", step, step);
    SetCellText(0, 2, text, dc);
    // Clears the range, which FillFromHKQuote writes again with the next live quote.
    SetCellText(0, 3, "", dc);
    SetCellText(0, 4, Neutral(s.volatility / 1000.0, 3).c_str(), dc);
    if (m_nKind == 1) {
        SetCellText(0, 5, Neutral(s.expectedPE / 1000.0, 3).c_str(), dc);
    } else {
        const std::span<const uint8_t> record = GetHkStaticRecord(&stock->m_code);
        // An empty or short record gives 0 here instead of a read past its end.
        const bool held = record.size() >= kImpliedVolatilityOffset + 4;
        SetCellText(0, 5, Neutral(held ? ReadF32(record.data() + kImpliedVolatilityOffset) / 1000.0 : 0.0, 3).c_str(), dc);
    }
    // Rows 6 and 7 take the same two fields for either kind; just their captions differ.
    SetCellText(0, 6, Neutral(s.field40 / 1000.0, 3).c_str(), dc);
    SetCellText(0, 7, Neutral(s.field44 / 1000.0, 3).c_str(), dc);
    SetCellText(0, 8, Neutral(static_cast<double>(s.amount) / p, GetPriceDecimals(&stock->m_code)).c_str(), dc);
    SetCellText(0, 9, Neutral(s.trades, 0).c_str(), dc);
    SetCellText(0, 10, Neutral(s.minutes ? static_cast<double>(s.volume) / s.minutes : 0.0, 0).c_str(), dc);
    SetCellText(0, 11, Neutral(s.minutes ? s.amount / s.minutes : 0.0, 0).c_str(), dc);
    SetCellText(0, 12, Neutral(s.trades ? static_cast<double>(s.volume) / s.trades : 0.0, 0).c_str(), dc);
    SetCellText(0, 13, Neutral(s.trades ? s.amount / s.trades : 0.0, 0).c_str(), dc);
    // Must keep the order of the last seven captions in InitRows: three averages, then the month
    // and the 52-week pairs, high before low.
    int32_t figures[7] = {s.averages[0], s.averages[1], s.averages[2], s.monthHigh, s.monthLow, s.yearHigh, s.yearLow};
    for (int i = 0; i < 7; ++i)
        SetCellText(0, 14 + i, Price(figures[i], prev).c_str(), dc);
    return true;
}
