#pragma once
// CDlgBlockAnalysisChart ("...分析"): how one column's values spread over the
// stocks of a block (red) against all stocks of its class (green), with the
// block's stocks and values listed beside the plot.

#include "formgate/tools/analysis/BlockColumns.h"
#include "controls/PymBaseDialog.h"

class CDlgBlockAnalysisChart : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 7009;
    enum : int { IDC_STOCKS = 7040, IDC_PLOT = 7054 };

    // A new modeless chart, centred on the parent; it deletes itself.
    static CDlgBlockAnalysisChart* Open(CWnd* parent, const BlockAnalysisClass& cls, const BlockSortIndex& index,
                                        int block, int userColumn, const CString& caption);
    const BlockHistogram& Histogram() const { return m_histogram; }
    int SelectedBin() const { return m_selectedBin; }

protected:
    CDlgBlockAnalysisChart(CWnd* parent, const BlockAnalysisClass& cls, const BlockSortIndex& index, int block,
                           int userColumn, const CString& caption);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    void OnCancel() override;

private:
    void Paint(CDC& dc);
    void ChooseLine(int line);

    BlockHistogram m_histogram;
    CString m_caption;
    int m_userColumn = 0;
    int m_selectedBin = 0;
    CRect m_plot;
    double m_yUnit = 1;
    double m_xUnit = 1;
};
