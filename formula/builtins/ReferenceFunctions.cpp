// Reference and moving-window functions: earlier bars, bar counts, window
// sums and extremes, and the recursive averages. They always compute a whole
// series. Every window costs the same whatever its length (WindowKit.h): its
// sum is the exact sum of its members rounded once, its extreme comes from a
// queue or a tree; a window holding a member too wild for exact sums is
// summed afresh, as the definition reads.

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "formula/builtins/BuiltinRoutines.h"
#include "formula/builtins/RoutineKit.h"
#include "formula/builtins/SlideWindow.h"
#include "formula/builtins/WindowKit.h"

namespace builtin {

namespace {

using window::Best;
using window::ForwardBest;
using window::ForwardWindow;
using window::MomentSums;
using window::PrefixWindows;
using window::RangeBest;

// The frame of the two-argument window functions: the argument guard, a
// data source with bars, then X and N as a window pair.
bool BeginWindow(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, int32_t minimum,
                 Operand& x, Operand& n, int32_t& count, bool toWrite = false)
{
    if (!GuardArguments(args, minimum, status))
        return false;
    ExprNode* xNode = args->GetAt(0);
    ExprNode* nNode = args->GetAt(1);
    CQKDataSource* source = ResolveDataSource(result, formula);
    if (!source || source->GetBarCount() <= 0 || !formula || !xNode || !nNode || !result)
        return false;
    return EvaluateWindowPair(formula, xNode, nNode, result, x, n, count, toWrite);
}

// The frame of the bar counters: one argument that must be a series.
bool BeginCounter(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, Operand& x)
{
    if (!GuardArguments(args, 1, status))
        return false;
    ExprNode* node = args->GetAt(0);
    CQKDataSource* source = ResolveDataSource(result, formula);
    if (!source || source->GetBarCount() <= 0 || !formula || !node || !result)
        return false;
    x.Evaluate(formula, node);
    if (!x.IsSeries() || !Valid(x.Value()))
        return false;
    return MakeSeries(result, x.Count());
}

// Sum of the valid members of the window [a, b]; false when none is valid.
inline bool SumValid(const Operand& x, int64_t a, int64_t b, double& sum)
{
    const CalcValue* s = x.Series();
    const int64_t last = std::min<int64_t>(b, x.Count() - 1);
    sum = 0.0;
    bool any = false;
    for (int64_t k = std::max<int64_t>(a, 0); k <= last; ++k) {
        const double v = s[k].value;
        if (v != kInvalidValue) {
            sum += v;
            any = true;
        }
    }
    return any;
}

// The sum of the valid members of [a, i] from the window's sums; a window
// with a wild member is summed afresh. False when no member is valid.
inline bool WindowTotal(const MomentSums& w, const Operand& x, int64_t a, int64_t i, double& sum)
{
    if (w.wild > 0)
        return SumValid(x, a, i, sum);
    if (w.valid == 0)
        return false;
    sum = w.s1.Value();
    return true;
}

// Element k of X over the whole result length (invalid past X's end).
inline auto Members(const Operand& x)
{
    return [&x](int64_t k) { return x.At(k); };
}

}  // namespace

// A stretch the quick sums could not take goes to the exact sums for at
// least a window's length, so that anchoring the quick sums again costs a
// constant per bar. Kept out of line: on its own, the running loop's state
// stays in registers.
[[gnu::noinline]] void SlideWholeWindow(const Operand& x, int64_t w, int64_t start, int64_t count, double divisor,
                                      CalcValue* out, SlideMarks* marks)
{
    constexpr int64_t kBlock = window::QuickWindowSums<false>::kBlock;
    // Taken when no value of the block can be further than 1e-11 relative
    // from the one of the exact sum (absolute below 1): far inside the
    // agreement the window functions keep with their definitions.
    constexpr double kTolerance = 1e-11;
    // A mean's bound grows slowly against its tolerance: afresh every few blocks.
    window::QuickWindowSums<false> quick(x.Series(), w, 4 * kBlock);
    ForwardWindow<MomentSums> exact(x.Series(), count);
    int64_t b0 = start;
    if (marks != nullptr) {
        // The last block at or before the changed bar starts with the state
        // the whole pass had there; the blocks after it are run again.
        auto& list = marks->marks;
        auto at = std::upper_bound(list.begin(), list.end(), marks->resumeAt,
                                   [](int64_t bar, const SlideMark& m) { return bar < m.b0; });
        if (marks->resumeAt >= 0 && at != list.begin() && std::prev(at)->b0 >= start) {
            --at;
            b0 = at->b0;
            quick = at->quick;
            exact = at->exact;
            quick.Rebind(x.Series());
            exact.Rebind(x.Series(), count);
        } else {
            at = list.begin();
        }
        list.erase(at, list.end());
        marks->wroteFrom = b0;
    }
    // Each sum over the divisor goes straight into its element in the
    // running loop, the division alongside the running sum; the block's
    // least magnitude is kept for the acceptance. A block not accepted is
    // written again from the exact sums.
    CalcValue* block = out;
    auto visit = [&block, divisor](int64_t j, double s, double) {
        const double mean = s / divisor;
        WriteValue(block[j], mean);
        return std::fabs(mean);
    };
    auto accept = [&quick, divisor](int64_t, double bound, double) {
        return bound <= kTolerance * divisor * std::max(quick.Least(), 1.0);
    };
    double sum = 0.0;
    while (b0 < count) {
        if (marks != nullptr)
            marks->marks.push_back({b0, quick, exact});
        const int64_t b1 = std::min(b0 + kBlock, count);
        block = out + b0;
        if (quick.Block(b0, b1, visit, accept)) {
            b0 = b1;
            continue;
        }
        const int64_t e1 = std::min(b0 + std::max(w, kBlock), count);
        for (int64_t i = b0; i < e1; ++i)
            WriteValue(out[i], WindowTotal(exact.MoveTo(i - w + 1, i), x, i - w + 1, i, sum) ? sum / divisor : X);
        b0 = e1;
    }
}

namespace {

// The window length of HHV and LLV at bar i: a length of 0 or less, or one
// longer than the bars so far, reaches back to bar 0.
inline int64_t ExtremeWindowStart(double length, int64_t i)
{
    if (length <= 0.0 || length > static_cast<double>(i))
        return 0;
    return TruncSat(static_cast<double>(i) - length + 1.0);
}

// The extreme of [0, i] for rising i, one member at a time: the same
// comparisons in the same order as a fresh scan of the window.
class ExtremesFromStart {
public:
    ExtremesFromStart(const Operand& x, bool highest) : m_x(x), m_highest(highest), m_best(highest ? -2147483648.0 : X)
    {
    }
    double At(int64_t i)
    {
        const int64_t last = std::min<int64_t>(i, m_x.Count() - 1);
        for (; m_next <= last; ++m_next) {
            const double v = m_x.Series()[m_next].value;
            if (m_highest)
                m_best = v > m_best ? v : m_best;
            else if (v != kInvalidValue && v < m_best)
                m_best = v;
        }
        return (m_highest && m_best == -2147483648.0) ? X : m_best;
    }

private:
    const Operand& m_x;
    bool m_highest;
    double m_best;
    int64_t m_next = 0;
};

// The extreme of windows whose start never moves back (a constant length),
// kept in a queue of candidates: the extreme is one of the members, so it is
// the same value a fresh scan finds, at a cost independent of the length.
// Members a scan would never take (NaN, and for HHV values not above its
// starting -2147483648, for LLV invalid and larger values) never enter; an
// earlier member stays ahead only while it is strictly better.
//
// A whole length moves the window start by one bar a bar, so at most one
// candidate leaves at each bar. The candidates sit in a ring with their
// values, so the comparisons read no element twice. The ring holds the
// window's candidates at most, so it is sized once for the call; it is kept
// by the thread, so a long window does not take a block from the system and
// hand it back at every call. The loop keeps its state in locals: the
// compiler holds them in registers.
struct CandidateRing {
    std::vector<int64_t> where;
    std::vector<double> best;

    // A ring of a power of two slots, at least slots; the mask of its slots.
    size_t Reserve(int64_t slots)
    {
        size_t capacity = 256;
        while (static_cast<int64_t>(capacity) < slots)
            capacity <<= 1;
        if (where.size() < capacity) {
            where.resize(capacity);
            best.resize(capacity);
        }
        return capacity - 1;
    }
};

// One bar of the ring: member v at bar i enters (when a scan would take it)
// after the candidates it beats leave from the back, and the front leaves
// once it falls out of the window.
template <bool Highest>
inline void StepRing(double v, int64_t i, int64_t span, size_t mask, int64_t* where, double* best, size_t& head,
                     size_t& tail)
{
    if (Highest ? v > -2147483648.0 : v < kInvalidValue) {
        while (tail > head && !(Highest ? best[(tail - 1) & mask] > v : best[(tail - 1) & mask] < v))
            --tail;
        where[tail & mask] = i;
        best[tail & mask] = v;
        ++tail;
    }
    if (head < tail && where[head & mask] <= i - span)
        ++head;
}

// Kept out of line: on its own, the loop's state stays in registers.
template <bool Highest>
[[gnu::noinline]] void SlideWholeExtremes(const CalcValue* in, int64_t span, int64_t first, int64_t count,
                                          CalcValue* out)
{
    thread_local CandidateRing ring;
    const int64_t from = std::max<int64_t>(first - span + 1, 0);
    const size_t mask = ring.Reserve(std::min(span, count - from) + 1);
    int64_t* const where = ring.where.data();
    double* const best = ring.best.data();
    size_t head = 0;  // counters; the slots are taken modulo the capacity
    size_t tail = 0;
    // The members before the first valid bar (HHV takes the invalid value
    // too) that the first windows hold.
    for (int64_t i = from; i < std::min(first, count); ++i)
        StepRing<Highest>(in[i].value, i, span, mask, where, best, head, tail);
    for (int64_t i = first; i < count; ++i) {
        StepRing<Highest>(in[i].value, i, span, mask, where, best, head, tail);
        WriteValue(out[i], head < tail ? best[head & mask] : X);
    }
}

template <bool Highest>
void SlideExtremes(const Operand& x, double length, int64_t count, CalcValue* out)
{
    const CalcValue* in = x.Series();
    const int64_t members = x.Count();
    // A whole length gives the window start in integers, and the queue never
    // holds more than the window: a ring of that size.
    const bool whole = length >= 1.0 && length < 4503599627370496.0 && length == std::floor(length);
    if (whole && count <= members) {
        SlideWholeExtremes<Highest>(in, static_cast<int64_t>(length), x.FirstValid(), count, out);
        return;
    }
    const auto span = whole ? static_cast<int64_t>(length) : 0;
    const int64_t most = std::min<int64_t>(members, whole ? span : members) + 1;
    size_t capacity = 1;
    while (static_cast<int64_t>(capacity) < most)
        capacity <<= 1;
    const size_t mask = capacity - 1;
    std::vector<int64_t> queue(capacity);
    size_t head = 0;  // counters; the slots are taken modulo the capacity
    size_t tail = 0;
    int64_t next = 0;
    for (int64_t i = x.FirstValid(); i < count; ++i) {
        const int64_t a = whole ? (span > i ? 0 : i - span + 1) : ExtremeWindowStart(length, i);
        for (const int64_t last = std::min<int64_t>(i, members - 1); next <= last; ++next) {
            const double v = in[next].value;
            if (!(Highest ? v > -2147483648.0 : v < kInvalidValue))
                continue;
            while (tail > head) {
                const double back = in[queue[(tail - 1) & mask]].value;
                if (Highest ? back > v : back < v)
                    break;
                --tail;
            }
            queue[tail++ & mask] = next;
        }
        while (head < tail && queue[head & mask] < a)
            ++head;
        WriteValue(out[i], head < tail ? in[queue[head & mask]].value : X);
    }
}

CalcValue ExtremeRoutine(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, bool highest)
{
    Operand x(result);
    Operand n(result);
    int32_t count = 0;
    if (!BeginWindow(formula, args, result, status, 1, x, n, count, true))
        return X;
    CalcValue* out = result->series;
    // The sliding windows write every bar from the first valid one on.
    WriteValues(out, n.IsSeries() ? count : std::min(x.FirstValid(), count), X);
    ExtremesFromStart fromStart(x, highest);
    if (n.IsSeries()) {
        // Windows of any start: the best member of each from a tree.
        const RangeBest tree(x.Count(), Members(x), highest ? Best::Highest : Best::Lowest);
        auto extreme = [&](double length, int64_t i) {
            const int64_t a = ExtremeWindowStart(length, i);
            if (a == 0)
                return fromStart.At(i);
            const int64_t k = tree.IndexIn(a, i);
            return k < 0 ? X : tree.ValueAt(k);
        };
        for (int64_t i = 0; i < count; ++i) {
            const double length = n.At(i);
            if (Valid(length))
                out[i].value = extreme(length, i);
        }
    } else if (highest) {
        SlideExtremes<true>(x, n.Value(), count, out);
    } else {
        SlideExtremes<false>(x, n.Value(), count, out);
    }
    return kSeriesMarker;
}

// The start of the window of HHVBARS and LLVBARS at bar i, length > 0; no
// partial windows: a start before bar 0 leaves the bar without a value.
inline int64_t DistanceWindowStart(double length, int64_t i) { return TruncSat(static_cast<double>(i) - length + 1.0); }

// ExtremeDistance over [0, i] for rising i, carried from bar to bar.
class DistancesFromStart {
public:
    DistancesFromStart(const Operand& x, bool highest)
        : m_x(x), m_highest(highest), m_extreme(highest ? -2147483648.0 : X)
    {
    }
    double At(int64_t i)
    {
        for (; m_next <= i; ++m_next) {
            const double v = m_x.At(m_next);
            if (Valid(v) && (m_highest ? v > m_extreme : v < m_extreme)) {
                m_extreme = v;
                m_distance = 0;
                m_found = true;
            } else if (m_found) {
                ++m_distance;
            }
        }
        return m_found ? static_cast<double>(m_distance) : X;
    }

private:
    const Operand& m_x;
    bool m_highest;
    double m_extreme;
    bool m_found = false;
    int64_t m_distance = 0;
    int64_t m_next = 0;
};

CalcValue ExtremeBarsRoutine(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status,
                             bool highest)
{
    Operand x(result);
    Operand n(result);
    int32_t count = 0;
    if (!BeginWindow(formula, args, result, status, 1, x, n, count))
        return X;
    CalcValue* out = result->series;
    DistancesFromStart fromStart(x, highest);
    const Best best = highest ? Best::HighestValid : Best::Lowest;
    // The distance from the window's earliest extreme to bar i.
    auto distance = [](int64_t k, int64_t i) { return k < 0 ? X : static_cast<double>(i - k); };
    if (n.IsSeries()) {
        const RangeBest tree(x.Count(), Members(x), best);
        for (int64_t i = 0; i < count; ++i) {
            const double length = n.At(i);
            if (!Valid(length))
                continue;
            if (length <= 0.0) {
                out[i].value = fromStart.At(i);
                continue;
            }
            const int64_t a = DistanceWindowStart(length, i);
            if (a >= 0)
                out[i].value = distance(tree.IndexIn(a, i), i);
        }
        return kSeriesMarker;
    }
    const double length = n.Value();
    ForwardBest sliding(x.Series(), x.Count(), best);
    for (int64_t i = x.FirstValid(); i < count; ++i) {
        if (length <= 0.0) {
            out[i].value = fromStart.At(i);
            continue;
        }
        const int64_t a = DistanceWindowStart(length, i);
        if (a >= 0)
            out[i].value = distance(sliding.IndexIn(a, i), i);
    }
    return kSeriesMarker;
}

// The series the recursive averages run over: X must be a valid series; the
// result is sized to it.
bool BeginAverage(CExpression* formula, ExprNode* xNode, ExprResult* result, Operand& x, bool toWrite = false)
{
    x.Evaluate(formula, xNode);
    if (!Valid(x.Value()) || !x.IsSeries())
        return false;
    return toWrite ? MakeSeriesToWrite(result, x.Count()) : MakeSeries(result, x.Count());
}

}  // namespace

TM_BUILTIN(FnSum)
{
    Operand x(result);
    Operand n(result);
    int32_t count = 0;
    if (!BeginWindow(formula, args, result, status, 1, x, n, count))
        return X;
    CalcValue* out = result->series;
    double sum = 0.0;
    if (n.IsSeries()) {
        const PrefixWindows<MomentSums> sums(count, Members(x));
        for (int64_t i = n.FirstValid(); i < count; ++i) {
            const double length = n.At(i);
            const int64_t m = TruncSat(length);
            int64_t a = 0;
            if (Valid(length) && m >= 1) {
                a = i - m + 1;
                if (a < 0)
                    continue;
            }
            if (WindowTotal(sums.Window(a, i), x, a, i, sum))
                out[i].value = sum;
        }
        return kSeriesMarker;
    }
    const double length = n.Value();
    const int64_t f = x.FirstValid();
    if (length == 1.0) {
        for (int64_t i = f; i < count; ++i) {
            if (Valid(x.At(i)))
                out[i].value = x.At(i);
        }
        return kSeriesMarker;
    }
    // Any length below 1 sums from bar 0; no window starts before the first valid bar.
    const double back = (length > 1.0 ? length : 1.0) - 1.0;
    if (length >= 2.0 && length < 4503599627370496.0 && length == std::floor(length)) {
        const auto w = static_cast<int64_t>(length);
        SlideWholeWindow(x, w, f + w - 1, count, 1.0, out);
        return kSeriesMarker;
    }
    ForwardWindow<MomentSums> window(x.Series(), x.Count());
    for (int64_t i = TruncSat(static_cast<double>(f) + back); i < count; ++i) {
        const int64_t a = back > 0.0 ? TruncSat(static_cast<double>(i) - back) : 0;
        if (WindowTotal(window.MoveTo(a, i), x, a, i, sum))
            out[i].value = sum;
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnMa)
{
    Operand x(result);
    Operand n(result);
    int32_t count = 0;
    if (!BeginWindow(formula, args, result, status, 2, x, n, count, true))
        return X;
    CalcValue* out = result->series;
    const int64_t w = std::max<int64_t>(TruncSat(n.Value()), 1);
    const int64_t f = x.FirstValid();
    if (n.IsSeries() || w == 1) {
        WriteValues(out, count, X);
    } else {
        // Bars before the first whole window; the window pass writes the rest.
        WriteValues(out, std::min<int64_t>(f + w - 1, count), X);
    }
    double sum = 0.0;
    // The sum of the valid members over the full window length.
    if (n.IsSeries()) {
        const PrefixWindows<MomentSums> sums(count, Members(x));
        for (int64_t i = n.FirstValid(); i < count; ++i) {
            const double length = n.At(i);
            int64_t m = TruncSat(length);
            if (!Valid(length) || m <= 1)
                m = 1;
            if (m == 1) {
                out[i].value = x.At(i);
                continue;
            }
            const int64_t a = i - m + 1;
            if (a >= 0 && WindowTotal(sums.Window(a, i), x, a, i, sum))
                out[i].value = sum / static_cast<double>(m);
        }
        return kSeriesMarker;
    }
    if (w == 1) {
        for (int64_t i = f; i < count; ++i) {
            if (Valid(x.At(i)))
                out[i].value = x.At(i);
        }
        return kSeriesMarker;
    }
    const double wd = static_cast<double>(w);
    SlideWholeWindow(x, w, f + w - 1, count, wd, out);
    return kSeriesMarker;
}

namespace {

// COUNT's windows [i - w + 1, i] for i in [start, end), every member read
// straight from its array, the running count carried in and given back.
// Kept out of line: on its own, the loop's state stays in registers. The
// tests are added as numbers, not branched on: conditions such as C>O
// change from bar to bar with no pattern a branch could follow.
// Attachments the elements held are noted as the loop goes and given back
// after it.
[[gnu::noinline]] int64_t CountWholeWindow(const CalcValue* in, int64_t w, int64_t start, int64_t end,
                                           int64_t running, CalcValue* out)
{
    // On the bits, as integers: neither the invalid value nor a zero of
    // either sign (a NaN counts, as its comparisons say). Half the
    // instructions of the floating comparisons, which test for NaN apart.
    constexpr uint64_t invalid = std::bit_cast<uint64_t>(kInvalidValue);
    auto truth = [](double v) {
        const auto bits = std::bit_cast<uint64_t>(v);
        return static_cast<int64_t>(static_cast<int>(bits != invalid) & static_cast<int>((bits << 1) != 0));
    };
    uintptr_t attached = 0;
    for (int64_t i = start; i < end; ++i) {
        running += truth(in[i].value);
        attached |= reinterpret_cast<uintptr_t>(out[i].extra);
        out[i].value = static_cast<double>(running);
        running -= truth(in[i - w + 1].value);
    }
    if (attached != 0)
        ReleaseAttachments(out + start, end - start);
    return running;
}

// REF's elements over a constant length: [0, lead) and [end, count)
// invalid, [lead, end) copied from `from` on; the attachment pointers the
// elements held are noted as the pass goes (their OR is the answer) and
// given back after it. Kept out of line: on its own, the loop's state stays
// in registers.
[[gnu::noinline]] uintptr_t CopyReferencePlain(const CalcValue* from, int64_t lead, int64_t end, int64_t count,
                                               CalcValue* out)
{
    uintptr_t attached = 0;
    for (int64_t t = 0; t < lead; ++t) {
        attached |= reinterpret_cast<uintptr_t>(out[t].extra);
        out[t].value = X;
    }
    for (int64_t t = lead; t < end; ++t) {
        attached |= reinterpret_cast<uintptr_t>(out[t].extra);
        out[t].value = from[t - lead].value;
    }
    for (int64_t t = end; t < count; ++t) {
        attached |= reinterpret_cast<uintptr_t>(out[t].extra);
        out[t].value = X;
    }
    return attached;
}

#if defined(__GNUC__) && defined(__x86_64__)
// The same two elements a step in 256-bit registers: a step blends the two
// values (from `from`, or the invalid mark) with the two pointers where
// they stand and stores the pair whole, half the loads and stores of the
// element-wise pass. The pointers are noted in one OR of the pairs, whose
// value lanes are dropped at the end. No lambdas: they would not take the
// function's instruction set.
[[gnu::noinline, gnu::target("avx2")]] uintptr_t CopyReferenceWide(const CalcValue* from, int64_t lead, int64_t end,
                                                                 int64_t count, CalcValue* out)
{
    static_assert(sizeof(CalcValue) == 2 * sizeof(double));
    auto* o = reinterpret_cast<double*>(out);
    const auto* f = reinterpret_cast<const double*>(from);
    const __m256d invalid = _mm256_set1_pd(X);
    __m256i noted = _mm256_setzero_si256();
    uintptr_t attached = 0;
    int64_t t = 0;
    for (; t + 2 <= lead; t += 2) {
        const __m256d was = _mm256_loadu_pd(o + 2 * t);
        noted = _mm256_or_si256(noted, _mm256_castpd_si256(was));
        _mm256_storeu_pd(o + 2 * t, _mm256_blend_pd(invalid, was, 0b1010));
    }
    for (; t < lead; ++t) {
        attached |= reinterpret_cast<uintptr_t>(out[t].extra);
        out[t].value = X;
    }
    for (; t + 2 <= end; t += 2) {
        const __m256d was = _mm256_loadu_pd(o + 2 * t);
        noted = _mm256_or_si256(noted, _mm256_castpd_si256(was));
        _mm256_storeu_pd(o + 2 * t, _mm256_blend_pd(_mm256_loadu_pd(f + 2 * (t - lead)), was, 0b1010));
    }
    for (; t < end; ++t) {
        attached |= reinterpret_cast<uintptr_t>(out[t].extra);
        out[t].value = from[t - lead].value;
    }
    for (; t + 2 <= count; t += 2) {
        const __m256d was = _mm256_loadu_pd(o + 2 * t);
        noted = _mm256_or_si256(noted, _mm256_castpd_si256(was));
        _mm256_storeu_pd(o + 2 * t, _mm256_blend_pd(invalid, was, 0b1010));
    }
    for (; t < count; ++t) {
        attached |= reinterpret_cast<uintptr_t>(out[t].extra);
        out[t].value = X;
    }
    alignas(32) uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), noted);
    return attached | lanes[1] | lanes[3];
}
#endif

void CopyReference(const CalcValue* from, int64_t lead, int64_t end, int64_t count, CalcValue* out)
{
#if defined(__GNUC__) && defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    const uintptr_t attached =
        wide ? CopyReferenceWide(from, lead, end, count, out) : CopyReferencePlain(from, lead, end, count, out);
#else
    const uintptr_t attached = CopyReferencePlain(from, lead, end, count, out);
#endif
    if (attached != 0)
        ReleaseAttachments(out, count);
}

}  // namespace

TM_BUILTIN(FnCount)
{
    Operand x(result);
    Operand n(result);
    int32_t count = 0;
    // Sized to write: every element is written below, the whole window's
    // one pass with no fill of its own first.
    if (!BeginWindow(formula, args, result, status, 1, x, n, count, true))
        return X;
    CalcValue* out = result->series;
    if (n.IsSeries()) {
        WriteValues(out, count, X);
        const TrueCounts trues(x);
        for (int64_t i = n.FirstValid(); i < count; ++i) {
            const double length = n.At(i);
            const int64_t m = TruncSat(length);
            int64_t a = 0;
            if (Valid(length) && m > 0) {
                // m + 1 bars: the bar itself and m before it.
                a = i - m;
                if (a < 0) {
                    out[i].value = 0.0;
                    continue;
                }
            }
            out[i].value = static_cast<double>(trues.In(a, i));
        }
        return kSeriesMarker;
    }
    const double t = n.Value() > 1.0 ? n.Value() : 1.0;
    const int64_t start = TruncSat(static_cast<double>(x.FirstValid()) + t - 1.0);
    const auto w = static_cast<int64_t>(t);
    if (t > 1.0 && static_cast<double>(w) == t && start >= w - 1) {
        // A whole window [i - w + 1, i]: one member in and one out a bar,
        // with no count of every prefix kept.
        WriteValues(out, std::min<int64_t>(start, count), X);
        const CalcValue* in = x.Series();
        const int64_t xCount = x.Count();
        auto member = [in, xCount](int64_t k) { return k < xCount && IsTrue(in[k].value) ? 1 : 0; };
        int64_t running = 0;
        for (int64_t k = start - w + 1; k < start; ++k)
            running += member(k);
        // The bars X has, read straight from its array; any after them
        // hold no member.
        const int64_t whole = std::max<int64_t>(start, std::min<int64_t>(xCount, count));
        running = CountWholeWindow(in, w, start, whole, running, out);
        for (int64_t i = whole; i < count; ++i) {
            running += member(i);
            WriteValue(out[i], static_cast<double>(running));
            running -= member(i - w + 1);
        }
        return kSeriesMarker;
    }
    WriteValues(out, count, X);
    const TrueCounts trues(x);
    for (int64_t i = start; i < count; ++i) {
        const int64_t a = t > 1.0 ? TruncSat(static_cast<double>(i) - (t - 1.0)) : 0;
        out[i].value = static_cast<double>(trues.In(a, i));
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnHhv) { return ExtremeRoutine(formula, args, result, status, true); }
TM_BUILTIN(FnLlv) { return ExtremeRoutine(formula, args, result, status, false); }
TM_BUILTIN(FnHhvBars) { return ExtremeBarsRoutine(formula, args, result, status, true); }
TM_BUILTIN(FnLlvBars) { return ExtremeBarsRoutine(formula, args, result, status, false); }

TM_BUILTIN(FnRef)
{
    Operand x(result);
    Operand n(result);
    int32_t count = 0;
    if (!BeginWindow(formula, args, result, status, 1, x, n, count, true))
        return X;
    CalcValue* out = result->series;
    if (n.IsSeries()) {
        WriteValues(out, count, X);
        for (int64_t j = 0; j < count; ++j) {
            const double back = n.At(j);
            if (!Valid(back))
                continue;
            const int64_t k = j - TruncSat(back);
            if (k >= 0 && k < count)
                out[j].value = x.At(k);
        }
        return kSeriesMarker;
    }
    // Every element written in one pass: the bars with no bar m before them
    // (or after, for a negative m) invalid, the others a copy. Attachments
    // the elements held are noted as the pass goes and given back after it,
    // so the copy keeps no call in its way.
    const int64_t m = TruncSat(n.Value());
    const int64_t xCount = x.Count();
    const CalcValue* in = x.Series();
    // The copied stretch [lead, end): t - m within [0, xCount).
    const int64_t lead = std::clamp<int64_t>(m, 0, count);
    const int64_t end = m >= count ? lead : std::clamp<int64_t>(m < -xCount ? 0 : xCount + m, lead, count);
    CopyReference(end > lead ? in + (lead - m) : in, lead, end, count, out);
    return kSeriesMarker;
}

namespace {

// SUMBARS walking back from bar i with a running sum; the element is the
// number of valid members taken when the sum first reaches the threshold.
void SumBarsByWalking(const Operand& x, double threshold, int64_t i, CalcValue& out)
{
    double sum = 0.0;
    int64_t bars = 0;
    for (int64_t k = i; k >= 0; --k) {
        const double v = x.At(k);
        if (Valid(v)) {
            sum += v;
            ++bars;
        }
        if (sum >= threshold) {
            out.value = static_cast<double>(bars);
            return;
        }
    }
}

// True when no valid member is negative or wild: the sum going back from a
// bar then only grows, and the walk's end can be found by halving.
bool SumsGrowGoingBack(const Operand& x, int64_t count)
{
    for (int64_t k = 0; k < count; ++k) {
        const double v = x.At(k);
        if (Valid(v) && !(v >= 0.0 && window::IsTame(v)))
            return false;
    }
    return true;
}

// SUMBARS where the sum going back from a bar may fall as well as grow.
// With P[k] the sum of the members before bar k, the walk from bar i stops
// at the latest k whose sum of [k, i], P[i + 1] - P[k], reaches the
// threshold. A k is never that one once a later k' has P[k'] <= P[k], so the
// candidates left form a stack whose P rises with k, along which the sum of
// [k, i] falls: the latest k that reaches is found by halving the stack.
// A member that is not tame (not finite, or too large for the exact sums)
// ends the stack: the bars after it are walked to it this way, and the sum
// that takes it in is looked at as the walk would (an infinity reaches the
// threshold or never will, NaN never does); past a large finite one the walk
// goes on member by member.
// Whether the exact a - b, rounded once, is at least t.
[[gnu::noinline, gnu::cold]] bool ExactDifferenceReaches(const window::Exact& a, const window::Exact& b, double t)
{
    return window::Difference(a, b).Value() >= t;
}

// Whether the exact difference sums[b] - sums[c] (rounded once) is at
// least t; within is the plain sums' error bound at the current bar: a
// difference of the high parts that clears it decides alone.
inline bool SumsAtLeast(const window::Exact* sums, size_t b, size_t c, double t, double within)
{
    const double d = sums[b].hi - sums[c].hi;
    if (d - t > within)
        return true;
    if (t - d > within)
        return false;
    return ExactDifferenceReaches(sums[b], sums[c], t);
}

// SumsAtLeast with the high parts of sums[b] and sums[c] given.
inline bool HighsAtLeast(const window::Exact* sums, double highB, double highC, size_t b, size_t c, double t,
                         double within)
{
    const double d = highB - highC;
    if (d - t > within)
        return true;
    if (t - d > within)
        return false;
    return ExactDifferenceReaches(sums[b], sums[c], t);
}

// The state SUMBARS over any sums carries from bar to bar: the running
// sums, the arrays they are kept in and the stack of candidates.
struct SumBarsState {
    window::Exact* sums = nullptr;   // sums[k]: members before k
    int32_t* validBefore = nullptr;  // valid members before k
    int64_t* stack = nullptr;
    double* stackHigh = nullptr;  // the high part of each candidate's sum, beside it
    size_t top = 0;  // candidates [0, top)
    window::Exact running;
    double magnitude = 0.0;
    int32_t valid = 0;
    double bound = 0.0;
};

// The bars from 0 on while every member is tame or invalid, with the
// members (and the thresholds, when they are a series) read straight from
// their arrays; gives back the first bar not done. Kept out of line, with
// the state in locals: on its own, the loop keeps it in registers. Past
// no wild member, a bar whose sums reach no threshold has no value.
[[gnu::noinline]] int64_t SumBarsOverTameSums(SumBarsState& state, const CalcValue* members,
                                               const CalcValue* thresholds, double threshold, int64_t first,
                                               int64_t count, CalcValue* out)
{
    window::Exact* const exactSums = state.sums;
    int32_t* const validBefore = state.validBefore;
    int64_t* const stack = state.stack;
    double* const stackHigh = state.stackHigh;
    size_t top = state.top;
    window::Exact running = state.running;
    double magnitude = state.magnitude;
    int32_t valid = state.valid;
    double bound = state.bound;
    int64_t i = 0;
    for (; i < count; ++i) {
        const auto at = static_cast<size_t>(i);
        const double v = members[i].value;
        const bool counted = Valid(v);
        if (counted && !window::IsTame(v))
            break;
        valid += counted ? 1 : 0;
        validBefore[at + 1] = valid;
        const double before = running.hi;  // the high part of sums[at]
        if (counted) {
            running.Add(v);
            magnitude += std::fabs(v);
        }
        exactSums[at + 1] = running;
        // Four times the worst case of both sums and the subtraction.
        bound = 4.0 * static_cast<double>(i + 2) * 2.3e-16 * magnitude;
        while (top > 0 && HighsAtLeast(exactSums, stackHigh[top - 1], before, static_cast<size_t>(stack[top - 1]),
                                       at, 0.0, bound))
            --top;
        stack[top] = i;
        stackHigh[top] = before;
        ++top;
        const double t = thresholds != nullptr ? thresholds[i].value : threshold;
        if (i < first || !Valid(t))
            continue;
        // Whether candidate j of the stack reaches: its high part read
        // beside it, not through its bar.
        const double now = running.hi;
        const auto reaches = [exactSums, stack, stackHigh, at, now, t, bound](const double& high) {
            const auto j = static_cast<size_t>(&high - stackHigh);
            return HighsAtLeast(exactSums, now, high, at + 1, static_cast<size_t>(stack[j]), t, bound);
        };
        // The last candidate that reaches: those that do come first. The
        // ends are looked at first: most often none reaches, or all do.
        if (!reaches(stackHigh[0]))
            continue;
        const double* const past = reaches(stackHigh[top - 1])
                                       ? stackHigh + top
                                       : std::partition_point(stackHigh + 1, stackHigh + top - 1, reaches);
        const int64_t k = stack[past - 1 - stackHigh];
        out[i].value = static_cast<double>(int64_t{validBefore[at + 1]} - validBefore[static_cast<size_t>(k)]);
    }
    state.top = top;
    state.running = running;
    state.magnitude = magnitude;
    state.valid = valid;
    state.bound = bound;
    return i;
}

void SumBarsOverAnySums(const Operand& x, const Operand& a, int64_t first, int64_t count, CalcValue* out)
{
    // Kept by the thread for its next call: fresh arrays of a long series
    // cost more in new pages than the pass itself. Every element used is
    // written before it is read.
    thread_local std::vector<window::Exact> sums;  // sums[k]: members before k
    thread_local std::vector<int32_t> valid;       // valid members before k
    thread_local std::vector<int64_t> candidates;
    thread_local std::vector<double> candidateHighs;
    // The high part of an exact sum is the same sum added plainly (each
    // addition rounded once, in the same order): a plain sum of k members
    // is within k·u of the sum of their magnitudes from the exact one, so a
    // difference of two that clears a bound far above that decides a
    // comparison alone; only one near its bound asks the exact sums.
    sums.resize(static_cast<size_t>(count) + 1);
    valid.resize(static_cast<size_t>(count) + 1);
    candidates.resize(static_cast<size_t>(count));
    candidateHighs.resize(static_cast<size_t>(count));
    SumBarsState state;
    state.sums = sums.data();
    state.validBefore = valid.data();
    state.stack = candidates.data();
    state.stackHigh = candidateHighs.data();
    state.sums[0] = window::Exact{};
    state.validBefore[0] = 0;
    // The members and thresholds read straight from their arrays when they
    // are as long as the result (as they are but for a shorter argument).
    const CalcValue* const members = x.Count() >= count ? x.Series() : nullptr;
    const CalcValue* const thresholds = a.IsSeries() && a.Count() >= count ? a.Series() : nullptr;
    // Up to the first wild member, the loop of its own; the one below goes
    // on from there with the same state.
    int64_t from = 0;
    if (members != nullptr && (thresholds != nullptr || !a.IsSeries()))
        from = SumBarsOverTameSums(state, members, thresholds, a.Value(), first, count, out);
    window::Exact* const exactSums = state.sums;
    int32_t* const validBefore = state.validBefore;
    int64_t* const stack = state.stack;
    size_t top = state.top;
    double bound = state.bound;
    const auto exact = [exactSums](size_t k) -> const window::Exact& { return exactSums[k]; };
    const auto atLeast = [exactSums](size_t b, size_t c, double t, double within) {
        return SumsAtLeast(exactSums, b, c, t, within);
    };
    int64_t wild = -1;  // the latest member that is not tame
    window::Exact running = state.running;
    double runningMagnitude = state.magnitude;
    int32_t runningValid = state.valid;
    for (int64_t i = from; i < count; ++i) {
        const auto at = static_cast<size_t>(i);
        const double v = members != nullptr ? members[i].value : x.At(i);
        const bool counted = Valid(v);
        runningValid += counted ? 1 : 0;
        validBefore[at + 1] = runningValid;
        if (counted && !window::IsTame(v)) {
            exactSums[at + 1] = running;
            wild = i;
            top = 0;
        } else {
            if (counted) {
                running.Add(v);
                runningMagnitude += std::fabs(v);
            }
            exactSums[at + 1] = running;
            // Four times the worst case of both sums and the subtraction.
            bound = 4.0 * static_cast<double>(i + 2) * 2.3e-16 * runningMagnitude;
            while (top > 0 && atLeast(static_cast<size_t>(stack[top - 1]), at, 0.0, bound))
                --top;
            stack[top++] = i;
        }
        const double threshold = thresholds != nullptr ? thresholds[i].value : a.ValueAt(i);
        if (i < first || !Valid(threshold))
            continue;
        const auto reaches = [atLeast, at, threshold, bound](int64_t k) {
            return atLeast(at + 1, static_cast<size_t>(k), threshold, bound);
        };
        // The last candidate that reaches: those that do come first. The
        // ends are looked at first: most often none reaches, or all do.
        const int64_t* const begin = stack;
        const int64_t* const end = stack + top;
        const int64_t* const past = top == 0 || !reaches(*begin) ? begin
                                    : reaches(*(end - 1))         ? end
                                        : std::partition_point(begin + 1, end - 1, reaches);
        if (past != begin) {
            const int64_t k = *(past - 1);
            out[i].value = static_cast<double>(int64_t{validBefore[at + 1]} - validBefore[static_cast<size_t>(k)]);
            continue;
        }
        if (wild < 0)
            continue;
        const double member = x.At(wild);
        if (std::isfinite(member)) {
            SumBarsByWalking(x, threshold, i, out[i]);
            continue;
        }
        const double sum = window::Difference(exact(at + 1), exact(static_cast<size_t>(wild) + 1)).Value() + member;
        if (sum >= threshold)
            out[i].value = static_cast<double>(int64_t{validBefore[at + 1]} - validBefore[static_cast<size_t>(wild)]);
    }
}

}  // namespace

TM_BUILTIN(FnSumBars)
{
    Operand x(result);
    Operand a(result);
    int32_t count = 0;
    if (!BeginWindow(formula, args, result, status, 1, x, a, count))
        return X;
    CalcValue* out = result->series;
    const int64_t first = a.IsSeries() ? 0 : x.FirstValid();
    if (!SumsGrowGoingBack(x, count)) {
        SumBarsOverAnySums(x, a, first, count, out);
        return kSeriesMarker;
    }
    // The walk from bar i stops at the latest bar k whose sum of [k, i]
    // reaches the threshold; with no negative member that sum falls as k
    // rises, and for one threshold k never moves back as i rises: k follows
    // i, dropping members while the rest still reaches the threshold.
    if (!a.IsSeries()) {
        const double threshold = a.Value();
        if (!Valid(threshold))
            return kSeriesMarker;
        window::Exact sum;
        int64_t members = 0;
        int64_t k = 0;
        for (int64_t i = 0; i < count; ++i) {
            if (Valid(x.At(i))) {
                sum.Add(x.At(i));
                ++members;
            }
            if (threshold <= 0.0) {
                // The first step reaches it.
                if (i >= first)
                    out[i].value = Valid(x.At(i)) ? 1.0 : 0.0;
                continue;
            }
            if (!(sum.Value() >= threshold))
                continue;
            for (; k < i; ++k) {
                const double v = x.At(k);
                if (!Valid(v))
                    continue;
                window::Exact rest = sum;
                rest.Add(-v);
                if (!(rest.Value() >= threshold))
                    break;
                sum = rest;
                --members;
            }
            if (i >= first)
                out[i].value = static_cast<double>(members);
        }
        return kSeriesMarker;
    }
    // A threshold per bar: k is found by halving [0, i].
    const PrefixWindows<MomentSums> sums(count, Members(x));
    for (int64_t i = first; i < count; ++i) {
        const double threshold = a.ValueAt(i);
        if (!Valid(threshold))
            continue;
        int64_t k = i;  // the first step reaches any threshold of 0 or less
        if (!(threshold <= 0.0)) {
            if (!(sums.Window(0, i).s1.Value() >= threshold))
                continue;
            int64_t reached = 0;
            int64_t missed = i + 1;
            while (missed - reached > 1) {
                const int64_t mid = reached + (missed - reached) / 2;
                (sums.Window(mid, i).s1.Value() >= threshold ? reached : missed) = mid;
            }
            k = reached;
        }
        out[i].value = static_cast<double>(sums.Window(k, i).valid);
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnBackSet)
{
    Operand x(result);
    Operand n(result);
    int32_t count = 0;
    if (!BeginWindow(formula, args, result, status, 1, x, n, count))
        return X;
    CalcValue* out = result->series;
    // A bar is marked when the window [i - N + 1, i] of some bar i at or
    // after it that is not 0 reaches back to it; that is decided from the
    // right with the earliest start seen so far, at one step per bar. An
    // unmarked bar that is 0 (with a valid length) is 0.
    int64_t earliestStart = std::numeric_limits<int64_t>::max();
    for (int64_t i = count - 1; i >= 0; --i) {
        const double xi = x.At(i);
        const double length = n.ValueAt(i);
        const bool visited = Valid(xi) && Valid(length);
        if (visited && xi != 0.0) {
            const int64_t start = i - TruncSat(length) + 1;
            if (start >= 0)
                earliestStart = std::min(earliestStart, start);
        }
        if (Valid(xi) && earliestStart <= i)
            out[i].value = 1.0;
        else if (visited && xi == 0.0)
            out[i].value = 0.0;
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnBarsCount)
{
    Operand x(result);
    if (!BeginCounter(formula, args, result, status, x))
        return X;
    CalcValue* out = result->series;
    int64_t seen = 0;
    for (int32_t i = 0; i < x.Count(); ++i) {
        if (Valid(x.At(i)))
            out[i].value = static_cast<double>(++seen);
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnBarsLast)
{
    Operand x(result);
    if (!BeginCounter(formula, args, result, status, x))
        return X;
    CalcValue* out = result->series;
    int64_t d = 0;
    bool seen = false;
    for (int32_t i = 0; i < x.Count(); ++i) {
        const double v = x.At(i);
        if (!Valid(v))
            continue;
        if (v != 0.0) {
            d = 0;
            seen = true;
        } else if (seen) {
            ++d;
        }
        out[i].value = static_cast<double>(d);
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnBarsSince)
{
    Operand x(result);
    if (!BeginCounter(formula, args, result, status, x))
        return X;
    CalcValue* out = result->series;
    int64_t number = -1;
    for (int32_t i = 0; i < x.Count(); ++i) {
        const double v = x.At(i);
        if (!Valid(v))
            continue;
        if (number < 0 && v != 0.0)
            number = 0;
        if (number >= 0)
            out[i].value = static_cast<double>(number++);
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnDma)
{
    Operand x(result);
    Operand a(result);
    int32_t count = 0;
    if (!BeginWindow(formula, args, result, status, 1, x, a, count))
        return X;
    // An invalid constant weight would turn the average into huge numbers;
    // it gives no value instead.
    if (!a.IsSeries() && !Valid(a.Value()))
        return kSeriesMarker;
    CalcValue* out = result->series;
    double y = 0.0;
    bool started = false;
    for (int64_t i = 0; i < count; ++i) {
        const double xi = x.At(i);
        const double weight = a.ValueAt(i);
        if (!Valid(xi) || (a.IsSeries() && !Valid(weight)))
            continue;
        if (!started) {
            y = xi;
            started = true;
        }
        y = y * (1.0 - weight) + xi * weight;
        out[i].value = y;
    }
    if (started)
        result->scalar.value = y;
    return kSeriesMarker;
}

TM_BUILTIN(FnEma)
{
    if (!GuardArguments(args, 1, status))
        return X;
    ExprNode* xNode = args->GetAt(0);
    ExprNode* nNode = args->GetAt(1);
    if (!xNode || !nNode || !formula || !result)
        return X;
    Operand n(result);
    n.Evaluate(formula, nNode);
    CQKDataSource* source = ResolveDataSource(result, formula);
    // A series N passes: its value is the series marker.
    if (!source || source->GetBarCount() <= 0 || TruncSat(n.Value()) <= 0)
        return X;
    Operand x(result);
    // A constant N makes its elements invalid itself (below).
    if (!BeginAverage(formula, xNode, result, x, !n.IsSeries()))
        return X;
    CalcValue* out = result->series;
    const CalcValue* in = x.Series();
    const int32_t count = x.Count();
    const double fixed = static_cast<double>(TruncSat(n.Value()));
    double y = 0.0;
    bool started = false;
    if (!n.IsSeries()) {
        // A constant N: every bar takes the step as EMA is defined,
        // ((N - 1) * Y + 2 * X) / (N + 1), rounded as written, so a loop
        // that works the same formula out by hand gets the same bits.
        // Weights worked out beforehand, or two bars stepped at once, would
        // save the division but round differently: over a run of unchanged
        // prices paired steps leave the average alternating between two
        // neighbouring values, so DIF and DEA of MACD swap places every bar
        // and CROSS fires on every other one; and a cross within rounding
        // at the last bar could go either way.
        // The elements are made invalid in a pass of their own: a release
        // inside the running loop would keep its state out of registers.
        const double older = fixed - 1.0;
        const double whole = fixed + 1.0;
        WriteValues(out, count, X);
        int32_t i = 0;
        while (i < count && in[i].value == kInvalidValue)
            ++i;
        if (i < count) {
            const double first = in[i++].value;
            y = (first * older + 2.0 * first) / whole;  // the seed has no value of its own
            started = true;
        }
        for (; i < count; ++i) {
            const double xi = in[i].value;
            if (xi == kInvalidValue)
                continue;
            y = (older * y + 2.0 * xi) / whole;
            out[i].value = y;
        }
        if (started)
            result->scalar.value = y;
        return kSeriesMarker;
    }
    for (int32_t i = 0; i < count; ++i) {
        const double xi = in[i].value;
        if (xi == kInvalidValue)
            continue;
        double t = fixed;
        if (n.IsSeries()) {
            // A bar whose period is invalid or -1 (a division by 0) is passed over.
            t = n.At(i);
            if (!Valid(t) || t + 1.0 == 0.0)
                continue;
        }
        if (!started) {
            y = (xi * (t - 1.0) + 2.0 * xi) / (t + 1.0);
            started = true;
            continue;
        }
        y = ((t - 1.0) * y + 2.0 * xi) / (t + 1.0);
        out[i].value = y;
    }
    if (started)
        result->scalar.value = y;
    return kSeriesMarker;
}

TM_BUILTIN(FnSma)
{
    if (!GuardArguments(args, 1, status))
        return X;
    ExprNode* xNode = args->GetAt(0);
    ExprNode* nNode = args->GetAt(1);
    ExprNode* mNode = args->GetAt(2);
    if (!xNode || !nNode || !mNode || !formula || !result)
        return X;
    const double nValue = formula->Evaluate(nNode, result);
    const double mValue = formula->Evaluate(mNode, result);
    // N and M are whole numbers of bars; a series there has no one value.
    if (result->series) {
        result->FreeSeries();
        return X;
    }
    const int32_t n = Trunc32(nValue);
    const int32_t m = Trunc32(mValue);
    CQKDataSource* source = ResolveDataSource(result, formula);
    if (!source || source->GetBarCount() <= 0 || !(n > 0 && n >= m && m > 0))
        return X;
    Operand x(result);
    if (!BeginAverage(formula, xNode, result, x))
        return X;
    CalcValue* out = result->series;
    const CalcValue* in = x.Series();
    double y = 0.0;
    bool started = false;
    for (int32_t i = 0; i < x.Count(); ++i) {
        const double xi = in[i].value;
        if (xi == kInvalidValue)
            continue;
        y = started ? (xi * m + y * (n - m)) / n : xi;
        started = true;
        out[i].value = y;
    }
    if (started)
        result->scalar.value = y;
    return kSeriesMarker;
}

}  // namespace builtin
