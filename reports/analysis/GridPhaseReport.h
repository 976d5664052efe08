#pragma once
// CGridPhaseReport: the interval analysis report ("区间分析报表"): for every
// stock of the chosen ranges what happened between a begin and an end date
// (the interval's prices, volume, amount, change, turnover, swing, market
// share, strength, volume-ratio change and the two dates), ranked by the
// value its command names. The interval functions of the formula library
// compute the values; the report only names them and ranks.

#include "reports/analysis/GridReportAnalysisBase.h"

class CExpression;

// The record a caller hands with an interval command.
struct IntervalReportSettings {
    int32_t endDate = -1;   // YYYYMMDD; -1: the previous trading day of Shanghai
    int32_t beginDate = 0;  // YYYYMMDD, or a count of days before the end date
    int32_t command = 0;
    int32_t flag = 0;       // non-zero: exact ex-rights
    CPtrArray* ranges = nullptr;  // StockRangeItem*
    const CExpression* formula = nullptr;  // the ranked formula of 30127
};

// The default begin of an interval ending on that date (YYYYMMDD): 30
// calendar days earlier; 0 when the date cannot be read.
int32_t DefaultIntervalBegin(int32_t endDate);

class CGridPhaseReport : public CGridReportAnalysisBase {
    DECLARE_DYNCREATE(CGridPhaseReport)
public:
    CGridPhaseReport();

    // 30123-30127: 0 asks for the request record; -1 clears and runs again;
    // -2 ranks the computed rows by the command's column; a settings record
    // takes its command, dates, ranges and formula and runs again.
    LRESULT OnReportCommand(WPARAM code, LPARAM data) override;
    // The fourteen interval columns in place of the six price columns.
    void BuildColumnDefs() override;
    // Cleared, and the page frame asked to run the report's command again.
    void RebuildGrid() override;
    // The dates rank by their text, every other column by its value.
    int SortByColumn(int columnId) override;
    // The command's column first (30127: the formula's lines first), then
    // the others in their order, ranked by it highest first.
    int ArrangeColumnsAndSort() override;
    int OnSettingsCommand(UINT command) override;
    void SetValueKinds() override;
    int32_t GetCellMaskByCaption(const CString& caption) override;
    int GetColorItemByCaption(const CString& caption) override;

    // The caption of the column the current command ranks by; empty when
    // it has none.
    CString KeyCaption();

private:
    void TakeSettings(const IntervalReportSettings& settings);
    // The grid column of a column definition (or a formula line) with the
    // caption's style, colour and width, in the catalogue too.
    void StyleResultColumn(int id, const CString& caption);
};
