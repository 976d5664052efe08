#pragma once
// CQKDlgZiXunSetting: the user ticks the information providers he reads and
// picks the one whose information is shown (stored for the current quote
// server). The page frame's 更换当前资讯商 and the information view's
// provider menu open it; on OK they reload their information.

#include "platform/controls/CheckListBox.h"
#include "platform/controls/ComboBox.h"
#include "controls/PymBaseDialog.h"

inline constexpr int IDD_INFO_PROVIDER_SETTINGS = 10118;

class CQKDlgZiXunSetting : public CPymBaseDialog {
public:
    explicit CQKDlgZiXunSetting(CWnd* parent = nullptr);
    ~CQKDlgZiXunSetting() override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    CCheckListBox m_providers;
    CComboBox m_shown;
};

// Runs the dialog over the parent; true when it was closed with OK.
bool ShowInfoProviderSettings(CWnd* parent);
