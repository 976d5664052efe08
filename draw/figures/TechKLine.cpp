/*
 * Lays out and paints a window of price bars with average lines, an attached indicator and, when
 * figures are grouped, a shared value axis and title row. New bars, zoom levels and lines are
 * stored first, then the averages, the layout and the value range are worked out again as needed.
 * RecalAxisScalePos turns the pitch into slot positions and a first visible bar, and ends by
 * taking the range of that window. TakeRange hands the range to the engine, whose scale Draw and
 * DrawTitle then use. The line values must be current before a range is taken, because the range
 * reads them.
 */
#include "draw/figures/TechKLine.h"

#include <algorithm>

#include "draw/base/PublicData.h"
#include "draw/figures/LineStudy.h"
#include "draw/figures/TechAnalysisObj.h"
#include "draw/figures/ZoomTables.h"

// Moving the drawing rectangle down 14 pixels leaves the title row between m_rect.top and
// m_drawRect.top, which the layout later measures as the top strip.
CDrawTechKLine::CDrawTechKLine(const RECT* rect, const char* name, int zoomLevel, bool wideTable)
    : CQKMinuteFigure(rect, 0, 0, 0, 0), m_bWide(wideTable)
{
    m_line.m_strName = name ? name : "";
    m_wDisplayFlags = 2;
    m_nRowHeight = 54;
    m_drawRect.top += 14;
    m_margins.top = 14;
    // The range starts inverted, with the maximum at the lowest value and the minimum at the
    // highest, until real values are taken.
    m_valueMax = CalcValue(-2147483648.0);
    m_valueMin = CalcValue(2147483647.0);
    m_nBarSlots = 0;
    if (m_pEngine) {
        m_pEngine->m_colorIds[1] = 88;
        m_pEngine->m_colorIds[2] = 87;
    }
    // Comes last because it runs the layout, which reads the rectangles, display flags and row
    // height set above.
    SetZoomLevel(zoomLevel);
}

BOOL CDrawTechKLine::CanDraw() const
{
    // Picture output paints figures that no view shows.
    return !m_line.m_strName.IsEmpty() && m_pEngine != nullptr;
}

// A null pointer counts as no bars whatever the count says, and a cursor past the new end is
// dropped.
void CDrawTechKLine::SetBars(const KLineRecord* bars, int count)
{
    m_pBars = bars;
    m_nBarCount = bars ? std::max(count, 0) : 0;
    m_nBarSlots = m_nBarCount;
    if (m_nCursorBar >= m_nBarCount)
        m_nCursorBar = -1;
    // The averages go before the layout, since the layout ends by taking a value range from the
    // line values.
    ComputeAverages();
    RecalAxisScalePos();
    // New bars show their newest end.
    m_nFirstBar = std::max(0, m_nBarCount - m_nVisibleBars);
    // The layout took its range before the window moved to the newest end, so the range is taken
    // again here.
    ComputeValueRange();
}

// The level may stand for fitting all bars. That pitch is stored as it is and turned into a real
// one only in the layout, where the plot width is known.
void CDrawTechKLine::SetZoomLevel(int level)
{
    m_nZoomLevel = zoom::ClampLevel(level);
    m_dPitch = zoom::PitchAt(m_nZoomLevel, m_bWide);
    m_dBody = zoom::BodyForLevel(m_dPitch, m_bWide);
    RecalAxisScalePos();
}

void CDrawTechKLine::AddAverageLine(int period, const CColorItem& color)
{
    // A period of 0 marks lines that are not averaged, so a requested period is raised to at least
    // 1.
    m_averages.push_back(AverageLine{std::max(period, 1), color, {}, 0});
    // The parameter text lists the periods: "(5,10)".
    CString params;
    for (const AverageLine& line : m_averages) {
        if (line.period == 0)
            continue;
        CString part;
        part.Format(params.IsEmpty() ? "(%d" : ",%d", line.period);
        params += part;
    }
    if (!params.IsEmpty())
        m_line.m_strParamText = params + ")";
    ComputeAverages();
    RecalAxisScalePos();
}

void CDrawTechKLine::AddLine(std::vector<CalcValue> values, uint32_t flags, const CColorItem& color)
{
    AverageLine line{0, color, std::move(values), flags};
    // Ranges and painting index the values by bar, so the series is cut or filled with default
    // values to the length of the bars.
    line.values.resize(static_cast<size_t>(m_nBarCount), CalcValue());
    m_averages.push_back(std::move(line));
    ComputeValueRange();
}

// The source runs at once over all bars through ComputeAverages, which also recomputes the other
// averaged and computed lines and the indicator.
void CDrawTechKLine::AddComputedLine(const CString& name, LineSource source, uint32_t flags, const CColorItem& color)
{
    AverageLine line{0, color, {}, flags};
    line.name = name;
    line.source = std::move(source);
    m_averages.push_back(std::move(line));
    ComputeAverages();
    ComputeValueRange();
}

// The pointers lead into m_averages. Adding another line can move its elements, so the result must
// be used before the next line is added.
std::vector<CDrawTechKLine::NamedLine> CDrawTechKLine::NamedLines() const
{
    std::vector<NamedLine> lines;
    for (const AverageLine& line : m_averages)
        if (!line.name.IsEmpty())
            lines.push_back(NamedLine{line.name, &line.values});
    return lines;
}

void CDrawTechKLine::SetShowBars(bool show)
{
    m_bShowBars = show;
    ComputeValueRange();
}

void CDrawTechKLine::SetFirstBar(int first)
{
    // The inner maximum keeps the upper bound at 0 when there are no bars, as std::clamp needs its
    // bounds in order.
    m_nFirstBar = std::clamp(first, 0, std::max(0, m_nBarCount - 1));
    ComputeValueRange();
}

// Brings the lines up to date from bar `from` on and keeps earlier values; 0 means a full pass.
// The three kinds of line part ways here: a source computes its own values, a period gives a
// running average, and given values are only resized.
void CDrawTechKLine::ComputeAverages(int from)
{
    const size_t n = static_cast<size_t>(m_pBars != nullptr ? m_nBarCount : 0);
    from = std::clamp(from, 0, static_cast<int>(n));
    for (AverageLine& line : m_averages) {
        // Room for the bars a session pushes, so a new bar moves no line.
        if (line.values.capacity() < n)
            line.values.reserve(n + 256 + n / 16);
        // Only averaged lines are cleared on a full pass. Values handed to AddLine have no source
        // to come back from, so they must survive.
        if (from == 0 && line.period != 0)
            line.values.assign(n, CalcValue());
        line.values.resize(n, CalcValue());
        if (line.source) {
            if (n > 0)
                line.source(std::span<const KLineRecord>(m_pBars, n), from, line.values);
            continue;
        }
        if (line.period == 0 || static_cast<size_t>(from) >= n)
            continue;
        // The running sum as a full pass has it before the first changed bar
        // (the period's closes before it): closes are whole numbers, so the
        // sum is the same whichever way it is added.
        const auto period = static_cast<size_t>(line.period);
        const auto start = static_cast<size_t>(from);
        double sum = 0;
        // With period 5 and from 10 the sum starts with closes 5 to 9. At bar 10 the loop adds
        // close 10 and takes off close 5, leaving the five closes 6 to 10.
        for (size_t i = start >= period ? start - period : 0; i < start; ++i)
            sum += m_pBars[i].m_nClose;
        for (size_t i = start; i < n; ++i) {
            sum += m_pBars[i].m_nClose;
            if (i >= period)
                sum -= m_pBars[i - period].m_nClose;
            // The first average appears once a whole period is there: at index 4 for period 5.
            // Earlier bars get a default value.
            line.values[i] = i + 1 >= period ? CalcValue(sum / line.period) : CalcValue();
        }
    }
    ComputeIndicator(from);
}

void CDrawTechKLine::AttachIndicator(std::unique_ptr<CTechAnalysisObj> indicator)
{
    m_indicator = std::move(indicator);
    // The owner is set before calculating, so the indicator can already reach this figure's bars.
    // The indicator it replaces has been destroyed by the move above.
    if (m_indicator)
        m_indicator->m_pOwner = this;
    ComputeIndicator();
    ComputeValueRange();
}

// An indicator that is the main chart is not calculated here. The start is held to the last bar,
// so even a start equal to the bar count recalculates one bar.
void CDrawTechKLine::ComputeIndicator(int from)
{
    if (!m_indicator || m_indicator->IsMainChart())
        return;
    m_indicator->SetDataCount(m_nBarCount);
    if (m_pBars && m_nBarCount > 0)
        m_indicator->Calculate(m_pBars, std::clamp(from, 0, m_nBarCount - 1), m_nBarCount, nullptr);
}

// Nothing happens without an engine. The strips and the rectangle are set before the plot size is
// read, because pitch fitting, visible bars and grid rows all follow from that size.
void CDrawTechKLine::RecalAxisScalePos()
{
    if (!m_pEngine)
        return;
    m_barPositions.clear();
    m_rowPositions.clear();
    // The value axis on the side the user chose ("日线图, 纵坐标右边显示"),
    // none for a figure that shows no axis of its own.
    m_pEngine->RemoveStyle(kRightAxisStyle | kLeftAxisStyle);
    m_pEngine->AddStyle(CHART_TOP_STRIP);
    const bool axisShown = (m_wDisplayFlags & kDisplayNoAxisSide) == 0;
    const bool onRight = axisShown && IsValueAxisOnRight();
    if (axisShown)
        m_pEngine->AddStyle(onRight ? kRightAxisStyle : kLeftAxisStyle);
    // The title row is the top strip above the plot; the value strip has
    // the same width on either side.
    const int strip = axisShown ? m_pEngine->GetSideRecord(0).size : 0;
    m_pEngine->SetAxisStrips(onRight ? 0 : strip, m_drawRect.top - m_rect.top, onRight ? strip : 0, 0);
    // The engine's rectangle starts at m_rect.top rather than m_drawRect.top, so that the title
    // row lies inside it as the top strip.
    RECT outer{m_drawRect.left, m_rect.top, m_drawRect.right, m_drawRect.bottom};
    m_pEngine->SetRect(&outer);
    const int plotWidth = m_pEngine->PlotWidth();
    const int plotHeight = m_pEngine->PlotHeight();
    m_pEngine->SetDataRange(0, 0, plotWidth, plotHeight);
    m_pEngine->SetRect(&outer);

    // Fitting changes only these local copies of pitch and body at first. m_dPitch keeps the
    // fit-all mark, so the next layout fits again for a new width or bar count, while
    // m_dLayoutPitch gets the pitch really used.
    double pitch = m_dPitch;
    double body = m_dBody;
    if (pitch == zoom::kFitAll) {
        const zoom::FitResult fit = zoom::FitAll(plotWidth, m_nBarCount);
        pitch = fit.pitch;
        body = fit.body;
    }
    m_nVisibleBars = zoom::VisibleBars(plotWidth, pitch);
    // A plot too narrow for one bar ends the layout here, with no slot positions and the value
    // range left as it was.
    if (m_nVisibleBars < 1)
        return;
    body = zoom::CentredBody(body);
    m_dBody = body;
    // One slot more than the visible bars: the extra last one holds the plot's right edge.
    m_barPositions.resize(static_cast<size_t>(m_nVisibleBars) + 1);
    // Slots hold bar centres. With a body of 7 the first lies 5.5 pixels right of the plot's left
    // edge, and each next one a pitch further.
    const double x0 = m_pEngine->PlotLeft() + 2 + body / 2;
    for (int i = 0; i < m_nVisibleBars; ++i)
        m_barPositions[static_cast<size_t>(i)] = BarSlot{static_cast<float>(x0 + i * pitch), i};
    m_barPositions.back().x = static_cast<float>(m_pEngine->PlotRight());
    m_dLayoutPitch = pitch;

    int rows = m_nRowCount;
    if (!m_bFixedRows && m_nRowHeight > 0)
        rows = plotHeight / m_nRowHeight;
    // At least one row, since the row positions below divide by this number. A plot 300 pixels
    // high with rows of 54 gives 5.
    rows = std::max(rows, 1);
    m_nRowCount = rows;
    m_pEngine->SetGridRows(rows);
    m_pEngine->SetGridColumns(m_nColumnCount);
    // Runs from the bottom edge up and includes both edges, so 5 rows give 6 positions; adding 0.5
    // before the cast rounds to whole pixels.
    for (int r = 0; r <= rows; ++r)
        m_rowPositions.push_back(
            static_cast<float>(static_cast<int>(m_pEngine->PlotBottom() - r * (double)plotHeight / rows + 0.5)));

    // The window keeps the cursor in view and stays filled to the newest bar.
    if (m_nCursorBar >= m_nFirstBar + m_nVisibleBars)
        m_nFirstBar = m_nCursorBar - m_nVisibleBars + 1;
    else if (m_nBarCount - m_nFirstBar < m_nVisibleBars)
        m_nFirstBar = m_nBarCount - m_nVisibleBars;
    // With fewer bars than slots the line above goes negative: 50 bars and 120 slots give -70,
    // which becomes 0 here.
    m_nFirstBar = std::clamp(m_nFirstBar, 0, std::max(0, m_nBarCount - 1));
    ComputeValueRange();
}

// Chooses among three ranges: the group's window while the axis is in whole-history scaling, the
// joint range of a chart and its overlays, or this figure's own window. If none can be had, the
// previous scale stays.
void CDrawTechKLine::ComputeValueRange()
{
    if (!m_pEngine || !m_pBars || m_nBarCount == 0)
        return;
    double lo = 0, hi = 0;
    // Whole-history scaling: the group's window fixes the axis, which can
    // then be dragged over all bars.
    if (m_pPane && m_pPane->TestActiveStyle(kActivePanStyle)) {
        if (GroupWindowRange(&lo, &hi))
            SetValueRange(lo, hi);
        return;
    }
    // Outside whole-history scaling a dragged axis is forgotten, so IsValueAxisDragged answers
    // false again.
    m_nDragSpan = 0;
    m_fDragLow = m_fDragHigh = 0.0f;
    if (OverlaidRange(&lo, &hi) ||
        RangeOver(m_nFirstBar, std::min(m_nBarCount, m_nFirstBar + m_nVisibleBars), &lo, &hi))
        TakeRange(lo, hi);
}

bool CDrawTechKLine::OverlaidRange(double* lo, double* hi) const
{
    if (!m_bShowBars || !m_pPane)
        return false;
    const std::vector<CDrawTechKLine*> group = m_pPane->GroupOf(const_cast<CDrawTechKLine*>(this));
    if (std::none_of(group.begin(), group.end(), [](const CDrawTechKLine* f) { return f && f->TestStyle(0x40000); }))
        return false;
    bool any = false;
    for (const CDrawTechKLine* f : group) {
        double l = 0, h = 0;
        // Each member is measured over its own visible window, not this figure's, and members
        // without candles are left out of the joint range.
        if (!f || !f->m_bShowBars || !f->RangeOver(f->m_nFirstBar, f->GetEndIndex(), &l, &h))
            continue;
        *lo = any ? std::min(*lo, l) : l;
        *hi = any ? std::max(*hi, h) : h;
        any = true;
    }
    return any;
}

// Indicator, candles and lines all widen one range over [from, to), which is first cut to the
// existing bars. When nothing contributes, the result is false and lo and hi stay untouched.
bool CDrawTechKLine::RangeOver(int from, int to, double* lo, double* hi) const
{
    if (!m_pBars)
        return false;
    from = std::max(from, 0);
    to = std::min(to, m_nBarCount);
    // The inverted start lets the first real value set both ends. If it is still inverted after
    // the loop, nothing was found.
    double top = -2147483648.0;
    double bottom = 2147483647.0;
    if (m_indicator && !m_indicator->IsMainChart() && from < to &&
        m_indicator->CalcValueRange(from, to, TRUE) > 0) {
        double indicatorLo = 0, indicatorHi = 0;
        m_indicator->GetValueRange(&indicatorLo, &indicatorHi);
        top = std::max(top, indicatorHi);
        bottom = std::min(bottom, indicatorLo);
    }
    for (int i = from; i < to; ++i) {
        // A placeholder (an overlay's missing date) has no prices.
        if (m_bShowBars && m_pBars[i].m_nDate != 0x7FFFFFFF) {
            top = std::max<double>(top, m_pBars[i].m_nHigh);
            bottom = std::min<double>(bottom, m_pBars[i].m_nLow);
        }
        for (const AverageLine& line : m_averages) {
            if (static_cast<size_t>(i) >= line.values.size())
                continue;
            const CalcValue& v = line.values[static_cast<size_t>(i)];
            if (v.IsValid()) {
                top = std::max(top, v.value);
                bottom = std::min(bottom, v.value);
            }
            // Sticks stand on zero, which so stays on the scale.
            if (line.flags & (LINE_STICK | LINE_COLORSTICK | LINE_VOLSTICK | LINE_ZERO)) {
                // This applies at every bar the series covers, even where the line has no valid
                // value.
                top = std::max(top, 0.0);
                bottom = std::min(bottom, 0.0);
            }
        }
    }
    if (top < bottom)
        return false;
    *lo = bottom;
    *hi = top;
    return true;
}

void CDrawTechKLine::TakeRange(double lo, double hi)
{
    // Stored before any swap, so m_valueMin stays the lower number even when the axis is flipped.
    m_valueMax = CalcValue(hi);
    m_valueMin = CalcValue(lo);
    // A flipped axis has its minimum at the top: the engine's scale runs
    // downwards (the figure keeps its range the right way round, which the
    // window code widens under pushes).
    if (IsAxisFlipped())
        std::swap(lo, hi);
    // The price chart's percentages read against the first visible open.
    const double reference = m_indicator && m_indicator->IsMainChart() ? GetFirstVisibleOpen() : -1.0;
    m_pEngine->SetValueScale(lo, hi, -1.0, reference > 0 ? reference : -1.0, ValueDivisor(), m_nPriceDecimals, -1);
}

bool CDrawTechKLine::IsValueAxisOnRight()
{
    return GetPublicData()->TestOption(kOptionValueAxisRight) != 0;
}

// Changes only the flag; the engine's scale turns over at the next TakeRange.
void CDrawTechKLine::ToggleAxisFlipped()
{
    m_wDisplayFlags ^= kDisplayFlipped;
}

// Walks back from this figure to the nearest visible member that has a title drawn. A figure that
// is first in its group, or not in it, gets null.
const CDrawTechKLine* CDrawTechKLine::TitleBefore() const
{
    if (!m_pPane)
        return nullptr;
    const std::vector<CDrawTechKLine*> group = m_pPane->GroupOf(const_cast<CDrawTechKLine*>(this));
    auto at = std::find(group.begin(), group.end(), this);
    while (at != group.end() && at != group.begin()) {
        --at;
        if (*at && (*at)->IsVisible() && (*at)->m_nTitleWidth > 0)
            return *at;
    }
    return nullptr;
}

bool CDrawTechKLine::SharesValueAxis() const
{
    if (!m_pPane)
        return false;
    const std::vector<CDrawTechKLine*> group = m_pPane->GroupOf(const_cast<CDrawTechKLine*>(this));
    const auto at = std::find(group.begin(), group.end(), this);
    return std::any_of(group.begin(), at, [](const CDrawTechKLine* f) { return f && f->IsVisible(); });
}

// The overlay style is tested before the indicator's type, so an overlaid stock keeps its own
// image whatever indicator it carries.
int CDrawTechKLine::TitleSeparatorIcon() const
{
    if (TestStyle(0x40000))
        return 6;  // an overlaid stock
    const uint32_t type = m_indicator ? m_indicator->m_typeFlags : 0;
    if (type & TECH_SELECTION)
        return 22;
    if (type & TECH_TRADING)
        return 24;
    if (type & TECH_COLOR_KLINE)
        return 21;
    return 12;
}

void CDrawTechKLine::DrawTitle()
{
    std::vector<TitleLine> lines;
    for (const AverageLine& line : m_averages) {
        TitleLine t;
        if (line.period > 0)
            t.name.Format("MA%d", line.period);
        else
            t.name = line.name;
        t.color = line.color.m_crColor;
        t.values = line.values.data();
        t.count = static_cast<int>(line.values.size());
        lines.push_back(t);
    }
    // Without a cursor the title shows the newest bar shown.
    const int end = std::min(m_nBarCount, m_nFirstBar + m_nVisibleBars);
    // Without bars this is -1, and the check below then leaves the lines without values.
    const int bar = m_nCursorBar >= 0 ? m_nCursorBar : end - 1;
    const int decimals = m_nPriceDecimals;
    // Values in stored units are shown divided like the axis.
    std::vector<std::vector<CalcValue>> shown(lines.size());
    // The divided value goes into a copy, as the series itself must stay in stored units: 12345
    // with divisor 1000 shows as 12.345. The copy is bar + 1 long so that the value keeps its
    // index. The outer vector is never resized, so the pointers into it hold until the title is
    // drawn.
    for (size_t k = 0; k < lines.size(); ++k) {
        if (bar >= 0 && bar < lines[k].count && lines[k].values[bar].IsValid()) {
            shown[k].assign(static_cast<size_t>(bar) + 1, CalcValue());
            shown[k][static_cast<size_t>(bar)] =
                CalcValue(lines[k].values[bar].value / (m_nPriceDivisor != 0 ? m_nPriceDivisor : 1));
            lines[k].values = shown[k].data();
            lines[k].count = bar + 1;
        } else {
            lines[k].values = nullptr;
        }
    }
    // After a shown figure of its group the title continues that figure's
    // title row, behind a separator, instead of writing over it.
    int offset = m_nTitleOffset;
    int separator = -1;
    if (const CDrawTechKLine* before = TitleBefore()) {
        // Turns the end of the earlier title into an offset from the plot's left edge: an end at
        // 210 with the plot starting at 60 gives 150, plus this figure's own offset.
        offset = before->m_nTitleWidth - m_pEngine->PlotLeft() + m_nTitleOffset;
        separator = TitleSeparatorIcon();
    }
    const UINT frame = m_pPane && m_pPane->IsActiveFigure(this) ? kFrameValueStrip : 0;
    // A formula's figure writes the formula's title: its lines and values.
    if (m_indicator && !m_indicator->IsMainChart() && m_averages.empty())
        m_nTitleWidth = m_indicator->DrawTitle(bar, ValueDivisor(), decimals, offset, separator, frame);
    else
        m_nTitleWidth = m_pEngine->DrawIndicatorTitle(m_line, lines, bar, decimals, offset, separator, frame);
    m_pEngine->PaintHighlight();

    if (!m_bShowBars || !m_pBars || end <= m_nFirstBar)
        return;
    // Strict comparisons below keep the earliest bar when several share the same high or low.
    int hiBar = m_nFirstBar, loBar = m_nFirstBar;
    for (int i = m_nFirstBar; i < end; ++i) {
        if (m_pBars[i].m_nHigh > m_pBars[hiBar].m_nHigh)
            hiBar = i;
        if (m_pBars[i].m_nLow < m_pBars[loBar].m_nLow)
            loBar = i;
    }
    const auto x = [this](int i) { return static_cast<int>(m_barPositions[static_cast<size_t>(i - m_nFirstBar)].x); };
    m_pEngine->DrawExtremeMark(x(hiBar), ValueToY(m_pBars[hiBar].m_nHigh), m_pBars[hiBar].m_nHigh);
    m_pEngine->DrawExtremeMark(x(loBar), ValueToY(m_pBars[loBar].m_nLow), m_pBars[loBar].m_nLow);
}

BOOL CDrawTechKLine::IsUpBar(int index) const
{
    if (!m_pBars || index < 0 || index >= m_nBarCount)
        return FALSE;
    return m_pEngine->IsRisingBar(m_pBars[index], index > 0 ? &m_pBars[index - 1] : nullptr);
}

// ValueToPixel counts up from the bottom of the plot, while screen y grows downwards, hence the
// subtraction.
int CDrawTechKLine::ValueToY(double value) const
{
    return m_pEngine->PlotBottom() - m_pEngine->ValueToPixel(value);
}

void CDrawTechKLine::Draw(CDC* dc, const RECT* area)
{
    // While replaying only the bars up to the replay position show.
    if (m_bReplaying && !m_bPaintingReplay) {
        // While this flag is set, a Draw called from inside PaintReplay takes the normal path
        // below instead of entering the replay again.
        m_bPaintingReplay = true;
        PaintReplay(dc, area);
        m_bPaintingReplay = false;
        return;
    }
    if (IsCostPanel()) {
        if (dc)
            DrawCostPanel(dc);
        return;
    }
    // CanDraw comes first because it also rules out a null engine. From here to EndDraw the
    // painting order decides what covers what: grid, cost distribution, bars, lines, axis,
    // studies, title.
    if (!CanDraw() || !m_pEngine->BeginDraw(dc))
        return;
    const bool sharedAxis = SharesValueAxis();
    if (!sharedAxis) {
        m_pEngine->DrawFrame();
        m_pEngine->DrawGrid();
        DrawPeriodSeparatorLines();
    }
    DrawChartCostDistribution(dc);
    const int n = std::min(m_nVisibleBars, m_nBarCount - m_nFirstBar);
    if (m_pBars && n > 0) {
        CPublicData* data = GetPublicData();
        // An overlay colour replaces all four rise and fall colours, so an overlaid stock is told
        // apart by a single colour.
        const CColorItem* up = m_pOverlayColor ? m_pOverlayColor : data->GetColorItem(41);
        const CColorItem* down = m_pOverlayColor ? m_pOverlayColor : data->GetColorItem(42);
        const CColorItem* upFill = m_pOverlayColor ? m_pOverlayColor : data->GetColorItem(43);
        const CColorItem* downFill = m_pOverlayColor ? m_pOverlayColor : data->GetColorItem(44);
        std::vector<float> xs(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            xs[static_cast<size_t>(i)] = m_barPositions[static_cast<size_t>(i)].x;
        // The price chart's type picked from its menu shapes the bars.
        const UINT chartType = m_indicator ? m_indicator->GetChartType() : static_cast<UINT>(-1);
        // Both no reported type and the plain K-line type fall through to the ordinary candles.
        const bool shaped = chartType != static_cast<UINT>(-1) && chartType != CHART_KLINE;
        if (m_bShowBars && up && down && upFill && downFill && shaped)
            m_pEngine->DrawShapedBars(chartType, xs.data(), m_pBars, m_nFirstBar, n, static_cast<int>(m_dBody), *up,
                                      *down, *upFill, *downFill);
        else if (m_bShowBars && up && down && upFill && downFill)
            m_pEngine->DrawCandles(xs.data(), m_pBars, m_nFirstBar, n, static_cast<int>(m_dBody), *up, *down,
                                   *upFill, *downFill);
        for (const AverageLine& line : m_averages) {
            IndicatorLinePaint paint;
            paint.positions = m_barPositions.data();
            paint.dataOffset = m_nFirstBar;
            paint.visibleCount = n;
            // The pointer starts at the first visible bar and n values are read from it, so each
            // series must be as long as the bars; ComputeAverages and AddLine see to that.
            paint.values = line.values.data() + m_nFirstBar;
            paint.count = n;
            paint.barWidth = static_cast<float>(m_dBody);
            paint.line = &line.color;
            paint.flags = line.flags;
            paint.upLine = up;
            paint.downLine = down;
            paint.upFill = upFill;
            paint.downFill = downFill;
            paint.ordinal = static_cast<int>(&line - m_averages.data());
            m_pEngine->DrawIndicatorLine(paint);
        }
    }
    if (!sharedAxis) {
        if (m_pEngine->GetStyle() & CHART_RIGHT_STRIP)
            m_pEngine->DrawRightValueAxis();
        else if (m_pEngine->GetStyle() & CHART_LEFT_STRIP)
            m_pEngine->DrawLeftValueAxis();
    }
    // The user's studies over the bars, in list order.
    for (const auto& study : m_studies)
        study->Draw(dc, nullptr);
    DrawTitle();
    if (m_nTitleButtons)
        m_pEngine->DrawTitleButtons(m_nTitleButtons);
    m_pEngine->EndDraw();
    // The indicator paints through the engine on its own.
    if (m_indicator && m_pBars && n > 0)
        m_indicator->Paint(dc, m_nFirstBar, n);
}

int CDrawTechKLine::DrawPeriodSeparators(CDC* dc)
{
    // Opens and closes its own drawing pass. Draw already has one open and so calls
    // DrawPeriodSeparatorLines directly.
    if (!m_periodStart || !m_pEngine->BeginDraw(dc))
        return 0;
    const int drawn = DrawPeriodSeparatorLines();
    m_pEngine->EndDraw();
    return drawn;
}

namespace {
// The chart option "日线图, 纵坐标": lines at the period starts.
constexpr uint32_t OPTION_KLINE_VALUE_AXIS = 0x4;
}  // namespace

int CDrawTechKLine::DrawPeriodSeparatorLines()
{
    CPublicData* data = GetPublicData();
    const CColorItem* colour = data->GetColorItem(88);
    if (!m_periodStart || !colour || !data->TestOption(OPTION_KLINE_VALUE_AXIS))
        return 0;
    // Lines closer than this would merge into a band at small pitches.
    constexpr int kMinGap = 20;
    // At least 1, because the search moves on by this many bars each round and a step of 0 could
    // repeat the same bar forever.
    const int step = std::max(1, static_cast<int>(m_dPitch));
    int drawn = 0, lastX = 0;
    for (int k = m_nFirstBar; k < GetEndIndex();) {
        const int bar = m_periodStart(k);
        if (bar < 0)
            break;
        // GetBarCentreX gives -1 for a bar outside the window, which ends the search.
        const int x = static_cast<int>(GetBarCentreX(bar));
        if (x < 0)
            break;
        // After a line at 35, one at 50 is skipped and one at 55 is drawn. As lastX starts at 0,
        // the first line too must lie at 20 or beyond.
        if (x >= lastX + kMinGap) {
            m_pEngine->DrawLine(x, m_pEngine->PlotTop(), x, m_pEngine->PlotBottom(), 0, colour);
            lastX = x;
            ++drawn;
        }
        // Never backwards, so a finder that answers an earlier bar still ends.
        k = std::max(bar, k) + step;
    }
    return drawn;
}

int CDrawTechKLine::RequiredExtraBars(const std::vector<CString>& indicators) const
{
    // Longer periods are whole-history settings, not a lookback to fetch.
    constexpr double kLongestLookback = 360;
    int largest = 0;
    for (const CString& name : indicators)
        for (double p : CTechAnalysisObj::FormulaParamValues(name.GetString(), TECH_INDICATOR))
            if (p < kLongestLookback)
                largest = std::max(largest, static_cast<int>(p));
    // With 120 visible bars, a largest parameter of 60 and 100 slots, 80 more bars are needed. The
    // result is negative when the slots already hold more than enough.
    return m_nVisibleBars + largest - m_nBarSlots;
}

// The panel lets go of its chart before the early return, so it does not keep old bars once the
// pane stops showing the distribution. Past that return, the second option chooses between drawing
// over the chart and handing the data to the panel.
void CDrawTechKLine::DrawChartCostDistribution(CDC* dc)
{
    // The price chart only: over itself, or in the view's cost panel.
    constexpr uint32_t kCostInPanel = 0x400000;
    constexpr uint32_t kCostOverChart = 0x200000;
    // Without an indicator, a figure counts as the price chart when it shows its candles.
    const bool priceChart = m_indicator ? m_indicator->IsMainChart() == TRUE : m_bShowBars;
    CPublicData* data = GetPublicData();
    if (priceChart && m_pPane && !m_pPane->ShowsCostDistribution())
        if (CDrawTechKLine* panel = m_pPane->CostPanel())
            panel->DropCostPanelChart();
    if (!priceChart || !m_pPane || m_pPane->IsDataSuspended() || !m_pPane->ShowsCostDistribution() ||
        !data->TestOption(kCostInPanel))
        return;
    if (data->TestOption(kCostOverChart)) {
        RECT legend{};
        m_pPane->MainObjectRect(&legend);
        DrawCostDistribution(dc, legend);
    } else if (CDrawTechKLine* panel = m_pPane->CostPanel()) {
        panel->PrepareCostPanelFrom(*this);
    }
}
