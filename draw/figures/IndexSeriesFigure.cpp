// Buy/sell force, volume ratio, open interest, long/short and ADL figures.
#include "draw/figures/IndexSeriesFigure.h"

#include <algorithm>
#include <cmath>

#include "draw/base/PublicData.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

namespace {

// Cuts toward zero, so 2.7 gives 2 and -2.7 gives -2.
int Trunc(double v) { return static_cast<int>(v); }

// The fixed look of one kind: the pixels kept free above the plot, the engine style bits, the
// colour item of the axis and the title.
struct KindLook {
    int drawTop;
    UINT style;
    int axisColour;
    const char* name;
};

KindLook LookOf(IndexSeriesKind kind)
{
    switch (kind) {
    case IndexSeriesKind::BuySellForce: return {15, 0x4000, 27, "[买卖力道]"};
    case IndexSeriesKind::VolumeRatio: return {17, 0x4000, 26, "[量比指标]"};
    case IndexSeriesKind::OpenInterest: return {20, 0x4000, 25, "[总持指标]"};
    case IndexSeriesKind::LongShort: return {15, 0x6000, 29, "[大盘-多空指标]"};
    default: return {15, 0x4000, 28, "[大盘-ADL指标]"};
    }
}

}  // namespace

CDrawTIndexSeries::CDrawTIndexSeries(IndexSeriesKind kind, const RECT* rect, int slots, int rows)
    : CDrawTechKLine(rect, LookOf(kind).name, 2), m_kind(kind)
{
    const KindLook look = LookOf(kind);
    m_wDisplayFlags = 1;
    m_drawRect.top = m_rect.top + look.drawTop;
    SetAxisRows(rows, TRUE);
    m_nBarSlots = std::max(slots, 1);
    // These two kinds need a buffer of their own, one value per slot; for the others m_owned stays
    // empty and the caller's series is drawn directly.
    if (kind == IndexSeriesKind::BuySellForce || kind == IndexSeriesKind::OpenInterest)
        m_owned.assign(static_cast<size_t>(m_nBarSlots), 0);
    // The markers: the first update takes the true extremes.
    m_valueMax = CalcValue(-2147483648.0);
    // With the maximum below the minimum, the RecalAxisScalePos call at the end of the constructor
    // leaves the value step alone. For long/short and ADL this is the only test that stops it, as
    // they do not ask for points.
    m_valueMin = CalcValue(2147483647.0);
    if (m_pEngine) {
        m_pEngine->AddStyle(look.style);
        m_pEngine->m_colorIds[5] = look.axisColour;
    }
    RecalAxisScalePos();
}

// Lays out the slots and grid for the current rectangle, then divides the known value range among
// the rows. It must run again when the rectangle, slots or rows change, because Draw uses the
// stored positions and step.
void CDrawTIndexSeries::RecalAxisScalePos()
{
    if (!m_pEngine)
        return;
    m_nVisibleBars = m_nBarSlots;
    LayOutMinuteSlots(*m_pEngine, m_drawRect, m_rect, m_nBarSlots, m_barPositions, m_bSidesByStyle);
    m_pEngine->SetGridRows(std::max(m_nRowCount, 1));
    const bool needsPoints = m_kind == IndexSeriesKind::BuySellForce || m_kind == IndexSeriesKind::VolumeRatio ||
                             m_kind == IndexSeriesKind::OpenInterest;
    if (m_nRowCount >= 1 && (!needsPoints || m_nPointCount >= 1) && m_valueMax.value >= m_valueMin.value) {
        // The span is cut to a whole number and the maximum rebuilt from it, so that rows times
        // step meets the maximum: 100 to 107 over 4 rows gives a step of 1.75.
        const int span = Trunc(m_valueMax.value - m_valueMin.value);
        m_dValueStep = static_cast<double>(span) / m_nRowCount;
        m_valueMax = CalcValue(m_valueMin.value + span);
    }
}

// Takes over a new state of the day's series and widens the range by the changed values. Except
// for open interest, only the pointers are kept, so the caller's arrays must stay alive and in
// place until the next update.
void CDrawTIndexSeries::OnUpdateData(const MinuteSeriesInput& in)
{
    m_nPointCount = in.count;
    // An empty update drops the pointers and sets the range to 0..0, so nothing stale can be
    // drawn. The cursor bar of -1 makes LegendItems return an empty list.
    if (in.count <= 0) {
        m_valueMax = CalcValue(0.0);
        m_valueMin = CalcValue(0.0);
        m_dValueStep = 0.0;
        m_nCursorBar = -1;
        m_pFirst = m_pSecond = nullptr;
        if (m_kind == IndexSeriesKind::OpenInterest)
            std::fill(m_owned.begin(), m_owned.end(), 0);
        return;
    }
    m_pFirst = in.series1;
    m_pSecond = m_kind == IndexSeriesKind::BuySellForce ? in.series2 : nullptr;
    if (m_kind == IndexSeriesKind::OpenInterest) {
        if (in.series1) {
            // The copy is cut to the buffer, which has one value per slot, so surplus points are
            // ignored. Without a new series the values copied earlier stay in use.
            const int n = std::min(in.count, static_cast<int>(m_owned.size()));
            std::copy_n(in.series1, n, m_owned.begin());
        }
        m_pFirst = m_owned.data();
    }
    m_nCursorBar = in.count - 1;
    // Only values from the first changed one are scanned; the earlier ones are already in the
    // range carried over from the last update. A negative index counts as 0.
    const int first = std::max(in.firstChanged, 0);
    const int end = std::min(in.count, m_kind == IndexSeriesKind::OpenInterest ? static_cast<int>(m_owned.size()) : in.count);
    double hi = Trunc(m_valueMax.value);
    double lo = m_valueMin.value;
    // A full open interest update starts the range afresh from its first value instead of widening
    // the old one.
    if (m_kind == IndexSeriesKind::OpenInterest && first == 0 && m_pFirst)
        hi = lo = m_pFirst[0];
    const double start = hi;
    const double oldLo = lo;
    auto widen = [&](const int32_t* values) {
        for (int i = first; values && i < end; ++i) {
            // The largest int32 stands for a missing value here; taken as data it would push the
            // maximum up and flatten the line.
            if (values[i] == 2147483647)
                continue;
            hi = std::max<double>(hi, values[i]);
            lo = std::min<double>(lo, values[i]);
        }
    };
    widen(m_pFirst);
    widen(m_pSecond);
    const bool changed = m_kind == IndexSeriesKind::OpenInterest ? hi != start : (hi != start || lo != oldLo);
    m_valueMin = CalcValue(lo);
    m_valueMax = CalcValue(hi);
    if (changed && m_nRowCount > 0) {
        const int span = Trunc(hi - lo);
        m_dValueStep = static_cast<double>(span) / m_nRowCount;
        m_valueMax = CalcValue(lo + span);
    }
}

// The count is limited by the slots, the visible bars and the points: 240 slots with 100 points
// and first bar 0 give 100. It can be zero or negative when the first bar lies past the data, so
// callers must test it.
int CDrawTIndexSeries::VisibleCount() const
{
    const int first = FirstBar();
    return std::min({m_nBarSlots - first, m_nVisibleBars, m_nPointCount - first});
}

// e is the largest positive difference and c the most negative, both starting from 0. Differences
// of 30 and -20 give 2 * (30 + 20) = 100; 0 means that buy and sell agree on every bar from the
// first visible one on.
int CDrawTIndexSeries::StickMaximum() const
{
    if (m_kind != IndexSeriesKind::BuySellForce || !m_pFirst || !m_pSecond)
        return 0;
    int e = 0, c = 0;
    for (int i = FirstBar(); i < m_nPointCount; ++i) {
        const int d = m_pFirst[i] - m_pSecond[i];
        e = std::max(e, d);
        c = std::min(c, d);
    }
    return 2 * (e - c);
}

void CDrawTIndexSeries::Draw(CDC* dc, const RECT*)
{
    // BeginDraw is tested last, so no earlier refusal leaves the engine begun; every path after it
    // reaches EndDraw.
    if (!dc || m_nRowCount <= 0 || m_nBarSlots <= 0 || !m_pEngine || !m_pEngine->BeginDraw(dc))
        return;
    int divisor = m_nPriceDivisor, decimals = m_nPriceDecimals;
    // Volume ratios come as hundredths: 150 is labelled as 1.5, matching the factor 0.01 in
    // LegendItems.
    if (m_kind == IndexSeriesKind::VolumeRatio)
        divisor = 100;
    else if (m_kind == IndexSeriesKind::OpenInterest) {
        divisor = 1;
        decimals = 0;
    }
    m_pEngine->SetValueScale(m_valueMin.value, m_valueMax.value, m_dValueStep, 0.0, divisor, decimals, 0);
    if (m_bSidesByStyle)
        m_pEngine->DrawFrameAndAxes();
    else
        m_pEngine->DrawFrame();
    m_pEngine->DrawGrid();
    if (!m_bSidesByStyle)
        m_pEngine->DrawLeftValueAxis();
    CPublicData* data = GetPublicData();
    const int first = FirstBar();
    const int n = VisibleCount();
    if (m_pFirst && n >= 1) {
        switch (m_kind) {
        case IndexSeriesKind::BuySellForce: {
            if (!m_pSecond)
                break;
            // The differences are worked out again at each paint because the source arrays belong
            // to the caller. The bound on m_owned keeps surplus points from writing past the
            // slots.
            for (int i = first; i < m_nPointCount && static_cast<size_t>(i) < m_owned.size(); ++i)
                m_owned[static_cast<size_t>(i)] = m_pFirst[i] - m_pSecond[i];
            const int most = StickMaximum();
            if (most == 0)
                break;
            // Sticks of both signs from the middle of the plot, twice the
            // span so that both fit.
            const CColorItem* up = data->GetColorItem(9);
            const CColorItem* down = data->GetColorItem(10);
            if (up && down)
                m_pEngine->DrawCentreSticks(m_barPositions.data(), m_owned.data() + first, n, most, *up, *down);
            // The two lines follow the sticks so that they lie on top of them.
            Line(m_pFirst + first, n, 38);
            Line(m_pSecond + first, n, 39);
            break;
        }
        case IndexSeriesKind::VolumeRatio:
        case IndexSeriesKind::OpenInterest:
            Line(m_pFirst + first, n, 35);
            break;
        case IndexSeriesKind::LongShort:
            if (m_valueMax.value != m_valueMin.value)
                Line(m_pFirst + first, n, 37);
            break;
        case IndexSeriesKind::Adl:
            Line(m_pFirst + first, n, 36);
            break;
        }
    }
    // The engine is closed here because DrawCursorLegend opens and closes its own drawing pass.
    m_pEngine->EndDraw();
    // Open interest writes its legend only when the cursor moves.
    if (m_kind != IndexSeriesKind::OpenInterest)
        DrawCursorLegend(dc);
}

int CDrawTIndexSeries::LegendColour() const { return LookOf(m_kind).axisColour; }

std::vector<LegendItem> CDrawTIndexSeries::LegendItems() const
{
    std::vector<LegendItem> items;
    const int bar = m_nCursorBar;
    // These tests guard the array reads below; a cursor outside the data yields no items, and
    // DrawCursorLegend then leaves the title row untouched.
    if (bar < 0 || !m_pFirst || (m_kind == IndexSeriesKind::BuySellForce && !m_pSecond) || bar >= m_nPointCount)
        return items;
    CPublicData* data = GetPublicData();
    const int d = m_nPriceDivisor != 0 ? m_nPriceDivisor : 1;
    const int32_t v = m_pFirst[bar];
    switch (m_kind) {
    case IndexSeriesKind::BuySellForce: {
        // Both sides are divided as integers before the difference is taken, so the row adds up as
        // shown: 1250 and 1190 with divisor 100 give 12, 11 and a difference of 1.
        const int buy = v / d, sell = m_pSecond[bar] / d;
        items = {{"买卖力道   ", 0.0, data->ColorOf(27), 0},
                 {" Buy：", static_cast<double>(buy), data->ColorOf(38), 0},
                 {" Sell：", static_cast<double>(sell), data->ColorOf(39), 0},
                 {" Diff：", static_cast<double>(buy - sell), data->ColorOf(16), 0}};
        break;
    }
    case IndexSeriesKind::VolumeRatio:
        items = {{"量比指标   ", 0.0, data->ColorOf(27), 0}, {" 量比：", v * 0.01, data->ColorOf(35), 2}};
        break;
    case IndexSeriesKind::OpenInterest:
        items = {{"总持指标", 0.0, data->ColorOf(27), 0}, {"总持:", static_cast<double>(v), data->ColorOf(35), 0}};
        break;
    case IndexSeriesKind::LongShort:
        items = {{"多空指标   ", 0.0, data->ColorOf(29), 0},
                 {" 多空：", static_cast<double>(v) / d, data->ColorOf(37), 0}};
        break;
    case IndexSeriesKind::Adl:
        items = {{"ＡＤＬ指标   ", 0.0, data->ColorOf(28), 0},
                 {" ＡＤＬ：", static_cast<double>(v) / d, data->ColorOf(36), 0}};
        break;
    }
    return items;
}

void CDrawTIndexSeries::DrawCursorLegend(CDC* dc)
{
    const std::vector<LegendItem> items = LegendItems();
    if (!dc || items.empty() || !m_pEngine)
        return;
    RECT title{};
    m_pEngine->GetTitleRect(&title);
    // The row is cleared only when the cursor bar has changed since the last write, leaving one
    // pixel free at each side.
    if (m_nCursorBar != m_nPrevCursorBar)
        dc->FillSolidRect(title.left + 1, title.top, title.right - title.left - 2, title.bottom - title.top,
                          GetPublicData()->ColorOf(4));
    if (!m_pEngine->BeginDraw(dc))
        return;
    std::vector<TitleItem> row;
    // GetString points into the strings held by items, so items must outlive the drawing of the
    // row.
    for (const LegendItem& item : items)
        row.push_back(TitleItem{item.label.GetString(), item.value, item.color, item.decimals, 0});
    m_pEngine->DrawTitleItems(row);
    m_pEngine->EndDraw();
    // Recorded only after the row is written; if BeginDraw fails, the next call still clears the
    // old text.
    m_nPrevCursorBar = m_nCursorBar;
}

void CDrawTIndexSeries::SetCursorPoint(int point, CDC* dc)
{
    const bool stockFigure = m_kind == IndexSeriesKind::BuySellForce || m_kind == IndexSeriesKind::VolumeRatio ||
                             m_kind == IndexSeriesKind::OpenInterest;
    // With no points this gives -1, which means no legend. The index kinds keep a negative point
    // as it is, with the same result.
    if (stockFigure && point < 0)
        point = m_nPointCount - 1;
    ScrollToBar(point);
    m_nCursorBar = point;
    if (dc && m_rect.bottom - m_rect.top >= 1)
        DrawCursorLegend(dc);
}

// Scales between the range limits cut to integers. A missing colour item means no line; the engine
// is not tested here, so callers must have done that.
void CDrawTIndexSeries::Line(const int32_t* values, int n, int colorId)
{
    if (const CColorItem* color = GetPublicData()->GetColorItem(colorId))
        m_pEngine->DrawIntLine(0, m_barPositions.data(), values, n, Trunc(m_valueMax.value), Trunc(m_valueMin.value),
                               *color);
}
