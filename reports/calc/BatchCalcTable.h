#pragma once
// A report table that shows one indicator formula's lines: the bound
// formula's flagged outputs become columns 11324 onwards, and each computed
// line is written down its column, a value a row, beside the stock's code
// and name. The analysis reports that show formula lines derive from it.

#include <map>

#include "grid/table/QKGridTable.h"
#include "reports/calc/BatchCalcMixin.h"

inline constexpr int kCodeColumnId = 10058;
inline constexpr int kNameColumnId = 10047;

class CBatchCalcTable : public CQKGridTable, public CBatchCalc {
public:
    CBatchCalcTable();
    ~CBatchCalcTable() override;

    void SetResultLines(std::vector<std::unique_ptr<IndicatorLine>>* lines) override;
    void OnCalcNotify(int index, IndicatorLine* line, StockRecord* record, int* rowCounter, int flags) override;
    // Writes the line's values, one a row, into its column (from the bottom
    // for a single calculation); rows are made first when there are none and
    // the calculation is a single one or part of a run.
    virtual void FillCalcResults(int index, IndicatorLine* line, StockRecord* record, int* rowCounter, int width,
                                 int flags);

    // The column id a line was given (0 for a line without a column).
    int ColumnIdOfLine(const IndicatorLine* line) const;
    // A line's values are drawn in the line's colour, as its chart draws it
    // (a selected cell keeps the selection's text colour).
    bool DrawCellText(CDC* dc, int row, int column, const CRect& rect, const CString& text,
                      ReportColumn* descriptor) override;

protected:
    // A line of the table's own whose values go down the column of this id.
    void SetLineColumn(const IndicatorLine* line, int id) { m_lineColumns[line] = id; }

private:
    std::map<const IndicatorLine*, int> m_lineColumns;
    std::map<int, COLORREF> m_columnColours;  // column id -> its line's colour
    bool m_hiddenForCalc = false;
};
