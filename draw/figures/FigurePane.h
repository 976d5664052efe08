#pragma once
// What a K-line figure asks of the pane that holds it while the mouse drags
// over it: scrolling its figures, moving the value axes of its groups (the
// figures sharing one rectangle) and repainting. The pane fills it.

#include <cstdint>

#include "platform/base/WinTypes.h"

class CDrawTechKLine;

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
};

// One step of a drag: the mouse button mode, the anchor, the current point
// and the action code (none: a plain bar drag).
struct TrackStep {
    int mode = 1;
    POINT from{};
    POINT to{};
    const uint8_t* action = nullptr;
};
