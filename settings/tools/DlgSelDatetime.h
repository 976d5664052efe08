#pragma once
// CDlgSelDatetime: 设置更改, the date period and stock range of an analysis
// report. The end date, the start date of a period report (a report of a
// single date shows one picker), exact ex-rights and the ranges, which the
// range picker reads ("Compile Data" 3) and replaces (1). It ends with IDOK
// only when something changed, so the report recomputes only then.

#include <memory>
#include <vector>

#include "formula/engine/SharedRecords.h"
#include "frames/CalcHost.h"
#include "platform/base/Array.h"
#include "controls/PymBaseDialog.h"

class CDlgSelDatetime : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10088;
    static constexpr int kEndDate = 1020, kStartDate = 1021, kFrom = 10302, kTo = 10304, kRangeLabel = 1364,
                         kChooseRange = 1654, kExactRights = 7106;
    static constexpr uint8_t kExactRightsBit = 0x20;

    // The period and the ranges the report holds; written back on a change.
    CDlgSelDatetime(CWnd* parent, ReportPeriod* period, std::vector<StockRangeItem>* ranges);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnChooseRange();
    afx_msg LRESULT OnCompileData(WPARAM code, LPARAM data);
    DECLARE_MESSAGE_MAP()

private:
    void TakeRanges(const std::vector<StockRangeItem>& ranges);
    void ShowRanges();
    bool RangesDiffer() const;

    std::vector<StockRangeItem>* m_openerRanges;
    std::vector<std::unique_ptr<StockRangeItem>> m_ranges;
    CPtrArray m_rangeList;  // the items of m_ranges
    ReportPeriod* m_period;
    bool m_singleDate = false;  // no start picker
    int m_exactRights = 0;
    int m_changed = 0;
};

// Installs the dialog as the analysis reports' date and range settings.
void InstallReportPeriodSettings();
