// Where the value axes put their labels and ticks; the painters of
// CStdChartDrawer write them.
#include <cmath>
#include <cstdio>

#include "draw/figures/ChartDrawer.h"

namespace {

// Cuts the fraction toward zero: 176.4 becomes 176.
int Trunc(double v) { return static_cast<int>(v); }

// Value-axis style bits read here.
constexpr UINT LABEL_FIRST_ROW = 0x100;
constexpr UINT LABEL_LAST_ROW = 0x200;
constexpr UINT VALUES_ONLY = 0x2000000;

constexpr int COLOR_UP = 9;
constexpr int COLOR_DOWN = 10;
constexpr int COLOR_FLAT = 11;

CString Printf(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return CString(buffer);
}

}  // namespace

// Builds the printf format first, so the number of decimals can vary at run time: 2 gives "%.2f"
// and 3.14159 becomes 3.14. A negative count is taken as 0.
CString CChartDrawer::FormatAxisNumber(int decimals, double value)
{
    char format[16];
    std::snprintf(format, sizeof format, "%%.%df", decimals < 0 ? 0 : decimals);
    CString text = Printf(format, value);
    if (!text.IsEmpty() && text[text.GetLength() - 1] == '.')
        text = text.Left(text.GetLength() - 1);
    return text;
}

// Only the exact powers of ten from 10 to 1000000000 have a text; 1 gets the fallback too, so the
// axis layouts ask only when the factor is not 1.
CString CChartDrawer::GetUnitText(long long factor)
{
    switch (factor) {
    case 10: return "x10";
    case 100: return "x百";
    case 1000: return "x千";
    case 10000: return "x万";
    case 100000: return "x10万";
    case 1000000: return "x百万";
    case 10000000: return "x仟万";
    case 100000000: return "x亿";
    case 1000000000: return "x10亿";
    default: return "越界";
    }
}

// Finds the power of ten by which values must be divided so that their text fits the strip. Each
// factor of ten saves about one character, so it counts the characters that stick out, rounded up.
// With 10 characters in 70 pixels and a strip of 50, mean is 7, excess is 20, k is (20 + 6) / 7 =
// 3 and the factor is 1000.
long long CChartDrawer::MagnificationFactor(int characters, int width, int stripWidth)
{
    if (characters <= 0)
        return 1;
    const int excess = width - stripWidth;
    const int mean = width / characters;
    if (mean <= 0 || excess <= 0)
        return 1;
    const int k = (excess + mean - 1) / mean;
    long long factor = 1;
    for (int i = 0; i < k && factor < 100000000000LL; ++i)
        factor *= 10;
    return factor;
}

// Lays out the labels and ticks left of the plot without drawing them. The range is divided by the
// factor, and the unit text in an unlabelled bottom row tells the reader which factor that was. A
// range of 0 to 0 yields an empty layout.
AxisLayout CChartDrawer::LeftAxisLayout(long long factor) const
{
    AxisLayout out;
    if (m_dValueMin == 0.0 && m_dValueMax == 0.0)
        return out;
    const double f = factor > 0 ? static_cast<double>(factor) : 1.0;
    const double max = m_dValueMax / f;
    const double min = m_dValueMin / f;
    const int left = m_plot.left - m_margins[0];
    auto label = [&](double v, int y) {
        AxisLabel l;
        l.x = left;
        l.y = y;
        if (!(m_dwStyle & VALUES_ONLY) && m_bInFirstGroup) {
            const double change = std::fabs(v - m_dReference);
            l.text = Printf(v < 0 ? "-%.2f" : "%.2f", change);
            l.colorId = v > 0 ? COLOR_UP : (v < 0 ? COLOR_DOWN : COLOR_FLAT);
        } else {
            l.text = FormatAxisNumber(m_nDecimals, m_nDivisor != 0 ? v / m_nDivisor : v);
        }
        out.labels.push_back(l);
    };
    // These two modes ignore the grid rows and place levels at fixed fractions of the plot,
    // counted down from max at the top. With top 100, bottom 300 and a range of 10 to 20, the
    // fraction 0.382 gives y = 176 and the value 16.18.
    if (m_nAxisMode == 7 || m_nAxisMode == 8) {
        static constexpr double golden[] = {0.191, 0.382, 0.5, 0.618, 0.809};
        static constexpr double quarters[] = {0.25, 0.5, 0.75};
        const double* fractions = m_nAxisMode == 7 ? golden : quarters;
        const int count = m_nAxisMode == 7 ? 5 : 3;
        for (int k = 0; k < count; ++k) {
            const int y = Trunc(m_plot.top + (m_plot.bottom - m_plot.top) * fractions[k]);
            label(max - (max - min) * fractions[k], y);
            out.ticks.push_back(AxisTick{left, y, m_plot.left, y});
        }
        return out;
    }
    const int n = m_nMinorRows;
    // Rows at multiples of the interval are major: 8 rows with an interval of 2 make 4 major
    // steps. The fallback to 1 keeps the division and the modulo defined.
    const int interval = m_nRowSubdivisions > 0 ? m_nRowSubdivisions : 1;
    if (n <= 0)
        return out;
    const int majorRows = n / interval;
    // On logarithmic scales neighbouring major levels differ by a constant ratio, not a constant
    // difference. For 1 to 1000 in 3 major rows both formulas give a step of 10.
    double step = 1.0;
    if (m_nAxisMode == AXIS_MODE_LOG10 && majorRows > 0)
        step = std::pow(10.0, (std::log10(max) - std::log10(min)) / majorRows);
    else if (m_nAxisMode == AXIS_MODE_LN && majorRows > 0)
        step = std::exp((std::log(max) - std::log(min)) / majorRows);
    for (int i = 0; i <= n; ++i) {
        int y = Trunc(m_plot.top + static_cast<double>(m_nPlotHeight) * i / n);
        const bool major = i % interval == 0;
        double v = max - (max - min) * i / n;
        if ((m_nAxisMode == AXIS_MODE_LOG10 || m_nAxisMode == AXIS_MODE_LN) && major) {
            // Here the levels climb with i: for 1 to 1000 in 3 major rows, major row 0 stands for
            // 10, row 1 for 100 and row 2 for 1000. The evenly spaced y no longer fits, so it is
            // worked out again from the value, multiplied back by f because ValueToPixel compares
            // with the undivided range.
            v = max / std::pow(step, majorRows - i / interval - 1);
            y = m_plot.bottom - ValueToPixel(v * f);
        }
        if (major) {
            const bool first = i == 0;
            const bool last = i / interval == majorRows;
            // Without LABEL_LAST_ROW the bottom row's place is free for the unit text, lifted by
            // twice the margin. The continue also passes over the tick code for this row.
            if (last && !(m_dwStyle & LABEL_LAST_ROW)) {
                if (factor != 1)
                    out.labels.push_back(AxisLabel{left, y - 2 * m_margins[3], GetUnitText(factor), -2});
                continue;
            }
            if (!first || (m_dwStyle & LABEL_FIRST_ROW))
                label(v, y);
        }
        if (i > 0 && i < n)
            out.ticks.push_back(AxisTick{major ? left : m_plot.left - 1, y, m_plot.left, y});
    }
    return out;
}

// Pairs of pixel row and value for the modes that choose their own levels; other modes get an
// empty list. The values stay divided by f like max and min, while the rows are absolute pixels.
std::vector<std::pair<int, double>> CChartDrawer::ModeLevels(double max, double min, double f) const
{
    std::vector<std::pair<int, double>> levels;
    if (m_nAxisMode == 7 || m_nAxisMode == 8) {
        static constexpr double golden[] = {0.191, 0.382, 0.5, 0.618, 0.809};
        static constexpr double quarters[] = {0.25, 0.5, 0.75};
        const double* fractions = m_nAxisMode == 7 ? golden : quarters;
        const int count = m_nAxisMode == 7 ? 5 : 3;
        for (int k = 0; k < count; ++k)
            levels.emplace_back(Trunc(m_plot.top + (m_plot.bottom - m_plot.top) * fractions[k]),
                                max - (max - min) * fractions[k]);
        return levels;
    }
    if (m_nAxisMode != AXIS_MODE_LOG10 && m_nAxisMode != AXIS_MODE_LN)
        return levels;
    const int interval = m_nRowSubdivisions > 0 ? m_nRowSubdivisions : 1;
    const int majorRows = m_nMinorRows / interval;
    if (majorRows <= 0 || max <= 0 || min <= 0)
        return levels;
    const double step = m_nAxisMode == AXIS_MODE_LOG10 ? std::pow(10.0, (std::log10(max) - std::log10(min)) / majorRows)
                                                        : std::exp((std::log(max) - std::log(min)) / majorRows);
    // Every major row but the last stands at a value step times the one below.
    for (int r = 1; r < majorRows; ++r) {
        // For 1 to 1000 in 3 major rows this gives 100 for r = 1 and 1000 for r = 2; the level 10
        // of row 0 is not returned.
        const double v = max / std::pow(step, majorRows - r - 1);
        levels.emplace_back(m_plot.bottom - ValueToPixel(v * f), v);
    }
    return levels;
}

// Takes one of three paths: the levels of the axis mode when no explicit levels are set, the
// explicit m_levels, or evenly spaced grid rows. Explicit levels win over the mode, and the grid
// rows are reached only by modes 0 and 1.
AxisLayout CChartDrawer::RightAxisLayout(long long factor) const
{
    AxisLayout out;
    if (m_dValueMin == 0.0 && m_dValueMax == 0.0)
        return out;
    const int right = m_plot.right + m_margins[2];
    // The golden-section, quarter and logarithmic scales label their own
    // levels on this side too, as the left axis does.
    if (m_levels.empty() && m_nAxisMode != 0 && m_nAxisMode != 1) {
        const double f = factor > 0 ? static_cast<double>(factor) : 1.0;
        for (const auto& [y, v] : ModeLevels(m_dValueMax / f, m_dValueMin / f, f)) {
            out.ticks.push_back(AxisTick{right, y, m_plot.right, y});
            AxisLabel l;
            l.x = m_outer.right - 2;
            l.y = y;
            if ((m_dwStyle & VALUES_ONLY) || !m_bInFirstGroup) {
                l.text = FormatAxisNumber(m_nDecimals, m_nDivisor != 0 ? v / m_nDivisor : v);
            } else {
                // Both v and the reference are divided by f, so the factor cancels out of the
                // percentage. The text has no sign: with a reference of 100, the values 95 and 105
                // both read 5.00% and only the colour tells them apart. A reference of 0 gives
                // 0.00%.
                const double ref = m_dReference / f;
                const double pct = ref != 0.0 ? std::fabs((v - ref) / ref) * 100.0 : 0.0;
                l.text = Printf("%.2f%%", pct);
                l.colorId = v < ref ? COLOR_DOWN : (v > ref ? COLOR_UP : COLOR_FLAT);
            }
            out.labels.push_back(l);
        }
        return out;
    }
    if (!m_levels.empty()) {
        for (double level : m_levels) {
            // Compared as float so that a tiny difference between the double values does not
            // matter; a level on the lower edge gets neither tick nor label.
            if (static_cast<float>(level) == static_cast<float>(m_dValueMin))
                continue;
            const int y = m_plot.bottom - ValueToPixel(level);
            out.ticks.push_back(AxisTick{right, y, m_plot.right, y});
            out.labels.push_back(AxisLabel{m_outer.right, y, FormatAxisNumber(m_nDecimals, level), -1});
        }
        return out;
    }
    const double f = factor > 0 ? static_cast<double>(factor) : 1.0;
    const double max = m_dValueMax / f;
    const double min = m_dValueMin / f;
    const int n = m_nMinorRows;
    const int interval = m_nRowSubdivisions > 0 ? m_nRowSubdivisions : 1;
    if (n <= 0)
        return out;
    const int majorRows = n / interval;
    for (int i = 0; i <= n; ++i) {
        const int y = Trunc(m_plot.top + static_cast<double>(m_nPlotHeight) * i / n);
        const bool major = i % interval == 0;
        const double v = max - (max - min) * i / n;
        if (major) {
            const bool first = i == 0;
            const bool last = i / interval == majorRows;
            if (last && !(m_dwStyle & LABEL_LAST_ROW)) {
                if (factor != 1)
                    out.labels.push_back(AxisLabel{m_outer.right, y - m_margins[3] - 1, GetUnitText(factor), -2});
                continue;
            }
            if (!first || (m_dwStyle & LABEL_FIRST_ROW)) {
                AxisLabel l;
                l.x = m_outer.right - 2;
                l.y = y;
                if ((m_dwStyle & VALUES_ONLY) || !m_bInFirstGroup) {
                    l.text = FormatAxisNumber(m_nDecimals, m_nDivisor != 0 ? v / m_nDivisor : v);
                } else {
                    // The reference is in stored units like the range.
                    const double ref = m_dReference / f;
                    const double pct = ref != 0.0 ? std::fabs((v - ref) / ref) * 100.0 : 0.0;
                    l.text = Printf("%.2f%%", pct);
                    l.colorId = v < ref ? COLOR_DOWN : (v > ref ? COLOR_UP : COLOR_FLAT);
                }
                out.labels.push_back(l);
            }
        }
        if (i > 0 && i < n)
            out.ticks.push_back(AxisTick{major ? right : m_plot.right + 1, y, m_plot.right, y});
    }
    return out;
}

// Reads the scale backwards, from a pixel row to the text of its value. The output is emptied
// first, so it holds no stale text when FALSE is returned. Rows below the plot are refused at
// once, rows above it by the range check, since their value exceeds max.
BOOL CChartDrawer::GetValueTextAt(CString* out, int y, long long factor) const
{
    out->Empty();
    if (y > m_plot.bottom || m_nPlotHeight == 0 || m_nDivisor == 0)
        return FALSE;
    const double f = factor > 0 ? static_cast<double>(factor) : 1.0;
    const double max = m_dValueMax / f;
    const double min = m_dValueMin / f;
    double v;
    if (m_nAxisMode == AXIS_MODE_LOG10) {
        // The ratio between two neighbouring pixel rows. For 1 to 100 over 200 pixels it is 10 to
        // the power 0.01, so 100 rows below the top the value is 10.
        const double perPixel = std::pow(10.0, (std::log10(max) - std::log10(min)) / m_nPlotHeight);
        v = max / std::pow(perPixel, y - m_plot.top);
    } else {
        v = max - (y - m_plot.top) * (max - min) / m_nPlotHeight;
    }
    // A small tolerance keeps the edge rows inside the range.
    if (v > max + 1e-9 * std::fabs(max) || v < min - 1e-9 * std::fabs(min))
        return FALSE;
    *out = FormatAxisNumber(m_nDecimals, v / m_nDivisor);
    return TRUE;
}

namespace {

// Style bits of the time axis.
constexpr UINT TIME_LABELS = 0x8000;
constexpr UINT NO_FIRST_TICK = 0x800000;
constexpr UINT NO_LAST_TICK = 0x1000000;

}  // namespace

// Lays out the columns under the plot. The widths returned by measure, in pixels, decide which
// labels have room.
AxisLayout CChartDrawer::TimeAxisLayout(const std::function<int(const CString&)>& measure) const
{
    AxisLayout out;
    const int m = m_nMinorColumns;
    const int interval = m_nColumnSubdivisions > 0 ? m_nColumnSubdivisions : 1;
    if (m <= 0)
        return out;
    const int labelY = m_plot.bottom + m_margins[3];
    bool havePrevious = false;
    int previousX = 0;
    for (int i = 0; i <= m; ++i) {
        if ((i == 0 && (m_dwStyle & NO_FIRST_TICK)) || (i == m && (m_dwStyle & NO_LAST_TICK)))
            continue;
        const int x = Trunc(m_plot.left + static_cast<double>(m_nPlotWidth) * i / m);
        const bool inside = i > 0 && i < m;
        if (i % interval != 0) {
            if (inside)
                out.ticks.push_back(AxisTick{x, m_plot.bottom, x, m_plot.bottom + 2});
            continue;
        }
        CString text;
        if (m_dwStyle & TIME_LABELS) {
            const int time = Trunc((i / interval) * m_dTimeStep + m_dTimeReference);
            const int mode = m_nTimeTextMode == 3 && i == m ? 4 : m_nTimeTextMode;
            text = m_timeText ? m_timeText(time, mode) : FormatAxisNumber(0, time);
        } else {
            double v = m_dTimeMin + (m_dTimeMax - m_dTimeMin) * i / m;
            if (m_nTimeDivisor != 0)
                v /= m_nTimeDivisor;
            text = FormatAxisNumber(m_nTimeDecimals, v);
        }
        // A label that would touch the one before is left out with its tick.
        if (text.IsEmpty() || (havePrevious && x - previousX < measure(text) + 1))
            continue;
        out.labels.push_back(AxisLabel{x, labelY, text, -1});
        if (inside)
            out.ticks.push_back(AxisTick{x, m_plot.bottom, x, m_plot.bottom + m_margins[3]});
        // Only a label that was kept moves previousX. With the last one at x = 100 and a text 40
        // pixels wide, the next needs an x of at least 141.
        havePrevious = true;
        previousX = x;
    }
    return out;
}

namespace {

// The colour of a labelled row of a minute axis by its half of the plot.
int HalfColour(int row, int rows)
{
    // The half is an integer: with 4 rows, 0 and 1 are up, 2 is flat, 3 and 4 are down. With 5
    // rows the flat one is row 2.
    if (row < rows / 2)
        return COLOR_UP;
    if (row > rows / 2)
        return COLOR_DOWN;
    return COLOR_FLAT;
}

}  // namespace

// The colour comes from the row's position alone, so it agrees with the price only while the
// reference lies in the middle of the range.
AxisLayout CChartDrawer::TrendPriceAxisLayout() const
{
    AxisLayout out;
    const int n = m_nMinorRows;
    const int interval = m_nRowSubdivisions > 0 ? m_nRowSubdivisions : 1;
    if ((m_dValueMin == 0.0 && m_dValueMax == 0.0) || n <= 0)
        return out;
    const int left = m_plot.left - m_margins[0];
    for (int i = 0; i <= n; ++i) {
        const int y = Trunc(m_plot.top + static_cast<double>(m_nPlotHeight) * i / n);
        const bool major = i % interval == 0;
        if (major && ((i != 0 || (m_dwStyle & LABEL_FIRST_ROW)) &&
                      (i / interval != n / interval || (m_dwStyle & LABEL_LAST_ROW)))) {
            double v = m_dValueMax - (m_dValueMax - m_dValueMin) * i / n;
            if (m_nDivisor != 0)
                v /= m_nDivisor;
            out.labels.push_back(AxisLabel{left, y, FormatAxisNumber(m_nDecimals, v), HalfColour(i / interval, n / interval)});
        }
        if (i > 0 && i < n)
            out.ticks.push_back(AxisTick{major ? left : m_plot.left - 1, y, m_plot.left, y});
    }
    return out;
}

AxisLayout CChartDrawer::TrendPercentAxisLayout() const
{
    AxisLayout out;
    const int n = m_nMinorRows;
    const int interval = m_nRowSubdivisions > 0 ? m_nRowSubdivisions : 1;
    if ((m_dValueMin == 0.0 && m_dValueMax == 0.0) || n <= 0 || (m_nAxisMode != 0 && m_nAxisMode != 1))
        return out;
    const int right = m_plot.right + m_margins[2];
    for (int i = 0; i <= n; ++i) {
        const int y = Trunc(m_plot.top + static_cast<double>(m_nPlotHeight) * i / n);
        const bool major = i % interval == 0;
        if (major && ((i != 0 || (m_dwStyle & LABEL_FIRST_ROW)) &&
                      (i / interval != n / interval || (m_dwStyle & LABEL_LAST_ROW)))) {
            const double v = m_dValueMax - (m_dValueMax - m_dValueMin) * i / n;
            CString text;
            if (m_dwStyle & VALUES_ONLY) {
                text = FormatAxisNumber(m_nDecimals, m_nDivisor != 0 ? v / m_nDivisor : v);
            } else {
                // A change below the reference carries its sign: a label read
                // without its colour (a print, a grey screen) still says which way.
                double pct = m_dReference != 0.0 ? (v - m_dReference) / m_dReference * 100.0 : 0.0;
                // A tiny negative change such as -0.004 would print as -0.00%, so anything that
                // rounds to zero is made exactly zero.
                if (std::fabs(pct) < 0.005)
                    pct = 0.0;
                text = Printf("%.2f%%", pct);
            }
            out.labels.push_back(AxisLabel{right, y, text, HalfColour(i / interval, n / interval)});
        }
        if (i > 0 && i < n)
            out.ticks.push_back(AxisTick{m_plot.right, y, major ? right : m_plot.right + 2, y});
    }
    return out;
}

// Element 1 is not a strip size; it is kept for ComputeAxisStrips. The plot rectangle takes up the
// new strips at the next SetRect.
void CChartDrawer::SetMeasuredSizes(const std::array<int, 5>& sizes)
{
    m_measured = sizes;
    SetAxisStrips(sizes[0], sizes[3], sizes[2], sizes[4]);
}

// Works out the left, top, right and bottom strips without storing them in the drawer. Bit 0 of
// flags picks the compact sizes. Of out only cy is written; cx keeps what the caller had.
std::array<int, 4> CChartDrawer::ComputeAxisStrips(SIZE* out, int flags) const
{
    const bool compact = (flags & 1) != 0;
    std::array<int, 4> strips{};
    strips[0] = (m_dwStyle & CHART_LEFT_STRIP) ? m_measured[0] : 0;
    if (out)
        out->cy = m_measured[1] + (compact ? 1 : 3);
    if (m_dwStyle & CHART_TOP_STRIP)
        strips[1] = m_measured[3];
    else
        strips[1] = (m_dwStyle & LABEL_FIRST_ROW) ? (compact ? m_measured[1] / 2 + 5 : m_measured[3]) : 0;
    strips[2] = (m_dwStyle & CHART_RIGHT_STRIP) ? (compact ? m_measured[2] : 50) : 0;
    strips[3] = (m_dwStyle & CHART_BOTTOM_STRIP) ? m_measured[4] + (compact ? 3 : 1) : 0;
    return strips;
}
