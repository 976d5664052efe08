#pragma once
// 实时解盘设置, a page of the system settings sheet: the user switches the
// real-time commentary off altogether, or ticks which commentary providers
// the floating commentary window shows. The providers come from
// "serversetting.ini"; the choice goes to the profile's "UserData".

#include "controls/PymListCtrlBase.h"
#include "pages/QKPropertyPageBase.h"

inline constexpr int IDD_REALTIME_INFO_SETTING = 10161;
inline constexpr int IDC_REALTIME_INFO_OFF = 10319;
inline constexpr int IDC_REALTIME_INFO_LIST = 1002;

class CDlgRealTimeInfoSetting : public CQKPropertyPageBase {
public:
    explicit CDlgRealTimeInfoSetting(CWnd* parentSheet = nullptr);

    CPymListCtrlBase& GetList() { return m_list; }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void FillProviders();

    CPymListCtrlBase m_list;
};
