#pragma once
// A formula a page hands its pane: one chosen from a menu or the formula
// library (4098), one for the chart views (4099), one dragged out of a
// formula tree (4100).

#include "platform/window/TypedMessage.h"

class CExpression;

struct PaneFormulaRecord {
    const CExpression* formula = nullptr;
};

namespace pane_formula {

using tidemark::window::Payload;

// The chart pane's command 4098: the formula becomes the indicator of its
// first lower figure.
using ToViews = Payload<const PaneFormulaRecord, 4098>;
using ToChart = Payload<const PaneFormulaRecord, 4099>;
using Dragged = Payload<const PaneFormulaRecord, 4100>;

}  // namespace pane_formula
