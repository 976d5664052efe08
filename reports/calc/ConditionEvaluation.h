#pragma once
// One condition evaluated on one stock: the formula's outputs bound and
// computed over the stock's bars, the eleven comparisons with the signals
// they give, the result columns of computed values, and the bar searches
// the scans share. Runs on the scan's worker thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "formula/engine/CalcValue.h"
#include "formula/engine/FunExpresion.h"
#include "platform/base/CString.h"
#include "reports/calc/BatchCalc.h"

class CQKDataSource;
class CStockInfo;
class CValue;
class CalcArgList;
struct ConditionItem;
struct IndicatorLine;
struct KLineRecord;

// Computed values of a scan in columns made on the fly.
struct ResultColumns {
    struct Definition {
        int32_t id = 0;
        CString title;
    };
    int32_t reserved = 0;
    std::vector<Definition> definitions;
    std::map<int32_t, CalcValue> numbers;
    std::map<int32_t, CString> texts;

    int32_t AddColumn(int32_t id, const CString& title);
    void SetColumnNumber(int32_t id, double value);
    void SetColumnText(int32_t id, const CString& text);
    void ResetColumnValues();
    void ClearColumns();
};

// A computed column of an analysis report: a built-in function of the
// formula library called with constant arguments.
struct ReportColumnDef {
    int32_t id = 0;
    CString caption;
    CalcArgList* args = nullptr;     // not owned
    BuiltinRoutine routine = nullptr;
};

// The parameter block of a technical sort or sector statistics request
// (condition screening reads its first list as result columns).
struct ScanParameters {
    std::vector<ReportColumnDef>* columns = nullptr;
    std::vector<ConditionItem*>* formulas = nullptr;
};

// The engine keeps its compile errors in one list: workers compile one at
// a time under this lock.
std::mutex& FormulaCompileLock();

// Makes the run's data source the default one of the calling thread's
// formulas for one evaluation.
class ThreadSourceScope {
public:
    explicit ThreadSourceScope(CQKDataSource* source);
    ~ThreadSourceScope();
    ThreadSourceScope(const ThreadSourceScope&) = delete;
    ThreadSourceScope& operator=(const ThreadSourceScope&) = delete;
};

// Defines the report's columns in the record (each gets the next column
// id, written back to the report's definition too); then the notice.
void DefineReportColumns(ResultColumns& columns, std::vector<ReportColumnDef>& definitions);

// lParam of "Compile Data" 30.
struct ColumnNotice {
    int32_t unset[6] = {};
    int32_t endId = 0;
    int32_t firstId = 0;
    ResultColumns* columns = nullptr;
};

// Gives each definition the next column id and adds it; then the notice.
void DefineResultColumns(ResultColumns& columns, std::vector<ResultColumns::Definition>& definitions);
// Adds each definition with its own id; then the notice.
void DefineResultColumnsKeepIds(ResultColumns& columns, const std::vector<ResultColumns::Definition>& definitions);

// Comparison kinds.
enum : int8_t {
    kCompareAbove = 0,
    kCompareBelow = 1,
    kCompareEqual = 2,
    kCompareBetween = 3,
    kCompareCrossUp = 4,
    kCompareCrossDown = 5,
    kCompareFormulaTrue = 8,
    kCompareTradingSystem = 9,
    kCompareFormulaTrueToo = 10,
};
inline constexpr int32_t kInstantFieldType = 18;

// The working record of one condition in one scan.
struct ConditionItemState {
    explicit ConditionItemState(ConditionItem* item);
    ~ConditionItemState();
    ConditionItemState(const ConditionItemState&) = delete;
    ConditionItemState& operator=(const ConditionItemState&) = delete;

    ConditionItem* condition = nullptr;  // not owned
    IndicatorLine* mainLine = nullptr;
    IndicatorLine* value1Line = nullptr;
    IndicatorLine* value2Line = nullptr;
    CValue* mainOutput = nullptr;
    CValue* value2Output = nullptr;
    CValue* value1Output = nullptr;
    int bound = 0;
    std::unique_ptr<ResultColumns> columns;     // technical sort only
    std::vector<std::unique_ptr<IndicatorLine>> lines;  // one per output, reused across stocks
    std::vector<int32_t> lineCapacity;          // per line: the elements its array holds
    std::vector<int32_t> columnIds;             // per output: its result column, 0 for none
    uint8_t request[44] = {};                   // the bar read request
    int32_t optionMask = 1;
    int32_t result = 0;
    SignalArray signals;
    CExpression* formula = nullptr;             // the run's compiled copy (the context owns it)
    std::vector<const CStockInfo*> stocks;      // intelligent selection: the stocks that gave a signal
};

// The item's bar read request for its condition's period: false when the
// period is not one the program knows.
bool PrepareItemRequest(ConditionItemState& item);
// As PrepareItemRequest; a condition whose period the program does not know
// (an indicator screening's conditions have none) is given day bars, as a
// read of no period at all would select nothing.
bool PrepareItemRequestOrDays(ConditionItemState& item);

// Evaluates the item on the stock: reads the bars or the instant field,
// runs the comparison; the result count (also kept in the item), its
// signals appended to the item's.
int EvaluateConditionItem(ConditionItemState& item, const CStockInfo* stock, bool exactRights);
// The same on bars the scan read itself, and on an instant field (quote
// fields only when asked, else finance fields).
int EvaluateItemOnBars(ConditionItemState& item, const CStockInfo* stock, const KLineRecord* bars, int count);
int EvaluateInstantField(ConditionItemState& item, const CStockInfo* stock, bool quoteFields);
// Loads the bars into the shared data source for the stock (price unit,
// decimals, finance block); the count loaded.
int LoadItemBars(ConditionItemState& item, const CStockInfo* stock, const KLineRecord* bars, int count);
// The formula's main output at the last of the bars; invalid when none.
double MainValueOnBars(ConditionItemState& item, const CStockInfo* stock, const KLineRecord* bars, int count);

// Binds the item's outputs to its formula once: the run's compiled copy,
// its lines, and the result columns of its ranking outputs (with notice).
void BindConditionFormula(ConditionItemState& item);
// Binds (first call) and computes the formula's outputs over the bars
// loaded in the shared data source: the last bar index, or -1.
int EvaluateConditionFormula(ConditionItemState& item, int32_t start, int32_t barCount);
CValue* BindFormulaOutput(ConditionItemState& item, const CString& lineName, int flags);

// The comparison of the kind: the result count; 0 for a kind outside 0..10.
int RunComparison(ConditionItemState& item, const char* valueText, int32_t barCount);

void AddSignal(ConditionItemState& item, int32_t date, int32_t bar);
const ConditionSignal* FindSignalForDate(const ConditionSignal& signal, const SignalArray& signals);
// The twelve values of a bar of the shared data source; none when a series
// is missing or the index lies outside the loaded bars.
std::unique_ptr<BarSnapshot> BuildBarSnapshot(const ConditionSignal& signal);

// Binary searches over bars sorted by date.
int FindBarIndex(int32_t date, int mode, const KLineRecord* bars, int count);
int FindBarLowerBound(int32_t date, const KLineRecord* bars, int count);
