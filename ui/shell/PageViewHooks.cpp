// The program hooks that read the page views (kept apart: the views' and the
// frames' link-opener declarations share a name).

#include "grid/table/QKGridTable.h"
#include "frames/QKChildFrame.h"
#include "platform/window/CmdTarget.h"
#include "ui/pages/TableBaseWnd.h"
#include "ui/shell/ProgramHooks.h"
#include "views/ViewReport.h"

CString ReportTabImportBlock(CQKBaseView* page)
{
    auto* report = dynamic_cast<CViewReport*>(page);
    if (!report || !report->IsInSplit() || !report->GetReportGrid())
        return CString();
    CTableBaseWnd* host = report->GetReportHost();
    const ReportTabRecord* tab = host && ::IsWindow(host->m_hWnd) ? host->GetCurrentRecord() : nullptr;
    return tab ? tab->GetName() : CString();
}

void UpdateLargeFontCheck(CQKChildFrame& frame, CCmdUI* ui)
{
    auto* report = dynamic_cast<CViewReport*>(frame.GetActiveBaseView());
    CQKGridTable* grid = report ? report->GetReportGrid() : nullptr;
    const bool large = grid && ::IsWindow(grid->m_hWnd) && (grid->GetGridFlags() & GGF_BIG_FONT) != 0;
    ui->SetCheck(large ? 1 : 0);
}
