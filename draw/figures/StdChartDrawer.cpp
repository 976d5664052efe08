/*
 * Maps between pixels and data values and paints grids, candles and value lines on a device
 * context held for one drawing. BeginDraw wraps the caller's DC in a chart DC and EndDraw drops
 * it; the painters in between share it through m_pDC and return at once while that is null. Bars
 * and values are indexed by their place in the whole series but x positions by their place in the
 * visible window, so the painters read xs[i - first] beside bars[i] or values[i].
 */
#include "draw/figures/StdChartDrawer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "draw/base/PublicData.h"
#include "platform/base/Geometry.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

namespace {

int Trunc(double v) { return static_cast<int>(v); }

// Selects a pen for the painter's lifetime and puts the previous one back.
class PenScope {
public:
    // A negative pen style, such as PEN_STYLE_BOXES, is a marker and no GDI style, so the pen is
    // solid then.
    PenScope(CChartDC* dc, const CColorItem& item)
        : m_dc(dc), m_pen(item.m_nPenStyle < 0 ? PS_SOLID : item.m_nPenStyle, item.m_nPenWidth, item.m_crColor)
    {
        m_old = m_dc->SelectObject(&m_pen);
    }
    // The old pen goes back before m_pen is destroyed, as a GDI object must not be deleted while
    // selected. Copying is barred because each copy would restore the pen again.
    ~PenScope() { m_dc->SelectObject(m_old); }
    PenScope(const PenScope&) = delete;
    PenScope& operator=(const PenScope&) = delete;
    CPen* pen() { return &m_pen; }

private:
    CChartDC* m_dc;
    CPen m_pen;
    CPen* m_old = nullptr;
};

}  // namespace

// Only stores the corners, in any order and even when empty; the scales PixelToPoint uses are not
// recomputed here.
BOOL CStdChartDrawer::SetDataRange(double x0, double y0, double x1, double y1)
{
    m_dOriginX = x0;
    m_dOriginY = y0;
    m_dEndX = x1;
    m_dEndY = y1;
    return TRUE;
}

// The scales are data units per pixel, and y is measured up from the plot's bottom because pixel
// rows grow downwards. With bottom 200, scale 2 and origin 1000, pixel row 150 gives 1100.
void CStdChartDrawer::PixelToPoint(const POINT* pt, float* x, float* y) const
{
    *x = static_cast<float>((pt->x - m_plot.left) * m_dScaleX + m_dOriginX);
    *y = static_cast<float>((m_plot.bottom - pt->y) * m_dScaleY + m_dOriginY);
}

// Converts the caller's rectangle in place, so it comes back in pixels. Each coordinate is checked
// for -1 on its own.
int CStdChartDrawer::HitTest(UINT flags, const POINT* pt, RECT* rc, short index)
{
    auto convert = [this](LONG& x, LONG& y) {
        POINT p{};
        PointToPixelF(&p, static_cast<float>(x), static_cast<float>(y));
        if (x != -1)
            x = p.x;
        if (y != -1)
            y = p.y;
    };
    convert(rc->left, rc->top);
    convert(rc->right, rc->bottom);
    return CChartDrawer::HitTest(flags, pt, rc, index);
}

BOOL CStdChartDrawer::BeginDraw(CDC* dc)
{
    if (!dc)
        return FALSE;
    // Everything the engine paints goes through a chart DC, so a printed
    // chart gets its colours substituted.
    if (!m_chartDC || dc != &*m_chartDC) {
        m_chartDC.reset();
        m_chartDC.emplace(dc);
    }
    m_pDC = &*m_chartDC;
    m_nSavedBkMode = m_pDC->SetBkMode(TRANSPARENT);
    return TRUE;
}

void CStdChartDrawer::EndDraw()
{
    // The mode is restored while the chart DC still exists, since m_pDC points into m_chartDC.
    if (m_pDC)
        m_pDC->SetBkMode(m_nSavedBkMode);
    m_pDC = nullptr;
    m_chartDC.reset();
}

void CStdChartDrawer::DrawGridLines(const float* rows, int rowCount, const float* columns, int columnCount)
{
    if (!m_pDC)
        return;
    CPublicData* data = GetPublicData();
    if (CColorItem* h = data->GetColorItem(m_colorIds[2]); h && rows) {
        PenScope pen(m_pDC, *h);
        for (int i = 0; i < rowCount; ++i) {
            const int y = Trunc(rows[i]);
            // Lines on or outside the plot's edges are skipped, so the grid never paints over the
            // border.
            if (y <= m_plot.top || y >= m_plot.bottom)
                continue;
            m_pDC->MoveTo(m_plot.left, y);
            m_pDC->LineTo(m_plot.right, y);
        }
    }
    if (CColorItem* v = data->GetColorItem(m_colorIds[1]); v && columns) {
        PenScope pen(m_pDC, *v);
        for (int i = 0; i < columnCount; ++i) {
            const int x = Trunc(columns[i]);
            if (x <= m_plot.left || x >= m_plot.right)
                continue;
            m_pDC->MoveTo(x, m_plot.top);
            m_pDC->LineTo(x, m_plot.bottom);
        }
    }
}

// A bar that closes where it opened is judged by the previous close: at 1000 after 1010 it falls,
// at 1000 after 1000 it rises. Without a previous bar it rises.
BOOL CStdChartDrawer::IsRisingBar(const KLineRecord& bar, const KLineRecord* previous) const
{
    if (bar.m_nClose != bar.m_nOpen)
        return bar.m_nClose > bar.m_nOpen;
    return previous == nullptr || bar.m_nClose >= previous->m_nClose;
}

void CStdChartDrawer::DrawCandles(const float* xs, const KLineRecord* bars, int first, int n, int w,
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
    // Must match the pen selected just above, or the first bars would be drawn in the wrong
    // colour.
    BOOL selectedRising = TRUE;
    RECT previousBody{-1, -1, -1, -1};
    for (int i = first; i < first + n; ++i) {
        const KLineRecord& bar = bars[i];
        if (!IsValidPrice(&bar.m_nDate) || !IsValidPrice(&bar.m_nClose))
            continue;
        const float x = xs[i - first];
        if (!IsValidFloat(&x))
            continue;
        const int yHigh = ValueToPixel(bar.m_nHigh);
        const int yLow = ValueToPixel(bar.m_nLow);
        const int yOpen = ValueToPixel(bar.m_nOpen);
        const int yClose = ValueToPixel(bar.m_nClose);
        const float px = x - static_cast<float>(m_plot.left);
        POINT top{}, bottom{}, a{}, b{};
        PointToPixelF(&top, px, static_cast<float>(yHigh));
        PointToPixelF(&bottom, px, static_cast<float>(yLow));
        // The half width is an integer division, so w of 5 reaches 2 to each side and w of 1
        // leaves no width.
        PointToPixelF(&a, px - static_cast<float>(w / 2), static_cast<float>(yOpen));
        PointToPixelF(&b, px + static_cast<float>(w / 2), static_cast<float>(yClose));
        // Open may lie above or below close, so the corners are sorted into a proper rectangle.
        RECT body{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        if (EqualRect(&body, &previousBody))
            continue;
        previousBody = body;
        // The previous bar is taken from the whole series, even from left of the window, so the
        // first visible bar keeps its colour when the chart scrolls.
        const BOOL rising = IsRisingBar(bar, i > 0 ? &bars[i - 1] : nullptr);
        // The pen changes only when the rise changes.
        if (rising != selectedRising) {
            m_pDC->SelectObject(rising ? &upPen : &downPen);
            selectedRising = rising;
        }
        PaintCandle(top.x, top.y, bottom.y, body, rising ? &upBrush : &downBrush);
        // The bar's ex-rights, memo, signal and news icons, as the shaped bars carry them.
        DrawBarMarks(top.x, PlotBottom(), bar);
    }
    m_pDC->SelectObject(oldPen);
}

// Collects neighbouring valid points into a run and paints each run as one polyline. Valid, valid,
// missing, valid gives one line of two points; the lone last point draws nothing.
void CStdChartDrawer::DrawValueLine(const float* xs, const CalcValue* values, int first, int n,
                                    const CColorItem& color)
{
    if (!m_pDC || n < 1 || !xs || !values || first < 0)
        return;
    PenScope pen(m_pDC, color);
    std::vector<POINT> run;
    auto flush = [&] {
        if (run.size() > 1)
            m_pDC->Polyline(run.data(), static_cast<int>(run.size()));
        run.clear();
    };
    for (int i = first; i < first + n; ++i) {
        const float x = xs[i - first];
        if (!values[i].IsValid() || !IsValidFloat(&x)) {
            flush();
            continue;
        }
        POINT p{};
        PointToPixelF(&p, x - static_cast<float>(m_plot.left), static_cast<float>(ValueToPixel(values[i].value)));
        run.push_back(p);
    }
    // The last run has no missing value after it to end it, so it is painted here.
    flush();
}
