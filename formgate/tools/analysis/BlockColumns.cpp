/*
 * Turns the column file, the program's per-stock results and a block class into the numbers and
 * texts of the block analysis. ParseBlockColumns and BlockColumnsText convert the user columns
 * from and to text. BlockSortIndex maps a stock's code to its position in the class's result list;
 * AggregateBlocks and MakeBlockHistogram look stocks up through it, so it must be built from the
 * same class, and again after the result list changes. Columns 0 and 1 are the fixed ones: user
 * column k has its value at values[k - 2] of a stock's result and at values[k - 1] of a row.
 */
#include "formgate/tools/analysis/BlockColumns.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/FileReplace.h"
#include "core/StockInfo.h"
#include "formgate/tools/analysis/BlockAnalysisData.h"
#include "platform/base/PathMap.h"
#include "platform/base/TextEncoding.h"

namespace {

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// "format-method", the format a whole number of its own and the method one
// with an optional sign; false when either does not fit an int (such a
// line is skipped, as one that is not a number line).
bool ParseFormatLine(const std::string& line, int32_t& format, int32_t& method)
{
    const char* at = line.data();
    const char* end = line.data() + line.size();
    const auto [afterFormat, formatError] = std::from_chars(at, end, format);
    if (formatError != std::errc() || afterFormat == end || *afterFormat != '-')
        return false;
    at = afterFormat + 1;
    while (at != end && (*at == ' ' || *at == '\t'))
        ++at;
    // from_chars reads a minus sign but not a plus, so a plus is stepped over here: "1-+2" gives
    // method 2.
    if (at != end && *at == '+')
        ++at;
    const auto [afterMethod, methodError] = std::from_chars(at, end, method);
    return methodError == std::errc();
}

// One line of the file: a return or line feed inside would start another.
std::string OneLine(const CString& text)
{
    std::string line = text.GetString();
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return line;
}

// Reads at most six characters, so a code that fills all six needs no terminator. A null stock
// gives an empty text.
std::string CodeText(const CStockInfo* stock)
{
    if (!stock)
        return {};
    return std::string(stock->m_code.m_szCode, strnlen(stock->m_code.m_szCode, 6));
}

}  // namespace

std::vector<BlockColumnDef> FixedBlockColumns()
{
    return {BlockColumnDef{"板块名", "", 0, 0, 70}, BlockColumnDef{"股票数", "", 0, 0, 70}};
}

// Each bracketed line opens a column, and the formula and number lines after it fill in the latest
// one; such lines before the first bracket are dropped. What is not given keeps the defaults of
// BlockColumnDef. The lines "[A]", ";CLOSE" and "2-1" give a column A with formula CLOSE, format 2
// and method 1.
std::vector<BlockColumnDef> ParseBlockColumns(const std::string& text)
{
    std::vector<BlockColumnDef> columns;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        // The whole line, not its first word: a name with a blank comes back whole.
        const std::string line = Trim(text.substr(at, end - at));
        at = end;
        while (at < text.size() && (text[at] == '\n' || text[at] == '\r'))
            ++at;
        if (line.empty())
            continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            BlockColumnDef column;
            column.name = CString(line.substr(1, line.size() - 2).c_str());
            columns.push_back(column);
        } else if (std::isdigit(static_cast<unsigned char>(line.front()))) {
            int32_t format = 0;
            int32_t method = 0;
            if (!columns.empty() && ParseFormatLine(line, format, method)) {
                columns.back().format = format;
                columns.back().method = method;
            }
        } else if (line.front() == ';') {
            if (!columns.empty())
                columns.back().formula = CString(Trim(line.substr(1)).c_str());
        }
    }
    return columns;
}

std::string BlockColumnsText(const std::vector<BlockColumnDef>& columns)
{
    std::string text;
    // Starts at 2 to leave out the fixed columns. The leading ';' lets a formula that itself
    // begins with '[' or a digit read back as a formula. The width is not written, so a column
    // read back has the default one.
    for (size_t k = 2; k < columns.size(); ++k) {
        const BlockColumnDef& c = columns[k];
        // The formula as it reads back: its line is taken without the
        // blanks at either end.
        text += "[" + OneLine(c.name) + "]\n;" + Trim(OneLine(c.formula)) + "\n" + std::to_string(c.format) + "-" +
                std::to_string(c.method) + "\n";
    }
    return text;
}

CString FormatBlockValue(double value, int32_t format)
{
    CString text;
    // Negative zero equals 0.0 as well, so it shows without a sign.
    const bool zero = value == 0.0;
    switch (format) {
    case 0:
        // The cast drops the fraction without rounding: 123.9 shows as 123.
        text.Format("%d", static_cast<int>(value));
        return zero ? CString("0") : text;
    case 1:
        if (zero)
            return "0.00";
        text.Format("%.2f", value);
        return text;
    case 2:
        if (zero)
            return "0.000";
        text.Format("%.3f", value);
        return text;
    case 3:
        if (zero)
            return "0";
        text.Format("%e", value);
        return text;
    case 4:
        if (zero)
            return "0";
        text.Format("%.3f", value);
        return text;
    default:
        if (zero)
            return "0";
        text.Format("%.2f", value);
        return text;
    }
}

// Pairs each code, taken as a number, with its position in the result list. "000001" becomes 1,
// and Find converts its argument the same way. Null entries are left out but still count as
// positions.
void BlockSortIndex::Build(const BlockAnalysisClass& cls)
{
    m_pairs.clear();
    for (INT_PTR i = 0; i < cls.stocks.GetSize(); ++i) {
        const auto* stock = static_cast<const CStockInfo*>(cls.stocks.GetAt(i));
        if (stock)
            m_pairs.emplace_back(std::atol(CodeText(stock).c_str()), static_cast<int>(i));
    }
    // The stable sort keeps equal codes in result order, so Find's lower_bound lands on the first
    // of them.
    std::stable_sort(m_pairs.begin(), m_pairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

int BlockSortIndex::Find(const char* code) const
{
    const long key = std::atol(code);
    const auto it = std::lower_bound(m_pairs.begin(), m_pairs.end(), key,
                                     [](const auto& pair, long k) { return pair.first < k; });
    return it != m_pairs.end() && it->first == key ? it->second : -1;
}

// Copies the result's values into scratch and returns its address, so the pointer's contents last
// only until the next call with the same scratch. An index of -1 is accepted, which lets callers
// pass Find's answer straight in. An absent or empty result gives nullptr.
const std::vector<double>* BlockResultValues(const BlockAnalysisClass& cls, int index, std::vector<double>& scratch)
{
    if (index < 0 || index >= cls.values.GetSize())
        return nullptr;
    const auto* values = static_cast<const CArray<double, double>*>(cls.values.GetAt(index));
    if (!values || values->GetSize() == 0)
        return nullptr;
    scratch.assign(values->GetData(), values->GetData() + values->GetSize());
    return &scratch;
}

// A missing figure gives 0, which takes the stock out of both sums of the weighted mean.
double BlockResultFloatShares(const BlockAnalysisClass& cls, int index)
{
    if (index < 0 || index >= cls.floatShares.GetSize())
        return 0.0;
    const auto* shares = static_cast<const double*>(cls.floatShares.GetAt(index));
    return shares ? *shares : 0.0;
}

std::vector<BlockRow> BlockRowsOf(const BlockAnalysisClass& cls, size_t columnCount)
{
    std::vector<BlockRow> rows;
    for (INT_PTR b = 0; b < cls.blocks.GetSize(); ++b) {
        const auto* block = static_cast<const BlockAnalysisBlock*>(cls.blocks.GetAt(b));
        if (!block)
            continue;
        BlockRow row;
        row.name = block->name;
        // One slot for each column but the name, and at least the one for the stock count: five
        // columns give four values, none at all still give one. The window relies on this when
        // rows are made before its columns are loaded.
        row.values.assign(std::max<size_t>(columnCount, 2) - 1, 0.0);
        row.values[0] = static_cast<double>(block->stocks.GetSize());
        rows.push_back(std::move(row));
    }
    return rows;
}

// Finds the result of each stock in a block through the index, adds its values up per user column,
// and then divides where the method is a mean. For a method that is neither mean the bare sum
// stays.
std::vector<BlockRow> AggregateBlocks(const BlockAnalysisClass& cls, const std::vector<BlockColumnDef>& columns,
                                      const BlockSortIndex& index, void (*progress)(int, void*), void* user)
{
    const size_t n = columns.size();
    std::vector<BlockRow> rows = BlockRowsOf(cls, n);
    const auto blockCount = static_cast<int>(rows.size());
    std::vector<double> scratch;
    int b = 0;
    for (INT_PTR at = 0; at < cls.blocks.GetSize(); ++at) {
        const auto* block = static_cast<const BlockAnalysisBlock*>(cls.blocks.GetAt(at));
        if (!block)
            continue;
        // b counts just the non-null blocks, as BlockRowsOf does when it makes the rows; the
        // position "at" also passes null entries and could point to the wrong row.
        BlockRow& row = rows[static_cast<size_t>(b)];
        const auto stockCount = static_cast<double>(block->stocks.GetSize());
        std::vector<double> sums(n, 0.0);
        double floatSum = 0.0;
        for (INT_PTR s = 0; s < block->stocks.GetSize(); ++s) {
            const int found = index.Find(CodeText(static_cast<const CStockInfo*>(block->stocks.GetAt(s))).c_str());
            const std::vector<double>* values = BlockResultValues(cls, found, scratch);
            if (!values)
                continue;
            const double f = BlockResultFloatShares(cls, found);
            for (size_t k = 2; k < n; ++k) {
                // User columns beyond the values a result holds count as 0.
                const double v = k - 2 < values->size() ? (*values)[k - 2] : 0.0;
                sums[k] += columns[k].method == kBlockFloatWeighted ? v * f : v;
            }
            floatSum += f;
        }
        for (size_t k = 2; k < n; ++k) {
            // The plain mean divides by all stocks of the block, with or without a result: 10 and
            // 20 in a block of four give 7.5. The weighted mean divides by the float shares added
            // up above: 10 with 1 share and 20 with 3 give 70 / 4 = 17.5.
            double value = sums[k];
            if (columns[k].method == kBlockMean)
                value = stockCount > 0 ? sums[k] / stockCount : 0.0;
            else if (columns[k].method == kBlockFloatWeighted)
                value = floatSum != 0.0 ? sums[k] / floatSum : 0.0;
            row.values[k - 1] = value;
        }
        ++b;
        // The percentage runs above 100 and up to 200: four blocks report 125, 150, 175 and 200.
        if (progress && blockCount > 0)
            progress(100 + 100 * b / blockCount, user);
    }
    return rows;
}

std::string BlockResultText(const std::vector<BlockColumnDef>& columns, const std::vector<BlockRow>& rows,
                            int computed)
{
    std::string text;
    for (const BlockColumnDef& column : columns)
        text += std::string(column.name.GetString()) + "\t\t";
    text += "\r\n";
    char cell[128];
    for (const BlockRow& row : rows) {
        const std::string name = row.name.GetString();
        const double stocks = row.values.empty() ? 0.0 : row.values[0];
        // Lengths count the file's GBK bytes, as the columns line up in them.
        const bool longName = GbkByteLength(name) > 7;
        // A name of eight bytes or more already reaches the next eight-wide tab stop, so it is
        // followed by one tab instead of two.
        std::snprintf(cell, sizeof cell, longName ? "\t%.0f\t\t" : "\t\t%.0f\t\t", stocks);
        text += name + cell;
        // computed counts the fixed columns too, so 2 writes no user values at all.
        for (int k = 2; k < computed && static_cast<size_t>(k - 1) < row.values.size(); ++k) {
            std::snprintf(cell, sizeof cell, "%.2f\t\t", row.values[static_cast<size_t>(k - 1)]);
            text += cell;
        }
        text += "\r\n";
    }
    return text;
}

int BlockHistogram::Bin(double value) const
{
    const double width = (max - min) * 0.01;
    // A range without width, as when all values are 0, cannot be divided into bins; a value equal
    // to min then goes to bin 0. The negated test also catches a NaN width.
    if (!(width > 0.0))
        return value == min ? 0 : -1;
    // With min 0 and max 101 the width is 1.01, so 100 gives 99.0099 and bin 99. The upper end
    // itself belongs to no bin.
    const double at = (value - min) / width;
    if (at < 0.0 || at >= 100.0)
        return -1;
    return static_cast<int>(at);
}

// Takes the range from the whole class first and sorts both the class and the block into it, so
// that their bins can be compared. userColumn counts from 0 without the fixed columns, and
// blockIndex is the position in cls.blocks. An index outside that array leaves the block's bins
// and lines empty.
BlockHistogram MakeBlockHistogram(const BlockAnalysisClass& cls, int blockIndex, int userColumn,
                                  const BlockSortIndex& index)
{
    BlockHistogram h;
    std::vector<double> scratch;
    auto valueAt = [&](int result, double& out) {
        const std::vector<double>* values = BlockResultValues(cls, result, scratch);
        if (!values || userColumn < 0 || static_cast<size_t>(userColumn) >= values->size())
            return false;
        out = (*values)[static_cast<size_t>(userColumn)];
        return true;
    };
    for (int i = 0; i < cls.stocks.GetSize(); ++i) {
        double v = 0;
        if (valueAt(i, v)) {
            h.min = std::min(h.min, v);
            h.max = std::max(h.max, v);
        }
    }
    // A negative largest value would fall outside a range ending at max x 1.01.
    h.max = h.max >= 0 ? h.max * 1.01 : h.max * 0.99;
    for (int i = 0; i < cls.stocks.GetSize(); ++i) {
        double v = 0;
        if (valueAt(i, v))
            if (const int bin = h.Bin(v); bin >= 0)
                ++h.market[bin];
    }
    const auto* block = blockIndex >= 0 && blockIndex < cls.blocks.GetSize()
                            ? static_cast<const BlockAnalysisBlock*>(cls.blocks.GetAt(blockIndex))
                            : nullptr;
    for (INT_PTR s = 0; block && s < block->stocks.GetSize(); ++s) {
        const auto* stock = static_cast<const CStockInfo*>(block->stocks.GetAt(s));
        if (!stock)
            continue;
        double v = 0;
        // A stock without a value still gets its line, with 0, and is counted in the bin of 0 when
        // the range has one.
        if (!valueAt(index.Find(CodeText(stock).c_str()), v))
            v = 0;
        BlockHistogram::Line line;
        line.name = CString(std::string(stock->m_szName, strnlen(stock->m_szName, 16)).c_str());
        line.code = CString(CodeText(stock).c_str());
        line.stock = stock->m_code;
        line.value = v;
        h.lines.push_back(line);
        if (const int bin = h.Bin(v); bin >= 0)
            ++h.block[bin];
    }
    const int marketMost = *std::max_element(std::begin(h.market), std::end(h.market));
    const int blockMost = *std::max_element(std::begin(h.block), std::end(h.block));
    // Leaves about a tenth of room above the fullest bin: 50 gives 5 + 50 + 1 = 56. The added 1
    // keeps the scale above 0 when the bins are empty.
    h.marketScale = marketMost / 10 + marketMost + 1;
    h.blockScale = blockMost / 10 + blockMost + 1;
    return h;
}

// Counts how often each end must be divided by ten until at most two whole digits are left, and
// takes the larger count. For 0 and 12345 that is 3, so the divisor is 1000 and the upper end
// reads 12.345. The sign plays no part.
double ChartDivisor(double min, double max)
{
    auto digits = [](double v) {
        int e = 0;
        double a = std::fabs(v);
        while (std::floor(a) >= 100.0) {
            a /= 10.0;
            ++e;
        }
        return e;
    };
    return std::pow(10.0, std::max(digits(min), digits(max)));
}

// Picks the largest unit not above the divisor and puts the remaining factor before it: 100000
// gives "X10万", 1000 gives "X1千".
CString ChartUnitText(double divisor)
{
    CString text;
    const auto d = static_cast<long long>(divisor);
    if (d >= 100000000)
        text.Format("X%lld亿", d / 100000000);
    else if (d >= 1000000)
        text.Format("X%lld百万", d / 1000000);
    else if (d >= 10000)
        text.Format("X%lld万", d / 10000);
    else if (d >= 1000)
        text.Format("X%lld千", d / 1000);
    else if (d >= 100)
        text.Format("X%lld百", d / 100);
    else
        text.Format("X%lld", d);
    return text;
}

std::vector<BlockColumnDef> ReadBlockColumnsFile(const CString& path)
{
    // Opened as binary so that DecodeFileText sees the file's bytes without line-end conversion.
    std::ifstream file(ToNativePath(path.GetString()), std::ios::binary);
    if (!file)
        return {};
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return ParseBlockColumns(DecodeFileText(bytes));
}

bool WriteBlockColumnsFile(const CString& path, const std::vector<BlockColumnDef>& columns)
{
    // UTF-8, as every settings file the program writes; the reader takes
    // files in the old encoding too.
    const std::string text = BlockColumnsText(columns);
    return ReplaceFileContent(path.GetString(), text.data(), text.size()) != FALSE;
}
