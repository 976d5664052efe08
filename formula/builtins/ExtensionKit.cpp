#include "formula/builtins/ExtensionKit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <type_traits>

namespace builtin::ext {

namespace {

constexpr size_t kScratchKeptBytes = 8u << 20;
constexpr size_t kScratchKeptBlocks = 24;

struct ScratchCache {
    std::vector<std::pair<void*, size_t>> blocks;
    size_t bytes = 0;
    ~ScratchCache()
    {
        for (auto& [block, size] : blocks)
            ::operator delete(block);
    }
};

ScratchCache& Cache()
{
    thread_local ScratchCache cache;
    return cache;
}

}  // namespace

void* TakeScratchBlock(size_t bytes)
{
    ScratchCache& cache = Cache();
    for (size_t i = cache.blocks.size(); i-- > 0;) {
        if (cache.blocks[i].second == bytes) {
            void* block = cache.blocks[i].first;
            cache.blocks.erase(cache.blocks.begin() + static_cast<std::ptrdiff_t>(i));
            cache.bytes -= bytes;
            return block;
        }
    }
    return ::operator new(bytes);
}

void KeepScratchBlock(void* block, size_t bytes)
{
    if (!block)
        return;
    ScratchCache& cache = Cache();
    if (cache.blocks.size() >= kScratchKeptBlocks || cache.bytes + bytes > kScratchKeptBytes) {
        ::operator delete(block);
        return;
    }
    cache.blocks.emplace_back(block, bytes);
    cache.bytes += bytes;
}

int64_t HalfPeriod(double p)
{
    return TruncSat((p - 1.0) * 0.5);
}

bool Indicator::Begin(std::initializer_list<Param> params)
{
    const auto count = static_cast<int32_t>(params.size());
    if (count > 0 && !GuardArguments(m_args, count, m_status))
        return false;
    m_source = ResolveDataSource(m_result, m_formula);
    if (!m_source)
        return false;
    m_bars = m_source->GetBarCount();
    if (m_bars <= 0 || !m_formula || !m_result)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!m_args->GetAt(i))
            return false;
    }
    int32_t i = 0;
    for (Param kind : params) {
        // Evaluated without a record: a series argument answers invalid.
        const double raw = m_formula->Evaluate(m_args->GetAt(i++), nullptr);
        m_raw.push_back(raw);
        switch (kind) {
        case Param::Period: m_converted.push_back(HalfPeriod(raw)); break;
        case Param::Selector: m_converted.push_back(TruncSat(raw)); break;
        case Param::Raw: m_converted.push_back(0); break;
        }
    }
    return true;
}

const CalcValue* Indicator::Field(int32_t fieldType, int32_t& stored) const
{
    const CalcValue* series = m_source ? m_source->GetSeries(fieldType) : nullptr;
    // The cache's own count guards a source whose bar count and cache differ.
    stored = series ? std::max(std::min(m_bars, CalcValueArrayCount(series)), 0) : 0;
    return series;
}

bool Indicator::Fetch(int32_t fieldType, Series& out) const
{
    int32_t stored = 0;
    const CalcValue* series = Field(fieldType, stored);
    if (!series)
        return false;
    // Every element is written once: the stored values, then invalid ones.
    out.resize(static_cast<size_t>(m_bars));
    for (int32_t i = 0; i < stored; ++i)
        out[static_cast<size_t>(i)] = series[i].value;
    std::fill(out.begin() + stored, out.end(), kInvalidValue);
    return true;
}

CalcValue* Indicator::Output()
{
    return MakeSeriesToWrite(m_result, m_bars) ? m_result->series : nullptr;
}

CalcValue Indicator::Finish(const Series& out)
{
    if (!MakeSeriesToWrite(m_result, m_bars))
        return X;
    CalcValue* target = m_result->series;
    const size_t n = std::min(out.size(), static_cast<size_t>(m_result->count));
    WriteValues(target, out.data(), static_cast<int64_t>(n));
    WriteValues(target + n, static_cast<int64_t>(m_result->count) - static_cast<int64_t>(n), kInvalidValue);
    return kSeriesMarker;
}

bool Indicator::FillInvalid()
{
    return MakeSeries(m_result, m_bars);
}

int32_t FirstValid(const Series& x)
{
    const auto it = std::find_if(x.begin(), x.end(), [](double v) { return V(v); });
    return static_cast<int32_t>(it - x.begin());
}

namespace {

// The extreme of each window, from a queue of candidate bars: the members a
// scan would take, each kept only while no later member beats it. The value
// is the one a fresh scan of the window finds. Every bar enters the queue
// once at most and leaves it once, so an array as long as the series holds
// it without wrapping.
template <class Takes, class Beats>
Series SlidingExtreme(const Series& x, int64_t n, int64_t floor, Takes takes, Beats beatsOrEquals)
{
    if (n <= 0)
        return Invalids(x.size());
    Series out(x.size());
    std::vector<int64_t, ScratchAllocator<int64_t>> queue(x.size());
    size_t head = 0;
    size_t tail = 0;
    const auto size = static_cast<int64_t>(x.size());
    for (int64_t i = 0; i < size; ++i) {
        const double v = x[static_cast<size_t>(i)];
        if (takes(v)) {
            while (tail > head && beatsOrEquals(v, x[static_cast<size_t>(queue[tail - 1])]))
                --tail;
            queue[tail++] = i;
        }
        const int64_t a = std::max(floor, i - n + 1);
        while (tail > head && queue[head] < a)
            ++head;
        out[static_cast<size_t>(i)] = a <= i && tail > head ? x[static_cast<size_t>(queue[head])] : kInvalidValue;
    }
    return out;
}

}  // namespace

Series TrailingMax(const Series& x, int64_t n, int64_t floor)
{
    // Only members above the start marker ever replace the running value.
    return SlidingExtreme(
        x, n, floor, [](double v) { return v > kStartMarker; }, [](double v, double old) { return v >= old; });
}

Series TrailingMin(const Series& x, int64_t n, int64_t floor)
{
    // Only members below the invalid value ever replace the running value.
    return SlidingExtreme(
        x, n, floor, [](double v) { return v < kInvalidValue; }, [](double v, double old) { return v <= old; });
}

double WindowSum::Sum(int64_t a, int64_t i, int64_t* validCount)
{
    const auto size = static_cast<int64_t>(m_x.size());
    a = std::max<int64_t>(a, 0);
    i = std::min<int64_t>(i, size - 1);
    if (validCount)
        *validCount = 0;
    if (a > i)
        return 0.0;
    auto at = [this](int64_t k) { return m_x[static_cast<size_t>(k)]; };
    if (a == m_a + 1 && i == m_next && m_a < m_next) {
        m_sums.Slide(i, at(i), m_a, at(m_a), false);
        m_a = a;
        m_next = i + 1;
    } else {
        for (; m_a < a; ++m_a) {
            if (m_a < m_next)
                m_sums.Remove(m_a, at(m_a), false);
        }
        m_next = std::max(m_next, a);
        for (; m_next <= i; ++m_next)
            m_sums.Add(m_next, at(m_next), false);
    }
    if (m_sums.wild == 0) {
        if (validCount)
            *validCount = m_sums.valid;
        return m_sums.s1.Value();
    }
    double sum = 0.0;
    int64_t count = 0;
    for (int64_t k = a; k <= i; ++k) {
        const double v = at(k);
        if (V(v)) {
            sum += v;
            ++count;
        }
    }
    if (validCount)
        *validCount = count;
    return sum;
}

namespace {

// Where each mean goes: a plain number, or an engine element whose value is
// stored plainly, the attachments it held noted for the caller to release.
inline void Put(double& to, double v, uintptr_t&) { to = v; }
inline void Put(CalcValue& to, double v, uintptr_t& attached)
{
    attached |= reinterpret_cast<uintptr_t>(to.extra);
    to.value = v;
}

// The means of TrailingMean over size members into out[0 .. size), plain
// numbers or elements read where they are kept. The exact sums want the
// members as numbers (`numbers`, when the caller has them): elements are
// copied out only when a bar falls to those sums. Bars before `from` are
// left as they were.
template <class Element, class Out>
void MeanInto(const Element* x, int64_t size, const Series* numbers, int64_t n, int64_t from, MeanRule rule, Out* out,
              uintptr_t& attached)
{
    const auto nd = static_cast<double>(n);
    Series copied;
    std::optional<WindowSum> window;
    auto exactly = [&](int64_t i) {
        if (!window) {
            if constexpr (std::is_same_v<Element, CalcValue>) {
                if (!numbers) {
                    copied.resize(static_cast<size_t>(size));
                    for (int64_t k = 0; k < size; ++k)
                        copied[static_cast<size_t>(k)] = x[k].value;
                    numbers = &copied;
                }
            }
            window.emplace(*numbers);
        }
        int64_t valid = 0;
        const double sum = window->Sum(i - n + 1, i, &valid);
        const bool invalid = rule == MeanRule::AnyMember ? valid == 0 : !V((*numbers)[static_cast<size_t>(i)]);
        Put(out[i], invalid ? kInvalidValue : sum / nd, attached);
    };
    int64_t i = std::max<int64_t>(from, 0);
    // Windows not yet whole, and windows of one bar, from the exact sums.
    const int64_t whole = std::min(n >= 2 ? std::max(i, n - 1) : size, size);
    for (; i < whole; ++i)
        exactly(i);
    // Whole windows from plain running sums where the members are clean (so
    // every member is valid and either rule gives the mean) and the sums'
    // bound keeps every mean of a block within 1e-11 relative (absolute
    // below 1) of the exact sums' one; a block not taken is written again
    // from the exact sums, for a window's length at least.
    using Quick = window::QuickWindowSums<false, Element>;
    constexpr int64_t kBlock = Quick::kBlock;
    constexpr double kTolerance = 1e-11;
    Quick quick(x, n, 4 * kBlock);
    Out* block = out;
    auto visit = [&block, &attached, nd](int64_t j, double s, double) {
        const double mean = s / nd;
        Put(block[j], mean, attached);
        return std::fabs(mean);
    };
    auto accept = [&quick, nd](int64_t, double bound, double) {
        return bound <= kTolerance * nd * std::max(quick.Least(), 1.0);
    };
    for (int64_t b0 = i; b0 < size;) {
        const int64_t b1 = std::min(b0 + kBlock, size);
        block = out + b0;
        if (quick.Block(b0, b1, visit, accept)) {
            b0 = b1;
            continue;
        }
        const int64_t e1 = std::min(b0 + std::max(n, kBlock), size);
        for (int64_t k = b0; k < e1; ++k)
            exactly(k);
        b0 = e1;
    }
}

}  // namespace

Series TrailingMean(const Series& x, int64_t n, int64_t from, MeanRule rule)
{
    if (n <= 0)
        return Invalids(x.size());
    const auto size = static_cast<int64_t>(x.size());
    // Every bar from `from` on is written by the means.
    Series out(x.size());
    std::fill_n(out.begin(), std::clamp<int64_t>(from, 0, size), kInvalidValue);
    uintptr_t unused = 0;
    MeanInto(x.data(), size, &x, n, from, rule, out.data(), unused);
    return out;
}

bool TrailingMeanInto(const CalcValue* x, int64_t size, int64_t n, int64_t from, MeanRule rule, CalcValue* out)
{
    if (n <= 0 || !x || !out)
        return false;
    uintptr_t attached = 0;
    for (int64_t i = 0; i < std::clamp<int64_t>(from, 0, size); ++i)
        Put(out[i], kInvalidValue, attached);
    MeanInto(x, size, static_cast<const Series*>(nullptr), n, from, rule, out, attached);
    if (attached != 0)
        ReleaseAttachments(out, size);
    return true;
}

double RawStochastic(double c, double hh, double ll)
{
    if (!V(c) || !V(hh) || !V(ll) || hh - ll == 0.0)
        return kInvalidValue;
    return (c - ll) / (hh - ll) * 100.0;
}

namespace {

// Calls f with a division by d: a product by the inverse where d is a power
// of two (the same value to the bit, without a division in the chain of the
// running state), a division otherwise.
template <class F>
auto WithDivisor(double d, F f)
{
    int exponent = 0;
    if (std::isfinite(d) && std::fabs(std::frexp(d, &exponent)) == 0.5 && std::abs(exponent) < 1000) {
        const double inverse = 1.0 / d;
        return f([inverse](double v) { return v * inverse; });
    }
    return f([d](double v) { return v / d; });
}

}  // namespace

Series SeededSmooth(const Series& x, int64_t n, int64_t m)
{
    const auto dn = static_cast<double>(n);
    const auto dm = static_cast<double>(m);
    const double kept = dn - dm;
    return WithDivisor(dn, [&](auto over) {
        return Smooth(x, [kept, dm, over](double state, double v) { return over(kept * state + dm * v); }, false);
    });
}

Series SeededEMA(const Series& x, int64_t n, double* finalState)
{
    const auto dn = static_cast<double>(n);
    const double kept = dn - 1.0;
    return WithDivisor(dn + 1.0, [&](auto over) {
        return Smooth(x, [kept, over](double state, double v) { return over(kept * state + 2.0 * v); }, false,
                      finalState);
    });
}

Series QuietSeedEMA(const Series& x, int64_t n)
{
    const auto dn = static_cast<double>(n);
    const double kept = dn - 1.0;
    return WithDivisor(dn + 1.0, [&](auto over) {
        return Smooth(x, [kept, over](double state, double v) { return over(kept * state + 2.0 * v); }, true);
    });
}

namespace {

// Smooth(Smooth(x, first), second) in one pass: the second state steps on
// each value the first gives, as the second pass would, while the first
// goes on to the next bar; the two running states are apart, so the
// processor steps them side by side.
template <class First, class Second>
void SmoothTwice(const Series& x, First first, Second second, Series& once, Series& twice)
{
    once = Invalids(x.size());
    twice = Invalids(x.size());
    bool seeded = false;
    bool seededTwice = false;
    double state = 0.0;
    double stateTwice = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double v = x[i];
        if (!V(v))
            continue;
        state = seeded ? first(state, v) : v;
        seeded = true;
        once[i] = state;
        if (!V(state))
            continue;
        stateTwice = seededTwice ? second(stateTwice, state) : state;
        seededTwice = true;
        twice[i] = stateTwice;
    }
}

// SeededSmooth(SeededSmooth(x, n1, 1), n2, 1), and the first smoothing.
void SeededSmoothTwice(const Series& x, int64_t n1, int64_t n2, Series& once, Series& twice)
{
    const auto d1 = static_cast<double>(n1);
    const auto d2 = static_cast<double>(n2);
    const double kept1 = d1 - 1.0;
    const double kept2 = d2 - 1.0;
    WithDivisor(d1, [&](auto over1) {
        return WithDivisor(d2, [&](auto over2) {
            SmoothTwice(
                x, [kept1, over1](double state, double v) { return over1(kept1 * state + 1.0 * v); },
                [kept2, over2](double state, double v) { return over2(kept2 * state + 1.0 * v); }, once, twice);
            return 0;
        });
    });
}

double Step3(double state, double v) { return (state + v) * 2.0 * 0.25; }
double Step5(double state, double v) { return (2.0 * v + 4.0 * state) * 0.16666666666666666; }
double Step13(double state, double v) { return (2.0 * v + 12.0 * state) * 0.07142857142857142; }
double Step14(double state, double v) { return (13.0 * state + 2.0 * v) * 0.06666666666666667; }
double Step21(double state, double v) { return (2.0 * v + 20.0 * state) * 0.045454545454545456; }
}  // namespace

Series SeededEMA3(const Series& x) { return Smooth(x, Step3, false); }
Series SeededEMA5(const Series& x) { return Smooth(x, Step5, false); }
Series SeededEMA13(const Series& x) { return Smooth(x, Step13, false); }
Series SeededEMA21(const Series& x) { return Smooth(x, Step21, false); }
Series QuietSeedEMA3(const Series& x) { return Smooth(x, Step3, true); }
Series QuietSeedEMA13(const Series& x) { return Smooth(x, Step13, true); }
Series QuietSeedEMA14(const Series& x) { return Smooth(x, Step14, true); }

Stochastic RunStochastic(const Series& h, const Series& l, const Series& c, int64_t n1, int64_t n2, int64_t n3,
                         int upTo)
{
    Stochastic s;
    const Series hh = TrailingMax(h, n1);
    const Series ll = TrailingMin(l, n1);
    s.rsv = Invalids(c.size());
    for (size_t i = 0; i < c.size(); ++i)
        s.rsv[i] = RawStochastic(c[i], hh[i], ll[i]);
    if (upTo >= 3)
        SeededSmoothTwice(s.rsv, n2, n3, s.k, s.d);
    else if (upTo >= 2)
        s.k = SeededSmooth(s.rsv, n2, 1);
    if (upTo >= 4) {
        s.j = Invalids(c.size());
        for (size_t i = 0; i < c.size(); ++i) {
            if (V(s.k[i]) && V(s.d[i]))
                s.j[i] = s.k[i] * 3.0 - (s.d[i] + s.d[i]);
        }
    }
    return s;
}

CloseAverage AverageOfClose(const Series& c, int64_t n)
{
    CloseAverage a;
    a.first = FirstValid(c);
    if (n > 1) {
        a.m = TrailingMean(c, n, a.first + n - 1, MeanRule::CurrentMember);
        a.step = n;
    } else {
        a.m = Invalids(c.size());
        for (size_t i = static_cast<size_t>(a.first); i < c.size(); ++i)
            a.m[i] = c[i];
        a.step = 1;
    }
    return a;
}

}  // namespace builtin::ext
