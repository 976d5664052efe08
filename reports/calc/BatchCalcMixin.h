#pragma once
// CBatchCalc: what a report table needs to show one indicator formula's
// lines: the formula bound by name and type, its output lines computed for
// one stock or for a list of stocks (or codes) on the table's own data
// source, and notices through which the table turns the lines into columns
// and writes the values into its rows.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "comm/BatchThread.h"
#include "platform/base/CString.h"

class CExpression;
class CQKDataSource;
class CQKDisk;
class CStockInfo;
class CWnd;
struct IndicatorLine;
struct StockRecord;

// lParam of "PYM_DOWNLOADDATA_MSG" wParam 2 that a run sends its owner.
struct BatchRunProgress {
    enum Kind : int32_t { kStart = 0, kEnd = 2, kProgress = 5 };
    int32_t kind = kStart;
    int32_t total = -1;
    int32_t position = 0;
    CString text;
    int32_t two = 2;
};
inline constexpr WPARAM kBatchRunProgressCode = 2;

class CBatchCalc : public CBatchThread {
public:
    // The binding's flag word.
    enum : uint16_t { kBindingDescribed = 2048, kBindingNotFound = 4096 };
    // CalculateStock's flags.
    enum : int { kCalcSingle = 1, kCalcStartNotice = 2, kCalcEndNotice = 4, kCalcInRun = 16 };

    struct Binding {
        CString name;
        CString description;
        CString parameterText;  // "(12,26,9)" or empty
        uint8_t type = 0;       // 1, 2, 4 or 8
        uint16_t flags = 0;
        CString extra;
    };

    CBatchCalc();
    ~CBatchCalc() override;

    // Binds the formula of the formula table: one line per output, the
    // flagged outputs named; false for a bad name or type, or a formula
    // without a flagged output.
    bool BindFormula(const CString& name, uint8_t type);
    // Computes the bound formula's lines for the stock the record names
    // (bit 0: a single calculation, the source takes the stock first, both
    // notices; 2 start notice; 4 end notice; 16 part of a run).
    virtual void CalculateStock(const CStockInfo* stock, StockRecord* record, int flags);
    // The lines for every stock (or code text) in turn, with progress to the
    // owner, who may stop the run through the continue flag it is given.
    virtual void RunOverStocks(const std::vector<const CStockInfo*>& stocks, const StockRecord* pattern);
    virtual void RunOverCodes(const std::vector<CString>& codes, const StockRecord* pattern);

    // The table's side: new lines (or none), and a line computed, a run's
    // start or end (line null).
    virtual void SetResultLines(std::vector<std::unique_ptr<IndicatorLine>>* lines) {}
    virtual void OnCalcNotify(int index, IndicatorLine* line, StockRecord* record, int* rowCounter, int flags) {}

    // "(v1,v2,...)" of the formula's parameter values, "%.3f" trimmed; empty
    // without parameters.
    static CString FormatParameters(const CExpression* formula);

    const Binding& GetBinding() const { return m_binding; }
    const std::vector<std::unique_ptr<IndicatorLine>>& Lines() const { return m_lines; }
    IndicatorLine* LineAt(int i) const;
    void DeleteLines();
    void TrimLines(size_t n);

    CWnd* m_owner = nullptr;

protected:
    // The stock the record names (its code, or in a run over codes its name
    // field) with its day bars in the source; false when it has none. A
    // calculator that already holds the stock's bars loads those instead.
    virtual bool LoadRecordStock(const StockRecord& record);
    // Sends the owner a progress record; its answer. A calculator that runs
    // for another window's run reports to that window instead.
    virtual LRESULT SendProgress(const BatchRunProgress& progress);
    // Whether the owner still wants the run: the flag is the owner's, and it
    // clears it on its own thread while the run reads it on another.
    bool Continuing() const
    {
        return !m_continue || std::atomic_ref<int>(*m_continue).load(std::memory_order_relaxed) != 0;
    }
    template <typename List, typename Fill>
    void Run(const List& list, const StockRecord* pattern, int totalFactor, bool endAtZero, Fill fill);

    std::unique_ptr<CQKDataSource> m_source;
    std::unique_ptr<CQKDisk> m_disk;
    Binding m_binding;
    std::vector<std::unique_ptr<IndicatorLine>> m_lines;
    // The bound formula compiled for this table alone: a run on a worker
    // shares nothing with a chart showing the same formula.
    std::unique_ptr<CExpression> m_formula;
    int* m_continue = nullptr;
    int m_ownContinue = 1;
};
