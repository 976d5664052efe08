/*
 * Splits a settings value at its semicolons and turns the third field kept into a market number.
 */
#include "views/ReportTabMarket.h"

#include <cstdlib>
#include <vector>

std::optional<uint16_t> ReportTabMarketOfValue(const CString& value)
{
    // Empty fields are dropped, so ";;" counts as one separator.
    std::vector<CString> fields;
    for (int start = 0; start <= value.GetLength();) {
        int end = value.Find(';', start);
        if (end < 0)
            end = value.GetLength();
        if (end > start)
            fields.push_back(value.Mid(start, end - start));
        start = end + 1;
    }
    if (fields.size() < 3 || fields[2].Find(',') >= 0)
        return std::nullopt;
    // "a;;b;1200" keeps a, b and 1200 and gives 0x1200. Text without leading hexadecimal digits
    // gives 0.
    return static_cast<uint16_t>(std::strtol(fields[2].GetString(), nullptr, 16));
}
