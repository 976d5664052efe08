#pragma once
// CInputMultiPeriod: 请输入分析周期, the length of a multi-day (or, with
// 多分钟线, multi-minute) bar, kept in the program profile's section
// "多日线天数" for the 多日线 chart command.

#include "controls/PymBaseDialog.h"

class CInputMultiPeriod : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 7109;
    static constexpr int kCount = 10036, kMinutes = 10353, kUnit = 10354;

    explicit CInputMultiPeriod(CWnd* parent = nullptr);

    int m_nCount = 0;
    int m_bMinutes = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnMinutes();
    DECLARE_MESSAGE_MAP()

private:
    void LoadCount();
};
