#pragma once
// Bars for the formula tool: read from a CSV file (date, open, high, low,
// close, volume, amount) or from a day history file of 40-byte records.

#include <cstdint>
#include <string>
#include <vector>

#include "core/KLineRecord.h"

struct BarSet {
    std::vector<KLineRecord> bars;
    int32_t priceUnit = 1000;  // the records' prices are price * priceUnit
    bool minuteBars = false;   // date codes with more than 8 digits
};

// CSV: one bar per line; a first line that does not start with a digit is a
// header; an empty field is a missing (invalid) value. Prices are stored
// with three decimals. On failure error names the line and the field.
bool ReadCsvBars(const std::string& path, BarSet& out, std::string& error);

// A history file: whole 40-byte records, prices scaled by priceUnit.
bool ReadHistoryBars(const std::string& path, int32_t priceUnit, BarSet& out, std::string& error);
