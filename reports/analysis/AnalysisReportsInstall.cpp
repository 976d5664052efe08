// The analysis reports as the page frame reaches them: the grid of the
// active report page, and the screening window's result grid.

#include "reports/analysis/AnalysisReportsInstall.h"

#include "frames/CalcHost.h"
#include "frames/QKChildFrame.h"
#include "reports/analysis/GridScreenResult.h"
#include "ui/pages/TableBaseWndReportAnalysis.h"
#include "views/ViewCutPage.h"

namespace {

CWnd* ReportGridOfFrame(CQKChildFrame& frame)
{
    auto* page = dynamic_cast<CViewCutPage*>(frame.GetActiveBaseView());
    auto* host = page ? dynamic_cast<CTableBaseWndReportAnalysis*>(page->GetHostedReportWindow()) : nullptr;
    auto* grid = host ? dynamic_cast<CGridReportAnalysisBase*>(host->GetGrid()) : nullptr;
    return grid && ::IsWindow(grid->m_hWnd) ? grid : nullptr;
}

// Code 37: one result grid over the screening window's client area; the
// window destroys it, the grid object goes with it.
CWnd* MakeResultGrid(CWnd* parent, CWnd*)
{
    if (!parent || !::IsWindow(parent->m_hWnd))
        return nullptr;
    auto grid = std::make_unique<CGridScreenResult>();
    grid->m_deleteOnDestroy = 1;
    CRect client;
    parent->GetClientRect(&client);
    if (!grid->Create(client, parent, 1001, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP))
        return nullptr;
    return grid.release();
}

void ClearResultGrid(CWnd* grid)
{
    if (auto* results = dynamic_cast<CGridReportAnalysisBase*>(grid); results && ::IsWindow(results->m_hWnd))
        results->ClearResults(1, -1);
}

}  // namespace

void InstallAnalysisReports()
{
    CalcHooks hooks = GetCalcHooks();
    hooks.reportGrid = &ReportGridOfFrame;
    hooks.makeResultGrid = &MakeResultGrid;
    hooks.clearResultGrid = &ClearResultGrid;
    SetCalcHooks(std::move(hooks));
}
