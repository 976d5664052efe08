#pragma once
// CSheetExchMain ("系统测试平台"): the trading-system test as a wizard of five
// settings pages, the run button that starts, stops and opens details, the
// strip of page marks, the progress bar while a test runs, and the result
// window. A sixth page lists the runs of an optimisation once it ends.

#include <memory>

#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formgate/tools/backtest/TabCtrlExch.h"
#include "formgate/wizard/PageSheetDialog.h"
#include "platform/controls/ProgressCtrl.h"

class CDlgSingleExchCalcResult;
class CExchPageBase;
class CExchPageOptimize;

class CSheetExchMain : public CPageSheetDialog {
public:
    static constexpr UINT IDD = 392;
    enum : int {
        IDC_CLOSE = 7047,
        IDC_FRAME = 10040,
        IDC_PROGRESS = 40000,
        IDC_STRIP = 40001,
        kOptimizePage = 7121,
    };

    explicit CSheetExchMain(CWnd* parent);
    ~CSheetExchMain() override;

    CExchCalcMain* Engine() { return m_engine.get(); }
    // The result of the single test (0) or of an optimisation row.
    void ShowResult(int item);
    CDlgSingleExchCalcResult* ResultWindow() const { return m_result.get(); }
    CTabCtrlExch& Strip() { return m_strip; }
    CProgressCtrl& Progress() { return m_progress; }
    CString RunText() const;
    // The strip's click: 0 when the clicked page was activated.
    int StripClicked(int index);
    void OnExecute() override;
    void OnWizardBack() override;
    void OnWizardNext() override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;

private:
    LRESULT OnEngine(WPARAM code, LPARAM value);
    void ResetControls();
    void ShowResults();
    void NewFormula(CExpression* formula);
    bool RemoveOptimizePage();
    void FollowStrip();
    CExchPageOptimize* OptimizePage() const;

    std::unique_ptr<CExchCalcMain> m_engine;
    CProgressCtrl m_progress;
    CTabCtrlExch m_strip;
    std::unique_ptr<CDlgSingleExchCalcResult> m_result;
};
