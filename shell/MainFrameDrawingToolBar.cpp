// The main frame's floating drawing-tool bar: the line-study buttons, which
// send their commands through the frame to the active page's view.

#include "frames/FrameCommandActions.h"
#include "platform/frame/ExtControlBar.h"
#include "platform/window/WinApp.h"
#include "shell/MainFrame.h"

namespace {

// WS_CHILD | CBRS_GRIPPER | CBRS_FLOAT_MULTI | CBRS_FLYBY | CBRS_TOOLTIPS |
// CBRS_HIDE_INPLACE | CBRS_FLOATING; made hidden.
constexpr DWORD kDrawingBarStyle = 0x40400079;
constexpr DWORD kDrawingBarDocking = 0x40;  // floats only
constexpr CSize kDrawingBarSize(55, 225);
constexpr int kFromRightEdge = 200;
constexpr int kBelowTop = 50;

CMainFrame* LiveMainFrame()
{
    auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    return main && ::IsWindow(main->m_hWnd) ? main : nullptr;
}

}  // namespace

void CMainFrame::ToggleFloatingToolBar()
{
    CExtToolControlBar& bar = m_floatingToolBar;
    if (!bar.m_hWnd) {
        if (!bar.CreateEx(this, TBSTYLE_FLAT, kDrawingBarStyle, CRect(0, 0, 0, 0), ID_MAIN_TOOLBAR))
            return;
        if (!bar.LoadToolBar(IDR_DRAWING_TOOLBAR)) {
            bar.DestroyWindow();
            return;
        }
        bar.SetOwner(this);
        bar.EnableDocking(kDrawingBarDocking);
        // Not one of the frame's laid-out bars: it shares the main tool bar's
        // id and is not kept in the bar layout.
        RemoveControlBar(&bar);
    }
    if (bar.GetStyle() & WS_VISIBLE) {
        ShowControlBar(&bar, FALSE, FALSE);
        return;
    }
    // Floated while still hidden, so it never shows inside the frame.
    CRect frame;
    GetWindowRect(&frame);
    bar.SetInitDesiredSizeFloating(kDrawingBarSize);
    bar.FloatControlBar(CPoint(frame.right - kFromRightEdge, frame.top + kBelowTop), TM_KIT_FLOAT_NOW);
    ShowControlBar(&bar, TRUE, FALSE);
}

int CMainFrame::FloatingToolBarVisible() const
{
    if (!m_floatingToolBar.m_hWnd || !::IsWindow(m_floatingToolBar.m_hWnd))
        return -1;
    return (m_floatingToolBar.GetStyle() & WS_VISIBLE) != 0 ? 1 : 0;
}

void InstallDrawingToolBarHooks()
{
    DrawingToolBarHooks hooks;
    hooks.toggle = [] {
        if (CMainFrame* main = LiveMainFrame())
            main->ToggleFloatingToolBar();
    };
    hooks.visible = [] {
        CMainFrame* main = LiveMainFrame();
        return main ? main->FloatingToolBarVisible() : -1;
    };
    SetDrawingToolBarHooks(std::move(hooks));
}
