#pragma once
// CDlgAlarmParamSet ("预警设置"): the monitor's pass period, the sound file
// of one alarm or of all, and the manager's two options.

#include <vector>

#include "formgate/tools/alarm/AlarmCondition.h"
#include "controls/PymBaseDialog.h"

class CDlgAlarmParamSet : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 7092;
    enum : int { IDC_SOUND_FILE = 7076, IDC_PERIOD = 7077, IDC_SPIN = 7081, IDC_BROWSE = 7055, IDC_SHARED = 7082, IDC_SAVE = 7083 };

    // One alarm (list null), or the list with an index.
    CDlgAlarmParamSet(AlarmCondition* alarm, std::vector<AlarmCondition*>* list, int index, uint16_t options,
                      CWnd* parent);

    int m_period = 5;
    CString m_sound;
    int m_listMode = 0;
    int m_shared = 0;
    int m_save = 0;

    // The spin's step: the period moves against it and wraps at 1 and 86400.
    void Step(int delta);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnOK() override;

private:
    AlarmCondition* m_alarm = nullptr;
    std::vector<AlarmCondition*>* m_list = nullptr;
    int m_index = -1;
    uint16_t m_options = 0;
};
