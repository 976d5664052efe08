// Device contexts: creation, selection, attributes, coordinate mapping,
// clipping, saved states and device capabilities.

#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/gdi/detail/DeviceContext.h"

namespace tidemark::gdi::detail {
namespace {

// Version stamps tie a DC to the state derived from it. Invalidate() takes a new stamp, after
// which SurfaceClip() rebuilds its cached region and Painter() sets up the surface's painter
// again. The counter is shared by the whole process, so two DCs drawing on one surface cannot hold
// the same issued stamp. The first value handed out is 2.
uint64_t NextVersion()
{
    static std::atomic<uint64_t> counter{1};
    // Relaxed order is enough because callers need the numbers to be distinct, not to order other
    // memory accesses.
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Halves go up towards positive infinity: 2.5 gives 3 and -2.5 gives -2. Rounding therefore does
// not change character at zero, unlike MulDiv(), which rounds halves away from zero.
int RoundToInt(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// The screen: an image of the screen's size, made only when something draws
// on the screen DC itself (measuring needs no pixels).
class ScreenSurface : public Surface {
public:
    // Painting has to end here, because m_image is destroyed before the base class destructor runs
    // and a QPainter must not outlive its device.
    ~ScreenSurface() override { EndPainting(); }
    QPaintDevice* Device() override { return &Pixels(); }
    QImage* Image() override { return &Pixels(); }

private:
    // Makes the image on first use and fills it white, since a new QImage has undefined contents.
    // Both Device() and Image() come through here, so they give the same pixels.
    QImage& Pixels()
    {
        if (m_image.isNull()) {
            const SIZE size = ScreenSize();
            m_image = QImage(size.cx, size.cy, kSurfaceFormat);
            m_image.fill(Qt::white);
        }
        return m_image;
    }
    QImage m_image;
};

// Stays null until SetPrinterDcFactory() is called; until then, asking for a DC on a device other
// than the display yields a null handle.
PrinterDcFactory g_printerFactory = nullptr;

// Undoes AdoptBitmap() for the bitmap currently in dc.s. It must run before dc.s.bitmap is
// replaced, or the count of the wrong bitmap would drop. It leaves dc.s.bitmap and dc.surface as
// they are, so a caller that keeps the DC follows up with AdoptBitmap().
void ReleaseBitmap(DeviceContext& dc)
{
    if (!dc.s.bitmap)
        return;
    // Permanent bitmaps are not counted, which lets several memory DCs hold the same one at once.
    if (!dc.s.bitmap->permanent)
        --dc.s.bitmap->selectedCount;
    dc.s.bitmap->PushDib();
    dc.s.bitmap->EndPainting();
}

// Makes the bitmap already stored in dc.s the DC's drawing surface. Callers set dc.s.bitmap first
// and call this afterwards.
void AdoptBitmap(DeviceContext& dc)
{
    if (!dc.s.bitmap)
        return;
    if (!dc.s.bitmap->permanent)
        ++dc.s.bitmap->selectedCount;
    dc.s.bitmap->PullDib();
    dc.surface = dc.s.bitmap;
    // The cached clip is cut to the size of the old surface, so it has to be rebuilt for the new
    // one.
    dc.Invalidate();
}

}  // namespace

// A memory DC gives its bitmap back so that the selection count falls and another DC can select
// it.
DeviceContext::~DeviceContext()
{
    if (memory)
        ReleaseBitmap(*this);
    if (surface) {
        const void* self = this;
        // Clears the mark only if this DC was the last to set up the painter; another DC's mark
        // stays. Without this, the surface would keep the address of a dead DC, which a later DC
        // could be given again.
        surface->appliedBy.compare_exchange_strong(self, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Coordinates

void DeviceContext::MappingChanged()
{
    const DcState& st = s;
    if (st.mapMode == MM_TEXT) {
        m_scaleX = m_scaleY = 1.0;
    } else {
        // A zero window extent counts as 1 to keep the division defined.
        const double wx = st.windowExt.cx ? st.windowExt.cx : 1;
        const double wy = st.windowExt.cy ? st.windowExt.cy : 1;
        m_scaleX = st.viewportExt.cx / wx;
        m_scaleY = st.viewportExt.cy / wy;
        if (st.mapMode == MM_ISOTROPIC) {
            // Both axes take the smaller scale while keeping their own sign, so scales of 2 and
            // -0.5 become 0.5 and -0.5.
            const double m = std::min(std::fabs(m_scaleX), std::fabs(m_scaleY));
            m_scaleX = std::copysign(m, m_scaleX);
            m_scaleY = std::copysign(m, m_scaleY);
        }
    }
    // With this flag set, the conversions return their input untouched and skip the floating-point
    // work.
    m_identity = m_scaleX == 1.0 && m_scaleY == 1.0 && st.windowOrg.x == 0 && st.windowOrg.y == 0 &&
                 st.viewportOrg.x == 0 && st.viewportOrg.y == 0;
}

// Subtracts the window origin, scales, then adds the viewport origin. With window origin 10, scale
// 2 and viewport origin 100, x = 15 becomes (15 - 10) * 2 + 100 = 110.
QPointF DeviceContext::ToDeviceF(double x, double y) const
{
    if (m_identity)
        return {x, y};
    return {(x - s.windowOrg.x) * m_scaleX + s.viewportOrg.x, (y - s.windowOrg.y) * m_scaleY + s.viewportOrg.y};
}

QPoint DeviceContext::ToDevice(int x, int y) const
{
    if (m_identity)
        return {x, y};
    const QPointF p = ToDeviceF(x, y);
    return {RoundToInt(p.x()), RoundToInt(p.y())};
}

// Inverse of ToDevice(): with window origin 10, scale 2 and viewport origin 100, x = 110 goes back
// to (110 - 100) / 2 + 10 = 15. Rounding means a round trip need not return the same logical point
// when the scale is below 1.
QPoint DeviceContext::FromDevice(int x, int y) const
{
    if (m_identity)
        return {x, y};
    const double lx = (x - s.viewportOrg.x) / m_scaleX + s.windowOrg.x;
    const double ly = (y - s.viewportOrg.y) / m_scaleY + s.windowOrg.y;
    return {RoundToInt(lx), RoundToInt(ly)};
}

// Takes logical edges with right and bottom exclusive. The corners are sorted after mapping
// because a negative scale swaps them, and 1 is subtracted because a QRect built from two points
// includes both of them.
QRect DeviceContext::ToSurfaceRect(int left, int top, int right, int bottom) const
{
    const QPoint a = ToSurface(left, top);
    const QPoint b = ToSurface(right, bottom);
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
}

// Lengths ignore the direction of the axis, so the scale's sign is dropped; a caller for whom
// direction matters has to put it back, as OffsetClipRgn() does for y.
int DeviceContext::DeviceLength(int logical, bool vertical) const
{
    const double scale = std::fabs(vertical ? m_scaleY : m_scaleX);
    return RoundToInt(logical * scale);
}

// ---------------------------------------------------------------------------
// Clipping

const std::optional<QRegion>& DeviceContext::SurfaceClip()
{
    if (m_clipVersion == m_version)
        return m_surfaceClip;
    std::optional<QRegion> clip;
    // An empty visible region stands for no limit, not for a fully hidden DC.
    if (!visible.isEmpty())
        clip = visible;
    if (s.clip) {
        // The application's clip is kept relative to the DC, so it is moved by origin to reach
        // surface coordinates. That is why it need not change when the DC's area moves.
        QRegion own = s.clip->translated(origin);
        clip = clip ? clip->intersected(own) : own;
    }
    // Bounds are applied only when some clip exists; without one the optional stays empty.
    if (clip && surface && surface->HasPixels())
        clip = clip->intersected(QRect(QPoint(0, 0), surface->PixelSize()));
    m_surfaceClip = std::move(clip);
    m_clipVersion = m_version;
    return m_surfaceClip;
}

// Bounding box of what can be drawn, in surface coordinates. It is empty when there is no surface
// or when the surface reports no valid size.
QRect DeviceContext::ClipBounds()
{
    if (!surface)
        return {};
    const QSize size = surface->PixelSize();
    if (!size.isValid())
        return {};
    const QRect all(QPoint(0, 0), size);
    const auto& clip = SurfaceClip();
    return clip ? clip->boundingRect().intersected(all) : all;
}

// Falls back to the screen size when the surface is absent or reports a resolution that is not
// positive on both axes.
SIZE DeviceContext::DeviceSize() const
{
    const DeviceInfo info = surface ? surface->Info() : DeviceInfo{};
    if (info.resolution.cx > 0 && info.resolution.cy > 0)
        return info.resolution;
    return ScreenSize();
}

// ---------------------------------------------------------------------------
// Painting

QPainter* DeviceContext::Painter()
{
    if (!surface || informationOnly)
        return nullptr;
    QPainter* painter = surface->Painter();
    if (!painter)
        return nullptr;
    // Several DCs can share one surface and so one painter. Setup is repeated when another DC used
    // it last or when this DC has changed since; otherwise the painter keeps its state between
    // calls.
    if (surface->appliedBy != this || surface->appliedVersion != m_version) {
        const auto& clip = SurfaceClip();
        if (clip)
            painter->setClipRegion(*clip);
        else
            painter->setClipping(false);
        painter->resetTransform();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->setOpacity(1.0);
        surface->appliedBy = this;
        surface->appliedVersion = m_version;
    }
    return painter;
}

QColor DeviceContext::Color(COLORREF c) const
{
    c = PlainColor(c);
    if (Mono())
        c = MonoColor(c);
    return QColor::fromRgb(ToQRgb(c));
}

bool DeviceContext::PenIsNull() const { return !s.pen || s.pen->Dash() == PS_NULL; }

// Widths of 0 and 1 stay one pixel at any scale. Wider pens are scaled but never vanish: width 3
// at scale 0.1 rounds to 0 and is raised to 1.
int DeviceContext::PenDeviceWidth() const
{
    if (!s.pen || s.pen->width <= 1)
        return 1;
    return std::max(1, DeviceLength(s.pen->width));
}

QPen DeviceContext::PenOfColor(COLORREF color, int width) const
{
    QPen pen(Color(color));
    if (width <= 1) {
        // One device pixel, leaving out the end point as GDI does.
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
    } else {
        // Wider pens start with round caps and joins; MakePen() replaces these for extended pens
        // that ask for another shape.
        pen.setWidth(width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

// Finds or builds the Qt pen for the current selection. The last slot used is tried first, then
// the others, and a miss overwrites slots in turn. The returned reference points into the cache,
// so a later call can change what it refers to.
DeviceContext::PenCache& DeviceContext::CurrentPen()
{
    // A pen flagged dcColor takes its colour from the DC, not from the object. The resolved colour
    // is part of the key, so changing the DC pen colour leads to another entry.
    const COLORREF color = s.pen ? (s.pen->dcColor ? s.dcPenColor : s.pen->color) : 0;
    const int width = PenDeviceWidth();
    const bool mono = Mono();
    // The key covers what MakePen() derives from the DC: colour, device width and the mono flag.
    // The width already includes the scale, so a mapping change needs no separate flush. With no
    // pen selected nothing matches, and the entry is rebuilt on each call.
    auto matches = [&](const PenCache& c) {
        return c.object && c.object == s.pen && c.color == color && c.width == width && c.mono == mono;
    };
    if (matches(m_pens[m_lastPen]))
        return m_pens[m_lastPen];
    for (size_t i = 0; i < m_pens.size(); ++i) {
        if (matches(m_pens[i])) {
            m_lastPen = i;
            return m_pens[i];
        }
    }
    // The filled slot also becomes the last one used, so the next call with unchanged state hits
    // at the first comparison.
    m_lastPen = m_penCursor;
    m_penCursor = (m_penCursor + 1) % m_pens.size();
    PenCache& c = m_pens[m_lastPen];
    c.object = s.pen;
    c.color = color;
    c.width = width;
    c.mono = mono;
    c.pen = MakePen();
    // A solid, one-pixel pen of the same colour. Its square cap makes it cover the end point,
    // which the flat cap of a thin pen leaves out.
    c.pixels = QPen(c.pen.color(), 0, Qt::SolidLine, Qt::SquareCap);
    c.dashes.clear();
    // setDashPattern() switches a QPen to CustomDashLine, so this test is true just when MakePen()
    // set a pattern. For solid and null pens the list stays empty.
    if (c.pen.style() == Qt::CustomDashLine) {
        for (qreal d : c.pen.dashPattern())
            c.dashes.push_back(std::max(1, static_cast<int>(d)));
    }
    return c;
}

const QPen& DeviceContext::Pen() { return CurrentPen().pen; }
const std::vector<int>& DeviceContext::PenDashes() { return CurrentPen().dashes; }
const QPen& DeviceContext::PenPixels() { return CurrentPen().pixels; }

// Same scheme as CurrentPen(), with a larger key. BrushOf() reads the colours, the background mode
// and the brush origin from the DC, so a further DC attribute used there must be added to the key
// too, or stale brushes would be returned.
const QBrush& DeviceContext::Brush()
{
    const bool mono = Mono();
    // The pattern's anchor includes the DC's origin, so moving the DC on its surface yields a new
    // brush whose pattern moves along with it.
    const QPoint anchor = QPoint(s.brushOrg.x, s.brushOrg.y) + origin;
    auto matches = [&](const BrushCache& c) {
        return c.object && c.object == s.brush && c.dcColor == s.dcBrushColor && c.bkColor == s.bkColor &&
               c.textColor == s.textColor && c.bkMode == s.bkMode && c.anchor == anchor && c.mono == mono;
    };
    if (matches(m_brushes[m_lastBrush]))
        return m_brushes[m_lastBrush].brush;
    for (size_t i = 0; i < m_brushes.size(); ++i) {
        if (matches(m_brushes[i])) {
            m_lastBrush = i;
            return m_brushes[i].brush;
        }
    }
    m_lastBrush = m_brushCursor;
    m_brushCursor = (m_brushCursor + 1) % m_brushes.size();
    BrushCache& c = m_brushes[m_lastBrush];
    c.object = s.brush;
    c.dcColor = s.dcBrushColor;
    c.bkColor = s.bkColor;
    c.textColor = s.textColor;
    c.bkMode = s.bkMode;
    c.anchor = anchor;
    c.mono = mono;
    c.brush = BrushOf(s.brush.get());
    return c.brush;
}

// Builds the Qt pen in steps: colour and width first, then caps and joins for wide extended pens,
// then the dash pattern. CurrentPen() stores the result, so this runs on a cache miss.
QPen DeviceContext::MakePen() const
{
    if (PenIsNull())
        return QPen(Qt::NoPen);
    const PenObject& object = *s.pen;
    const int width = PenDeviceWidth();
    QPen pen = PenOfColor(object.dcColor ? s.dcPenColor : object.color, width);
    if (object.extended && width > 1) {
        switch (object.style & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE: pen.setCapStyle(Qt::SquareCap); break;
        case PS_ENDCAP_FLAT: pen.setCapStyle(Qt::FlatCap); break;
        default: pen.setCapStyle(Qt::RoundCap); break;
        }
        switch (object.style & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL: pen.setJoinStyle(Qt::BevelJoin); break;
        case PS_JOIN_MITER: pen.setJoinStyle(Qt::MiterJoin); break;
        default: pen.setJoinStyle(Qt::RoundJoin); break;
        }
    }
    // Styled pens wider than a pixel draw solid, unless made with ExtCreatePen.
    if (width > 1 && !object.extended)
        return pen;
    // Lengths alternate between dash and gap. Qt measures them in units of the pen width, so {3,
    // 3} on an extended pen 4 pixels wide gives dashes and gaps of 12 pixels.
    QList<qreal> dashes;
    switch (object.Dash()) {
    case PS_DASH: dashes = {18, 6}; break;
    case PS_DOT: dashes = {3, 3}; break;
    case PS_DASHDOT: dashes = {9, 6, 3, 6}; break;
    case PS_DASHDOTDOT: dashes = {9, 3, 3, 3, 3, 3}; break;
    case PS_ALTERNATE: dashes = {1, 1}; break;
    case PS_USERSTYLE:
        // Zero lengths are raised to 1 so that each entry takes up some length.
        for (DWORD d : object.userStyle)
            dashes << std::max<qreal>(1, d);
        // Qt expects dashes and gaps in pairs, so an odd list repeats its last entry: {5, 2, 1}
        // becomes {5, 2, 1, 1}.
        if (dashes.size() % 2)
            dashes << dashes.back();
        break;
    default: break;
    }
    if (!dashes.isEmpty())
        pen.setDashPattern(dashes);
    return pen;
}

namespace {

// Tells whether a pixel of the 8 by 8 hatch tile belongs to a line. With y growing downwards, x ==
// y runs from top left to bottom right, and x + y == 7 from bottom left to top right. An unknown
// hatch has no lines.
bool HatchBit(int hatch, int x, int y)
{
    switch (hatch) {
    case HS_HORIZONTAL: return y == 4;
    case HS_VERTICAL: return x == 4;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x + y == 7;
    case HS_CROSS: return x == 4 || y == 4;
    case HS_DIAGCROSS: return x == y || x + y == 7;
    default: return false;
    }
}

}  // namespace

// Turns a brush object into a QBrush using this DC's colours. Solid brushes return at once;
// hatches and patterns become a texture that is then anchored at the brush origin. A null brush,
// BS_NULL or an empty pattern gives NoBrush, which paints nothing.
QBrush DeviceContext::BrushOf(const BrushObject* brush) const
{
    if (!brush || brush->style == BS_NULL)
        return QBrush(Qt::NoBrush);
    QImage texture;
    switch (brush->style) {
    case BS_SOLID: return QBrush(Color(brush->dcColor ? s.dcBrushColor : brush->color));
    case BS_HATCHED: {
        texture = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
        const QRgb fore = Color(brush->color).rgb();
        // In transparent mode the gaps between hatch lines get pixel value 0, whose alpha is zero,
        // so what lies beneath stays visible.
        const QRgb back = s.bkMode == OPAQUE ? Color(s.bkColor).rgb() : 0u;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                texture.setPixel(x, y, HatchBit(brush->hatch, x, y) ? fore : back);
        break;
    }
    case BS_PATTERN:
    case BS_PATTERN8X8:
    case BS_DIBPATTERN: {
        if (brush->pattern.isNull())
            return QBrush(Qt::NoBrush);
        // A single 32-bit format lets the loops below treat each scan line as an array of QRgb.
        texture = brush->pattern.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (brush->monoPattern) {
            // Black bits take the text colour, white ones the background colour.
            const QRgb fore = Color(s.textColor).rgb();
            const QRgb back = Color(s.bkColor).rgb();
            for (int y = 0; y < texture.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(texture.scanLine(y));
                for (int x = 0; x < texture.width(); ++x)
                    line[x] = (line[x] & 0xFFFFFFu) ? back : fore;
            }
        } else if (Mono()) {
            for (int y = 0; y < texture.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(texture.scanLine(y));
                for (int x = 0; x < texture.width(); ++x)
                    line[x] = ToQRgb(MonoColor(ToColorRef(line[x])));
            }
        }
        break;
    }
    default: return QBrush(Color(brush->color));
    }
    QBrush result(texture);
    // Patterns are anchored at the brush origin, in device pixels.
    result.setTransform(QTransform::fromTranslate(s.brushOrg.x + origin.x(), s.brushOrg.y + origin.y()));
    return result;
}

// ---------------------------------------------------------------------------
// Raster helpers

void ForEachClipRect(DeviceContext& dc, const QRect& rect, const std::function<void(const QRect&)>& visit)
{
    QImage* image = dc.Image();
    if (!image)
        return;
    const QRect bounded = rect.intersected(image->rect());
    if (bounded.isEmpty())
        return;
    const auto& clip = dc.SurfaceClip();
    if (!clip) {
        visit(bounded);
        return;
    }
    for (const QRect& r : clip->intersected(bounded))
        visit(r);
}

// Applies a ROP2 to figures of arbitrary shape. The figure is first drawn on a transparent image
// of the area's size, then its covered pixels are combined with the target inside the clip. The
// area is in surface coordinates, and the DC must have an image, because the target is
// dereferenced without a check.
void RenderRop2Combined(DeviceContext& dc, const QRect& area, const std::function<void(QPainter&)>& draw)
{
    const int rop2 = dc.s.rop2;
    QImage figure(area.size(), QImage::Format_ARGB32_Premultiplied);
    figure.fill(0);
    {
        QPainter painter(&figure);
        // Shifts drawing so that draw can use surface coordinates although the image starts at
        // area.topLeft().
        painter.translate(-area.topLeft());
        draw(painter);
    }
    QImage& target = *dc.Image();
    const bool opaqueTarget = !target.hasAlphaChannel();
    ForEachClipRect(dc, area, [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            // The pointer is moved back by area.left(), so src and dst can both be indexed with
            // the surface x. With area.left() at 100, src[100] is the first pixel of the figure's
            // row.
            const auto* src = reinterpret_cast<const QRgb*>(figure.constScanLine(y - area.top())) - area.left();
            auto* dst = reinterpret_cast<QRgb*>(target.scanLine(y));
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = src[x];
                // Zero alpha marks pixels the figure did not touch. They must be skipped, since a
                // ROP2 such as R2_NOT would change the target whatever the source holds.
                if (qAlpha(p) == 0)
                    continue;
                // The operation is applied to the colour bits only. Alpha is forced to opaque on
                // targets without an alpha channel and otherwise kept as it was.
                const uint32_t v = ApplyRop2(rop2, p, dst[x]) & 0x00FFFFFFu;
                dst[x] = v | (opaqueTarget ? 0xFF000000u : (dst[x] & 0xFF000000u));
            }
        }
    });
    dc.Touched();
}

// Paints the brush into an image covering rect, with pixel (0, 0) standing for rect.topLeft(). A
// null or hollow brush leaves the image fully transparent.
QImage PatternImage(DeviceContext& dc, const BrushObject* brush, const QRect& rect)
{
    QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    const QBrush qbrush = dc.BrushOf(brush);
    if (qbrush.style() == Qt::NoBrush)
        return image;
    if (qbrush.style() == Qt::SolidPattern) {
        image.fill(qbrush.color().rgb());
        return image;
    }
    QPainter painter(&image);
    // Moving the painter rather than the brush keeps the pattern aligned with the surface, so
    // adjacent rectangles join without a visible seam.
    painter.translate(-rect.topLeft());
    painter.fillRect(rect, qbrush);
    return image;
}

// ---------------------------------------------------------------------------
// Creation

std::shared_ptr<DeviceContext> LookupDC(const void* hdc)
{
    auto dc = Lookup<DeviceContext>(hdc, Kind::Dc);
    if (dc)
        dc->TakePendingArea();
    return dc;
}

// Creates and registers a DC holding the stock pen, brush, font and palette, so that the first
// SelectObject() of a pen, brush or font has an old handle to return. It has no surface yet; the
// caller sets one.
std::shared_ptr<DeviceContext> NewDC()
{
    auto dc = std::make_shared<DeviceContext>();
    // StockObject() returns the object and writes its handle through the pointer, which fills both
    // halves of each selection together.
    auto select = [](int index, HGDIOBJ& handle) { return StockObject(index, &handle); };
    dc->s.pen = std::static_pointer_cast<PenObject>(select(BLACK_PEN, dc->s.penHandle));
    dc->s.brush = std::static_pointer_cast<BrushObject>(select(WHITE_BRUSH, dc->s.brushHandle));
    dc->s.font = std::static_pointer_cast<FontObject>(select(SYSTEM_FONT, dc->s.fontHandle));
    dc->s.palette = std::static_pointer_cast<PaletteObject>(select(DEFAULT_PALETTE, dc->s.paletteHandle));
    dc->handle = reinterpret_cast<HDC>(RegisterObject(dc));
    return dc;
}

// The one shared screen DC, made on first use; call_once keeps two threads from making it twice.
// Marking it permanent makes DeleteDC() refuse it.
std::shared_ptr<DeviceContext> ScreenDC()
{
    static std::once_flag once;
    static std::shared_ptr<DeviceContext> screen;
    std::call_once(once, [] {
        screen = NewDC();
        screen->permanent = true;
        screen->surface = std::make_shared<ScreenSurface>();
    });
    return screen;
}

HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, const SurfaceDcOptions& options)
{
    if (!surface)
        return nullptr;
    auto dc = NewDC();
    dc->surface = std::move(surface);
    dc->origin = options.origin;
    dc->visible = options.visible;
    dc->window = options.window;
    dc->printer = options.printer;
    dc->informationOnly = options.informationOnly;
    dc->Invalidate();
    return dc->handle;
}

// Moves a DC to another place or visible region on its surface. It uses Lookup() rather than
// LookupDC(), since the latter would take the pending area, possibly on the wrong thread.
void SetSurfaceDCArea(HDC hdc, QPoint origin, const QRegion& visible)
{
    auto dc = Lookup<DeviceContext>(hdc, Kind::Dc);
    if (!dc)
        return;
    // Fields of a DC are changed on the thread that made it. Other threads leave the new area
    // behind, and a later LookupDC() picks it up.
    if (dc->maker != std::this_thread::get_id()) {
        dc->SetAreaLater(origin, visible);
        return;
    }
    // Drops an older queued area first; otherwise the next LookupDC() would overwrite the values
    // set here.
    dc->DropPendingArea();
    dc->origin = origin;
    dc->visible = visible;
    dc->Invalidate();
}

std::shared_ptr<Surface> SurfaceOf(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->surface : nullptr;
}

void SetPrinterDcFactory(PrinterDcFactory factory) { g_printerFactory = factory; }

void DeviceContext::Invalidate() { m_version = NextVersion(); }

void DeviceContext::ApplyPendingArea()
{
    // Take() yields the queued area at most once. Invalidate() follows only when there was one, so
    // calls without a pending change keep the cached clip.
    if (auto area = m_pendingArea.Take()) {
        origin = area->first;
        visible = std::move(area->second);
        Invalidate();
    }
}

}  // namespace tidemark::gdi::detail

using namespace tidemark::gdi::detail;

namespace {

bool IsDisplayName(LPCSTR name) { return name && strcasecmp(name, "DISPLAY") == 0; }

// DISPLAY in either name, in any letter case, or no names at all, selects the screen. Such DCs
// share the screen DC's surface, and so its pixels, while keeping their own state. Other names go
// to the printer factory.
HDC CreateDeviceDC(LPCSTR driver, LPCSTR device, const void* initData, bool informationOnly)
{
    if (IsDisplayName(driver) || IsDisplayName(device) || (!driver && !device)) {
        auto dc = NewDC();
        dc->surface = ScreenDC()->surface;
        dc->informationOnly = informationOnly;
        dc->Invalidate();
        return dc->handle;
    }
    return g_printerFactory ? g_printerFactory(driver, device, initData, informationOnly) : nullptr;
}

}  // namespace

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const void* initData)
{
    return CreateDeviceDC(driver, device, initData, false);
}

HDC CreateICA(LPCSTR driver, LPCSTR device, LPCSTR, const void* initData)
{
    return CreateDeviceDC(driver, device, initData, true);
}

// The given DC is only checked for validity; nothing is copied from it. The new DC starts on the
// stock bitmap, so it has a surface before the application selects its own.
HDC CreateCompatibleDC(HDC hdc)
{
    if (hdc && !LookupDC(hdc))
        return nullptr;
    auto dc = NewDC();
    dc->memory = true;
    dc->s.bitmapHandle = StockBitmapHandle();
    dc->s.bitmap = LookupBitmap(dc->s.bitmapHandle);
    AdoptBitmap(*dc);
    return dc->handle;
}

BOOL DeleteDC(HDC hdc)
{
    auto dc = LookupDC(hdc);
    if (!dc || dc->permanent)
        return FALSE;
    return RetireObject(hdc) ? TRUE : FALSE;
}

int SaveDC(HDC hdc)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return 0;
    // Saves a copy of s. Surface, origin and visible area lie outside s and are not part of a
    // saved state. The return value is the new depth, which RestoreDC() accepts as a level.
    dc->saved.push_back(dc->s);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int savedDC)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    const int count = static_cast<int>(dc->saved.size());
    // Positive values name a level, negative ones count back from the newest. With three saved
    // states, -1 gives level 3, -3 gives level 1, and 2 gives level 2. Zero and levels out of
    // range fail without changing the DC.
    const int level = savedDC > 0 ? savedDC : count + 1 + savedDC;
    if (savedDC == 0 || level < 1 || level > count)
        return FALSE;
    DcState state = std::move(dc->saved[static_cast<size_t>(level - 1)]);
    // Drops the restored level as well as those above it: going back to level 2 of 3 leaves one
    // saved state.
    dc->saved.resize(static_cast<size_t>(level - 1));
    const bool bitmapChanged = dc->memory && state.bitmap != dc->s.bitmap;
    // The order matters: ReleaseBitmap() reads the outgoing bitmap from dc->s and AdoptBitmap()
    // the incoming one, so they stand on either side of the assignment.
    if (bitmapChanged)
        ReleaseBitmap(*dc);
    dc->s = std::move(state);
    if (bitmapChanged)
        AdoptBitmap(*dc);
    // Both calls are needed: the first refreshes the cached scales, the second makes the restored
    // clip take effect.
    dc->MappingChanged();
    dc->Invalidate();
    return TRUE;
}

// Stores the object together with its handle and returns the handle it replaces. Pens and brushes
// need no Invalidate(), because their caches compare the selected object. Bitmaps are accepted by
// memory DCs only, as they replace the surface.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    auto dc = LookupDC(hdc);
    auto found = LookupObject(object);
    if (!dc || !found)
        return nullptr;
    DcState& s = dc->s;
    HGDIOBJ old = nullptr;
    switch (found->kind) {
    case Kind::Pen:
        old = s.penHandle;
        s.pen = std::static_pointer_cast<PenObject>(found);
        s.penHandle = object;
        return old;
    case Kind::Brush:
        old = s.brushHandle;
        s.brush = std::static_pointer_cast<BrushObject>(found);
        s.brushHandle = object;
        return old;
    case Kind::Font:
        old = s.fontHandle;
        s.font = std::static_pointer_cast<FontObject>(found);
        s.fontHandle = object;
        return old;
    case Kind::Bitmap: {
        if (!dc->memory)
            return nullptr;
        auto bitmap = std::static_pointer_cast<BitmapObject>(found);
        // Selecting the current bitmap again succeeds and must be handled before the count check,
        // which would refuse it because this DC already counts as a user.
        if (bitmap == s.bitmap)
            return object;
        // A bitmap draws through one memory DC at a time.
        if (!bitmap->permanent && bitmap->selectedCount > 0)
            return nullptr;
        old = s.bitmapHandle;
        ReleaseBitmap(*dc);
        s.bitmap = std::move(bitmap);
        s.bitmapHandle = object;
        AdoptBitmap(*dc);
        return old;
    }
    case Kind::Region:
        // For a region the result is the clip's complexity cast to a handle, not an earlier
        // object, so it must not be selected back.
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, static_cast<HRGN>(object))));
    default: return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return dc->s.penHandle;
    case OBJ_BRUSH: return dc->s.brushHandle;
    case OBJ_FONT: return dc->s.fontHandle;
    case OBJ_BITMAP: return dc->s.bitmapHandle;
    case OBJ_PAL: return dc->s.paletteHandle;
    default: return nullptr;
    }
}

HWND WindowFromDC(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->window : nullptr;
}

// Pushes the DIB sections selected into some DC. Bitmaps that are not selected had this done by
// ReleaseBitmap() when they left their DC.
BOOL GdiFlush()
{
    // Drawing is never queued; what waits is the memory of DIB sections that
    // DCs are drawing on.
    for (const auto& object : LiveObjects(Kind::Bitmap)) {
        auto& bitmap = static_cast<BitmapObject&>(*object);
        if (bitmap.dib && bitmap.selectedCount > 0)
            bitmap.PushDib();
    }
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return 0;
    const DeviceInfo info = dc->surface ? dc->surface->Info() : DeviceInfo{};
    const SIZE res = dc->DeviceSize();
    const SIZE screen = ScreenSize();
    const bool printer = info.technology == DT_RASPRINTER;
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return info.technology;
    // Millimetres from pixels, with both factors multiplied by 10 so that 25.4 becomes the whole
    // number 254. At 96 dpi, 1920 pixels give 1920 * 254 / 960 = 508.
    case HORZSIZE: return MulDiv(res.cx, 254, info.dpiX * 10);
    case VERTSIZE: return MulDiv(res.cy, 254, info.dpiY * 10);
    case HORZRES: return res.cx;
    case VERTRES: return res.cy;
    // A memory DC reports 32 bits whatever its surface's information says.
    case BITSPIXEL: return dc->memory ? 32 : info.bitsPixel;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case NUMMARKERS:
    case NUMFONTS: return 0;
    case NUMCOLORS: return -1;
    case PDEVICESIZE: return 0;
    case CURVECAPS: return 0x1FF;
    case LINECAPS: return 0xFE;
    case POLYGONALCAPS: return 0xFF;
    case TEXTCAPS: return 0x7E0F;
    case CLIPCAPS: return 1;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT |
               RC_FLOODFILL | RC_STRETCHDIB | (printer ? RC_BANDING : 0);
    case ASPECTX:
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX: return info.dpiX;
    case LOGPIXELSY: return info.dpiY;
    case SIZEPALETTE: return 0;
    case NUMRESERVED: return 20;
    case COLORRES: return 24;
    // The physical page size and offsets apply to printers only; other devices report 0.
    case PHYSICALWIDTH: return printer ? info.physical.cx : 0;
    case PHYSICALHEIGHT: return printer ? info.physical.cy : 0;
    case PHYSICALOFFSETX: return printer ? info.physicalOffset.x : 0;
    case PHYSICALOFFSETY: return printer ? info.physicalOffset.y : 0;
    case SCALINGFACTORX:
    case SCALINGFACTORY: return 0;
    case VREFRESH: return 60;
    case DESKTOPHORZRES: return screen.cx;
    case DESKTOPVERTRES: return screen.cy;
    case BLTALIGNMENT: return 0;
    case SHADEBLENDCAPS: return 0x3;
    default: return 0;
    }
}

// Computes number * numerator / denominator without overflow in the product. A zero denominator
// returns -1, which a valid result can also be.
int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    // Rounded half away from zero, on 64 bits; -1 when the result overflows.
    const int64_t product = static_cast<int64_t>(number) * numerator;
    // Adding half the divisor to the magnitude rounds to nearest, and the sign is applied
    // afterwards. For 5 * 1 / 2 this is (5 + 1) / 2 = 3, and -5 gives -3.
    const int64_t half = std::abs(static_cast<int64_t>(denominator)) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const int64_t magnitude = (std::abs(product) + half) / std::abs(static_cast<int64_t>(denominator));
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX || result < INT32_MIN)
        return -1;
    return static_cast<int>(result);
}

// ---------------------------------------------------------------------------
// Attributes

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    return ExchangeDcState<COLORREF>(hdc, &DcState::bkColor, PlainColor(color), CLR_INVALID);
}

COLORREF GetBkColor(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->s.bkColor : CLR_INVALID;
}

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    return ExchangeDcState<COLORREF>(hdc, &DcState::textColor, PlainColor(color), CLR_INVALID);
}

COLORREF GetTextColor(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->s.textColor : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode)
{
    return ExchangeDcState<int>(hdc, &DcState::bkMode, mode, 0, mode == TRANSPARENT || mode == OPAQUE);
}

int SetROP2(HDC hdc, int rop2)
{
    return ExchangeDcState<int>(hdc, &DcState::rop2, rop2, 0, rop2 >= R2_BLACK && rop2 <= R2_WHITE);
}

int SetPolyFillMode(HDC hdc, int mode)
{
    return ExchangeDcState<int>(hdc, &DcState::polyFillMode, mode, 0, mode == ALTERNATE || mode == WINDING);
}

int SetStretchBltMode(HDC hdc, int mode)
{
    return ExchangeDcState<int>(hdc, &DcState::stretchMode, mode, 0, mode >= BLACKONWHITE && mode <= HALFTONE);
}

int SetArcDirection(HDC hdc, int direction)
{
    return ExchangeDcState<int>(hdc, &DcState::arcDirection, direction, 0,
                                direction == AD_COUNTERCLOCKWISE || direction == AD_CLOCKWISE);
}

UINT SetTextAlign(HDC hdc, UINT align)
{
    // Bits outside TA_MASK are dropped rather than refused.
    return ExchangeDcState<UINT>(hdc, &DcState::textAlign, align & TA_MASK, GDI_ERROR);
}

int SetTextCharacterExtra(HDC hdc, int extra)
{
    // Zero and negative spacings are meaningful, so failure is reported with the smallest int;
    // GetTextCharacterExtra() uses the same value.
    return ExchangeDcState<int>(hdc, &DcState::charExtra, extra, static_cast<int>(0x80000000u));
}

int GetBkMode(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->s.bkMode : 0;
}
int GetROP2(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->s.rop2 : 0;
}
int GetPolyFillMode(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->s.polyFillMode : 0;
}
int GetStretchBltMode(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->s.stretchMode : 0;
}
int GetArcDirection(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->s.arcDirection : 0;
}
UINT GetTextAlign(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->s.textAlign : GDI_ERROR;
}
int GetTextCharacterExtra(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->s.charExtra : static_cast<int>(0x80000000u);
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT previous)
{
    return ExchangeDcPoint(hdc, &DcState::brushOrg, POINT{x, y}, previous);
}

BOOL GetBrushOrgEx(HDC hdc, LPPOINT origin) { return ReadDcPoint(hdc, &DcState::brushOrg, origin); }

// ---------------------------------------------------------------------------
// Mapping modes

namespace {

// Units per inch of the fixed mapping modes; y grows upwards in them.
int UnitsPerInchTimes10(int mode)
{
    switch (mode) {
    case MM_LOMETRIC: return 2540;
    case MM_HIMETRIC: return 25400;
    case MM_LOENGLISH: return 1000;
    case MM_HIENGLISH: return 10000;
    case MM_TWIPS: return 14400;
    default: return 0;
    }
}

bool ScalableMode(int mode) { return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC; }

// The isotropic mode keeps one scale for both axes: the viewport extent
// shrinks on the axis with the larger scale.
void KeepIsotropic(DcState& s)
{
    if (s.mapMode != MM_ISOTROPIC || !s.windowExt.cx || !s.windowExt.cy)
        return;
    const double sx = std::fabs(static_cast<double>(s.viewportExt.cx) / s.windowExt.cx);
    const double sy = std::fabs(static_cast<double>(s.viewportExt.cy) / s.windowExt.cy);
    if (sx > sy) {
        // With a window of 100 by 100 and a viewport of 200 by 50, the scales are 2 and 0.5, so
        // the viewport width becomes 0.5 * 100 = 50. The sign is copied back, which preserves a
        // mirrored axis.
        const double v = sy * std::abs(s.windowExt.cx);
        s.viewportExt.cx = static_cast<LONG>(std::copysign(std::floor(v + 0.5), s.viewportExt.cx));
    } else if (sy > sx) {
        const double v = sx * std::abs(s.windowExt.cy);
        s.viewportExt.cy = static_cast<LONG>(std::copysign(std::floor(v + 0.5), s.viewportExt.cy));
    }
}

}  // namespace

// Sets the extents that go with the mode and returns the previous mode, or 0 for a bad DC or mode.
// Origins are kept. Entering MM_ANISOTROPIC keeps the current extents as well.
int SetMapMode(HDC hdc, int mode)
{
    auto dc = LookupDC(hdc);
    if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    DcState& s = dc->s;
    const int old = s.mapMode;
    // Has to come before KeepIsotropic(), which looks at s.mapMode.
    s.mapMode = mode;
    if (mode == MM_TEXT) {
        s.windowExt = {1, 1};
        s.viewportExt = {1, 1};
    } else if (const int units = UnitsPerInchTimes10(mode)) {
        const DeviceInfo info = dc->surface ? dc->surface->Info() : DeviceInfo{};
        s.windowExt = {units, units};
        // The factor 10 matches that of the units. In MM_LOMETRIC at 96 dpi the scale is 960 /
        // 2540, so 254 units cover 96 pixels. The negative height makes y grow upwards.
        s.viewportExt = {info.dpiX * 10, -info.dpiY * 10};
    } else if (mode == MM_ISOTROPIC && !ScalableMode(old)) {
        // Entering the isotropic mode from a fixed one keeps its scale.
        KeepIsotropic(s);
    }
    dc->MappingChanged();
    return old;
}

int GetMapMode(HDC hdc)
{
    auto dc = LookupDC(hdc);
    return dc ? dc->s.mapMode : 0;
}

namespace {

// Shared path of the origin setters: field picks the member, update changes it, and
// MappingChanged() then refreshes the scales, so no setter can forget that step. A bad handle
// returns before update runs, leaving the caller's previous untouched.
template <class Field, class Update>
BOOL ChangeMapping(HDC hdc, Field field, Update update)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    update(dc->s, field(dc->s));
    dc->MappingChanged();
    return TRUE;
}

}  // namespace

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT previous)
{
    return ChangeMapping(hdc, [](DcState& s) -> POINT& { return s.windowOrg; }, [&](DcState&, POINT& p) {
        // The old value is written out before the new one replaces it.
        if (previous)
            *previous = p;
        p = {x, y};
    });
}

BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT previous)
{
    return ChangeMapping(hdc, [](DcState& s) -> POINT& { return s.windowOrg; }, [&](DcState&, POINT& p) {
        if (previous)
            *previous = p;
        p = {p.x + dx, p.y + dy};
    });
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous)
{
    return ChangeMapping(hdc, [](DcState& s) -> POINT& { return s.viewportOrg; }, [&](DcState&, POINT& p) {
        if (previous)
            *previous = p;
        p = {x, y};
    });
}

BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT previous)
{
    return ChangeMapping(hdc, [](DcState& s) -> POINT& { return s.viewportOrg; }, [&](DcState&, POINT& p) {
        if (previous)
            *previous = p;
        p = {p.x + dx, p.y + dy};
    });
}

BOOL GetWindowOrgEx(HDC hdc, LPPOINT origin)
{
    auto dc = LookupDC(hdc);
    if (!dc || !origin)
        return FALSE;
    *origin = dc->s.windowOrg;
    return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, LPPOINT origin)
{
    auto dc = LookupDC(hdc);
    if (!dc || !origin)
        return FALSE;
    *origin = dc->s.viewportOrg;
    return TRUE;
}

namespace {

// Shared by the window and viewport setters. The old extent is reported even if the new one is
// then ignored or refused. A zero extent fails in the scalable modes, as it would make the mapping
// impossible to invert.
BOOL SetExtent(HDC hdc, bool window, int cx, int cy, LPSIZE previous)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    SIZE& extent = window ? dc->s.windowExt : dc->s.viewportExt;
    if (previous)
        *previous = extent;
    // Only the scalable modes take new extents; the others keep theirs.
    if (!ScalableMode(dc->s.mapMode))
        return TRUE;
    if (cx == 0 || cy == 0)
        return FALSE;
    extent = {cx, cy};
    // Changing either extent in the isotropic mode may shrink the viewport extent, so the values
    // read back can differ from those passed in.
    KeepIsotropic(dc->s);
    dc->MappingChanged();
    return TRUE;
}

BOOL ScaleExtent(HDC hdc, bool window, int xNum, int xDenom, int yNum, int yDenom, LPSIZE previous)
{
    auto dc = LookupDC(hdc);
    if (!dc || !xDenom || !yDenom)
        return FALSE;
    // Works on a copy of the current extent and passes the scaled values to SetExtent(), which
    // applies its own rules. A factor that rounds an extent to 0 is therefore refused there in the
    // scalable modes.
    const SIZE e = window ? dc->s.windowExt : dc->s.viewportExt;
    return SetExtent(hdc, window, MulDiv(e.cx, xNum, xDenom), MulDiv(e.cy, yNum, yDenom), previous);
}

}  // namespace

BOOL SetWindowExtEx(HDC hdc, int cx, int cy, LPSIZE previous) { return SetExtent(hdc, true, cx, cy, previous); }
BOOL SetViewportExtEx(HDC hdc, int cx, int cy, LPSIZE previous) { return SetExtent(hdc, false, cx, cy, previous); }

BOOL ScaleWindowExtEx(HDC hdc, int xNum, int xDenom, int yNum, int yDenom, LPSIZE previous)
{
    return ScaleExtent(hdc, true, xNum, xDenom, yNum, yDenom, previous);
}

BOOL ScaleViewportExtEx(HDC hdc, int xNum, int xDenom, int yNum, int yDenom, LPSIZE previous)
{
    return ScaleExtent(hdc, false, xNum, xDenom, yNum, yDenom, previous);
}

BOOL GetWindowExtEx(HDC hdc, LPSIZE extent)
{
    auto dc = LookupDC(hdc);
    if (!dc || !extent)
        return FALSE;
    *extent = dc->s.windowExt;
    return TRUE;
}

BOOL GetViewportExtEx(HDC hdc, LPSIZE extent)
{
    auto dc = LookupDC(hdc);
    if (!dc || !extent)
        return FALSE;
    *extent = dc->s.viewportExt;
    return TRUE;
}

BOOL LPtoDP(HDC hdc, LPPOINT points, int count)
{
    auto dc = LookupDC(hdc);
    // A null array is accepted when there are no points to convert.
    if (!dc || (!points && count > 0))
        return FALSE;
    for (int i = 0; i < count; ++i) {
        const QPoint p = dc->ToDevice(points[i].x, points[i].y);
        points[i] = {p.x(), p.y()};
    }
    return TRUE;
}

BOOL DPtoLP(HDC hdc, LPPOINT points, int count)
{
    auto dc = LookupDC(hdc);
    if (!dc || (!points && count > 0))
        return FALSE;
    for (int i = 0; i < count; ++i) {
        const QPoint p = dc->FromDevice(points[i].x, points[i].y);
        points[i] = {p.x(), p.y()};
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Clipping

namespace {

// QRegion stores rectangles, so a count of one means a plain rectangle and more than one a complex
// shape.
int Complexity(const QRegion& region)
{
    if (region.isEmpty())
        return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Everything the DC can draw on, in device coordinates.
QRegion DeviceArea(DeviceContext& dc)
{
    // The visible region is held in surface coordinates and moved back by origin here, the
    // opposite of what SurfaceClip() does with the application's clip.
    if (!dc.visible.isEmpty())
        return dc.visible.translated(-dc.origin);
    if (dc.surface) {
        if (const QSize size = dc.surface->PixelSize(); size.isValid())
            return QRegion(QRect(-dc.origin, size));
    }
    return {};
}

// Counterpart of ToSurfaceRect() without the origin, for comparing with s.clip. Edges 0 and 10 in
// MM_TEXT give pixels 0 to 9, and equal edges give an empty rectangle.
QRect DeviceRectOf(DeviceContext& dc, int left, int top, int right, int bottom)
{
    const QPoint a = dc.ToDevice(left, top);
    const QPoint b = dc.ToDevice(right, bottom);
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
}

// Common end of the clip functions: it invalidates the cached surface clip and reports the shape
// of the DC's own clip, or of the whole device area when none is set.
int ClipResult(DeviceContext& dc)
{
    dc.Invalidate();
    return Complexity(dc.s.clip ? *dc.s.clip : DeviceArea(dc));
}

}  // namespace

int ExtSelectClipRgn(HDC hdc, HRGN region, int mode)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    // A null region removes the clip, which is different from an empty region, where nothing is
    // drawn. Only RGN_COPY allows it.
    if (!region) {
        if (mode != RGN_COPY)
            return ERROR;
        dc->s.clip.reset();
        return ClipResult(*dc);
    }
    auto object = LookupRegion(region);
    if (!object)
        return ERROR;
    // Without a clip, the combining modes start from the whole device area. The given region is
    // used in device coordinates, so the mapping mode does not affect it.
    const QRegion current = dc->s.clip ? *dc->s.clip : DeviceArea(*dc);
    switch (mode) {
    case RGN_COPY: dc->s.clip = object->region; break;
    case RGN_AND: dc->s.clip = current.intersected(object->region); break;
    case RGN_OR: dc->s.clip = current.united(object->region); break;
    case RGN_XOR: dc->s.clip = current.xored(object->region); break;
    case RGN_DIFF: dc->s.clip = current.subtracted(object->region); break;
    default: return ERROR;
    }
    return ClipResult(*dc);
}

int SelectClipRgn(HDC hdc, HRGN region) { return ExtSelectClipRgn(hdc, region, RGN_COPY); }

// Returns -1 for a bad handle, 0 when the DC has no clip, and 1 after copying the clip. The
// caller's region is left alone in the first two cases.
int GetClipRgn(HDC hdc, HRGN region)
{
    auto dc = LookupDC(hdc);
    auto object = LookupRegion(region);
    if (!dc || !object)
        return -1;
    if (!dc->s.clip)
        return 0;
    object->region = *dc->s.clip;
    return 1;
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    // The first rectangle cuts from the device area. From then on the DC has an explicit clip that
    // no longer follows a later change of the visible region.
    const QRegion current = dc->s.clip ? *dc->s.clip : DeviceArea(*dc);
    dc->s.clip = current.intersected(DeviceRectOf(*dc, left, top, right, bottom));
    return ClipResult(*dc);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    const QRegion current = dc->s.clip ? *dc->s.clip : DeviceArea(*dc);
    dc->s.clip = current.subtracted(DeviceRectOf(*dc, left, top, right, bottom));
    return ClipResult(*dc);
}

int OffsetClipRgn(HDC hdc, int dx, int dy)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return ERROR;
    // DeviceLength() drops the sign of the scale, so the direction of the y axis is put back: in a
    // mode where y grows upwards, a positive dy moves the clip up. Without a clip nothing moves.
    if (dc->s.clip)
        dc->s.clip->translate(dc->DeviceLength(dx), dc->DeviceLength(dy, true) * (dc->ScaleY() < 0 ? -1 : 1));
    return ClipResult(*dc);
}

// Gives the bounding box in logical coordinates, while the return value describes the region
// itself, so a complex clip still reports COMPLEXREGION.
int GetClipBox(HDC hdc, LPRECT rect)
{
    auto dc = LookupDC(hdc);
    if (!dc || !rect)
        return ERROR;
    QRegion area = DeviceArea(*dc);
    if (dc->s.clip)
        area = area.intersected(*dc->s.clip);
    if (area.isEmpty()) {
        *rect = {0, 0, 0, 0};
        return NULLREGION;
    }
    const QRect box = area.boundingRect();
    const QPoint a = dc->FromDevice(box.left(), box.top());
    // QRect's right and bottom are the last pixels inside, and RECT wants the edges after them,
    // hence the 1 added before mapping. The corners are sorted below because a negative scale
    // swaps them.
    const QPoint b = dc->FromDevice(box.right() + 1, box.bottom() + 1);
    *rect = {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()), std::max(a.y(), b.y())};
    return Complexity(area);
}

BOOL PtVisible(HDC hdc, int x, int y)
{
    auto dc = LookupDC(hdc);
    // A bad handle gives -1, which is not zero either, so callers have to compare with TRUE.
    if (!dc)
        return -1;
    const QPoint p = dc->ToDevice(x, y);
    QRegion area = DeviceArea(*dc);
    if (dc->s.clip)
        area = area.intersected(*dc->s.clip);
    return area.contains(p) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* rect)
{
    auto dc = LookupDC(hdc);
    if (!dc || !rect)
        return FALSE;
    QRegion area = DeviceArea(*dc);
    if (dc->s.clip)
        area = area.intersected(*dc->s.clip);
    // True as soon as a single pixel of the rectangle is visible.
    return area.intersects(DeviceRectOf(*dc, rect->left, rect->top, rect->right, rect->bottom)) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Printing

#define TM_PRINT_CALL(call)                      \
    auto dc = LookupDC(hdc);                     \
    if (!dc || !dc->printer || !dc->surface)     \
        return SP_ERROR;                         \
    return dc->surface->call;

// The macro supplies the whole body, including the return, and relies on the parameter being named
// hdc. DCs not marked as printers get SP_ERROR before their surface is asked.
int StartDocA(HDC hdc, const DOCINFOA* info) { TM_PRINT_CALL(StartDoc(info)) }
int EndDoc(HDC hdc) { TM_PRINT_CALL(EndDoc()) }
int AbortDoc(HDC hdc) { TM_PRINT_CALL(AbortDoc()) }
int StartPage(HDC hdc) { TM_PRINT_CALL(StartPage()) }
int EndPage(HDC hdc) { TM_PRINT_CALL(EndPage()) }
int SetAbortProc(HDC hdc, ABORTPROC) { return LookupDC(hdc) ? 1 : SP_ERROR; }
