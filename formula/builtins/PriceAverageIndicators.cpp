// Extension indicators of the second range built on price averages and bar
// signals: weighted prices (VOLKAF, VOLKAG, VOLKAI), the amount in units of
// the average trade price (VOLKAJ), window extremes of a moving average
// (VOLKAL, VOLKAM), the close-average variants (VOLKAV), the slope and
// deviation of the close average (VOLKAW, VOLKAX), close signals (VOLKAH,
// VOLKAQ) and the centred-window extreme marker (VOLKAZ).

#include <algorithm>
#include <cmath>
#include <vector>

#include "formula/builtins/ExtensionKit.h"
#include "formula/builtins/ExtensionRoutines.h"

namespace builtin {

using namespace ext;

namespace {

size_t At(int64_t i) { return static_cast<size_t>(i); }

// ((3C + H) + L + O) / 6 at every bar; invalid when a price is.
Series WeightedPrice(const Series& o, const Series& h, const Series& l, const Series& c)
{
    Series p = Invalids(c.size());
    for (size_t i = 0; i < c.size(); ++i) {
        if (V(o[i]) && V(h[i]) && V(l[i]) && V(c[i]))
            p[i] = ((3.0 * c[i] + h[i]) + l[i] + o[i]) * 0.16666666666666666;
    }
    return p;
}

// The mean of x over bars i - 7 .. i weighted 1 (oldest) to 8, from bar 7;
// an invalid member takes neither its value nor its weight.
Series TrailingWeightedMean8(const Series& x)
{
    Series out = Invalids(x.size());
    for (size_t i = 7; i < x.size(); ++i) {
        double sum = 0.0;
        double weights = 0.0;
        for (size_t w = 1; w <= 8; ++w) {
            const double v = x[i - 8 + w];
            if (V(v)) {
                sum += static_cast<double>(w) * v;
                weights += static_cast<double>(w);
            }
        }
        if (weights > 0.0)
            out[i] = sum / weights;
    }
    return out;
}

bool FetchPrices(const Indicator& k, Series& o, Series& h, Series& l, Series& c)
{
    return k.Fetch(kFieldOpen, o) && k.Fetch(kFieldHigh, h) && k.Fetch(kFieldLow, l) && k.Fetch(kFieldClose, c);
}

// VOLKAL and VOLKAM: the extreme over N2 bars of the N1-bar mean of x.
CalcValue AverageExtreme(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status,
                         int32_t fieldType, bool highest)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period, Param::Period}))
        return X;
    const int64_t n1 = k.N(0);
    const int64_t n2 = k.N(1);
    if (n1 < 0 || n2 < 0)
        return X;
    Series x;
    if (!k.Fetch(fieldType, x))
        return X;
    // With a half period of 0 there is no mean and no window.
    if (n1 == 0 || n2 == 0)
        return k.Finish(Invalids(x.size()));
    const Series a = TrailingMean(x, n1, n1 - 1, MeanRule::CurrentMember);
    return k.Finish(highest ? TrailingMax(a, n2, n1 - 1) : TrailingMin(a, n2, n1 - 1));
}

}  // namespace

TM_BUILTIN(FnVolkAF)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({}))
        return X;
    Series o, h, l, c;
    if (!FetchPrices(k, o, h, l, c))
        return X;
    return k.Finish(TrailingWeightedMean8(WeightedPrice(o, h, l, c)));
}

TM_BUILTIN(FnVolkAG)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({}))
        return X;
    Series o, h, l, c;
    if (!FetchPrices(k, o, h, l, c))
        return X;
    const Series w = TrailingWeightedMean8(WeightedPrice(o, h, l, c));
    const Series m2 = TrailingMin(w, 2);
    const Series m4 = TrailingMin(w, 4);
    const Series m6 = TrailingMin(w, 6);
    Series out = Invalids(c.size());
    for (size_t i = 7; i < c.size(); ++i) {
        // Each minimum counts only where the line itself has a value.
        if (V(w[i]) && V(m2[i]) && V(m4[i]) && V(m6[i]))
            out[i] = ((m6[i] + m2[i]) + m4[i]) * 0.3333333333333333;
    }
    return k.Finish(out);
}

TM_BUILTIN(FnVolkAI)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({}))
        return X;
    Series o, h, l, c;
    if (!FetchPrices(k, o, h, l, c))
        return X;
    Series out = Invalids(c.size());
    for (size_t i = 0; i < c.size(); ++i) {
        if (V(o[i]) && V(h[i]) && V(l[i]) && V(c[i]))
            out[i] = ((3.0 * h[i] + 2.0 * c[i]) + l[i] + o[i]) * 0.14285714285714285;
    }
    return k.Finish(out);
}

TM_BUILTIN(FnVolkAJ)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({}))
        return X;
    Series amount, volume;
    if (!k.Fetch(kFieldAmount, amount) || !k.Fetch(kFieldVolume, volume))
        return X;
    Series out = Invalids(amount.size());
    for (size_t i = 0; i < amount.size(); ++i) {
        const double a = amount[i];
        const double v = volume[i];
        if (!V(a) || !V(v) || a == 0.0 || v == 0.0)
            continue;
        double s = 0.0;
        for (size_t j = i >= 6 ? i - 6 : 0; j <= i; ++j) {
            if (V(amount[j]))
                s += amount[j];
        }
        if (s != 0.0)
            out[i] = (s / ((a / v) * 0.01)) * 0.01;
    }
    return k.Finish(out);
}

TM_BUILTIN(FnVolkAL) { return AverageExtreme(formula, args, result, status, kFieldHigh, true); }
TM_BUILTIN(FnVolkAM) { return AverageExtreme(formula, args, result, status, kFieldLow, false); }

TM_BUILTIN(FnVolkAV)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Selector}))
        return X;
    const int64_t s = k.N(0);
    if (s < 1)
        return X;
    int32_t stored = 0;
    const CalcValue* closes = k.Field(kFieldClose, stored);
    if (!closes)
        return X;
    // A selector above 5 names no line: the output is sized and left
    // invalid, and so is the value.
    if (s > 5) {
        k.FillInvalid();
        return X;
    }
    const int64_t a = s <= 3 ? 17 : (s == 4 ? 18 : 89);
    const int64_t n = k.Bars();
    if (s == 5 && stored == n) {
        // The line is the average itself from bar a + 1 on: it reads the
        // closes where they are and goes straight into the output.
        CalcValue* out = k.Output();
        if (!out || !TrailingMeanInto(closes, n, a, a - 1, MeanRule::CurrentMember, out))
            return X;
        WriteValues(out, std::min(a + 1, n), X);
        return kSeriesMarker;
    }
    Series c;
    k.Fetch(kFieldClose, c);
    const Series ma = TrailingMean(c, a, a - 1, MeanRule::CurrentMember);
    if (s == 4) {
        Series out = Invalids(c.size());
        Series t6 = Invalids(c.size());
        for (int64_t i = 5; i < n; ++i) {
            if (!V(c[At(i)]))
                continue;
            double sum = 0.0;
            for (int64_t j = i - 5; j <= i; ++j) {
                if (V(c[At(j)]))
                    sum += c[At(j)];
            }
            t6[At(i)] = sum * 0.16666666666666666;
        }
        for (int64_t i = a - 1; i < n; ++i) {
            if (V(t6[At(i)]) && V(ma[At(i)]))
                out[At(i)] = t6[At(i)] * 3.0 - (ma[At(i)] + ma[At(i)]);
        }
        return k.Finish(out);
    }
    // Each line from the average now and two bars before, both valid; the
    // line chosen once, outside the loop over the bars.
    auto write = [&](auto line) {
        return k.Write([&](int64_t i) {
            if (i < a + 1)
                return X;
            const double now = ma[At(i)];
            const double before = ma[At(i - 2)];
            return V(now) && V(before) ? line(now, before) : X;
        });
    };
    switch (s) {
    case 1: return write([](double now, double before) { return now + std::fabs(now - before); });
    case 2: return write([](double now, double before) { return now + (now - before); });
    case 3:
        return write([](double now, double before) {
            const double t = now + (now - before);
            return now < t ? t : now;
        });
    default:
        // The average itself (the closes not all kept): an invalid one is
        // the invalid value already.
        return k.Write([&](int64_t i) { return i < a + 1 ? X : ma[At(i)]; });
    }
}

TM_BUILTIN(FnVolkAW)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period}))
        return X;
    if (k.N(0) < 0)
        return X;
    Series c;
    if (!k.Fetch(kFieldClose, c))
        return X;
    const CloseAverage a = AverageOfClose(c, k.N(0));
    return k.Finish(CloseAverageChanges(
        a, [](double now, double before) { return std::atan((now / before - 1.0) * 100.0) * 57.29564553093965; }));
}

TM_BUILTIN(FnVolkAX)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period}))
        return X;
    const int64_t n = k.N(0);
    if (n < 1)
        return X;
    Series c;
    if (!k.Fetch(kFieldClose, c))
        return X;
    const CloseAverage a = AverageOfClose(c, n);
    Series out = Invalids(c.size());
    for (int64_t i = a.first + n - 1; i < static_cast<int64_t>(c.size()); ++i) {
        const double m = a.m[At(i)];
        if (V(c[At(i)]) && V(m) && m != 0.0)
            out[At(i)] = (c[At(i)] - m) / m * 100.0;
    }
    return k.Finish(out);
}

TM_BUILTIN(FnVolkAH)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Raw}))
        return X;
    Series c;
    if (!k.Fetch(kFieldClose, c))
        return X;
    const double mode = k.Raw(0);
    Series out = Invalids(c.size());
    if (mode == 1.0 || mode == 2.0) {
        for (size_t i = 2; i < c.size(); ++i) {
            if (!V(c[i]))
                continue;
            const bool hit = mode == 1.0 ? (c[i] > c[i - 1] && c[i] > c[i - 2]) : (c[i] < c[i - 1] && c[i] < c[i - 2]);
            out[i] = hit ? 1.0 : 0.0;
        }
    }
    return k.Finish(out);
}

TM_BUILTIN(FnVolkAQ)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Selector}))
        return X;
    const int64_t s = k.N(0);
    Series o, c;
    if (!k.Fetch(kFieldOpen, o) || !k.Fetch(kFieldClose, c))
        return X;
    Series out = Invalids(c.size());
    for (size_t i = 1; i < c.size(); ++i) {
        if (s == 1)
            out[i] = c[i - 1] * 1.025 < c[i] ? 1.0 : 0.0;
        else if (s == 2)
            out[i] = (c[i] < o[i] && c[i - 1] > o[i - 1]) ? c[i - 1] : 0.0;
    }
    return k.Finish(out);
}

namespace {

// Marks the first of every run of candidates and clears the N bars after
// each mark; with N = 0 every valid bar keeps its value.
Series Thin(const Series& g, int64_t n)
{
    Series t = Invalids(g.size());
    const auto size = static_cast<int64_t>(g.size());
    if (n == 0) {
        for (size_t j = 0; j < g.size(); ++j) {
            if (V(g[j]))
                t[j] = g[j];
        }
        return t;
    }
    for (int64_t j = 0; j < size;) {
        if (!V(g[At(j)]) || g[At(j)] == 0.0) {
            t[At(j)] = 0.0;
            ++j;
            continue;
        }
        t[At(j)] = 1.0;
        const int64_t end = std::min(size, j + 1 + n);
        for (int64_t k = j + 1; k < end; ++k)
            t[At(k)] = 0.0;
        j = end;
    }
    return t;
}

}  // namespace

TM_BUILTIN(FnVolkAZ)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period, Param::Selector, Param::Selector}))
        return X;
    const int64_t n1 = k.N(0);
    const int64_t f = k.N(1);
    const int64_t d = k.N(2);
    if (n1 < 0 || f < 0 || d < 0)
        return X;
    const int32_t field = f == 1 ? kFieldOpen : f == 2 ? kFieldHigh : f == 3 ? kFieldLow : kFieldClose;
    Series x;
    if (!k.Fetch(field, x))
        return X;
    const auto size = static_cast<int64_t>(x.size());
    // A centred window of 2 * N1 + 1 bars never exceeds the series.
    const int64_t width = std::min<int64_t>(n1, size) * 2 + 1;
    const Series ext = d == 1 ? TrailingMax(x, width) : TrailingMin(x, width);
    Series g = Invalids(x.size());
    for (int64_t i = n1; i < size; ++i) {
        if (V(ext[At(i)]))
            g[At(i)] = x[At(i - n1)] == ext[At(i)] ? 1.0 : 0.0;
    }
    const Series t = Thin(g, n1);
    // A bar is spread to when a non-zero mark lies within N1 bars after it:
    // the nearest such mark at or after each bar decides.
    std::vector<int64_t, ScratchAllocator<int64_t>> nextMark(x.size() + 1, size + n1 + 1);
    for (int64_t j = size - 1; j >= 0; --j)
        nextMark[At(j)] = t[At(j)] != 0.0 ? j : nextMark[At(j + 1)];
    Series spread = Invalids(x.size());
    for (int64_t j = 0; j < size; ++j) {
        if (V(t[At(j)]))
            spread[At(j)] = nextMark[At(j)] <= j + n1 ? 1.0 : 0.0;
    }
    return k.Finish(Thin(spread, n1));
}

}  // namespace builtin
