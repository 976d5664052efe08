#pragma once
// Cell texts of the quote tables: every text starts with its sign marker
// ('+', '-' or a blank), and a value of 0 is the no-value text " －".

#include <cstdint>
#include <string>

// A price in price units against a reference price.
std::string PriceCell(int32_t value, int32_t reference, int unit, int decimals);
// value / divisor with the decimals and an optional '%', signed against 0.
std::string SignedCell(double value, int divisor, int decimals, bool percent);
// (a − b) × 10000 / (a + b), rounded as told, shown / 100 with 2 decimals and
// '%': the bid/ask ratio; the no-value text for equal or empty totals.
std::string RatioCell(int64_t bid, int64_t ask, bool roundHalfAway);
// A count or volume with 亿 above 100,000,000 (2 decimals) and 万 above the
// wan limit (wanDecimals decimals); at or below the limit the whole number.
// The sign is taken against reference. roundWan rounds a whole 万 figure
// instead of cutting it.
std::string BigNumberCell(double value, double wanLimit, int wanDecimals, double reference = 0,
                          bool roundWan = false);
// A whole number with a blank marker (the no-value text for 0).
std::string PlainCell(double value);
// Whether the text is the no-value text.
bool IsNoValue(const std::string& text);
// A number rounded half away from zero.
int64_t RoundHalfAway(double value);
