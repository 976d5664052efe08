#pragma once
// A report table that shows one indicator formula's lines: the bound
// formula's flagged outputs become columns 11324 onwards, and each computed
// line is written down its column, a value a row, beside the stock's code
// and name. The analysis reports that show formula lines derive from it.

#include <map>
#include <memory>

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

    // "PYM_DOWNLOADDATA_MSG" 2 from a run over the table's stocks: the start
    // is answered with the table's continue flag, the progress advances the
    // run's progress window, the end closes the run.
    LRESULT OnRunProgress(WPARAM code, LPARAM record);
    // Clears the continue flag of the table's run: its calculators stop
    // before their next stock.
    void StopRun();
    // Stocks reported computed by the current or last run, and its total.
    int RunDone() const { return m_runDone; }
    int RunTotal() const { return m_runTotal; }

protected:
    // A line of the table's own whose values go down the column of this id.
    void SetLineColumn(const IndicatorLine* line, int id) { m_lineColumns[line] = id; }

private:
    std::map<const IndicatorLine*, int> m_lineColumns;
    std::map<int, COLORREF> m_columnColours;  // column id -> its line's colour
    bool m_hiddenForCalc = false;
    // The run's continue flag, shared with the calculation while it reads it.
    std::shared_ptr<int> m_runContinue;
    int m_runStarts = 0;  // runs started and not yet ended (one a calculator)
    int m_runDone = 0;
    int m_runTotal = -1;
    int m_runShown = -1;  // the progress last shown, in 1/200ths

    DECLARE_MESSAGE_MAP()
};
