/*
 * Maps chart values to pixels for one drawing area and answers what lies at a given point. SetRect
 * turns the outer rectangle, the inner fractions and the axis strips into the plot rectangle, and
 * the scale and hit-test methods work from that geometry. Setters of fractions and strips only
 * store their values, so SetRect has to run after them before the plot rectangle is up to date.
 * The log font and the highlight width are shared by all drawers, while scales, highlight and link
 * rectangles belong to each one.
 */
#include "draw/figures/ChartDrawer.h"

#include "draw/base/PacketFields.h"
#include "draw/figures/MinuteFigure.h"
#include "draw/figures/TechAnalysisObj.h"
#include "platform/base/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>


namespace {

// One LOGFONT for all drawers, changed in place by GetFontHeight, so a reader sees the height and
// weight left by the latest call.
LOGFONT& SharedFont()
{
    static LOGFONT font = [] {
        LOGFONT f{};
        f.lfHeight = 0;
        f.lfWeight = 400;
        f.lfCharSet = DEFAULT_CHARSET;
        std::strncpy(f.lfFaceName, "宋体", sizeof(f.lfFaceName) - 1);
        return f;
    }();
    return font;
}

int g_highlightWidth = 0;

// Positions come from server values: one far outside the plot stays at the
// edge of int rather than wrapping.
int Trunc(double v) { return ClampToInt<int>(v); }

void Normalise(RECT* rc)
{
    if (rc->left > rc->right)
        std::swap(rc->left, rc->right);
    if (rc->top > rc->bottom)
        std::swap(rc->top, rc->bottom);
}

}  // namespace

CChartDrawer::CChartDrawer(CQKMinuteFigure* figure) : m_pFigure(figure)
{
    SharedFont();
    SetAxisStrips(m_sides[0].size, m_sides[1].size, m_sides[2].size, m_sides[3].size);
}

CChartDrawer::~CChartDrawer() = default;

const LOGFONT& CChartDrawer::SharedLogFont() { return SharedFont(); }

void CChartDrawer::SetHighlightWidth(int width) { g_highlightWidth = width; }

// Works from the outside in: the outer rectangle, the inner one by fractions, the plot inside the
// strips, and last the units per pixel that PointToPixel divides by. Each step reads the one
// before it, so the order matters. A plot without width or height gets a scale of 0, which
// PointToPixel checks for.
void CChartDrawer::SetRect(const RECT* rect)
{
    m_outer = *rect;
    const double w = rect->right - rect->left;
    const double h = rect->bottom - rect->top;
    m_inner.left = Trunc(m_fractions[0] * w + rect->left);
    m_inner.top = Trunc(m_fractions[1] * h + rect->top);
    // Right and bottom are measured back from the far edge: with left 0, right 400 and a fraction
    // of 0.75, the inner edge is 400 - 0.25 * 400 = 300.
    m_inner.right = Trunc(rect->right - (1.0 - m_fractions[2]) * w);
    m_inner.bottom = Trunc(rect->bottom - (1.0 - m_fractions[3]) * h);
    m_plot.left = m_inner.left + m_strips[0];
    m_plot.top = m_inner.top + m_strips[1];
    m_plot.right = m_inner.right - m_strips[2];
    m_plot.bottom = m_inner.bottom - m_strips[3];
    m_nPlotWidth = m_plot.right - m_plot.left;
    m_nPlotHeight = m_plot.bottom - m_plot.top;
    m_dScaleX = m_nPlotWidth != 0 ? (m_dEndX - m_dOriginX) / m_nPlotWidth : 0.0;
    m_dScaleY = m_nPlotHeight != 0 ? (m_dEndY - m_dOriginY) / m_nPlotHeight : 0.0;
    m_nMinSide = std::min(m_nPlotHeight, m_nPlotWidth);
    m_highlight.top = m_inner.top + 1;
    m_highlight.bottom = m_inner.top + m_sides[1].size - 1;
}

void CChartDrawer::SetInnerFractions(double left, double top, double right, double bottom)
{
    m_fractions = {left, top, right, bottom};
}

void CChartDrawer::SetAxisStrips(int left, int top, int right, int bottom)
{
    // A strip whose style bit is off is stored as 0, so the style must be set before the sizes.
    m_strips[0] = (m_dwStyle & CHART_LEFT_STRIP) ? left : 0;
    m_strips[1] = (m_dwStyle & CHART_TOP_STRIP) ? top : 0;
    m_strips[2] = (m_dwStyle & CHART_RIGHT_STRIP) ? right : 0;
    m_strips[3] = (m_dwStyle & CHART_BOTTOM_STRIP) ? bottom : 0;
}

void CChartDrawer::SetGridColumns(int n)
{
    m_nGridColumns = n;
    // Fixed at the time of the call: 4 columns with 2 subdivisions make 8 minor columns, and a
    // later change of the subdivisions needs another call.
    m_nMinorColumns = n * m_nColumnSubdivisions;
}

void CChartDrawer::SetGridRows(int n)
{
    m_nGridRows = n;
    m_nMinorRows = n * m_nRowSubdivisions;
}

RECT* CChartDrawer::GetPlotRect(RECT* out) const
{
    *out = m_plot;
    return out;
}

RECT* CChartDrawer::GetAxisRect(RECT* out, UINT bit) const
{
    *out = m_inner;
    if (bit & CHART_LEFT_STRIP)
        out->right = m_plot.left;
    else if (bit & CHART_TOP_STRIP)
        out->bottom = m_plot.top;
    else if (bit & CHART_RIGHT_STRIP)
        out->left = m_plot.right;
    else if (bit & CHART_BOTTOM_STRIP)
        out->top = m_plot.bottom;
    else
        *out = RECT{};
    return out;
}

RECT* CChartDrawer::GetTitleRect(RECT* out) const
{
    *out = RECT{m_plot.left + 1, m_inner.top + 1, m_plot.right + 1, m_inner.top + m_strips[1] - 1};
    return out;
}

RECT* CChartDrawer::GetCornerBox(RECT* out, int type) const
{
    const int top = m_inner.top;
    const int bottom = m_inner.top + m_strips[1];
    // With a right strip the box is a zero-width line at the plot's edge, as type 2 is on the
    // left; HitTestTitleButton widens it by 16 pixels.
    if (m_dwStyle & CHART_RIGHT_STRIP) {
        *out = RECT{m_plot.right, top, m_plot.right, bottom};
    } else if (m_dwStyle & CHART_LEFT_STRIP) {
        *out = RECT{m_inner.left, top, m_plot.left, bottom};
        if (type == 1)
            out->left = 0;
        else if (type == 2)
            out->left = out->right = m_inner.left + 1;
    } else {
        *out = RECT{};
    }
    return out;
}

int CChartDrawer::HitTestTitleButton(int x, int y, UINT buttons) const
{
    RECT box{};
    GetCornerBox(&box, 2);
    if (box.left == 0 && box.top == 0 && box.right == 0 && box.bottom == 0)
        return -1;
    box.right += 16;
    const POINT pt{x, y};
    // The buttons stand left to right in this order, each 16 pixels wide.
    const UINT order[][2] = {{0x20, 0}, {0x100, 0x200}, {0x80, 0x40}};
    for (const auto& choice : order) {
        // Each pair shares one slot and its first bit wins. Only a present button shifts the box,
        // so with 0x20 and 0x40 alone the second stands 16 pixels right of the first.
        const UINT present = (buttons & choice[0]) ? choice[0] : (buttons & choice[1]);
        if (!present)
            continue;
        if (PtInRect(&box, pt))
            return static_cast<int>(present);
        OffsetRect(&box, 16, 0);
    }
    return -1;
}

// Min and max are taken as given, while -1 keeps the stored value of the other arguments; for the
// reference 2147483647 does so too. As a result a reference of exactly -1 cannot be set here.
void CChartDrawer::SetValueScale(double min, double max, double step, double reference, int divisor, int decimals,
                                 int flags)
{
    m_dValueMin = min;
    m_dValueMax = max;
    if (step != -1.0)
        m_dValueStep = step;
    if (reference != -1.0 && reference != 2147483647.0)
        m_dReference = reference;
    if (divisor != -1)
        m_nDivisor = divisor;
    if (decimals != -1)
        m_nDecimals = decimals;
    if (flags != -1)
        m_nAxisFlags = flags;
}

void CChartDrawer::SetTimeScale(double min, double max, double step, double reference, int divisor, int decimals,
                                int flags)
{
    // Unlike in SetValueScale, -1 keeps the old ends of the range as well.
    if (min != -1.0)
        m_dTimeMin = min;
    if (max != -1.0)
        m_dTimeMax = max;
    if (step != -1.0)
        m_dTimeStep = step;
    if (reference != -1.0)
        m_dTimeReference = reference;
    if (divisor != -1)
        m_nTimeDivisor = divisor;
    if (decimals != -1)
        m_nTimeDecimals = decimals;
    if (flags != -1)
        m_nTimeFlags = flags;
}

// Gives the height above the plot's lower edge, so callers subtract it from m_plot.bottom. A
// linear range of 10 to 20 over 200 pixels puts 17.5 at 150. With equal ends there is no range to
// divide by, and one unit of value counts as the full plot height.
int CChartDrawer::ValueToPixel(double v) const
{
    const double h = m_nPlotHeight;
    const double lo = m_dValueMin;
    const double hi = m_dValueMax;
    // The product with h comes before the division, so rounding matches the
    // axis painters that share this scale.
    auto scaled = [&](double (*f)(double)) {
        if (hi != lo)
            return Trunc((f(v) - f(lo)) * h / (f(hi) - f(lo)));
        if (lo == 2147483647.0)
            return Trunc(f(v) * h + 0.5);
        return Trunc((f(v) - f(lo)) * h + 0.5);
    };
    if (m_nAxisMode == AXIS_MODE_LOG10)
        return scaled([](double x) { return std::log10(x); });
    if (m_nAxisMode == AXIS_MODE_LN)
        return scaled([](double x) { return std::log(x); });
    if (hi != lo)
        return Trunc((v - lo) * h / (hi - lo));
    if (lo == 2147483647.0)
        return Trunc(h * v + 0.5);
    return Trunc((v - lo) * h + 0.5);
}

// y is kept one pixel inside the plot's edges, while x is not limited. The result is also
// remembered in m_current.
POINT* CChartDrawer::PointToPixel(POINT* out, double x, double y)
{
    int px = m_dScaleX == 0.0 ? 0 : Trunc((x - m_dOriginX) / m_dScaleX) + m_plot.left;
    int py = m_dScaleY == 0.0 ? 0 : Trunc(m_plot.bottom - (y - m_dOriginY) / m_dScaleY);
    if (py <= m_plot.top)
        py = m_plot.top + 1;
    if (py >= m_plot.bottom)
        py = m_plot.bottom - 1;
    m_current = POINT{px, py};
    *out = m_current;
    return out;
}

BOOL CChartDrawer::IsValidPrice(const int32_t* p) { return *p != NO_DATA_HIGH && *p != NO_DATA_LOW; }

BOOL CChartDrawer::IsValidFloat(const float* p)
{
    // 2147483647 has no exact float; only the low marker survives widening.
    const double v = *p;
    return v != 2147483647.0 && v != -2147483648.0;
}

void CChartDrawer::SetSelectRect(int left, int top, int right, int bottom, int type)
{
    const RECT r{left, top, right, bottom};
    // Type 0 stores the rectangle and switches the highlight on if it has an area, 2 does nothing,
    // 3 only stores, and other types replace a highlight that already has an area.
    switch (type) {
    case 0:
        m_highlight = r;
        if (r.right > r.left && r.bottom > r.top)
            m_dwStyle |= CHART_HIGHLIGHT;
        break;
    case 2:
        break;
    case 3:
        m_highlight = r;
        break;
    default:
        if (m_highlight.right > m_highlight.left && m_highlight.bottom > m_highlight.top)
            m_highlight = r;
        break;
    }
}

void CChartDrawer::ClearHighlight()
{
    if (m_dwStyle & CHART_HIGHLIGHT) {
        m_dwStyle &= ~CHART_HIGHLIGHT;
        m_highlight = RECT{};
    }
}

RECT* CChartDrawer::GetHighlightRect(RECT* out) const
{
    // The width is the shared one from SetHighlightWidth; the stored right edge plays no part.
    if (m_dwStyle & CHART_HIGHLIGHT)
        *out = RECT{m_highlight.left, m_highlight.top, m_highlight.left + g_highlightWidth, m_highlight.bottom};
    else
        *out = RECT{};
    return out;
}

int CChartDrawer::HitTestMarks(UINT flags, POINT pt, RECT rc, short index)
{
    // The marks of a selection, trading-system or colour K-line formula
    // stand in 16-pixel strips by the bar they mark.
    auto* object = m_pFigure != nullptr ? static_cast<CTechAnalysisObj*>(m_pFigure->GetIndicatorObj()) : nullptr;
    if (object == nullptr)
        return HIT_MISS;
    const auto below = [&rc] { return RECT{rc.left, rc.bottom, rc.right, rc.bottom + 16}; };
    const auto above = [&rc] { return RECT{rc.left, rc.top - 16, rc.right, rc.top}; };
    uint32_t mark = 0;
    RECT strip = rc;
    if (object->m_typeFlags & TECH_SELECTION) {
        strip = below();
        mark = 0x20000000;
    } else if (object->m_typeFlags & TECH_TRADING) {
        // The last line has its mark above the bar and the one before it below; any other index
        // keeps the bar's own box.
        const int lines = static_cast<int>(object->LineCount());
        if (index == lines - 1)
            strip = above();
        else if (index == lines - 2)
            strip = below();
        mark = 0x80000000;
    } else if (object->m_typeFlags & TECH_COLOR_KLINE) {
        strip = below();
        mark = 0x40000000;
    } else {
        return HIT_MISS;
    }
    if (pt.x < strip.left || pt.x > strip.right || pt.y < strip.top || pt.y > strip.bottom)
        return HIT_MISS;
    // Bit 0x4000 asks for a test only; without it a hit also sets the mark in the object's flags.
    if (!(flags & 0x4000))
        object->m_typeFlags |= mark;
    return HIT_YES;
}

int CChartDrawer::HitTest(UINT flags, const POINT* pt, RECT* rc, short index)
{
    if (flags & 0x70)
        return HIT_STOP;
    // The segment runs between the end points as the caller gave them: a
    // rising segment spans the box's other diagonal, so the segment test
    // must not use the normalised corners.
    const RECT seg = *rc;
    // This reorders the caller's rectangle too.
    Normalise(rc);
    if (flags & 0x40000)
        return HitTestMarks(flags, *pt, *rc, index);
    if ((flags & 0x84) || (flags & 0x200))
        return PtInRect(rc, *pt) ? HIT_YES : HIT_MISS;
    auto nearEnd = [&](int x, int y) { return std::abs(pt->x - x) < 2 && std::abs(pt->y - y) < 2; };
    if (nearEnd(seg.left, seg.top) || nearEnd(seg.right, seg.bottom))
        return HIT_YES;
    if (pt->x < rc->left || pt->x > rc->right)
        return HIT_MISS;
    if (seg.left == seg.right)
        return (pt->y >= rc->top && pt->y <= rc->bottom) ? HIT_YES : HIT_MISS;
    const float slope = static_cast<float>(seg.bottom - seg.top) / static_cast<float>(seg.right - seg.left);
    // The distance is taken vertically. From (0, 0) to (100, 50) the line is at y = 20 for x = 40,
    // so y from 13 to 27 hits.
    const float y = static_cast<float>(seg.top) + slope * static_cast<float>(pt->x - seg.left);
    return std::fabs(y - static_cast<float>(pt->y)) < 8.0f ? HIT_YES : HIT_MISS;
}

int CChartDrawer::GetFontHeight(int kind)
{
    LOGFONT& font = SharedFont();
    const double m = m_nMinSide;
    // Heights are negative, which in GDI means character height, so min keeps at least 15 pixels.
    // Under kinds 1 and 2 a smaller side of 600 gives -30, while 200 gives -10 and becomes -15.
    auto atLeast15 = [](double h) { return std::min(Trunc(h), -15); };
    switch (kind) {
    case 0:
        font.lfHeight = atLeast15(m * -0.06666666666666667);
        font.lfWeight = 700;
        break;
    case 1:
    case 2:
        font.lfHeight = atLeast15(m * -0.05);
        font.lfWeight = 700;
        break;
    case 3:
    case 4:
        font.lfHeight = atLeast15(m * -0.04);
        font.lfWeight = 500;
        // Kind 4 must also fit the bottom strip: a wanted 20 with a strip of 18 and a margin of 2
        // is cut to 15.
        if (kind == 4)
            font.lfHeight = -std::min(-font.lfHeight, m_strips[3] - m_margins[3] - 1);
        break;
    case 5:
        font.lfHeight = -15;
        font.lfWeight = 500;
        break;
    case 10:
        font.lfHeight = -12;
        break;
    case 11:
    case 12:
        font.lfHeight = atLeast15(m * -0.1);
        font.lfHeight = -std::min(-font.lfHeight, m_strips[1] - m_margins[1] - 2);
        font.lfWeight = kind == 11 ? 0 : 700;
        break;
    default:
        break;
    }
    return font.lfHeight;
}

void CChartDrawer::SetLinkRect(const CString& link, const RECT& rect) { m_links[std::string(link.GetString())] = rect; }

// On a hit the link is kept in m_strLink; a miss returns 0 and leaves the earlier link there.
int CChartDrawer::FindLinkAt(int x, int y)
{
    const POINT p{x, y};
    const auto hit = std::find_if(m_links.begin(), m_links.end(),
                                  [&p](const auto& entry) { return PtInRect(&entry.second, p) != FALSE; });
    if (hit == m_links.end())
        return 0;
    m_strLink = hit->first.c_str();
    return 1;
}
