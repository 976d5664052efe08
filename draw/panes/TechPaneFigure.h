#pragma once
// A K-line figure as the technical-analysis pane lays it out: the title row
// ("KLINE(5,10,20,60) MA5 ...") keeps its strip at the top of the figure
// whatever rectangle the layout gives it.

#include "draw/figures/TechKLine.h"

class CTechPaneFigure : public CDrawTechKLine {
public:
    // Height of the title row above the plot.
    static constexpr int kTitleRow = 14;

    using CDrawTechKLine::CDrawTechKLine;

    // The figure base takes the whole rectangle as its drawing rectangle on
    // every layout, which left the title no row of its own: it was centred on
    // the figure's top edge and its upper half cut off. The row is put back.
    BOOL SetRect(const RECT* rect, CQKView* view) override;
};
