/*
 * Declares the page that shows the test setting as text and holds its own copy of the optimisation
 * ranges while they are edited.
 */
#pragma once
// CExchPageTest ("测试设置"): the whole test setting as text, and the button
// to the optimisation ranges.

#include "formgate/tools/backtest/ExchPageBase.h"
#include "formgate/tools/backtest/RichEditCtrlEx.h"

class CExchPageTest : public CExchPageBase {
public:
    static constexpr UINT IDD = 138;
    enum : int { IDC_FRAME = 1409, IDC_REPORT = 50000, IDC_OPTIMIZE = 1403, IDC_SAVE_DEFAULT = 1334 };

    explicit CExchPageTest(CWnd* parent);
    BOOL OnKillActive(int direction) override;
    void OnShowPage() override;
    CString Title() const override { return "测试设置"; }
    CRichEditCtrlEx& Report() { return m_report; }
    // The page's copy, which may differ from the engine's ranges after the dialog was confirmed.
    const ExchOptimizeSet& Optimize() const { return m_optimize; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void WriteText();

    CRichEditCtrlEx m_report;
    // Reloaded from the engine at each OnShowPage when there is an engine.
    ExchOptimizeSet m_optimize;
};
