#include "grid/columns/CellValues.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/StockInfo.h"

namespace {

CString NoValue(int flags) { return (flags & kBlankNoValue) ? CString(" ") : CString(NoValueText()); }

char Mark(double value, double reference, int flags)
{
    if (value > reference)
        return (flags & kNoRiseMark) ? ' ' : '+';
    if (value < reference)
        return (flags & kNoFallMark) ? ' ' : '-';
    return ' ';
}

CString Compose(char mark, const char* body, int flags)
{
    CString text;
    text.Format("%c%s%s", mark, body, (flags & kPercentSign) ? "%" : "");
    return text;
}

template <typename T>
T ReadAt(const uint8_t* base, int offset)
{
    T value{};
    std::memcpy(&value, base + offset, sizeof(T));
    return value;
}

// Rounds half away from zero, as the fills do for their ratios.
int32_t RoundAway(double v) { return static_cast<int32_t>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

class Filler {
public:
    Filler(RowCellSink& sink, const RowFillParams& p) : m_sink(sink), m_p(p) {}

    // Column index, or -1; a stored text of the market replaces the value.
    bool Target(int id, int& column)
    {
        CString stored;
        column = m_sink.FindColumn(id, &stored);
        if (column < 0)
            return false;
        if (!stored.IsEmpty()) {
            Set(column, stored, m_p.flags);
            return false;
        }
        return true;
    }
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
        if (text != NoValueText())
            text = "-" + text.Mid(1);
        Set(column, text, m_p.flags);
    }
    void Double(int id, double value, double reference, double divisor, int16_t decimals)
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
    bool Shows(int id)
    {
        CString stored;
        return m_sink.FindColumn(id, &stored) >= 0;
    }
    int Count() const { return m_count; }

private:
    void Set(int column, const CString& text, int flags)
    {
        m_sink.SetCellText(m_p.row, column, text, flags);
        ++m_count;
    }

    RowCellSink& m_sink;
    const RowFillParams& m_p;
    int m_count = 0;
};

}  // namespace

const char* NoValueText() { return " －"; }

CString FormatNumberText(int32_t value, int32_t reference, int32_t divisor, int16_t decimals, int flags)
{
    if (divisor == 0)
        divisor = 1;
    if (value == 0 || divisor < 0)
        return NoValue(flags);
    const int64_t magnitude = std::llabs(static_cast<int64_t>(value));
    const int64_t quotient = magnitude / divisor;
    char body[64];
    if (decimals < 0) {
        std::snprintf(body, sizeof(body), "%0*lld", -decimals, static_cast<long long>(quotient));
    } else if (decimals > 0) {
        std::snprintf(body, sizeof(body), "%.*f", static_cast<int>(decimals),
                      static_cast<double>(magnitude) / static_cast<double>(divisor));
    } else {
        if (quotient == 0)
            return NoValue(flags);
        std::snprintf(body, sizeof(body), "%.0f", static_cast<double>(magnitude) / static_cast<double>(divisor));
    }
    return Compose(Mark(value, reference, flags), body, flags);
}

CString FormatDoubleText(double value, double reference, double divisor, int16_t decimals, int flags)
{
    if (divisor == 0)
        divisor = 1;
    if (value == 0 || divisor < 0 || !std::isfinite(value))
        return NoValue(flags);
    const double quotient = std::fabs(value) / divisor;
    char body[64];
    if (decimals < 0) {
        std::snprintf(body, sizeof(body), "%0*.0f", -decimals, std::trunc(quotient));
    } else if (decimals > 0) {
        std::snprintf(body, sizeof(body), "%.*f", static_cast<int>(decimals), quotient);
    } else {
        if (std::trunc(quotient) == 0)
            return NoValue(flags);
        std::snprintf(body, sizeof(body), "%.0f", quotient);
    }
    return Compose(Mark(value, reference, flags), body, flags);
}

CString VisibleCellText(const CString& text, int32_t style)
{
    if (text.IsEmpty())
        return text;
    const char first = text.GetString()[0];
    if (first == '!')
        return " ";
    const bool dropMark = ((style & 0x400) && !(style & 0x800)) || (style & 0x100) || (style & 0x200);
    if (dropMark && (first == '-' || first == '+' || first == ' ') && text != NoValueText())
        return text.Mid(1);
    return text;
}

int FillStockRow(RowCellSink& sink, const RowFillParams& p)
{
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
    if (lot == 0)
        lot = 100;
    const int changeFlags = price != 0 ? 0x40 : 0;
    const auto percentOf = [prev](int64_t delta) { return static_cast<int32_t>(delta * 100); };

    // Chart short-cut sign and the price mirrored around the previous close.
    f.Text(10076, price > prev ? "+" : price < prev ? "-" : " ");
    f.Price(10077, price != 0 ? static_cast<int32_t>(static_cast<int64_t>(prev) * prev / price) : 0);
    f.Price(10048, open);
    f.Price(10049, price);
    f.Price(10053, high);
    f.Price(10054, low);
    const int32_t change = price != 0 ? price - prev : 0;
    f.Int(10050, change, 0, p.priceUnit, p.decimals, changeFlags);
    f.Int(10051, volume, 0, lot, 0);
    f.Int(10052, ReadAt<int32_t>(c, 12), 0, lot, 0);
    for (int id : {10055, 10061, 10102})
        f.Price(id, qi(24));
    for (int id : {10056, 10063, 10112})
        f.Price(id, qi(64));
    const bool percentKnown = prev != 0 && price != 0;
    f.Int(10057, percentKnown ? percentOf(change) : 0, 0, prev, p.decimals, changeFlags);
    const int32_t bid1 = qi(24);
    f.Int(10083, prev != 0 && bid1 != 0 ? percentOf(static_cast<int64_t>(bid1) - prev) : 0, 0, prev, p.decimals,
          changeFlags);
    f.Price(10059, prev);

    const uint32_t average5 = p.stock ? static_cast<uint32_t>(p.stock->m_nAvgVolume5) : 0;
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
    f.Price(10069, volume != 0 ? static_cast<int32_t>(amount * p.priceUnit / volume) : 0);
    f.Int(10070, prev > 0 ? percentOf(static_cast<int64_t>(high) - low) : 0, 0, prev > 0 ? prev : 1, 2);

    int64_t bids = 0, asks = 0;
    for (int level = 0; level < 5; ++level) {
        bids += qi(28 + 8 * level);
        asks += qi(68 + 8 * level);
    }
    const int64_t difference = bids - asks;
    const int64_t total = bids + asks;
    f.Int(10071, total != 0 && difference != 0 ? RoundAway(static_cast<double>(difference) * 10000 / total) : 0, 0,
          100, 2);
    f.Int(10072, static_cast<int32_t>(difference), 0, lot, 0);

    for (int level = 1; level < 5; ++level) {
        f.Price(10104 + 2 * (level - 1), qi(24 + 8 * level));
        f.Int(10105 + 2 * (level - 1), qi(28 + 8 * level), 0, lot, 0);
        f.Price(10114 + 2 * (level - 1), qi(64 + 8 * level));
        f.Int(10115 + 2 * (level - 1), qi(68 + 8 * level), 0, lot, 0);
    }
    f.Int(10126, qi(108), 0, 10000, p.decimals);
    f.Int(10127, qi(108), 0, 100, 0);
    f.Int(10123, static_cast<int32_t>(average5), 0, 1, 0);

    // Order statistics of the common part: inflow/outflow pairs of the
    // extra-large, large, medium and small classes.
    double inflows = 0, outflows = 0;
    const int classColumns[4] = {10247, 10244, 10241, 10238};
    for (int k = 0; k < 4; ++k) {
        const double in = cf(32 + 8 * k), out = cf(36 + 8 * k);
        inflows += in;
        outflows += out;
        f.Int(classColumns[k], static_cast<int32_t>(in), 0, 10000, 0);
        f.Signed(classColumns[k] + 1, static_cast<int32_t>(out), 10000, 0);
        f.Int(classColumns[k] + 2, static_cast<int32_t>(in - out), 0, 10000, 0);
    }
    f.Int(10250, static_cast<int32_t>(inflows - outflows), 0, 10000, 0);
    for (int k = 0; k < 6; ++k)
        f.Int(10204 + k, static_cast<int32_t>(cf(96 + 4 * k) * 10000), 0, 10000, 2);
    f.Int(10210, static_cast<int32_t>(cf(120)), 0, 1, 2);
    f.Int(10211, static_cast<int32_t>(cf(124)), 0, 1, 2);
    for (int k = 0; k < 4; ++k)
        f.Int(10212 + k, static_cast<int32_t>(cf(128 + 4 * k) * 10000), 0, 100, 2);
    for (int k = 0; k < 12; ++k) {
        CString text;
        text.Format("%0.0f", cf(144 + 4 * k));
        if (std::atof(text.GetString()) != 0)
            f.Text(10216 + k, text);
    }
    return f.Count();
}

int FillRowByMarket(RowCellSink& sink, const RowFillParams& p)
{
    if (!p.stock)
        return 0;
    const uint16_t type = p.stock->m_code.m_wMarket;
    const uint16_t cls = type & 0xF000;
    const bool index = cls == 0x1000 && (type & 0x0F00) != 0 && ((type & 0x000F) == 0 || (type & 0x000F) == 0x0E);
    if (cls == 0x4000 || cls == 0x5000 || index || cls == 0x8000 || cls == 0x2000)
        return 0;  // their own fills come with the report table
    return FillStockRow(sink, p);
}
