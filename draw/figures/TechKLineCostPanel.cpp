// The K-line figure's answers to formula changes, its cost-panel variant
// beside the chart (the moving cost distribution of the chart's cursor bar),
// and the indicator drawn on its own scale for the minute and index figures.
#include <algorithm>
#include <cmath>

#include "draw/base/DrawHelpers.h"
#include "draw/base/PublicData.h"
#include "draw/figures/ChartImages.h"
#include "draw/figures/CostDistribution.h"
#include "draw/figures/TechKLine.h"
#include "draw/figures/ZoomTables.h"
#include "formula/engine/Expression.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinUser.h"

namespace {

constexpr uint16_t kDisplayCostPanel = 0x4;
constexpr uint16_t kDisplayKLine = 0x2;
// A figure with this style bit keeps its title colour when the view updates without a formula.
constexpr UINT kStyleOverlay = 0x40000;
constexpr int kFontTitle = 2013;
constexpr int kFontCost = 2025;
constexpr int kColorBackground = 4;

// Windows gives the same id for the same string throughout the session, so the static only saves
// repeating the registration call.
UINT CompileUpdateMessage()
{
    static const UINT message = ::RegisterWindowMessageA("Compile Update Data");
    return message;
}

}  // namespace

constexpr RECT kNoRect{};

// Starts on an empty rectangle in cost-panel mode. The maximum starts at a very low value and the
// minimum at a very high one, so the first real value replaces both. The body width is worked out
// from the pitch, so the pitch has to be set first.
CDrawTechKLine::CDrawTechKLine() : CQKMinuteFigure(&kNoRect, 0, 0, 0, 0)
{
    m_wDisplayFlags = kDisplayCostPanel;
    m_nRowHeight = 36;
    m_nBarSlots = 0;
    m_drawRect.top += 14;
    m_margins.top = 14;
    m_valueMax = CalcValue(-2147483648.0);
    m_valueMin = CalcValue(2147483647.0);
    m_nZoomLevel = 0;
    m_dPitch = zoom::PitchAt(0, false);
    m_dBody = zoom::BodyForLevel(m_dPitch, false);
    RecalAxisScalePos();
}

// One calculator is shared by all figures and built on first use, so nothing may rely on it still
// holding a particular figure's result.
CCostDistribution& CDrawTechKLine::CostDistribution()
{
    static CCostDistribution cost;
    return cost;
}

// With a formula and bars present, the indicator is recomputed before the value range, and only
// then is the pane asked to redraw. Without an indicator nothing happens.
void CDrawTechKLine::OnViewUpdate(UINT code, const CExpression* definition)
{
    if (!m_indicator)
        return;
    // Both the registered id and the one just below it count as a recompile. A recompile skips
    // BindFormula and goes straight to recomputing; for other codes, a failed bind leaves the
    // figure as it was.
    const bool recompiled = code == CompileUpdateMessage() || code == CompileUpdateMessage() - 1;
    if (definition && m_pBars) {
        if (!recompiled &&
            !m_indicator->BindFormula(definition->GetName().GetString(), definition->GetType()))
            return;
        ComputeIndicator();
        ComputeValueRange();
        if (m_pPane)
            m_pPane->InvalidateFigure(this);
        return;
    }
    if (!definition && !TestStyle(kStyleOverlay)) {
        if (const CColorItem* background = GetPublicData()->GetColorItem(kColorBackground))
            m_indicator->m_title.m_crColor = background->GetInverseColor();
    }
}

// Takes over the chart's bar pointer, cursor and price format as they stand now, so a later cursor
// move shows here only after another call. DropCostPanelChart lets go of the bars again.
void CDrawTechKLine::PrepareCostPanelFrom(const CDrawTechKLine& chart)
{
    PrepareCostPanel(&chart.m_rect);
    m_pBars = chart.m_pBars;
    m_nBarCount = chart.m_nBarCount;
    m_nBarSlots = chart.m_nBarCount;
    m_nCostCursor = chart.m_nCursorBar;
    m_bCostChartShows = true;
    m_nPriceDivisor = chart.m_nPriceDivisor;
    m_nPriceDecimals = chart.m_nPriceDecimals;
    m_valueMin = chart.m_valueMin;
    m_valueMax = chart.m_valueMax;
    // The same prices on the same rows as the chart beside it.
    m_pEngine->SetValueScale(chart.m_pEngine->GetValueMin(), chart.m_pEngine->GetValueMax(), -1.0, -1.0,
                             chart.m_nPriceDivisor, chart.m_nPriceDecimals, -1);
}

void CDrawTechKLine::DropCostPanelChart()
{
    m_bCostChartShows = false;
    m_pBars = nullptr;
    m_nBarCount = 0;
}

// Returns 0 when there is nothing to draw or the calculation fails, otherwise what Paint returns.
// The caller must already have opened the engine's drawing, as DrawCostPanel does.
int CDrawTechKLine::DrawCostDistribution(CDC* dc, const RECT& legend)
{
    if (!dc || !m_pBars || m_nBarCount < 1)
        return 0;
    CPublicData* data = GetPublicData();
    const uint32_t options = data->m_dwOptionLow;
    // The panel's own cursor comes first, then the figure's cursor, then the last bar. With 100
    // bars, a cost cursor of -1 and a figure cursor of 120, bar 99 is used.
    const int cursor = m_nCostCursor >= 0 && m_nCostCursor < m_nBarCount ? m_nCostCursor
                       : (m_nCursorBar >= 0 && m_nCursorBar < m_nBarCount) ? m_nCursorBar
                                                                            : m_nBarCount - 1;
    CCostDistribution& cost = CostDistribution();
    CostRecord record;
    const CostScale scale{m_pEngine->GetValueMax(), m_pEngine->GetValueMin(), m_pEngine->PlotHeight()};
    if (!cost.Calc(m_pBars, m_nBarCount, &record, cursor, scale, options, COST_NO_VALUE))
        return 0;
    CostPaintTarget target;
    m_pEngine->GetPlotRect(&target.plot);
    target.legend = IsRectEmpty(&legend) ? target.plot : legend;
    target.background = data->ColorOf(kColorBackground);
    target.font = data->FontOf(kFontCost);
    // Without a positive figure the target keeps its default; a fraction is cut off by the cast.
    if (m_dTradableCapital > 0)
        target.tradableCapital = static_cast<int64_t>(m_dTradableCapital);
    return cost.Paint(dc, record, CostLayerColorItems(), target, options);
}

void CDrawTechKLine::DrawCornerIcons(CDC* dc)
{
    CImageList* images = GetPublicData()->m_pImageList;
    if (!dc || !images)
        return;
    // Right to left from the plot's right edge, along its top: the bar's
    // title above it keeps the stock's name clear.
    RECT plot{};
    m_pEngine->GetPlotRect(&plot);
    int x = m_pEngine->PlotRight() - 16;
    // With the plot's right edge at 400, image 27 lands at 384, 59 at 368, 58 at 352 and 57 at
    // 336.
    for (int image : {27, 59, 58, 57}) {
        DrawImageListIcon(images, dc, image, x, plot.top, ILD_TRANSPARENT, RECT{});
        x -= 16;
    }
}

void CDrawTechKLine::DrawCostPanel(CDC* dc)
{
    RECT area = m_rect;
    if (m_pPane)
        m_pPane->MainObjectRect(&area);
    // The holder's pane decides: the chart's, which the panel in the right
    // bar does not share.
    const bool shows = m_pPane ? m_pPane->ShowsCostDistribution() : m_bCostChartShows;
    if (shows && m_pBars) {
        // A failed BeginDraw returns without EndDraw; once it succeeds, EndDraw must follow.
        if (!m_pEngine->BeginDraw(dc))
            return;
        m_pEngine->DrawFrame();
        DrawCornerIcons(dc);
        DrawCostDistribution(dc, area);
        m_pEngine->EndDraw();
        return;
    }
    // Other periods have no distribution to show: say where it is.
    CPublicData* data = GetPublicData();
    CFont* font = data->FontOf(kFontTitle);
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    // The inverse of the background keeps the message readable, with white as the fallback if that
    // colour item is missing.
    const COLORREF oldColor = dc->SetTextColor(
        data->GetColorItem(kColorBackground) ? data->GetColorItem(kColorBackground)->GetInverseColor()
                                             : RGB(255, 255, 255));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(CString("移动成本分布\r只能在日线图上显示"), &area, DT_CENTER | DT_VCENTER);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColor);
    if (oldFont)
        dc->SelectObject(oldFont);
}

void CDrawTechKLine::DrawIndicatorScaled(CDC* dc, BOOL noFrame, int count, float maxAtLeast, float minFloor,
                                         float base, int divisor, int decimals)
{
    if (!m_indicator || !dc)
        return;
    // Stops at the visible width, the slots left after the first bar, or the caller's count. With
    // 80 visible, 100 slots, first bar 40 and a count of 240, n is 60.
    const int n = std::min({m_nVisibleBars, m_nBarSlots - m_nFirstBar, count});
    if (n < 1)
        return;
    m_indicator->CalcValueRange(0, n, TRUE);
    const double d = divisor != 0 ? divisor : 1;
    // Turns the "no value" markers into 0, then applies the caller's limits, where -1 means no
    // limit. Limits come in scaled units and are divided by d: with divisor 100, a maxAtLeast of
    // 500 lifts a maximum of 3 to 5, and a minFloor of 0 raises a minimum of -3 to 0.
    const auto ends = [&](double* lo, double* hi) {
        m_indicator->GetValueRange(lo, hi);
        if (*hi == TECH_NO_MAX)
            *hi = 0;
        if (*lo == TECH_NO_MIN)
            *lo = 0;
        if (maxAtLeast != -1.0f && maxAtLeast / d >= *hi)
            *hi = maxAtLeast / d;
        if (minFloor != -1.0f && minFloor / d >= *lo)
            *lo = minFloor / d;
    };
    double lo = 0, hi = 0;
    ends(&lo, &hi);
    // The span rounded to whole units per row, as the value axis counts them.
    const int rows = std::max(m_nRowCount, 1);
    // The cast drops the fraction: scaled ends of 120 and 455.7 give a span of 335, and four rows
    // give a step of 83.75.
    const int span = static_cast<int>(d * hi - d * lo);
    const double step = static_cast<double>(span) / rows;
    if (!m_pEngine->BeginDraw(dc))
        return;
    m_pEngine->SetValueScale(d * lo, d * lo + span, step, base, static_cast<int>(d), decimals, -1);
    if (!noFrame) {
        m_pEngine->DrawFrame();
        m_pEngine->DrawGrid();
        m_pEngine->DrawLeftValueAxis();
    }
    if (m_indicator->m_visible) {
        // The frame and axis used scaled units, while the indicator's values are unscaled, so the
        // same range is set again divided by d. With d at 100, 120 to 455 becomes 1.2 to 4.55 and
        // the rows stay where they were.
        m_pEngine->SetValueScale(lo, lo + span / d, step / d, base, static_cast<int>(d), decimals, -1);
        // The engine's drawing is closed while the indicator paints on the DC, then reopened for
        // the title. If reopening fails, there is nothing left to close.
        m_pEngine->EndDraw();
        m_indicator->Paint(dc, m_nFirstBar, n);
        if (!m_pEngine->BeginDraw(dc))
            return;
        // Without a cursor the title shows the last drawn bar: first bar 40 and n of 60 give bar
        // 99.
        m_nTitleWidth = m_indicator->DrawTitle(m_nCursorBar >= 0 ? m_nCursorBar : m_nFirstBar + n - 1, 1, decimals,
                                               m_nTitleOffset);
    }
    m_pEngine->EndDraw();
}
