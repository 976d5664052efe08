#pragma once
// For use inside the drawing layer: the device context behind an HDC, its
// state, coordinate mapping and clipping, and the helpers every drawing
// operation goes through.
//
// Coordinates pass three spaces: logical (what the caller gives), device
// (after the mapping mode) and surface (device plus the DC's origin in the
// surface's image). Drawing happens in surface coordinates with the shared
// painter's transform left at identity.

#include <QBrush>
#include <QPainter>
#include <QPen>

#include <array>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/LatestValue.h"
#include "platform/gdi/detail/Objects.h"

namespace tidemark::gdi::detail {

// What SaveDC keeps.
struct DcState {
    HGDIOBJ penHandle = nullptr;
    HGDIOBJ brushHandle = nullptr;
    HGDIOBJ fontHandle = nullptr;
    HGDIOBJ bitmapHandle = nullptr;
    HGDIOBJ paletteHandle = nullptr;
    std::shared_ptr<PenObject> pen;
    std::shared_ptr<BrushObject> brush;
    std::shared_ptr<FontObject> font;
    std::shared_ptr<BitmapObject> bitmap;  // memory DCs
    std::shared_ptr<PaletteObject> palette;

    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF dcBrushColor = RGB(255, 255, 255);
    COLORREF dcPenColor = RGB(0, 0, 0);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    int arcDirection = AD_COUNTERCLOCKWISE;
    int charExtra = 0;
    UINT textAlign = TA_LEFT | TA_TOP;
    POINT brushOrg{0, 0};
    POINT current{0, 0};

    int mapMode = MM_TEXT;
    POINT windowOrg{0, 0};
    POINT viewportOrg{0, 0};
    SIZE windowExt{1, 1};
    SIZE viewportExt{1, 1};

    std::optional<QRegion> clip;  // device coordinates; none: no clip region
};

class DeviceContext : public GdiObject {
public:
    DeviceContext() : GdiObject(Kind::Dc) {}
    ~DeviceContext() override;

    HDC handle = nullptr;
    DcState s;
    std::vector<DcState> saved;

    std::shared_ptr<Surface> surface;  // memory DCs: the selected bitmap
    QPoint origin{0, 0};
    QRegion visible;  // surface coordinates; empty: the whole image
    HWND window = nullptr;
    bool memory = false;
    bool printer = false;
    bool informationOnly = false;

    // Anything that changes the clip, the origin or the surface bumps this.
    void Invalidate();

    // A window's DC learns its new place from whichever thread moved a
    // window; only the thread drawing with it may change what it draws
    // with, so another thread leaves the area here and the next use of the
    // DC takes it.
    void SetAreaLater(QPoint newOrigin, const QRegion& newVisible) { m_pendingArea.Put({newOrigin, newVisible}); }
    const std::thread::id maker = std::this_thread::get_id();
    // The maker's own newer area makes a waiting one stale.
    void DropPendingArea() { m_pendingArea.Take(); }
    void TakePendingArea()
    {
        if (m_pendingArea.Waiting() && maker == std::this_thread::get_id())
            ApplyPendingArea();
    }

    // --- Coordinates
    bool Identity() const { return m_identity; }
    void MappingChanged();  // after any mapping-mode field changed
    QPointF ToDeviceF(double x, double y) const;
    QPoint ToDevice(int x, int y) const;
    QPoint ToSurface(int x, int y) const { return ToDevice(x, y) + origin; }
    QPointF ToSurfaceF(double x, double y) const { return ToDeviceF(x, y) + QPointF(origin); }
    QPoint FromDevice(int x, int y) const;
    // Surface rectangle of the logical rectangle, normalised (right/bottom exclusive).
    QRect ToSurfaceRect(int left, int top, int right, int bottom) const;
    double ScaleX() const { return m_scaleX; }
    double ScaleY() const { return m_scaleY; }
    // A pen width or a length in device pixels.
    int DeviceLength(int logical, bool vertical = false) const;

    // --- Clipping
    // The region drawing may touch, in surface coordinates (never empty when
    // `has`); nullopt when the whole image may be drawn on.
    const std::optional<QRegion>& SurfaceClip();
    // The image bounds, narrowed by the clip.
    QRect ClipBounds();
    bool HasImage() { return surface && surface->HasPixels(); }
    QImage* Image() { return surface ? surface->Image() : nullptr; }
    SIZE DeviceSize() const;  // the device's extent (HORZRES/VERTRES)

    // --- Painting
    // The surface's painter with this DC's clip applied, composition
    // SourceOver and no antialiasing; null when there is nothing to paint on.
    QPainter* Painter();
    // Drawing stays within the clip: only that part of a window is shown anew.
    void Touched()
    {
        if (surface)
            surface->Touched(ClipBounds());
    }
    // The same with the clip bounds the caller already has.
    void TouchedWithin(const QRect& clipBounds)
    {
        if (surface)
            surface->Touched(clipBounds);
    }
    bool Mono() const { return surface && surface->IsMonochrome(); }
    QColor Color(COLORREF c) const;
    // The selected pen as a QPen in device pixels (Qt::NoPen for PS_NULL).
    // Made once while the pen, its colour and the scale stay the same: a
    // chart draws thousands of lines with a handful of pens.
    const QPen& Pen();
    // For one-pixel pens: the on and off lengths of a styled pen in pixels,
    // empty for a solid one.
    const std::vector<int>& PenDashes();
    // Single pixels in the selected pen's colour (drawPoints).
    const QPen& PenPixels();
    QPen PenOfColor(COLORREF color, int deviceWidth) const;
    bool PenIsNull() const;
    int PenDeviceWidth() const;
    // The selected brush (or any brush) as a QBrush anchored at the brush
    // origin; the selected one is made once while nothing it depends on changes.
    const QBrush& Brush();
    QBrush BrushOf(const BrushObject* brush) const;
    bool BrushIsNull() const { return !s.brush || s.brush->style == BS_NULL; }

private:
    void ApplyPendingArea();

    LatestValue<std::pair<QPoint, QRegion>> m_pendingArea;

    QPen MakePen() const;

    // What a cached pen was made from; holding the object keeps its address
    // from being reused by a newer pen. A few are kept: a chart switches
    // between the pens of rising and falling bars with every bar.
    struct PenCache {
        std::shared_ptr<const PenObject> object;
        COLORREF color = 0;
        int width = 0;
        bool mono = false;
        QPen pen;
        QPen pixels;
        std::vector<int> dashes;
    };
    struct BrushCache {
        std::shared_ptr<const BrushObject> object;
        COLORREF dcColor = 0, bkColor = 0, textColor = 0;
        int bkMode = 0;
        QPoint anchor;
        bool mono = false;
        QBrush brush;
    };
    static constexpr size_t kCachedObjects = 4;
    PenCache& CurrentPen();

    uint64_t m_version = 1;
    std::optional<QRegion> m_surfaceClip;
    uint64_t m_clipVersion = 0;
    std::array<PenCache, kCachedObjects> m_pens;
    std::array<BrushCache, kCachedObjects> m_brushes;
    size_t m_penCursor = 0;    // the entry the next new pen replaces
    size_t m_brushCursor = 0;
    size_t m_lastPen = 0;      // the entry found last: nearly always the one asked for again
    size_t m_lastBrush = 0;
    bool m_identity = true;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
};

std::shared_ptr<DeviceContext> LookupDC(const void* hdc);

// Sets one field of a DC's state and returns what it held; `failure` for an
// unknown DC or a value the field does not take (`valid` false).
template <class T>
T ExchangeDcState(HDC hdc, T DcState::*field, T value, T failure, bool valid = true)
{
    auto dc = LookupDC(hdc);
    if (!dc || !valid)
        return failure;
    return std::exchange(dc->s.*field, value);
}

// The same for a point (the brush origin, the current position), the old
// one handed back through `previous` when given; FALSE for an unknown DC.
inline BOOL ExchangeDcPoint(HDC hdc, POINT DcState::*field, POINT value, LPPOINT previous)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = dc->s.*field;
    dc->s.*field = value;
    return TRUE;
}

// Reads a point of a DC's state; FALSE for an unknown DC or no place to put it.
inline BOOL ReadDcPoint(HDC hdc, POINT DcState::*field, LPPOINT out)
{
    auto dc = LookupDC(hdc);
    if (!dc || !out)
        return FALSE;
    *out = dc->s.*field;
    return TRUE;
}
// A new DC registered in the handle table, with the default objects selected.
std::shared_ptr<DeviceContext> NewDC();
// The screen DC that functions taking a null DC measure with.
std::shared_ptr<DeviceContext> ScreenDC();

// ---------------------------------------------------------------------------
// Pixel arithmetic

// Binary raster operation (R2_*) on two pixel values.
inline uint32_t ApplyRop2(int rop2, uint32_t p, uint32_t d)
{
    const unsigned table = static_cast<unsigned>(rop2 - 1) & 0xF;
    uint32_t r = 0;
    if (table & 1)
        r |= ~p & ~d;
    if (table & 2)
        r |= ~p & d;
    if (table & 4)
        r |= p & ~d;
    if (table & 8)
        r |= p & d;
    return r;
}

// Ternary raster operation: bits 16..23 of the code, indexed by
// (pattern << 2 | source << 1 | destination) per bit.
inline uint32_t ApplyRop3(uint8_t table, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (table & (1u << i))
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r;
}
inline bool RopUsesSource(uint8_t t) { return ((t >> 2) & 0x33) != (t & 0x33); }
inline bool RopUsesPattern(uint8_t t) { return ((t >> 4) & 0x0F) != (t & 0x0F); }
inline bool RopUsesDest(uint8_t t) { return ((t >> 1) & 0x55) != (t & 0x55); }

// The raster operations other than R2_COPYPEN and R2_NOP: paints the figure
// alone, then combines its pixels with the destination one by one.
void RenderRop2Combined(DeviceContext& dc, const QRect& area, const std::function<void(QPainter&)>& draw);

// Paints through the DC's binary raster operation: `draw` paints with the
// pens and brushes it sets on the painter it is given, in surface
// coordinates; `bounds` (surface coordinates) must hold everything it
// touches. R2_COPYPEN paints directly, inline: it is nearly every figure.
template <class Draw>
void RenderRop2(DeviceContext& dc, const QRect& bounds, Draw&& draw)
{
    const int rop2 = dc.s.rop2;
    if (rop2 == R2_NOP)
        return;
    const QRect clip = dc.ClipBounds();
    const QRect area = bounds.intersected(clip);
    if (area.isEmpty())
        return;
    if (rop2 == R2_COPYPEN || !dc.HasImage()) {
        if (QPainter* painter = dc.Painter()) {
            draw(*painter);
            dc.TouchedWithin(clip);
        }
        return;
    }
    RenderRop2Combined(dc, area, std::function<void(QPainter&)>(std::ref(draw)));
}

// Visits the parts of `rect` (surface coordinates) the DC may draw on.
void ForEachClipRect(DeviceContext& dc, const QRect& rect, const std::function<void(const QRect&)>& visit);

// The brush's pixels over a rectangle (surface coordinates), for raster
// operations: premultiplied ARGB, transparent where a hatch leaves the
// background alone.
QImage PatternImage(DeviceContext& dc, const BrushObject* brush, const QRect& rect);

}  // namespace tidemark::gdi::detail
