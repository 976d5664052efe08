// The program hooks that read the page views (kept apart: the views' and the
// frames' link-opener declarations share a name).

#include "draw/panes/CutStockTrend.h"
#include "grid/table/QKGridTable.h"
#include "frames/HisMainWnd.h"
#include "grid/detail/GridHisBuySellOrder.h"
#include "frames/QKChildFrame.h"
#include "platform/window/CmdTarget.h"
#include "settings/DlgHisBuySellSetDate.h"
#include "pages/TableBaseWnd.h"
#include "shell/ProgramHooks.h"
#include "views/ViewReport.h"
#include "views/ViewRight.h"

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

void InstallHistoryWindowHooks()
{
    HistoryWindowHooks hooks;
    // The left cell's minute trend shows the past day, in the history styles.
    hooks.openHistoryTrend = [](CQKView* left, int32_t date) {
        auto* trend = dynamic_cast<CCutStockTrend*>(left ? left->GetCurrentPane() : nullptr);
        if (!trend)
            return;
        trend->AddStyle(0x800000);
        trend->OpenHistoryTrend(&date);
    };
    hooks.showRightPages = [](CView* right, const PageStockRecord& context) {
        if (auto* cell = DYNAMIC_DOWNCAST(CViewRight, right))
            cell->ShowHistoryPages(context);
    };
    hooks.linkCells = &LinkHistoryCells;
    // 自定义: the date dialog over the history window.
    hooks.pickDate = [](int32_t& date) { return CDlgHisBuySellSetDate::PickDay(GetHisMainWindow(), date); };
    SetHistoryWindowHooks(std::move(hooks));
    // 选择日期 of the bid/ask detail: the same dialog over the table; the
    // caption setter the page views installed is kept.
    CGridHisBuySellOrder::DayHooks days = CGridHisBuySellOrder::GetDayHooks();
    days.pickDay = [](CWnd* parent, int32_t& date) { return CDlgHisBuySellSetDate::PickDay(parent, date); };
    CGridHisBuySellOrder::SetDayHooks(std::move(days));
}
