// The price chart's bars in the shapes of the other chart types (close
// line, US bars, towers, volume candles, point-and-figure).
#include <algorithm>

#include "draw/figures/BarSignals.h"
#include "draw/figures/StdChartDrawer.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

// Paints a run of price bars in the shape of the chosen chart type, leaving the shape itself to
// DrawBarWithSignals. One pass adds up the volume of the whole run, and a second turns each bar's
// prices into pixels, builds its body rectangle and hands both over with the pens and brushes.
// Bars are indexed from the start of the full array, but xs from the first bar shown.
void CStdChartDrawer::DrawShapedBars(UINT chartType, const float* xs, const KLineRecord* bars, int first, int n, int w,
                                     const CColorItem& up, const CColorItem& down, const CColorItem& upFill,
                                     const CColorItem& downFill)
{
    if (!m_pDC || n < 1 || !bars || !xs || first < 0)
        return;
    CPen upPen(PS_SOLID, up.m_nPenWidth, up.m_crColor);
    CPen downPen(PS_SOLID, down.m_nPenWidth, down.m_crColor);
    CBrush upBrush(upFill.m_crColor);
    CBrush downBrush(downFill.m_crColor);
    CPen* oldPen = m_pDC->SelectObject(&upPen);
    BarPaintSettings settings;
    settings.chartType = chartType;
    settings.flags = kNoBarMarks;
    // Volume candles share the width by the volume shown.
    for (int i = first; i < first + n; ++i)
        settings.shapes.totalVolume += std::max(0.0, static_cast<double>(bars[i].m_nVolume));
    for (int i = first; i < first + n; ++i) {
        const KLineRecord& bar = bars[i];
        if (!IsValidPrice(&bar.m_nDate) || !IsValidPrice(&bar.m_nClose))
            continue;
        // With first 50, bar 52 stands at xs[2].
        const float x = xs[i - first];
        if (!IsValidFloat(&x))
            continue;
        const float px = x - static_cast<float>(m_plot.left);
        POINT top{}, bottom{}, a{}, b{};
        PointToPixelF(&top, px, static_cast<float>(ValueToPixel(bar.m_nHigh)));
        PointToPixelF(&bottom, px, static_cast<float>(ValueToPixel(bar.m_nLow)));
        // The half width is an integer division: a w of 7 puts the sides 3 pixels left and right
        // of x.
        PointToPixelF(&a, px - static_cast<float>(w / 2), static_cast<float>(ValueToPixel(bar.m_nOpen)));
        PointToPixelF(&b, px + static_cast<float>(w / 2), static_cast<float>(ValueToPixel(bar.m_nClose)));
        // Pixel y grows downward, so open or close may be the upper edge; the min and max put the
        // corners in order for either direction.
        const RECT body{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        // The bar before the run is read too when first > 0, so the first one shown is compared
        // like the others.
        const BOOL rising = IsRisingBar(bar, i > 0 ? &bars[i - 1] : nullptr);
        DrawBarWithSignals(*this, settings, bar, {}, rising, i, top.x, top.y, bottom.y, body, &upPen, &upBrush,
                           &downPen, &downBrush);
    }
    m_pDC->SelectObject(oldPen);
}
