// The analysis reports as the page frame reaches them: the grid of the
// active report page, the screening window's result grid, the block
// manager that takes a screening's results into a block, and the minute
// chart's big-order window.

#include "reports/analysis/AnalysisReportsInstall.h"

#include <cstddef>
#include <ctime>

#include "blocks/BlockManageDlg.h"
#include "core/DateValues.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/CalcHost.h"
#include "frames/FormulaLibrary.h"
#include "frames/QKChildFrame.h"
#include "reports/analysis/DlgMassData.h"
#include "reports/analysis/GridPhaseReport.h"
#include "reports/analysis/GridScreenResult.h"
#include "reports/calc/BatchCalc.h"
#include "settings/DlgStageSort.h"
#include "pages/TableBaseWndReportAnalysis.h"
#include "views/MassDataWindowOpener.h"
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

// Code 21: the screening window's stocks (an intelligent screening's
// formula picked in its list) become the grid's rows. Emptying the rows
// alone left the window counting stocks over an empty grid.
void ShowResultStocks(CWnd* grid, const CPtrArray* stocks)
{
    if (auto* results = dynamic_cast<CGridReportAnalysisBase*>(grid); results && ::IsWindow(results->m_hWnd))
        results->ShowStocks(stocks);
}

// The frame hands the dialog's request to the interval report unchanged.
static_assert(offsetof(StageSortRequest, days) == offsetof(IntervalReportSettings, beginDate));
static_assert(offsetof(StageSortRequest, command) == offsetof(IntervalReportSettings, command));
static_assert(offsetof(StageSortRequest, exactRights) == offsetof(IntervalReportSettings, flag));
static_assert(offsetof(StageSortRequest, ranges) == offsetof(IntervalReportSettings, ranges));
static_assert(offsetof(StageSortRequest, formula) == offsetof(IntervalReportSettings, formula));

CTime MidnightOf(int32_t date) { return CTime(date / 10000, date / 100 % 100, date % 100, 0, 0, 0); }

// Today as the market counts it: the Shanghai market's trade date once the
// server gave one, else the clock's.
int32_t MarketToday()
{
    if (const CMarketData* shanghai = GetMarketInfo(0x1100); shanghai && shanghai->m_nTradeDate > 0)
        return shanghai->m_nTradeDate;
    const CTime now = CTime::GetCurrentTime();
    return now.GetYear() * 10000 + now.GetMonth() * 100 + now.GetDay();
}

// 区间分析报表: the stage-sort dialog ends on the weekday before today and
// begins 30 days earlier; an interval report on the frame lends it its ranges.
void OpenIntervalSettings(CQKChildFrame& frame)
{
    CDlgStageSort dialog(AfxGetMainWnd());
    const int32_t end = PreviousTradingDay(MarketToday());
    if (end > 0) {
        dialog.m_timeEnd = MidnightOf(end);
        dialog.m_timeStart = MidnightOf(DefaultIntervalBegin(end));
    }
    if (CWnd* grid = ReportGridOfFrame(frame); grid && dynamic_cast<CGridPhaseReport*>(grid))
        if (const auto* ranges = reinterpret_cast<const CPtrArray*>(grid->SendMessage(RWM_COMPILE_DATA, 3, 0)))
            dialog.SetStockRange(ranges, TRUE);
    dialog.DoModal();
}

// 用户自定义: the library's condition picker; what it hands back is the formula.
const CExpression* PickRankedFormula(CWnd* owner, ExpressRequest& request)
{
    CFormulaLibrary& library = CFormulaLibrary::Get();
    if (!library.IsBound() || !library.openExpress)
        return nullptr;
    request.owner = static_cast<int32_t>(reinterpret_cast<intptr_t>(owner ? owner->m_hWnd : nullptr));
    request.data = nullptr;
    library.openExpress(0, &request);
    return request.data.Formula();
}

}  // namespace

void InstallAnalysisReports()
{
    CalcHooks hooks = GetCalcHooks();
    hooks.reportGrid = &ReportGridOfFrame;
    hooks.makeResultGrid = &MakeResultGrid;
    hooks.showResultStocks = &ShowResultStocks;
    hooks.intervalSettings = &OpenIntervalSettings;
    CDlgStageSort::SetFormulaPicker(&PickRankedFormula);
    // The block the user confirms goes back to the parent (a screening
    // window or the result grid) as its code 2.
    hooks.blockManager = [](uint32_t mode, CWnd* parent) {
        if (!parent || ::IsWindow(parent->m_hWnd))
            CBlockManageDlg(static_cast<int>(mode), parent).DoModal();
    };
    SetCalcHooks(std::move(hooks));
    // 大单...: one big-order window for the program, made on first use.
    MassDataWindowOpener() = [](CWnd* page) { CDlgMassData::ShowWindowFor(page); };
}
