/*
 * Fills a BarSet with bar records from a text or a binary source. CSV text goes line by line
 * through ParseLine, which splits it, turns each field into a number and scales it into the
 * record's 32-bit words, while history records are taken as they lie in the file. Both readers
 * mark the set as minute bars once one date code has more than 8 digits, and both fail on a source
 * without a bar.
 */
#include "apps/formula_eval/BarFile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Stands for a missing value. The upper limits for prices and amounts in ParseLine stop one short
// of it, so a real price or amount cannot be mistaken for it.
constexpr int32_t kInvalidField = 2147483647;
constexpr char const* kFieldNames[] = {"date", "open", "high", "low", "close", "volume", "amount"};

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A number of the field, or nothing for an empty field; false when the text is no number.
bool ParseNumber(const std::string& text, bool& empty, double& value)
{
    empty = text.empty();
    if (empty)
        return true;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // strtod also reads inf and nan as numbers and turns a value too large for a double into
    // infinity; isfinite refuses them all.
    return end && *end == '\0' && std::isfinite(value);
}

// The field as stored in the 32-bit word of the record: scaled, rounded,
// and within the word's range (the invalid mark excluded).
bool Store(double value, double scale, double low, double high, int64_t& stored)
{
    // Rounding comes before the range test, so 12.345 at scale 1000 is tested and kept as 12345.
    const double scaled = std::round(value * scale);
    if (!(scaled >= low && scaled <= high))
        return false;
    stored = static_cast<int64_t>(scaled);
    return true;
}

bool ParseLine(const std::string& line, int lineNumber, KLineRecord& bar, std::string& error)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');)
        fields.push_back(Trim(field));
    // getline yields no field after a closing comma, so the empty last one is added by hand:
    // "20240305,1,2,1,2," has six fields.
    if (!line.empty() && line.back() == ',')
        fields.emplace_back();
    if (fields.size() < 5 || fields.size() > 7) {
        error = "line " + std::to_string(lineNumber) + ": expected date, open, high, low, close[, volume[, amount]]";
        return false;
    }
    // A volume or amount left off the line becomes an empty field here and so gets the invalid
    // mark in the loop below.
    fields.resize(7);
    std::memset(&bar, 0, sizeof bar);
    int32_t* words[] = {&bar.m_nDate,  &bar.m_nOpen, &bar.m_nHigh,   &bar.m_nLow,
                        &bar.m_nClose, nullptr,      &bar.m_nAmount};
    for (size_t i = 0; i < fields.size(); ++i) {
        bool empty = false;
        double value = 0.0;
        if (!ParseNumber(fields[i], empty, value)) {
            error = "line " + std::to_string(lineNumber) + ": " + kFieldNames[i] + " is not a number";
            return false;
        }
        int64_t stored = kInvalidField;
        bool fits = true;
        if (!empty) {
            switch (i) {
            case 0:  // up to the minute codes of the 2030s, kept as an unsigned word
                fits = Store(value, 1.0, 1.0, 4294967295.0, stored);
                break;
            case 5:
                fits = Store(value, 1.0, 0.0, 4294967294.0, stored);
                break;
            case 6:
                fits = Store(value, 1.0, -2147483647.0, 2147483646.0, stored);
                break;
            default:
                fits = Store(value, 1000.0, -2147483647.0, 2147483646.0, stored);
                break;
            }
        }
        if (!fits) {
            error = "line " + std::to_string(lineNumber) + ": " + kFieldNames[i] + " does not fit the bar record";
            return false;
        }
        // The cast through uint32_t keeps the low 32 bits, so a date or volume above 2147483647
        // survives as its bit pattern and a negative price keeps its sign.
        if (i == 5) {
            bar.m_nVolume = static_cast<int32_t>(static_cast<uint32_t>(stored));
        } else {
            *words[i] = static_cast<int32_t>(static_cast<uint32_t>(stored));
        }
    }
    return true;
}

}  // namespace

bool ReadCsvBars(const std::string& path, BarSet& out, std::string& error)
{
    std::ifstream file(path);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    // Reset only after the file has opened. When a later line fails, out still holds the bars read
    // before it.
    out = BarSet{};
    out.priceUnit = 1000;
    int lineNumber = 0;
    for (std::string line; std::getline(file, line);) {
        // Blank lines count too, so the number in an error is the line's place in the file.
        ++lineNumber;
        const std::string text = Trim(line);
        if (text.empty())
            continue;
        if (lineNumber == 1 && !(text[0] >= '0' && text[0] <= '9'))
            continue;
        KLineRecord bar{};
        if (!ParseLine(text, lineNumber, bar, error))
            return false;
        out.minuteBars = out.minuteBars || bar.MinuteTime() > 99999999u;
        out.bars.push_back(bar);
    }
    if (out.bars.empty()) {
        error = path + " holds no bars";
        return false;
    }
    return true;
}

bool ReadHistoryBars(const std::string& path, int32_t priceUnit, BarSet& out, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    out = BarSet{};
    out.priceUnit = priceUnit > 0 ? priceUnit : 1000;
    KLineRecord bar{};
    // A read that ends inside a record fails, so a file of 100 bytes gives two bars and its last
    // 20 bytes are dropped.
    while (file.read(reinterpret_cast<char*>(&bar), sizeof bar)) {
        out.minuteBars = out.minuteBars || bar.MinuteTime() > 99999999u;
        out.bars.push_back(bar);
    }
    if (out.bars.empty()) {
        error = path + " holds no whole bar record";
        return false;
    }
    return true;
}
