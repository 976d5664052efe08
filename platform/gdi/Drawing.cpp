// Lines, shapes, rectangle and region fills, and single pixels.

#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "platform/gdi/detail/DeviceContext.h"

using namespace tidemark::gdi::detail;

namespace {

// The figure's bounds grown by the pen, for the raster-operation buffer.
QRect Grown(const QRect& r, int penWidth)
{
    // The margin is the full pen width plus two pixels on every side, more than the half width a
    // centred stroke reaches beyond its line. A one-pixel pen grows the box by 3.
    const int m = penWidth + 2;
    return r.adjusted(-m, -m, m, m);
}
// toAlignedRect rounds outward, so a box with fractional edges still covers the pixels it touches
// partly.
QRect Grown(const QRectF& r, int penWidth) { return Grown(r.toAlignedRect(), penWidth); }

// Needs at least one point, because front() on an empty span is undefined. Polyline turns away
// counts below two before it gets here.
QRect BoundsOf(std::span<const QPoint> points, int penWidth)
{
    int left = points.front().x(), right = left, top = points.front().y(), bottom = top;
    for (const QPoint& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return Grown(QRect(QPoint(left, top), QPoint(right, bottom)), penWidth);
}

// Draws a stroke with the selected pen; styled one-pixel pens in OPAQUE mode
// fill their gaps with the background colour first.
template <class Figure>
void StrokeWith(DeviceContext& dc, QPainter& p, Figure&& figure)
{
    const QPen& pen = dc.Pen();
    // Leaves before the painter is touched, so a null pen keeps the painter's pen and brush as
    // they were.
    if (pen.style() == Qt::NoPen)
        return;
    p.setBrush(Qt::NoBrush);
    // The figure runs twice here, first solid in the background colour and then dashed on top, so
    // the callback must be repeatable without side effects. The solid pass has to come first or it
    // would cover the dashes.
    if (dc.s.bkMode == OPAQUE && pen.style() == Qt::CustomDashLine) {
        p.setPen(dc.PenOfColor(dc.s.bkColor, 1));
        figure(p);
    }
    p.setPen(pen);
    figure(p);
}

// The pixels of a one-pixel line from a to b, b left out, stepping along the
// longer axis.
void LinePixels(QPoint a, QPoint b, std::vector<QPoint>& out)
{
    // Integer error stepping: from (0,0) to (4,2), dx is 4, dy is 2 and err starts at 2. The loop
    // emits (0,0), (1,0), (2,1), (3,1) and stops with x,y on (4,2), which is not emitted. Equal
    // points give zero steps and no pixels.
    const int dx = std::abs(b.x() - a.x()), dy = std::abs(b.y() - a.y());
    const int sx = b.x() > a.x() ? 1 : -1, sy = b.y() > a.y() ? 1 : -1;
    const int steps = std::max(dx, dy);
    int err = dx - dy;
    int x = a.x(), y = a.y();
    for (int i = 0; i < steps; ++i) {
        out.emplace_back(x, y);
        // Both tests below use this one value, taken before err changes, so a single step can move
        // in x and y together and make a diagonal move.
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

// A straight one-pixel run from a to b, b left out, as a rectangle.
QRect StraightRun(QPoint a, QPoint b)
{
    // QRect corners are inclusive, so the end is pulled back by one towards the start. Going from
    // y 2 to 6 covers 2..5, and from 6 to 2 covers 3..6. The points must differ: equal ones would
    // give one pixel instead of none, which is why the caller skips them first.
    return a.x() == b.x() ? QRect(QPoint(a.x(), std::min(a.y(), b.y() + 1)), QPoint(a.x(), std::max(a.y(), b.y() - 1)))
                          : QRect(QPoint(std::min(a.x(), b.x() + 1), a.y()), QPoint(std::max(a.x(), b.x() - 1), a.y()));
}

// Reused between calls: a chart's lines come one after another on one thread.
std::vector<QPoint>& PixelBuffer()
{
    // Every caller on a thread gets the same vector, and each call empties it, so a caller must be
    // done with its pixels before anything it calls asks for the buffer again. clear() keeps the
    // capacity, which saves the allocation next time.
    thread_local std::vector<QPoint> pixels;
    pixels.clear();
    return pixels;
}

// A solid one-pixel polyline: straight runs fill as rectangles, the pixels
// of all slanted segments go out in one call.
void StrokeSolidPixels(DeviceContext& dc, QPainter& p, std::span<const QPoint> points)
{
    const QColor color = dc.Pen().color();
    std::vector<QPoint>& pixels = PixelBuffer();
    // Written as i + 1 < size so that an empty span does not wrap the unsigned subtraction. The
    // last point of the polyline stays unpainted unless another part of the line passes through
    // it.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const QPoint a = points[i], b = points[i + 1];
        if (a == b)
            continue;
        if (a.x() == b.x() || a.y() == b.y())
            p.fillRect(StraightRun(a, b), color);
        else
            LinePixels(a, b, pixels);
    }
    // Lines made up of horizontal and vertical runs are finished by now, so the pen change and the
    // point call are skipped.
    if (pixels.empty())
        return;
    p.setPen(dc.PenPixels());
    p.drawPoints(pixels.data(), static_cast<int>(pixels.size()));
}

// A styled one-pixel polyline: the pattern starts afresh with each segment;
// in OPAQUE mode the gaps take the background colour.
void StrokeDashedPixels(DeviceContext& dc, QPainter& p, std::span<const QPoint> points)
{
    // The list must be non-empty with a sum above zero, because the position along the segment is
    // taken modulo that sum. StrokeSegments sends empty lists to StrokeSolidPixels instead.
    const std::vector<int>& dashes = dc.PenDashes();
    const bool fillGaps = dc.s.bkMode == OPAQUE;
    int period = 0;
    for (int d : dashes)
        period += d;
    thread_local std::vector<QPoint> on, off;
    std::vector<QPoint>& pixels = PixelBuffer();
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const QPoint a = points[i], b = points[i + 1];
        if (a == b)
            continue;
        // Emptied for each segment so that index k counts from the segment's own start, which is
        // what restarts the pattern there.
        pixels.clear();
        LinePixels(a, b, pixels);
        on.clear();
        off.clear();
        for (size_t k = 0; k < pixels.size(); ++k) {
            // Walks the dash list to find the entry holding this pixel; even entries are drawn and
            // odd ones are gaps. With dashes 3,1 the period is 4: pixel 7 has phase 3, passes the
            // first entry with 0 left, and lands in entry 1, a gap.
            int phase = static_cast<int>(k % static_cast<size_t>(period));
            bool drawn = true;
            for (size_t d = 0; d < dashes.size(); ++d) {
                if (phase < dashes[d]) {
                    drawn = d % 2 == 0;
                    break;
                }
                phase -= dashes[d];
            }
            (drawn ? on : off).push_back(pixels[k]);
        }
        // In TRANSPARENT mode the gap pixels are sorted out but not painted, so what lies beneath
        // shows through.
        if (fillGaps && !off.empty()) {
            p.setPen(QPen(dc.Color(dc.s.bkColor), 0, Qt::SolidLine, Qt::SquareCap));
            p.drawPoints(off.data(), static_cast<int>(off.size()));
        }
        p.setPen(dc.PenPixels());
        if (!on.empty())
            p.drawPoints(on.data(), static_cast<int>(on.size()));
    }
}

// Open polylines with the selected pen: each segment leaves out its end
// point, which the next segment starts with, as GDI draws them. One-pixel
// pens are drawn pixel by pixel so that the left-out point is always the end,
// whatever the direction.
void StrokeSegments(DeviceContext& dc, QPainter& p, std::span<const QPoint> points)
{
    const QPen& pen = dc.Pen();
    // A single point has no segment, so nothing is drawn for it.
    if (pen.style() == Qt::NoPen || points.size() < 2)
        return;
    // Wide pens hand Qt the whole polyline in one call, so that it joins the segments at the inner
    // points. The end point is not left out on this path.
    if (dc.PenDeviceWidth() > 1) {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(points.data(), static_cast<int>(points.size()));
        return;
    }
    if (dc.PenDashes().empty())
        StrokeSolidPixels(dc, p, points);
    else
        StrokeDashedPixels(dc, p, points);
}

// Filled figure: the brush inside, the pen along the outline.
template <class Fill, class Outline>
void FillAndStroke(DeviceContext& dc, QPainter& p, Fill&& fill, Outline&& outline)
{
    // The fill goes first so that the outline lies over its edge. StrokeWith then clears the
    // brush, which keeps a closed outline from being filled a second time.
    const QBrush& brush = dc.Brush();
    if (brush.style() != Qt::NoBrush) {
        p.setPen(Qt::NoPen);
        // The brush must be set before the callback runs: Rectangle's fill reads it back from the
        // painter.
        p.setBrush(brush);
        fill(p);
    }
    StrokeWith(dc, p, outline);
}

// Converts logical points to surface pixels one by one. The count sizes the polygon directly, so
// it must not be negative; both callers demand at least two points.
QPolygon SurfacePolygon(DeviceContext& dc, const POINT* points, int count)
{
    QPolygon polygon(count);
    for (int i = 0; i < count; ++i)
        polygon[i] = dc.ToSurface(points[i].x, points[i].y);
    return polygon;
}

// The box of an ellipse-based figure: the pixels left..right-1, top..bottom-1.
QRectF FigureBox(DeviceContext& dc, int left, int top, int right, int bottom)
{
    // A stroke along a box reaches both of its edges, so the size is one less than the pixel
    // count: ten pixels from 0 give a box from 0 to 9. A single pixel gives size 0 and an empty
    // rectangle -1, which RoundRect and Ellipse test for.
    const QRect r = dc.ToSurfaceRect(left, top, right, bottom);
    return QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1);
}

// Inside-frame pens keep a wide stroke inside the box.
QRectF StrokeBox(DeviceContext& dc, const QRectF& box)
{
    const int width = dc.PenDeviceWidth();
    if (width <= 1)
        return box;
    if (dc.s.pen && dc.s.pen->Dash() == PS_INSIDEFRAME) {
        // Moves the stroke's centre line in from the edge pixels: width 5 gives an inset of 2, so
        // the five pixels start at the edge and run inward.
        const double inset = (width - 1) / 2.0;
        return box.adjusted(inset, inset, -inset, -inset);
    }
    return box;
}

// The parametric angle (degrees, counter-clockwise on screen) of the
// ellipse point on the ray from the centre through p.
double RayAngle(const QRectF& box, QPointF p)
{
    const QPointF c = box.center();
    // Dividing by each radius turns the ray into the parametric angle that Qt's arc calls expect.
    // With radii 20 and 10, a point 20 right and 10 up gives 45 degrees, not the 26.6 seen on
    // screen. The lower limit of 0.5 prevents division by zero in a flat box, and y is negated
    // because surface y grows downwards.
    const double rx = std::max(box.width() / 2.0, 0.5);
    const double ry = std::max(box.height() / 2.0, 0.5);
    return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180.0 / std::numbers::pi;
}

// Degrees in Qt's sense: a positive sweep runs counter-clockwise, a negative one clockwise.
struct ArcSpan {
    double start;
    double sweep;
};

ArcSpan ArcAngles(DeviceContext& dc, const QRectF& box, int xs, int ys, int xe, int ye)
{
    const double a = RayAngle(box, dc.ToSurfaceF(xs, ys));
    const double b = RayAngle(box, dc.ToSurfaceF(xe, ye));
    bool counterClockwise = dc.s.arcDirection == AD_COUNTERCLOCKWISE;
    if (dc.ScaleX() * dc.ScaleY() < 0)
        counterClockwise = !counterClockwise;  // a flipped axis turns the direction round
    // The sweep is measured in the drawing direction and brought up to at most a full turn. From
    // 90 to 0 counter-clockwise, -90 becomes 270; clockwise it is 90 and is returned as -90. Equal
    // rays give 0, which becomes 360, the whole ellipse.
    double sweep = counterClockwise ? b - a : a - b;
    while (sweep <= 1e-9)
        sweep += 360.0;
    while (sweep > 360.0)
        sweep -= 360.0;
    return {a, counterClockwise ? sweep : -sweep};
}

// Arc stays open and is stroked without a fill. Pie and Chord are closed and filled; they differ
// in where the path begins, at the centre or on the ellipse.
enum class ArcKind { Arc, Pie, Chord };

BOOL DrawArcFigure(HDC hdc, ArcKind kind, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye,
                   bool moveFromCurrent)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    const QRectF box = FigureBox(*dc, left, top, right, bottom);
    const ArcSpan span = ArcAngles(*dc, box, xs, ys, xe, ye);
    QPainterPath path;
    // Starting a pie at the centre makes arcTo add the first straight side by itself, since it
    // joins the current point to the start of the arc.
    if (kind == ArcKind::Pie)
        path.moveTo(box.center());
    else
        path.arcMoveTo(box, span.start);
    // A separate path works out where the arc begins, so the real path gains no extra move.
    const QPointF arcStart = [&] {
        QPainterPath probe;
        probe.arcMoveTo(box, span.start);
        return probe.currentPosition();
    }();
    if (moveFromCurrent) {
        // Replaces the path begun above with one that runs from the current position to the arc's
        // start; the arc then follows without a break.
        path = QPainterPath(QPointF(dc->ToSurface(dc->s.current.x, dc->s.current.y)));
        path.lineTo(arcStart);
    }
    path.arcTo(box, span.start, span.sweep);
    // Closing draws the remaining straight side: back to the centre for a pie, back to the arc's
    // start for a chord.
    if (kind != ArcKind::Arc)
        path.closeSubpath();
    const QRect bounds = Grown(path.boundingRect(), dc->PenDeviceWidth());
    RenderRop2(*dc, bounds, [&](QPainter& p) {
        if (kind == ArcKind::Arc)
            StrokeWith(*dc, p, [&](QPainter& q) { q.drawPath(path); });
        else
            FillAndStroke(*dc, p, [&](QPainter& q) { q.drawPath(path); }, [&](QPainter& q) { q.drawPath(path); });
    });
    if (moveFromCurrent) {
        // The path is in surface coordinates, so the origin comes off before the device-to-logical
        // conversion. Rounding picks the nearest pixel: 4.6 becomes 5, where a plain cast would
        // give 4.
        const QPointF end = path.currentPosition() - QPointF(dc->origin);
        const QPoint logical = dc->FromDevice(static_cast<int>(std::lround(end.x())), static_cast<int>(std::lround(end.y())));
        dc->s.current = {logical.x(), logical.y()};
    }
    return TRUE;
}

}  // namespace

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous)
{
    // The current position is kept in logical units and converted to surface pixels when a drawing
    // call uses it.
    return ExchangeDcPoint(hdc, &DcState::current, POINT{x, y}, previous);
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT position) { return ReadDcPoint(hdc, &DcState::current, position); }

BOOL LineTo(HDC hdc, int x, int y)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    // The start has to be read before the current position is overwritten below. The position
    // moves even when nothing is drawn, as with a null pen or a line of zero length.
    const QPoint a = dc->ToSurface(dc->s.current.x, dc->s.current.y);
    const QPoint b = dc->ToSurface(x, y);
    dc->s.current = {x, y};
    if (a == b || dc->PenIsNull())
        return TRUE;
    // The line may run left or up, so the corners are put in order before the box is grown.
    const QRect bounds = Grown(QRect(a, b).normalized(), dc->PenDeviceWidth());
    const std::array<QPoint, 2> segment{a, b};
    RenderRop2(*dc, bounds, [&](QPainter& p) { StrokeSegments(*dc, p, segment); });
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    auto dc = LookupDC(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    // A null pen counts as success, and the point conversion and rendering are skipped.
    if (dc->PenIsNull())
        return TRUE;
    const QPolygon polygon = SurfacePolygon(*dc, points, count);
    // This is a view into the polygon's points, so the polygon must stay alive and unchanged until
    // rendering is over.
    const std::span<const QPoint> line(polygon.constData(), static_cast<size_t>(polygon.size()));
    RenderRop2(*dc, BoundsOf(line, dc->PenDeviceWidth()), [&](QPainter& p) { StrokeSegments(*dc, p, line); });
    return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count)
{
    auto dc = LookupDC(hdc);
    if (!dc || !points || count == 0)
        return FALSE;
    std::vector<POINT> all;
    all.reserve(count + 1);
    // The current position becomes the first vertex, so even a single given point makes a drawable
    // line of two.
    all.push_back(dc->s.current);
    all.insert(all.end(), points, points + count);
    Polyline(hdc, all.data(), static_cast<int>(all.size()));
    // Polyline leaves the current position alone, so it is moved here, to the last point given.
    dc->s.current = points[count - 1];
    return TRUE;
}

BOOL PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines)
{
    if (!points || !counts)
        return FALSE;
    for (DWORD i = 0; i < polylines; ++i) {
        // The polylines lie back to back in one array: counts 3 and 2 use points 0..2 and then
        // 3..4. A run of fewer than two points draws nothing, but its points are still stepped
        // over.
        Polyline(hdc, points, static_cast<int>(counts[i]));
        points += counts[i];
    }
    return TRUE;
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons)
{
    auto dc = LookupDC(hdc);
    if (!dc || !points || !counts || polygons <= 0)
        return FALSE;
    // All polygons share one fill path so that the fill rule works across them: with odd-even
    // filling, a square inside another leaves a hole. The outlines are kept apart and stroked one
    // after another.
    QPainterPath fillPath;
    fillPath.setFillRule(dc->s.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    std::vector<QPolygon> outlines;
    const POINT* p = points;
    for (int i = 0; i < polygons; ++i) {
        // A count below two fails the whole call before anything is drawn, since rendering starts
        // after the loop.
        if (counts[i] < 2)
            return FALSE;
        QPolygon polygon = SurfacePolygon(*dc, p, counts[i]);
        fillPath.addPolygon(QPolygonF(polygon));
        fillPath.closeSubpath();
        outlines.push_back(std::move(polygon));
        p += counts[i];
    }
    const QRect bounds = Grown(fillPath.boundingRect(), dc->PenDeviceWidth());
    RenderRop2(*dc, bounds, [&](QPainter& q) {
        FillAndStroke(
            *dc, q, [&](QPainter& f) { f.drawPath(fillPath); },
            [&](QPainter& s) {
                // drawPolygon adds the closing edge from the last point to the first, so callers
                // need not repeat the first point.
                for (const QPolygon& outline : outlines)
                    s.drawPolygon(outline);
            });
    });
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count)
{
    const INT counts[1] = {count};
    return PolyPolygon(hdc, points, counts, 1);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    const QRect box = dc->ToSurfaceRect(left, top, right, bottom);  // left..right-1
    if (box.isEmpty())
        return TRUE;
    const bool nullPen = dc->PenIsNull();
    const int width = dc->PenDeviceWidth();
    // A solid one-pixel outline goes on as four runs: the stroker costs more
    // than the whole of a chart's small bar bodies.
    const bool runOutline = !nullPen && width <= 1 && dc->PenDashes().empty() && box.width() >= 2 && box.height() >= 2;
    RenderRop2(*dc, Grown(box, width), [&](QPainter& p) {
        if (runOutline) {
            // Brush and outline share no pixel here. A 5 by 4 box has 3 by 2 inner pixels, two
            // rows of 5 and two side runs of 2: 6 + 10 + 4 makes 20, each painted once.
            p.fillRect(box.adjusted(1, 1, -1, -1), dc->Brush());
            const QColor color = dc->Pen().color();
            p.fillRect(QRect(box.left(), box.top(), box.width(), 1), color);
            p.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), color);
            // The corners belong to the two rows, so the side runs start one lower and are two
            // shorter. In a box two pixels high they have no height and draw nothing.
            p.fillRect(QRect(box.left(), box.top() + 1, 1, box.height() - 2), color);
            p.fillRect(QRect(box.right(), box.top() + 1, 1, box.height() - 2), color);
            return;
        }
        FillAndStroke(
            *dc, p,
            [&](QPainter& f) {
                // Without a pen the filled area loses its right column and bottom row, as in GDI.
                const QRect inner = nullPen ? box.adjusted(0, 0, -1, -1) : box;
                f.fillRect(inner, f.brush());
            },
            [&](QPainter& s) {
                if (width <= 1) {
                    // A one-pixel outline of drawRect lands one pixel past the given size, hence
                    // the minus one: a box ten wide from 0 is stroked in columns 0 and 9.
                    s.drawRect(QRect(box.left(), box.top(), box.width() - 1, box.height() - 1));
                } else {
                    // The half pixel puts the centre line of a wide stroke on the middle of the
                    // edge pixels, before StrokeBox insets it for an inside-frame pen.
                    const QRectF stroke = StrokeBox(*dc, QRectF(box.left() + 0.5, box.top() + 0.5, box.width() - 1,
                                                                box.height() - 1));
                    s.drawRect(stroke);
                }
            });
    });
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    const QRectF box = FigureBox(*dc, left, top, right, bottom);
    if (box.width() < 0 || box.height() < 0)
        return TRUE;
    // Width and height are the full axes of the corner ellipse in logical units, so they are
    // halved and scaled: 8 at scale 2 gives a radius of 8. A flipped axis has a negative scale,
    // hence the absolute value.
    const double rx = std::fabs(dc->ScaleX()) * width / 2.0;
    const double ry = std::fabs(dc->ScaleY()) * height / 2.0;
    RenderRop2(*dc, Grown(box, dc->PenDeviceWidth()), [&](QPainter& p) {
        // Just the outline uses the inset box; the fill keeps the full one, so no gap opens
        // between brush and pen.
        const QRectF stroke = StrokeBox(*dc, box);
        FillAndStroke(
            *dc, p, [&](QPainter& f) { f.drawRoundedRect(box, rx, ry); },
            [&](QPainter& s) { s.drawRoundedRect(stroke, rx, ry); });
    });
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    const QRectF box = FigureBox(*dc, left, top, right, bottom);
    // Negative means an empty rectangle. A figure one pixel wide has width 0 and goes on to be
    // drawn.
    if (box.width() < 0 || box.height() < 0)
        return TRUE;
    RenderRop2(*dc, Grown(box, dc->PenDeviceWidth()), [&](QPainter& p) {
        const QRectF stroke = StrokeBox(*dc, box);
        FillAndStroke(*dc, p, [&](QPainter& f) { f.drawEllipse(box); }, [&](QPainter& s) { s.drawEllipse(stroke); });
    });
    return TRUE;
}

BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    return DrawArcFigure(hdc, ArcKind::Arc, left, top, right, bottom, xs, ys, xe, ye, false);
}

BOOL ArcTo(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    // The one caller that starts from the current position and leaves it at the end of the arc.
    return DrawArcFigure(hdc, ArcKind::Arc, left, top, right, bottom, xs, ys, xe, ye, true);
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    return DrawArcFigure(hdc, ArcKind::Pie, left, top, right, bottom, xs, ys, xe, ye, false);
}

BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    return DrawArcFigure(hdc, ArcKind::Chord, left, top, right, bottom, xs, ys, xe, ye, false);
}

namespace {

BOOL DrawBeziers(HDC hdc, const POINT* points, DWORD count, bool fromCurrent)
{
    auto dc = LookupDC(hdc);
    if (!dc || !points)
        return FALSE;
    QPainterPath path;
    DWORD i = 0;
    if (fromCurrent) {
        // Each curve takes two control points and an end point, the start being the current
        // position. A count of zero passes and leaves that position alone.
        if (count % 3 != 0)
            return FALSE;
        path.moveTo(dc->ToSurface(dc->s.current.x, dc->s.current.y));
    } else {
        // The first point is the start and each curve adds three, so 4, 7, 10 and so on are
        // accepted.
        if (count < 4 || (count - 1) % 3 != 0)
            return FALSE;
        path.moveTo(dc->ToSurface(points[0].x, points[0].y));
        i = 1;
    }
    // With 7 points the loop runs at i = 1 and i = 4 and stops at 7, using each point once.
    for (; i + 2 < count; i += 3) {
        path.cubicTo(dc->ToSurface(points[i].x, points[i].y), dc->ToSurface(points[i + 1].x, points[i + 1].y),
                     dc->ToSurface(points[i + 2].x, points[i + 2].y));
    }
    if (!dc->PenIsNull()) {
        RenderRop2(*dc, Grown(path.boundingRect(), dc->PenDeviceWidth()),
                   [&](QPainter& p) { StrokeWith(*dc, p, [&](QPainter& q) { q.drawPath(path); }); });
    }
    // The position moves even with a null pen, because this stands outside the drawing branch. The
    // count test keeps an empty list from being indexed at -1.
    if (fromCurrent && count > 0)
        dc->s.current = points[count - 1];
    return TRUE;
}

}  // namespace

BOOL PolyBezier(HDC hdc, const POINT* points, DWORD count) { return DrawBeziers(hdc, points, count, false); }
BOOL PolyBezierTo(HDC hdc, const POINT* points, DWORD count) { return DrawBeziers(hdc, points, count, true); }

// ---------------------------------------------------------------------------
// Pixels

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    auto dc = LookupDC(hdc);
    if (!dc || !dc->HasImage())
        return CLR_INVALID;
    const QPoint p = dc->ToSurface(x, y);
    const auto& clip = dc->SurfaceClip();
    QImage& image = *dc->Image();
    // The pixel is written straight into the image, without a painter to clip it, so bounds and
    // clip are checked here. Without a clip region the image bounds alone decide.
    if (!image.rect().contains(p) || (clip && !clip->contains(p)))
        return CLR_INVALID;
    const QColor c = dc->Color(color);
    // The row is addressed as QRgb, which requires an image format of 32 bits per pixel.
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(p.y()));
    line[p.x()] = c.rgb();
    dc->Touched();
    // Returns the colour as stored after dc->Color has converted it, which need not equal the one
    // asked for.
    return ToColorRef(c.rgb());
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y)
{
    auto dc = LookupDC(hdc);
    if (!dc || !dc->HasImage())
        return CLR_INVALID;
    if (dc->memory && dc->s.bitmap && dc->s.bitmap->selectedCount == 0)
        dc->s.bitmap->PullDib();
    const QPoint p = dc->ToSurface(x, y);
    const auto& clip = dc->SurfaceClip();
    // The reference is taken after PullDib, so the read sees what that call leaves in the image.
    const QImage& image = *dc->Image();
    if (!image.rect().contains(p) || (clip && !clip->contains(p)))
        return CLR_INVALID;
    // constScanLine reads without detaching, whereas scanLine would copy an image whose data is
    // shared.
    return ToColorRef(reinterpret_cast<const QRgb*>(image.constScanLine(p.y()))[p.x()]);
}

// ---------------------------------------------------------------------------
// Rectangles and regions

namespace {

// Takes a region already in surface pixels. It fills through the context's own painter rather than
// RenderRop2, so the pen and the raster operation of the shape functions play no part here.
void FillSurfaceRegion(DeviceContext& dc, const QRegion& region, const BrushObject* brush)
{
    if (region.isEmpty())
        return;
    const QBrush qbrush = dc.BrushOf(brush);
    if (qbrush.style() == Qt::NoBrush)
        return;
    QPainter* p = dc.Painter();
    if (!p)
        return;
    for (const QRect& r : region)
        p->fillRect(r, qbrush);
    dc.Touched();
}

// A logical region of the DC in surface coordinates.
QRegion SurfaceRegion(DeviceContext& dc, const QRegion& logical)
{
    // Without scaling a shift by the origin is enough, and the region need not be rebuilt
    // rectangle by rectangle.
    if (dc.Identity())
        return logical.translated(dc.origin);
    QRegion result;
    // QRect's right and bottom are inclusive while ToSurfaceRect takes exclusive edges, hence the
    // plus one: columns 0..9 are passed as 0 and 10.
    for (const QRect& r : logical)
        result += dc.ToSurfaceRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    return result;
}

QRegion FrameOf(const QRegion& region, int w, int h)
{
    // A pixel is inner when its neighbours w to the left and right and h above and below also lie
    // in the region; the rest is frame. A 10 by 10 square with a frame of 1 keeps 8 by 8 inside
    // and gives 36 frame pixels. A strip no wider than 2w is all frame.
    QRegion inner = region;
    inner &= region.translated(w, 0);
    inner &= region.translated(-w, 0);
    inner &= region.translated(0, h);
    inner &= region.translated(0, -h);
    return region.subtracted(inner);
}

void InvertSurfaceRegion(DeviceContext& dc, const QRegion& region)
{
    QImage* image = dc.Image();
    if (!image)
        return;
    const bool opaque = !image->hasAlphaChannel();
    // The rectangles of a QRegion do not overlap, which matters here: a pixel inverted twice would
    // be back at its old colour.
    for (const QRect& part : region) {
        ForEachClipRect(dc, part, [&](const QRect& r) {
            // The loops write to the rows with no bounds test of their own and rely on the
            // rectangles that ForEachClipRect passes in.
            for (int y = r.top(); y <= r.bottom(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image->scanLine(y));
                for (int x = r.left(); x <= r.right(); ++x)
                    line[x] = opaque ? (~line[x] | 0xFF000000u) : ((~line[x] & 0xFFFFFFu) | (line[x] & 0xFF000000u));
            }
        });
    }
    dc.Touched();
}

}  // namespace

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    auto dc = LookupDC(hdc);
    auto object = ResolveBrush(brush);
    if (!dc || !rect || !object)
        return 0;
    const QRect r = dc->ToSurfaceRect(rect->left, rect->top, rect->right, rect->bottom);
    // An empty or reversed rectangle is a success with nothing to paint, unlike a bad handle,
    // which returns 0.
    if (rect->right <= rect->left || rect->bottom <= rect->top)
        return 1;
    FillSurfaceRegion(*dc, QRegion(r), object.get());
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    auto dc = LookupDC(hdc);
    auto object = ResolveBrush(brush);
    if (!dc || !rect || !object)
        return 0;
    if (rect->right <= rect->left || rect->bottom <= rect->top)
        return 1;
    const QRect r = dc->ToSurfaceRect(rect->left, rect->top, rect->right, rect->bottom);
    // The frame is cut after conversion to surface pixels, so it stays one pixel wide at any
    // scale.
    FillSurfaceRegion(*dc, FrameOf(QRegion(r), 1, 1), object.get());
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect)
{
    auto dc = LookupDC(hdc);
    if (!dc || !rect)
        return FALSE;
    InvertSurfaceRegion(*dc, QRegion(dc->ToSurfaceRect(rect->left, rect->top, rect->right, rect->bottom)));
    return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush)
{
    auto dc = LookupDC(hdc);
    auto rgn = LookupRegion(region);
    auto object = ResolveBrush(brush);
    if (!dc || !rgn || !object)
        return FALSE;
    FillSurfaceRegion(*dc, SurfaceRegion(*dc, rgn->region), object.get());
    return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN region)
{
    auto dc = LookupDC(hdc);
    auto rgn = LookupRegion(region);
    if (!dc || !rgn)
        return FALSE;
    // Uses the brush selected in the context, where FillRgn takes one from the caller.
    FillSurfaceRegion(*dc, SurfaceRegion(*dc, rgn->region), dc->s.brush.get());
    return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height)
{
    auto dc = LookupDC(hdc);
    auto rgn = LookupRegion(region);
    auto object = ResolveBrush(brush);
    // Sizes of zero are refused; FrameOf would find every pixel inner and return an empty frame.
    if (!dc || !rgn || !object || width <= 0 || height <= 0)
        return FALSE;
    // The frame is cut in logical units and converted afterwards, so its thickness scales with the
    // mapping, unlike that of FrameRect.
    const QRegion frame = FrameOf(rgn->region, width, height);
    FillSurfaceRegion(*dc, SurfaceRegion(*dc, frame), object.get());
    return TRUE;
}

BOOL InvertRgn(HDC hdc, HRGN region)
{
    auto dc = LookupDC(hdc);
    auto rgn = LookupRegion(region);
    if (!dc || !rgn)
        return FALSE;
    InvertSurfaceRegion(*dc, SurfaceRegion(*dc, rgn->region));
    return TRUE;
}
