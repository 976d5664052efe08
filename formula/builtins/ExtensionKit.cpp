#include "formula/builtins/ExtensionKit.h"

#include <algorithm>
#include <deque>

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

bool Indicator::Fetch(int32_t fieldType, Series& out) const
{
    const CalcValue* series = m_source ? m_source->GetSeries(fieldType) : nullptr;
    if (!series)
        return false;
    // The cache's own count guards a source whose bar count and cache differ.
    const int32_t stored = std::max(std::min(m_bars, CalcValueArrayCount(series)), 0);
    // Every element is written once: the stored values, then invalid ones.
    out.resize(static_cast<size_t>(m_bars));
    for (int32_t i = 0; i < stored; ++i)
        out[static_cast<size_t>(i)] = series[i].value;
    std::fill(out.begin() + stored, out.end(), kInvalidValue);
    return true;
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
// is the one a fresh scan of the window finds.
template <class Takes, class Beats>
Series SlidingExtreme(const Series& x, int64_t n, int64_t floor, Takes takes, Beats beatsOrEquals)
{
    Series out = Invalids(x.size());
    if (n <= 0)
        return out;
    std::deque<int64_t> queue;
    const auto size = static_cast<int64_t>(x.size());
    for (int64_t i = 0; i < size; ++i) {
        const double v = x[static_cast<size_t>(i)];
        if (takes(v)) {
            while (!queue.empty() && beatsOrEquals(v, x[static_cast<size_t>(queue.back())]))
                queue.pop_back();
            queue.push_back(i);
        }
        const int64_t a = std::max(floor, i - n + 1);
        while (!queue.empty() && queue.front() < a)
            queue.pop_front();
        if (a <= i && !queue.empty())
            out[static_cast<size_t>(i)] = x[static_cast<size_t>(queue.front())];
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

Series TrailingMean(const Series& x, int64_t n, int64_t from, MeanRule rule)
{
    Series out = Invalids(x.size());
    if (n <= 0)
        return out;
    WindowSum window(x);
    const auto size = static_cast<int64_t>(x.size());
    for (int64_t i = std::max<int64_t>(from, 0); i < size; ++i) {
        int64_t valid = 0;
        const double sum = window.Sum(i - n + 1, i, &valid);
        const bool invalid = rule == MeanRule::AnyMember ? valid == 0 : !V(x[static_cast<size_t>(i)]);
        if (!invalid)
            out[static_cast<size_t>(i)] = sum / static_cast<double>(n);
    }
    return out;
}

double RawStochastic(double c, double hh, double ll)
{
    if (!V(c) || !V(hh) || !V(ll) || hh - ll == 0.0)
        return kInvalidValue;
    return (c - ll) / (hh - ll) * 100.0;
}

Series SeededSmooth(const Series& x, int64_t n, int64_t m)
{
    const auto dn = static_cast<double>(n);
    const auto dm = static_cast<double>(m);
    return Smooth(x, [dn, dm](double state, double v) { return ((dn - dm) * state + dm * v) / dn; }, false);
}

Series SeededEMA(const Series& x, int64_t n, double* finalState)
{
    const auto dn = static_cast<double>(n);
    return Smooth(x, [dn](double state, double v) { return ((dn - 1.0) * state + 2.0 * v) / (dn + 1.0); }, false,
                  finalState);
}

Series QuietSeedEMA(const Series& x, int64_t n)
{
    const auto dn = static_cast<double>(n);
    return Smooth(x, [dn](double state, double v) { return ((dn - 1.0) * state + 2.0 * v) / (dn + 1.0); }, true);
}

namespace {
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
    if (upTo >= 2)
        s.k = SeededSmooth(s.rsv, n2, 1);
    if (upTo >= 3)
        s.d = SeededSmooth(s.k, n3, 1);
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
