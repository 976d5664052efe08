#pragma once
// CExchPageClose ("平仓设置"): the five rules that close a position.

#include "formgate/tools/backtest/ExchPageBase.h"

class CExchPageClose : public CExchPageBase {
public:
    static constexpr UINT IDD = 136;
    enum : int {
        IDC_TARGET = 1194,
        IDC_TAKE_PROFIT = 1185,
        IDC_STOP_LOSS = 1184,
        IDC_PULL_BACK = 1186,
        IDC_SIDEWAYS = 1187,
        IDC_TARGET_PERIODS = 1195,
        IDC_PROFIT_PERCENT = 1189,
        IDC_LOSS_PERCENT = 1188,
        IDC_PULL_BACK_DAYS = 1190,
        IDC_PULL_BACK_PERCENT = 1191,
        IDC_SIDEWAYS_DAYS = 1192,
        IDC_SIDEWAYS_PERCENT = 1193,
    };

    explicit CExchPageClose(CWnd* parent);
    int AttachSettings(const ExchSettingPart& part) override;
    int SaveControls() override;
    BOOL OnKillActive(int direction) override;
    void OnShowPage() override;
    CString Title() const override { return "平仓设置"; }
    const ExchCloseSet& Close() const { return m_close; }
    // Reads the edits as the check does: false (with its message) when a
    // switched-on rule's value is missing or out of range, or no rule is on.
    bool Check();

private:
    void Load();
    ExchCloseSet m_close;
};
