#pragma once
// The report host of the analysis reports (indicator ranking, strength,
// period ranking, screening results, hot blocks): the table made anew for
// every request, and the market shortcuts only for the reports that use them.

#include <map>

#include "pages/TableBaseWnd.h"

// The caption of an analysis report; the period ranking by its analysis
// (the request's third word), empty for other kinds.
CString AnalysisReportCaption(int32_t kind, int32_t analysis);

class CTableBaseWndReportAnalysis : public CTableBaseWnd {
    DECLARE_DYNCREATE(CTableBaseWndReportAnalysis)
public:
    CTableBaseWndReportAnalysis();

    CQKGridTable* CreateGrid(const ReportRequestParam& request, ReportTabRecord* record,
                             const CString& name) override;
    CString GetTabCaption(ReportRequestParam& request) override;
    // The analysis reports go without market shortcuts; the fixed items are
    // made again for the flags left.
    void OnRequestChanged(const ReportRequestParam& request, int flag) override;
    ReportTabRecord* ResetAndSelect(const CString& name, const ReportRequestParam& request, int* index);
    // The texts of the report's bar (its stock ranges 10221, dates 10223 and
    // summary 10225), kept for the page's control bar.
    void SetBarText(UINT id, const CString& text);
    CString GetBarText(UINT id) const;

protected:
    afx_msg LRESULT OnGridMessage(WPARAM wParam, LPARAM lParam);
    // An answer event goes to the report grid first, whose own requests
    // (the sector report's quotes) carry keys and time-outs of their own;
    // what it leaves takes the host's road.
    afx_msg LRESULT OnReportCommData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    std::map<UINT, CString> m_barTexts;
};
