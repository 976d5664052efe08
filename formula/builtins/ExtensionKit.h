#pragma once
// What the extension indicators (VOLKA .. VOLKAZ) are built from: the common
// frame of a call (arguments, data source, parameters, inputs, output), the
// half-period and selector conversions, and the window and smoothing steps
// they share. Series are plain arrays of doubles here; only the output goes
// into the call's result record. Internal to the built-in library.

#include <cstdint>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

#include "formula/builtins/RoutineKit.h"
#include "formula/builtins/WindowKit.h"

namespace builtin::ext {

// Scratch series come and go by the dozen in every call, each as long as
// the bars. Their blocks are kept for the thread's next call (up to a few
// megabytes), so a call does not hand large blocks back to the system only
// to fault them in again.
void* TakeScratchBlock(size_t bytes);
void KeepScratchBlock(void* block, size_t bytes);

template <class T>
struct ScratchAllocator {
    using value_type = T;
    ScratchAllocator() = default;
    template <class U>
    ScratchAllocator(const ScratchAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(TakeScratchBlock(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { KeepScratchBlock(p, n * sizeof(T)); }
    // Elements made without a value are left unset (resize): every user
    // writes them before reading, so a fill first would be a wasted pass.
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const ScratchAllocator<U>&) const noexcept
    {
        return true;
    }
};

using Series = std::vector<double, ScratchAllocator<double>>;

// The start value of TrailingMax; an ordinary number otherwise.
inline constexpr double kStartMarker = -2147483648.0;

// How a parameter is converted: a period into its half period, a selector by
// truncation, a raw parameter not at all.
enum class Param : uint8_t { Period, Selector, Raw };

// trunc((p - 1) * 0.5): 9 -> 4, 1 or 2 -> 0, -1 or -2 -> -1.
int64_t HalfPeriod(double p);

// One call of an extension indicator, run through the common frame:
//   1. too few arguments: status 0, invalid;
//   2-3. a data source with bars, the formula and every argument node;
//   4. each parameter evaluated once, in order, without a result record;
//   5-6. (the routine) bounds and input series;
//   7. Finish: the output sized to the bar count and the series marker.
// Every early exit leaves the result record as it was and answers invalid.
class Indicator {
public:
    Indicator(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status)
        : m_formula(formula), m_args(args), m_result(result), m_status(status)
    {
    }

    // Steps 1 to 4; false ends the call with the invalid value.
    bool Begin(std::initializer_list<Param> params);

    int32_t Bars() const { return m_bars; }
    // The converted parameter i (half period or selector).
    int64_t N(int i) const { return m_converted[static_cast<size_t>(i)]; }
    // Parameter i as evaluated.
    double Raw(int i) const { return m_raw[static_cast<size_t>(i)]; }

    // One input series by field type; false when the source has none.
    bool Fetch(int32_t fieldType, Series& out) const;
    // The same series read in place: its first `stored` elements hold the
    // bars (those after read as invalid); nullptr when the source has none.
    const CalcValue* Field(int32_t fieldType, int32_t& stored) const;

    // Step 7: the output goes into the result record; the series marker.
    CalcValue Finish(const Series& out);
    // Step 7 for a routine that writes the record itself: its series sized
    // to the bars, every element left for the routine to write; nullptr
    // when it cannot be made.
    CalcValue* Output();
    // Step 7 with value(i) of every bar written straight into the record:
    // the series marker, or invalid when the record cannot be made. Values
    // are stored plainly, so the loop keeps no call in its way; attachments
    // the record's elements still held are released after.
    template <class F>
    CalcValue Write(F value)
    {
        CalcValue* out = Output();
        if (!out)
            return kInvalidValue;
        uintptr_t attached = 0;
        for (int32_t i = 0; i < m_bars; ++i) {
            attached |= reinterpret_cast<uintptr_t>(out[i].extra);
            out[i].value = value(i);
        }
        if (attached != 0)
            ReleaseAttachments(out, m_bars);
        return kSeriesMarker;
    }
    // Sizes and fills the output with the invalid value only (VOLKAV above 5).
    bool FillInvalid();
    ExprResult* Result() const { return m_result; }

private:
    CExpression* m_formula;
    CalcArgList* m_args;
    ExprResult* m_result;
    int32_t* m_status;
    CQKDataSource* m_source = nullptr;
    int32_t m_bars = 0;
    std::vector<double> m_raw;
    std::vector<int64_t> m_converted;
};

inline Series Invalids(size_t n) { return Series(n, kInvalidValue); }
inline bool V(double x) { return x != kInvalidValue; }
// First valid bar of a series; its size when none is valid.
int32_t FirstValid(const Series& x);

// ---- window steps ----
// The window of bar i is bars max(floor, i - N + 1) .. i; empty for N <= 0.
// TrailingMax lets an invalid member win (it is the largest number) and
// passes over -2147483648; TrailingMin passes over invalid members. Both
// answer invalid for a window without a member they take.
Series TrailingMax(const Series& x, int64_t n, int64_t floor = 0);
Series TrailingMin(const Series& x, int64_t n, int64_t floor = 0);

// Sum of the valid members of bars a .. i (a never moving back as i grows),
// and how many there were: kept as an exact running sum (WindowKit.h), so a
// window costs the same whatever its length; a window holding a wild member
// is summed afresh, as the indicators were defined.
class WindowSum {
public:
    explicit WindowSum(const Series& x) : m_x(x) {}
    double Sum(int64_t a, int64_t i, int64_t* validCount = nullptr);

private:
    const Series& m_x;
    int64_t m_a = 0;
    int64_t m_next = 0;  // members [m_a, m_next) are in the sums
    window::MomentSums m_sums;
};

// Mean of the valid members of the window i - N + 1 .. i, divided by N, for
// bars from .. n - 1 (other bars invalid). The any-member rule leaves a bar
// invalid only when no member is valid; the current-member rule when x[i] is.
enum class MeanRule { AnyMember, CurrentMember };
Series TrailingMean(const Series& x, int64_t n, int64_t from, MeanRule rule);
// The same over size engine elements read where they are kept, written
// straight into the elements out[0 .. size) (their attachments released);
// false when nothing is written (n below 1).
bool TrailingMeanInto(const CalcValue* x, int64_t size, int64_t n, int64_t from, MeanRule rule, CalcValue* out);

// (C - LL) / (HH - LL) * 100; invalid when a term is invalid or HH = LL.
double RawStochastic(double c, double hh, double ll);

// ---- smoothing passes ----
// A pass over all bars with one running state: an invalid input gives an
// invalid output and leaves the state; the first valid input seeds the state
// (and is the output, unless the seed is quiet); every later one steps it.
template <class Step>
Series Smooth(const Series& x, Step step, bool quietSeed, double* finalState = nullptr)
{
    Series out = Invalids(x.size());
    bool seeded = false;
    double state = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double v = x[i];
        if (!V(v))
            continue;
        if (!seeded) {
            seeded = true;
            state = v;
            if (!quietSeed)
                out[i] = state;
            continue;
        }
        state = step(state, v);
        out[i] = state;
    }
    if (finalState && seeded)
        *finalState = state;
    return out;
}

// ((N - M) * state + M * x) / N.
Series SeededSmooth(const Series& x, int64_t n, int64_t m);
// ((N - 1) * state + 2 * x) / (N + 1), seeded with the first valid input.
Series SeededEMA(const Series& x, int64_t n, double* finalState = nullptr);
// The same step with a quiet seed: the seed bar itself stays invalid.
Series QuietSeedEMA(const Series& x, int64_t n);
// The fixed forms, written with the constants of their periods.
Series SeededEMA3(const Series& x);
Series SeededEMA5(const Series& x);
Series SeededEMA13(const Series& x);
Series SeededEMA21(const Series& x);
Series QuietSeedEMA3(const Series& x);
Series QuietSeedEMA13(const Series& x);
Series QuietSeedEMA14(const Series& x);

// The stochastic pipeline: HH and LL over N1 bars, RSV, K, D and J. Stages
// beyond `upTo` (1 RSV, 2 K, 3 D, 4 J) are not computed.
struct Stochastic {
    Series rsv, k, d, j;
};
Stochastic RunStochastic(const Series& h, const Series& l, const Series& c, int64_t n1, int64_t n2, int64_t n3,
                         int upTo);

// A close average and its step, as VOLKZ, VOLKAY, VOLKAW and VOLKAX take it:
// for N > 1 the current-member mean of N closes from bar fC + N - 1 on (step
// N); otherwise the close itself from fC on (step 1).
struct CloseAverage {
    Series m;
    int64_t step = 1;
    int32_t first = 0;  // fC
};
CloseAverage AverageOfClose(const Series& c, int64_t n);

// f(now, before) for each bar from fC + step on where the average and the
// one before it are valid and the one before is not 0; other bars invalid.
template <class F>
Series CloseAverageChanges(const CloseAverage& a, F f)
{
    Series out = Invalids(a.m.size());
    for (int64_t i = a.first + a.step; i < static_cast<int64_t>(a.m.size()); ++i) {
        const double now = a.m[static_cast<size_t>(i)];
        const double before = a.m[static_cast<size_t>(i - 1)];
        if (V(now) && V(before) && before != 0.0)
            out[static_cast<size_t>(i)] = f(now, before);
    }
    return out;
}

}  // namespace builtin::ext
