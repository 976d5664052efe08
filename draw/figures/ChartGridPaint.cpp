// The frame and the grid of a figure's plot.
#include <cmath>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/MinuteFigure.h"
#include "draw/figures/StdChartDrawer.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

namespace {

// Paints the border and grid of the plot and decides which axis painters run. DrawFrameAndAxes
// paints the frame first and then the axes the style bits ask for; DrawGrid is separate and relies
// on the value range, row and column counts and axis mode already set in the engine. Bit 0 of the
// figure's display flags selects one of two looks, which changes the borders, the row line style
// and the option that switches the rows on. Each grid position is worked out from the plot edge,
// so truncation never adds up across the lines.
int Trunc(double v) { return static_cast<int>(v); }

constexpr int COLOR_MIDDLE_LINE = 31;
constexpr int COLOR_KLINE_TOP_LINE = 40;
constexpr uint32_t OPTION_VERTICAL_GRID = 0x8;
constexpr uint32_t OPTION_MINUTE_ROWS = 0x10;
constexpr uint32_t OPTION_KLINE_ROWS = 0x2;
constexpr UINT STYLE_ZERO_LINE = 0x2000;
constexpr UINT STYLE_DENSE_COLUMNS = 0x4000;

}  // namespace

void CStdChartDrawer::DrawFrame()
{
    if (!m_pDC || !m_pFigure)
        return;
    CPublicData* data = GetPublicData();
    // The fill stands before the frame colour check, so the background is painted even when there
    // is no frame colour item.
    if (m_dwStyle & CHART_FILL_BACKGROUND)
        m_pDC->FillSolidRect(&m_outer, data->ColorOf(m_colorIds[0]));
    CColorItem* frame = data->GetColorItem(m_colorIds[3]);
    if (!frame)
        return;
    const int L = m_plot.left, R = m_plot.right, T = m_plot.top, B = m_plot.bottom;
    const int iT = m_inner.top, iL = m_inner.left, iR = m_inner.right;
    const bool windowed = (m_pFigure->m_wDisplayFlags & 1) != 0;
    // A negative style in the colour item is not a GDI pen style and is drawn solid.
    CPen pen(frame->m_nPenStyle < 0 ? PS_SOLID : frame->m_nPenStyle, frame->m_nPenWidth, frame->m_crColor);
    CPen* old = m_pDC->SelectObject(&pen);
    auto line = [this](int x1, int y1, int x2, int y2) {
        m_pDC->MoveTo(x1, y1);
        m_pDC->LineTo(x2, y2);
    };
    if (windowed && (m_dwStyle & CHART_MINUTE_AXES)) {
        // Polyline does not close a shape, so the first corner is repeated as the fifth point.
        const POINT box[] = {{L, T}, {R, T}, {R, B}, {L, B}, {L, T}};
        m_pDC->Polyline(box, 5);
    } else if (windowed) {
        line(L, iT, L, B);
        line(L, T, R, T);
        line(R, iT, R, B);
        line(iL, B, iR + 2, B);
    } else if (m_dwStyle & CHART_RIGHT_STRIP) {
        DrawLine(L, T, R, T, 3, data->GetColorItem(COLOR_KLINE_TOP_LINE));
        line(R, iT, R, B);
        // LineTo leaves out its end point, so the bottom line covers the pixels up to iR + 1.
        line(L, B, iR + 2, B);
    } else {
        DrawLine(L, T, R, T, 0, data->GetColorItem(m_colorIds[1]));
        line(L, iT, L, B);
        line(iL, B, iR + 2, B);
    }
    // The local pen must leave the device context before it is destroyed at the end of the
    // function.
    m_pDC->SelectObject(old);
}

void CStdChartDrawer::DrawGrid()
{
    if (!m_pDC)
        return;
    CPublicData* data = GetPublicData();
    const int L = m_plot.left, R = m_plot.right, T = m_plot.top, B = m_plot.bottom;
    const CColorItem* middle = data->GetColorItem(COLOR_MIDDLE_LINE);
    const int middleWidth = middle ? middle->m_nPenWidth : 1;
    const int middleStyle = middle ? middle->m_nPenStyle : 0;

    if (data->TestOption(OPTION_VERTICAL_GRID)) {
        const CColorItem* vertical = data->GetColorItem(m_colorIds[1]);
        const int n = m_nGridColumns;
        for (int i = 1; i < n; ++i) {
            const int x = L + Trunc(static_cast<double>(R - L) * i / n);
            if (i % 8 == 0) {
                DrawGridLine(x, T + 1, x, B - 1, middleWidth, middleStyle);
                continue;
            }
            // Every eighth column has already been drawn with the middle-line pen. Of the others,
            // the odd ones use step 3, and the even ones use step 1 only under the dense style.
            const int step = (i % 2 == 1) ? 3 : ((m_dwStyle & STYLE_DENSE_COLUMNS) ? 1 : 3);
            DrawLine(x, T + 1, x, B - 1, step, vertical);
        }
    }

    const int m = m_nGridRows;
    const double lo = m_dValueMin, hi = m_dValueMax;
    // Fixed levels in m_levels replace the rows, and a row count of 0 would divide by zero below.
    if (m_levels.empty() && m != 0) {
        // Levels of the axis mode, as offsets from the minimum.
        std::vector<double> levels;
        int middleIndex = m / 2;
        float ratio = 1.0f;
        if (m_nAxisMode == AXIS_MODE_LN) {
            const float s = static_cast<float>((hi - lo) / m);
            for (int k = 1; k < m; ++k)
                levels.push_back(k * static_cast<double>(s));
            // The ratio is the m-th root of hi / lo, the factor between neighbouring levels. For
            // lo 10, hi 1000 and m 2 it is 10. Both bounds must be positive for the logarithms.
            ratio = static_cast<float>(std::exp((std::log(hi) - std::log(lo)) / m));
        } else if (m_nAxisMode == 8) {
            const float s = static_cast<float>((hi - lo) * 0.25);
            for (int k = 1; k <= 3; ++k)
                levels.push_back(k * static_cast<double>(s));
            // Index 1 of the three quarter levels is the half.
            middleIndex = 1;
        } else if (m_nAxisMode == 7) {
            for (double f : {0.191, 0.382, 0.5, 0.618, 0.809})
                levels.push_back((hi - lo) * f);
            // Index 2 of the five golden-section levels is 0.5.
            middleIndex = 2;
        } else if (m_nAxisMode == AXIS_MODE_LOG10) {
            ratio = static_cast<float>(std::pow(10.0, (std::log10(hi) - std::log10(lo)) / m));
        }
        const bool fixedLevels = m_nAxisMode == AXIS_MODE_LN || m_nAxisMode == 7 || m_nAxisMode == 8;
        const int count = fixedLevels ? static_cast<int>(levels.size()) : m - 1;
        const bool windowed = !m_pFigure || (m_pFigure->m_wDisplayFlags & 1);
        const CColorItem* horizontal = data->GetColorItem(m_colorIds[2]);
        for (int k = 0; k < count; ++k) {
            const int i = fixedLevels ? k : k + 1;
            // The offsets are laid down from the top of the plot. The quarter and golden-section
            // sets are symmetric about the half, so they give the same rows from either end: 0.382
            // in a 200-pixel plot lies 76 pixels below T.
            int y = fixedLevels ? T + Trunc((B - T) * levels[static_cast<size_t>(k)] / (hi - lo))
                                : T + Trunc(static_cast<double>(B - T) * i / m);
            const int middleAt = fixedLevels ? middleIndex : m / 2;
            // The middle row of minute axes is drawn whatever the row options say.
            if ((m_dwStyle & CHART_MINUTE_AXES) && i == middleAt) {
                DrawGridLine(L, y, R - 1, y, middleWidth, middleStyle);
                continue;
            }
            int step = 0;
            uint32_t option = OPTION_MINUTE_ROWS;
            if (!windowed) {
                step = 3;
                option = OPTION_KLINE_ROWS;
                if (m_nAxisMode == AXIS_MODE_LOG10 || m_nAxisMode == AXIS_MODE_LN) {
                    // In the log10 mode i counts from 1, in the natural-log mode from 0, hence the
                    // extra 1. The row's value is hi divided by ratio to this power: with lo 10,
                    // hi 1000 and m 2, the single row has power 1 and stands at 100, not at the
                    // arithmetic middle.
                    const int power = m_nAxisMode == AXIS_MODE_LOG10 ? m - i : m - (i + 1);
                    POINT p{};
                    PointToPixel(&p, 0, ValueToPixel(hi / std::pow(static_cast<double>(ratio), power)));
                    y = p.y;
                }
            }
            if (data->TestOption(option))
                DrawLine(L + 1, y, R - 1, y, step, horizontal);
        }
    }

    // The zero line shows whenever the range spans 0.
    if ((m_dwStyle & STYLE_ZERO_LINE) && lo < 0 && hi > 0) {
        // Adding 0.5 before truncating rounds to the nearest pixel. For a range of -25 to 75 and a
        // height of 200 the line is 50 pixels above the bottom. The strict test above also keeps
        // the divisor positive.
        const int y = B - Trunc(m_nPlotHeight * (-lo) / (hi - lo) + 0.5);
        DrawGridLine(L + 1, y, R - 1, y, 1, 0);
    }
}

void CStdChartDrawer::DrawFrameAndAxes()
{
    // The frame goes first because its background fill covers the whole outer rectangle and would
    // erase axes painted earlier.
    DrawFrame();
    if (m_dwStyle & CHART_TIME_AXIS)
        DrawTimeAxis();
    const bool minuteAxes = (m_dwStyle & CHART_MINUTE_AXES) != 0;
    if (m_dwStyle & 0x10) {
        if (minuteAxes)
            DrawTrendPriceAxis();
        else
            DrawLeftValueAxis();
    }
    if (m_dwStyle & 0x40) {
        // Without minute axes, the right value axis needs a figure whose display bit 0 is clear.
        if (minuteAxes)
            DrawTrendPercentAxis();
        else if (m_pFigure && (m_pFigure->m_wDisplayFlags & 1) == 0)
            DrawRightValueAxis();
    }
}
