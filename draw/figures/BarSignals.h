#pragma once
// One bar of the price chart with the marks of the formulas drawn on it:
// selection conditions (an icon under the bar), trading systems ("买" under
// the bar, "卖" over it for EXITLONG lines) and colour K-lines (the bar in
// the colour of the matching line), by the chart type's shape.

#include <vector>

#include "draw/figures/StdChartDrawer.h"

class CTechAnalysisObj;

// A settings flag: the bars go without their mark icons.
constexpr uint32_t kNoBarMarks = 0x80000000;

// What the bar painting carries: the chart type's command id and the state
// of the shapes that join bars.
struct BarPaintSettings {
    uint32_t flags = 0;  // 0x80000000: no bar marks
    UINT chartType = 28724;
    CStdChartDrawer::BarShapeState shapes;
};

// Paints the bar; members are the indicators of the price figure's group
// (a group of one member paints every bar the normal way). 0.
int DrawBarWithSignals(CStdChartDrawer& engine, BarPaintSettings& settings, const KLineRecord& bar,
                       const std::vector<const CTechAnalysisObj*>& members, BOOL up, int barIndex, int x, int highY,
                       int lowY, const RECT& body, CPen* upPen, CBrush* upBrush, CPen* downPen, CBrush* downBrush);
