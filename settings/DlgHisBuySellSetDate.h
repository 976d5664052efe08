#pragma once
// The date dialog ("选择日期"): one date in a picker, the caller presets
// m_time, runs DoModal and reads m_time back after IDOK. The history window's
// 自定义 and the history bid/ask detail pick their day with it.

#include <cstdint>

#include "platform/base/Time.h"
#include "controls/PymBaseDialog.h"

class CDlgHisBuySellSetDate : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10109;
    static constexpr int kPicker = 10268;

    explicit CDlgHisBuySellSetDate(CWnd* parent = nullptr);

    // The date, zero until the caller sets one.
    CTime m_time;

    // Runs the dialog preset with the day (YYYYMMDD); true with the picked
    // day in date when it ends with OK.
    static bool PickDay(CWnd* parent, int32_t& date);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};
