/*
 * Fills one table row from raw packet bytes. FillRowByMarket chooses a fill by the stock's market
 * type; the fill reads numbers at the fixed offsets of its own layout and passes them with column
 * ids to a Filler, which finds the column, lets a stored text take precedence, formats the value
 * and writes the cell. FillRowByKind and FillMoneyFlowRow do the same for records that come
 * without a stock. Prices are integers scaled by the price unit, and the fills return how many
 * cells they wrote.
 */
#include "grid/columns/CellValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/FinanceTable.h"
#include "core/QuoteUtilities.h"
#include "core/StockInfo.h"
#include "draw/base/NumberFormat.h"
#include "draw/base/PacketFields.h"
#include "grid/columns/MarketCellTexts.h"
#include "grid/columns/MarketListFlag.h"

namespace {

CString NoValue(int flags) { return (flags & kBlankNoValue) ? CString(" ") : CString(NoValueText()); }

// The drawing layer's flags for the grid's. The percent sign is the grid's
// own business: it never follows the no-value text.
unsigned BaseFlags(int flags)
{
    unsigned base = 0;
    if (flags & kNoRiseMark)
        base |= FORMAT_NO_PLUS;
    if (flags & kNoFallMark)
        base |= FORMAT_NO_MINUS;
    if (flags & kBlankNoValue)
        base |= FORMAT_BLANK_EMPTY;
    return base;
}

CString WithPercent(const char* text, int flags)
{
    CString result(text);
    // The comparison uses the no-value text for the same flags, so a blank cell gets no percent
    // sign either.
    if ((flags & kPercentSign) && result != NoValue(flags))
        result += "%";
    return result;
}

template <typename T>
T ReadAt(const uint8_t* base, int offset)
{
    T value{};
    // Copied instead of cast because fields need not be aligned: the money flow record has floats
    // at offset 18.
    std::memcpy(&value, base + offset, sizeof(T));
    return value;
}

// Rounds half away from zero, as the fills do for their ratios.
int32_t RoundAway(double v) { return ClampToInt<int32_t>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

// The local date and time of a quote time (seconds since 1970).
CString QuoteTimeText(uint32_t seconds)
{
    if (seconds == 0)
        return NoValueText();
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return NoValueText();
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0. Nothing is padded, so five past nine and seven
    // seconds reads 9:5:7.
    std::snprintf(text, sizeof(text), "%d-%d-%d %d:%d:%d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Writes the cells of one row and counts them. It keeps references to the sink and the parameters,
// so both must outlive it. Every cell goes through Target, which makes ids the table does not show
// cost nothing but the lookup.
class Filler {
public:
    // Asked once per row. The flag is true only with a stock, which is why Target can use the
    // stock without testing it again.
    Filler(RowCellSink& sink, const RowFillParams& p)
        : m_sink(sink), m_p(p), m_storedTexts(p.stock && LoadMarketCellTexts(p.stock->m_code.m_wMarket, 1) != 0)
    {
    }

    // Column index, or -1; a stored text of the market replaces the value.
    bool Target(int id, int& column)
    {
        CString stored;
        column = m_sink.FindColumn(id, &stored);
        if (column < 0)
            return false;
        // The sink's own text comes first, then the market's text under code and column id, such
        // as "ABC-10049".
        if (stored.IsEmpty() && m_storedTexts) {
            CString key;
            key.Format("%s-%d", m_p.stock->m_code.GetCode().GetString(), id);
            GetMarketCellText(key, m_p.stock->m_code.m_wMarket, &stored);
        }
        if (!stored.IsEmpty()) {
            Set(column, stored, m_p.flags);
            // False here means that the cell is already written, so the caller must not write it
            // again; it still counts.
            return false;
        }
        return true;
    }
    // The value is shown divided by the divisor. The row's flags, with any extra ones, go to the
    // sink along with the text, not to the formatter.
    void Int(int id, int32_t value, int32_t reference, int32_t divisor, int16_t decimals, int extraFlags = 0)
    {
        int column;
        if (Target(id, column))
            Set(column, FormatNumberText(value, reference, divisor, decimals), m_p.flags | extraFlags);
    }
    // Always in the fall colour unless there is no value.
    void Signed(int id, int32_t value, int32_t divisor, int16_t decimals)
    {
        int column;
        if (!Target(id, column))
            return;
        CString text = FormatNumberText(value, 0, divisor, decimals);
        // Swaps the leading mark for a minus, so "+12" becomes "-12". The no-value text is left
        // out because it would lose its first character.
        if (text != NoValueText())
            text = "-" + text.Mid(1);
        Set(column, text, m_p.flags);
    }
    void Double(int id, double value, int32_t reference, int32_t divisor, int16_t decimals)
    {
        int column;
        if (Target(id, column))
            Set(column, FormatDoubleText(value, reference, divisor, decimals), m_p.flags);
    }
    void Text(int id, const CString& text)
    {
        int column;
        if (Target(id, column))
            Set(column, text, m_p.flags);
    }
    void Price(int id, int32_t price) { Int(id, price, m_p.previousClose, m_p.priceUnit, m_p.decimals); }
    // The first of the ids the table shows (an index id and its futures twin).
    int Either(int id, int twin)
    {
        CString stored;
        // When the table shows neither id the twin is returned, and Target then finds no column
        // and writes nothing.
        return m_sink.FindColumn(id, &stored) >= 0 ? id : twin;
    }
    void None(std::initializer_list<int> ids)
    {
        // A value of 0 is what makes the formatter give the no-value text. As this goes through
        // Int, a stored text still wins.
        for (int id : ids)
            Int(id, 0, 0, 1, 0);
    }
    void NoneRange(int first, int last)
    {
        // Both ends are included.
        for (int id = first; id <= last; ++id)
            Int(id, 0, 0, 1, 0);
    }
    // The sign text of the chart short-cut column and the mirrored price.
    void SignAndMirror(int32_t price)
    {
        const int32_t prev = m_p.previousClose;
        Text(10076, price > prev ? "+" : price < prev ? "-" : " ");
        // The mirrored price lies as far from the previous close in ratio, on the other side:
        // close 1000 and price 1100 give 1000 * 1000 / 1100 = 909. The product can exceed 32 bits,
        // hence the wider type. Without a price there is nothing to divide by, and 0 is passed.
        Price(10077, price != 0 ? static_cast<int32_t>(static_cast<int64_t>(prev) * prev / price) : 0);
    }
    void Amplitude(int32_t high, int32_t low)
    {
        const int32_t prev = m_p.previousClose;
        // The previous close serves as the divisor, so the formatter does the division: high 1050,
        // low 1000 and close 1000 give 5000 over 1000, shown as 5.00. Without a close the value is
        // 0 and the divisor 1.
        Int(10070, prev > 0 ? static_cast<int32_t>((static_cast<int64_t>(high) - low) * 100) : 0, 0,
            prev > 0 ? prev : 1, 2);
    }
    void Percent(int id, int32_t price, int16_t decimals)
    {
        const int32_t prev = m_p.previousClose;
        // A price of 0 means no trade yet; without this test it would read as a fall of 100
        // percent.
        const bool known = prev > 0 && price != 0;
        Int(id, known ? static_cast<int32_t>((static_cast<int64_t>(price) - prev) * 100) : 0, 0, known ? prev : 1,
            decimals);
    }
    void VolumeRatio(int32_t volume, const uint8_t* common)
    {
        const uint32_t average5 = m_p.stock ? static_cast<uint32_t>(m_p.stock->m_nAvgVolume5) : 0;
        // Without a five-day average the cell is left as it is instead of being set to no value.
        if (average5 == 0 || !Shows(10060))
            return;
        const int minute = ReadAt<uint16_t>(common, 8);
        // Volume so far, scaled to a whole day, over the average, in hundredths: volume 120000 at
        // minute 59 of 240 with average 4000 gives 120, shown as 1.20. The minute counts from 0,
        // so adding 1 also avoids a division by zero.
        const double ratio = static_cast<double>(volume) * m_p.minutesPerDay /
                             (static_cast<double>(minute + 1) * static_cast<double>(average5));
        Int(10060, RoundAway(ratio), 0, 100, 2);
    }
    void OrderBook(int64_t bids, int64_t asks, int32_t divisor)
    {
        const int64_t difference = bids - asks, total = bids + asks;
        // The surplus of bids as a share of all orders, in hundredths of a percent: bids 600 and
        // asks 400 give 200 * 10000 / 1000 = 2000, shown as 20.00.
        Int(10071, total != 0 && difference != 0 ? RoundAway(static_cast<double>(difference) * 10000 / total) : 0,
            0, 100, 2);
        Int(10072, static_cast<int32_t>(difference), 0, divisor, 0);
    }
    bool Shows(int id)
    {
        CString stored;
        return m_sink.FindColumn(id, &stored) >= 0;
    }
    int Count() const { return m_count; }

private:
    // The only place that writes a cell, which keeps the count right.
    void Set(int column, const CString& text, int flags)
    {
        m_sink.SetCellText(m_p.row, column, text, flags);
        ++m_count;
    }

    RowCellSink& m_sink;
    const RowFillParams& m_p;
    const bool m_storedTexts;  // the stock's market group keeps texts
    int m_count = 0;
};

}  // namespace

const char* NoValueText()
{
    // Fetched once and kept, so the pointer stays valid for the rest of the program and
    // comparisons against it use one fixed text.
    static const CString text = GetNoValueText();
    return text.GetString();
}

CString FormatNumberText(int32_t value, int32_t reference, int32_t divisor, int16_t decimals, int flags)
{
    char text[64];
    ::FormatNumberText(value, reference, divisor, decimals, text, BaseFlags(flags));
    return WithPercent(text, flags);
}

CString FormatDoubleText(double value, int32_t reference, int32_t divisor, int16_t decimals, int flags)
{
    // Adds the whole-rounding flag to whatever the caller's flags ask for.
    char text[64];
    ::FormatDoubleText(value, reference, divisor, decimals, text, BaseFlags(flags) | FORMAT_ROUND_WHOLE);
    return WithPercent(text, flags);
}

bool DropsLeadingMark(int32_t style)
{
    // Bit 0x400 drops the mark only while 0x800 is clear, but 0x100 and 0x200 each do so
    // regardless: 0xC00 keeps the mark, 0x900 drops it.
    return ((style & 0x400) && !(style & 0x800)) || (style & 0x100) || (style & 0x200);
}

CString VisibleCellText(const CString& text, int32_t style)
{
    if (text.IsEmpty())
        return text;
    const char first = text.GetString()[0];
    // A text starting with an exclamation mark is hidden: the cell shows one space, whatever the
    // style.
    if (first == '!')
        return " ";
    // The no-value text is exempt because it may itself begin with one of these characters.
    if (DropsLeadingMark(style) && (first == '-' || first == '+' || first == ' ') && text != NoValueText())
        return text.Mid(1);
    return text;
}

namespace {

// Zero counts as missing too, since both figures are used as divisors.
bool HasFinanceValue(double value) { return value != FINANCE_NO_VALUE && value != 0; }

// 换手率 and 市盈率 from the stock's finance record; without one, or without
// the figure they divide by, the cells show no value.
void FinanceFigures(Filler& f, const RowFillParams& p, int32_t volume, int32_t price)
{
    const FinanceRecord* finance = p.stock ? FindFinanceRecord(&p.stock->m_code) : nullptr;
    const double shares = finance ? GetCirculatingShares(finance, &p.stock->m_code).m_dValue : FINANCE_NO_VALUE;
    // A share count of 10000 or less is taken as given in ten-thousands, so the factor is left
    // out. Volume 50000 gives 250 with 2000000 shares and also with 200, and both are then
    // formatted over 10000.
    if (HasFinanceValue(shares))
        f.Double(10122, shares > 10000 ? volume * 10000.0 / shares : volume / shares, 0, 10000, 2);
    else
        f.None({10122});
    const double earnings = finance ? GetFinanceField(finance, FINANCE_COL_EARNINGS_PER_SHARE).m_dValue
                                    : FINANCE_NO_VALUE;
    const int32_t unit = p.priceUnit > 0 ? p.priceUnit : 1;
    // Price and result are both scaled by the unit: price 1000, unit 100 and earnings 0.5 give
    // 1000 / 50 * 100 = 2000, shown over 100 as 20.00.
    if (HasFinanceValue(earnings) && price != 0)
        f.Double(10124, price / (earnings * unit) * unit, 0, unit, 2);
    else
        f.None({10124});
}

}  // namespace

int FillStockRow(RowCellSink& sink, const RowFillParams& p)
{
    // Both packet parts are required, but the stock is optional: without it the cells that need it
    // show no value or are left alone.
    if (!p.quote || !p.common)
        return 0;
    Filler f(sink, p);
    const uint8_t* q = p.quote;
    const uint8_t* c = p.common;
    const auto qi = [q](int offset) { return ReadAt<int32_t>(q, offset); };
    const auto cf = [c](int offset) { return static_cast<double>(ReadAt<float>(c, offset)); };
    const int32_t open = qi(0), high = qi(4), low = qi(8), price = qi(12), volume = qi(16);
    const double amount = ReadAt<float>(q, 20);
    const int32_t prev = p.previousClose;
    int32_t lot = qi(104);
    // The volume cells below are divided by the lot, so a packet without one falls back to 100.
    if (lot == 0)
        lot = 100;
    const int changeFlags = price != 0 ? 0x40 : 0;
    // Multiplied in 64 bits before narrowing. The result is meant to be shown over the previous
    // close: 50 up on 1000 gives 5000 over 1000, so 5.
    const auto percentOf = [prev](int64_t delta) { return static_cast<int32_t>(delta * 100); };

    // Chart short-cut sign and the price mirrored around the previous close.
    f.Text(10076, price > prev ? "+" : price < prev ? "-" : " ");
    f.Price(10077, price != 0 ? static_cast<int32_t>(static_cast<int64_t>(prev) * prev / price) : 0);
    f.Price(10048, open);
    f.Price(10049, price);
    f.Price(10053, high);
    f.Price(10054, low);
    // Without a price the change is 0, not minus the whole previous close.
    const int32_t change = price != 0 ? price - prev : 0;
    f.Int(10050, change, 0, p.priceUnit, p.decimals, changeFlags);
    f.Int(10051, volume, 0, lot, 0);
    f.Int(10052, ReadAt<int32_t>(c, 12), 0, lot, 0);
    // One field feeds several columns; Target skips those the table does not show.
    for (int id : {10055, 10061, 10102})
        f.Price(id, qi(24));
    for (int id : {10056, 10063, 10112})
        f.Price(id, qi(64));
    const bool percentKnown = prev != 0 && price != 0;
    f.Int(10057, percentKnown ? percentOf(change) : 0, 0, prev, p.decimals, changeFlags);
    const int32_t bid1 = qi(24);
    // The same percentage as above, taken from the best bid instead of the last price.
    f.Int(10083, prev != 0 && bid1 != 0 ? percentOf(static_cast<int64_t>(bid1) - prev) : 0, 0, prev, p.decimals,
          changeFlags);
    f.Price(10059, prev);

    const uint32_t average5 = p.stock ? static_cast<uint32_t>(p.stock->m_nAvgVolume5) : 0;
    // The column is looked up first so the ratio is worked out only where it is shown. As in
    // VolumeRatio, no average leaves the cell untouched.
    if (average5 != 0 && f.Shows(10060)) {
        const int minute = ReadAt<uint16_t>(c, 8);
        const double ratio = static_cast<double>(volume) * p.minutesPerDay /
                             (static_cast<double>(minute + 1) * static_cast<double>(average5));
        f.Int(10060, RoundAway(ratio), 0, 100, 2);
    }
    for (int id : {10062, 10103})
        f.Int(id, qi(28), 0, lot, 0);
    for (int id : {10064, 10113})
        f.Int(id, qi(68), 0, lot, 0);
    f.Int(10065, ReadAt<int32_t>(c, 20), 0, lot, 0);
    f.Int(10066, ReadAt<int32_t>(c, 16), 0, lot, 0);
    f.Double(10067, amount, 0, 10000, 2);
    // Average price in price units: amount 1050000 over volume 100000 with unit 100 gives 1050,
    // which is 10.50.
    f.Price(10069, volume != 0 ? ClampToInt<int32_t>(amount * p.priceUnit / volume) : 0);
    f.Int(10070, prev > 0 ? percentOf(static_cast<int64_t>(high) - low) : 0, 0, prev > 0 ? prev : 1, 2);

    int64_t bids = 0, asks = 0;
    // Each side has five levels of price and volume, 8 bytes apiece, bids from 24 and asks from
    // 64. The sums are 64-bit because five 32-bit volumes can exceed 32 bits.
    for (int level = 0; level < 5; ++level) {
        bids += qi(28 + 8 * level);
        asks += qi(68 + 8 * level);
    }
    const int64_t difference = bids - asks;
    const int64_t total = bids + asks;
    f.Int(10071, total != 0 && difference != 0 ? RoundAway(static_cast<double>(difference) * 10000 / total) : 0, 0,
          100, 2);
    f.Int(10072, static_cast<int32_t>(difference), 0, lot, 0);

    // The first level is already in 10102, 10103, 10112 and 10113. Level 1 goes to 10104 and
    // 10105, level 4 to 10110 and 10111, with the asks ten ids higher.
    for (int level = 1; level < 5; ++level) {
        f.Price(10104 + 2 * (level - 1), qi(24 + 8 * level));
        f.Int(10105 + 2 * (level - 1), qi(28 + 8 * level), 0, lot, 0);
        f.Price(10114 + 2 * (level - 1), qi(64 + 8 * level));
        f.Int(10115 + 2 * (level - 1), qi(68 + 8 * level), 0, lot, 0);
    }
    // One field shown at two scales, over 10000 here and over 100 in the next column.
    f.Int(10126, qi(108), 0, 10000, p.decimals);
    f.Int(10127, qi(108), 0, 100, 0);
    f.Int(10123, static_cast<int32_t>(average5), 0, 1, 0);
    FinanceFigures(f, p, volume, price);

    // Order statistics of the common part: inflow/outflow pairs of the
    // extra-large, large, medium and small classes.
    double inflows = 0, outflows = 0;
    // Each class owns three columns in a row for inflow, outflow and net, so 10247 is followed by
    // 10248 and 10249. The ids fall as the classes get smaller.
    const int classColumns[4] = {10247, 10244, 10241, 10238};
    for (int k = 0; k < 4; ++k) {
        const double in = cf(32 + 8 * k), out = cf(36 + 8 * k);
        inflows += in;
        outflows += out;
        f.Int(classColumns[k], ClampToInt<int32_t>(in), 0, 10000, 0);
        // The outflow arrives as a positive amount; Signed gives it the minus.
        f.Signed(classColumns[k] + 1, ClampToInt<int32_t>(out), 10000, 0);
        f.Int(classColumns[k] + 2, ClampToInt<int32_t>(in - out), 0, 10000, 0);
    }
    f.Int(10250, ClampToInt<int32_t>(inflows - outflows), 0, 10000, 0);
    for (int k = 0; k < 6; ++k)
        f.Int(10204 + k, ClampToInt<int32_t>(cf(96 + 4 * k) * 10000), 0, 10000, 2);
    f.Int(10210, ClampToInt<int32_t>(cf(120)), 0, 1, 2);
    f.Int(10211, ClampToInt<int32_t>(cf(124)), 0, 1, 2);
    for (int k = 0; k < 4; ++k)
        f.Int(10212 + k, ClampToInt<int32_t>(cf(128 + 4 * k) * 10000), 0, 100, 2);
    for (int k = 0; k < 12; ++k) {
        if (!f.Shows(10216 + k))
            continue;  // most boards show none of these: no text to make
        CString text;
        text.Format("%0.0f", cf(144 + 4 * k));
        // The test is made on the rounded text, so 0.4 reads as 0 and leaves the cell as it was.
        if (std::atof(text.GetString()) != 0)
            f.Text(10216 + k, text);
    }
    return f.Count();
}

int FillIndexRow(RowCellSink& sink, const RowFillParams& p)
{
    if (!p.quote || !p.common)
        return 0;
    Filler f(sink, p);
    const auto qi = [&p](int offset) { return ReadAt<int32_t>(p.quote, offset); };
    const int32_t price = qi(12), prev = p.previousClose;
    f.SignAndMirror(price);
    // Only one cell of each pair is written, the index column if the table shows it, else its
    // futures twin.
    f.Price(f.Either(10048, 10154), qi(0));
    f.Price(f.Either(10049, 10170), price);
    f.Price(f.Either(10053, 10156), qi(4));
    f.Price(f.Either(10054, 10157), qi(8));
    f.Int(f.Either(10050, 10177), price != 0 && prev > 0 ? price - prev : 0, 0, p.priceUnit, p.decimals);
    f.Int(f.Either(10051, 10171), qi(16), 0, 1, 0);
    f.Int(10052, ReadAt<int32_t>(p.common, 12), 0, 100, 0);
    f.Percent(10057, price, p.decimals);
    f.Price(10059, prev);
    // The columns that take the first bid and ask volumes in a stock row are fed from 32 and 36 in
    // this layout.
    f.Int(10062, qi(32), 0, 100, 0);
    f.Int(10064, qi(36), 0, 100, 0);
    // An index's amount passes 2^31 yuan on an ordinary day: it stays a
    // double, cut to whole yuan.
    f.Double(10067, std::trunc(ReadAt<float>(p.quote, 20)), 0, 100, 2);
    f.Amplitude(qi(4), qi(8));
    // Columns an index has no figures for are written as no value instead of skipped, so they do
    // not keep an earlier text.
    f.None({10055, 10056, 10060, 10061, 10063, 10065, 10066, 10071, 10072, 10126, 10127});
    f.NoneRange(10102, 10124);
    return f.Count();
}

int FillFuturesRow(RowCellSink& sink, const RowFillParams& p)
{
    if (!p.quote || !p.common)
        return 0;
    Filler f(sink, p);
    const auto qi = [&p](int offset) { return ReadAt<int32_t>(p.quote, offset); };
    const int32_t price = qi(12), prev = p.previousClose;
    // Used as a divisor, so 0 becomes 1. Several counts below fill two columns, one as they are
    // and one over this unit: 600 with a unit of 20 shows 600 and 30.
    const int32_t unit = qi(68) != 0 ? qi(68) : 1;
    const int32_t change = price != 0 ? price - prev : 0;
    f.SignAndMirror(price);
    // Unlike the index row, this one fills both ids of a pair when the table shows both.
    for (int id : {10048, 10154})
        f.Price(id, qi(0));
    for (int id : {10049, 10170})
        f.Price(id, price);
    f.Int(10050, change, 0, p.priceUnit, p.decimals);
    f.Int(10177, prev > 0 ? change : 0, 0, p.priceUnit, p.decimals);
    f.Int(10051, qi(16), 0, 1, 0);
    f.Int(10171, qi(16), 0, unit, 0);
    f.Int(10052, ReadAt<int32_t>(p.common, 12), 0, 1, 0);
    f.Int(10175, ReadAt<int32_t>(p.common, 12), 0, unit, 0);
    for (int id : {10053, 10156})
        f.Price(id, qi(4));
    for (int id : {10054, 10157})
        f.Price(id, qi(8));
    for (int id : {10055, 10061, 10158})
        f.Price(id, qi(24));
    for (int id : {10056, 10063, 10159})
        f.Price(id, qi(32));
    f.Int(10062, qi(28), 0, 1, 0);
    f.Int(10160, qi(28), 0, unit, 0);
    f.Int(10064, qi(36), 0, 1, 0);
    f.Int(10161, qi(36), 0, unit, 0);
    // Always two decimals here, whatever the price itself uses.
    for (int id : {10057, 10178})
        f.Percent(id, price, 2);
    for (int id : {10059, 10155})
        f.Price(id, prev);
    f.Int(10065, ReadAt<int32_t>(p.common, 20), 0, 1, 0);
    f.Int(10066, ReadAt<int32_t>(p.common, 16), 0, 1, 0);
    // The average price comes ready in the packet and is not worked out from amount and volume.
    f.Price(10069, qi(88));
    f.Amplitude(qi(4), qi(8));
    f.Int(10176, qi(20), 0, 1, 0);
    f.Price(10180, qi(40));
    f.Price(10186, qi(52));
    f.Price(10187, qi(56));
    f.Price(10188, qi(60));
    f.Price(10189, qi(64));
    const int32_t settle = qi(40), compared = qi(44);
    f.Int(10190, compared != 0 ? compared - settle : 0, settle, p.priceUnit, p.decimals);
    CString stored;
    // This column has two uses. Markets whose list sets SHOWTIME show the quote time; the others
    // show the percentage between the fields at 44 and 40, so 4040 against 4000 gives 4000 over
    // 4000, shown as 1.00. The flag is read only when the column is shown.
    if (p.stock && sink.FindColumn(10191, &stored) >= 0 &&
        ReadMarketListFlag(static_cast<int16_t>(p.stock->m_code.m_wMarket), "SHOWTIME"))
        f.Text(10191, QuoteTimeText(static_cast<uint32_t>(qi(76))));
    else
        f.Int(10191,
              settle != 0 && compared != 0 ? static_cast<int32_t>((static_cast<int64_t>(compared) - settle) * 100) : 0,
              0, settle != 0 ? settle : 1, 2);
    f.None({10060, 10067, 10126, 10127});
    return f.Count();
}

int FillForexRow(RowCellSink& sink, const RowFillParams& p)
{
    if (!p.quote || !p.common)
        return 0;
    Filler f(sink, p);
    const auto qi = [&p](int offset) { return ReadAt<int32_t>(p.quote, offset); };
    const int32_t price = qi(12), prev = p.previousClose;
    f.SignAndMirror(price);
    f.Price(10048, qi(0));
    f.Price(10049, price);
    f.Price(10053, qi(4));
    f.Price(10054, qi(8));
    f.Int(10050, price != 0 ? price - prev : 0, 0, p.priceUnit, p.decimals);
    // In this layout 16 and 20 hold the two prices, where a stock packet has volume and amount.
    for (int id : {10055, 10061})
        f.Price(id, qi(16));
    for (int id : {10056, 10063})
        f.Price(id, qi(20));
    f.Percent(10057, price, 2);
    f.Price(10059, prev);
    f.None({10051, 10052, 10060, 10062, 10126, 10127});
    // The ranges cover volumes, amount, average price, amplitude and the deeper order levels, none
    // of which this fill reads from the packet.
    f.NoneRange(10064, 10072);
    f.NoneRange(10102, 10124);
    return f.Count();
}

int FillHongKongRow(RowCellSink& sink, const RowFillParams& p)
{
    // The stock is required here, because its market type sets the price step and its average
    // volume is read without a further test.
    if (!p.quote || !p.common || !p.stock)
        return 0;
    Filler f(sink, p);
    const auto qi = [&p](int offset) { return ReadAt<int32_t>(p.quote, offset); };
    const int32_t price = qi(12), prev = p.previousClose, volume = qi(16);
    const double amount = ReadAt<float>(p.quote, 20);
    f.SignAndMirror(price);
    f.Price(10048, qi(0));
    f.Price(10049, price);
    f.Price(10053, qi(4));
    f.Price(10054, qi(8));
    f.Price(10059, prev);
    f.Int(10050, price != 0 ? price - prev : 0, 0, p.priceUnit, p.decimals);
    f.Percent(10057, price, p.decimals);
    f.Amplitude(qi(4), qi(8));
    f.VolumeRatio(volume, p.common);
    f.Int(10051, volume, 0, 1, 0);
    f.Int(10052, ReadAt<int32_t>(p.common, 12), 0, 1, 0);
    f.Int(10065, ReadAt<int32_t>(p.common, 20), 0, 1, 0);
    f.Int(10066, ReadAt<int32_t>(p.common, 16), 0, 1, 0);
    // The packet gives only the best price of each side, but five volumes: bids from 36 and asks
    // from 56, 4 bytes apart.
    const int32_t bid = qi(24), ask = qi(28);
    for (int id : {10055, 10061, 10102})
        f.Price(id, bid);
    for (int id : {10056, 10063, 10112})
        f.Price(id, ask);
    for (int id : {10062, 10103})
        f.Int(id, qi(36), 0, 1, 0);
    for (int id : {10064, 10113})
        f.Int(id, qi(56), 0, 1, 0);
    // Deeper levels from the first price and the market's price step there.
    const uint16_t type = p.stock->m_code.m_wMarket;
    // Held as a double so that the divisions below keep the fraction of the price.
    const double unit = p.priceUnit;
    // Rounded, not cut: the step 0.01 is 0.00999... as a float, and cutting
    // its scaled value would give 9 where the price unit makes it 10.
    const int32_t bidTick = ClampToInt<int32_t>(std::round(GetPriceTick(static_cast<float>(bid / unit), type) * unit));
    const int32_t askTick = ClampToInt<int32_t>(std::round(GetPriceTick(static_cast<float>(ask / unit), type) * unit));
    int64_t bids = qi(36), asks = qi(56);
    for (int k = 1; k <= 4; ++k) {
        // With a bid of 1000 and a step of 10 the levels are 990, 980, 970 and 960; asks go upward
        // in the same way. The step found at the best price is used for all four, and a side
        // without a price gets none.
        f.Price(10104 + 2 * (k - 1), bid != 0 ? bid - k * bidTick : 0);
        f.Price(10114 + 2 * (k - 1), ask != 0 ? ask + k * askTick : 0);
        f.Int(10105 + 2 * (k - 1), qi(36 + 4 * k), 0, 1, 0);
        f.Int(10115 + 2 * (k - 1), qi(56 + 4 * k), 0, 1, 0);
        bids += qi(36 + 4 * k);
        asks += qi(56 + 4 * k);
    }
    f.Double(10067, std::trunc(amount), 0, 10000, 2);
    f.Price(10069, volume != 0 ? ClampToInt<int32_t>(amount * p.priceUnit / volume) : 0);
    f.OrderBook(bids, asks, 1);
    f.Int(10123, p.stock->m_nAvgVolume5, 0, 1, 0);
    // Taken from the packet, where the stock row works this column out from the finance record.
    f.Int(10124, ReadAt<int32_t>(p.common, 28), 0, 100, 2);
    f.Int(10122, qi(32), 0, p.priceUnit, p.decimals);
    f.None({10126, 10127});
    return f.Count();
}

int FillRowByMarket(RowCellSink& sink, const RowFillParams& p)
{
    if (!p.stock)
        return 0;
    const uint16_t type = p.stock->m_code.m_wMarket;
    // The top four bits give the market class, which decides the byte layout. A wrong choice here
    // would read fields at the wrong offsets.
    const uint16_t cls = type & 0xF000;
    if (cls == 0x4000 || cls == 0x5000)
        return FillFuturesRow(sink, p);
    // An index needs a nonzero second digit and a last digit of 0 or E: 0x1100 and 0x110E are
    // indexes, while 0x1101 and 0x1000 go on to the stock row.
    if (cls == 0x1000 && (type & 0x0F00) != 0 && ((type & 0x000F) == 0 || (type & 0x000F) == 0x0E))
        return FillIndexRow(sink, p);
    if (cls == 0x8000)
        return FillForexRow(sink, p);
    if (cls == 0x2000)
        return FillHongKongRow(sink, p);
    return FillStockRow(sink, p);
}

// No length is passed, so the caller must supply enough bytes for the kind: 20 for 100, 18 for
// 101, 56 for 106 and 107, and 44 for 108. An unknown kind writes nothing and returns 0.
int FillRowByKind(RowCellSink& sink, int row, int kind, const uint8_t* data, int flags)
{
    if (!data)
        return 0;
    // The stock stays unset, so the Filler looks up no market texts; a text stored in the sink
    // still takes precedence.
    RowFillParams p;
    p.row = row;
    p.flags = flags;
    Filler f(sink, p);
    const auto number = [&f](int id, int value) {
        CString text;
        // Written as plain text past the number formatter, so a 0 shows as 0 and not as the
        // no-value text.
        text.Format("%i", value);
        f.Text(id, text);
    };
    // Values whose text reads as 0 leave their cells as they are.
    const auto floats = [&f, data](int firstId, int count) {
        for (int k = 0; k < count; ++k) {
            CString text;
            text.Format("%.3f", static_cast<double>(ReadAt<float>(data, 8 + 4 * k)));
            if (std::atof(text.GetString()) != 0)
                f.Text(firstId + k, text);
        }
    };
    switch (kind) {
    case 100:
        number(10138, ReadAt<int32_t>(data, 8));
        number(10141, ReadAt<int32_t>(data, 12));
        number(10144, ReadAt<int32_t>(data, 16));
        break;
    case 101: {
        // Positive counts to the rising columns, negative ones to the falling.
        const auto pair = [&](int offset, int positiveId, int negativeId) {
            const int16_t count = ReadAt<int16_t>(data, offset);
            // A count of -3 at offset 8 goes to 10130 with its minus; a zero writes neither
            // column.
            if (count > 0)
                number(positiveId, count);
            else if (count < 0)
                number(negativeId, count);
        };
        pair(8, 10128, 10130);
        pair(10, 10129, 10131);
        pair(12, 10132, 10135);
        pair(14, 10133, 10136);
        pair(16, 10134, 10137);
        break;
    }
    case 106: floats(10204, 12); break;
    case 107: floats(10216, 12); break;
    case 108: floats(10228, 9); break;
    default: break;
    }
    return f.Count();
}

int FillMoneyFlowRow(RowCellSink& sink, int row, const uint8_t* item, int flags)
{
    if (!item)
        return 0;
    RowFillParams p;
    p.row = row;
    p.flags = flags;
    Filler f(sink, p);
    // Each class has its inflow at the offset and its outflow 4 bytes later, 30 bytes from class
    // to class. The last read ends at byte 116, so the item must be at least that long.
    const int offsets[4] = {18, 48, 78, 108};
    // The same columns in the same order as in FillStockRow, so either source can fill these
    // cells.
    const int columns[4] = {10247, 10244, 10241, 10238};
    double inflows = 0, outflows = 0;
    for (int k = 0; k < 4; ++k) {
        const double in = ReadAt<float>(item, offsets[k]), out = ReadAt<float>(item, offsets[k] + 4);
        inflows += in;
        outflows += out;
        f.Int(columns[k], ClampToInt<int32_t>(in), 0, 10000, 0);
        f.Signed(columns[k] + 1, ClampToInt<int32_t>(out), 10000, 0);
        f.Int(columns[k] + 2, ClampToInt<int32_t>(in - out), 0, 10000, 0);
    }
    // Net of all four classes, summed as doubles and cut to the 32-bit range only at the end.
    f.Int(10250, ClampToInt<int32_t>(inflows - outflows), 0, 10000, 0);
    return f.Count();
}
