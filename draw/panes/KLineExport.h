#pragma once
// The TAB-separated text of the bars a technical-analysis pane shows, with
// its indicator columns and the bars of its overlaid stocks. Lines end in
// CR LF; the text is UTF-8 here and GBK in the file.

#include <span>
#include <string>
#include <vector>

#include "core/KLineRecord.h"

namespace kline_export {

// One output line of an indicator: its caption ("X" or "X.A") and values;
// a value at or beyond the markers leaves its cell empty.
struct Column {
    std::string caption;
    std::span<const double> values;
    double maxMarker = 2147483647.0;
    double minMarker = -2147483648.0;
};

struct StockBars {
    std::string name;
    std::string code;
    double priceUnit = 1000.0;
    std::span<const KLineRecord> bars;
};

// Bars first <= i < end of the main stock (with the columns), then, when
// there are overlays, each overlay's bars of the same range.
std::string BuildText(const StockBars& main, std::span<const Column> columns,
                      std::span<const StockBars> overlays, int first, int end);

// Writes the text as GBK; false when the file cannot be made.
bool WriteText(const char* path, const std::string& utf8);

}  // namespace kline_export
