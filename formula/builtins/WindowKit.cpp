/*
 * Does the heavier arithmetic behind moving windows: sums and products that carry their rounding
 * error, least-squares sums, and queries for best members and absolute deviations. The product
 * functions choose at run time between a fused and a splitting form of the same templates, and the
 * window sums build on them. RangeBest answers ranges in whatever order from a finished tree,
 * while ForwardBest and DeviationWindow advance cursors, so their window ends must not move back.
 * A deviation is read only after Rank has set up the series and MoveTo has placed the window.
 */
#include "formula/builtins/WindowKit.h"

#include <algorithm>

namespace builtin::window {

namespace {

// a * b = p + e exactly: with the processor's fused multiply-add where it
// has one (one instruction), else by splitting each factor into halves whose
// products are exact. The build targets processors without it, where
// std::fma would be a library call on every product.
template <bool Fused>
[[gnu::always_inline]] inline void TwoProduct(double a, double b, double& p, double& e)
{
    p = a * b;
    if constexpr (Fused) {
        e = __builtin_fma(a, b, -p);
    } else {
        constexpr double kSplitter = 134217729.0;  // 2^27 + 1
        const double ta = kSplitter * a;
        const double ah = ta - (ta - a);
        const double al = a - ah;
        const double tb = kSplitter * b;
        const double bh = tb - (tb - b);
        const double bl = b - bh;
        // The order of the terms matters, as regrouping them would lose the error. For a = b =
        // 2^27 + 1 the halves are 2^27 and 1, p rounds to 2^54 + 2^28, and the partial results run
        // -2^28, -2^27, 0, 1: e holds the 1 that p lost.
        e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    }
}

inline bool IsMember(double v) { return v != kInvalidValue; }

bool HasFusedMultiplyAdd()
{
    static const bool has = __builtin_cpu_supports("fma");
    return has;
}

template <bool Fused>
[[gnu::always_inline]] inline void AddProductOf(Exact& x, double a, double b)
{
    double p, e;
    TwoProduct<Fused>(a, b, p, e);
    x.Add(p);
    x.lo += e;
}

template <bool Fused>
[[gnu::always_inline]] inline Exact ProductOf(const Exact& a, double b)
{
    Exact r;
    TwoProduct<Fused>(a.hi, b, r.hi, r.lo);
    r.lo += a.lo * b;
    return r;
}

template <bool Fused>
[[gnu::always_inline]] inline Exact ProductOf(const Exact& a, const Exact& b)
{
    Exact r;
    TwoProduct<Fused>(a.hi, b.hi, r.hi, r.lo);
    // The product of the two lo parts is left out, being negligible while each lo is tiny beside
    // its hi.
    r.lo += a.hi * b.lo + a.lo * b.hi;
    return r;
}

// Only these wrappers are built with the fused instruction enabled, and the inlined templates take
// that on. Call them only after HasFusedMultiplyAdd() says yes, or the processor may meet an
// instruction it lacks.
[[gnu::target("fma")]] void AddProductFused(Exact& x, double a, double b) { AddProductOf<true>(x, a, b); }
[[gnu::target("fma")]] Exact ProductFused(const Exact& a, double b) { return ProductOf<true>(a, b); }
[[gnu::target("fma")]] Exact ProductFused(const Exact& a, const Exact& b) { return ProductOf<true>(a, b); }

}  // namespace

// ---- Exact ----

void Exact::AddProduct(double a, double b)
{
    if (HasFusedMultiplyAdd())
        AddProductFused(*this, a, b);
    else
        AddProductOf<false>(*this, a, b);
}

void Exact::Add(const Exact& v)
{
    double s, e;
    TwoSum(hi, v.hi, s, e);
    hi = s;
    lo += e + v.lo;
}

void Exact::Subtract(const Exact& v)
{
    double s, e;
    TwoSum(hi, -v.hi, s, e);
    hi = s;
    lo += e - v.lo;
}

Exact Difference(const Exact& a, const Exact& b)
{
    Exact r = a;
    r.Subtract(b);
    return r;
}

Exact Product(const Exact& a, double b)
{
    return HasFusedMultiplyAdd() ? ProductFused(a, b) : ProductOf<false>(a, b);
}

Exact Product(const Exact& a, const Exact& b)
{
    return HasFusedMultiplyAdd() ? ProductFused(a, b) : ProductOf<false>(a, b);
}

// ---- MomentSums ----

MomentSums MomentSums::Between(const MomentSums& upTo, const MomentSums& before)
{
    // Every member of before must also be in upTo. Wild members are counted but never summed, so
    // one lying before the window cannot spoil the difference.
    MomentSums r;
    r.valid = upTo.valid - before.valid;
    r.wild = upTo.wild - before.wild;
    r.s1 = Difference(upTo.s1, before.s1);
    r.s2 = Difference(upTo.s2, before.s2);
    return r;
}

// ---- RegressionSums ----

void RegressionSums::Add(int64_t k, double v, bool)
{
    if (!IsMember(v))
        return;
    ++valid;
    // A wild member counts in valid too, so valid - wild members are in the sums.
    if (!IsTame(v)) {
        ++wild;
        return;
    }
    const auto kd = static_cast<double>(k);
    sk.Add(kd);
    skk.AddProduct(kd, kd);
    sy.Add(v);
    sky.AddProduct(kd, v);
}

// Needs the same k and v that Add was given; negating one factor makes each product cancel exactly
// what was added.
void RegressionSums::Remove(int64_t k, double v, bool)
{
    if (!IsMember(v))
        return;
    --valid;
    if (!IsTame(v)) {
        --wild;
        return;
    }
    const auto kd = static_cast<double>(k);
    sk.Add(-kd);
    skk.AddProduct(-kd, kd);
    sy.Add(-v);
    sky.AddProduct(-kd, v);
}

RegressionSums RegressionSums::Between(const RegressionSums& upTo, const RegressionSums& before)
{
    RegressionSums r;
    r.valid = upTo.valid - before.valid;
    r.wild = upTo.wild - before.wild;
    r.sk = Difference(upTo.sk, before.sk);
    r.skk = Difference(upTo.skk, before.skk);
    r.sy = Difference(upTo.sy, before.sy);
    r.sky = Difference(upTo.sky, before.sky);
    return r;
}

// ---- RangeBest ----

int64_t RangeBest::Better(int64_t p, int64_t q) const
{
    if (p < 0)
        return q;
    if (q < 0)
        return p;
    const double vp = m_values[static_cast<size_t>(p)];
    const double vq = m_values[static_cast<size_t>(q)];
    if (StrictlyBetter(m_best, vq, vp))
        return q;
    if (StrictlyBetter(m_best, vp, vq))
        return p;
    return std::min(p, q);
}

int64_t RangeBest::IndexIn(int64_t a, int64_t b) const
{
    a = std::max<int64_t>(a, 0);
    b = std::min<int64_t>(b, m_size - 1);
    int64_t best = -1;
    // Leaves start at m_size and r is exclusive. With 5 members, [1, 3] starts at l = 6, r = 9:
    // node 8 gives bar 3, then node 3 gives bars 1 and 2. Visiting order is harmless, since Better
    // settles ties by index.
    for (int64_t l = a + m_size, r = b + m_size + 1; l < r; l >>= 1, r >>= 1) {
        if (l & 1)
            best = Better(best, m_tree[static_cast<size_t>(l++)]);
        if (r & 1)
            best = Better(best, m_tree[static_cast<size_t>(--r)]);
    }
    return best;
}

// ---- ForwardBest ----

int64_t ForwardBest::IndexIn(int64_t a, int64_t b)
{
    b = std::min<int64_t>(b, m_count - 1);
    for (; m_next <= b; ++m_next) {
        const double v = m_x[m_next].value;
        if (!TakesMember(m_best, v))
            continue;
        // An equal earlier member stays ahead: ties go to the earliest.
        while (m_queue.size() > m_head && StrictlyBetter(m_best, v, m_x[m_queue.back()].value))
            m_queue.pop_back();
        m_queue.push_back(m_next);
    }
    while (m_head < m_queue.size() && m_queue[m_head] < a)
        ++m_head;
    // The queue's dead front is dropped now and then, so it never grows past the bars.
    if (m_head > 4096 && m_head * 2 > m_queue.size()) {
        // More than half the queue is dead here, so fewer entries are moved than dropped and the
        // cost per bar stays constant.
        m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }
    if (m_head >= m_queue.size() || m_queue[m_head] > b)
        return -1;
    return m_queue[m_head];
}

// ---- DeviationWindow ----

void DeviationWindow::Rank(const CalcValue* x, int64_t count)
{
    m_x = x;
    m_count = count;
    m_first = 0;
    m_next = 0;
    m_total = 0;
    m_totalSum = Exact{};
    m_ranked.clear();
    for (int64_t k = 0; k < count; ++k) {
        const double v = x[k].value;
        if (IsMember(v) && IsTame(v))
            m_ranked.push_back(v);
    }
    std::sort(m_ranked.begin(), m_ranked.end());
    m_ranked.erase(std::unique(m_ranked.begin(), m_ranked.end()), m_ranked.end());
    // Slot 0 stays unused: the trees count from 1, since a walk by lowest set bit could not leave
    // 0.
    m_counts.assign(m_ranked.size() + 1, 0);
    m_sums.assign(m_ranked.size() + 1, Exact{});
}

void DeviationWindow::Update(int64_t k, int sign)
{
    const double v = m_x[k].value;
    if (!IsMember(v) || !IsTame(v))
        return;
    const auto rank = static_cast<size_t>(std::lower_bound(m_ranked.begin(), m_ranked.end(), v) - m_ranked.begin());
    const double delta = sign > 0 ? v : -v;
    // Adding the lowest set bit climbs to each slot covering this rank: with 8 ranks, slot 5 leads
    // to 6, then 8.
    for (size_t i = rank + 1; i < m_counts.size(); i += i & (~i + 1)) {
        m_counts[i] += sign;
        m_sums[i].Add(delta);
    }
    m_total += sign;
    m_totalSum.Add(delta);
}

void DeviationWindow::MoveTo(int64_t a, int64_t b)
{
    a = std::max<int64_t>(a, 0);
    b = std::min<int64_t>(b, m_count - 1);
    for (; m_first < a; ++m_first) {
        if (m_first < m_next)
            Update(m_first, -1);
    }
    // After a jump, bars that never entered are skipped, not removed: from [0, 2] to [5, 6], bars
    // 3 and 4 are never touched.
    m_next = std::max(m_next, a);
    for (; m_next <= b; ++m_next)
        Update(m_next, +1);
}

double DeviationWindow::AbsoluteDeviation(double centre) const
{
    // Members at or below the centre, by rank.
    size_t rank = static_cast<size_t>(std::upper_bound(m_ranked.begin(), m_ranked.end(), centre) - m_ranked.begin());
    int64_t below = 0;
    Exact belowSum;
    for (; rank > 0; rank -= rank & (~rank + 1)) {
        below += m_counts[rank];
        belowSum.Add(m_sums[rank]);
    }
    const int64_t above = m_total - below;
    Exact d = Difference(m_totalSum, belowSum);  // Σabove
    d.Subtract(belowSum);
    // For members 1, 2, 6 and centre 3: 9 - 3 - 3 = 3, plus 3 * (2 - 1), gives 6 = 2 + 1 + 3.
    d.AddProduct(centre, static_cast<double>(below - above));
    // Rounding can leave a tiny negative where the true sum is zero.
    return std::max(d.Value(), 0.0);
}

}  // namespace builtin::window
