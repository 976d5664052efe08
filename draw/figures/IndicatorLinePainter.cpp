// The painting of one indicator output line in its draw style.
#include <algorithm>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/MinuteFigure.h"
#include "draw/figures/StdChartDrawer.h"
#include "platform/base/Geometry.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

namespace {

int Trunc(double v) { return static_cast<int>(v); }

// The pen object stays the caller's and must live as long as it is selected. A negative style,
// such as one used as a marker for a special look, becomes a solid pen.
CPen* PenOf(const CColorItem& item, CPen& pen)
{
    pen.CreatePen(item.m_nPenStyle < 0 ? PS_SOLID : item.m_nPenStyle, item.m_nPenWidth, item.m_crColor);
    return &pen;
}

}  // namespace

// Without a figure to ask, bars count as down.
BOOL CStdChartDrawer::IsUpBar(int index) const { return m_pFigure ? m_pFigure->IsUpBar(index) : FALSE; }

// Draws a mark only when x is more than minGap beyond the last one, and moves lastX along. With a
// gap of 80 and lastX 0, x = 80 is refused and x = 81 is marked; the next can come at 162.
int CStdChartDrawer::DrawSpacedMark(int x, int y, int* lastX, int minGap)
{
    if (minGap >= x - *lastX)
        return 0;
    DrawMarkAt(static_cast<float>(x), static_cast<float>(y), 2048, 6);
    *lastX = x;
    return 1;
}

void CStdChartDrawer::DrawMarkAt(float x, float y, int kind, int size)
{
    POINT p{};
    PointToPixelF(&p, x, y);
    DrawPointMark(p.x, p.y, kind, size, "");
}

void CStdChartDrawer::Draw3DBar(int left, int top, int right, int bottom, const CColorItem& color, uint32_t flags)
{
    // The colour travels as a double, which holds any 32-bit value exactly.
    CPublicData::DrawShadedFrame(m_pDC, left, top, right, bottom, (flags & 8) ? 2 : 1,
                                 static_cast<double>(color.m_crColor), 0);
}

// Walks the bars once, turns each value into a level and a bar rectangle, and paints it in the
// style picked by the flags. Bars are worked out in plot coordinates and converted by
// PointToPixelF just before drawing.
void CStdChartDrawer::DrawIndicatorLine(const IndicatorLinePaint& in)
{
    if (!m_pDC || (in.flags & LINE_NOTDRAW) || in.count < 1 || in.visibleCount < 1 || in.first < 0 ||
        !in.values || !in.positions || !in.line)
        return;
    // visibleCount is an end index, not a length from first: first 10, count 100 and visibleCount
    // 80 paint bars 10 to 79.
    const int end = std::min(in.first + in.count, in.visibleCount);
    const bool colourSticks = (in.flags & (LINE_COLORSTICK | LINE_VOLSTICK)) != 0;
    // Coloured sticks dereference all four colour items below, so one missing item cancels the
    // whole line.
    if (colourSticks && !(in.upLine && in.downLine && in.upFill && in.downFill))
        return;

    CPen linePen, upPen, downPen;
    PenOf(*in.line, linePen);
    CBrush upBrush, downBrush;
    if (colourSticks) {
        PenOf(*in.upLine, upPen);
        PenOf(*in.downLine, downPen);
        upBrush.CreateSolidBrush(in.upFill->m_crColor);
        downBrush.CreateSolidBrush(in.downFill->m_crColor);
    }
    // The up pen and brush go in first to agree with the up flag set below; the loop changes them
    // only when the direction changes.
    CPen* oldPen = m_pDC->SelectObject(colourSticks ? &upPen : &linePen);
    CBrush* oldBrush = colourSticks ? m_pDC->SelectObject(&upBrush) : nullptr;
    bool up = true;
    const CColorItem* current = colourSticks ? in.upLine : in.line;

    int previousColumn = -1;
    int previousLevel = -1;
    RECT previousRect{};
    bool havePreviousRect = false;
    int lastMark = 0;
    const int zero = ValueToPixel(0.0);
    auto point = [this](double x, double level) {
        POINT p{};
        PointToPixelF(&p, static_cast<float>(x), static_cast<float>(level));
        return p;
    };
    auto outline = [this](POINT a, POINT b) {
        const POINT pts[] = {a, {b.x, a.y}, b, {a.x, b.y}, a};
        m_pDC->Polyline(pts, 5);
    };

    // Consecutive segments of a plain line go out as one polyline.
    std::vector<POINT> run;
    // A single point makes no line and is simply dropped. The run is emptied in either case so
    // that the next stretch starts clean.
    auto flush = [&] {
        if (run.size() > 1)
            m_pDC->Polyline(run.data(), static_cast<int>(run.size()));
        run.clear();
    };
    const bool selected = static_cast<int16_t>(in.ordinal & 0xFFFF) == m_nSelectedLine;
    const bool records = (in.flags & LINE_RECORDS) != 0;
    RecordLineState recordState;

    for (int i = in.first; i < end; ++i) {
        const CalcValue& v = in.values[i];
        // A missing value breaks the line: the collected run is drawn, and the forgotten level
        // keeps the next valid bar from being joined across the gap.
        if (!v.IsValid()) {
            previousLevel = -1;
            recordState.previousLevel = -1;
            recordState.previousSecondLevel = -1;
            flush();
            continue;
        }
        const float x = in.positions[i].x;
        if (!IsValidFloat(&x))
            continue;
        // The bar is centred on its slot: x 110, plot left 10 and width 6 give 97 to 103.
        int left = Trunc(x - m_plot.left - 0.5 * in.barWidth);
        int right = Trunc(left + in.barWidth);
        // Of several bars on one pixel column only the first is drawn.
        if (previousColumn != -1 && previousColumn == left)
            continue;
        previousColumn = left;
        // Lines sharing a slot stand side by side: ordinal 2 with a sub-width of 3 moves the bar 6
        // to the right. Styles drawn at the centre use cx and are not moved.
        if (in.split && in.ordinal != 0) {
            left += in.ordinal * in.split->subWidth;
            right += in.ordinal * in.split->subWidth;
        }
        const int level = ValueToPixel(v.value);
        // The bar runs between the value and the zero line, whichever is lower. The added 1 gives
        // a value of exactly zero a bar one unit high.
        const RECT bar{std::min(left, right), std::min(level, zero), std::max(left, right), std::max(level, zero) + 1};
        const double cx = x - m_plot.left;
        // Joining reads the position at i - 1, so the first element never has a predecessor.
        const bool hasPrevious = previousLevel != -1 && i > 0;

        if (records) {
            // A finished whole-line record ends the bar loop.
            if (!PaintRecordBar(in, i, level, bar, recordState))
                break;
        } else if (!(havePreviousRect && EqualRect(&bar, &previousRect))) {
            if (colourSticks) {
                bool barUp;
                // With both flags set, a value of zero or more is up at once and only negative
                // values ask the figure. With LINE_COLORSTICK alone the sign decides.
                if ((in.flags & LINE_COLORSTICK) && v.value >= 0)
                    barUp = true;
                else if (in.flags & LINE_VOLSTICK)
                    barUp = IsUpBar(in.dataOffset + i) != FALSE;
                else
                    barUp = false;
                // Pen, brush and current colour item change together, or the fill and the outline
                // of a bar would disagree.
                if (barUp != up) {
                    up = barUp;
                    m_pDC->SelectObject(up ? &upPen : &downPen);
                    m_pDC->SelectObject(up ? &upBrush : &downBrush);
                    current = up ? in.upLine : in.downLine;
                }
                const bool boxes = (in.flags & LINE_VOLSTICK) || in.line->m_nPenStyle == PEN_STYLE_BOXES ||
                                   (in.flags & LINE_DRAW3D);
                if (boxes) {
                    const POINT p1 = point(bar.left, bar.top);
                    const POINT p2 = point(bar.right, bar.bottom);
                    if (bar.right == bar.left || bar.bottom == bar.top) {
                        // A bar of no width has no area to fill, so only its outline is drawn,
                        // which falls together into a line.
                        outline(p1, p2);
                    } else if (p1.y == p2.y) {
                        m_pDC->MoveTo(p1.x, p1.y - 1);
                        m_pDC->LineTo(p2.x, p1.y - 1);
                    } else if (in.flags & LINE_DRAW3D) {
                        Draw3DBar(p1.x, p1.y, p2.x, p2.y, *current, in.flags);
                    } else {
                        // The corners are sorted because the conversion to pixels may turn them
                        // round. The outline comes after the fill, which leaves out the right and
                        // bottom edges.
                        RECT fill{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.x, p2.x),
                                  std::max(p1.y, p2.y)};
                        m_pDC->FillRect(&fill, up ? &upBrush : &downBrush);
                        outline(p1, p2);
                    }
                } else {
                    const POINT a = point(cx, bar.top);
                    // Takes back the 1 added to the rectangle, so the stick ends at the true
                    // level.
                    const POINT b = point(cx, bar.bottom - 1);
                    m_pDC->MoveTo(a);
                    m_pDC->LineTo(b);
                }
            } else if (in.flags & LINE_DRAW3D) {
                const POINT p1 = point(bar.left, bar.bottom);
                const POINT p2 = point(bar.right, bar.top);
                if (bar.right == bar.left || bar.bottom == bar.top) {
                    outline(p1, p2);
                    // A second outline two pixels up and to the left hints at depth where the bar
                    // is too thin for a shaded frame.
                    outline(POINT{p1.x - 2, p1.y - 2}, POINT{p2.x - 2, p2.y - 2});
                } else if (p1.y == p2.y) {
                    m_pDC->MoveTo(p1.x, p1.y - 1);
                    m_pDC->LineTo(p2.x, p1.y - 1);
                } else {
                    Draw3DBar(p1.x, p1.y, p2.x, p2.y, *in.line, in.flags);
                }
            } else if (in.flags & LINE_LINESTICK) {
                // This style draws the stick and also joins the bar to the one before, unlike
                // LINE_STICK below.
                m_pDC->MoveTo(point(cx, bar.top));
                m_pDC->LineTo(point(cx, bar.bottom));
                if (hasPrevious) {
                    m_pDC->MoveTo(point(in.positions[i - 1].x - m_plot.left, previousLevel));
                    m_pDC->LineTo(point(cx, level));
                }
            } else if (in.flags & LINE_STICK) {
                m_pDC->MoveTo(point(cx, level));
                m_pDC->LineTo(point(cx, zero));
            } else {
                const POINT p = point(cx, level);
                // The dot styles are tested in this order and the first match wins; a dotted bar
                // is not joined to its predecessor.
                if (in.flags & LINE_CROSSDOT) {
                    DrawPointMark(p.x, p.y, 1, 4, "");
                } else if (in.flags & LINE_CIRCLEDOT) {
                    DrawPointMark(p.x, p.y, 8, Trunc(in.barWidth), "");
                } else if (in.flags & LINE_POINTDOT) {
                    DrawPointMark(p.x, p.y, 128, 1, "");
                } else if (hasPrevious) {
                    const POINT q = point(in.positions[i - 1].x - m_plot.left, previousLevel);
                    if ((in.flags & LINE_LINEDRAW3D) && q.y != p.y) {
                        Draw3DBar(q.x, q.y, p.x, p.y, *in.line, in.flags);
                    } else if (in.flags & LINE_LINEDRAW3D) {
                        m_pDC->MoveTo(q.x, q.y - 1);
                        m_pDC->LineTo(p.x, p.y - 1);
                    } else {
                        // The run goes on only if it ends where this segment begins. After a gap
                        // or a skipped column it does not, so it is drawn and a new one starts at
                        // q. Three joined bars thus give one polyline of three points.
                        if (run.empty() || run.back().x != q.x || run.back().y != q.y) {
                            flush();
                            run.push_back(q);
                        }
                        run.push_back(p);
                    }
                }
            }
            previousRect = bar;
            havePreviousRect = true;
        }
        previousLevel = level;
        if (selected) {
            // The mark inverts what is drawn so far, the line included.
            if (m_nPlotWidth / 10 < left - lastMark)
                flush();
            // The gap test above is the one DrawSpacedMark makes, so the run is cut only at bars
            // that get a mark. The following bar starts a new run at this point.
            DrawSpacedMark(left, level, &lastMark, m_nPlotWidth / 10);
        }
    }
    // Draws the stretch still being collected; without this the end of a plain line, or all of it,
    // would be missing.
    flush();
    if (in.flags & LINE_ZERO) {
        // The stick pens may still be selected here, so the line's own pen is chosen explicitly.
        m_pDC->SelectObject(&linePen);
        const POINT a = point(0, zero);
        m_pDC->MoveTo(m_plot.left, a.y);
        m_pDC->LineTo(m_plot.right, a.y);
    }
    // The old objects go back before the local pens and brushes are destroyed, since GDI does not
    // delete an object that is still selected.
    m_pDC->SelectObject(oldPen);
    if (oldBrush)
        m_pDC->SelectObject(oldBrush);
}

void CStdChartDrawer::DrawIntValueLine(uint32_t flags, const BarSlot* positions, const IntValueRecord* records,
                                       int count, int max, int min, const CColorItem& line, int selected,
                                       int legendRow, const char* legend)
{
    if (!m_pDC || count < 1 || !positions || !records)
        return;
    CPen pen;
    PenOf(line, pen);
    CPen* old = m_pDC->SelectObject(&pen);
    // Maps min to 0 and max to the plot height: value 150 in 100 to 200 with height 80 gives 40.
    // It divides by max - min, so it may be called only after the test for a flat range.
    auto levelOf = [&](int32_t v) { return Trunc(static_cast<double>(v - min) * m_nPlotHeight / (max - min)); };
    auto point = [this, positions](int i, int level) {
        POINT p{};
        PointToPixelF(&p, positions[i].x - m_plot.left, static_cast<float>(level));
        return p;
    };
    int previousLevel = -1;
    int lastMark = 0;
    POINT last{-1, -1};
    for (int i = 0; i < count; ++i) {
        const int32_t v = records[i].value;
        if (v == NO_DATA_HIGH) {
            previousLevel = -1;
            continue;
        }
        // A flat range cannot be scaled. Nothing has been placed by then, so last keeps its -1 and
        // the extension is left out too.
        if (max == min)
            break;
        if (!IsValidPrice(&records[i].value))
            continue;
        const int level = levelOf(v);
        // A segment needs a usable value on both sides. Otherwise only the point is remembered in
        // last, and nothing is drawn for this bar.
        if (i > 0 && records[i - 1].value != NO_DATA_HIGH && IsValidPrice(&records[i - 1].value)) {
            // After a gap the line starts again at the point before.
            if (previousLevel < 0 || i == 1) {
                previousLevel = levelOf(records[i - 1].value);
                m_pDC->MoveTo(point(i - 1, previousLevel));
            }
            last = point(i, level);
            m_pDC->LineTo(last);
            // The flag is read from the record before but marked at this bar, at the level that a
            // value equal to max would have.
            if (records[i - 1].flags & 1)
                DrawMarkAt(positions[i].x - m_plot.left, static_cast<float>(m_nPlotHeight), 8192, 10);
            if (selected)
                DrawSpacedMark(Trunc(positions[i].x - m_plot.left), level, &lastMark, m_nPlotWidth / 10);
        } else {
            last = point(i, level);
        }
        previousLevel = level;
    }
    // Carries the last value level to the right edge of the plot; an x of -1 means that no point
    // was placed.
    if ((flags & INT_LINE_EXTEND) && last.x >= 0) {
        m_pDC->MoveTo(last);
        m_pDC->LineTo(m_plot.right, last.y);
    }
    if (legendRow > 0 && legend)
        DrawLegendLine(static_cast<COLORREF>(selected), legendRow, legend);
    m_pDC->SelectObject(old);
}
