/*
 * Formats numbers as cell texts for the quote tables. Each cell function picks a scale, a
 * reference and flags, lets the shared number formatters fill a local buffer and returns it as a
 * string. RatioCell and BigNumberCell add rules of their own for the no-value text.
 */
#include "draw/tables/CellFormat.h"

#include <cmath>

#include "draw/base/NumberFormat.h"
#include "draw/base/PacketFields.h"

namespace {

std::string Text(const char* buffer) { return std::string(buffer); }

}  // namespace

bool IsNoValue(const std::string& text) { return text == GetNoValueText().GetString(); }

// Moves the value half a unit away from zero, 2.5 to 3.0 and -2.5 to -3.0, and relies on
// ClampToInt to drop the fraction.
int64_t RoundHalfAway(double value) { return ClampToInt<int64_t>(value < 0 ? value - 0.5 : value + 0.5); }

std::string PriceCell(int32_t value, int32_t reference, int unit, int decimals)
{
    char out[64] = {};
    FormatNumberText(value, reference, unit, static_cast<int16_t>(decimals), out, 0);
    return Text(out);
}

std::string SignedCell(double value, int divisor, int decimals, bool percent)
{
    char out[64] = {};
    FormatDoubleText(value, 0, divisor, static_cast<int16_t>(decimals), out, percent ? FORMAT_PERCENT : 0);
    return Text(out);
}

std::string RatioCell(int64_t bid, int64_t ask, bool roundHalfAway)
{
    // The sum is the divisor below, so a zero sum has to leave here.
    if (bid + ask == 0 || bid == ask)
        return Text(GetNoValueText().GetString());
    double exact = static_cast<double>(bid - ask) * 10000.0 / static_cast<double>(bid + ask);
    // For 5 against 2 the exact figure is 4285.71: rounded 4286, cut 4285. With totals that are
    // not negative it stays within ±10000, so the 32-bit cast below holds it.
    int64_t ratio = roundHalfAway ? RoundHalfAway(exact) : static_cast<int64_t>(exact);
    char out[64] = {};
    FormatNumberText(static_cast<int32_t>(ratio), 0, 100, 2, out, FORMAT_PERCENT);
    return Text(out);
}

std::string BigNumberCell(double value, double wanLimit, int wanDecimals, double reference, bool roundWan)
{
    char out[64] = {};
    const char* unit = "";
    int32_t ref = ClampToInt<int32_t>(reference);
    // The limits are exclusive: exactly 100000000 is not yet shown in 亿. Only the unscaled branch
    // compares with the reference; the scaled ones pass 0.
    if (value > 100000000.0) {
        FormatDoubleText(value / 100000000.0, 0, 1, 2, out, 0);
        unit = "亿";
    } else if (value > wanLimit) {
        if (roundWan && wanDecimals == 0)
            FormatNumberText(ClampToInt<int32_t>(value), 0, 10000, 0, out, 0);
        else
            FormatDoubleText(value / 10000.0, 0, 1, static_cast<int16_t>(wanDecimals), out, 0);
        unit = "万";
    } else {
        FormatDoubleText(value, ref, 1, 0, out, 0);
    }
    std::string text = Text(out);
    // The no-value text stays without a unit, so that callers can still recognise it with
    // IsNoValue.
    if (!IsNoValue(text))
        text += unit;
    return text;
}

std::string PlainCell(double value)
{
    char out[64] = {};
    FormatDoubleText(value, 0, 1, 0, out, FORMAT_NO_SIGN);
    return Text(out);
}
