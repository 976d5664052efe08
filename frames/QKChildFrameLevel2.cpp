// The level-2 side panel of a page frame (its simple level-2 bar, 4105):
// shown with the 龙 tab alone (the fund flow, strip visible) or the 仓 tab
// alone (the position gauge, strip hidden), or hidden.

#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/frame/ControlBar.h"
#include "pages/PymCoolTab.h"
#include "pages/ShellBars.h"

namespace {

constexpr UINT kLevel2SimpleBar = 4105;
constexpr UINT kRightChartBar = 4096;
constexpr UINT kFundFlowTab = 40045;
constexpr UINT kPositionTab = 40047;

int& Level2TabFlag()
{
    static int flag = 0;
    return flag;
}

}  // namespace

int GetLevel2TabFlag() { return Level2TabFlag(); }

void CQKChildFrame::ShowLevel2Panel(BOOL show, BOOL first)
{
    IShellBars* bars = GetShellBars();
    CControlBar* panel = bars ? bars->FindFrameBar(&m_barMap, kLevel2SimpleBar) : nullptr;
    if (!panel || !::IsWindow(panel->m_hWnd))
        return;
    if (!show) {
        panel->ShowWindow(SW_HIDE);
        return;
    }
    panel->ShowWindow(SW_SHOW);
    Level2TabFlag() = first ? 1 : 0;
    if (auto* view = dynamic_cast<CQKBaseView*>(bars->GetBarView(panel)))
        view->ShowOnlyTab(first ? kFundFlowTab : kPositionTab, first ? "龙" : "仓", first);
}

void CQKChildFrame::ShowIndexBar(BOOL show, BOOL withTabs, int)
{
    IShellBars* bars = GetShellBars();
    CControlBar* bar = bars ? bars->FindFrameBar(&m_barMap, kLevel2SimpleBar) : nullptr;
    if (!bar || !::IsWindow(bar->m_hWnd))
        return;
    const bool shown = (bar->GetStyle() & WS_VISIBLE) != 0;
    if (!show) {
        if (shown) {
            bar->ShowWindow(SW_HIDE);
            RecalcLayout();
        }
        return;
    }
    if (auto* view = dynamic_cast<CQKBaseView*>(bars->GetBarView(bar)))
        if (CWnd* strip = static_cast<CWnd*>(view->GetTabCtrl()); strip && ::IsWindow(strip->m_hWnd))
            strip->ShowWindow(withTabs ? SW_SHOW : SW_HIDE);
    if (!shown) {
        bar->ShowWindow(SW_SHOW);
        RecalcLayout();
    }
}

void CQKChildFrame::ShowSidePanel(int mode, int /*kind*/)
{
    IShellBars* bars = GetShellBars();
    CControlBar* bar = bars ? bars->FindFrameBar(&m_barMap, kRightChartBar) : nullptr;
    if (!bar || !::IsWindow(bar->m_hWnd))
        return;
    const bool shown = (bar->GetStyle() & WS_VISIBLE) != 0;
    if (shown == (mode != 0))
        return;
    bar->ShowWindow(mode ? SW_SHOW : SW_HIDE);
    RecalcLayout();
}
