#pragma once
// Window arithmetic of the moving-window routines, so that a window costs
// the same whatever its length:
// - sums kept as a double and its rounding error, which gives the sum of a
//   window as if it had been added up exactly and rounded once, however long
//   the window slides;
// - a forward window for lengths that stay put (its start never moves back)
//   and prefix sums for windows that jump about (a length given bar by bar);
// - extremes of any range over a tree, and the earliest best member of a
//   forward window over a queue.
// Members that are not finite, or so large that their squares and index
// products would overflow, are counted apart ("wild"): a window holding one
// is left to the routine's direct scan, which gives what the definition gives.
// Internal to the built-in library.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "formula/engine/CalcValue.h"

namespace builtin::window {

// a + b = s + e exactly.
inline void TwoSum(double a, double b, double& s, double& e)
{
    s = a + b;
    const double bb = s - a;
    e = (a - (s - bb)) + (b - bb);
}

// A number as the unevaluated sum hi + lo: every operation keeps its own
// rounding error in lo.
struct Exact {
    double hi = 0.0;
    double lo = 0.0;

    double Value() const { return hi + lo; }
    void Add(double v)
    {
        double s, e;
        TwoSum(hi, v, s, e);
        hi = s;
        lo += e;
    }
    // Adds a * b exactly (the product's rounding error is kept).
    void AddProduct(double a, double b);
    void Add(const Exact& v);
    void Subtract(const Exact& v);
    // Adds in - out in one step: the running sum of a window sliding by one
    // bar. The change is split exactly first, so the chain of dependent
    // additions is one addition per bar.
    void Slide(double in, double out)
    {
        double d, e1, s, e2;
        TwoSum(in, -out, d, e1);
        TwoSum(hi, d, s, e2);
        hi = s;
        lo += e1 + e2;
    }
};

Exact Difference(const Exact& a, const Exact& b);
Exact Product(const Exact& a, double b);
Exact Product(const Exact& a, const Exact& b);

// Members that the exact sums take: valid, finite and below 1e150.
inline bool IsTame(double v) { return std::fabs(v) < 1e150; }

// Count, sum and (optionally) sum of squares of the valid members of a
// window. The squares are the rounded products, as the definitions square
// each member; their sum is kept exactly like the plain sum.
struct MomentSums {
    int64_t valid = 0;
    int64_t wild = 0;
    Exact s1;
    Exact s2;

    void Add(int64_t, double v, bool squares)
    {
        if (v == kInvalidValue)
            return;
        ++valid;
        if (!IsTame(v)) {
            ++wild;
            return;
        }
        s1.Add(v);
        if (squares)
            s2.Add(v * v);
    }
    void Remove(int64_t, double v, bool squares)
    {
        if (v == kInvalidValue)
            return;
        --valid;
        if (!IsTame(v)) {
            --wild;
            return;
        }
        s1.Add(-v);
        if (squares)
            s2.Add(-(v * v));
    }
    void Slide(int64_t in, double vin, int64_t out, double vout, bool squares)
    {
        if (vin == kInvalidValue || vout == kInvalidValue || !IsTame(vin) || !IsTame(vout)) {
            Add(in, vin, squares);
            Remove(out, vout, squares);
            return;
        }
        s1.Slide(vin, vout);
        if (squares)
            s2.Slide(vin * vin, vout * vout);
    }
    static MomentSums Between(const MomentSums& upTo, const MomentSums& before);
};

// The sums a least-squares line needs, the bar index as abscissa: valid
// count, Σk, Σk², Σy and Σk·y over the valid members.
struct RegressionSums {
    int64_t valid = 0;
    int64_t wild = 0;
    Exact sk;
    Exact skk;
    Exact sy;
    Exact sky;

    void Add(int64_t k, double v, bool);
    void Remove(int64_t k, double v, bool);
    void Slide(int64_t in, double vin, int64_t out, double vout, bool squares)
    {
        Add(in, vin, squares);
        Remove(out, vout, squares);
    }
    static RegressionSums Between(const RegressionSums& upTo, const RegressionSums& before);
};

// A window [a, b] over the first count elements of a series whose ends never
// move back. Each member is added once and removed once.
template <class Sums>
class ForwardWindow {
public:
    ForwardWindow(const CalcValue* x, int64_t count, bool squares = false) : m_x(x), m_count(count), m_squares(squares)
    {
    }

    // The same window state over the members' new array (a pass resumed).
    void Rebind(const CalcValue* x, int64_t count)
    {
        m_x = x;
        m_count = count;
    }

    const Sums& MoveTo(int64_t a, int64_t b)
    {
        a = a < 0 ? 0 : a;
        b = b < m_count ? b : m_count - 1;
        if (a == m_first + 1 && b == m_next && m_first < m_next) {
            // The common step: one member in, one out.
            m_sums.Slide(b, m_x[b].value, m_first, m_x[m_first].value, m_squares);
            m_first = a;
            m_next = b + 1;
            return m_sums;
        }
        for (; m_first < a; ++m_first) {
            if (m_first < m_next)
                m_sums.Remove(m_first, m_x[m_first].value, m_squares);
        }
        if (m_next < a)
            m_next = a;
        for (; m_next <= b; ++m_next)
            m_sums.Add(m_next, m_x[m_next].value, m_squares);
        return m_sums;
    }

private:
    const CalcValue* m_x;
    int64_t m_count;
    bool m_squares;
    Sums m_sums;
    int64_t m_first = 0;  // members [m_first, m_next) are in the sums
    int64_t m_next = 0;
};

// The sums of any window [a, b] from the sums of every prefix.
template <class Sums>
class PrefixWindows {
public:
    // element(k) gives the member at k for k in [0, count).
    template <class Element>
    PrefixWindows(int64_t count, Element element, bool squares = false)
    {
        m_upTo.resize(static_cast<size_t>(count) + 1);
        Sums running;
        for (int64_t k = 0; k < count; ++k) {
            running.Add(k, element(k), squares);
            m_upTo[static_cast<size_t>(k) + 1] = running;
        }
    }
    // The window clipped to the series; empty sums when nothing is left.
    Sums Window(int64_t a, int64_t b) const
    {
        const int64_t last = static_cast<int64_t>(m_upTo.size()) - 2;
        a = a < 0 ? 0 : a;
        b = b < last ? b : last;
        if (b < a)
            return Sums{};
        return Sums::Between(m_upTo[static_cast<size_t>(b) + 1], m_upTo[static_cast<size_t>(a)]);
    }

private:
    std::vector<Sums> m_upTo;  // m_upTo[k]: the sums of [0, k)
};

// Which member of a window is best: the highest of the members above
// -2147483648 (the invalid value included, as HHV compares it), the highest
// valid one (HHVBARS), or the lowest of the members below the invalid value.
// NaN is never taken. Ties go to the earliest member.
enum class Best { Highest, HighestValid, Lowest };

inline bool TakesMember(Best best, double v)
{
    switch (best) {
    case Best::Highest: return v > -2147483648.0;
    case Best::HighestValid: return v > -2147483648.0 && v != kInvalidValue;
    case Best::Lowest: return v < kInvalidValue;
    }
    return false;
}

inline bool StrictlyBetter(Best best, double v, double than)
{
    return best == Best::Lowest ? v < than : v > than;
}

// Best member of any range, over a tree of the members.
class RangeBest {
public:
    // element(k) gives the member at k for k in [0, count).
    template <class Element>
    RangeBest(int64_t count, Element element, Best best) : m_best(best), m_size(count)
    {
        m_tree.assign(static_cast<size_t>(2 * count), -1);
        m_values.resize(static_cast<size_t>(count));
        for (int64_t k = 0; k < count; ++k) {
            const double v = element(k);
            m_values[static_cast<size_t>(k)] = v;
            m_tree[static_cast<size_t>(count + k)] = TakesMember(best, v) ? k : -1;
        }
        for (int64_t p = count - 1; p >= 1; --p)
            m_tree[static_cast<size_t>(p)] = Better(m_tree[static_cast<size_t>(2 * p)], m_tree[static_cast<size_t>(2 * p + 1)]);
    }
    // Index of the best member of [a, b] (clipped), or -1 when none is taken.
    int64_t IndexIn(int64_t a, int64_t b) const;
    double ValueAt(int64_t k) const { return m_values[static_cast<size_t>(k)]; }

private:
    // The better of two candidate indexes; the earlier one on a tie.
    int64_t Better(int64_t p, int64_t q) const;

    Best m_best;
    int64_t m_size;
    std::vector<int64_t> m_tree;
    std::vector<double> m_values;
};

// Earliest best member of a window whose ends never move back, from a queue
// of candidates: a member leaves the queue once a later one beats it.
class ForwardBest {
public:
    ForwardBest(const CalcValue* x, int64_t count, Best best) : m_x(x), m_count(count), m_best(best) {}
    // Index of the best member of [a, b] (clipped), or -1 when none is taken.
    int64_t IndexIn(int64_t a, int64_t b);

private:
    const CalcValue* m_x;
    int64_t m_count;
    Best m_best;
    std::vector<int64_t> m_queue;  // from m_head on: indexes, best first
    size_t m_head = 0;
    int64_t m_next = 0;
};

// Sum of absolute deviations from a centre over a window whose ends never
// move back, from the window's members kept in value order (a tree over
// their ranks): Σ|x - m| = m·below - Σbelow + Σabove - m·above.
class DeviationWindow {
public:
    DeviationWindow() = default;
    DeviationWindow(const CalcValue* x, int64_t count) { Rank(x, count); }
    // Ranks the members of another series, empty window, keeping the arrays' room.
    void Rank(const CalcValue* x, int64_t count);
    void MoveTo(int64_t a, int64_t b);
    // Σ|x - centre| over the tame valid members of the window.
    double AbsoluteDeviation(double centre) const;

private:
    void Update(int64_t k, int sign);

    const CalcValue* m_x = nullptr;
    int64_t m_count = 0;
    std::vector<double> m_ranked;  // the distinct tame values, ascending
    std::vector<int64_t> m_counts; // tree of counts by rank
    std::vector<Exact> m_sums;     // tree of sums by rank
    int64_t m_first = 0;
    int64_t m_next = 0;
    int64_t m_total = 0;
    Exact m_totalSum;
};

}  // namespace builtin::window

namespace builtin::window {

// Sums of the windows of a constant whole length w >= 2 over clean members
// (valid and tame), a block of bars at a time, as plain running sums: one
// addition per bar, against the exact sums' dozen. Each bar adds at most
// u·(|d| + |s|) to the rounding error, for the change d and the new sum s;
// the loop keeps only the sums and their extremes, and the block's bound is
// that times its bars with d and s at their largest (a change is at most
// twice the largest member since the sums were made afresh; with Squares a
// squared deviation is at most the largest window sum of squares, as each
// is a member of one). A block is only taken when the caller accepts the
// sums with their bounds; otherwise, or when a member is not clean, the
// block is left to the exact sums. The running sums start again from exact sums of the window
// when a block was not accepted, and every few blocks anyway, so the error
// never accumulates past what the caller accepts. With Squares, the sums of
// the squared members too, both taken from a centre (the mean of the window
// the sums were last made afresh from): deviations are small where the
// members are large, so the squares' error bound grows far slower (a long
// window keeps its quick sums for thousands of windows instead of a few
// hundred). Short windows are centred too: prices far above their spread
// (a window of 9 to 34 moving by cents) would otherwise give squares whose
// error bound outgrows the spread within a block, and no block would pass.
// A spread n·Σd² - (Σd)² of whole windows is the same from any centre;
// Centre() tells the caller which one the sums it sees are from.
template <bool Squares, class Element = CalcValue>
class QuickWindowSums {
public:
    static constexpr int64_t kBlock = 256;

    // The sums are made afresh from exact sums every refresh bars (at least
    // four windows' length apart, so that it costs a constant per bar):
    // often enough that the caller's acceptance seldom refuses a block, as
    // a refused block costs its run twice.
    QuickWindowSums(const Element* x, int64_t w, int64_t refresh)
        : m_x(x), m_w(w), m_refresh(std::max<int64_t>(refresh, 4 * w))
    {
    }

    // The sums of the windows ending at b0 .. b1 - 1 (b1 - b0 <= kBlock,
    // b0 >= w - 1, b1 no further than the series): visit(j, sum, squares)
    // sees those of bar b0 + j in the running loop itself, so the caller's
    // work on them costs no pass of its own (a block may be visited again
    // when a run is not accepted), and gives back a measure of the bar
    // whose least over the block Least() then tells (kept here, in the
    // loop's registers); accept(bars, bound, squaresBound) then takes them
    // or not from their error bounds. False when the block is left to the
    // exact sums. With Squares the loop runs a copy of the visitor, whose
    // own state (what it noted) then comes back to it.
    template <class Visit, class Accept>
    bool Block(int64_t b0, int64_t b1, Visit& visit, Accept accept)
    {
        if (m_anchoredAt == b0 && b0 - m_lastAnchor < m_refresh) {
            const int taken = Attempt(b0, b1, visit, accept);
            if (taken > 0)
                return true;
            // Summing a window afresh costs its length: not again before
            // as many bars have gone by, so that it costs a constant per bar.
            if (taken < 0 || b0 - m_lastAnchor < m_w)
                return false;
        }
        // Afresh from exact sums of the window before b0, once.
        return Anchor(b0) && Attempt(b0, b1, visit, accept) > 0;
    }

    // The same sums over the members' new array (a pass resumed).
    void Rebind(const Element* x) { m_x = x; }

    // The centre the sums of the last block were taken from (0 without Squares).
    double Centre() const { return m_centre; }
    // The least of the measures the visits of the block just run gave.
    double Least() const { return m_least; }

    // Bounds on the least and greatest sums and sums of squares of the
    // windows of the block just run (Squares), for the caller's acceptance:
    // from the largest deviation alone first (n·D for a sum, n·D² for a sum
    // of squares), and, for a series whose lean bounds the caller refuses,
    // the sums' own extremes.
    struct Extremes {
        double lowSum = 0.0;
        double highSum = 0.0;
        double lowSquares = 0.0;
        double highSquares = 0.0;
    };
    const Extremes& BlockExtremes() const { return m_extremes; }

    // The unit roundoff with room for the bound's own roundings.
    static constexpr double kUnit = 1.2e-16;

private:

    // Members are engine elements or plain numbers.
    static double ValueOf(const CalcValue& e) { return e.value; }
    static double ValueOf(double v) { return v; }

    static bool Clean(double v) { return v != kInvalidValue && IsTame(v); }
    // The sums of [b0 - w, b0 - 1] afresh (members before bar 0 count as 0):
    // exact sums rounded once, or with Squares those of the deviations.
    bool Anchor(int64_t b0)
    {
        m_anchoredAt = -1;
        const int64_t first = std::max<int64_t>(b0 - m_w, 0);
        if constexpr (Squares) {
            if (!AnchorDeviations(first, b0))
                return false;
        } else {
            Exact sum;
            double largest = 0.0;
            for (int64_t k = first; k < b0; ++k) {
                const double v = ValueOf(m_x[k]);
                if (!Clean(v))
                    return false;
                sum.Add(v);
                largest = std::max(largest, std::fabs(v));
            }
            m_largest = largest;
            m_sum = {sum.Value(), 0.0};
            m_bound = {std::fabs(m_sum[0]), 0.0};
        }
        m_anchoredAt = b0;
        m_lastAnchor = b0;
        return true;
    }

    // Windows up to this long are summed afresh plainly.
    static constexpr int64_t kPlainAnchor = 64;

    // The sums of the deviations of [first, b0) from their plain mean (any
    // centre near the members does, as the spread is the same from any).
    // A short window's sums are plain ones, whose error is at most (m - 1)·u
    // times the sum of the m terms' magnitudes (with a little room): far
    // cheaper than exact sums, and far below what a block adds. A long
    // window's are exact sums, rounded once.
    bool AnchorDeviations(int64_t first, int64_t b0)
    {
        const int64_t members = b0 - first;
        double total = 0.0;
        for (int64_t k = first; k < b0; ++k) {
            const double v = ValueOf(m_x[k]);
            if (!Clean(v))
                return false;
            total += v;
        }
        const double c = members > 0 ? total / static_cast<double>(members) : 0.0;
        m_centre = c;
        double largest = 0.0;
        if (members <= kPlainAnchor) {
            double s = 0.0, q = 0.0;
            for (int64_t k = first; k < b0; ++k) {
                const double d = ValueOf(m_x[k]) - c;
                s += d;
                q += d * d;
                largest = std::max(largest, std::fabs(d));
            }
            const double terms = 1.01 * static_cast<double>(std::max<int64_t>(members - 1, 0));
            m_sum = {s, q};
            m_bound = {std::fabs(s) + terms * static_cast<double>(members) * largest, q + terms * q};
        } else {
            Exact sum, square;
            for (int64_t k = first; k < b0; ++k) {
                const double d = ValueOf(m_x[k]) - c;
                sum.Add(d);
                square.Add(d * d);
                largest = std::max(largest, std::fabs(d));
            }
            m_sum = {sum.Value(), square.Value()};
            m_bound = {std::fabs(m_sum[0]), std::fabs(m_sum[1])};
        }
        m_largest = largest;
        return true;
    }

    // One block from the current sums: 1 taken, 0 not accepted, -1 a member
    // not clean. With Squares the lean run comes first; when the caller
    // refuses its coarse extremes the block runs again keeping the sums' own,
    // and the next few blocks keep to that before the lean run is tried again.
    template <class Visit, class Accept>
    int Attempt(int64_t b0, int64_t b1, Visit& visit, Accept& accept)
    {
        if constexpr (Squares) {
            constexpr int kTrackedBlocks = 8;
            bool leanRefused = false;
            if (m_trackedBlocks > 0) {
                --m_trackedBlocks;
            } else {
                if (!RunSquares<false>(b0, b1, visit))
                    return -1;
                if (Accepted(b1 - b0, accept))
                    return 1;
                m_anchoredAt = b0;  // the sums before b0 stand
                leanRefused = true;
            }
            if (!RunSquares<true>(b0, b1, visit))
                return -1;
            if (!Accepted(b1 - b0, accept))
                return 0;
            // Only a lean run refused sends the next blocks to the tracked
            // one; a tracked block taken leaves the count running down.
            if (leanRefused)
                m_trackedBlocks = kTrackedBlocks;
            return 1;
        } else {
            if (!Run(b0, b1, visit))
                return -1;
            return Accepted(b1 - b0, accept) ? 1 : 0;
        }
    }

    // Sums and sums of squares of deviations from the centre (the members
    // themselves from the centre 0), their bounds taken per block from the
    // largest deviation D since the sums were made afresh: a change of the
    // sum is at most 2D, a sum at most n·D, a change of the sums of squares
    // at most D², a sum of squares at most n·D². Tracked, the sums' own
    // extremes are kept as well and bound them instead.
    template <bool Tracked, class Visit>
    bool RunSquares(int64_t b0, int64_t b1, Visit& visit)
    {
        constexpr double kNone = std::numeric_limits<double>::infinity();
        double s = m_sum[0], q = m_sum[1];
        [[maybe_unused]] double lowS = kNone, highS = -kNone, lowQ = kNone, highQ = -kNone;
        double largest = m_largest;
        double least = kNone;
        const double c = m_centre;
        // Locals, the visit's copy too: nothing the loop stores can reach them.
        const Element* const x = m_x;
        const int64_t w = m_w;
        Visit see = visit;
        auto step = [&](int64_t j, double din, double dout) {
            largest = std::max(largest, std::fabs(din));
            s += din - dout;
            q += din * din - dout * dout;
            if constexpr (Tracked) {
                lowS = std::min(lowS, s);
                highS = std::max(highS, s);
                lowQ = std::min(lowQ, q);
                highQ = std::max(highQ, q);
            }
            least = std::min(least, see(j, s, q));
        };
        // The first bar apart: nothing leaves the first window.
        step(0, ValueOf(x[b0]) - c, b0 < w ? 0.0 : ValueOf(x[b0 - w]) - c);
        for (int64_t i = b0 + 1; i < b1; ++i)
            step(i - b0, ValueOf(x[i]) - c, ValueOf(x[i - w]) - c);
        // A member is at most D from the centre (up to its rounding).
        const double members = (largest + std::fabs(c)) * (1.0 + 4.0 * kUnit);
        visit = see;  // what the visits noted
        if (!CleanBlock(b0, b1, members, s, q))
            return false;
        m_nextLargest = largest;
        m_least = least;
        const double nd = static_cast<double>(m_w);
        const double bars = static_cast<double>(b1 - b0);
        const double largestSquare = largest * largest * (1.0 + 4.0 * kUnit);
        if constexpr (Tracked) {
            m_extremes = {lowS, highS, lowQ, highQ};
        } else {
            const double sum = nd * largest * (1.0 + 2.0 * kUnit);
            m_extremes = {-sum, sum, 0.0, nd * largestSquare};
        }
        // Per bar the sums' errors grow by u·(|change| + |sum|); the factors
        // leave room for the roundings of the changes themselves.
        const double largestSum = std::max(std::fabs(m_extremes.lowSum), std::fabs(m_extremes.highSum));
        const double largestSquares =
            std::max({std::fabs(m_extremes.lowSquares), std::fabs(m_extremes.highSquares), m_sum[1]});
        m_next = {s, q};
        m_nextBound = {m_bound[0] + bars * (2.001 * largest + largestSum),
                       m_bound[1] + bars * (1.001 * largestSquare + largestSquares)};
        return true;
    }

    // The plain sums. A member leaving was one entering since the sums were
    // made afresh (or one of that window), so no change exceeds twice the
    // largest member L seen since and no sum n·L: the block's bound comes
    // from those, and the loop keeps the sums alone.
    template <class Visit>
    bool Run(int64_t b0, int64_t b1, Visit& visit)
    {
        double s = m_sum[0];
        double largest = m_largest;
        double least = std::numeric_limits<double>::infinity();
        const Element* const x = m_x;
        const int64_t w = m_w;
        Visit see = visit;
        auto step = [&](int64_t j, double vin, double vout) {
            largest = std::max(largest, std::fabs(vin));
            s += vin - vout;
            least = std::min(least, see(j, s, 0.0));
        };
        // The first bar apart, as with Squares.
        step(0, ValueOf(x[b0]), b0 < w ? 0.0 : ValueOf(x[b0 - w]));
        for (int64_t i = b0 + 1; i < b1; ++i)
            step(i - b0, ValueOf(x[i]), ValueOf(x[i - w]));
        if (!CleanBlock(b0, b1, largest, s, 0.0))
            return false;
        m_nextLargest = largest;
        m_least = least;
        const double bars = static_cast<double>(b1 - b0);
        const double largestSum = static_cast<double>(m_w) * largest * (1.0 + 2.0 * kUnit);
        m_next = {s, 0.0};
        m_nextBound = {m_bound[0] + bars * (2.001 * largest + largestSum), 0.0};
        return true;
    }

    // After a block's run: a member not a number or infinite has left the
    // sums so, and one at or above the invalid value's magnitude sends the
    // block to a member-by-member look. Not clean forgets the sums.
    bool CleanBlock(int64_t b0, int64_t b1, double largest, double s, double q)
    {
        bool clean = std::isfinite(s) && std::isfinite(q) && std::isfinite(largest);
        if (clean && !(largest < kInvalidValue)) {
            for (int64_t k = b0; k < b1 && clean; ++k)
                clean = Clean(ValueOf(m_x[k]));
        }
        if (!clean)
            m_anchoredAt = -1;
        return clean;
    }

    template <class Accept>
    bool Accepted(int64_t bars, Accept accept)
    {
        if (!accept(bars, kUnit * m_nextBound[0], kUnit * m_nextBound[1])) {
            m_anchoredAt = -1;
            return false;
        }
        m_sum = m_next;
        m_bound = m_nextBound;
        m_largest = m_nextLargest;
        m_anchoredAt += bars;
        return true;
    }

    const Element* m_x;
    int64_t m_w;
    int64_t m_refresh;
    std::array<double, 2> m_sum{};    // the sums of the window before m_anchoredAt
    std::array<double, 2> m_bound{};  // their error bounds over the unit roundoff
    std::array<double, 2> m_next{};   // the same after the block just run
    std::array<double, 2> m_nextBound{};
    int64_t m_anchoredAt = -1;
    int64_t m_lastAnchor = 0;  // where the sums were last made afresh
    double m_centre = 0.0;     // what the members are taken from (Squares)
    Extremes m_extremes;
    // The largest magnitude of a member (with Squares, of a deviation)
    // since the sums were made afresh.
    double m_largest = 0.0;
    double m_nextLargest = 0.0;
    double m_least = 0.0;
    int m_trackedBlocks = 0;  // blocks left to run tracked before a lean run again (Squares)
};

}  // namespace builtin::window
