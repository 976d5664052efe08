// The side panels of a page frame: the level-2 panel (its simple level-2
// bar, 4105) shown with the 龙 tab alone (the fund flow, strip visible) or
// the 仓 tab alone (the position gauge, strip hidden), or hidden; the right
// chart bar (4096) and the page's right column.

#include <algorithm>

#include "frames/DlgToolBarBase.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/frame/ControlBar.h"
#include "platform/frame/SplitterWnd.h"
#include "pages/PymCoolTab.h"
#include "pages/ShellBars.h"

namespace {

// Shows, hides and toggles two bars of a page frame, and a splitter column that stands in when the
// right bar is not a column bar. Bars are looked up by id in m_barMap on every call, so no bar
// pointer is kept that could outlive its window. Visibility is read back from the WS_VISIBLE
// style, which lets a request for the current state end without a layout pass. m_nRightColumn
// carries the column's state from one toggle to the next and feeds the menu check mark.
constexpr UINT kLevel2SimpleBar = 4105;
constexpr UINT kRightChartBar = 4096;
constexpr UINT kFundFlowTab = 40045;
constexpr UINT kPositionTab = 40047;

// One value for the whole program, not one per frame: 1 after the fund flow was shown, 0 after the
// position gauge. Hiding the panel leaves it as it was.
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
    // The strip is set even when the bar is already visible, so a second call can change the tabs
    // alone without a new layout.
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
    // Any nonzero mode means shown: mode 2 on a visible bar returns here.
    if (shown == (mode != 0))
        return;
    bar->ShowWindow(mode ? SW_SHOW : SW_HIDE);
    RecalcLayout();
}

LRESULT CQKChildFrame::ToggleRightColumn(int mode, int a)
{
    IShellBars* bars = GetShellBars();
    if (CControlBar* bar = bars ? bars->FindFrameBar(&m_barMap, kRightChartBar) : nullptr)
        if (auto* column = DYNAMIC_DOWNCAST(CDlgToolBarBase, bar); column && ::IsWindow(column->m_hWnd)) {
            const LRESULT result = column->ToggleColumn(mode, a, 0);
            // The bar decides for itself what the mode does, so the state is read back from its
            // window afterwards.
            m_nRightColumn = (column->GetStyle() & WS_VISIBLE) ? 1 : 0;
            return result;
        }
    CSplitterWnd* splitter = GetSplitContainer();
    if (!splitter || !::IsWindow(splitter->m_hWnd) || splitter->GetColumnCount() < 2)
        return 0;
    // Mode 2 flips the remembered state, 1 shows, anything else hides.
    const int state = mode == 2 ? (m_nRightColumn == 1 ? 0 : 1) : (mode == 1 ? 1 : 0);
    constexpr int kColumnWidth = 200;
    int width = 0;
    int minimum = 0;
    splitter->GetColumnInfo(1, width, minimum);
    const int wanted = state == 1 ? kColumnWidth : 0;
    // The width counts too: a shown column dragged to 260 is put back to 200 when mode 1 comes
    // again.
    if (state == m_nRightColumn && width == wanted)
        return 1;
    m_nRightColumn = state;
    CRect client;
    GetClientRect(&client);
    if (state == 1) {
        splitter->SetColumnInfo(1, kColumnWidth, 100);
        // A client width of 900 leaves 700 for the left pane; at 150 the difference of -50 is
        // raised to 0.
        splitter->SetColumnInfo(0, std::max(0, static_cast<int>(client.Width()) - kColumnWidth), 0);
    } else {
        splitter->SetColumnInfo(1, 0, 0);
        splitter->SetColumnInfo(0, client.Width(), 0);
    }
    // On hiding, the left pane becomes active, so the active pane is not the one with zero width.
    splitter->SetActivePane(0, state == 1 ? 1 : 0);
    splitter->RecalcLayout();
    return 1;
}

void CQKChildFrame::OnToggleRightColumn() { ToggleRightColumn(2, 0); }

void CQKChildFrame::OnUpdateToggleRightColumn(CCmdUI* ui)
{
    IShellBars* bars = GetShellBars();
    CControlBar* bar = bars ? bars->FindFrameBar(&m_barMap, kRightChartBar) : nullptr;
    CSplitterWnd* splitter = GetSplitContainer();
    if (bar && ::IsWindow(bar->m_hWnd)) {
        ui->Enable(TRUE);
        ui->SetCheck((bar->GetStyle() & WS_VISIBLE) ? 1 : 0);
    } else if (splitter && ::IsWindow(splitter->m_hWnd) && splitter->GetColumnCount() >= 2) {
        ui->Enable(TRUE);
        ui->SetCheck(m_nRightColumn == 1 ? 1 : 0);
    } else {
        ui->Enable(FALSE);
    }
}
