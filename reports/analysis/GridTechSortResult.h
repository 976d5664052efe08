#pragma once
// CGridTechSortResult: the indicator ranking report ("指标排列报表"): for
// every stock of the chosen ranges the prices of the report's window and
// the output lines of the chosen indicators, ranked by any column.

#include "reports/analysis/GridReportAnalysisBase.h"

class CGridTechSortResult : public CGridReportAnalysisBase {
    DECLARE_DYNCREATE(CGridTechSortResult)
public:
    // 30080 (choose the indicators) and 30081 (add one): lParam the chosen
    // compiled formula, 0 to run again with the listed ones, below 0 only
    // brings the report forward. The request record, or 0 when nothing runs.
    LRESULT OnReportCommand(WPARAM code, LPARAM data) override;
    // Cleared, and the page frame asked to run the listed indicators again.
    void RebuildGrid() override;
    // "指标:" and the indicators' names.
    void ShowExtraText() override;
    int OnSettingsCommand(UINT command) override;
};
