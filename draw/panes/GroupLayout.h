#pragma once
// The heights of the figure groups of a technical-analysis pane: the main
// group on top, sub-chart groups below, 5-pixel splitter bars between them.
// By default two groups split 5/8 and the rest; three give 5, 1.25 units
// and the rest (unit H/8); more give 2, 1, 1, ... units and the rest (unit
// H/(n+1)). A splitter drag asks for the old proportions instead.

#include <span>
#include <vector>

#include "platform/base/WinTypes.h"

namespace group_layout {

constexpr int kSplitterHeight = 5;

struct Result {
    std::vector<RECT> groups;
    std::vector<RECT> splitters;  // one under each group but the last
};

// oldRects are the groups' current rectangles (empty when none); they count
// only with useProportion.
Result Compute(const RECT& rect, int groupCount, bool useProportion, std::span<const RECT> oldRects);

}  // namespace group_layout
