/*
 * Stacks the groups from the top down, each starting from the bottom of the one before. Every
 * height but the last is either a default or the group's old share of the height, decided group by
 * group. The last group runs to the bottom edge and so absorbs what integer division loses.
 */
#include "draw/panes/GroupLayout.h"

namespace group_layout {

namespace {

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

Result Compute(const RECT& rect, int n, bool useProportion, std::span<const RECT> oldRects)
{
    Result out;
    if (n <= 0)
        return out;
    const int h = rect.bottom - rect.top;
    if (n == 1) {
        out.groups.push_back(rect);
        return out;
    }
    // Stays 0 when there are fewer old rectangles than groups, which sends every group to its
    // default height.
    int oldTotal = 0;
    if (static_cast<int>(oldRects.size()) >= n)
        oldTotal = oldRects[static_cast<size_t>(n) - 1].bottom - oldRects[0].top;
    // The proportional height of group i, or -1 when it keeps no proportion.
    auto proportional = [&](int i) {
        if (!useProportion || oldTotal <= 0 || static_cast<int>(oldRects.size()) <= i ||
            IsEmpty(oldRects[static_cast<size_t>(i)]))
            return -1;
        const RECT& r = oldRects[static_cast<size_t>(i)];
        // An old height of 300 out of 400 becomes 600 when h is 800.
        return static_cast<int>(static_cast<double>(r.bottom - r.top) / oldTotal * h);
    };
    // No height is set aside for the bar: it lies over the top pixels of the group below.
    auto splitterUnder = [&](const RECT& g) {
        out.splitters.push_back(RECT{rect.left, g.bottom, rect.right, g.bottom + kSplitterHeight});
    };

    if (n == 2) {
        const int p = proportional(0);
        RECT g0{rect.left, rect.top, rect.right, rect.top + (p >= 0 ? p : (h / 8) * 5)};
        out.groups.push_back(g0);
        out.groups.push_back(RECT{rect.left, g0.bottom, rect.right, rect.bottom});
        splitterUnder(g0);
        return out;
    }

    // For three groups in 0 to 800 the unit is 100, giving 0 to 500, 501 to 626 and 627 to 800.
    const int unit = n == 3 ? h / 8 : h / (n + 1);
    int bottom = rect.top;
    for (int j = 0; j < n; ++j) {
        RECT g{rect.left, 0, rect.right, 0};
        const int p = proportional(j);
        if (j == 0) {
            g.top = rect.top;
            g.bottom = g.top + (p >= 0 ? p : (n == 3 ? 5 * unit : 2 * unit));
        } else if (j < n - 1) {
            if (p >= 0) {
                g.top = bottom;
                g.bottom = g.top + p;
            } else {
                g.top = bottom + 1;
                g.bottom = g.top + (n == 3 ? unit + unit / 4 : unit);
            }
        } else {
            g.top = bottom + 1;
            g.bottom = rect.bottom;
        }
        bottom = g.bottom;
        out.groups.push_back(g);
        if (j < n - 1)
            splitterUnder(g);
    }
    return out;
}

}  // namespace group_layout
