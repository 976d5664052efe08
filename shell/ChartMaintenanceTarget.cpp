/*
 * Lets the K-line maintenance window read and change the bars of a chart pane by forwarding each
 * request to the pane it is aimed at. Reads return copies, so edits reach the chart when SetBars
 * hands them back. Without a pane, reads give neutral values and changes do nothing.
 */
#include "shell/ChartMaintenanceTarget.h"

#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/panes/CutTechAnalysis.h"
#include "frames/QKBaseView.h"

int CChartMaintenanceTarget::PanePeriod() const { return m_pane ? m_pane->Period() : 0; }

// Without a pane the answer is -1, since 0 is a valid bar index.
int CChartMaintenanceTarget::CurrentBarIndex() const { return m_pane ? m_pane->GetCursorBar() : -1; }

const void* CChartMaintenanceTarget::MainSeries() const { return m_pane ? m_pane->MainData() : nullptr; }

StockCode CChartMaintenanceTarget::SeriesCode() const
{
    const KLineDataHolder* holder = m_pane ? m_pane->MainData() : nullptr;
    return holder ? holder->m_stock : StockCode{};
}

std::vector<KLineRecord> CChartMaintenanceTarget::ShownBars() const
{
    const KLineDataHolder* holder = m_pane ? m_pane->MainData() : nullptr;
    if (!holder)
        return {};
    return {holder->Bars().begin(), holder->Bars().end()};
}

std::vector<KLineRecord> CChartMaintenanceTarget::BaseBars() const
{
    const KLineDataHolder* holder = m_pane ? m_pane->MainData() : nullptr;
    if (!holder)
        return {};
    // No raw bars means none were kept apart, so the shown bars are the base bars.
    if (holder->RawBars().empty())
        return ShownBars();
    return {holder->RawBars().begin(), holder->RawBars().end()};
}

void CChartMaintenanceTarget::SetBars(const std::vector<KLineRecord>& bars)
{
    if (m_pane)
        m_pane->ReplaceMainBars(bars);
}

bool CChartMaintenanceTarget::SetStock(const StockCode& code)
{
    if (!m_pane)
        return false;
    // An unknown code leaves the pane on its present stock and returns false.
    CStockInfo* stock = FindStockByCode(&code, FALSE);
    if (!stock)
        return false;
    m_pane->OnStockChanged(stock);
    return true;
}

void CChartMaintenanceTarget::Redraw()
{
    if (m_pane)
        m_pane->Repaint();
}

void CChartMaintenanceTarget::ShowNewestBars()
{
    if (m_pane)
        m_pane->ShowNewestBars();
}

CCutTechAnalysis* PageChartPane(CQKBaseView* page)
{
    // The cast also yields null for a page without a current pane or with a pane of another kind.
    return page ? dynamic_cast<CCutTechAnalysis*>(page->GetCurrentPane()) : nullptr;
}

KLineMaintenanceTarget* ChartMaintenanceTargetOf(CQKBaseView* page)
{
    // One object is shared by all callers, so a later call re-aims the pointer an earlier caller
    // still holds. The pane is not owned and must outlive its use through the target.
    static CChartMaintenanceTarget target;
    CCutTechAnalysis* pane = PageChartPane(page);
    if (!pane)
        return nullptr;
    target.SetPane(pane);
    return &target;
}
