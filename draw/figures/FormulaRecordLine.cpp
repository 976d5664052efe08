// The bar loop of a drawing-record line: the anchor points of each bar's
// record, and the record kinds painted by the loop itself (gradient
// columns, filled regions between two series, bands).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/StdChartDrawer.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

namespace {

// Turns the series value and drawing record of one bar into pixel anchors for DrawFormulaRecord,
// or paints gradient, region and band columns directly. Kinds that join a bar to the one before it
// rely on RecordLineState, which carries the last anchors and pixel levels from call to call, with
// -1 as the level of a gap; the bars therefore have to come in rising order. A painted column
// spans from the previous bar's x to the current one.
int Trunc(double v) { return static_cast<int>(v); }

// Parameters 1 and 2 read together: a signed offset in bars.
int BarOffset(const CalcExtra& r) { return static_cast<int16_t>(r.param1 | (r.param2 << 8)); }

COLORREF Lowered(COLORREF c, int dr, int dg, int db)
{
    return RGB((GetRValue(c) - dr) & 0xFF, (GetGValue(c) - dg) & 0xFF, (GetBValue(c) - db) & 0xFF);
}

}  // namespace

// Returns false only when DrawWholeLineRecord returns 1; the other paths return true, skipped bars
// included.
bool CStdChartDrawer::PaintRecordBar(const IndicatorLinePaint& in, int i, int level, const RECT& bar,
                                     RecordLineState& st)
{
    const CalcValue& v = in.values[i];
    const CalcExtra* r = v.extra;
    // A value without a record counts as kind 0, so the cases below that read r have one.
    const int kind = r ? r->kind : 0;
    const int end = std::min(in.first + in.count, in.visibleCount);
    auto at = [this](double x, double value) {
        POINT p{};
        PointToPixelF(&p, static_cast<float>(x - m_plot.left), static_cast<float>(ValueToPixel(value)));
        return p;
    };
    const double xi = in.positions[i].x;
    RecordAnchors& a = st.anchors;
    CalcExtra record;
    if (r)
        record = *r;

    switch (kind) {
    case 0:
    case 9:
    case 10:
    case 13:
    case 18: {
        int barIndex = i;
        return DrawWholeLineRecord(in, barIndex, Trunc(in.barWidth), bar) != 1;
    }
    case 1:
    case 3:
        a.p1 = at(xi, v.value);
        a.p2 = a.p1;
        // The record value is a distance in pixels here: 12 puts p2 12 pixels above the point,
        // held inside the plot.
        a.p2.y = std::clamp(a.p1.y - Trunc(r->value), static_cast<int>(m_plot.top), static_cast<int>(m_plot.bottom));
        break;
    case 2:
    case 8:
    case 24: {
        // The offset is a signed 16-bit number: bytes 0xFE and 0xFF make -2, two bars back. A
        // partner outside the painted range drops the record.
        const int j = i + BarOffset(*r);
        if (j < in.first || j >= end)
            return true;
        a.p1 = at(xi, v.value);
        // Kind 8 keeps p2 level with p1, because its record value is a slope that
        // DrawFormulaRecord applies.
        a.p2 = at(in.positions[j].x, kind == 8 ? v.value : r->value);
        break;
    }
    case 4:
        a.p1 = at(xi, v.value);
        if (!st.polylineStarted) {
            st.polylineStarted = true;
            // DrawFormulaRecord moves to the point for a non-zero param1 and draws a line to it
            // for 0. The change goes into the copy, so the series keeps its record.
            record.param1 = 1;
        }
        break;
    case 5: {
        const POINT pv = at(xi, v.value);
        if (v.value == r->value) {
            a.p1 = a.p2 = pv;
            break;
        }
        const POINT pr = at(xi, r->value);
        a.p1 = pv.y <= pr.y ? pv : pr;
        a.p2 = pv.y <= pr.y ? pr : pv;
        // One row more, so two different values on the same pixel still give a stick of height 1.
        a.p2.y += 1;
        break;
    }
    case 11:
        break;
    case 14:
        FillGradientColumn(in, i, *r);
        return true;
    case 16:
        FillRegionColumn(in, i, level, ValueToPixel(r->value), st);
        return true;
    case 22:
        FillBandColumn(in, i, *r);
        return true;
    case 17: {
        auto levelPoint = [this](double x, int lv) {
            POINT p{};
            PointToPixelF(&p, static_cast<float>(x - m_plot.left), static_cast<float>(lv));
            return p;
        };
        const int secondLevel = ValueToPixel(r->value);
        // Both series start at the current point after a gap.
        const bool joined = st.previousLevel != -1 && st.previousSecondLevel != -1 && i > in.first;
        a.p2 = levelPoint(xi, level);
        a.q2 = levelPoint(xi, secondLevel);
        a.p1 = joined ? levelPoint(in.positions[i - 1].x, st.previousLevel) : a.p2;
        a.q1 = joined ? levelPoint(in.positions[i - 1].x, st.previousSecondLevel) : a.q2;
        st.previousLevel = level;
        st.previousSecondLevel = secondLevel;
        break;
    }
    case 21: {
        a.p1 = at(xi, v.value);
        a.p2 = a.p1;
        if (r->param1 == 1 && i > 0)
            a.p2 = at(in.positions[i - 1].x, r->value);
        break;
    }
    case 23:
        a.p1 = a.p2 = at(xi, v.value);
        if (in.lineFlags)
            *in.lineFlags |= LINE_HAS_VERTLINE;
        break;
    default: {
        const POINT p = at(xi, v.value);
        // The anchors outlive the call in st, so the p2 left by the previous bar starts this
        // segment. After a gap the segment shrinks to a point.
        a.p1 = st.previousLevel != -1 ? a.p2 : p;
        a.p2 = p;
        st.previousLevel = level;
        break;
    }
    }
    DrawFormulaRecord(in.flags, in.ordinal, *in.line, a, v, record, i, in.barWidth, &in.positions[i], bar);
    return true;
}

// Stacks 25 bands upwards from the plot bottom, from the colour in params 1 to 3 towards the one
// in the low 24 bits of the value. Steps are whole numbers: a channel going from 250 to 0 falls by
// 10 per band, and a difference under 25 gives no step. In a plot 260 high the bands take 250 rows
// and the last colour fills the other 10; under 25 rows, one plain fill remains.
void CStdChartDrawer::FillGradientColumn(const IndicatorLinePaint& in, int i, const CalcExtra& r)
{
    const int plotLeft = m_plot.left;
    const int left = i > 0 ? std::max(plotLeft, Trunc(in.positions[i - 1].x)) : plotLeft;
    const int right = std::max(plotLeft, Trunc(in.positions[i].x));
    if (right <= left)
        return;
    const COLORREF a = RGB(r.param1, r.param2, r.param3);
    const COLORREF b = static_cast<COLORREF>(static_cast<int64_t>(r.value) & 0xFFFFFF);
    const int dr = (GetRValue(a) - GetRValue(b)) / 25;
    const int dg = (GetGValue(a) - GetGValue(b)) / 25;
    const int db = (GetBValue(a) - GetBValue(b)) / 25;
    const int band = (m_plot.bottom - m_plot.top) / 25;
    COLORREF c = a;
    int bottom = m_plot.bottom;
    for (int k = 0; k < 25 && band > 0; ++k) {
        m_pDC->FillSolidRect(left, bottom - band, right - left, band, c);
        bottom -= band;
        c = Lowered(c, dr, dg, db);
    }
    if (bottom > m_plot.top)
        m_pDC->FillSolidRect(left, m_plot.top, right - left, bottom - m_plot.top, c);
}

void CStdChartDrawer::FillRegionColumn(const IndicatorLinePaint& in, int i, int level, int secondLevel,
                                       RecordLineState& st)
{
    const int previous = st.previousLevel;
    const int previousSecond = st.previousSecondLevel;
    // Stored before the tests below, so a column that is not painted still gives the next one its
    // left edge.
    st.previousLevel = level;
    st.previousSecondLevel = secondLevel;
    if (previous == -1 || previousSecond == -1 || i <= in.first)
        return;
    // Series that cross inside the column leave it empty.
    const int before = previous - previousSecond;
    const int after = level - secondLevel;
    if ((before > 0 && after < 0) || (before < 0 && after > 0))
        return;
    auto at = [this](double x, int lv) {
        POINT p{};
        PointToPixelF(&p, static_cast<float>(x - m_plot.left), static_cast<float>(lv));
        return p;
    };
    const double x0 = in.positions[i - 1].x;
    const double x1 = in.positions[i].x;
    const POINT quad[] = {at(x1, level), at(x1, secondLevel), at(x0, previousSecond), at(x0, previous)};
    CRgn region;
    if (!region.CreatePolygonRgn(quad, 4, ALTERNATE))
        return;
    CBrush brush(in.line->m_crColor);
    m_pDC->FillRgn(&region, &brush);
}

// Fills between two series, coloured by which one is higher. The record value and this bar's value
// are the ends of the first series; the text holds two hex colours and the ends of the second,
// split by single characters, as in "FF,FF00,10.5,11". If fewer than four values can be read,
// nothing is painted.
void CStdChartDrawer::FillBandColumn(const IndicatorLinePaint& in, int i, const CalcExtra& r)
{
    if (r.param1 != 1 || i <= in.first || !r.text)
        return;
    unsigned long colour1 = 0, colour2 = 0;
    double second0 = 0, second1 = 0;
    if (std::sscanf(r.text->GetString(), "%lx%*c%lx%*c%lf%*c%lf", &colour1, &colour2, &second0, &second1) != 4)
        return;
    auto at = [this](double x, double value) {
        POINT p{};
        PointToPixelF(&p, static_cast<float>(x - m_plot.left), static_cast<float>(ValueToPixel(value)));
        return p;
    };
    const double x0 = in.positions[i - 1].x;
    const double x1 = in.positions[i].x;
    const POINT a0 = at(x0, r.value), a1 = at(x1, in.values[i].value);
    const POINT b0 = at(x0, second0), b1 = at(x1, second1);
    // Device y grows downwards: the second series is above where its y is smaller.
    auto fill = [this](std::initializer_list<POINT> pts, bool secondAbove, COLORREF c1, COLORREF c2) {
        std::vector<POINT> v(pts);
        CRgn region, plot, clipped;
        if (!region.CreatePolygonRgn(v.data(), static_cast<int>(v.size()), ALTERNATE) ||
            !plot.CreateRectRgnIndirect(&m_plot) || !clipped.CreateRectRgn(0, 0, 0, 0))
            return;
        // CombineRgn needs an existing target, hence the empty region made above. The cut keeps
        // values beyond the plot from painting outside it.
        clipped.CombineRgn(&region, &plot, RGN_AND);
        CBrush brush(secondAbove ? c1 : c2);
        m_pDC->FillRgn(&clipped, &brush);
    };
    const COLORREF c1 = static_cast<COLORREF>(colour1 & 0xFFFFFF);
    const COLORREF c2 = static_cast<COLORREF>(colour2 & 0xFFFFFF);
    const int d0 = b0.y - a0.y;
    const int d1 = b1.y - a1.y;
    if ((d0 <= 0 && d1 <= 0) || (d0 >= 0 && d1 >= 0)) {
        fill({a0, a1, b1, b0}, d0 < 0 || d1 < 0, c1, c2);
        return;
    }
    // The two segments cross inside the column: cut it there.
    const double t = static_cast<double>(d0) / (d0 - d1);
    const POINT cross{Trunc(a0.x + (a1.x - a0.x) * t), Trunc(a0.y + (a1.y - a0.y) * t)};
    fill({a0, cross, b0}, d0 < 0, c1, c2);
    fill({cross, a1, b1}, d1 < 0, c1, c2);
}
