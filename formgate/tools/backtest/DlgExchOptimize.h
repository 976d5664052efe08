#pragma once
// CDlgExchOptimize ("交易优选"): ticked trading systems are optimised one
// after the other over the chosen stocks, each row then showing its best
// parameters and figures by the chosen target.

#include "formgate/tools/backtest/ExchSelectCalc.h"
#include "platform/controls/ListCtrl.h"
#include "platform/controls/ProgressCtrl.h"
#include "controls/PymBaseDialog.h"

class CDlgExchOptimize : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 7124;
    enum : int {
        IDC_RUN = 1,
        IDC_DEFAULT_STOCKS = 7106,
        IDC_OWN_STOCKS = 7107,
        IDC_PERIOD = 7108,
        IDC_START = 7109,
        IDC_END = 7110,
        IDC_TARGET = 7111,
        IDC_PROGRESS = 7113,
        IDC_LOCAL_DATA = 7114,
        IDC_ALL = 7115,
        IDC_NOTE = 7116,
        IDC_LIST = 1104,
    };

    explicit CDlgExchOptimize(CWnd* parent);
    CExchSelectCalc& Optimiser() { return m_optimiser; }
    CListCtrl& List() { return m_list; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;

private:
    void StartRun();
    void StopRun();
    void EnablePickers();
    int32_t PickerDate(int id) const;

    CExchSelectCalc m_optimiser;
    CListCtrl m_list;
    CProgressCtrl m_progress;
};
