#pragma once
// CDlgExchParamSet ("参数优选设置"): which of the first four formula
// parameters an optimisation varies, over which range and step, and how
// many test runs that makes; more than 10000 runs are refused.

#include "formgate/tools/backtest/ExchSettings.h"
#include "controls/PymBaseDialog.h"

class CDlgExchParamSet : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 7122;
    static constexpr int kRows = 4;
    static constexpr int64_t kMostRuns = 10000;
    enum : int {
        IDC_FIRST_CHECK = 7082,
        IDC_FIRST_LABEL = 50011,
        IDC_FIRST_EDIT = 40011,
        IDC_RUNS = 1416,
        IDC_CONFIRM = 3,
    };

    // Edits a copy of the set; "确定" writes it back.
    CDlgExchParamSet(ExchOptimizeSet* set, CWnd* parent);

    bool Changed() const { return m_changed != 0; }
    const ExchOptimizeSet& Copy() const { return m_copy; }
    // "总共要进行%d次计算" of the copy.
    CString RunsText() const;
    // How a range value shows in its edit: two decimals, trailing zeros and
    // point dropped.
    static CString ValueText(double value);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void Fill();
    void ShowRow(int row, bool show);
    void EnableRow(int row, bool enable);
    void ReadRow(int row);
    void Confirm();

    ExchOptimizeSet* m_target = nullptr;
    ExchOptimizeSet m_copy;
    int m_changed = 0;
};
