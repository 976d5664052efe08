#pragma once
// The strength report's day counts ("参数设置"): five interval lengths, each
// in its own range. OK takes them into the caller's list only when they
// differ from it: the dialog ends with IDOK then, with IDCANCEL when nothing
// changed, so the caller recalculates only for a real change.

#include <array>
#include <cstdint>
#include <vector>

#include "controls/PymBaseDialog.h"

class CTableParamSetting : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10101;
    static constexpr int kDefaultButton = 10042;

    struct Interval {
        int edit;
        int spin;
        uint32_t most;
        uint32_t fallback;
    };
    // In interval order (the edits' ids are not).
    static constexpr std::array<Interval, 5> kIntervals{{
        {10038, 10256, 20, 3},
        {10039, 10257, 40, 5},
        {10037, 10254, 80, 10},
        {10040, 10258, 180, 20},
        {10041, 10259, 360, 60},
    }};

    CTableParamSetting(CWnd* parent, std::vector<uint32_t>* values);

    // The refusal of a value outside its interval's range; empty when every
    // value is in range.
    static CString CheckDayCounts(const std::array<uint32_t, 5>& values);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnDefaults();
    DECLARE_MESSAGE_MAP()

private:
    void ShowValues();

    std::array<uint32_t, 5> m_values{};
    std::vector<uint32_t>* m_caller;
};
