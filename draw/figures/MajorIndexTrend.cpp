// The market-index price figure.
#include "draw/figures/MajorIndexTrend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "draw/base/PublicData.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

namespace {

int Trunc(double v) { return static_cast<int>(v); }

}  // namespace

// A slot count below 1 is raised to 1, so the layout has at least one slot.
CDrawTMajorIndexTrend::CDrawTMajorIndexTrend(const RECT* rect, int slots, int rows, UINT style)
    : CDrawTechKLine(rect, "[大盘-分时走势]", 2)
{
    m_wDisplayFlags = 1;
    SetAxisRows(rows, TRUE);
    m_nBarSlots = std::max(slots, 1);
    if (m_pEngine)
        m_pEngine->AddStyle(style | 0x4700);
    // Lays the slots out again now that their number and the engine's style are set.
    RecalAxisScalePos();
}

void CDrawTMajorIndexTrend::RecalAxisScalePos()
{
    if (!m_pEngine)
        return;
    m_nVisibleBars = m_nBarSlots;
    LayOutMinuteSlots(*m_pEngine, m_drawRect, m_rect, m_nBarSlots, m_barPositions);
    m_pEngine->SetGridRows(std::max(m_nRowCount, 1));
    // The full range is twice the half range: a half range of 60 over 6 rows gives a step of 20.
    if (m_nBarSlots != 0 && m_nRowCount > 0)
        m_dValueStep = 2 * m_dHalfRangeExact / m_nRowCount;
}

// With a reference of 3000, 45 is 1.5 %, so k is 1 + 1 = 2 and the result 60, while 30 is exactly
// 1 % and stays. The exact value keeps the fraction the return value loses: 2 % of 3025 is 60.5,
// returned as 60. A zero reference would divide by zero and is let through unchanged.
int CDrawTMajorIndexTrend::WholePercentHalfRange(int halfRange, int reference, double* exact)
{
    // The 64-bit product is needed because a half range above 214748 times 10000 no longer fits an
    // int.
    if (reference == 0 || (static_cast<int64_t>(halfRange) * 10000 / reference) % 100 == 0) {
        *exact = halfRange;
        return halfRange;
    }
    const int k = 1 - Trunc(-100.0 * halfRange / reference);
    *exact = reference * k * 0.01;
    return Trunc(*exact);
}

// The series are kept as pointers, not copied, so the caller's arrays must stay alive until the
// next update. An empty update drops them and sets the half range to 0, which lets the next one
// start afresh.
void CDrawTMajorIndexTrend::OnUpdate(const MinuteSeriesInput& in)
{
    m_nPointCount = in.count;
    if (in.count <= 0) {
        m_nHalfRange = 0;
        m_dValueStep = 0.0;
        m_pPrices = m_pAverages = m_pNetCounts = nullptr;
        return;
    }
    m_pPrices = in.prices;
    m_pAverages = in.averages;
    m_pNetCounts = in.series1;
    const int before = m_nHalfRange;
    const int oldReference = m_nReference;
    m_nReference = in.reference;
    const int first = std::max(in.firstChanged, 0);
    // After the first update only rises above the reference widen the range.
    int p = 0;
    if (m_pPrices) {
        if (before == 0) {
            for (int i = first; i < in.count; ++i)
                if (m_pPrices[i] > 0 && m_pPrices[i] != 2147483647)
                    p = std::max(p, std::abs(m_pPrices[i] - m_nReference));
        } else {
            int most = before;
            for (int i = first; i < in.count; ++i)
                if (m_pPrices[i] != 2147483647)
                    most = std::max(most, m_pPrices[i]);
            p = most - m_nReference;
        }
    }
    // The difference is negative when no price lies above the reference; the maximum then keeps
    // the former half range.
    m_nHalfRange = std::max(m_nHalfRange, p);
    // Averages widen the range in both directions on every update, unlike prices.
    if (m_pAverages)
        for (int i = first; i < in.count; ++i)
            if (m_pAverages[i] != 2147483647)
                m_nHalfRange = std::max(m_nHalfRange, std::abs(m_pAverages[i] - m_nReference));
    // With neither the range nor the reference changed, the rounded half range and the step still
    // hold. A new reference alone requires rounding again, because the percentages shift.
    if (m_nHalfRange == before && m_nReference == oldReference)
        return;
    m_nHalfRange = WholePercentHalfRange(m_nHalfRange, m_nReference, &m_dHalfRangeExact);
    if (m_nRowCount > 0)
        m_dValueStep = 2 * m_dHalfRangeExact / m_nRowCount;
}

void CDrawTMajorIndexTrend::AxisRange(double* min, double* max) const
{
    // Half the rows go to each side of the reference. With 3000, a step of 20 and 6 rows the axis
    // runs from 2940 to 3060; adding 0.5 before truncating rounds to the nearest whole value.
    const int r = m_nRowCount / 2;
    *max = Trunc(m_nReference + r * m_dValueStep + 0.5);
    *min = Trunc(m_nReference - r * m_dValueStep + 0.5);
}

void CDrawTMajorIndexTrend::Draw(CDC* dc, const RECT*)
{
    if (!dc || m_nRowCount <= 0 || m_nBarSlots <= 0 || !m_pEngine)
        return;
    const int first = FirstBar();
    // The smallest of the three limits keeps the loops within the visible slots, the day's slots
    // and the points received.
    const int n = std::min({m_nVisibleBars, m_nBarSlots - first, m_nPointCount - first});
    double lo = 0, hi = 0;
    AxisRange(&lo, &hi);
    // DataToPixel and PixelToData scale by these two, so they must match the axis drawn below.
    m_valueMin = CalcValue(lo);
    m_valueMax = CalcValue(hi);
    if (!m_pEngine->BeginDraw(dc))
        return;
    m_pEngine->SetValueScale(lo, hi, m_dValueStep, m_nReference, m_nPriceDivisor, m_nPriceDecimals, 0);
    m_pEngine->DrawFrame();
    m_pEngine->DrawGrid();
    m_pEngine->DrawTrendPriceAxis();
    CPublicData* data = GetPublicData();
    if (n > 0) {
        if (m_pNetCounts) {
            // Sticks of both signs from the middle; 100 reaches half the height.
            const int middle = (m_pEngine->PlotTop() + m_pEngine->PlotBottom()) / 2;
            const int height = m_pEngine->PlotHeight();
            CPen up(PS_SOLID, 1, data->ColorOf(9)), down(PS_SOLID, 1, data->ColorOf(10));
            CPen* old = dc->SelectObject(&up);
            for (int i = 0; i < n; ++i) {
                const int v = m_pNetCounts[first + i];
                if (v == 0 || v == 2147483647)
                    continue;
                dc->SelectObject(v > 0 ? &up : &down);
                // Positions are counted from the first visible bar, values from the start of the
                // day, hence i here and first + i above.
                const int x = Trunc(m_barPositions[static_cast<size_t>(i)].x);
                dc->MoveTo(x, middle);
                dc->LineTo(x, middle - Trunc(static_cast<double>(v) * height / 200));
            }
            // Both pens are local, so the old one must be back in place before they are destroyed.
            dc->SelectObject(old);
        }
        if (m_pPrices)
            DrawMinuteIntLine(dc, *this, m_pPrices, first, n, data->ColorOf(30), true);
        if (m_pAverages)
            DrawMinuteIntLine(dc, *this, m_pAverages, first, n, data->ColorOf(32), true);
    }
    m_pEngine->EndDraw();
}
