#pragma once
// CGridIntensityReport: the strength analysis report ("强弱分析报表"): for
// every stock of the chosen ranges its strength over several day counts
// (3, 5, 10, 20 and 60 by default), the change and turnover of the last
// day, and the change and turnover over each day count. The user may
// change the day counts; the columns are then built again and the report
// runs again.

#include <vector>

#include "reports/analysis/GridReportAnalysisBase.h"

class CGridIntensityReport : public CGridReportAnalysisBase {
    DECLARE_DYNCREATE(CGridIntensityReport)
public:
    CGridIntensityReport();

    // 30107: -1 clears and runs again, 0 or above asks for the request.
    LRESULT OnReportCommand(WPARAM code, LPARAM data) override;
    // For each day count its strength, the last day's change and turnover,
    // then each day count's change and turnover.
    void BuildColumnDefs() override;
    void RebuildGrid() override;
    // 30131 the day counts (the parameter dialog), 30130 the dates.
    int OnSettingsCommand(UINT command) override;
    int GetValueKind(int) override { return kValueRatio; }
    int32_t GetCellMaskByCaption(const CString& caption) override;
    int GetColorItemByCaption(const CString& caption) override;
    // Ranks by the cells' texts as the grid compares them; the same column
    // again reverses.
    void OnHeaderClick(GridCellID cell, int direction) override;
    bool SortTextItems(int column, bool ascending, int low, int high = -1) override;

    // The day counts; a value below 1 counts as its position's default.
    void SetDayCounts(const std::vector<uint32_t>& counts);
    const std::vector<uint32_t>& GetDayCounts() const { return m_days; }
    // Day counts the user chose: columns again, and a new run.
    void ApplyDayCounts(const std::vector<uint32_t>& counts);

private:
    uint32_t DayCount(size_t position) const;
    std::vector<uint32_t> m_days;
};
