#pragma once
// CGridReportAnalysisBase: the report grid whose values the batch
// calculation computes instead of the quote server: the stock ranges and
// dates of the run, the request handed to the page frame, the columns to
// compute, and the result store (per stock, per column, a value in its unit)
// the rows are filled and ranked from. The calculation thread reaches it
// only through "Compile Data" sent to its window.

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "formula/engine/ConditionRecords.h"
#include "formula/engine/ScreeningRecords.h"
#include "formula/engine/SharedRecords.h"
#include "reports/analysis/ResultStore.h"
#include "reports/calc/BatchCalcTable.h"
#include "reports/calc/ConditionEvaluation.h"

class CExpression;

// Value kinds of a result column.
enum : int {
    kValuePlain = 0,
    kValuePrice = 1,
    kValueRatio = 2,
    kValueCount = 3,
};

// Ids of the report page's control bar.
enum : UINT {
    kBarRangeText = 10221,
    kBarDateText = 10223,
    kBarExtraText = 10225,
};

class CGridReportAnalysisBase : public CBatchCalcTable {
    DECLARE_DYNCREATE(CGridReportAnalysisBase)
public:
    CGridReportAnalysisBase();
    ~CGridReportAnalysisBase() override;

    // "Compile Data" sent to the grid: by the page frame (its own address:
    // a report tab chosen), the range picker (1, 3), itself (2: the rows
    // saved as a user block), the calculation (4 a stock, 5 the end, 30 new
    // columns) and 12 (rebuild). The answer goes back to the sender.
    virtual LRESULT OnReportCommand(WPARAM code, LPARAM data);
    virtual void EndCalculation() { m_running = 0; }
    virtual void BuildColumnDefs();
    virtual void AddResultItem(const ScreeningHit* hit);
    // The grid columns of the calculation's columns (the definitions
    // without a notice).
    virtual void ApplyResultColumns(const ColumnNotice* notice);
    virtual CString GetRangeText();
    virtual void RebuildGrid();
    virtual void OnMarketButton();
    virtual void OnDateButton();
    virtual void OnIndicatorButton(UINT button);
    virtual void OnBenchmarkButton(UINT) {}
    virtual void OnSelectButton(UINT);
    virtual void OnCategoryButton(UINT) {}
    // WM_USER+10 from the report page's control bar: the button pressed.
    virtual LRESULT OnBarCommand(WPARAM button, LPARAM data);
    // A text of the report page's control bar (range 10221, dates 10223,
    // summary 10225); the grid keeps the last of each.
    virtual void ShowBarText(UINT id, const CString& text);
    virtual void ShowDateText();
    virtual void ShowExtraText() { ShowBarText(kBarExtraText, CString()); }
    // Which -1: every stock's values go; clearRows also empties the rows.
    virtual void ClearResults(int clearRows, int which);
    virtual int FillRowResults(const CStockInfo* stock, int row);
    virtual int SortByColumn(int columnId);
    virtual CString GetResultText(const RowValues* row, int columnId) const;
    // Ranks by "涨幅(%)" highest first when the report has that column.
    virtual int ArrangeColumnsAndSort();
    // Refused (-1, with the warning) while a calculation runs; else 1.
    virtual int OnSettingsCommand(UINT command);
    virtual int FindColumnIdByCaption(const CString& caption);
    virtual int GetValueKind(int columnId);
    virtual void SetValueKinds();
    virtual int32_t GetCellMaskByCaption(const CString& caption);
    virtual int GetColorItemByCaption(const CString& caption);

    // Replaces (or, with append, extends) the ranges and shows their text.
    void SetRanges(const std::vector<StockRangeItem>& ranges, bool append);
    const std::vector<StockRangeItem>& GetRanges() const { return m_ranges; }
    // Begin date, end date (-1: the previous trading day of the Shanghai
    // market's date), then range codes, up to kResultInvalidValue.
    void SetReportParams(std::initializer_list<int32_t> arguments);
    RowValues* AddStockRow(const CStockInfo* stock);
    // The grid's rows become these stocks (CStockInfo*), in list order,
    // without values; a null list only empties the grid.
    void ShowStocks(const CPtrArray* stocks);
    static void SetCellValue(RowValues& row, int columnId, double value);
    // A formula whose output lines the calculation adds as columns; once
    // by name (case ignored). The formula's type finds it again. The table
    // binds it as a report table binds its formula, so its lines are known
    // before the run.
    void AddReportFormula(const CString& name, int32_t type);
    void ClearReportFormulas();
    // The caption the calculation gives the k-th drawn line of the bound
    // formula ("CCI.CCI", the formula's name alone for an unnamed line);
    // empty past the last.
    CString BoundLineCaption(int k) const;
    // The calculation makes the report's columns: a binding leaves the
    // columns and rows as they are.
    void SetResultLines(std::vector<std::unique_ptr<IndicatorLine>>*) override {}
    // A formula line's value at the report's end date into the row of the
    // stock the record names: the rows of this table are its result store,
    // shown page by page once the run ends.
    void FillCalcResults(int index, IndicatorLine* line, StockRecord* record, int* rowCounter, int width,
                         int flags) override;
    int OpenFormulaTool(UINT command);

    const RowValues* FindResults(const CStockInfo* stock) const;
    size_t GetResultCount() const { return m_resultOrder.size(); }
    ScreeningRequest& Request() { return m_request; }
    const std::vector<ReportColumnDef>& GetColumnDefs() const { return m_columnDefs; }
    int GetCommand() const { return m_command; }
    void SetCommand(int command) { m_command = command; }
    bool IsRunning() const { return m_running != 0; }
    CString GetBarText(UINT id) const;
    const std::vector<std::unique_ptr<ConditionItem>>& GetFormulas() const { return m_formulas; }

    // The report table's operations as the analysis reports take them.
    void SetPageRange(const PageRecord& page) override;
    // The computed columns and 序/雷 rank here, never at the server.
    bool IsServerSorted() override;
    void OnHeaderClick(GridCellID cell, int direction) override;
    int GetGridLineOptionID() override { return 26189; }
    CString GetTitle() override { return CString(); }
    bool OnEscape() override { return false; }
    bool CanSwitchTabGroup() override { return false; }
    // The report's own columns whatever set the tab names.
    BOOL ApplyColumnSet(const CString& name) override;
    bool RequestData() override;
    void SetRequestParam(const ReportRequestParam& request) override;
    // A closing page while a calculation runs: the page frame is asked to
    // cancel its progress window first; refused when it has none.
    BOOL DestroyWindow() override;

protected:
    // 序, 雷, 代码 and 名称, then the result columns.
    virtual void ResetColumns();
    // The given fixed columns, then the result columns with their captions.
    void SetFixedAndResultColumns(std::vector<int> ids);
    // The standard table: the fixed columns, no rows, no results.
    void InitStandardTable();
    // The rows again from the result store, in its order.
    void ShowResultRows();
    void FillVisibleRows();
    // A computed number into the stock's row, in its column's unit.
    void StoreNumber(RowValues& row, const CStockInfo* stock, int columnId, double value);
    // The value the lanes computed for a formula's column handed to the
    // table's fill as the column's own line.
    void FillFormulaValue(const CStockInfo* stock, int columnId, double value);
    bool IsComputedColumn(int columnId) const;
    // A header click's new order: a click (direction -1) on the sorted column
    // reverses it, on another column sorts it ascending; 0/1 set it.
    void TakeSortColumn(GridCellID cell, int direction);
    CString FormatRangeText(const std::vector<StockRangeItem>& ranges) const;
    // A built-in function of the engine by name (case ignored); null when unknown.
    static BuiltinRoutine FindBuiltinRoutine(const char* name);
    static CWnd* ActiveFrame();

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg LRESULT OnCompileData(WPARAM code, LPARAM data);
    afx_msg LRESULT OnBarMessage(WPARAM button, LPARAM data);
    DECLARE_MESSAGE_MAP()

    std::vector<StockRangeItem> m_ranges;
    CPtrArray m_rangeArray;  // StockRangeItem* into m_ranges, as the request carries them
    ScreeningRequest m_request;
    std::vector<ReportColumnDef> m_columnDefs;
    ScanParameters m_parameters;
    std::unordered_map<const CStockInfo*, std::unique_ptr<RowValues>> m_results;
    std::vector<const CStockInfo*> m_resultOrder;  // stocks in the order their results came
    int m_command = -1;
    std::map<int, int> m_valueKinds;
    std::vector<std::unique_ptr<ConditionItem>> m_formulas;
    std::vector<ConditionItem*> m_formulaList;  // the request's view of m_formulas
    int m_running = 0;
    // Result columns the calculation announced: id and caption.
    std::vector<std::pair<int, CString>> m_resultColumns;
    std::map<UINT, CString> m_barTexts;
    int m_lastLocalSortId = -1;
    // The range picker handed new ranges while it was open.
    bool m_rangesPicked = false;
    // The running calculation's start was noticed (the grid hidden).
    bool m_calcNoticed = false;
    // Per formula column, the line its values reach the table in.
    std::map<int, std::unique_ptr<IndicatorLine>> m_columnLines;
    // The stock whose result item is being added.
    const CStockInfo* m_fillingStock = nullptr;

    // The request's view of the ranges, after they changed.
    void RefreshRangeArray();
};
