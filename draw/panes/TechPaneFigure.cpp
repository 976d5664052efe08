#include "draw/panes/TechPaneFigure.h"

#include <algorithm>

BOOL CTechPaneFigure::SetRect(const RECT* rect, CQKView* view)
{
    if (!CDrawTechKLine::SetRect(rect, view))
        return FALSE;
    const RECT& drawing = DrawingRect();
    // Only when the row is missing, so a base that keeps it is left alone.
    if (drawing.top < rect->top + kTitleRow) {
        RECT r = drawing;
        r.top = std::min<LONG>(rect->top + kTitleRow, r.bottom);
        SetDrawingRect(r);
        RecalAxisScalePos();
    }
    return TRUE;
}
