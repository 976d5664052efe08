// Minute trend and volume figures.
#include "draw/figures/TStockTrend.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "draw/base/PublicData.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

namespace {

// Toward zero, as a cast would, but a scale made from server values far out
// of range (or not a number) ends at the int's bounds, not in undefined
// behaviour.
int Trunc(double v)
{
    // Has to come first: comparisons with a NaN are false, so clamp would hand it on to the cast.
    if (std::isnan(v))
        return 0;
    // A double holds both int bounds exactly, so the clamped value fits the cast.
    return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// The remembered range of the 10-percent toggle, program-wide.
struct RememberedRange {
    // True while a range is saved for the way back from mode 2 to mode 1.
    bool set = false;
    double range = 0.0;
};
RememberedRange& Remembered()
{
    // Built on the first call and then shared by all callers.
    static RememberedRange remembered;
    return remembered;
}

// The largest |value - base| over the positive values [first, end).
int Deviation(const int32_t* values, int first, int end, int32_t base)
{
    int most = 0;
    if (!values)
        return 0;
    // Zeros are left out because they would count as a deviation of the whole base: for 98, 105, 0
    // against 100 the result is 5, not 100. The largest int marks a missing value, and a negative
    // first starts at 0.
    for (int i = std::max(first, 0); i < end; ++i)
        if (values[i] > 0 && values[i] != 2147483647)
            most = std::max(most, std::abs(values[i] - base));
    return most;
}

}  // namespace

void DrawMinuteIntLine(CDC* dc, const CDrawTechKLine& figure, const int32_t* values, int first, int count,
                       COLORREF colour, bool positiveOnly, int width)
{
    CStdChartDrawer* engine = figure.GetEngine();
    if (!dc || !engine || !values)
        return;
    CPen pen(PS_SOLID, width, colour);
    CPen* old = dc->SelectObject(&pen);
    bool started = false;
    // The value at first + i stands at slot i, so first shifts the series and not the slots.
    // Values without a laid-out position are not drawn.
    for (int i = 0; i < count && static_cast<size_t>(i) < figure.m_barPositions.size(); ++i) {
        const int32_t v = values[first + i];
        // A missing value, or one not above zero when positiveOnly is set, breaks the line; the
        // next good one starts a new piece.
        if (v == 2147483647 || (positiveOnly && v <= 0)) {
            started = false;
            continue;
        }
        POINT p{};
        // The height depends on the engine's value scale, which the figure's Draw sets before it
        // calls this.
        engine->PointToPixel(&p, figure.m_barPositions[static_cast<size_t>(i)].x - engine->PlotLeft(),
                             engine->ValueToPixel(v));
        if (started)
            dc->LineTo(p);
        else
            dc->MoveTo(p);
        started = true;
    }
    dc->SelectObject(old);
}

void SetPercentScaleMode(PercentScale* scale, int newMode)
{
    if (!scale)
        return;
    RememberedRange& memory = Remembered();
    // Mode 1 keeps its range aside while mode 2 shows a fixed 0.1. From mode 1 with 0.05, a first
    // request for 2 gives mode 2 with 0.1, and a second one takes the branch below back to mode 1
    // with 0.05.
    if (newMode == 2 && scale->mode == 1) {
        scale->mode = 2;
        memory = RememberedRange{true, scale->range};
        scale->range = 0.1;
        return;
    }
    if (newMode == 2 && memory.set) {
        scale->mode = 1;
        scale->range = memory.range;
        // The saved range is used once and then forgotten.
        memory = RememberedRange{};
        return;
    }
    // With nothing to restore, a request made in mode 2 switches it off: from mode 0, asking for 2
    // twice gives 2 and then 0 again.
    scale->mode = scale->mode == 2 ? 0 : static_cast<uint8_t>(newMode);
    scale->range = scale->mode == 2 ? 0.1 : 0.0;
}

CDrawTStockTrend::CDrawTStockTrend(const RECT* rect, int slots, int rows) : CDrawTechKLine(rect, "[分时走势]", 0)
{
    m_wDisplayFlags = 1;
    SetAxisRows(rows, TRUE);
    m_nBarSlots = std::max(slots, 1);
    if (m_pEngine)
        m_pEngine->AddStyle(0x4700);
    LayOutMinutes();
}

// Both minute figures lay out their slots here, so that with the same rectangle sides and slot
// count a minute stands at the same x in the price and the volume plot.
void LayOutMinuteSlots(CStdChartDrawer& engine, const RECT& drawRect, const RECT& rect, int slots,
                       std::vector<BarSlot>& positions, bool sidesByStyle)
{
    const AxisSide& left = engine.GetSideRecord(0);
    if (!sidesByStyle) {
        engine.RemoveStyle(0x40040 | 0x10010);
        engine.AddStyle(0x10010);
    }
    engine.AddStyle(CHART_TOP_STRIP);
    // The time axis under the plot takes the height of its labels.
    if (sidesByStyle)
        engine.SetAxisStrips(left.size, drawRect.top - rect.top, engine.GetSideRecord(2).size,
                             engine.GetSideRecord(3).size);
    else
        engine.SetAxisStrips(left.size, drawRect.top - rect.top, 0, 0);
    // Reaches up to rect.top, above the drawing area; the height between the two tops was passed
    // as the top strip just before.
    RECT outer{drawRect.left, rect.top, drawRect.right, drawRect.bottom};
    engine.SetRect(&outer);
    engine.SetDataRange(0, 0, engine.PlotWidth(), engine.PlotHeight());
    // All points of the day fill the plot.
    const double pitch = (engine.PlotWidth() - 2) / static_cast<double>(std::max(slots - 1, 1));
    // The first point stands one pixel inside the plot. With a width of 602 and 241 slots the
    // pitch is 600 / 240 = 2.5, so slot 1 rounds to left + 4, slot 2 to left + 6 and slot 240 to
    // left + 601.
    const double x0 = engine.PlotLeft() + 1;
    // One entry more than there are slots, for the closing one at the plot's right edge.
    positions.resize(static_cast<size_t>(std::max(slots, 0)) + 1);
    for (int i = 0; i < slots; ++i)
        positions[static_cast<size_t>(i)] =
            BarSlot{static_cast<float>(std::min<double>(std::floor(x0 + i * pitch + 0.5), engine.PlotRight() - 1)), i};
    positions.back() = BarSlot{static_cast<float>(engine.PlotRight()), slots};
}

void CDrawTStockTrend::LayOutMinutes()
{
    if (!m_pEngine)
        return;
    m_nVisibleBars = m_nBarSlots;
    LayOutMinuteSlots(*m_pEngine, m_drawRect, m_rect, m_nBarSlots, m_barPositions, m_bSidesByStyle);
    // A right drag's ends are found among the points by their pitch.
    SetLayoutPitch((m_pEngine->PlotWidth() - 2) / static_cast<double>(std::max(m_nBarSlots - 1, 1)));
    m_pEngine->SetGridRows(std::max(m_nRowCount, 1));
}

void CDrawTStockTrend::RecalAxisScalePos()
{
    LayOutMinutes();
    // The axis reaches m_nHalfRange both ways from the reference: a half range of 60 over 6 rows
    // gives a step of 20.
    if (m_nRowCount > 0)
        m_dValueStep = 2.0 * m_nHalfRange / m_nRowCount;
}

void CDrawTStockTrend::AxisRange(double* min, double* max) const
{
    const int r = m_nRowCount / 2;
    double s = m_dValueStep;
    // In the shared modes the step follows from a fraction of the reference. With reference 1000,
    // range 0.1 and 4 rows, r is 2 and the step 50, so the axis runs from 900 to 1100.
    if (m_pShared && m_pShared->mode != 0 && r > 0)
        s = 2.0 * m_nReference * m_pShared->range / (2 * r);
    // Overlays round their ends, the price figure truncates them.
    const double round = m_bOverlay ? 0.5 : 0.0;
    *max = Trunc(m_nReference + r * s + round);
    *min = Trunc(m_nReference - r * s + round);
}

// Turns new minute data into a half range around the reference, then into the row step, the shared
// scale and the axis ends, each built on the one before. The price and average arrays are kept by
// pointer and read again in Draw, so they must live until the next update.
void CDrawTStockTrend::OnUpdateData(const MinuteSeriesInput& in, PercentScale* shared)
{
    // No points: the array pointers are dropped along with the count, so nothing refers to the old
    // data any more.
    if (in.count <= 0) {
        m_nHalfRange = 0;
        m_nReference = 0;
        m_nPointCount = 0;
        m_pPrices = m_pAverages = nullptr;
        m_lines.clear();
        m_bLines = false;
        m_dValueStep = 0.0;
        if (shared)
            shared->range = 0.0;
        return;
    }
    m_nPointCount = in.count;
    m_pPrices = in.prices;
    m_pAverages = in.averages;
    m_nReference = in.reference;
    const int rows = m_nRowCount;
    int minimum = 0;
    // At least one unit of the last shown decimal for each row of a half, so that a flat day still
    // gets distinct labels. Divisor 1000 with 2 decimals makes a unit of 10, and 4 rows then need
    // a half range of 20.
    if (m_nPriceDecimals > 0)
        minimum = Trunc(m_nPriceDivisor / std::pow(10.0, m_nPriceDecimals) * (rows / 2) + in.reference + 0.5) -
                  in.reference;
    // Only the points from firstChanged on are scanned; the cases below that include m_nHalfRange
    // carry the earlier extremes over.
    const int p = Deviation(in.prices, in.firstChanged, in.count, in.reference);
    const int a = Deviation(in.averages, in.firstChanged, in.count, in.reference);
    // Reference 1000, low 980 and high 1010 give 20. It is used only where both day values are
    // nonzero, as a low of 0 would make it the whole reference.
    const int e = std::max(in.reference - in.dayLow, in.dayHigh - in.reference);
    m_bLines = in.lines != nullptr;
    m_lines = m_bLines ? *in.lines : std::vector<MinuteLine>{};
    int h;
    if (m_bLines) {
        // Lines are scanned from the first point at each update and the old half range is left
        // out, so here the axis can shrink again.
        h = in.dayHigh > 0 && in.dayLow > 0 ? e : 0;
        for (const MinuteLine& line : m_lines)
            h = std::max(h, Deviation(line.values, 0, in.count, in.reference));
    } else if (in.dayHigh == in.dayLow && in.dayHigh != 0)
        h = in.leading ? std::max(p, a) : p;
    else if (in.dayHigh != 0 && in.dayLow != 0)
        h = std::max({m_nHalfRange, e, p});
    else
        h = in.leading ? std::max({m_nHalfRange, p, a}) : std::max(m_nHalfRange, p);
    h = std::max(h, minimum);
    m_nHalfRange = h;
    if (rows > 0)
        m_dValueStep = 2.0 * h / rows;
    if (shared) {
        // The shared range has a meaning for each mode: the value step in mode 0, a fraction of
        // the reference in mode 1, a fixed 0.1 in mode 2. In mode 1 it only grows here, so users
        // of one scale end up with the widest. With reference 1000, 4 rows and a step of 25, the
        // fraction is 50 / 1000 = 0.05.
        if (shared->mode == 0)
            shared->range = m_dValueStep;
        else if (shared->mode == 1 && in.reference != 0)
            shared->range = std::max(shared->range,
                                     (Trunc(rows / 2 * m_dValueStep + in.reference + 0.5) - in.reference) /
                                         static_cast<double>(in.reference));
        else if (shared->mode == 2)
            shared->range = 0.1;
    }
    double lo = 0, hi = 0;
    // Comes last because it reads the reference and step set above, and in a shared mode the range
    // too.
    AxisRange(&lo, &hi);
    m_valueMin = CalcValue(lo);
    m_valueMax = CalcValue(hi);
}

void CDrawTStockTrend::Draw(CDC* dc, const RECT*)
{
    if (!dc || m_nRowCount <= 0 || m_nBarSlots <= 0 || !m_pEngine || !m_pEngine->BeginDraw(dc))
        return;
    double lo = 0, hi = 0;
    // Worked out again at each paint, since the shared scale may have changed after this figure's
    // last update.
    AxisRange(&lo, &hi);
    m_valueMin = CalcValue(lo);
    m_valueMax = CalcValue(hi);
    m_pEngine->SetValueScale(lo, hi, m_dValueStep, m_nReference, m_nPriceDivisor, m_nPriceDecimals, -1);
    if (m_bSidesByStyle)
        m_pEngine->DrawFrameAndAxes();
    else
        m_pEngine->DrawFrame();
    m_pEngine->DrawGrid();
    // There may be more points than slots; those beyond the layout are not drawn.
    const int n = std::min(m_nBarSlots, m_nPointCount);
    CPublicData* data = GetPublicData();
    // Given lines take the place of the price and average lines, as they did in the range.
    if (n > 0 && m_bLines) {
        for (const MinuteLine& line : m_lines)
            if (line.values)
                DrawMinuteIntLine(dc, *this, line.values, 0, n, line.colour, true);
    } else if (n > 0) {
        // Drawn first, so that the price line lies over the average where they cross.
        if (m_pAverages)
            DrawMinuteIntLine(dc, *this, m_pAverages, 0, n, data->ColorOf(32), true);
        if (m_pPrices)
            DrawMinuteIntLine(dc, *this, m_pPrices, 0, n, data->ColorOf(30), true);
    }
    // With sides by style the axes were already drawn together with the frame.
    if (!m_bSidesByStyle)
        m_pEngine->DrawTrendPriceAxis();
    m_pEngine->EndDraw();
}

CDrawTVolume::CDrawTVolume(const RECT* rect, int slots, int rows) : CDrawTechKLine(rect, "[分时成交量]", 0)
{
    m_wDisplayFlags = 1;
    SetAxisRows(rows, TRUE);
    m_nBarSlots = std::max(slots, 1);
    m_valueMax = CalcValue(0.0);
    m_valueMin = CalcValue(0.0);
    SetPriceScale(1, 0, FALSE);
    if (m_pEngine) {
        m_pEngine->AddStyle(0x24000);
        m_pEngine->m_colorIds[5] = 25;
    }
    // In a constructor this call runs the version of this class, even for an object of a derived
    // one.
    RecalAxisScalePos();
}

void CDrawTVolume::RecalAxisScalePos()
{
    if (!m_pEngine)
        return;
    // The same minute layout as the price figure.
    m_nVisibleBars = m_nBarSlots;
    LayOutMinuteSlots(*m_pEngine, m_drawRect, m_rect, m_nBarSlots, m_barPositions, m_bSidesByStyle);
    m_pEngine->SetGridRows(std::max(m_nRowCount, 1));
    // The step comes from the largest volume, so it needs m_valueMax to be set first, as the
    // constructor does.
    if (m_nRowCount > 0)
        m_dValueStep = m_valueMax.value / m_nRowCount;
}

void CDrawTVolume::OnUpdateData(const MinuteSeriesInput& in)
{
    if (in.count <= 0) {
        m_nPointCount = 0;
        m_valueMax = CalcValue(0.0);
        m_dValueStep = 0.0;
        // Draw tests the volume pointer before it paints sticks, so clearing it leaves only the
        // frame, grid and labels.
        m_pVolumes = m_pPrices = nullptr;
        m_pPoints = nullptr;
        return;
    }
    m_nPointCount = in.count;
    m_pVolumes = in.volumes;
    m_pPrices = in.prices;
    m_pPoints = in.points;
    // An update that starts later than the first point keeps the old maximum, because the earlier
    // volumes are not scanned again: with 500 so far and new volumes up to 300 it stays 500. A
    // firstChanged of 0 builds it anew, so only then can it fall.
    int most = in.firstChanged > 0 ? static_cast<int>(m_valueMax.value) : 0;
    // The pointer test in the condition lets a null volume array pass with the maximum unchanged.
    for (int i = std::max(in.firstChanged, 0); i < in.count && m_pVolumes; ++i)
        if (m_pVolumes[i] != 2147483647)
            most = std::max(most, m_pVolumes[i]);
    m_valueMax = CalcValue(static_cast<double>(most));
    if (m_nRowCount > 0)
        m_dValueStep = static_cast<double>(most) / m_nRowCount;
}

CString CDrawTVolume::TitleFor(uint16_t marketType)
{
    // Only the top four bits decide: 0x8100 takes the first title, 0x9000 the second.
    return (marketType & 0xF000) == 0x8000 ? "跳动量   " : "成交量   ";
}

void CDrawTVolume::Draw(CDC* dc, const RECT*)
{
    if (!dc || m_nRowCount <= 0 || m_nBarSlots <= 0 || !m_pEngine || !m_pEngine->BeginDraw(dc))
        return;
    // The scale starts at 0, the same base the sticks are given below, so stick heights and axis
    // labels agree.
    m_pEngine->SetValueScale(0, m_valueMax.value, 0, 0, m_nPriceDivisor, m_nPriceDecimals, -1);
    if (m_bSidesByStyle) {
        m_pEngine->DrawFrameAndAxes();
        // A volume chart whose scale stands on its right (the right column
        // of a page of several days) labels it there, as the left side's.
        const UINT style = m_pEngine->GetStyle();
        if ((style & CHART_RIGHT_AXIS) && !(style & CHART_MINUTE_AXES))
            m_pEngine->DrawRightValueAxis();
    } else {
        m_pEngine->DrawFrame();
    }
    m_pEngine->DrawGrid();
    CPublicData* data = GetPublicData();
    const int n = std::min(m_nBarSlots, m_nPointCount);
    const CColorItem* up = data->GetColorItem(34);
    const CColorItem* down = data->GetColorItem(33);
    // A minute's stick falls when its price is below the one before.
    if (m_pVolumes && n > 0 && up && down) {
        // Point records go before the plain price array. If both are null, the sticks are still
        // drawn, all in the up colour; with a maximum of 0 the painter returns without drawing
        // any.
        if (m_pPoints)
            m_pEngine->DrawVolumeSticks(m_barPositions.data(), m_pPoints, m_pVolumes, n, m_valueMax.value, 0.0, *up,
                                        *down);
        else
            m_pEngine->DrawVolumeSticks2(m_barPositions.data(), m_pPrices, m_pVolumes, n, m_valueMax.value, 0.0, *up,
                                         *down);
    }
    CChartDC* chart = m_pEngine->GetDC();
    if (m_pEngine->GetStyle() & CHART_TOP_STRIP) {
        // The old text colour is put back after the title, so the axis labels drawn next do not
        // inherit it.
        const COLORREF oldColor = chart->SetTextColor(data->ColorOf(25));
        RECT title{};
        m_pEngine->GetTitleRect(&title);
        chart->TextOut(m_pEngine->PlotLeft() + 2, title.top + 1, TitleFor(m_wMarket));
        chart->SetTextColor(oldColor);
    }
    if (!m_bSidesByStyle)
        m_pEngine->DrawLeftValueAxis();
    m_pEngine->EndDraw();
}
