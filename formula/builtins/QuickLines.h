#pragma once
// Quick running sums of a whole constant window for the least-squares line
// and the weighted average, refused block by block for the exact sums.
// Internal to the built-in library.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "formula/builtins/WindowKit.h"
#include "formula/engine/CalcValue.h"

namespace builtin::window {

// What each window gives: the line's slope, its value at the window's last
// bar, or the weighted average.
enum class Line { Slope, Forecast, Weighted };

// The lines of a whole constant window w over clean members (valid and
// tame), or their weighted averages (weights 1 .. w, oldest first), a block
// of bars at a time, from plain running sums of the members'
// deviations from a centre with the abscissa counted from the window's
// first bar: a slope is the same from any origin and any level, and small
// deviations keep the sums' rounding small. Two additions a bar against the
// exact sums' dozens. The sums' error bound is kept per block from the
// largest deviation D since the sums were made afresh; a block whose values
// could be further than 1e-11 relative (absolute below 1) from those of the
// exact sums is refused and left to them.
class QuickLines {
public:
    static constexpr int64_t kBlock = 256;
    // Windows up to this long keep their spread w²(w²-1)/12 exact.
    static constexpr int64_t kLongest = 4096;

    QuickLines(const CalcValue* y, int64_t w, Line line)
        : m_y(y), m_w(w), m_line(line), m_refresh(std::max<int64_t>(2 * kBlock, 4 * w))
    {
    }

    // Writes the lines of the windows ending at b0 .. b1 - 1 (the first at
    // or after bar w - 1); false when the block is left to the exact sums.
    bool Block(int64_t b0, int64_t b1, CalcValue* out)
    {
        if (m_at == b0 - 1 && m_since < m_refresh) {
            const State before = m_state;
            if (Run(b0, b1, out, false))
                return true;
            m_state = before;
            // Summing a window afresh costs its length: not again before
            // as many bars have gone by.
            if (!m_clean || m_since < m_w) {
                m_at = -1;
                return false;
            }
        }
        m_at = -1;
        return Anchor(b0) && Run(b0, b1, out, true);
    }

    // Whether an element written had an attachment: the caller gives them
    // back after the pass rather than in a pass of its own before it.
    bool MetAttachments() const { return m_attached != 0; }

private:
    static constexpr double kUnit = 1.2e-16;
    static constexpr double kTolerance = 1e-11;

    struct State {
        double sy = 0.0;    // Σd over the window
        double sty = 0.0;   // Σt·d, t from 0 at the window's first bar
        double esy = 0.0;   // their error bounds over the unit roundoff
        double esty = 0.0;
        double largest = 0.0;  // the largest |d| since the sums were made afresh
    };

    static bool Clean(double v) { return v != kInvalidValue && IsTame(v); }

    // The sums of the window ending at e afresh, plainly, from its mean.
    bool Anchor(int64_t e)
    {
        const CalcValue* y = m_y + e - m_w + 1;
        double total = 0.0;
        for (int64_t k = 0; k < m_w; ++k) {
            if (!Clean(y[k].value))
                return false;
            total += y[k].value;
        }
        const double wd = static_cast<double>(m_w);
        m_centre = total / wd;
        State s;
        for (int64_t k = 0; k < m_w; ++k) {
            const double d = y[k].value - m_centre;
            s.sy += d;
            s.sty += static_cast<double>(k) * d;
            s.largest = std::max(s.largest, std::fabs(d));
        }
        // (w - 1)·Σ|d| and w·Σt·|d|, with room.
        s.esy = 1.1 * wd * wd * s.largest;
        s.esty = 1.1 * wd * wd * wd * s.largest;
        m_state = s;
        m_since = 0;
        return true;
    }

    // The block from the sums of the window ending at b0 - 1 (anchored: of
    // the window ending at b0). False when not clean or not accepted.
    bool Run(int64_t b0, int64_t b1, CalcValue* out, bool anchored)
    {
        // Each kind its own loop, with no test of which in it.
        switch (m_line) {
        case Line::Slope: return Run<Line::Slope>(b0, b1, out, anchored);
        case Line::Forecast: return Run<Line::Forecast>(b0, b1, out, anchored);
        case Line::Weighted: return Run<Line::Weighted>(b0, b1, out, anchored);
        }
        return false;
    }

    template <Line Kind>
    bool Run(int64_t b0, int64_t b1, CalcValue* out, bool anchored)
    {
        const CalcValue* const y = m_y;
        const int64_t w = m_w;
        const double wd = static_cast<double>(w);
        const double last = wd - 1.0;
        const double st = wd * last / 2.0;
        const double inverse = 12.0 / (wd * wd * (wd * wd - 1.0));
        const double half = last / 2.0;
        const double perWeight = 2.0 / (wd * (wd + 1.0));
        const double c = m_centre;
        double s = m_state.sy, t = m_state.sty;
        double least = std::numeric_limits<double>::infinity();
        // The members' extremes rather than a test of each: they give the
        // largest deviation, and a block whose members all lie below the
        // invalid value and above -1e150 is clean.
        double low = c, high = c;
        uintptr_t attached = 0;
        auto emit = [&](int64_t i) {
            const double b = (wd * t - st * s) * inverse;
            double value = b;
            if constexpr (Kind == Line::Forecast)
                value = c + s / wd + b * half;
            else if constexpr (Kind == Line::Weighted)
                value = c + (t + s) * perWeight;
            attached |= reinterpret_cast<uintptr_t>(out[i].extra);
            out[i].value = value;
            // An average lies among its members: its least from theirs, after the loop.
            if constexpr (Kind != Line::Weighted)
                least = std::min(least, std::fabs(value));
        };
        int64_t i = b0;
        if (anchored)
            emit(i++);
        for (; i < b1; ++i) {
            const double vin = y[i].value;
            low = std::min(low, vin);
            high = std::max(high, vin);
            const double din = vin - c;
            const double dout = y[i - w].value - c;
            t += last * din - (s - dout);
            s += din - dout;
            // Each sum in a register of its own: packed side by side, the
            // two would chain every bar's update through the packing.
            asm("" : "+x"(s), "+x"(t));
            emit(i);
        }
        m_attached |= attached;
        bool clean = std::isfinite(s) && std::isfinite(t) && high < kInvalidValue && low > -1e150;
        if (!clean && std::isfinite(s) && std::isfinite(t)) {
            clean = true;
            for (int64_t k = b0; k < b1 && clean; ++k)
                clean = Clean(y[k].value);
        }
        m_clean = clean;
        if (!clean)
            return false;
        // A deviation is at most D from the centre (up to its rounding).
        const double largest = std::max({m_state.largest, high - c, c - low}) * (1.0 + 4.0 * kUnit);
        if constexpr (Kind == Line::Weighted)
            least = std::max(std::fabs(c) - largest, 0.0);
        // Per bar Σd gains at most (w + 2)·D and Σt·d that of Σd besides
        // (4w + w²/2 + 1)·D, over the unit roundoff.
        const double bars = static_cast<double>(b1 - b0);
        State next{s, t, 0.0, 0.0, largest};
        next.esy = m_state.esy + bars * 1.1 * (wd + 2.0) * largest;
        next.esty = m_state.esty + bars * (next.esy + 1.1 * (4.0 * wd + wd * wd / 2.0 + 1.0) * largest);
        const double numerator = wd * next.esty + st * next.esy + 4.0 * wd * wd * wd * largest;
        double bound = numerator * inverse;
        if constexpr (Kind == Line::Weighted)
            bound = (next.esty + next.esy) * perWeight + 4.0 * (std::fabs(c) + 2.0 * largest);
        else if constexpr (Kind == Line::Forecast)
            bound = next.esy / wd + bound * half + 4.0 * (std::fabs(c) + 8.0 * largest);
        if (!(kUnit * bound <= kTolerance * std::max(least, 1.0)))
            return false;
        m_state = next;
        m_at = b1 - 1;
        m_since += b1 - b0;
        return true;
    }

    const CalcValue* m_y;
    int64_t m_w;
    Line m_line;
    int64_t m_refresh;
    State m_state;
    double m_centre = 0.0;
    int64_t m_at = -1;     // the sums are of the window ending here (-1: none)
    int64_t m_since = 0;   // bars since they were made afresh
    bool m_clean = true;   // the last run met no member that was not clean
    uintptr_t m_attached = 0;  // the attachments of the elements written, or'ed
};

}  // namespace builtin::window
