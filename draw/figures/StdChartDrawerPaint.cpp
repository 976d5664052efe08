// The engine's primitives, bar shapes and value-axis painters.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/StdChartDrawer.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

namespace {

// Conversion drops the fraction toward zero, not downward: 3.9 gives 3 and -3.9 gives -3, so a
// negative coordinate moves toward the origin. The value must fit in an int.
int Trunc(double v) { return static_cast<int>(v); }

// These ids go through FontOf, and the callers here test its result: when there is no font for an
// id, text is measured and drawn in whatever font the DC already holds.
constexpr int FONT_VERTICAL_AXIS = 2011;
constexpr int FONT_MAGNIFIER = 2012;
constexpr int FONT_HORIZONTAL_AXIS = 2010;
constexpr int FONT_FIGURE_TITLE = 2013;
constexpr int FONT_FLOATING_WINDOW = 2015;
constexpr int COLOR_MIDDLE_LINE = 31;

}  // namespace

// A zero dotStep draws a plain line whose end pixel is left out, as LineTo does. A positive
// dotStep draws a dotted line with the end included. The dotted form handles horizontal and
// vertical lines with ascending coordinates: when y1 and y2 differ, x2 is ignored.
void CStdChartDrawer::DrawLine(int x1, int y1, int x2, int y2, int dotStep, const CColorItem* record)
{
    if (!m_pDC)
        return;
    if (dotStep != 0) {
        // One pixel every dotStep from the start to the end inclusive: one
        // stroke of a pen with that pattern, not a call per pixel.
        const bool across = y1 == y2;
        // Dotted lines need a record for their colour, and a reversed range draws nothing. Equal
        // end points pass this test and give a single dot.
        if (!record || dotStep < 0 || (across ? x2 < x1 : y2 < y1))
            return;
        // One unit on, the rest of the step off: dotStep 3 gives {1, 2}. For dotStep 1 the gap
        // would be 0, hence the solid pen used for that case below.
        const DWORD pattern[] = {1, static_cast<DWORD>(dotStep - 1)};
        const LOGBRUSH brush{BS_SOLID, record->m_crColor, 0};
        CPen pen;
        if (dotStep == 1)
            pen.CreatePen(PS_SOLID, 1, record->m_crColor);
        else
            pen.CreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &brush, 2, pattern);
        CPen* old = m_pDC->SelectObject(&pen);
        const int oldMode = m_pDC->SetBkMode(TRANSPARENT);
        // R2_COPYPEN writes the pen colour as it is, even if the caller was drawing in another
        // raster mode; the old mode is put back after the stroke.
        const int oldRop = m_pDC->SetROP2(R2_COPYPEN);
        m_pDC->MoveTo(x1, y1);
        // LineTo stops before its target, so the target is one pixel further. From x1 = 10 to x2 =
        // 16 with dotStep 3 the stroke runs to 17 and the dots fall on 10, 13 and 16.
        if (across)
            m_pDC->LineTo(x2 + 1, y1);
        else
            m_pDC->LineTo(x1, y2 + 1);
        m_pDC->SetROP2(oldRop);
        m_pDC->SetBkMode(oldMode);
        m_pDC->SelectObject(old);
        return;
    }
    // Without a record the line takes the pen the caller has selected, so a caller can draw many
    // lines with one pen.
    if (!record) {
        m_pDC->MoveTo(x1, y1);
        m_pDC->LineTo(x2, y2);
        return;
    }
    // A negative pen style stands for solid. The old pen must be selected again before this local
    // one is destroyed, because GDI cannot free a pen that is still in use by a DC.
    CPen pen(record->m_nPenStyle < 0 ? PS_SOLID : record->m_nPenStyle, record->m_nPenWidth, record->m_crColor);
    CPen* old = m_pDC->SelectObject(&pen);
    m_pDC->MoveTo(x1, y1);
    m_pDC->LineTo(x2, y2);
    m_pDC->SelectObject(old);
}

void CStdChartDrawer::DrawGridLine(int x1, int y1, int x2, int y2, int width, int penStyle)
{
    if (!m_pDC)
        return;
    CPen pen(penStyle < 0 ? PS_SOLID : penStyle, width, GetPublicData()->ColorOf(COLOR_MIDDLE_LINE));
    CPen* old = m_pDC->SelectObject(&pen);
    m_pDC->MoveTo(x1, y1);
    m_pDC->LineTo(x2, y2);
    m_pDC->SelectObject(old);
}

// Start and end points of the arc coincide, which GDI draws as the full ellipse. Unlike Ellipse,
// Arc leaves the interior untouched, so whatever lies beneath stays visible. The caller's pen is
// used.
void CStdChartDrawer::DrawCircle(int x, int y, int r)
{
    if (m_pDC)
        m_pDC->Arc(x - r, y - r, x + r, y + r, x, y + r, x, y + r);
}

// Draws with the caller's pen. Each stroke leaves out its last pixel: with r = 3 at (10, 10) the
// first one covers (7, 7) to (12, 12).
void CStdChartDrawer::DrawCross(POINT p, int r)
{
    if (!m_pDC)
        return;
    m_pDC->MoveTo(p.x - r, p.y - r);
    m_pDC->LineTo(p.x + r, p.y + r);
    m_pDC->MoveTo(p.x + r, p.y - r);
    m_pDC->LineTo(p.x - r, p.y + r);
}

// Finds the upper-left corner for TextOut from the anchor point and the alignment pair.
// Horizontally 0, 1, 2 mean left, centre, right; vertically 0, 4, 8 mean top, middle, bottom. The
// angle, in degrees, only moves that corner; slanted glyphs have to come from the selected font.
// Null text draws nothing.
void CStdChartDrawer::DrawTextAt(int x, int y, int angle, const char* text, UINT mode)
{
    if (!m_pDC || !text)
        return;
    const CSize size = m_pDC->GetTextExtent(text, static_cast<int>(std::strlen(text)));
    const double w = size.cx;
    const double h = size.cy;
    const double t = angle * std::numbers::pi / 180.0;
    const double c = std::cos(t);
    const double s = std::sin(t);
    double l = x;
    double top = y;
    const int hm = m_nAlignH;
    const int vm = m_nAlignV;
    // Rotated texts in the centred-top and left-middle rows turn about the
    // same corner as the other rows of their column.
    if (hm == 0 && vm == 0) {
    } else if (hm == 1 && vm == 0) {
        l = x - c * w / 2;
        top = y + s * w / 2;
    } else if (hm == 1 && vm == 4) {
        l = x - c * w / 2 - s * h / 2;
        top = y + s * w / 2 - c * h / 2;
    } else if (hm == 1 && vm == 8) {
        l = x - c * w / 2 - s * h;
        top = y + s * w / 2 - c * h;
    } else if (hm == 2 && vm == 0) {
        // Right alignment steps back the whole text width along the baseline direction. At 90
        // degrees c is 0 and s is 1, so x stays and the start moves down by w, since screen y
        // grows downward.
        l = x - c * w;
        top = y + s * w;
    } else if (hm == 2 && vm == 4) {
        // The value axes use this case. At angle 0, a 40 by 12 text anchored at (100, 50) starts
        // at 100 - 40 = 60 and 50 - 6 = 44.
        l = x - c * w - s * h / 2;
        top = y + s * w - c * h / 2;
    } else if (hm == 2 && vm == 8) {
        l = x - c * w - s * h;
        top = y + s * w - c * h;
    } else if (hm == 0 && vm == 4) {
        l = x - s * h / 2;
        top = y - c * h / 2;
    } else {
        // Left-bottom lands here, and so does any pair not listed above.
        l = x - s * h;
        top = y - c * h;
    }
    const int lx = Trunc(l);
    const int ty = Trunc(top);
    // Bit 2 asks for a frame around the text. It follows the unrotated extent and ends 3 pixels
    // above the text's full height. If the colour item is missing, the text is still written.
    if (mode & 2) {
        if (CColorItem* frame = GetPublicData()->GetColorItem(m_colorIds[3])) {
            CPen pen(PS_SOLID, frame->m_nPenWidth, frame->m_crColor);
            CPen* old = m_pDC->SelectObject(&pen);
            m_pDC->MoveTo(lx, ty);
            m_pDC->LineTo(lx + size.cx, ty);
            m_pDC->LineTo(lx + size.cx, ty + size.cy - 3);
            m_pDC->LineTo(lx, ty + size.cy - 3);
            m_pDC->LineTo(lx, ty);
            m_pDC->SelectObject(old);
        }
    }
    m_pDC->TextOut(lx, ty, text, static_cast<int>(std::strlen(text)));
}

// The kinds are powers of two but are compared as whole values, so a sum of two kinds matches no
// case and draws nothing. Most shapes reach s pixels from the centre, and they use the pen and
// brush the caller has selected.
void CStdChartDrawer::DrawPointMark(int x, int y, int kind, int s, const char* text)
{
    if (!m_pDC)
        return;
    // k is s divided by the square root of 3, the distance from the centre of an equilateral
    // triangle of side 2s to its base; the tip lies 2k away. For s = 6 and y = 100, k is about
    // 3.46, so the base is at 103 and the tip at 93.
    const double k = s * std::sqrt(3.0) / 3.0;
    auto line = [this](double ax, double ay, double bx, double by) {
        m_pDC->MoveTo(Trunc(ax), Trunc(ay));
        m_pDC->LineTo(Trunc(bx), Trunc(by));
    };
    auto polygon = [this](std::initializer_list<POINT> pts, bool filled) {
        std::vector<POINT> v(pts);
        if (filled) {
            m_pDC->Polygon(v.data(), static_cast<int>(v.size()));
        } else {
            // Polyline does not close a shape, so the first point is repeated at the end. Polygon
            // closes by itself and also fills with the current brush.
            v.push_back(v.front());
            m_pDC->Polyline(v.data(), static_cast<int>(v.size()));
        }
    };
    const POINT up1{Trunc(x - s), Trunc(y + k)}, up2{Trunc(x + s), Trunc(y + k)}, up3{x, Trunc(y - 2 * k)};
    switch (kind) {
    case 1:
        line(x - s, y, x + s, y);
        line(x, y - s, x, y + s);
        break;
    case 2: {
        // Dividing by the square root of 2 keeps each diagonal arm s long, the same as in the
        // upright cross: s = 10 gives offsets of about 7.07.
        const double d = s * std::sqrt(2.0) / 2.0;
        line(x - d, y - d, x + d, y + d);
        line(x + d, y - d, x - d, y + d);
        break;
    }
    case 4:
        line(x - s, y, x + s, y);
        // The slanted strokes stand 60 degrees from the horizontal, and their half-length is again
        // s, so the three strokes form an even star.
        line(x - s / 2.0, y - s * std::sqrt(3.0) / 2, x + s / 2.0, y + s * std::sqrt(3.0) / 2);
        line(x + s / 2.0, y - s * std::sqrt(3.0) / 2, x - s / 2.0, y + s * std::sqrt(3.0) / 2);
        break;
    case 8:
        // The radius is fixed, so s has no effect on this mark.
        DrawCircle(x, y, 2);
        break;
    case 16:
        polygon({up1, up2, up3}, false);
        break;
    case 32:
        polygon({{x - s, y}, {x, y + s}, {x + s, y}, {x, y - s}}, false);
        break;
    case 64:
        polygon({{x - s, y - s}, {x + s, y - s}, {x + s, y + s}, {x - s, y + s}}, false);
        break;
    case 128:
        m_pDC->Ellipse(x - s, y - s, x + s, y + s);
        break;
    case 256:
        polygon({up1, up2, up3}, true);
        break;
    case 512:
        polygon({{x - s, y}, {x, y + s}, {x + s, y}, {x, y - s}}, true);
        break;
    case 1024:
        m_pDC->Rectangle(x - s, y - s, x + s, y + s);
        break;
    case 2048:
        // Inverts what is on the screen, so no pen or brush matters and a second call at the same
        // place restores the pixels. The square's side is s, not 2s: for s = 5 it covers x - 2 to
        // x + 2.
        m_pDC->PatBlt(x - s / 2, y - s / 2, s, s, DSTINVERT);
        break;
    case 4096:
        polygon({{x, Trunc(y + k)}, {x - s, Trunc(y - 2 * k)}, {x + s, Trunc(y - 2 * k)}}, true);
        break;
    case 16384:
        if (text)
            m_pDC->TextOut(x - s / 2, y - s / 2, text, static_cast<int>(std::strlen(text)));
        break;
    default:
        break;
    }
}

// Only the pen is selected here; the brush is handed on because FillRect takes it as an argument.
// m_pDC is used without a test in the bar shapes, so it must be set before they are called.
void CStdChartDrawer::DrawCandle(BOOL up, int x, int highY, int lowY, const RECT& body, CPen* upPen,
                                 CBrush* upBrush, CPen* downPen, CBrush* downBrush)
{
    CPen* old = m_pDC->SelectObject(up ? upPen : downPen);
    PaintCandle(x, highY, lowY, body, up ? upBrush : downBrush);
    m_pDC->SelectObject(old);
}

// Expects the pen to be selected already. The order matters: the fill hides the part of the shadow
// that runs through the body, and the outline comes last to close the edges.
void CStdChartDrawer::PaintCandle(int x, int highY, int lowY, const RECT& body, CBrush* fill)
{
    m_pDC->MoveTo(x, highY);
    m_pDC->LineTo(x, lowY);
    // FillRect leaves out the right and bottom edges, so this covers just the inside of the
    // outline: a body from 10 to 14 is filled on 11 to 13. A body less than two pixels wide or
    // high has no inside and is not filled.
    const RECT inner{body.left + 1, body.top + 1, body.right, body.bottom};
    if (inner.right > inner.left && inner.bottom > inner.top)
        m_pDC->FillRect(&inner, fill);
    if (body.right == body.left) {
        // A body without width is its open-to-close line; the shadow just
        // drawn (its end pixel left out) often covers it already.
        if (body.left == x && body.top >= highY && body.bottom < lowY)
            return;
        // Needed, for example, when the body ends at lowY: with a shadow from 20 to 40 and a body
        // from 25 to 40, the shadow stops at 39 and this stroke adds pixel 40.
        m_pDC->MoveTo(body.left, body.top);
        m_pDC->LineTo(body.left, body.bottom + 1);
        return;
    }
    // When open and close share a row, top equals bottom and the outline collapses to a horizontal
    // line.
    const POINT outline[] = {{body.left, body.top}, {body.right, body.top}, {body.right, body.bottom},
                             {body.left, body.bottom}, {body.left, body.top}};
    m_pDC->Polyline(outline, 5);
}

void CStdChartDrawer::DrawUSBar(BOOL up, int x, int highY, int lowY, const RECT& body, CPen* upPen, CPen* downPen)
{
    CPen* old = m_pDC->SelectObject(up ? upPen : downPen);
    m_pDC->MoveTo(x, highY);
    m_pDC->LineTo(x, lowY);
    // The left tick marks the open, the right tick the close.
    if (up) {
        // A rising bar closes at the top, so the right tick goes there and the left one to the
        // bottom. With x = 50 and a body from 46 to 54, the left tick covers 46 to 49 and the
        // right one 50 to 53.
        m_pDC->MoveTo(x, body.top);
        m_pDC->LineTo(body.right, body.top);
        m_pDC->MoveTo(body.left, body.bottom);
        m_pDC->LineTo(x, body.bottom);
    } else {
        m_pDC->MoveTo(body.left, body.top);
        m_pDC->LineTo(x, body.top);
        m_pDC->MoveTo(x, body.bottom);
        m_pDC->LineTo(body.right, body.bottom);
    }
    m_pDC->SelectObject(old);
}

// Stacks marks of the body's width down from highY, crosses for a rise and circles for a fall.
// highY has to be the upper end, because the marks go downward even though the count uses the
// absolute distance.
void CStdChartDrawer::DrawXOColumn(BOOL up, int x, int highY, int lowY, const RECT& body, CPen* upPen,
                                   CPen* downPen)
{
    CPen* old = m_pDC->SelectObject(up ? upPen : downPen);
    const int d = body.right - body.left;
    // A body narrower than two pixels would give radius 0, and a width of 0 would divide by zero
    // below, so a plain line replaces the marks.
    if (d < 2) {
        m_pDC->MoveTo(x, highY);
        m_pDC->LineTo(x, lowY);
    } else {
        const int r = d / 2;
        // The extra mark covers the remainder, so the last one may pass lowY. From 100 to 130 with
        // d = 8 this gives 30 / 8 + 1 = 4 marks, centred on 104, 112, 120 and 128.
        const int marks = std::abs(lowY - highY) / d + 1;
        for (int k = 0; k < marks; ++k) {
            const int cy = highY + r + k * d;
            if (up)
                DrawCross(POINT{x, cy}, r);
            else
                DrawCircle(x, cy, r);
        }
    }
    m_pDC->SelectObject(old);
}

// Joins the closes of successive calls, so the same state must be passed along from bar to bar.
// The segment takes the pen of the bar it leads to.
void CStdChartDrawer::DrawCloseLine(BarShapeState& state, BOOL up, int x, const RECT& body, CPen* upPen,
                                    CPen* downPen)
{
    const int y = up ? body.top : body.bottom;
    // The point (-1, -1) means no bar has been seen yet; the first bar only records its close.
    if (state.close.x == -1 && state.close.y == -1) {
        state.close = POINT{x, y};
        m_pDC->MoveTo(x, y);
        return;
    }
    // Bars that fall on the same pixel column add no segment, and the first close of that column
    // is kept as the start of the next one.
    if (x == state.close.x) {
        m_pDC->MoveTo(x, state.close.y);
        return;
    }
    CPen* old = m_pDC->SelectObject(up ? upPen : downPen);
    // Starting from the stored point, not from the DC's position, lets other drawing happen
    // between bars. The end pixel left out here becomes the first pixel of the next segment.
    m_pDC->MoveTo(state.close);
    m_pDC->LineTo(x, y);
    m_pDC->SelectObject(old);
    state.close = POINT{x, y};
}

// Builds tower boxes from one bar to the next. In the state, direction -1 means no bar yet, 1
// rising and 0 falling, while towerTop and towerBottom hold the range that a reversal is measured
// against. Smaller y is higher on the screen.
void CStdChartDrawer::DrawTowerBar(BarShapeState& state, BOOL up, const RECT& body, CPen* upPen, CPen* downPen)
{
    auto box = [this, &body](int top, int bottom, CPen* pen) {
        CPen* old = m_pDC->SelectObject(pen);
        const POINT pts[] = {{body.left, top}, {body.right, top}, {body.right, bottom}, {body.left, bottom},
                             {body.left, top}};
        m_pDC->Polyline(pts, 5);
        m_pDC->SelectObject(old);
    };
    int& T = state.towerTop;
    int& Bm = state.towerBottom;
    // The first bar draws nothing; it only sets the direction and range for the second.
    if (state.towerDirection == -1) {
        state.towerDirection = up ? 1 : 0;
        T = body.top;
        Bm = body.bottom;
        return;
    }
    // A bar that continues the direction gets its own body as a box, which then becomes the new
    // range.
    if ((state.towerDirection == 0 && !up) || (state.towerDirection == 1 && up)) {
        box(body.top, body.bottom, state.towerDirection == 1 ? upPen : downPen);
        T = body.top;
        Bm = body.bottom;
        return;
    }
    if (state.towerDirection == 0) {  // a rise after falls
        if (body.top == T)
            return;
        // The rise has not passed the old top, so the column keeps the falling pen and direction.
        // With T = 100, Bm = 140 and body.top = 120, the box covers 120 to 140 and T becomes 120.
        if (body.top > T) {
            box(body.top, Bm, downPen);
        } else {
            box(T, Bm, downPen);
            // T must still be the old top here, since it is a reference into the state and is
            // changed further down. With T = 100, Bm = 140 and body.top = 80, the falling box
            // covers 100 to 140 and the rising one 80 to 99, so they share no row.
            box(body.top, T - 1, upPen);
            state.towerDirection = 1;
        }
        if (body.top < Bm) {
            T = body.top;
        } else {
            // The new close lies at or below the old bottom, so the two values trade roles and the
            // top stays no lower than the bottom: Bm = 140 and body.top = 150 leave a range of 140
            // to 150.
            T = Bm;
            Bm = body.top;
        }
        return;
    }
    if (body.bottom == Bm)  // a fall after rises
        return;
    // A fall that stays above the old bottom only shortens the rising column: T = 80, Bm = 140 and
    // body.bottom = 120 draw 80 to 120, and the direction stays rising.
    if (body.bottom < Bm) {
        box(T, body.bottom, upPen);
    } else {
        box(T, Bm, upPen);
        // Starts one row below the rising box. With Bm = 140 and body.bottom = 170 it covers 141
        // to 170, and from here on the tower counts as falling.
        box(Bm + 1, body.bottom, downPen);
        state.towerDirection = 0;
    }
    Bm = body.bottom;
    if (T >= body.bottom)
        T = body.bottom;
}

// Takes only the top and bottom from body; the width comes from the bar's share of totalVolume. A
// total of zero or less draws nothing, which also protects the division.
void CStdChartDrawer::DrawVolumeCandle(const BarShapeState& state, const KLineRecord& bar, BOOL up, int x,
                                       int highY, int lowY, const RECT& body, CPen* upPen, CPen* downPen)
{
    if (state.totalVolume <= 0)
        return;
    // The volume is read as an unsigned 32-bit number and scaled in floating point, so the product
    // cannot overflow an int. A volume of 500 out of 10000 on a plot 800 wide gives a half width
    // of 20.
    const double half =
        static_cast<uint32_t>(bar.m_nVolume) * static_cast<double>(m_plot.right - m_plot.left) / state.totalVolume * 0.5;
    const int left = Trunc(x - half);
    const int right = Trunc(x + half);
    CPen* old = m_pDC->SelectObject(up ? upPen : downPen);
    // The shadow is drawn in two pieces, each from its extreme to the body, because the body is
    // not filled and a single line would show through it.
    m_pDC->MoveTo(x, highY);
    m_pDC->LineTo(x, body.top);
    m_pDC->MoveTo(x, lowY);
    m_pDC->LineTo(x, body.bottom);
    const POINT pts[] = {{left, body.top}, {right, body.top}, {right, body.bottom}, {left, body.bottom},
                         {left, body.top}};
    m_pDC->Polyline(pts, 5);
    m_pDC->SelectObject(old);
}

// Formats the largest axis value and passes its length and pixel width, with the strip width, to
// MagnificationFactor. Without a DC or with a maximum of 0 the factor is 1. A divisor of 0 means
// the value is not divided.
long long CStdChartDrawer::MeasureMagnification(int stripWidth) const
{
    if (!m_pDC || m_dValueMax == 0.0)
        return 1;
    CFont* font = GetPublicData()->FontOf(FONT_VERTICAL_AXIS);
    CFont* old = font ? m_pDC->SelectObject(font) : nullptr;
    const CString text = FormatAxisNumber(m_nDecimals, m_nDivisor != 0 ? m_dValueMax / m_nDivisor : m_dValueMax);
    // Empty text is given a width of 8, so the factor is not worked out from a zero width.
    const int width = text.IsEmpty() ? 8 : m_pDC->GetTextExtent(text).cx;
    if (old)
        m_pDC->SelectObject(old);
    return MagnificationFactor(text.GetLength(), width, stripWidth);
}

namespace {

// Writes the labels and ticks of one axis in the axis font, each label in
// its colour.
void PaintAxis(CDC* dc, CStdChartDrawer& engine, const AxisLayout& layout, const CColorItem* tick,
               COLORREF textColor, int fontId = FONT_VERTICAL_AXIS)
{
    CPublicData* data = GetPublicData();
    if (tick) {
        CPen pen(PS_SOLID, tick->m_nPenWidth, tick->m_crColor);
        CPen* old = dc->SelectObject(&pen);
        for (const AxisTick& t : layout.ticks) {
            dc->MoveTo(t.x1, t.y1);
            dc->LineTo(t.x2, t.y2);
        }
        dc->SelectObject(old);
    }
    CFont* axisFont = data->FontOf(fontId);
    CFont* oldFont = axisFont ? dc->SelectObject(axisFont) : nullptr;
    const COLORREF oldColor = dc->SetTextColor(textColor);
    for (const AxisLabel& l : layout.labels) {
        COLORREF color = textColor;
        CFont* magnifier = nullptr;
        // A colour id of 0 or more names the label's own colour. The id -2 marks a highlighted
        // label with inverted colour, magnifier font and frame; other negative ids keep the axis
        // colour.
        if (l.colorId >= 0) {
            color = data->ColorOf(l.colorId);
        } else if (l.colorId == -2) {
            // The XOR flips red, green and blue and leaves the top byte alone: 0x00102030 becomes
            // 0x00EFDFCF.
            color = data->ColorOf(4) ^ 0x00FFFFFFu;
            magnifier = data->FontOf(FONT_MAGNIFIER);
        }
        dc->SetTextColor(color);
        CFont* before = magnifier ? dc->SelectObject(magnifier) : nullptr;
        // The label point is read with the engine's current alignment, so each axis painter sets
        // it before calling PaintAxis. Mode 2 turns on the frame.
        engine.DrawTextAt(l.x, l.y, 0, l.text.GetString(), l.colorId == -2 ? 2 : 1);
        if (before)
            dc->SelectObject(before);
    }
    dc->SetTextColor(oldColor);
    if (oldFont)
        dc->SelectObject(oldFont);
}

}  // namespace

void CStdChartDrawer::DrawLeftValueAxis()
{
    if (!m_pDC)
        return;
    // Puts the right edge and vertical middle of each label on its point, so numbers of different
    // length line up on the right.
    SetTextAlign(2, 4);
    const long long factor = MeasureMagnification(m_sides[0].size);
    CPublicData* data = GetPublicData();
    PaintAxis(m_pDC, *this, LeftAxisLayout(factor), data->GetColorItem(m_colorIds[4]), data->ColorOf(m_colorIds[5]));
}

void CStdChartDrawer::DrawRightValueAxis()
{
    if (!m_pDC)
        return;
    SetTextAlign(2, 4);
    // With fixed levels the factor is not measured but set to 1.
    const long long factor = m_levels.empty() ? MeasureMagnification(m_strips[2]) : 1;
    CPublicData* data = GetPublicData();
    // The layout is kept in a variable because its ticks also place the grid lines. Those stay one
    // pixel inside the plot on both sides and use a step of 3, so without a colour item DrawLine
    // skips them.
    const AxisLayout layout = RightAxisLayout(factor);
    PaintAxis(m_pDC, *this, layout, data->GetColorItem(m_colorIds[4]), data->ColorOf(m_colorIds[5]));
    // Fixed levels carry a dotted grid line across the plot.
    if (!m_levels.empty())
        for (const AxisTick& t : layout.ticks)
            DrawLine(m_plot.left + 1, t.y1, m_plot.right - 1, t.y1, 3, data->GetColorItem(m_colorIds[2]));
}

void CStdChartDrawer::DrawTimeAxis()
{
    if (!m_pDC)
        return;
    CPublicData* data = GetPublicData();
    CFont* font = data->FontOf(FONT_HORIZONTAL_AXIS);
    CFont* old = font ? m_pDC->SelectObject(font) : nullptr;
    // The layout depends on label widths, so the axis font must be selected while they are
    // measured, and it must be the same font PaintAxis gets below.
    const AxisLayout layout = TimeAxisLayout([this](const CString& text) { return m_pDC->GetTextExtent(text).cx; });
    if (old)
        m_pDC->SelectObject(old);
    // Centres each label under its point.
    SetTextAlign(1, 0);
    PaintAxis(m_pDC, *this, layout, data->GetColorItem(m_colorIds[4]), data->ColorOf(m_colorIds[5]),
              FONT_HORIZONTAL_AXIS);
}

void CStdChartDrawer::DrawTrendPriceAxis()
{
    if (!m_pDC)
        return;
    SetTextAlign(2, 4);
    CPublicData* data = GetPublicData();
    PaintAxis(m_pDC, *this, TrendPriceAxisLayout(), data->GetColorItem(m_colorIds[4]), data->ColorOf(m_colorIds[5]));
}

void CStdChartDrawer::DrawTrendPercentAxis()
{
    if (!m_pDC)
        return;
    // Here the labels start at their point and run to the right, unlike those of the price axis.
    SetTextAlign(0, 4);
    CPublicData* data = GetPublicData();
    PaintAxis(m_pDC, *this, TrendPercentAxisLayout(), data->GetColorItem(m_colorIds[4]), data->ColorOf(m_colorIds[5]));
}

// Measures sample texts on the DC passed in, not on m_pDC. Entries 0 and 2 are widths; 1, 3 and 4
// are heights. A null DC returns zeros and does not hand them to SetMeasuredSizes.
std::array<int, 5> CStdChartDrawer::MeasureAxisWidths(CDC* dc)
{
    std::array<int, 5> sizes{};
    if (!dc)
        return sizes;
    CPublicData* data = GetPublicData();
    auto extent = [dc, data](int fontId, const char* text) {
        CFont* font = data->FontOf(fontId);
        CFont* old = font ? dc->SelectObject(font) : nullptr;
        // strlen counts bytes, so a sample character of several bytes is passed whole.
        const CSize size = dc->GetTextExtent(text, static_cast<int>(std::strlen(text)));
        if (old)
            dc->SelectObject(old);
        return size;
    };
    const CSize value = extent(FONT_VERTICAL_AXIS, "999999.99");
    // The strip has to hold the wider of the two samples: widths of 54 and 66 give 66 + 4 = 70.
    sizes[0] = std::max(value.cx, extent(FONT_FLOATING_WINDOW, "+19990909 ").cx) + 4;
    // A row is a third higher than the text, in whole pixels: 13 gives 13 + 4 = 17.
    sizes[1] = value.cy + value.cy / 3;
    sizes[2] = extent(FONT_VERTICAL_AXIS, "999.99%").cx;
    sizes[3] = extent(FONT_FIGURE_TITLE, "测").cy + 4;
    sizes[4] = extent(FONT_HORIZONTAL_AXIS, "测").cy + 4;
    SetMeasuredSizes(sizes);
    return sizes;
}
