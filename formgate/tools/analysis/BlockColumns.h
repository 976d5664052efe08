#pragma once
// The columns of the block analysis, their file "blockanalyse.def", how a
// value shows in a column, and the aggregation of the per-stock values of a
// block class into one value per block and column.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/StockCode.h"
#include "platform/base/CString.h"

struct BlockAnalysisClass;

enum BlockMethod : int32_t {
    kBlockMean = 0,          // 算术平均
    kBlockFloatWeighted = 1, // 流通盘加权平均
    kBlockSum = 2,           // 全部累加
};

struct BlockColumnDef {
    CString name;
    CString formula;
    int32_t method = kBlockMean;
    int32_t format = 1;  // 0 "123", 1 "123.45", 2 "123.456", 3 "1.2345E+2"
    int32_t width = 70;
};

// The two columns every table starts with: block name and number of stocks.
std::vector<BlockColumnDef> FixedBlockColumns();

// The user columns of the file's text (the fixed ones are not in it). A
// name keeps its blanks: it is the whole text between the brackets.
std::vector<BlockColumnDef> ParseBlockColumns(const std::string& text);
// The file's text of the user columns (index 2 on of the columns).
std::string BlockColumnsText(const std::vector<BlockColumnDef>& columns);

// The file's user columns (none when it is missing; UTF-8 or GBK), and the
// file written anew (UTF-8, so that every name reads back as it was).
std::vector<BlockColumnDef> ReadBlockColumnsFile(const CString& path);
bool WriteBlockColumnsFile(const CString& path, const std::vector<BlockColumnDef>& columns);

// A value as the column's format shows it.
CString FormatBlockValue(double value, int32_t format);

// One row of a tab: a block, values[0] its number of stocks, values[k - 1]
// the value of column k (k >= 2).
struct BlockRow {
    CString name;
    std::vector<double> values;
};

// The host's result list of a class ordered by the stocks' code numbers.
class BlockSortIndex {
public:
    void Build(const BlockAnalysisClass& cls);
    // The position in the result list of the stock with that code; -1 when absent.
    int Find(const char* code) const;
    bool Empty() const { return m_pairs.empty(); }

private:
    std::vector<std::pair<long, int>> m_pairs;
};

// The values of the result at that position, when it has as many as the
// user columns; nullptr otherwise.
const std::vector<double>* BlockResultValues(const BlockAnalysisClass& cls, int index,
                                             std::vector<double>& scratch);
double BlockResultFloatShares(const BlockAnalysisClass& cls, int index);

// The rows of a class with each block's per-column value (column count n,
// user columns 2..n-1). A block without stocks, or without float shares for
// the weighted mean, shows 0.
std::vector<BlockRow> AggregateBlocks(const BlockAnalysisClass& cls, const std::vector<BlockColumnDef>& columns,
                                      const BlockSortIndex& index, void (*progress)(int percent, void* user) = nullptr,
                                      void* user = nullptr);

// The rows of a class before any calculation: name and number of stocks.
std::vector<BlockRow> BlockRowsOf(const BlockAnalysisClass& cls, size_t columnCount);

// The saved result: column names, then one line per row.
std::string BlockResultText(const std::vector<BlockColumnDef>& columns, const std::vector<BlockRow>& rows,
                            int computed);

// The distribution of one column over a class and over one block of it.
struct BlockHistogram {
    double min = 99999.0;
    double max = -99999.0;
    int market[100] = {};
    int block[100] = {};
    int marketScale = 0;
    int blockScale = 0;
    // Bin of a value, -1 when it lies in none.
    int Bin(double value) const;
    struct Line {
        CString name;
        CString code;
        StockCode stock;
        double value = 0;
    };
    std::vector<Line> lines;
};
BlockHistogram MakeBlockHistogram(const BlockAnalysisClass& cls, int blockIndex, int userColumn,
                                  const BlockSortIndex& index);

// The value labels' divisor of the chart (a power of ten) and its unit text.
double ChartDivisor(double min, double max);
CString ChartUnitText(double divisor);
