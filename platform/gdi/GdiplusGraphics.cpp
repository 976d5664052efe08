// GDI+ Graphics: figures, text and images painted on a DC's surface or on a
// bitmap with the shared painter of the drawing layer.

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/gdi/detail/DeviceContext.h"
#include "platform/gdi/detail/GdiplusData.h"

namespace Gdiplus {

namespace {

using tidemark::gdi::detail::DeviceContext;
using tidemark::gdi::detail::LookupDC;

// The DC's mapping from logical to surface coordinates as one transform.
QTransform DcTransform(const DeviceContext& dc)
{
    // Probes the mapping with the origin and the two unit points, which is enough because the
    // mapping is taken to be affine. If (0,0) lands on (10,20), (1,0) on (12,20) and (0,1) on
    // (10,23), the result scales by 2 and 3 and then moves by (10,20).
    const QPointF o = dc.ToSurfaceF(0, 0);
    const QPointF x = dc.ToSurfaceF(1, 0) - o;
    const QPointF y = dc.ToSurfaceF(0, 1) - o;
    return QTransform(x.x(), x.y(), y.x(), y.y(), o.x(), o.y());
}

// Limits an arc to one full turn either way and keeps its sign: 450 becomes 360, -400 becomes
// -360.
REAL ClampSweep(REAL sweep) { return std::clamp(sweep, -360.0f, 360.0f); }

// Builds an open arc or a closed pie inside the box. The size is not checked here; SizedArc
// filters out empty boxes before calling.
QPainterPath ArcPath(REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep, bool pie)
{
    QPainterPath path;
    const QRectF box(x, y, width, height);
    if (pie) {
        // arcTo draws a line from the current point to the start of the arc. Starting at the
        // centre turns that line into the first radius of the pie, and closing the path adds the
        // second.
        path.moveTo(box.center());
    } else {
        // Moving to the start of the arc first leaves arcTo no gap to bridge, so no stray line
        // appears before the curve.
        path.arcMoveTo(box, detail::QtAngle(start));
    }
    path.arcTo(box, detail::QtAngle(start), detail::QtAngle(ClampSweep(sweep)));
    if (pie)
        path.closeSubpath();
    return path;
}

// Joins the points in order with straight lines. points[0] is read unconditionally, so callers
// must have ruled out a null array and a count below 1.
template <class P>
QPainterPath PolyPath(const P* points, INT count, bool close)
{
    QPainterPath path;
    path.moveTo(points[0].X, points[0].Y);
    for (INT i = 1; i < count; ++i)
        path.lineTo(points[i].X, points[i].Y);
    if (close)
        path.closeSubpath();
    return path;
}

}  // namespace

namespace detail {

// One drawing call's painter, set up with the graphics' transform and modes
// and put back as it was afterwards.
class Canvas {
public:
    // Picks the target, with the DC taking precedence over the image. Each early return leaves
    // painter() null, which callers treat as nothing to draw rather than as an error. forImage
    // turns off the half-pixel shift meant for figures.
    Canvas(const Graphics& graphics, HDC hdc, Image* image, bool forImage)
    {
        // Stays the identity for a bitmap, whose world coordinates map straight to pixels.
        QTransform base;
        if (hdc) {
            // The shared pointer is held for the whole call, so the context cannot be destroyed
            // while its painter is in use.
            m_dc = LookupDC(hdc);
            if (!m_dc)
                return;
            m_painter = m_dc->Painter();
            if (!m_painter)
                return;
            // The DC's painter is shared between calls, so its state is saved before anything is
            // changed. The matching restore in the destructor also undoes the pen, font, clip and
            // transform that callers set later.
            m_painter->save();
            base = DcTransform(*m_dc);
        } else if (image) {
            detail::ImageData* data = detail::Access::DataOf(*image);
            if (!data || data->image.isNull())
                return;
            // A bitmap gets a painter of its own, which lives inside this object and ends its work
            // on the image when the canvas is destroyed.
            m_own.emplace(&data->image);
            m_painter = &*m_own;
        } else {
            return;
        }
        // m_world is in the order m11, m12, m21, m22, dx, dy, the same order StoreWorld writes.
        QTransform world(graphics.m_world[0], graphics.m_world[1], graphics.m_world[2], graphics.m_world[3],
                         graphics.m_world[4], graphics.m_world[5]);
        const SmoothingMode s = graphics.m_smoothing;
        const bool smooth = s == SmoothingModeAntiAlias || s == SmoothingModeAntiAlias8x8 || s == SmoothingModeHighQuality;
        // Smoothed figures: GDI+ puts pixel centres on whole coordinates
        // unless asked for the half-pixel offset, Qt puts them half way.
        // Unsmoothed ones cover the same pixels in both; images keep their
        // pixels on the grid either way.
        const bool half = graphics.m_pixelOffset == PixelOffsetModeHalf ||
                          graphics.m_pixelOffset == PixelOffsetModeHighQuality;
        QTransform offset;
        if (smooth && !half && !forImage)
            offset.translate(0.5, 0.5);
        // Qt applies products from left to right: world first, then the DC's mapping, then the
        // shift. With the shift last it stays half a device pixel at any scale: under a world
        // scale of 2 on a bitmap, (3,4) goes to (6,8) and then to (6.5,8.5). Placed first, it
        // would have grown to a whole pixel.
        m_painter->setTransform(world * base * offset);
        m_painter->setRenderHint(QPainter::Antialiasing, smooth);
        // Nearest neighbour is the one mode that turns filtering off; the other interpolation
        // modes all share Qt's smooth scaling.
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform,
                                 graphics.m_interpolation != InterpolationModeNearestNeighbor);
        // Source copy overwrites the destination, alpha included, while the other case blends by
        // the source's alpha.
        m_painter->setCompositionMode(graphics.m_compositing == CompositingModeSourceCopy
                                          ? QPainter::CompositionMode_Source
                                          : QPainter::CompositionMode_SourceOver);
    }

    // Undoes the save and reports the surface as changed. Both pointers are tested because a DC
    // may have been found without a painter, in which case nothing was saved. For a bitmap m_dc is
    // empty and destroying m_own is enough.
    ~Canvas()
    {
        if (m_dc && m_painter) {
            m_painter->restore();
            m_dc->Touched();
        }
    }

    // A copy would restore the shared painter twice, and for a bitmap its m_painter would still
    // point into the other object's m_own.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    QPainter* painter() { return m_painter; }

private:
    std::shared_ptr<DeviceContext> m_dc;
    std::optional<QPainter> m_own;
    // Points at the DC's painter or into m_own; null means there is nothing to paint on.
    QPainter* m_painter = nullptr;
};

}  // namespace detail

using detail::Canvas;

// Settles once whether this graphics can be used. m_ready is the lasting verdict that drawing
// calls test first, while m_lastStatus is only its first report and is cleared when read. A
// missing GDI+ startup is reported ahead of a bad handle.
Graphics::Graphics(HDC hdc) : m_hdc(hdc)
{
    if (!detail::Running())
        m_ready = GdiplusNotInitialized;
    else if (!LookupDC(hdc))
        m_ready = InvalidParameter;
    m_lastStatus = m_ready;
}

// Keeps just the pointer, so the image has to outlive this graphics. An image without pixels is
// refused here in the same way as a null one.
Graphics::Graphics(Image* image) : m_image(image)
{
    if (!detail::Running())
        m_ready = GdiplusNotInitialized;
    else if (!image || !detail::Access::DataOf(*image) || detail::Access::DataOf(*image)->image.isNull())
        m_ready = InvalidParameter;
    m_lastStatus = m_ready;
}

Graphics::~Graphics() = default;

// Remembers failures only, so a later success does not wipe an earlier error before the caller has
// asked for it. Handing the status back lets callers record and return in one statement.
Status Graphics::SetStatus(Status status) const
{
    if (status != Ok)
        m_lastStatus = status;
    return status;
}

// Reading also clears: a second call in a row gives Ok. m_ready is untouched, so a graphics that
// failed at construction goes on failing its drawing calls.
Status Graphics::GetLastStatus() const { return std::exchange(m_lastStatus, Ok); }

Status Graphics::SetSmoothingMode(SmoothingMode smoothingMode)
{
    // The range test relies on the enum's numeric order, and a refused value leaves the old mode
    // in place. As with the other mode setters, no painter is touched here; each Canvas reads the
    // stored modes when it is built, so a change affects later calls only.
    if (smoothingMode < SmoothingModeDefault || smoothingMode > SmoothingModeAntiAlias8x8)
        return SetStatus(InvalidParameter);
    // The default and high speed draw without smoothing, high quality with it.
    m_smoothing = smoothingMode;
    return Ok;
}

Status Graphics::SetTextRenderingHint(TextRenderingHint hint)
{
    if (hint < TextRenderingHintSystemDefault || hint > TextRenderingHintClearTypeGridFit)
        return SetStatus(InvalidParameter);
    // Read by DrawingFont, for drawing and measuring alike, so changing the hint between the two
    // calls can change the font they use.
    m_textHint = hint;
    return Ok;
}

Status Graphics::SetInterpolationMode(InterpolationMode interpolationMode)
{
    if (interpolationMode < InterpolationModeDefault || interpolationMode > InterpolationModeHighQualityBicubic)
        return SetStatus(InvalidParameter);
    m_interpolation = interpolationMode;
    return Ok;
}

Status Graphics::SetPixelOffsetMode(PixelOffsetMode pixelOffsetMode)
{
    if (pixelOffsetMode < PixelOffsetModeDefault || pixelOffsetMode > PixelOffsetModeHalf)
        return SetStatus(InvalidParameter);
    // Takes effect in Canvas, and there only for smoothed figures; image drawing ignores it.
    m_pixelOffset = pixelOffsetMode;
    return Ok;
}

Status Graphics::SetCompositingMode(CompositingMode compositingMode)
{
    // Stored without a range check. Canvas compares it with CompositingModeSourceCopy alone and
    // blends for anything else.
    m_compositing = compositingMode;
    return Ok;
}

namespace {

QTransform WorldOf(const REAL (&m)[6]) { return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]); }

// Keeps the six affine parts and narrows them to REAL. The perspective column is dropped, which
// loses nothing because only moves, scalings and rotations are combined here.
void StoreWorld(REAL (&m)[6], const QTransform& t)
{
    m[0] = static_cast<REAL>(t.m11());
    m[1] = static_cast<REAL>(t.m12());
    m[2] = static_cast<REAL>(t.m21());
    m[3] = static_cast<REAL>(t.m22());
    m[4] = static_cast<REAL>(t.dx());
    m[5] = static_cast<REAL>(t.dy());
}

}  // namespace

// Each new transform applies before the ones already set (GDI+'s prepend order).
Status Graphics::TranslateTransform(REAL dx, REAL dy)
{
    // The new transform stands on the left so that points meet it first. After a translation by
    // (10,0) and then a scaling by 2, the point (1,1) is scaled to (2,2) and then moved to (12,2).
    StoreWorld(m_world, QTransform::fromTranslate(dx, dy) * WorldOf(m_world));
    return Ok;
}

Status Graphics::ScaleTransform(REAL sx, REAL sy)
{
    StoreWorld(m_world, QTransform::fromScale(sx, sy) * WorldOf(m_world));
    return Ok;
}

Status Graphics::RotateTransform(REAL angle)
{
    QTransform rotation;
    rotation.rotate(angle);  // clockwise on a y-down surface, as GDI+ turns
    StoreWorld(m_world, rotation * WorldOf(m_world));
    return Ok;
}

Status Graphics::ResetTransform()
{
    // Resets the world transform alone; the DC's own mapping is added by Canvas and still applies.
    StoreWorld(m_world, QTransform());
    return Ok;
}

// ---------------------------------------------------------------------------
// Figures

Status Graphics::Clear(const Color& color)
{
    // A graphics that failed at construction reports the same error on each drawing call, even
    // after GetLastStatus has cleared the remembered one.
    if (m_ready != Ok)
        return SetStatus(m_ready);
    Canvas canvas(*this, m_hdc, m_image, true);
    QPainter* p = canvas.painter();
    if (!p)
        return Ok;
    // The whole surface, inside the DC's clip.
    p->resetTransform();
    // Source mode makes the colour replace what is there. With blending, clearing to a transparent
    // colour would change nothing.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    // The size is in device pixels, which is why the transform had to be reset first; a world
    // scale or offset would otherwise move the filled area.
    const QRect all(0, 0, p->device()->width(), p->device()->height());
    p->fillRect(all, detail::ToQColor(color));
    return Ok;
}

namespace {

// Strokes the path if the canvas has a painter. Without one it still returns Ok, so a target that
// cannot be painted is not reported as an error.
Status StrokePath(Canvas& canvas, const Pen& pen, const QPainterPath& path)
{
    if (QPainter* p = canvas.painter())
        p->strokePath(path, detail::ToQPen(pen));
    return Ok;
}

// Fills the inside by the path's own fill rule and draws no outline; a missing painter gives Ok,
// as in StrokePath.
Status FillPathWith(Canvas& canvas, const Brush& brush, const QPainterPath& path)
{
    if (QPainter* p = canvas.painter())
        p->fillPath(path, detail::ToQBrush(brush));
    return Ok;
}

}  // namespace

// Whole body of a stroking method; it returns on every route, so nothing may follow it. makePath
// is pasted in as text and evaluated after the checks, so no path is built for a bad graphics or a
// null pen. The canvas lives until the return, which keeps the painter's state set up while the
// path is stroked. It uses m_ready, m_hdc and m_image, so it works only inside Graphics members.
#define GP_STROKE(pen, makePath)                                 \
    do {                                                         \
        if (m_ready != Ok)                                       \
            return SetStatus(m_ready);                           \
        if (!(pen))                                              \
            return SetStatus(InvalidParameter);                  \
        Canvas canvas(*this, m_hdc, m_image, false);             \
        return SetStatus(StrokePath(canvas, *(pen), makePath)); \
    } while (0)

// The filling counterpart of GP_STROKE, with the same order of checks and the same late evaluation
// of makePath.
#define GP_FILL(brush, makePath)                                   \
    do {                                                           \
        if (m_ready != Ok)                                         \
            return SetStatus(m_ready);                             \
        if (!(brush))                                              \
            return SetStatus(InvalidParameter);                    \
        Canvas canvas(*this, m_hdc, m_image, false);               \
        return SetStatus(FillPathWith(canvas, *(brush), makePath)); \
    } while (0)

namespace {

QPainterPath LinePath(REAL x1, REAL y1, REAL x2, REAL y2)
{
    QPainterPath path;
    path.moveTo(x1, y1);
    path.lineTo(x2, y2);
    return path;
}

// A zero or negative width or height gives an empty path, so the call paints nothing and still
// returns Ok. EllipsePath follows the same rule.
QPainterPath RectPath(REAL x, REAL y, REAL width, REAL height)
{
    QPainterPath path;
    if (width > 0 && height > 0)
        path.addRect(QRectF(x, y, width, height));
    return path;
}

QPainterPath EllipsePath(REAL x, REAL y, REAL width, REAL height)
{
    QPainterPath path;
    if (width > 0 && height > 0)
        path.addEllipse(QRectF(x, y, width, height));
    return path;
}

// Guards ArcPath against empty boxes. The negated comparisons also turn away NaN, which a plain
// `<= 0` test would let through.
QPainterPath SizedArc(REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep, bool pie)
{
    if (!(width > 0) || !(height > 0))
        return {};
    return ArcPath(x, y, width, height, start, sweep, pie);
}

// Converts for the INT overloads. The conversion is what makes the forwarded call pick the REAL
// overload; with plain INT arguments those methods would call themselves. Integers beyond 2^24 may
// be rounded.
REAL F(INT v) { return static_cast<REAL>(v); }

}  // namespace

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2)
{
    GP_STROKE(pen, LinePath(x1, y1, x2, y2));
}
Status Graphics::DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2)
{
    return DrawLine(pen, F(x1), F(y1), F(x2), F(y2));
}
Status Graphics::DrawLine(const Pen* pen, const PointF& pt1, const PointF& pt2)
{
    return DrawLine(pen, pt1.X, pt1.Y, pt2.X, pt2.Y);
}
Status Graphics::DrawLine(const Pen* pen, const Point& pt1, const Point& pt2)
{
    return DrawLine(pen, pt1.X, pt1.Y, pt2.X, pt2.Y);
}

Status Graphics::DrawLines(const Pen* pen, const PointF* points, INT count)
{
    // This check has to come before the macro, because PolyPath reads the first point. It also
    // means bad arguments are reported ahead of a graphics that is not ready.
    if (!points || count < 2)
        return SetStatus(InvalidParameter);
    GP_STROKE(pen, PolyPath(points, count, false));
}
Status Graphics::DrawLines(const Pen* pen, const Point* points, INT count)
{
    if (!points || count < 2)
        return SetStatus(InvalidParameter);
    GP_STROKE(pen, PolyPath(points, count, false));
}

Status Graphics::DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height)
{
    GP_STROKE(pen, RectPath(x, y, width, height));
}
Status Graphics::DrawRectangle(const Pen* pen, INT x, INT y, INT width, INT height)
{
    return DrawRectangle(pen, F(x), F(y), F(width), F(height));
}
Status Graphics::DrawRectangle(const Pen* pen, const RectF& r) { return DrawRectangle(pen, r.X, r.Y, r.Width, r.Height); }
Status Graphics::DrawRectangle(const Pen* pen, const Rect& r) { return DrawRectangle(pen, r.X, r.Y, r.Width, r.Height); }

Status Graphics::FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height)
{
    GP_FILL(brush, RectPath(x, y, width, height));
}
Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height)
{
    return FillRectangle(brush, F(x), F(y), F(width), F(height));
}
Status Graphics::FillRectangle(const Brush* brush, const RectF& r)
{
    return FillRectangle(brush, r.X, r.Y, r.Width, r.Height);
}
Status Graphics::FillRectangle(const Brush* brush, const Rect& r)
{
    return FillRectangle(brush, r.X, r.Y, r.Width, r.Height);
}

Status Graphics::DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height)
{
    GP_STROKE(pen, EllipsePath(x, y, width, height));
}
Status Graphics::DrawEllipse(const Pen* pen, INT x, INT y, INT width, INT height)
{
    return DrawEllipse(pen, F(x), F(y), F(width), F(height));
}
Status Graphics::DrawEllipse(const Pen* pen, const RectF& r) { return DrawEllipse(pen, r.X, r.Y, r.Width, r.Height); }
Status Graphics::DrawEllipse(const Pen* pen, const Rect& r) { return DrawEllipse(pen, r.X, r.Y, r.Width, r.Height); }

Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height)
{
    GP_FILL(brush, EllipsePath(x, y, width, height));
}
Status Graphics::FillEllipse(const Brush* brush, INT x, INT y, INT width, INT height)
{
    return FillEllipse(brush, F(x), F(y), F(width), F(height));
}
Status Graphics::FillEllipse(const Brush* brush, const RectF& r) { return FillEllipse(brush, r.X, r.Y, r.Width, r.Height); }
Status Graphics::FillEllipse(const Brush* brush, const Rect& r) { return FillEllipse(brush, r.X, r.Y, r.Width, r.Height); }

Status Graphics::DrawArc(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    // The open form: only the curve is stroked, with no radii and no chord.
    GP_STROKE(pen, SizedArc(x, y, width, height, startAngle, sweepAngle, false));
}
Status Graphics::DrawArc(const Pen* pen, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle)
{
    return DrawArc(pen, F(x), F(y), F(width), F(height), startAngle, sweepAngle);
}
Status Graphics::DrawArc(const Pen* pen, const RectF& r, REAL startAngle, REAL sweepAngle)
{
    return DrawArc(pen, r.X, r.Y, r.Width, r.Height, startAngle, sweepAngle);
}
Status Graphics::DrawArc(const Pen* pen, const Rect& r, REAL startAngle, REAL sweepAngle)
{
    return DrawArc(pen, r.X, r.Y, r.Width, r.Height, startAngle, sweepAngle);
}

Status Graphics::DrawPie(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    // The closed form: both radii are stroked along with the curve.
    GP_STROKE(pen, SizedArc(x, y, width, height, startAngle, sweepAngle, true));
}
Status Graphics::DrawPie(const Pen* pen, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle)
{
    return DrawPie(pen, F(x), F(y), F(width), F(height), startAngle, sweepAngle);
}
Status Graphics::DrawPie(const Pen* pen, const RectF& r, REAL startAngle, REAL sweepAngle)
{
    return DrawPie(pen, r.X, r.Y, r.Width, r.Height, startAngle, sweepAngle);
}
Status Graphics::DrawPie(const Pen* pen, const Rect& r, REAL startAngle, REAL sweepAngle)
{
    return DrawPie(pen, r.X, r.Y, r.Width, r.Height, startAngle, sweepAngle);
}

Status Graphics::FillPie(const Brush* brush, REAL x, REAL y, REAL width, REAL height, REAL startAngle,
                         REAL sweepAngle)
{
    GP_FILL(brush, SizedArc(x, y, width, height, startAngle, sweepAngle, true));
}
Status Graphics::FillPie(const Brush* brush, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle)
{
    return FillPie(brush, F(x), F(y), F(width), F(height), startAngle, sweepAngle);
}
Status Graphics::FillPie(const Brush* brush, const RectF& r, REAL startAngle, REAL sweepAngle)
{
    return FillPie(brush, r.X, r.Y, r.Width, r.Height, startAngle, sweepAngle);
}
Status Graphics::FillPie(const Brush* brush, const Rect& r, REAL startAngle, REAL sweepAngle)
{
    return FillPie(brush, r.X, r.Y, r.Width, r.Height, startAngle, sweepAngle);
}

// Like DrawLines, but the path is closed, so the last point is joined back to the first with a
// proper corner instead of two line ends.
Status Graphics::DrawPolygon(const Pen* pen, const PointF* points, INT count)
{
    if (!points || count < 2)
        return SetStatus(InvalidParameter);
    GP_STROKE(pen, PolyPath(points, count, true));
}
Status Graphics::DrawPolygon(const Pen* pen, const Point* points, INT count)
{
    if (!points || count < 2)
        return SetStatus(InvalidParameter);
    GP_STROKE(pen, PolyPath(points, count, true));
}

namespace {

// The closed polygon with its fill rule, which matters where edges cross. In a five-pointed star
// drawn in one stroke, winding fills the middle and odd-even leaves it empty.
template <class P>
QPainterPath FilledPolygon(const P* points, INT count, FillMode fillMode)
{
    QPainterPath path = PolyPath(points, count, true);
    path.setFillRule(fillMode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
    return path;
}

}  // namespace

Status Graphics::FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode fillMode)
{
    // One point is accepted here, unlike in the outline calls; it encloses no area, so nothing is
    // painted and the result is Ok.
    if (!points || count < 1)
        return SetStatus(InvalidParameter);
    GP_FILL(brush, FilledPolygon(points, count, fillMode));
}
Status Graphics::FillPolygon(const Brush* brush, const Point* points, INT count, FillMode fillMode)
{
    if (!points || count < 1)
        return SetStatus(InvalidParameter);
    GP_FILL(brush, FilledPolygon(points, count, fillMode));
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path)
{
    // The null test must precede the macro, whose path argument dereferences this pointer.
    if (!path)
        return SetStatus(InvalidParameter);
    GP_STROKE(pen, detail::Access::PathOf(*path));
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path)
{
    if (!path)
        return SetStatus(InvalidParameter);
    GP_FILL(brush, detail::Access::PathOf(*path));
}

#undef GP_STROKE
#undef GP_FILL

// ---------------------------------------------------------------------------
// Text

namespace {

// What Layout decides about a piece of text. DrawString and MeasureString both work from it, so
// that the measured place agrees with the drawn one.
struct TextLayout {
    QFont font;
    QString text;
    // Qt alignment flags, plus Qt::TextWordWrap when the text may wrap.
    int flags = 0;
    QRectF box;     // where the text goes, in world coordinates
    // Set only for a rectangle with a size whose format does not forbid clipping.
    bool clip = false;
};

// GDI+ keeps a sixth of the em free before and after a line, except for
// typographic formats.
qreal Padding(const QFont& font, const StringFormat* format)
{
    if (format && format->Typographic())
        return 0;
    // A 24-pixel font gets 4 pixels on each side. The font must have been set up in pixels, since
    // Qt returns -1 here for one sized in points.
    return font.pixelSize() / 6.0;
}

// Maps the two alignments to Qt's flags. Without a format, or with a near alignment, text goes to
// the left and the top.
int AlignmentFlags(const StringFormat* format)
{
    const StringAlignment h = format ? format->GetAlignment() : StringAlignmentNear;
    const StringAlignment v = format ? format->GetLineAlignment() : StringAlignmentNear;
    int flags = h == StringAlignmentCenter ? Qt::AlignHCenter : h == StringAlignmentFar ? Qt::AlignRight : Qt::AlignLeft;
    flags |= v == StringAlignmentCenter ? Qt::AlignVCenter : v == StringAlignmentFar ? Qt::AlignBottom : Qt::AlignTop;
    return flags;
}

// The text's size by its advances, as GDI+ measures it (not its ink):
// wrapped at `width` when that is given, lines counted.
QSizeF TextSize(const QFont& font, QString text, qreal width, int* lines = nullptr)
{
    // Dropping carriage returns makes a CR LF pair count as one break. QTextLayout does not break
    // at a newline character, so each becomes a line separator. The text is taken by value because
    // it is rewritten here.
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    // When wrapping, a word too long for the width is split inside rather than left to run over. A
    // width of 0 means that only the text's own line breaks count.
    option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    const QFontMetricsF fm(font);
    layout.beginLayout();
    qreal height = 0, widest = 0;
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // An unwrapped line still needs some width, so it gets one far larger than real text would
        // reach.
        line.setLineWidth(width > 0 ? width : 1e7);
        line.setPosition(QPointF(0, height));
        height += line.height();
        // Advances without trailing spaces; a slanted last glyph's overhang does not count.
        QString part = text.mid(line.textStart(), line.textLength());
        // A line of nothing but spaces ends up with no width but still adds its height and counts
        // as a line.
        while (!part.isEmpty() && part.back().isSpace())
            part.chop(1);
        widest = std::max(widest, fm.horizontalAdvance(part));
        ++count;
    }
    layout.endLayout();
    if (lines)
        *lines = count;
    return QSizeF(widest, height);
}

// Lays the text out in the rectangle, or about the origin when the
// rectangle has no size.
TextLayout Layout(const QFont& font, const QString& text, const RectF& layout, const StringFormat* format)
{
    TextLayout t;
    t.font = font;
    t.text = text;
    const int formatFlags = format ? format->GetFormatFlags() : 0;
    t.flags = AlignmentFlags(format);
    const qreal pad = Padding(font, format);
    // Both sides must be positive. A rectangle with just one of them is handled as having no size,
    // so its text is neither wrapped nor clipped.
    const bool bounded = layout.Width > 0 && layout.Height > 0;
    if (bounded) {
        if (!(formatFlags & StringFormatFlagsNoWrap))
            t.flags |= Qt::TextWordWrap;
        // The padding comes off both sides: X 10, width 100 and padding 4 give a box from 14 to
        // 106, 92 wide. The lower limit of 0 keeps a rectangle narrower than its padding from
        // getting a negative width.
        t.box = QRectF(layout.X + pad, layout.Y, std::max<qreal>(0, layout.Width - 2 * pad), layout.Height);
        t.clip = !(formatFlags & StringFormatFlagsNoClip);
        return t;
    }
    // Without a rectangle the box is made exactly as large as the text, so its position carries
    // the alignment and the Qt flags have no spare room to shift the text in.
    const QSizeF natural = TextSize(font, text, 0);
    const qreal w = natural.width(), h = natural.height();
    qreal x = layout.X, y = layout.Y;
    const StringAlignment ha = format ? format->GetAlignment() : StringAlignmentNear;
    const StringAlignment va = format ? format->GetLineAlignment() : StringAlignmentNear;
    // Near starts one padding after the origin, far ends one padding before it, and centred text
    // needs none as both sides cancel out. With origin 100, width 60 and padding 4, the box starts
    // at 104, 36 or 70.
    x += ha == StringAlignmentNear ? pad : ha == StringAlignmentFar ? -pad - w : -w / 2;
    y += va == StringAlignmentNear ? 0 : va == StringAlignmentFar ? -h : -h / 2;
    t.box = QRectF(x, y, w, h);
    return t;
}

}  // namespace

namespace detail {

// The font for drawing at the graphics' resolution, smoothed by its text hint.
QFont DrawingFont(const Font& font, REAL dpi, TextRenderingHint hint)
{
    // Only the two single-bit hints turn smoothing off; the remaining hints, ClearType included,
    // all give the same smoothed font.
    const bool smooth = hint != TextRenderingHintSingleBitPerPixel && hint != TextRenderingHintSingleBitPerPixelGridFit;
    const INT style = font.GetStyle();
    return tidemark::gdi::detail::FaceFont(QString::fromStdString(font.FaceName()), font.PixelSize(dpi),
                                           style & FontStyleBold, style & FontStyleItalic, style & FontStyleUnderline,
                                           style & FontStyleStrikeout, smooth);
}

}  // namespace detail

Status Graphics::DrawString(StringArg string, INT length, const Font* font, const RectF& layoutRect,
                            const StringFormat* stringFormat, const Brush* brush)
{
    if (m_ready != Ok)
        return SetStatus(m_ready);
    // Arguments are checked before a Canvas exists, so a refused call leaves the target untouched.
    if (string.IsNull() || !font || !brush)
        return SetStatus(InvalidParameter);
    if (!font->IsAvailable())
        return SetStatus(InvalidParameter);
    const QString text = QString::fromStdString(string.ToUtf8(length));
    // The vertical resolution is used because a font's size is its height. MeasureString builds
    // its font in the same way, which keeps the two in step.
    const QFont qfont = detail::DrawingFont(*font, GetDpiY(), m_textHint);
    const TextLayout layout = Layout(qfont, text, layoutRect, stringFormat);
    Canvas canvas(*this, m_hdc, m_image, false);
    QPainter* p = canvas.painter();
    if (!p)
        return Ok;
    const bool smooth = qfont.styleStrategy() != QFont::NoAntialias;
    // Glyph smoothing follows the text hint through the font, separately from the smoothing mode
    // that Canvas applies to figures.
    p->setRenderHint(QPainter::TextAntialiasing, smooth);
    p->setFont(layout.font);
    // Qt paints glyphs with the pen, so the brush is wrapped in one; that way text can take
    // whatever fill the brush converts to, not just a plain colour.
    p->setPen(QPen(detail::ToQBrush(*brush), 0));
    if (layout.clip)
        p->setClipRect(layout.box, Qt::IntersectClip);
    // Text takes no half-pixel shift: glyph cells start on whole pixels.
    if (p->renderHints() & QPainter::Antialiasing)
        p->translate(-0.5, -0.5);
    // The box is in world coordinates, so the text moves, scales and turns with the transform
    // Canvas has set.
    p->drawText(layout.box, layout.flags, layout.text);
    return Ok;
}

Status Graphics::DrawString(StringArg string, INT length, const Font* font, const PointF& origin, const Brush* brush)
{
    // The zero-sized rectangle sends Layout down its unbounded route: the text is placed about the
    // origin, without wrapping or clipping.
    return DrawString(string, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, brush);
}

Status Graphics::DrawString(StringArg string, INT length, const Font* font, const PointF& origin,
                            const StringFormat* stringFormat, const Brush* brush)
{
    return DrawString(string, length, font, RectF(origin.X, origin.Y, 0, 0), stringFormat, brush);
}

Status Graphics::MeasureString(StringArg string, INT length, const Font* font, const RectF& layoutRect,
                               const StringFormat* stringFormat, RectF* boundingBox, INT* codepointsFitted,
                               INT* linesFilled) const
{
    if (m_ready != Ok)
        return SetStatus(m_ready);
    // On failure none of the outputs is written, so the caller's values stay as they were.
    if (string.IsNull() || !font || !boundingBox || !font->IsAvailable())
        return SetStatus(InvalidParameter);
    const QString text = QString::fromStdString(string.ToUtf8(length));
    const QFont qfont = detail::DrawingFont(*font, GetDpiY(), m_textHint);
    const TextLayout layout = Layout(qfont, text, layoutRect, stringFormat);
    int lines = 0;
    // True only for a rectangle with a size whose format allows wrapping; otherwise the 0 passed
    // below measures unwrapped lines.
    const bool wraps = layout.flags & Qt::TextWordWrap;
    const QSizeF size = TextSize(qfont, text, wraps ? layout.box.width() : 0, &lines);
    // Placed in the layout box by the alignments, then padded.
    const QRectF& area = layout.box;
    // Repeats by hand the alignment that drawText applies when drawing. For text without a
    // rectangle the area equals the text's size, so all three cases give the same position.
    const qreal x = layout.flags & Qt::AlignHCenter ? area.x() + (area.width() - size.width()) / 2
                    : layout.flags & Qt::AlignRight ? area.right() - size.width()
                                                    : area.x();
    const qreal y = layout.flags & Qt::AlignVCenter ? area.y() + (area.height() - size.height()) / 2
                    : layout.flags & Qt::AlignBottom ? area.bottom() - size.height()
                                                     : area.y();
    const qreal pad = Padding(qfont, stringFormat);
    // Gives back the padding that Layout took off. With X 10, width 100, padding 4 and
    // near-aligned text 50 wide, the text starts at 14 and the reported box runs from 10 to 68.
    QRectF box(x - pad, y, size.width() + 2 * pad, size.height());
    // Cut to the caller's full rectangle rather than the padded box, so the padding remains part
    // of the result.
    if (layout.clip)
        box = box.intersected(QRectF(layoutRect.X, layoutRect.Y, layoutRect.Width, layoutRect.Height));
    *boundingBox = RectF(static_cast<REAL>(box.x()), static_cast<REAL>(box.y()), static_cast<REAL>(box.width()),
                         static_cast<REAL>(box.height()));
    if (codepointsFitted)
        *codepointsFitted = static_cast<INT>(text.size());
    if (linesFilled)
        *linesFilled = lines;
    return Ok;
}

Status Graphics::MeasureString(StringArg string, INT length, const Font* font, const PointF& origin,
                               const StringFormat* stringFormat, RectF* boundingBox) const
{
    return MeasureString(string, length, font, RectF(origin.X, origin.Y, 0, 0), stringFormat, boundingBox);
}

Status Graphics::MeasureString(StringArg string, INT length, const Font* font, const PointF& origin,
                               RectF* boundingBox) const
{
    return MeasureString(string, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, boundingBox);
}

// ---------------------------------------------------------------------------
// Images

namespace {

// Returns the image's pixels, or null both for a missing image and for one without content, so
// callers need a single test. The pointer refers to the image's own data and must not be freed.
const QImage* ImageOf(Image* image)
{
    if (!image)
        return nullptr;
    const detail::ImageData* data = detail::Access::DataOf(*image);
    return data && !data->image.isNull() ? &data->image : nullptr;
}

}  // namespace

Status Graphics::DrawImage(Image* image, INT x, INT y) { return DrawImage(image, F(x), F(y)); }

Status Graphics::DrawImage(Image* image, REAL x, REAL y)
{
    if (m_ready != Ok)
        return SetStatus(m_ready);
    // The source is resolved before the Canvas is made, so a bad image leaves the target's painter
    // alone.
    const QImage* pixels = ImageOf(image);
    if (!pixels)
        return SetStatus(InvalidParameter);
    Canvas canvas(*this, m_hdc, m_image, true);
    // With no size given, the image keeps its natural size in world units, and the world transform
    // can still scale it.
    if (QPainter* p = canvas.painter())
        p->drawImage(QPointF(x, y), *pixels);
    return Ok;
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height)
{
    return DrawImage(image, F(x), F(y), F(width), F(height));
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height)
{
    if (m_ready != Ok)
        return SetStatus(m_ready);
    const QImage* pixels = ImageOf(image);
    if (!pixels)
        return SetStatus(InvalidParameter);
    Canvas canvas(*this, m_hdc, m_image, true);
    // Stretches the whole image to the rectangle without keeping its proportions; the
    // interpolation mode decides how the pixels are blended.
    if (QPainter* p = canvas.painter())
        p->drawImage(QRectF(x, y, width, height), *pixels);
    return Ok;
}

Status Graphics::DrawImage(Image* image, const Rect& destRect, INT srcX, INT srcY, INT srcWidth, INT srcHeight,
                           Unit srcUnit)
{
    if (m_ready != Ok)
        return SetStatus(m_ready);
    const QImage* pixels = ImageOf(image);
    // Two failures share this test: an image without pixels is InvalidParameter, while a usable
    // image with a unit other than pixels is NotImplemented.
    if (!pixels || srcUnit != UnitPixel)
        return SetStatus(pixels ? NotImplemented : InvalidParameter);
    Canvas canvas(*this, m_hdc, m_image, true);
    if (QPainter* p = canvas.painter())
        p->drawImage(QRectF(destRect.X, destRect.Y, destRect.Width, destRect.Height), *pixels,
                     QRectF(srcX, srcY, srcWidth, srcHeight));
    return Ok;
}

// Hands out the same handle the graphics was built on. One built on a bitmap has no DC, so it
// returns null and records NotImplemented for GetLastStatus.
HDC Graphics::GetHDC()
{
    if (!m_hdc)
        SetStatus(NotImplemented);
    return m_hdc;
}

// Nothing to release, because GetHDC creates nothing.
void Graphics::ReleaseHDC(HDC) {}
// Drawing calls paint straight away through their Canvas, so this class holds no queue to empty.
void Graphics::Flush(FlushIntention) {}

// Bitmaps are taken to be 96 dots per inch, whatever resolution the image itself may carry. At
// that value 12 points span 16 pixels (12 * 96 / 72).
REAL Graphics::GetDpiX() const { return m_hdc ? static_cast<REAL>(::GetDeviceCaps(m_hdc, LOGPIXELSX)) : 96.0f; }
REAL Graphics::GetDpiY() const { return m_hdc ? static_cast<REAL>(::GetDeviceCaps(m_hdc, LOGPIXELSY)) : 96.0f; }

}  // namespace Gdiplus
