// The engine's painters of minute series: volume sticks, sticks from the
// middle of the plot and integer lines. The figures lay their plots out one
// data unit a pixel, so heights are pixels above the plot's bottom.
#include <cstring>

#include "draw/figures/StdChartDrawer.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

namespace {

// Paints minute series as GDI sticks and lines, one value to each x slot, on the DC the engine
// currently holds. The two volume entry points differ only in where a minute's price comes from
// and share one template, which measures heights from the plot's bottom, while the centre sticks
// work out device pixels themselves. Each painter returns before selecting a pen when its input
// can't be drawn, and otherwise selects the old pen back before its own pens are destroyed.
constexpr int32_t kNoData = 2147483647;
// Written as a subtraction because the literal 2147483648 does not fit an int, so it could not
// simply be negated.
constexpr int32_t kNoDataLow = -2147483647 - 1;

int Trunc(double v) { return static_cast<int>(v); }

CPen PenOf(const CColorItem& item)
{
    return CPen(item.m_nPenStyle < 0 ? PS_SOLID : item.m_nPenStyle, item.m_nPenWidth, item.m_crColor);
}

}  // namespace

// With colourByPrice false, priceAt is never called, so the callers may wrap a null array in it;
// the sticks then all take the up pen.
template <class PriceAt>
void CStdChartDrawer::DrawSticks(const BarSlot* xs, PriceAt priceAt, bool colourByPrice, const int32_t* volumes,
                                 int n, double max, double base, const CColorItem& up, const CColorItem& down)
{
    // base >= max also keeps the divisor max - base above zero.
    if (!m_pDC || !xs || !volumes || base >= max || n <= 0)
        return;
    CPen upPen = PenOf(up);
    CPen downPen = PenOf(down);
    CPen* old = m_pDC->SelectObject(&upPen);
    // Mirrors the pen now selected, so that pens are swapped only where the direction changes.
    bool falling = false;
    const int left = PlotLeft();
    const int height = PlotHeight();
    for (int i = 0; i < n; ++i) {
        const float x = xs[i].x;
        if (!IsValidFloat(&x))
            continue;
        // An unchanged price counts as not falling, and the first minute has no earlier one and
        // keeps the up pen.
        if (colourByPrice && i > 0) {
            const bool fell = priceAt(i) < priceAt(i - 1);
            if (fell != falling) {
                m_pDC->SelectObject(fell ? &downPen : &upPen);
                falling = fell;
            }
        }
        if (volumes[i] == base)
            continue;
        // Rounded to the nearest pixel, then one less. With base 0, max 200 and a height of 100, a
        // volume of 50 gives 25.5, cut to 25, and a top at 24; the largest volume ends at 99.
        const int h = Trunc((volumes[i] - base) * height / (max - base) + 0.5) - 1;
        POINT from{}, to{};
        PointToPixelF(&from, x - left, 1.0f);
        PointToPixelF(&to, x - left, static_cast<float>(h));
        m_pDC->MoveTo(from);
        m_pDC->LineTo(to);
    }
    m_pDC->SelectObject(old);
}

void CStdChartDrawer::DrawVolumeSticks2(const BarSlot* xs, const int32_t* prices, const int32_t* volumes, int n,
                                        double max, double base, const CColorItem& up, const CColorItem& down)
{
    DrawSticks(xs, [prices](int i) { return prices[i]; }, prices != nullptr, volumes, n, max, base, up, down);
}

void CStdChartDrawer::DrawVolumeSticks(const BarSlot* xs, const MinutePoint* records, const int32_t* volumes, int n,
                                       double max, double base, const CColorItem& up, const CColorItem& down)
{
    DrawSticks(xs, [records](int i) { return records[i].price; }, records != nullptr, volumes, n, max, base, up,
               down);
}

void CStdChartDrawer::DrawCentreSticks(const BarSlot* xs, const int32_t* values, int n, double max,
                                       const CColorItem& up, const CColorItem& down)
{
    if (!m_pDC || !xs || !values || n <= 0)
        return;
    const int height = m_plot.bottom - m_plot.top;
    // The zero line is the plot's middle, or its top edge when there are no grid rows.
    const int centre = m_plot.top + (m_nGridRows != 0 ? height / 2 : 0);
    CPen upPen = PenOf(up);
    CPen downPen = PenOf(down);
    CPen* old = m_pDC->SelectObject(&upPen);
    for (int i = 0; i < n; ++i) {
        const int32_t v = values[i];
        if (v == kNoData)
            continue;
        // Nothing can be scaled against a maximum of 0.
        if (max == 0.0)
            break;
        const float x = xs[i].x;
        if (!IsValidFloat(&x) || v == 0)
            continue;
        // A value equal to max spans the whole height, so a stick stays in its half only up to
        // about max / 2.
        const double l = height * static_cast<double>(v) / max + 0.5;
        const int px = Trunc(x);
        m_pDC->SelectObject(v > 0 ? &upPen : &downPen);
        m_pDC->MoveTo(px, centre);
        // LineTo leaves out its end pixel. With height 200 and max 100, a value of 10 gives 20.5
        // and ends at centre - 21, while -10 gives -19.5, cut to -19, and ends at centre + 20.
        m_pDC->LineTo(px, v > 0 ? centre - (Trunc(l) + 1) : centre - Trunc(l) + 1);
    }
    m_pDC->SelectObject(old);
}

void CStdChartDrawer::DrawIntLine(UINT flags, const BarSlot* xs, const int32_t* values, int n, int high, int low,
                                  const CColorItem& color)
{
    if (!m_pDC || !xs || !values || n < 1 || high == low)
        return;
    CPen pen = PenOf(color);
    CPen* old = m_pDC->SelectObject(&pen);
    const int height = m_plot.bottom - m_plot.top;
    bool started = false;
    POINT last{};
    for (int i = 0; i < n; ++i) {
        const int32_t v = values[i];
        const float x = xs[i].x;
        // Either marker breaks the line, and the next value starts a new piece with MoveTo. A bad
        // x below only skips its point, so the line runs on across it.
        if (v == kNoData || v == kNoDataLow) {
            started = false;
            continue;
        }
        if (!IsValidFloat(&x))
            continue;
        POINT p{};
        // The differences are taken in double because they could overflow an int. With low 100,
        // high 200 and a height of 80, a value of 150 lies 40 pixels up.
        const double level = static_cast<double>(v - static_cast<double>(low)) * height / (high - static_cast<double>(low));
        PointToPixelF(&p, x - m_plot.left, static_cast<float>(Trunc(level)));
        if (started)
            m_pDC->LineTo(p);
        else
            m_pDC->MoveTo(p);
        started = true;
        last = p;
    }
    // This flag carries the last level on to the plot's right edge, unless the series ends in a
    // gap.
    if (started && (flags & 0x20000000))
        m_pDC->LineTo(m_plot.right, last.y);
    m_pDC->SelectObject(old);
}
