// The window system's decorations: 3-D edges, focus rectangles, frame
// controls, drawing in states (DrawState), and icons.

#include <QPainterPath>

#include <algorithm>
#include <cstring>

#include "platform/base/Geometry.h"
#include "platform/gdi/detail/DeviceContext.h"

using namespace tidemark::gdi::detail;

namespace {

// Paints Win32-style edges, focus rectangles, frame controls, icons and state-dependent content
// onto a device context's Qt surface. Drawing calls resolve the HDC, map logical coordinates to
// surface pixels and paint; apart from the text path of DrawStateA, which goes through DrawTextA,
// they call Touched once pixels have changed. Edges and button faces are built from nested Border
// calls, each shrinking the rectangle it is given, so the order of those calls decides what lies
// inside what. Icons are held as premultiplied ARGB images made by NewIcon, which the icon calls
// and DrawStateA then read. Non-text content in DrawStateA becomes an image first and is then
// drawn as it is or recoloured through Silhouette.
QColor SysColor(DeviceContext& dc, int index) { return dc.Color(GetSysColor(index)); }

// Does nothing for an empty rectangle or a DC without a painter, so callers can pass on whatever
// is left after shrinking. It doesn't call Touched; the public function does that once at the end.
void FillSurface(DeviceContext& dc, const QRect& r, const QColor& color)
{
    if (r.isEmpty())
        return;
    if (QPainter* p = dc.Painter())
        p->fillRect(r, color);
}

// One 1-pixel border around r: top and left in `light`, bottom and right in
// `dark`; the light lines stop a pixel short so the dark ones take the corners.
void Border(DeviceContext& dc, QRect& r, UINT sides, const QColor& light, const QColor& dark)
{
    // An empty rectangle is left as it is, so nested calls on a tiny box stop shrinking it once
    // nothing remains.
    if (r.isEmpty())
        return;
    if (sides & BF_BOTTOM)
        FillSurface(dc, QRect(r.left(), r.bottom(), r.width(), 1), dark);
    if (sides & BF_RIGHT)
        FillSurface(dc, QRect(r.right(), r.top(), 1, r.height()), dark);
    // The line is shortened only when the neighbouring dark side is drawn as well; without
    // BF_RIGHT the top line runs the full width.
    if (sides & BF_TOP)
        FillSurface(dc, QRect(r.left(), r.top(), r.width() - ((sides & BF_RIGHT) ? 1 : 0), 1), light);
    if (sides & BF_LEFT)
        FillSurface(dc, QRect(r.left(), r.top(), 1, r.height() - ((sides & BF_BOTTOM) ? 1 : 0)), light);
    // r is both input and output: it loses one pixel on each drawn side, ready for the next border
    // or the fill. A 10x10 box at (0,0) with BF_RECT becomes 8x8 at (1,1).
    r.adjust((sides & BF_LEFT) ? 1 : 0, (sides & BF_TOP) ? 1 : 0, (sides & BF_RIGHT) ? -1 : 0,
             (sides & BF_BOTTOM) ? -1 : 0);
}

QRect ToRect(DeviceContext& dc, const RECT& r) { return dc.ToSurfaceRect(r.left, r.top, r.right, r.bottom); }

// Converts back to the caller's logical units, taking off the DC origin before FromDevice. QRect's
// right() and bottom() are inclusive while RECT's are exclusive, hence the + 1: left 3 and width 8
// give right() 10 and an exclusive edge of 11.
void FromSurfaceRect(DeviceContext& dc, const QRect& r, RECT* out)
{
    const QPoint a = dc.FromDevice(r.left() - dc.origin.x(), r.top() - dc.origin.y());
    const QPoint b = dc.FromDevice(r.right() + 1 - dc.origin.x(), r.bottom() + 1 - dc.origin.y());
    *out = {a.x(), a.y(), b.x(), b.y()};
}

}  // namespace

// Draws the outer border, then the inner one, on the same shrinking r; what remains is the
// interior that BF_MIDDLE fills and BF_ADJUST reports. Swapping these steps would misplace the
// inner border or paint over it.
BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags)
{
    auto dc = LookupDC(hdc);
    if (!dc || !rect)
        return FALSE;
    QRect r = ToRect(*dc, *rect);
    const UINT sides = flags & BF_RECT;
    const bool mono = flags & BF_MONO;
    const bool flat = flags & BF_FLAT;
    const bool soft = flags & BF_SOFT;
    if (flags & BF_DIAGONAL) {
        // A diagonal edge: a light and a dark line across the box.
        if (QPainter* p = dc->Painter()) {
            // Each BF_DIAGONAL_END value combines BF_DIAGONAL with two side bits, so the whole
            // value has to match. Top with right, or bottom with left, gives a line rising to the
            // right; other combinations run from top left to bottom right.
            const bool rising = (flags & BF_DIAGONAL_ENDTOPRIGHT) == BF_DIAGONAL_ENDTOPRIGHT ||
                                (flags & BF_DIAGONAL_ENDBOTTOMLEFT) == BF_DIAGONAL_ENDBOTTOMLEFT;
            const QPoint a = rising ? r.bottomLeft() : r.topLeft();
            const QPoint b = rising ? r.topRight() : r.bottomRight();
            // One line is drawn, in the dark shadow colour for a raised outer edge and in the
            // highlight colour otherwise. The branch then returns, so rect keeps its values.
            p->setPen(dc->PenOfColor(GetSysColor((edge & BDR_RAISEDOUTER) ? COLOR_3DDKSHADOW : COLOR_3DHILIGHT), 1));
            p->drawLine(a, b);
            dc->Touched();
        }
        return TRUE;
    }
    if (edge & BDR_OUTER) {
        QColor light, dark;
        // BF_MONO wins over BF_FLAT, and both override the raised or sunken choice by using one
        // colour for all sides.
        if (mono) {
            light = dark = SysColor(*dc, COLOR_WINDOWFRAME);
        } else if (flat) {
            light = dark = SysColor(*dc, COLOR_3DSHADOW);
        } else if (edge & BDR_RAISEDOUTER) {
            light = SysColor(*dc, soft ? COLOR_3DHILIGHT : COLOR_3DLIGHT);
            dark = SysColor(*dc, COLOR_3DDKSHADOW);
        } else {
            // Here `light` only means the top and left colour that Border expects. A sunken edge
            // puts the darker colour there and the highlight at bottom and right, which makes the
            // box look pressed in.
            light = SysColor(*dc, soft ? COLOR_3DDKSHADOW : COLOR_3DSHADOW);
            dark = SysColor(*dc, COLOR_3DHILIGHT);
        }
        Border(*dc, r, sides, light, dark);
    }
    // r already excludes the outer border if one was drawn, so this one lands a pixel further in;
    // with BDR_INNER alone it sits on the rectangle's own edge.
    if (edge & BDR_INNER) {
        QColor light, dark;
        if (mono) {
            light = dark = SysColor(*dc, COLOR_WINDOW);
        } else if (flat) {
            light = dark = SysColor(*dc, COLOR_3DFACE);
        } else if (edge & BDR_RAISEDINNER) {
            light = SysColor(*dc, soft ? COLOR_3DLIGHT : COLOR_3DHILIGHT);
            dark = SysColor(*dc, COLOR_3DSHADOW);
        } else {
            light = SysColor(*dc, soft ? COLOR_3DSHADOW : COLOR_3DDKSHADOW);
            dark = SysColor(*dc, COLOR_3DLIGHT);
        }
        Border(*dc, r, sides, light, dark);
    }
    if (flags & BF_MIDDLE)
        FillSurface(*dc, r, SysColor(*dc, mono ? COLOR_WINDOW : COLOR_3DFACE));
    // Only the drawn sides move: with both borders and BF_RECT the surface rectangle shrinks by
    // two pixels on every side, and with BF_TOP alone only the top moves.
    if (flags & BF_ADJUST)
        FromSurfaceRect(*dc, r, rect);
    dc->Touched();
    return TRUE;
}

// Inverts pixels instead of painting a colour, so a second call with the same rectangle, origin
// and clip restores the original colours. Callers use this to remove the focus mark.
BOOL DrawFocusRect(HDC hdc, const RECT* rect)
{
    auto dc = LookupDC(hdc);
    if (!dc || !rect || !dc->HasImage())
        return FALSE;
    const QRect r = ToRect(*dc, *rect);
    if (r.isEmpty())
        return TRUE;
    // Every other pixel of the frame is inverted, in device-aligned dots.
    QImage& image = *dc->Image();
    const bool opaque = !image.hasAlphaChannel();
    QRegion frame(r);
    // Taking the inside out of a region leaves each frame pixel in exactly one part. Four separate
    // side lines would invert the corners twice and so cancel them. For a box two pixels wide or
    // high the inside is empty and the whole box counts as frame.
    frame -= QRegion(r.adjusted(1, 1, -1, -1));
    for (const QRect& part : frame) {
        // The pixels are written straight into the image, past the painter and its clipping, so
        // the clip has to be applied here.
        ForEachClipRect(*dc, part, [&](const QRect& c) {
            for (int y = c.top(); y <= c.bottom(); ++y) {
                // Treating a scan line as QRgb requires an image with 32 bits per pixel.
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = c.left(); x <= c.right(); ++x) {
                    // The dot pattern is tied to the DC origin and not to the rectangle, so it
                    // keeps its phase wherever the frame starts. Device pixel (4,3) sums to 7 and
                    // is skipped, while (5,3) sums to 8 and is inverted.
                    if (((x - dc->origin.x()) + (y - dc->origin.y())) & 1)
                        continue;
                    // The XOR flips the colour bits and leaves alpha alone. For images without an
                    // alpha channel the top byte is then forced to 0xFF.
                    const QRgb v = line[x] ^ 0x00FFFFFFu;
                    line[x] = opaque ? (v | 0xFF000000u) : v;
                }
            }
        });
    }
    dc->Touched();
    return TRUE;
}

// ---------------------------------------------------------------------------
// Frame controls

namespace {

// Draws one symbol centred in r, scaled by s, a third of the shorter side but at least 2. The
// painter belongs to the DC, so its pen, brush, font and hints are saved first and restored at the
// end. An unknown glyph draws nothing.
void Glyph(QPainter& p, const QRectF& r, UINT type, UINT glyph, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const QPointF c = r.center();
    const double s = std::max(2.0, std::min(r.width(), r.height()) / 3.0);
    auto triangle = [&](QPointF a, QPointF b, QPointF d) { p.drawPolygon(QPolygonF({a, b, d})); };
    auto check = [&] {
        // Switches from filled shapes to a stroked line. In a 9x9 box s is 3, so the pen is 1.2
        // wide and the tick runs from 3 left of the centre, through a low point 1 left of it, to 3
        // right of it.
        QPen pen(color, std::max(1.0, s / 2.5));
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(c.x() - s, c.y()), QPointF(c.x() - s / 3, c.y() + s * 0.66),
                                  QPointF(c.x() + s, c.y() - s * 0.66)}));
    };
    if (type == DFC_MENU) {
        switch (glyph) {
        case DFCS_MENUARROW: triangle({c.x() - s / 2, c.y() - s}, {c.x() - s / 2, c.y() + s}, {c.x() + s / 2, c.y()}); break;
        // Its tip is on the left: in Win32 this glyph is the submenu arrow for right-to-left
        // menus, the mirror image of DFCS_MENUARROW.
        case DFCS_MENUARROWRIGHT: triangle({c.x() + s / 2, c.y() - s}, {c.x() + s / 2, c.y() + s}, {c.x() - s / 2, c.y()}); break;
        case DFCS_MENUCHECK: check(); break;
        case DFCS_MENUBULLET: p.drawEllipse(c, s / 2, s / 2); break;
        default: break;
        }
    } else if (type == DFC_SCROLL) {
        switch (glyph) {
        case DFCS_SCROLLUP: triangle({c.x() - s, c.y() + s / 2}, {c.x() + s, c.y() + s / 2}, {c.x(), c.y() - s / 2}); break;
        case DFCS_SCROLLDOWN:
        case DFCS_SCROLLCOMBOBOX: triangle({c.x() - s, c.y() - s / 2}, {c.x() + s, c.y() - s / 2}, {c.x(), c.y() + s / 2}); break;
        case DFCS_SCROLLLEFT: triangle({c.x() + s / 2, c.y() - s}, {c.x() + s / 2, c.y() + s}, {c.x() - s / 2, c.y()}); break;
        case DFCS_SCROLLRIGHT: triangle({c.x() - s / 2, c.y() - s}, {c.x() - s / 2, c.y() + s}, {c.x() + s / 2, c.y()}); break;
        case DFCS_SCROLLSIZEGRIP:
        case DFCS_SCROLLSIZEGRIPRIGHT: {
            p.setPen(QPen(color, 1));
            // Three parallel diagonals cut the bottom right corner, each joining the bottom edge
            // to the right edge. With a width of 16 they start 4, 8 and 12 pixels from the corner.
            for (int i = 1; i <= 3; ++i) {
                const double k = i * r.width() / 4.0;
                p.drawLine(QPointF(r.right() - k, r.bottom()), QPointF(r.right(), r.bottom() - k));
            }
            break;
        }
        default: break;
        }
    } else if (type == DFC_CAPTION) {
        QPen pen(color, std::max(1.0, s / 3));
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        switch (glyph) {
        case DFCS_CAPTIONCLOSE:
            p.drawLine(QPointF(c.x() - s, c.y() - s), QPointF(c.x() + s, c.y() + s));
            p.drawLine(QPointF(c.x() - s, c.y() + s), QPointF(c.x() + s, c.y() - s));
            break;
        case DFCS_CAPTIONMIN: p.drawLine(QPointF(c.x() - s, c.y() + s), QPointF(c.x() + s, c.y() + s)); break;
        case DFCS_CAPTIONMAX: p.drawRect(QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s)); break;
        case DFCS_CAPTIONRESTORE:
            // Two overlapping outlines of side 1.5 * s, one at the lower left and one at the upper
            // right. Together they span 2 * s each way, the same extent as the maximize square.
            p.drawRect(QRectF(c.x() - s, c.y() - s / 2, 1.5 * s, 1.5 * s));
            p.drawRect(QRectF(c.x() - s / 2, c.y() - s, 1.5 * s, 1.5 * s));
            break;
        case DFCS_CAPTIONHELP: {
            QFont font;
            font.setPixelSize(std::max(7, static_cast<int>(r.height() + 2)));
            font.setBold(true);
            font.setStyleStrategy(QFont::NoAntialias);
            p.setFont(font);
            p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
            break;
        }
        default: break;
        }
    }
    p.restore();
}

}  // namespace

// Returns TRUE without drawing when the DC has no painter, and FALSE for an unknown type. rect is
// written only for a push button with DFCS_ADJUSTRECT.
BOOL DrawFrameControl(HDC hdc, LPRECT rect, UINT type, UINT state)
{
    auto dc = LookupDC(hdc);
    if (!dc || !rect)
        return FALSE;
    QPainter* p = dc->Painter();
    if (!p)
        return TRUE;
    QRect r = ToRect(*dc, *rect);
    // The low byte of state selects the glyph or button kind; the modifiers such as DFCS_INACTIVE,
    // DFCS_PUSHED and DFCS_FLAT are higher bits.
    const UINT glyph = state & 0xFF;
    const bool inactive = state & DFCS_INACTIVE;
    // A checked button is shown held down, so it shares the pushed look.
    const bool pushed = state & (DFCS_PUSHED | DFCS_CHECKED);
    const QColor text = SysColor(*dc, inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT);

    // A push-button face: flat frame or 3-D edge, face colour inside.
    auto buttonFace = [&](QRect& face) {
        // The face comes back without its borders, one pixel smaller per side when flat or pushed
        // and two when raised. A 16x16 button leaves 14x14 or 12x12 for its glyph.
        if (state & DFCS_FLAT) {
            Border(*dc, face, BF_RECT, SysColor(*dc, COLOR_3DSHADOW), SysColor(*dc, COLOR_3DSHADOW));
        } else if (pushed) {
            Border(*dc, face, BF_RECT, SysColor(*dc, COLOR_3DSHADOW), SysColor(*dc, COLOR_3DSHADOW));
        } else {
            Border(*dc, face, BF_RECT, SysColor(*dc, COLOR_3DLIGHT), SysColor(*dc, COLOR_3DDKSHADOW));
            Border(*dc, face, BF_RECT, SysColor(*dc, COLOR_3DHILIGHT), SysColor(*dc, COLOR_3DSHADOW));
        }
        FillSurface(*dc, face, SysColor(*dc, COLOR_3DFACE));
    };

    switch (type) {
    case DFC_MENU:
    case DFC_POPUPMENU:
        // Menu glyphs are masks: black on white.
        FillSurface(*dc, r, Qt::white);
        Glyph(*p, QRectF(r), DFC_MENU, glyph, Qt::black);
        break;
    case DFC_SCROLL: {
        QRect face = r;
        // The size grip is not a button: it gets the plain face colour and no border.
        if (glyph == DFCS_SCROLLSIZEGRIP || glyph == DFCS_SCROLLSIZEGRIPRIGHT) {
            FillSurface(*dc, r, SysColor(*dc, COLOR_3DFACE));
            Glyph(*p, QRectF(r), DFC_SCROLL, glyph, SysColor(*dc, COLOR_3DSHADOW));
            break;
        }
        buttonFace(face);
        // A pushed glyph moves one pixel right and down to follow the pressed face. On a 16x16
        // button at (0,0) its centre goes from (8,8) to (9,9).
        Glyph(*p, QRectF(face).translated(pushed ? 1 : 0, pushed ? 1 : 0), DFC_SCROLL, glyph, text);
        break;
    }
    case DFC_CAPTION: {
        QRect face = r;
        buttonFace(face);
        Glyph(*p, QRectF(face.adjusted(2, 2, -2, -2)).translated(pushed ? 1 : 0, pushed ? 1 : 0), DFC_CAPTION, glyph,
              text);
        break;
    }
    case DFC_BUTTON: {
        if (glyph & DFCS_BUTTONPUSH) {
            QRect face = r;
            buttonFace(face);
            // Hands the caller the area inside the borders, where a label can go.
            if (state & DFCS_ADJUSTRECT)
                FromSurfaceRect(*dc, face, rect);
            break;
        }
        // Check boxes and radio buttons: a 13-pixel sunken box at the left, centred vertically.
        const int size = std::min({13, r.width(), r.height()});
        // In a 20-pixel-high rectangle the box is 13 pixels and starts 3 pixels down; a rectangle
        // less than 13 pixels high or wide shrinks the box to fit.
        QRect box(r.left(), r.top() + (r.height() - size) / 2, size, size);
        // The || binds before the ?:, so either an inactive or a pushed control gets the grey
        // well. `pushed` is not used here because it also includes DFCS_CHECKED, which would grey
        // every ticked box.
        const QColor well = SysColor(*dc, inactive || (state & DFCS_PUSHED) ? COLOR_3DFACE : COLOR_WINDOW);
        if (glyph & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
            p->save();
            p->setPen(dc->PenOfColor(GetSysColor(COLOR_3DSHADOW), 1));
            p->setBrush(well);
            // A one-pixel outline covers one pixel more than its rectangle's size, so the 13-pixel
            // box is drawn as 12. The dot below is 4 wide from offset 4, which puts both centres
            // at offset 6.
            p->drawEllipse(QRectF(box).adjusted(0, 0, -1, -1));
            if (state & DFCS_CHECKED) {
                p->setPen(Qt::NoPen);
                p->setBrush(text);
                p->drawEllipse(QRectF(box).adjusted(4, 4, -5, -5));
            }
            p->restore();
        } else {
            // Each Border call shrinks box, so the second lies inside the first and a 13-pixel box
            // leaves a 9-pixel well for the fill and the tick.
            Border(*dc, box, BF_RECT, SysColor(*dc, COLOR_3DSHADOW), SysColor(*dc, COLOR_3DHILIGHT));
            Border(*dc, box, BF_RECT, SysColor(*dc, COLOR_3DDKSHADOW), SysColor(*dc, COLOR_3DLIGHT));
            FillSurface(*dc, box, well);
            if (state & DFCS_CHECKED)
                Glyph(*p, QRectF(box), DFC_MENU, DFCS_MENUCHECK, (glyph & DFCS_BUTTON3STATE) ? SysColor(*dc, COLOR_GRAYTEXT) : text);
        }
        break;
    }
    default: return FALSE;
    }
    dc->Touched();
    return TRUE;
}

// ---------------------------------------------------------------------------
// Icons

namespace tidemark::gdi::detail {

// Gives the image the one format that code reading icon->image relies on, and registers a new
// handle. A null image gives a null handle, which CreateIconIndirect passes on to its caller.
HICON NewIcon(QImage image, bool isIcon, POINT hotspot)
{
    if (image.isNull())
        return nullptr;
    auto icon = std::make_shared<IconObject>();
    icon->image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    icon->isIcon = isIcon;
    icon->hotspot = hotspot;
    return Register<HICON>(icon);
}

}  // namespace tidemark::gdi::detail

// Merges the mask and the optional colour bitmap into one ARGB image. The icon gets its own
// pixels, so the two bitmaps still belong to the caller.
HICON CreateIconIndirect(PICONINFO info)
{
    if (!info || !info->hbmMask)
        return nullptr;
    auto mask = LookupBitmap(info->hbmMask);
    if (!mask)
        return nullptr;
    mask->PullDib();
    const QImage& maskImage = mask->image();
    QImage image;
    if (info->hbmColor) {
        auto color = LookupBitmap(info->hbmColor);
        if (!color)
            return nullptr;
        color->PullDib();
        image = color->image().convertToFormat(QImage::Format_ARGB32);
        // A colour bitmap with alpha of its own keeps it; otherwise the mask decides.
        bool hasAlpha = false;
        if (color->image().hasAlphaChannel()) {
            // Only partial alpha, 1 to 254, counts as real. Ordinary GDI drawing often leaves the
            // alpha byte at 0, and taking that literally would make the whole icon invisible.
            for (int y = 0; y < image.height() && !hasAlpha; ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) != 0 && qAlpha(image.pixel(x, y)) != 255) {
                        hasAlpha = true;
                        break;
                    }
        }
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // A non-black mask pixel means transparent. Pixels beyond the mask's edges count
                // as opaque, and the bounds test keeps pixel() within the mask.
                const bool transparent =
                    x < maskImage.width() && y < maskImage.height() && (maskImage.pixel(x, y) & 0xFFFFFFu);
                if (!hasAlpha)
                    image.setPixel(x, y, transparent ? 0u : (image.pixel(x, y) | 0xFF000000u));
            }
        }
    } else {
        // Monochrome icon: the mask bitmap holds the AND mask over the XOR mask.
        const int h = maskImage.height() / 2;
        // A 32x64 mask gives a 32x32 icon. A mask one pixel high gives h = 0 and a null image, so
        // NewIcon returns no handle.
        image = QImage(maskImage.width(), h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < maskImage.width(); ++x) {
                const bool andBit = maskImage.pixel(x, y) & 0xFFFFFFu;
                const bool xorBit = maskImage.pixel(x, y + h) & 0xFFFFFFu;
                // A set AND bit gives a transparent pixel whatever the XOR bit says; with AND
                // clear, XOR picks white or black.
                image.setPixel(x, y, andBit ? 0u : (xorBit ? 0xFFFFFFFFu : 0xFF000000u));
            }
        }
    }
    return NewIcon(image, info->fIcon != FALSE, {static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)});
}

// Builds two new bitmaps on each call, and the caller has to delete both. Only fully transparent
// pixels become white in the mask, so partly transparent ones come back opaque.
BOOL GetIconInfo(HICON hicon, PICONINFO info)
{
    auto icon = LookupIcon(hicon);
    if (!icon || !info)
        return FALSE;
    // Undoes the premultiplication before alpha is forced to 255. Half-transparent red is stored
    // as 0x80800000 and becomes 0x80FF0000 here, so it comes out as full red and not dark red.
    const QImage argb = icon->image.convertToFormat(QImage::Format_ARGB32);
    QImage color(argb.size(), kSurfaceFormat);
    QImage mask(argb.size(), kSurfaceFormat);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            const bool transparent = qAlpha(p) == 0;
            // Transparent pixels are black in the colour bitmap, so that ANDing the mask and then
            // XORing the colour leaves the destination unchanged there.
            color.setPixel(x, y, transparent ? 0xFF000000u : (p | 0xFF000000u));
            mask.setPixel(x, y, transparent ? 0xFFFFFFFFu : 0xFF000000u);
        }
    }
    auto colorBitmap = NewBitmapFromImage(color);
    auto maskBitmap = NewBitmapFromImage(mask);
    // Marks the bitmap as monochrome, though its pixels are still stored in kSurfaceFormat.
    maskBitmap->bitsPixel = 1;
    info->fIcon = icon->isIcon;
    info->xHotspot = static_cast<DWORD>(icon->hotspot.x);
    info->yHotspot = static_cast<DWORD>(icon->hotspot.y);
    info->hbmColor = Register<HBITMAP>(colorBitmap);
    info->hbmMask = Register<HBITMAP>(maskBitmap);
    return TRUE;
}

BOOL DestroyIcon(HICON hicon)
{
    auto icon = LookupIcon(hicon);
    if (!icon)
        return FALSE;
    // Permanent icons report success but stay registered, so code that destroys every icon it uses
    // doesn't take them away from others.
    if (icon->permanent)
        return TRUE;
    return RetireObject(hicon) ? TRUE : FALSE;
}

// The copy has a handle of its own and has to be destroyed separately; an unknown handle gives
// null.
HICON CopyIcon(HICON hicon)
{
    auto icon = LookupIcon(hicon);
    return icon ? NewIcon(icon->image, icon->isIcon, icon->hotspot) : nullptr;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON hicon, int width, int height, UINT, HBRUSH background, UINT flags)
{
    auto dc = LookupDC(hdc);
    auto icon = LookupIcon(hicon);
    if (!dc || !icon)
        return FALSE;
    // Zero is resolved for each axis separately, so a caller can fix the width and still get the
    // default height.
    if (width == 0)
        width = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : icon->image.width();
    if (height == 0)
        height = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : icon->image.height();
    // With neither DI_MASK nor DI_IMAGE set, the icon is drawn normally.
    if ((flags & DI_NORMAL) == 0)
        flags |= DI_NORMAL;
    QImage image = icon->image;
    if (image.width() != width || image.height() != height)
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter* p = dc->Painter();
    if (!p)
        return TRUE;
    const QRect target(dc->ToSurface(x, y), QSize(width, height));
    // The background goes down first so that it shows through the icon's transparent parts;
    // without a brush the existing pixels show there.
    if (auto brush = ResolveBrush(background))
        p->fillRect(target, dc->BrushOf(brush.get()));
    if ((flags & DI_NORMAL) == DI_MASK) {
        // The mask alone: black where the icon is opaque, white elsewhere.
        QImage mask(image.size(), kSurfaceFormat);
        for (int iy = 0; iy < image.height(); ++iy)
            for (int ix = 0; ix < image.width(); ++ix)
                mask.setPixel(ix, iy, qAlpha(image.pixel(ix, iy)) ? 0xFF000000u : 0xFFFFFFFFu);
        p->drawImage(target.topLeft(), mask);
    } else if ((flags & DI_NORMAL) == DI_IMAGE) {
        // Source mode replaces the target pixels instead of blending with them. The painter is the
        // DC's own, so the mode has to go back to SourceOver or later drawing would stop blending.
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->drawImage(target.topLeft(), image.convertToFormat(kSurfaceFormat));
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        p->drawImage(target.topLeft(), image);
    }
    dc->Touched();
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

// ---------------------------------------------------------------------------
// DrawState

namespace {

// The content as an image with transparency, and whether it came from text.
QImage StateContent(DeviceContext& dc, HDC hdc, DRAWSTATEPROC output, LPARAM lData, WPARAM wData, int& cx, int& cy,
                    UINT type)
{
    // Text never gets here, as DrawStateA handles it first. cx and cy are filled in from the
    // content when they are zero or negative, and a null image tells DrawStateA to return FALSE.
    switch (type) {
    case DST_ICON: {
        auto icon = LookupIcon(reinterpret_cast<HICON>(lData));
        if (!icon)
            return {};
        if (cx <= 0)
            cx = icon->image.width();
        if (cy <= 0)
            cy = icon->image.height();
        return icon->image.size() == QSize(cx, cy) ? icon->image : icon->image.scaled(cx, cy);
    }
    case DST_BITMAP: {
        auto bitmap = LookupBitmap(reinterpret_cast<HBITMAP>(lData));
        if (!bitmap)
            return {};
        bitmap->PullDib();
        if (cx <= 0)
            cx = bitmap->image().width();
        if (cy <= 0)
            cy = bitmap->image().height();
        // Unlike icons, bitmaps are cropped and not scaled: a 32x32 bitmap with cx and cy of 16
        // gives its top left quarter.
        return bitmap->image().copy(0, 0, cx, cy).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    case DST_COMPLEX: {
        // A callback has no natural size to fall back on, so both dimensions have to be given.
        if (!output || cx <= 0 || cy <= 0)
            return {};
        // The callback draws into a memory DC over a transparent-keyed background.
        HDC memory = CreateCompatibleDC(hdc);
        // Made from hdc and not from the memory DC, which starts out with a monochrome bitmap and
        // would pass that format on.
        HBITMAP bitmap = CreateCompatibleBitmap(hdc, cx, cy);
        HGDIOBJ old = SelectObject(memory, bitmap);
        const COLORREF key = RGB(255, 0, 255);
        HBRUSH keyBrush = CreateSolidBrush(key);
        RECT all{0, 0, cx, cy};
        FillRect(memory, &all, keyBrush);
        DeleteObject(keyBrush);
        // The callback starts with the target DC's font and text colour. The transparent
        // background mode keeps its text from covering the key colour around the letters.
        SelectObject(memory, dc.s.fontHandle);
        SetTextColor(memory, dc.s.textColor);
        SetBkMode(memory, TRANSPARENT);
        output(memory, lData, wData, cx, cy);
        QImage image = LookupBitmap(bitmap)->image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Pixels still in the key colour become transparent, so the callback can't use that exact
        // magenta itself. ToQRgb is needed because COLORREF and QRgb order red and blue
        // differently, and the mask keeps alpha out of the comparison.
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] & 0xFFFFFFu) == (ToQRgb(key) & 0xFFFFFFu))
                    line[x] = 0;
        }
        // A bitmap can't be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        return image;
    }
    default: return {};
    }
}

// Pixels of the content that count as "ink" for silhouettes: opaque and, for
// pictures without transparency, not the light background.
QImage Silhouette(const QImage& content, const QColor& color, bool dropLight)
{
    QImage out(content.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(0);
    const QRgb ink = color.rgb() | 0xFF000000u;
    for (int y = 0; y < content.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(content.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < content.width(); ++x) {
            // Alpha is cut at 128, so 127 is dropped and 128 becomes solid ink; soft edges turn
            // hard.
            if (qAlpha(src[x]) < 128)
                continue;
            // Light grey (192,192,192) has a qGray of 192 and is dropped as background, while pure
            // red comes to 87 and stays.
            if (dropLight && qGray(src[x]) >= 192)
                continue;
            dst[x] = ink;
        }
    }
    return out;
}

}  // namespace

BOOL DrawStateA(HDC hdc, HBRUSH brush, DRAWSTATEPROC output, LPARAM lData, WPARAM wData, int x, int y, int cx, int cy,
                UINT flags)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    // The low four bits tell what lData holds, and the DSS_ bits above them how to draw it. If
    // several are set, DSS_DISABLED wins over DSS_MONO.
    const UINT type = flags & 0x000F;
    const UINT state = flags & 0x07F0;
    if (type == DST_TEXT || type == DST_PREFIXTEXT) {
        const char* text = reinterpret_cast<const char*>(lData);
        if (!text)
            return FALSE;
        // A wData of 0 means the text is null-terminated; otherwise it is the length in
        // characters.
        const int length = wData ? static_cast<int>(wData) : static_cast<int>(std::strlen(text));
        SIZE extent{};
        GetTextExtentPoint32A(hdc, text, length, &extent);
        RECT r{x, y, x + (cx > 0 ? cx : extent.cx), y + (cy > 0 ? cy : extent.cy)};
        UINT format = DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP;
        if (type == DST_TEXT)
            format |= DT_NOPREFIX;
        if (state & DSS_HIDEPREFIX)
            format |= DT_HIDEPREFIX;
        if (state & DSS_PREFIXONLY)
            format |= DT_PREFIXONLY;
        // The mode must be transparent, or the second pass of disabled text would erase the
        // highlight copy beneath it. Mode and colour are both put back before returning.
        const int oldMode = SetBkMode(hdc, TRANSPARENT);
        const COLORREF oldColor = GetTextColor(hdc);
        if (state & DSS_DISABLED) {
            // Only the highlight copy is drawn here, one pixel down and right. The shadow colour
            // is then set for the shared DrawTextA below, which draws on top.
            RECT shifted = r;
            OffsetRect(&shifted, 1, 1);
            SetTextColor(hdc, GetSysColor(COLOR_3DHILIGHT));
            DrawTextA(hdc, text, length, &shifted, format);
            SetTextColor(hdc, GetSysColor(COLOR_3DSHADOW));
        } else if (state & DSS_MONO) {
            // If the brush can't be resolved, the DC's current text colour stays in use.
            auto object = ResolveBrush(brush);
            if (object)
                SetTextColor(hdc, object->color);
        }
        DrawTextA(hdc, text, length, &r, format);
        SetTextColor(hdc, oldColor);
        SetBkMode(hdc, oldMode);
        return TRUE;
    }
    const QImage content = StateContent(*dc, hdc, output, lData, wData, cx, cy, type);
    if (content.isNull())
        return FALSE;
    QPainter* p = dc->Painter();
    if (!p)
        return TRUE;
    const QPoint at = dc->ToSurface(x, y);
    // For DSS_MONO only bitmaps lose their light pixels, since they may carry a plain background;
    // icons and callback content already have transparency.
    const bool picture = type == DST_BITMAP;
    if (state & DSS_DISABLED) {
        // Embossed: a highlight copy one pixel down and right, the shadow on top.
        p->drawImage(at + QPoint(1, 1), Silhouette(content, SysColor(*dc, COLOR_3DHILIGHT), true));
        p->drawImage(at, Silhouette(content, SysColor(*dc, COLOR_3DSHADOW), true));
    } else if (state & DSS_MONO) {
        auto object = ResolveBrush(brush);
        const QColor color = object ? dc->Color(object->color) : dc->Color(dc->s.textColor);
        p->drawImage(at, Silhouette(content, color, picture));
    } else {
        p->drawImage(at, content);
        if (state & DSS_UNION) {
            // Dithered with the highlight colour over the opaque pixels.
            QImage dots = Silhouette(content, SysColor(*dc, COLOR_HIGHLIGHT), false);
            // Clears every second pixel in a checkerboard, so in the first row pixels 0, 2 and 4
            // take the highlight colour and 1, 3 and 5 keep the content. Light pixels were not
            // dropped, so the tint covers the whole opaque shape.
            for (int iy = 0; iy < dots.height(); ++iy)
                for (int ix = 0; ix < dots.width(); ++ix)
                    if ((ix + iy) & 1)
                        dots.setPixel(ix, iy, 0);
            p->drawImage(at, dots);
        }
    }
    dc->Touched();
    return TRUE;
}
