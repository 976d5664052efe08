/*
 * Shows the whole test setting as text and lets the user edit the optimisation ranges. The page
 * works on its own copy, m_optimize: OnInitDialog and OnShowPage load it from the engine, the
 * ranges dialog edits it, and WriteText shows it beside the engine's settings. OnKillActive calls
 * ApplySettings when the direction is not negative.
 */
#include "formgate/tools/backtest/ExchPageTest.h"
#include "formgate/wizard/PageSheetDialog.h"

#include "formgate/tools/backtest/DlgExchParamSet.h"
#include "formgate/tools/backtest/ExchCalcMain.h"
#include "platform/window/WinUser.h"

CExchPageTest::CExchPageTest(CWnd* parent) : CExchPageBase(IDD, parent) { m_part = &m_optimize; }

BOOL CExchPageTest::OnInitDialog()
{
    CExchPageBase::OnInitDialog();
    if (const CExchCalcMain* engine = CurrentTestEngine())
        m_optimize = engine->Settings().optimize;
    CRect rect;
    if (CWnd* frame = GetDlgItem(IDC_FRAME)) {
        frame->GetWindowRect(&rect);
        // The report is created as a child of the page, so the hidden frame's screen rectangle has
        // to be in client coordinates first.
        ScreenToClient(&rect);
        frame->ShowWindow(SW_HIDE);
    } else {
        GetClientRect(&rect);
        rect.DeflateRect(2, 2);
    }
    if (CWnd* hidden = GetDlgItem(IDC_SAVE_DEFAULT))
        hidden->ShowWindow(SW_HIDE);
    m_report.CreateReport(this, IDC_REPORT, rect);
    m_report.ShowWindow(SW_SHOW);
    WriteText();
    return TRUE;
}

void CExchPageTest::WriteText() { m_report.ShowSettings(CurrentTestEngine(), 1, 0, &m_optimize); }

void CExchPageTest::OnShowPage()
{
    if (const CExchCalcMain* engine = CurrentTestEngine())
        m_optimize = engine->Settings().optimize;
    SetSheetCaption();
    // The page can be shown only with text once the report has its window; before that there is
    // nothing to write into.
    if (m_report.m_hWnd)
        WriteText();
}

BOOL CExchPageTest::OnKillActive(int direction)
{
    if (direction >= 0)
        ApplySettings();
    return TRUE;
}

BOOL CExchPageTest::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_OPTIMIZE) {
        if (!CurrentTestEngine()) {
            ExchMessage(this, "内部数据设置错误!");
            return TRUE;
        }
        CDlgExchParamSet dialog(&m_optimize, this);
        // After a cancel the text is left as it stands.
        if (dialog.DoModal() == IDOK)
            WriteText();
        return TRUE;
    }
    return CExchPageBase::OnCommand(wParam, lParam);
}
