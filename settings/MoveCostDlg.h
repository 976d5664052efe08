#pragma once
// The moving cost distribution's settings ("成本分布设置"): the day
// algorithm and the two lists of up to ten day counts, "火焰山" (N days
// before) and "活跃度" (within N days). Each change repaints the chart that
// shows the distribution; an added or deleted count is kept in the profile
// at once.

#include <array>
#include <cstdint>
#include <functional>

#include "platform/controls/ListBox.h"
#include "platform/controls/TabCtrl.h"
#include "controls/PymBaseDialog.h"

struct CostDistributionSettings;

class CMoveCostDlg : public CPymBaseDialog {
public:
    static constexpr UINT kTemplateId = 425;
    static constexpr int kSlots = 10;
    static constexpr int kBeforeTab = 0;
    static constexpr int kWithinTab = 1;

    // settings: the program-wide record; save writes it to the profile;
    // refresh repaints the active chart. Either function may be empty.
    CMoveCostDlg(CostDistributionSettings& settings, std::function<void()> save, std::function<void()> refresh,
                 CWnd* parent = nullptr);

    // Puts a day count into the first empty slot and keeps the slots sorted
    // ascending, used ones first, the rest -1. False when the count is not
    // positive, is already there or all slots are used.
    static bool AddDayCount(std::array<int32_t, kSlots>& slots, int32_t& used, int32_t days);
    static void RemoveSlot(std::array<int32_t, kSlots>& slots, int32_t& used, int slot);

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnEven();
    afx_msg void OnTriangular();
    afx_msg void OnTabChange(NMHDR* header, LRESULT* result);
    afx_msg void OnAdd();
    afx_msg void OnDelete();
    DECLARE_MESSAGE_MAP()

private:
    std::array<int32_t, kSlots>& Slots(int tab);
    int32_t& Used(int tab);
    void FillCostDayList(int tab);
    void Changed(bool keep);

    CostDistributionSettings& m_settings;
    std::function<void()> m_save;
    std::function<void()> m_refresh;
    CTabCtrl m_tabs;
    CListBox m_list;
    int m_nEven = 0;  // 1 even distribution, 0 triangular
};
