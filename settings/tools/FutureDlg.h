#pragma once
// CFutureDlg: 未来预测, hypothetical bars on a page's K-line chart. For the
// chart's last bar, or a new bar one period after it, the user types the
// prices, volume and amount or their changes in percent against the bar
// before, and applies them: the chart recalculates its figures and
// indicators over the extended bars. Nothing is written to the history files.

#include <vector>

#include "core/KLineRecord.h"
#include "platform/base/CString.h"
#include "controls/PymBaseDialog.h"

class CCutTechAnalysis;
class CQKView;

class CFutureDlg : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 11425;
    static constexpr int kOpen = 11430, kClose = 11431, kHigh = 11432, kLow = 11433, kVolume = 11434, kAmount = 11435;
    static constexpr int kOpenPct = 11449, kClosePct = 11436, kHighPct = 11437, kLowPct = 11438, kVolumePct = 11439,
                         kAmountPct = 1003;
    static constexpr int kFirstSpin = 11441, kLastSpin = 11446;
    static constexpr int kAmountUnit = 11447, kDate = 11450, kStocks = 11448;
    static constexpr int kPrevious = 11428, kNext = 11429, kApply = 11427;

    CFutureDlg(CQKView* page, CWnd* parent = nullptr);

    const KLineRecord& CurrentBar() const { return m_current; }
    const KLineRecord& PreviousBar() const { return m_previous; }
    bool Modified() const { return m_modified != 0; }

    // The bar date one period after the date (Saturday and Sunday skipped
    // for day steps and for a minute bar that passes into the next day).
    static int32_t NextBarDate(int period, int32_t date);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnStockChosen();
    afx_msg void OnEditChange(UINT id);
    afx_msg void OnSpin(UINT id, NMHDR* header, LRESULT* result);
    afx_msg void OnPreviousBar();
    afx_msg void OnNextBar();
    afx_msg void OnApply();
    DECLARE_MESSAGE_MAP()

private:
    CCutTechAnalysis* Pane() const;
    std::vector<KLineRecord> PaneBars() const;
    int Period() const;
    int FindNearestBar(const std::vector<KLineRecord>& bars) const;
    void ShowBar();
    void ReadFields();
    void ApplyBar();
    void SetText(int id, const CString& text);
    CString PercentText(double value, double reference) const;
    double AmountScale() const;
    bool AmountUnscaled() const;

    int m_modified = 0;
    CQKView* m_page;
    int32_t m_currentDate = -1;
    int m_source = -1;
    KLineRecord m_current{};
    KLineRecord m_previous{};
    CCutTechAnalysis* m_pane = nullptr;
    bool m_showing = false;
};
