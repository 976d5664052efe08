// Where the value axes put their labels and ticks; the painters of
// CStdChartDrawer write them.
#include <cmath>
#include <cstdio>

#include "draw/figures/ChartDrawer.h"

namespace {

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

CString CChartDrawer::FormatAxisNumber(int decimals, double value)
{
    char format[16];
    std::snprintf(format, sizeof format, "%%.%df", decimals < 0 ? 0 : decimals);
    CString text = Printf(format, value);
    if (!text.IsEmpty() && text[text.GetLength() - 1] == '.')
        text = text.Left(text.GetLength() - 1);
    return text;
}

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
    const int interval = m_nRowSubdivisions > 0 ? m_nRowSubdivisions : 1;
    if (n <= 0)
        return out;
    const int majorRows = n / interval;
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
            v = max / std::pow(step, majorRows - i / interval - 1);
            y = m_plot.bottom - ValueToPixel(v * f);
        }
        if (major) {
            const bool first = i == 0;
            const bool last = i / interval == majorRows;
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

AxisLayout CChartDrawer::RightAxisLayout(long long factor) const
{
    AxisLayout out;
    if (m_dValueMin == 0.0 && m_dValueMax == 0.0)
        return out;
    const int right = m_plot.right + m_margins[2];
    if (!m_levels.empty()) {
        for (double level : m_levels) {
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
