/*
 * Turns the indicator commands into a request for a ranking run. OnReportCommand empties the
 * table, updates the formula list, rebuilds the stock ranges and returns the address of m_request,
 * which stays owned by the report. RebuildGrid takes the same path indirectly, by posting 30080
 * without a formula to the active frame.
 */
#include "reports/analysis/GridTechSortResult.h"

#include "core/startup/RegisteredMessages.h"
#include "formula/engine/Expression.h"
#include "frames/CalcHost.h"
#include "frames/FrameCommandActions.h"
#include "platform/controls/MessageBox.h"

IMPLEMENT_DYNCREATE(CGridTechSortResult, CGridReportAnalysisBase)

LRESULT CGridTechSortResult::OnReportCommand(WPARAM code, LPARAM data)
{
    if (code != 30080 && code != 30081)
        return CGridReportAnalysisBase::OnReportCommand(code, data);
    if (data < 0) {
        if (CWnd* top = GetTopLevelParent(); top && ::IsWindow(top->m_hWnd))
            top->BringWindowToTop();
        return 0;
    }
    SetRecords({});
    ClearResults(1, -1);
    InitStandardTable();
    const auto* formula = reinterpret_cast<const CExpression*>(data);
    // Only 30080 with a formula replaces the list; 30081 appends to it, and 0 under either code
    // keeps it for another run.
    if (code == 30080 && formula)
        ClearReportFormulas();
    if (formula)
        AddReportFormula(formula->GetName(), formula->GetType());
    BuildStockListFromBlocks(&m_rangeArray, 0);
    SetRanges(m_ranges, false);
    ShowDateText();
    ShowExtraText();
    if (m_formulas.empty()) {
        ShowFrameMessageBox(m_hWnd, "请先选择分析指标！", "提示", MB_OK | MB_ICONWARNING);
        return 0;
    }
    m_running = 1;
    m_request.ranges = &m_rangeArray;
    m_request.parameters = &m_parameters;
    // RunBatchCalc tests other scan bits before kScreenTechSort, so bits left from an earlier
    // request are masked out.
    m_request.flags = static_cast<uint16_t>((m_request.flags & kScreenExactRights) | kScreenTechSort);
    return reinterpret_cast<LRESULT>(&m_request);
}

void CGridTechSortResult::RebuildGrid()
{
    SetRecords({});
    ClearResults(1, -1);
    InitStandardTable();
    if (CWnd* frame = ActiveFrame(); frame && ::IsWindow(frame->m_hWnd)) {
        frame->Invalidate();
        // Posted rather than sent, so the rebuild returns before the command is handled.
        frame->PostMessage(RWM_COMPILE_DATA, 30080, 0);
    }
}

void CGridTechSortResult::ShowExtraText()
{
    CString text = "指标:";
    for (size_t i = 0; i < m_formulas.size(); ++i) {
        if (i)
            text += ",";
        text += m_formulas[i]->formulaName;
    }
    ShowBarText(kBarExtraText, text);
}

int CGridTechSortResult::OnSettingsCommand(UINT command)
{
    if (CGridReportAnalysisBase::OnSettingsCommand(command) == -1)
        return -1;
    switch (command) {
    case 30129: OpenFormulaTool(30081); break;
    case 30130: OnDateButton(); break;
    case 30131: OpenFormulaTool(30080); break;
    default: break;
    }
    return 0;
}
