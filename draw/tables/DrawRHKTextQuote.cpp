/*
 * Lays out and fills a single column of eighteen quote figures for one Hong Kong security.
 * InitRows fixes the row numbers, UpdateCells shows a trading unit already known for the stock,
 * and FillFromHKQuote writes the figures when the base class has decoded a quote. The kind set in
 * the constructor decides both the captions and the sources of rows 13 and 14, so the two methods
 * must agree on it.
 */
#include "draw/tables/DrawRHKTextQuote.h"

#include <cstdio>
#include <cstring>

#include "core/HkStaticTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/NumberFormat.h"
#include "draw/base/PublicData.h"
#include "draw/tables/CellFormat.h"
#include "draw/tables/TableShared.h"

namespace {

// Row of the trading unit; it must match the caption's place in InitRows and the row
// FillFromHKQuote writes.
constexpr int kUnitRow = 10;
// Where the exercise price stands in a warrant's static record (a float).
constexpr int kExercisePriceOffset = 128;

std::string NeutralCell(double value, int divisor, int decimals)
{
    char out[64] = {};
    FormatDoubleText(value, 0, divisor, static_cast<int16_t>(decimals), out, FORMAT_NO_SIGN);
    return out;
}

}  // namespace

CDrawRHKTextQuote::CDrawRHKTextQuote(const RECT* rect, int kind) : CDrawRHKTable(rect), m_nKind(kind)
{
    if (GetPublicData()->TestSystemFlag(0x84))
        AddStyle(0x4009000);
    else
        m_dwStyle = (m_dwStyle & ~0xB00u) | 0x4009400u;
    SetName("[港股-文本报价]");
}

void CDrawRHKTextQuote::InitRows(CQKView* view)
{
    bool share = m_nKind == 1;
    LayoutRows(view,
               {{"开盘价", 0x4A}, {"最高价", 0x4A}, {"最低价", 0x4A}, {"昨收价", 0x4A}, {"按盘价", 0x4A},
                {"涨跌", 0x6A}, {"幅度", 0x8A}, {"成交股数", 0x8A}, {"成交金额", 0x8A, 14}, {"交易宗数", 0x8A},
                {"交易单位", 0x8A}, {"平衡价格", 0x4A}, {"平衡成交", 0x0A},
                {share ? "市盈率" : " 溢价 %", 0x8A}, {share ? "周息率%" : "认股价", 0x8A}, {"加权均价", 0x8A},
                {"买价差", 0x8A}, {"卖价差", 0x8A}},
               1);
}

void CDrawRHKTextQuote::UpdateCells(const CStockInfo* stocks, int count, CQKView* view)
{
    // The base goes first, so the unit is written after whatever it does to the cells.
    CDrawRHKTable::UpdateCells(stocks, count, view);
    if (!stocks || count < 1)
        return;
    // The unit stored by the last table that saw the stock, before any quote.
    int unit = GetHkLotSize(&stocks->m_code);
    if (unit >= 1) {
        char text[32];
        std::snprintf(text, sizeof(text), " %d", unit);
        SetCellText(0, kUnitRow, text);
    }
}

void CDrawRHKTextQuote::FillFromHKQuote(const HKQuoteBlock& b, const HKTradeData& t, CDC* dc, int previousClose)
{
    CStockInfo* stock = TableStock();
    if (!stock)
        return;
    // Zero is stored as 1, so a later UpdateCells finds a unit it can show.
    SetHkLotSize(&stock->m_code, b.tradingUnit ? b.tradingUnit : 1);
    int prev = PreviousClose(previousClose);
    int unit = GetStockPriceUnit(&stock->m_code);
    int decimals = GetPriceDecimals(&stock->m_code);
    auto set = [&](int row, const std::string& text) { SetCellText(0, row, text.c_str(), dc); };
    // Change and percentage need both prices; otherwise they show as 0. A nominal price of 10500
    // against 10000 gives a change of 500 and 5.00 percent.
    bool priced = b.nominal >= 1 && prev >= 1;
    set(0, Price(b.open, prev));
    set(1, Price(b.high, prev));
    set(2, Price(b.low, prev));
    set(3, Price(prev, prev));
    set(4, Price(b.nominal, prev));
    set(5, PriceCell(priced ? b.nominal - prev : 0, 0, unit, decimals));
    set(6, SignedCell(priced ? (b.nominal - prev) * 100.0 / prev : 0.0, 1, 2, true));
    set(7, MKText(b.volume));
    set(8, MKText(b.amount));
    set(9, MKText(t.trades));
    char text[32];
    std::snprintf(text, sizeof(text), " %d", b.tradingUnit);
    set(10, text);
    set(11, Price(b.iep, prev));
    set(12, MKText(b.iev));
    // The yield field serves both kinds: in row 14 as a yield for kind 1, in row 13 as a price for
    // the other. The price-earnings figure is in hundredths, so 1234 shows as 12.34.
    if (m_nKind == 1) {
        set(13, NeutralCell(t.pe, 100, 2));
        set(14, NeutralCell(b.yield, unit, decimals));
    } else {
        set(13, Price(b.yield, prev));
        const std::span<const uint8_t> record = GetHkStaticRecord(&stock->m_code);
        // The float ends at byte 132; a shorter record shows 0.
        const bool held = record.size() >= kExercisePriceOffset + 4;
        set(14, NeutralCell(held ? ReadF32(record.data() + kExercisePriceOffset) : 0.0, 1, decimals));
    }
    // With no volume there is no average, and row 15 keeps its earlier text.
    if (b.volume != 0) {
        double average = static_cast<double>(b.amount) / b.volume;
        char out[64] = {};
        FormatDoubleText(average, 0, 1, static_cast<int16_t>(decimals), out, 0);
        // Brings the average back to the integer scale of the previous close. An amount of 1050000
        // over 100000 shares is 10.5; with a unit of 1000 that is 10500, above a close of 10000,
        // so the marker is a plus. It overwrites the first character, which the formatter must
        // leave for it.
        double scaled = average * unit;
        out[0] = scaled > prev ? '+' : scaled < prev ? '-' : ' ';
        set(15, out);
    }
    set(16, NeutralCell(t.bidSpread, 1, 0));
    set(17, NeutralCell(t.askSpread, 1, 0));
}
