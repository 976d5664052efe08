#pragma once
// The result store of an analysis report: per stock, per column, one value
// already scaled into its unit (千, 万 or 亿) as the report shows it, and
// the value that unit stands for when the rows are ranked.

#include <cstdint>
#include <unordered_map>

#include "platform/base/CString.h"

inline constexpr int32_t kResultInvalidValue = 2147483647;
// The time column: "10:30" ranks as 1030.
inline constexpr int32_t kResultTimeColumn = 11000;

struct ResultCell {
    uint8_t isText = 0;
    CString number;  // the digits, already scaled into the unit
    CString unit;    // empty, "千", "万" or "亿"

    void Set(const char* digits, const char* unitText, uint8_t text);
    // The plain form: "%.2f" of the value scaled into its unit; the invalid
    // value leaves the cell empty.
    void SetNumber(double value);
    // number x 1 000, 10 000 or 100 000 000 for its unit; 0 for a text cell
    // or a unit the report does not write.
    double Value() const;
    CString Text() const { return number + unit; }
};

using RowValues = std::unordered_map<int32_t, ResultCell>;

// A value brought into the report's units: the scaled value, the unit and
// the factor the unit stands for.
struct ScaledValue {
    double value = 0;
    const char* unit = "";
    double factor = 1;
};
ScaledValue ScaleIntoUnit(double value);

// What a row ranks by in a column: 0 without the cell; the time column's
// number read with its ':' removed; otherwise the cell's value.
double ResultSortValue(const RowValues* row, int32_t columnId);
