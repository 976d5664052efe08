// Which bar or which output line lies under a point.
#include <algorithm>

#include "draw/figures/StdChartDrawer.h"

namespace {

// Finds the bar or the point of an output line under the mouse by building the shape drawn for
// each index and passing it to the base class hit test. Both searches run forward from first to
// the smaller of end and n, and the first hit wins. They return its index, or -1 for a miss, for
// bad arguments or when the base test says to stop. A hit also records the selection in
// m_nSelectedLine unless the flags keep it.
int Trunc(double v) { return static_cast<int>(v); }

constexpr short SELECTED_BARS = 241;
constexpr UINT KEEP_SELECTION = 0x4000;
constexpr UINT LINE_HIDDEN = 0x10000;
constexpr uint32_t LINE_MARKS_BARS = 0x40000;

}  // namespace

int CStdChartDrawer::HitTestBars(UINT flags, POINT pt, const float* xs, int n, const KLineRecord* bars, int first,
                                 int end, int w, short index)
{
    if (end <= 0 || n <= 0 || first < 0 || first >= end || !xs || !bars)
        return -1;
    int previousLeft = -1;
    bool tested = false;
    for (int i = first; i < std::min(end, n); ++i) {
        // The date field serves as the validity mark of the whole bar.
        if (!IsValidPrice(&bars[i].m_nDate))
            continue;
        // With w 5, plot left 60 and x 120.7 this gives 58, so the body spans 118 to 123.
        const int left = Trunc(xs[i] - m_plot.left - w / 2);
        // Two bars on one pixel position are one rectangle.
        if (tested && left == previousLeft)
            continue;
        previousLeft = left;
        tested = true;
        // The box runs from the open row to the close row, so a rising bar has its top below its
        // bottom; the edges are passed on unsorted.
        RECT r{left + m_plot.left, m_plot.bottom - ValueToPixel(bars[i].m_nOpen), left + w + m_plot.left,
               m_plot.bottom - ValueToPixel(bars[i].m_nClose)};
        const int hit = CChartDrawer::HitTest(flags | 0x200, &pt, &r, index);
        if (hit == HIT_STOP)
            return -1;
        if (hit == HIT_YES) {
            // SELECTED_BARS stands where HitTestLine stores a line index, to tell the bars from a
            // line.
            if (!(flags & KEEP_SELECTION))
                m_nSelectedLine = SELECTED_BARS;
            return i;
        }
    }
    return -1;
}

int CStdChartDrawer::HitTestLine(UINT flags, uint32_t style, POINT pt, const float* xs, int n,
                                 const CalcValue* values, int first, int end, const KLineRecord* bars, int w,
                                 short lineIndex)
{
    if ((style & LINE_HIDDEN) || end <= 0 || n <= 0 || first < 0 || first >= end || !xs || !values)
        return -1;
    const int bottom = m_plot.bottom;
    bool havePrevious = false;
    POINT previous{};
    int previousLeft = -1;
    bool tested = false;
    for (int i = first; i < std::min(end, n); ++i) {
        if (!values[i].IsValid()) {
            // An invalid value breaks the line, so no segment joins the points on either side of
            // the gap.
            havePrevious = false;
            continue;
        }
        const float x = xs[i];
        if (!IsValidFloat(&x))
            continue;
        const int left = Trunc(x - m_plot.left - w / 2);
        // A skipped point does not update previous either, so the next segment starts at the first
        // point on this pixel position.
        if (tested && left == previousLeft)
            continue;
        previousLeft = left;
        tested = true;
        const int cx = Trunc(x);
        const POINT here{cx, bottom - ValueToPixel(values[i].value)};
        const int zeroY = bottom - ValueToPixel(0.0);
        auto test = [&](RECT r, UINT extra) { return CChartDrawer::HitTest(flags | extra, &pt, &r, lineIndex); };
        int hit = HIT_MISS;
        if (style & LINE_MARKS_BARS) {
            if (!bars)
                return -1;
            // A value of 0 marks no bar and so cannot be hit; the other values test the bar's
            // whole high-low range.
            if (values[i].value != 0)
                hit = test(RECT{left + m_plot.left, bottom - ValueToPixel(bars[i].m_nHigh), left + w + m_plot.left,
                                bottom - ValueToPixel(bars[i].m_nLow)},
                           0x200);
        } else if (style & (LINE_VOLSTICK | LINE_DRAW3D)) {
            hit = test(RECT{left + m_plot.left, here.y, left + w + m_plot.left, zeroY}, 0x200);
        } else if (style & (LINE_COLORSTICK | LINE_STICK)) {
            hit = test(RECT{cx, here.y, cx, zeroY}, 0);
        } else if (style & LINE_LINESTICK) {
            // The stick is tried first, and the joining segment only if the stick is missed.
            hit = test(RECT{cx, here.y, cx, zeroY}, 0);
            if (hit == HIT_MISS && havePrevious)
                hit = test(RECT{previous.x, previous.y, here.x, here.y}, 0);
        } else if (havePrevious) {
            // A segment belongs to its right end, so a hit returns the later index. The first
            // point after a gap has no segment and cannot be hit by itself.
            hit = test(RECT{previous.x, previous.y, here.x, here.y}, 0);
        }
        previous = here;
        havePrevious = true;
        if (hit == HIT_STOP)
            return -1;
        if (hit == HIT_YES) {
            if (!(flags & KEEP_SELECTION))
                m_nSelectedLine = lineIndex;
            return i;
        }
    }
    return -1;
}
