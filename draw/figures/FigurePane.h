#pragma once
// What a K-line figure asks of the pane that holds it: while the mouse drags
// over it, scrolling its figures, moving the value axes of its groups (the
// figures sharing one rectangle) and repainting; for its clicks, menus and
// tips, the view's window, menus and commands and the pane's state. The
// pane fills it.

#include <cstdint>
#include <vector>

#include "platform/base/WinTypes.h"

class CDrawTechKLine;
class CMenu;

class IFigurePane {
public:
    virtual ~IFigurePane() = default;
    // Every figure of the pane scrolls with the value (a first bar) and the action.
    virtual void ScrollFigures(int value, int action) = 0;
    // Only the figure scrolls, by the value (an x distance) and the action.
    virtual void ScrollFigure(CDrawTechKLine* figure, int value, int action) = 0;
    // The first group that has the figure as a member passes the first bar
    // to its K-line members (whole-history refit, action 7).
    virtual void ScrollGroup(CDrawTechKLine* member, int firstBar) = 0;
    // Every group that has the figure as a member drags its value axes by
    // dy pixels (action 8, or 11 during a time-axis stretch).
    virtual void DragValueAxes(CDrawTechKLine* member, int dy, int action) = 0;
    virtual void Repaint() = 0;

    // --- what the figure's clicks, menus and tips ask of the pane and its
    // view. The defaults answer as a pane without a view would.
    // The view's window: drags capture it, zoom records and the interval
    // menu's release are sent to it.
    virtual HWND ViewWindow() const { return nullptr; }
    // The view's track mode: 3 makes figures ignore clicks on their value axis.
    virtual int TrackMode() const { return 0; }
    // The pane shows the wide zoom table and plain tips (small chart cells).
    virtual bool IsSimpleMode() const { return false; }
    // No line is dragged and no cost panel updated while the view's data waits.
    virtual bool IsDataSuspended() const { return false; }
    // The view's active-object style bits: 0x8000 whole-history scaling
    // (pan), 0x10000 its first drag step reported, 0x20000 its steps reported.
    virtual bool TestActiveStyle(UINT) const { return false; }
    virtual void SetActiveStyle(UINT, bool) {}
    // Whether the point lies in the pane's period strip of the value axis.
    virtual bool IsInPeriodStrip(int, int) const { return false; }
    // The pane's stock is foreign exchange / shown at the inverse rate.
    virtual bool IsForexStock() const { return false; }
    virtual bool IsInverseRate() const { return false; }
    // Shows the popup at the client point: owned by the view's window, or by
    // the main context's window when mainOwner. FALSE when it cannot.
    virtual BOOL PopupObjectMenu(CMenu*, int, int, bool) { return FALSE; }
    // A command a figure sends its view (28741 title item, 30229 ex-rights
    // data, the context-menu ids with the click point...); TRUE when handled.
    virtual BOOL PostViewCommand(UINT, intptr_t) { return FALSE; }
    // The figure leaves the pane (its close box); FALSE when it cannot.
    virtual BOOL DeleteFigure(CDrawTechKLine*) { return FALSE; }
    // The figures sharing the figure's rectangle, in the pane's order (a
    // chart and its overlays); the figure alone without a group.
    virtual std::vector<CDrawTechKLine*> GroupOf(CDrawTechKLine* figure) const { return {figure}; }
    // The bar under the pane's cross cursor; -1 none.
    virtual int CrossCursorBar() const { return -1; }
    // A command of the main context's window (30014 the memos); FALSE
    // without a main context.
    virtual BOOL SendMainWindowCommand(UINT) { return FALSE; }
    // Opens the information window on the first news item of the bar.
    virtual BOOL OpenBarInformation(int) { return FALSE; }
    // The pane shows the moving cost distribution, and the view's cost
    // panel (a cost-panel K-line figure) when it has one.
    virtual bool ShowsCostDistribution() const { return false; }
    virtual CDrawTechKLine* CostPanel() const { return nullptr; }
    // The rectangle of the view's main object; FALSE when there is none.
    virtual bool MainObjectRect(RECT*) const { return false; }
    // Repaints one figure (its whole rectangle).
    virtual void InvalidateFigure(CDrawTechKLine*) { Repaint(); }
    // The figure is the pane's active one: its title frames its value strip.
    virtual bool IsActiveFigure(const CDrawTechKLine*) const { return false; }
};

// One step of a drag: the mouse button mode, the anchor, the current point
// and the action code (none: a plain bar drag).
struct TrackStep {
    int mode = 1;
    POINT from{};
    POINT to{};
    const uint8_t* action = nullptr;
};
