// Block transfers with raster operations, transparent and alpha blits,
// gradients and flood fills. These work on the pixel values themselves, so
// an XOR drawn twice leaves the pixels as they were.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi/detail/DeviceContext.h"

using namespace tidemark::gdi::detail;

namespace {

// Bits 16 to 23 of a raster operation code are its truth table over pattern, source and
// destination: SRCCOPY, 0x00CC0020, gives 0xCC. Comparing tables instead of whole codes ignores
// the other bits.
uint8_t RopTable(DWORD rop) { return static_cast<uint8_t>((rop >> 16) & 0xFF); }

// A destination or source rectangle in surface coordinates, and whether the
// logical rectangle ran against the surface's axes (mirroring).
struct Placed {
    QRect rect;
    bool flipX = false;
    bool flipY = false;
};

// Maps two opposite corners and sorts them, so a negative extent or an axis that runs backwards
// still gives a normal rectangle plus a flip flag. With an identity mapping, x = 10 and w = 5
// cover 10..14; w = -5 covers 5..9 with flipX set.
Placed Place(DeviceContext& dc, int x, int y, int w, int h)
{
    const QPoint a = dc.ToSurface(x, y);
    const QPoint b = dc.ToSurface(x + w, y + h);
    Placed p;
    p.flipX = b.x() < a.x();
    p.flipY = b.y() < a.y();
    // The far corner is exclusive while QRect's second corner is inclusive, hence the -1. A zero
    // extent therefore gives right = left - 1, which isEmpty() reports to the callers.
    p.rect = QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                   QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
    return p;
}

// Writes one pixel value into a surface, keeping opaque surfaces opaque.
inline QRgb Store(QRgb value, QRgb old, bool opaqueTarget)
{
    // The colour comes from the new value, the alpha from the old pixel or a fixed 255. A raster
    // operation works on all 32 bits, so its alpha result is meaningless and is dropped here: on
    // an opaque target 0x00123456 is stored as 0xFF123456.
    return (value & 0x00FFFFFFu) | (opaqueTarget ? 0xFF000000u : (old & 0xFF000000u));
}

// Combines `source` and `pattern` (both the size of `dst`, either may be
// null) with the destination pixels under the DC's clip.
void Combine(DeviceContext& dc, const QRect& dst, uint8_t table, const QImage* source, const QImage* pattern)
{
    QImage& target = *dc.Image();
    const bool opaque = !target.hasAlphaChannel();
    ForEachClipRect(dc, dst, [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* d = reinterpret_cast<QRgb*>(target.scanLine(y));
            // Moving the row pointer back by dst.left() lets source, pattern and target share the
            // surface coordinate x. Rows are counted from dst.top(), not r.top(), so a clip
            // rectangle that starts inside dst still reads the matching pixels.
            const QRgb* s = source ? reinterpret_cast<const QRgb*>(source->constScanLine(y - dst.top())) - dst.left()
                                   : nullptr;
            const QRgb* p = pattern ? reinterpret_cast<const QRgb*>(pattern->constScanLine(y - dst.top())) - dst.left()
                                    : nullptr;
            for (int x = r.left(); x <= r.right(); ++x) {
                // A hatch left transparent by TRANSPARENT mode does not touch the pixel.
                if (p && qAlpha(p[x]) == 0)
                    continue;
                // An operand that was not passed counts as 0. DoBlit leaves out just those the
                // table does not depend on, so the 0 does not affect the result.
                const uint32_t v = ApplyRop3(table, p ? p[x] : 0u, s ? s[x] : 0u, d[x]);
                d[x] = Store(v, d[x], opaque);
            }
        }
    });
    // Reported once after all clip rectangles are written, as in the other drawing functions here.
    dc.Touched();
}

// Copies the source pixels straight (SRCCOPY).
void Copy(DeviceContext& dc, const QRect& dst, const QImage& source)
{
    QImage& target = *dc.Image();
    const bool opaque = !target.hasAlphaChannel();
    ForEachClipRect(dc, dst, [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* d = reinterpret_cast<QRgb*>(target.scanLine(y));
            const auto* s = reinterpret_cast<const QRgb*>(source.constScanLine(y - dst.top())) - dst.left();
            // An opaque target gets alpha 255 whatever the source holds. A target with alpha takes
            // the source's alpha along with its colour, unlike Combine, which goes through Store
            // and keeps the old alpha.
            if (opaque) {
                for (int x = r.left(); x <= r.right(); ++x)
                    d[x] = s[x] | 0xFF000000u;
            } else {
                // r.right() is inclusive, so the end of the copied range is one past it.
                std::copy(s + r.left(), s + r.right() + 1, d + r.left());
            }
        }
    });
    dc.Touched();
}

// The source pixels for a blit: the source rectangle cut out, mirrored and
// scaled to the destination's size, in the destination's colours.
QImage SourcePixels(DeviceContext& src, const Placed& from, DeviceContext& dst, const Placed& to, bool smooth,
                    bool convertColors = true)
{
    if (src.memory && src.s.bitmap && src.s.bitmap->selectedCount == 0)
        src.s.bitmap->PullDib();
    const QImage& image = *src.Image();
    QImage pixels = image.copy(from.rect);  // outside the source: zeros
    // The callers read the result's rows as 32-bit QRgb values, so any other format is converted
    // first.
    if (pixels.format() != kSurfaceFormat && pixels.format() != QImage::Format_ARGB32_Premultiplied)
        pixels = pixels.convertToFormat(kSurfaceFormat);
    // Two flips cancel out: when source and destination are both mirrored on an axis the pixels
    // are taken straight, and a mirror is needed where just one of them is.
    const bool mirrorX = from.flipX != to.flipX;
    const bool mirrorY = from.flipY != to.flipY;
    if (mirrorX || mirrorY)
        pixels = pixels.mirrored(mirrorX, mirrorY);
    if (pixels.size() != to.rect.size()) {
        // Scaling must not blend in transparency nor treat premultiplied bytes as colours.
        const QImage::Format format = pixels.format();
        // The fast transformation repeats or skips whole pixels and makes no new colours, which
        // the key comparison in TransparentBlt relies on. The smooth one averages neighbours and
        // is asked for by HALFTONE stretching and AlphaBlend.
        pixels = pixels.scaled(to.rect.size(), Qt::IgnoreAspectRatio,
                               smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
        // Smooth scaling may hand back another format; the loops that follow, and the callers'
        // alpha test, expect the one chosen above.
        if (pixels.format() != format)
            pixels = pixels.convertToFormat(format);
    }
    // The unconverted pixels serve AlphaBlend and the key comparison in TransparentBlt, which need
    // the source's own values.
    if (!convertColors)
        return pixels;
    const bool srcMono = src.Mono();
    const bool dstMono = dst.Mono();
    if (srcMono && !dstMono) {
        // Monochrome to colour: black takes the text colour, white the background colour.
        const QRgb fore = ToQRgb(dst.s.textColor);
        const QRgb back = ToQRgb(dst.s.bkColor);
        // Any colour other than 0 counts as white. Pixels cut from outside the source are zeros,
        // so they take the text colour.
        for (int y = 0; y < pixels.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
            for (int x = 0; x < pixels.width(); ++x)
                line[x] = (line[x] & 0xFFFFFFu) ? back : fore;
        }
    } else if (!srcMono && dstMono) {
        // Colour to monochrome: the source's background colour becomes white, the rest black.
        const QRgb key = ToQRgb(src.s.bkColor) & 0xFFFFFFu;
        // The comparison leaves out alpha and runs after scaling, so with smooth scaling a blended
        // edge pixel no longer equals the background colour and turns black.
        for (int y = 0; y < pixels.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
            for (int x = 0; x < pixels.width(); ++x)
                line[x] = (line[x] & 0xFFFFFFu) == key ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    return pixels;
}

// The common path of PatBlt, BitBlt and StretchBlt. It places both rectangles on their surfaces,
// brings the source to the destination's size and colours, and then copies or combines. A missing
// DC or source is a failure; a rectangle with nothing to draw is a success.
BOOL DoBlit(HDC hdc, int x, int y, int w, int h, HDC source, int xs, int ys, int ws, int hs, DWORD rop)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    const uint8_t table = RopTable(rop);
    // The source DC is looked up only when the operation reads it, so PatBlt can pass null and
    // BitBlt accepts a null source for operations such as PATCOPY.
    const bool needsSource = RopUsesSource(table);
    std::shared_ptr<DeviceContext> src;
    if (needsSource) {
        src = LookupDC(source);
        if (!src || !src->HasImage())
            return FALSE;
    }
    if (!dc->HasImage()) {
        // Printers and other devices without pixels take plain copies.
        if (!needsSource)
            return TRUE;
        QPainter* painter = dc->Painter();
        if (!painter)
            return FALSE;
        const Placed to = Place(*dc, x, y, w, h);
        const Placed from = Place(*src, xs, ys, ws, hs);
        painter->drawImage(QRectF(to.rect), SourcePixels(*src, from, *dc, to, dc->s.stretchMode == HALFTONE));
        return TRUE;
    }
    const Placed to = Place(*dc, x, y, w, h);
    // Leaves before the source is cut out and scaled, which is the costly part, when nothing would
    // be visible.
    if (to.rect.isEmpty() || to.rect.intersected(dc->ClipBounds()).isEmpty())
        return TRUE;
    QImage sourcePixels;
    if (needsSource) {
        const Placed from = Place(*src, xs, ys, ws, hs);
        if (from.rect.isEmpty())
            return TRUE;
        sourcePixels = SourcePixels(*src, from, *dc, to, dc->s.stretchMode == HALFTONE);
    }
    // The most direct case has its own loop: no truth table is evaluated per pixel, and alpha is
    // carried over where the target has it.
    if (table == RopTable(SRCCOPY)) {
        Copy(*dc, to.rect, sourcePixels);
        return TRUE;
    }
    QImage pattern;
    if (RopUsesPattern(table)) {
        // PATCOPY with a null brush leaves the destination as it is. Other pattern operations
        // still run, since their result can depend on more than the brush.
        if (dc->BrushIsNull() && table == RopTable(PATCOPY))
            return TRUE;
        pattern = PatternImage(*dc, dc->s.brush.get(), to.rect);
    }
    Combine(*dc, to.rect, table, needsSource ? &sourcePixels : nullptr, RopUsesPattern(table) ? &pattern : nullptr);
    return TRUE;
}

}  // namespace

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    // There is no source DC here, so an operation that needs one, such as SRCCOPY, is refused
    // before DoBlit looks for it.
    if (RopUsesSource(RopTable(rop)))
        return FALSE;
    return DoBlit(hdc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}

BOOL BitBlt(HDC hdc, int x, int y, int width, int height, HDC source, int xs, int ys, DWORD rop)
{
    // The source rectangle covers as many device pixels as the destination.
    int ws = width, hs = height;
    auto dst = LookupDC(hdc);
    auto src = LookupDC(source);
    // If either lookup fails the sizes stay as given and DoBlit decides: it fails for an operation
    // that needs the missing DC and goes on for one that does not need a source.
    if (dst && src && (!dst->Identity() || !src->Identity())) {
        // Converts the width from destination units to source units through device pixels. With a
        // destination scale of 2 and a source scale of 1, a width of 10 covers 20 pixels and ws
        // becomes 20, so the pixels are transferred without stretching. The sign is dropped
        // because Place derives mirroring from the mapping itself.
        ws = static_cast<int>(std::lround(width * std::fabs(dst->ScaleX() / src->ScaleX())));
        hs = static_cast<int>(std::lround(height * std::fabs(dst->ScaleY() / src->ScaleY())));
    }
    return DoBlit(hdc, x, y, width, height, source, xs, ys, ws, hs, rop);
}

BOOL StretchBlt(HDC hdc, int x, int y, int width, int height, HDC source, int xs, int ys, int ws, int hs, DWORD rop)
{
    // Both extents are passed on with their signs: a negative width on one side only mirrors the
    // picture, on both sides it does not.
    return DoBlit(hdc, x, y, width, height, source, xs, ys, ws, hs, rop);
}

BOOL MaskBlt(HDC hdc, int x, int y, int width, int height, HDC source, int xs, int ys, HBITMAP mask, int xm, int ym,
             DWORD rop)
{
    // Without a mask this is a plain BitBlt, which looks only at the foreground operation in bits
    // 16 to 23.
    if (!mask)
        return BitBlt(hdc, x, y, width, height, source, xs, ys, rop);
    auto dc = LookupDC(hdc);
    auto maskBitmap = LookupBitmap(mask);
    if (!dc || !maskBitmap || !dc->HasImage())
        return FALSE;
    // Bits 16..23 are the operation where the mask is 1 (foreground), bits
    // 24..31 where it is 0 (background).
    const uint8_t fore = RopTable(rop);
    // For example 0xF0CC0020 has foreground 0xCC, a source copy, and background 0xF0, a pattern
    // copy.
    const uint8_t back = static_cast<uint8_t>((rop >> 24) & 0xFF);
    // One of the two operations is enough to require a source, since the mask decides between them
    // pixel by pixel.
    const bool needsSource = RopUsesSource(fore) || RopUsesSource(back);
    auto src = needsSource ? LookupDC(source) : nullptr;
    if (needsSource && (!src || !src->HasImage()))
        return FALSE;
    const Placed to = Place(*dc, x, y, width, height);
    if (to.rect.isEmpty())
        return TRUE;
    QImage sourcePixels;
    if (needsSource)
        sourcePixels = SourcePixels(*src, Place(*src, xs, ys, width, height), *dc, to, false);
    // Built even if neither operation uses it, because the loop below reads a pattern pixel each
    // time.
    const QImage pattern = PatternImage(*dc, dc->s.brush.get(), to.rect);
    const QImage& m = maskBitmap->image();
    QImage& target = *dc->Image();
    const bool opaque = !target.hasAlphaChannel();
    ForEachClipRect(*dc, to.rect, [&](const QRect& r) {
        for (int py = r.top(); py <= r.bottom(); ++py) {
            auto* d = reinterpret_cast<QRgb*>(target.scanLine(py));
            const int row = py - to.rect.top();
            // The mask offset counts surface pixels from the upper-left corner of the placed
            // rectangle; the mask is not scaled with the DC's mapping.
            const int my = ym + row;
            for (int px = r.left(); px <= r.right(); ++px) {
                const int col = px - to.rect.left();
                const int mx = xm + col;
                // Positions outside the mask bitmap count as 0 and so take the background
                // operation. The bounds are tested before pixel() is called, which must not be
                // given coordinates outside the image.
                const bool set = mx >= 0 && my >= 0 && mx < m.width() && my < m.height() && (m.pixel(mx, my) & 0xFFFFFFu);
                const QRgb s = needsSource ? sourcePixels.pixel(col, row) : 0u;
                const QRgb p = pattern.pixel(col, row);
                d[px] = Store(ApplyRop3(set ? fore : back, p, s, d[px]), d[px], opaque);
            }
        }
    });
    dc->Touched();
    return TRUE;
}

BOOL TransparentBlt(HDC hdc, int x, int y, int width, int height, HDC source, int xs, int ys, int ws, int hs,
                    UINT transparent)
{
    auto dc = LookupDC(hdc);
    auto src = LookupDC(source);
    // Negative sizes are refused here and in AlphaBlend, while StretchBlt mirrors for them.
    if (!dc || !src || !src->HasImage() || width < 0 || height < 0 || ws < 0 || hs < 0)
        return FALSE;
    if (!dc->HasImage())
        return DoBlit(hdc, x, y, width, height, source, xs, ys, ws, hs, SRCCOPY);
    const Placed to = Place(*dc, x, y, width, height);
    const Placed from = Place(*src, xs, ys, ws, hs);
    if (to.rect.isEmpty() || from.rect.isEmpty())
        return TRUE;
    // The key is compared with the source's own colours; the stretch keeps
    // colours whole (no blending with the key).
    const QImage raw = SourcePixels(*src, from, *dc, to, false, false);
    // Cut and scaled exactly like raw, so equal positions in both come from the same source pixel.
    // They differ only where one DC is monochrome and the other is not: the key is then tested on
    // raw while the converted colour is written.
    const QImage colored = SourcePixels(*src, from, *dc, to, false, true);
    const QRgb key = ToQRgb(PlainColor(transparent)) & 0xFFFFFFu;
    QImage& target = *dc->Image();
    const bool opaque = !target.hasAlphaChannel();
    ForEachClipRect(*dc, to.rect, [&](const QRect& r) {
        for (int py = r.top(); py <= r.bottom(); ++py) {
            auto* d = reinterpret_cast<QRgb*>(target.scanLine(py));
            const auto* k = reinterpret_cast<const QRgb*>(raw.constScanLine(py - to.rect.top())) - to.rect.left();
            const auto* s = reinterpret_cast<const QRgb*>(colored.constScanLine(py - to.rect.top())) - to.rect.left();
            for (int px = r.left(); px <= r.right(); ++px) {
                // Alpha takes no part in the match. A matching pixel is skipped, which leaves the
                // destination showing through.
                if ((k[px] & 0xFFFFFFu) != key)
                    d[px] = Store(s[px], d[px], opaque);
            }
        }
    });
    dc->Touched();
    return TRUE;
}

BOOL GdiTransparentBlt(HDC hdc, int x, int y, int width, int height, HDC source, int xs, int ys, int ws, int hs,
                       UINT transparent)
{
    return TransparentBlt(hdc, x, y, width, height, source, xs, ys, ws, hs, transparent);
}

BOOL AlphaBlend(HDC hdc, int x, int y, int width, int height, HDC source, int xs, int ys, int ws, int hs,
                BLENDFUNCTION blend)
{
    auto dc = LookupDC(hdc);
    auto src = LookupDC(source);
    if (!dc || !src || !src->HasImage() || width < 0 || height < 0 || ws < 0 || hs < 0 || blend.BlendOp != AC_SRC_OVER)
        return FALSE;
    const Placed to = Place(*dc, x, y, width, height);
    const Placed from = Place(*src, xs, ys, ws, hs);
    if (to.rect.isEmpty() || from.rect.isEmpty())
        return TRUE;
    // Scaled smoothly, and without the monochrome conversion, which would write over the alpha the
    // blend needs.
    const QImage pixels = SourcePixels(*src, from, *dc, to, true, false);
    if (!dc->HasImage()) {
        if (QPainter* painter = dc->Painter()) {
            painter->setOpacity(blend.SourceConstantAlpha / 255.0);
            painter->drawImage(to.rect.topLeft(), pixels);
            // Full opacity is put back so that the constant alpha does not carry over to later
            // drawing with this painter.
            painter->setOpacity(1.0);
        }
        return TRUE;
    }
    const unsigned constant = blend.SourceConstantAlpha;
    const bool perPixel = blend.AlphaFormat & AC_SRC_ALPHA;
    QImage& target = *dc->Image();
    const bool opaque = !target.hasAlphaChannel();
    ForEachClipRect(*dc, to.rect, [&](const QRect& r) {
        for (int py = r.top(); py <= r.bottom(); ++py) {
            auto* d = reinterpret_cast<QRgb*>(target.scanLine(py));
            const auto* s = reinterpret_cast<const QRgb*>(pixels.constScanLine(py - to.rect.top())) - to.rect.left();
            for (int px = r.left(); px <= r.right(); ++px) {
                // Source colours are premultiplied by their alpha, as the blend expects.
                const unsigned sa = perPixel && pixels.hasAlphaChannel() ? qAlpha(s[px]) : 255u;
                // The pixel's alpha scaled by the constant one: 128 and 128 give 128 * 128 / 255 =
                // 64. Without AC_SRC_ALPHA, sa is 255 and the constant alone decides.
                const unsigned a = sa * constant / 255;
                // The source channel is already multiplied by its own alpha, so only the constant
                // is applied to it. With constant 128 and a = 64, a source of 100 over a
                // destination of 200 gives 50 + 149 = 199. The minimum catches source channels
                // larger than their alpha, whose sum could pass 255.
                auto mix = [&](unsigned sc, unsigned dcol) {
                    return static_cast<int>(std::min(255u, sc * constant / 255 + dcol * (255 - a) / 255));
                };
                const QRgb v = qRgb(mix(qRed(s[px]), qRed(d[px])), mix(qGreen(s[px]), qGreen(d[px])),
                                    mix(qBlue(s[px]), qBlue(d[px])));
                d[px] = Store(v, d[px], opaque);
            }
        }
    });
    dc->Touched();
    return TRUE;
}

BOOL GdiAlphaBlend(HDC hdc, int x, int y, int width, int height, HDC source, int xs, int ys, int ws, int hs,
                   BLENDFUNCTION blend)
{
    return AlphaBlend(hdc, x, y, width, height, source, xs, ys, ws, hs, blend);
}

// ---------------------------------------------------------------------------
// Gradients

namespace {

// Vertex colours have 16 bits per channel and the surface 8, so the high byte is kept: 0xFF00
// becomes 255 and 0x8000 becomes 128.
int Channel16(COLOR16 c) { return c >> 8; }

int Lerp(int a, int b, int64_t num, int64_t den)
{
    if (den <= 0)
        return a;
    // Multiplies before dividing, in 64 bits, to keep precision without overflow. The division
    // drops the fraction: from 0 to 255, one step of four gives 255 * 1 / 4 = 63.
    return static_cast<int>(a + (static_cast<int64_t>(b - a) * num) / den);
}

void GradientRect(DeviceContext& dc, const TRIVERTEX& v1, const TRIVERTEX& v2, bool vertical)
{
    const QPoint a = dc.ToSurface(v1.x, v1.y);
    const QPoint b = dc.ToSurface(v2.x, v2.y);
    const QRect rect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                     QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
    if (rect.isEmpty())
        return;
    // Colours run from the upper-left vertex to the lower-right one.
    const TRIVERTEX& from = vertical ? (a.y() <= b.y() ? v1 : v2) : (a.x() <= b.x() ? v1 : v2);
    // Found by address, since `from` is a reference to one of the two parameters. The vertices are
    // ordered along the gradient's axis only, so a mapping that mirrors that axis also turns the
    // colours around.
    const TRIVERTEX& to = &from == &v1 ? v2 : v1;
    // The end colour belongs to the excluded edge, so the last pixel stops short of it: with a
    // span of 4, a run from 0 to 255 ends at 255 * 3 / 4 = 191.
    const int span = (vertical ? rect.height() : rect.width());
    QImage& target = *dc.Image();
    const bool opaque = !target.hasAlphaChannel();
    // The offset is measured from the edge of the whole rectangle, not of the clip, so a partial
    // repaint gives the same colours as a full one.
    auto colorAt = [&](int offset) {
        return dc.Color(RGB(Lerp(Channel16(from.Red), Channel16(to.Red), offset, span),
                            Lerp(Channel16(from.Green), Channel16(to.Green), offset, span),
                            Lerp(Channel16(from.Blue), Channel16(to.Blue), offset, span)))
            .rgb();
    };
    ForEachClipRect(dc, rect, [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(target.scanLine(y));
            // In a vertical gradient the row has one colour, computed once; in a horizontal one it
            // changes with x and is computed per pixel.
            const QRgb rowColor = vertical ? colorAt(y - rect.top()) : 0;
            for (int x = r.left(); x <= r.right(); ++x)
                line[x] = Store(vertical ? rowColor : colorAt(x - rect.left()), line[x], opaque);
        }
    });
}

void GradientTriangle(DeviceContext& dc, const TRIVERTEX& v1, const TRIVERTEX& v2, const TRIVERTEX& v3)
{
    const QPointF p1 = dc.ToSurfaceF(v1.x, v1.y), p2 = dc.ToSurfaceF(v2.x, v2.y), p3 = dc.ToSurfaceF(v3.x, v3.y);
    // Twice the signed area of the triangle. Its sign depends on the vertex order and cancels out
    // in the weights below, so both orders work. A value near zero means the points lie on a line,
    // and the division would fail.
    const double area = (p2.x() - p1.x()) * (p3.y() - p1.y()) - (p3.x() - p1.x()) * (p2.y() - p1.y());
    if (std::fabs(area) < 1e-9)
        return;
    const QRect box = QPolygonF({p1, p2, p3}).boundingRect().toAlignedRect();
    QImage& target = *dc.Image();
    const bool opaque = !target.hasAlphaChannel();
    ForEachClipRect(dc, box, [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(target.scanLine(y));
            for (int x = r.left(); x <= r.right(); ++x) {
                // Pixels are tested at their centre, hence the half.
                const double px = x + 0.5, py = y + 0.5;
                // The weights say how close the pixel is to each vertex, and they add up to 1. For
                // (0,0), (4,0), (0,4) the area is 16, and pixel (1,0), tested at (1.5, 0.5), gets
                // w1 = 0.5, w2 = 0.375 and w3 = 0.125.
                const double w1 = ((p2.x() - px) * (p3.y() - py) - (p3.x() - px) * (p2.y() - py)) / area;
                const double w2 = ((p3.x() - px) * (p1.y() - py) - (p1.x() - px) * (p3.y() - py)) / area;
                const double w3 = 1.0 - w1 - w2;
                // A negative weight puts the point outside the triangle. A weight of 0 lies on an
                // edge and is drawn, so two triangles sharing an edge leave no gap; the later one
                // wins there.
                if (w1 < 0 || w2 < 0 || w3 < 0)
                    continue;
                auto mix = [&](COLOR16 c1, COLOR16 c2, COLOR16 c3) {
                    return static_cast<int>(std::lround(w1 * Channel16(c1) + w2 * Channel16(c2) + w3 * Channel16(c3)));
                };
                line[x] = Store(dc.Color(RGB(mix(v1.Red, v2.Red, v3.Red), mix(v1.Green, v2.Green, v3.Green),
                                             mix(v1.Blue, v2.Blue, v3.Blue)))
                                    .rgb(),
                                line[x], opaque);
            }
        }
    });
}

}  // namespace

BOOL GradientFill(HDC hdc, PTRIVERTEX vertices, ULONG vertexCount, PVOID mesh, ULONG meshCount, ULONG mode)
{
    auto dc = LookupDC(hdc);
    if (!dc || !vertices || !mesh)
        return FALSE;
    if (!dc->HasImage())
        return TRUE;
    if (mode == GRADIENT_FILL_RECT_H || mode == GRADIENT_FILL_RECT_V) {
        const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
        for (ULONG i = 0; i < meshCount; ++i) {
            // Mesh entries are indices into the vertex array and are checked against its size
            // before use, here and for triangles.
            if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount)
                return FALSE;
            GradientRect(*dc, vertices[rects[i].UpperLeft], vertices[rects[i].LowerRight],
                         mode == GRADIENT_FILL_RECT_V);
        }
    } else if (mode == GRADIENT_FILL_TRIANGLE) {
        const auto* triangles = static_cast<const GRADIENT_TRIANGLE*>(mesh);
        for (ULONG i = 0; i < meshCount; ++i) {
            const GRADIENT_TRIANGLE& t = triangles[i];
            if (t.Vertex1 >= vertexCount || t.Vertex2 >= vertexCount || t.Vertex3 >= vertexCount)
                return FALSE;
            GradientTriangle(*dc, vertices[t.Vertex1], vertices[t.Vertex2], vertices[t.Vertex3]);
        }
    } else {
        return FALSE;
    }
    // GradientRect and GradientTriangle do not report their changes themselves; this covers the
    // whole mesh at once.
    dc->Touched();
    return TRUE;
}

BOOL GdiGradientFill(HDC hdc, PTRIVERTEX vertices, ULONG vertexCount, PVOID mesh, ULONG meshCount, ULONG mode)
{
    return GradientFill(hdc, vertices, vertexCount, mesh, meshCount, mode);
}

// ---------------------------------------------------------------------------
// Flood fills

BOOL ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type)
{
    auto dc = LookupDC(hdc);
    if (!dc || !dc->HasImage())
        return FALSE;
    QImage& image = *dc->Image();
    const QPoint seed = dc->ToSurface(x, y);
    const auto& clip = dc->SurfaceClip();
    // Guards the raw row access in `pixel`, so it has to be asked first. It also stops the fill at
    // the clip region when there is one.
    auto inside = [&](int px, int py) {
        return px >= 0 && py >= 0 && px < image.width() && py < image.height() && (!clip || clip->contains(QPoint(px, py)));
    };
    if (!inside(seed.x(), seed.y()))
        return FALSE;
    // On a monochrome surface the colour is first reduced to one such a surface can hold;
    // otherwise no pixel might ever match it.
    const QRgb target = ToQRgb(dc->Mono() ? MonoColor(PlainColor(color)) : PlainColor(color)) & 0xFFFFFFu;
    auto pixel = [&](int px, int py) { return reinterpret_cast<const QRgb*>(image.constScanLine(py))[px] & 0xFFFFFFu; };
    auto fillable = [&](int px, int py) {
        if (!inside(px, py))
            return false;
        const QRgb c = pixel(px, py);
        // FLOODFILLSURFACE spreads over pixels of the given colour; any other type spreads until
        // it meets that colour as a border.
        return type == FLOODFILLSURFACE ? c == target : c != target;
    };
    if (!fillable(seed.x(), seed.y()))
        return FALSE;
    // Scan-line fill into a mask, then paint the mask with the brush.
    const int w = image.width();
    // The fill is recorded apart from the image, so `fillable` keeps reading the original colours;
    // painting at once would change what later comparisons see. Indices are computed in size_t
    // because width times height may exceed an int.
    std::vector<uint8_t> mask(static_cast<size_t>(w) * image.height(), 0);
    // An explicit stack of start points, so a large area does not turn into deep recursion.
    std::vector<QPoint> stack{seed};
    QRect touched(seed, seed);
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        int left = p.x();
        const int py = p.y();
        // The same run can be pushed several times. Once one of its points has been handled, the
        // others end here.
        if (mask[static_cast<size_t>(py) * w + left] || !fillable(left, py))
            continue;
        // Widens the start point to the full run on its row, to the left here and to the right
        // below. With fillable pixels 3..6 and a start at 5, the run becomes 3 to 6.
        while (left > 0 && !mask[static_cast<size_t>(py) * w + left - 1] && fillable(left - 1, py))
            --left;
        int right = p.x();
        while (right + 1 < w && !mask[static_cast<size_t>(py) * w + right + 1] && fillable(right + 1, py))
            ++right;
        for (int px = left; px <= right; ++px)
            mask[static_cast<size_t>(py) * w + px] = 1;
        // The bounding box of all runs; it limits both the brush pattern and the final pass.
        touched = touched.united(QRect(left, py, right - left + 1, 1));
        for (int ny : {py - 1, py + 1}) {
            if (ny < 0 || ny >= image.height())
                continue;
            // Pushes every open pixel above and below the run, because obstacles may split the
            // neighbouring row into several runs.
            for (int px = left; px <= right; ++px) {
                if (!mask[static_cast<size_t>(ny) * w + px] && fillable(px, ny))
                    stack.emplace_back(px, ny);
            }
        }
    }
    // The pattern has the size of the touched box, so its rows and columns are read relative to
    // that box.
    const QImage pattern = PatternImage(*dc, dc->s.brush.get(), touched);
    const bool opaque = !image.hasAlphaChannel();
    for (int py = touched.top(); py <= touched.bottom(); ++py) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(py));
        const auto* p = reinterpret_cast<const QRgb*>(pattern.constScanLine(py - touched.top()));
        for (int px = touched.left(); px <= touched.right(); ++px) {
            const QRgb value = p[px - touched.left()];
            // The box also contains pixels that were not reached, which the mask leaves out.
            // Transparent parts of a hatch keep what was there.
            if (mask[static_cast<size_t>(py) * w + px] && qAlpha(value) != 0)
                line[px] = Store(value, line[px], opaque);
        }
    }
    dc->Touched();
    return TRUE;
}

// Fills outwards until pixels of the given colour are met; a start point that has this colour
// itself returns FALSE.
BOOL FloodFill(HDC hdc, int x, int y, COLORREF color) { return ExtFloodFill(hdc, x, y, color, FLOODFILLBORDER); }
