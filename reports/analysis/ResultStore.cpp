/*
 * Scales numbers into a display unit, keeps them as two-decimal text and reads that text back for
 * ranking. Ranking therefore sees the rounded value: 12345 is kept as 1.23 万 and ranks as 12300.
 */
#include "reports/analysis/ResultStore.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

void ResultCell::Set(const char* digits, const char* unitText, uint8_t text)
{
    number = digits ? digits : "";
    unit = unitText ? unitText : "";
    isText = text;
}

ScaledValue ScaleIntoUnit(double value)
{
    // The magnitude picks the unit, so -25000 becomes -2.5 万. The choice precedes rounding, so
    // 9999 shows as 10.00 千.
    const double magnitude = std::fabs(value);
    if (magnitude >= 100000000.0)
        return {value * 0.00000001, "亿", 100000000.0};
    if (magnitude >= 10000.0)
        return {value * 0.0001, "万", 10000.0};
    if (magnitude >= 1000.0)
        return {value * 0.001, "千", 1000.0};
    return {value, "", 1.0};
}

void ResultCell::SetNumber(double value)
{
    isText = 0;
    if (value == kResultInvalidValue) {
        number.Empty();
        unit.Empty();
        return;
    }
    const ScaledValue scaled = ScaleIntoUnit(value);
    number.Format("%.2f", scaled.value);
    unit = scaled.unit;
}

double ResultCell::Value() const
{
    if (isText)
        return 0;
    const double digits = std::atof(number.GetString());
    if (unit.IsEmpty())
        return digits;
    if (unit == "亿")
        return digits * 100000000.0;
    if (unit == "万")
        return digits * 10000.0;
    if (unit == "千")
        return digits * 1000.0;
    return 0;
}

double ResultSortValue(const RowValues* row, int32_t columnId)
{
    if (!row)
        return 0;
    const auto it = row->find(columnId);
    if (it == row->end())
        return 0;
    if (columnId == kResultTimeColumn) {
        // The colon is removed from a copy, so the cell still shows it; "09:05" ranks as 905,
        // before "10:30" at 1030.
        CString digits = it->second.number;
        digits.Remove(':');
        return std::atof(digits.GetString());
    }
    return it->second.Value();
}
