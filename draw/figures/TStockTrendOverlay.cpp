/*
 * Draws another stock's minute prices on an axis centred on that stock's own reference price. Draw
 * chooses the value step, hands the axis to the engine, then strokes the line between BeginDraw
 * and EndDraw. A legend click stores this overlay's index in one variable shared by the whole
 * program, and Draw compares against it to choose the bold pen.
 */
#include "draw/figures/TStockTrendOverlay.h"

#include <algorithm>

#include "draw/base/PublicData.h"

namespace {

int16_t g_selectedOverlay = -1;
// The price line of the minute figure, for an overlay without a colour.
constexpr int kPriceLineColor = 30;

}  // namespace

CDrawTStockTrendOverlay::CDrawTStockTrendOverlay(const RECT* rect, int slots, int rows)
    : CDrawTStockTrend(rect, slots, rows)
{
    SetOverlay(true);
}

void CDrawTStockTrendOverlay::MarkForRemoval(int index) { g_selectedOverlay = static_cast<int16_t>(index); }

int CDrawTStockTrendOverlay::SelectedOverlay() { return g_selectedOverlay; }

BOOL CDrawTStockTrendOverlay::HitOverlayLegend(uint32_t packed, int x, int y)
{
    RECT title{};
    m_pEngine->GetTitleRect(&title);
    const int left = static_cast<int>(packed & 0xFFFF);
    const RECT legend{left, title.top, left + static_cast<int>(packed >> 16), title.top + 20};
    if (x < legend.left || x >= legend.right || y < legend.top || y >= legend.bottom)
        return FALSE;
    MarkForRemoval(m_nOverlayIndex);
    if (GetPane())
        GetPane()->InvalidateFigure(this);
    return TRUE;
}

void CDrawTStockTrendOverlay::Draw(CDC* dc, const RECT* area)
{
    if (!dc || m_nRowCount <= 0 || m_nBarSlots <= 0 || !m_pEngine)
        return;
    // Rows per half of the axis, so an odd row count loses its last row.
    const int r = m_nRowCount / 2;
    double step = m_dValueStep;
    // The shared range is a fraction of the reference: with reference 1000, range 0.05 and 4 rows
    // the step is 25 and the axis runs from 950 to 1050.
    if (m_pShared && m_pShared->mode != 0 && m_pShared->range != 0 && r > 0)
        step = 2.0 * m_nReference * m_pShared->range / (2 * r);
    else if (m_pShared && m_pShared->mode == 0 && m_bMultiDay)
        step = m_pShared->range;
    // Rounded ends, unlike the price figure under it.
    const double hi = static_cast<int>(m_nReference + r * step + 0.5);
    const double lo = static_cast<int>(m_nReference - r * step + 0.5);
    m_valueMin = CalcValue(lo);
    m_valueMax = CalcValue(hi);
    if (!m_pEngine->BeginDraw(dc))
        return;
    m_pEngine->SetValueScale(lo, hi, step, m_nReference, m_nPriceDivisor, m_nPriceDecimals, -1);
    const int first = std::max(FirstBar(), 0);
    // Negative when the first shown slot lies past the last point, hence the test before drawing.
    const int n = std::min(m_nPointCount - first, m_nVisibleBars);
    if (m_pPrices && n > 0) {
        const COLORREF color = m_pLineColor ? m_pLineColor->m_crColor : GetPublicData()->ColorOf(kPriceLineColor);
        DrawMinuteIntLine(dc, *this, m_pPrices, first, n, color, true, IsMarkedForRemoval() ? 2 : 1);
    }
    m_pEngine->EndDraw();
    CQKMinuteFigure::Draw(dc, area);
}
