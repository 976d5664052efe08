// Extension indicators of the stochastic family (VOLKB, VOLKJ, VOLKK, VOLKL,
// VOLKP, VOLKM, VOLKN) and of the average family (VOLKA, VOLKS, VOLKX,
// VOLKZ, VOLKAA, VOLKAB).

#include <cmath>

#include "formula/builtins/ExtensionKit.h"
#include "formula/builtins/ExtensionRoutines.h"

namespace builtin {

using namespace ext;

namespace {

// VOLKB, VOLKJ, VOLKK, VOLKL, VOLKP: the pipeline over H, L and C with
// N1 >= 0 and every further half period >= 1; `pick` makes the output.
template <class Pick>
CalcValue StochasticFamily(Indicator& k, int params, int upTo, Pick pick)
{
    if (k.N(0) < 0)
        return X;
    for (int i = 1; i < params; ++i) {
        if (k.N(i) < 1)
            return X;
    }
    Series h, l, c;
    if (!k.Fetch(kFieldHigh, h) || !k.Fetch(kFieldLow, l) || !k.Fetch(kFieldClose, c))
        return X;
    const Stochastic s = RunStochastic(h, l, c, k.N(0), k.N(1), k.N(2), upTo);
    return k.Finish(pick(s));
}

}  // namespace

TM_BUILTIN(FnVolkB)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period, Param::Period, Param::Period}))
        return X;
    // The new value's weight is N3 where K takes 1.
    return StochasticFamily(k, 3, 1, [&](const Stochastic& s) { return SeededSmooth(s.rsv, k.N(1), k.N(2)); });
}

TM_BUILTIN(FnVolkJ)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period, Param::Period, Param::Period}))
        return X;
    return StochasticFamily(k, 3, 3, [](const Stochastic& s) { return s.d; });
}

TM_BUILTIN(FnVolkK)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period, Param::Period, Param::Period}))
        return X;
    return StochasticFamily(k, 3, 4, [](const Stochastic& s) { return s.j; });
}

TM_BUILTIN(FnVolkL)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period, Param::Period, Param::Period, Param::Period}))
        return X;
    const int64_t n4 = k.N(3);
    return StochasticFamily(k, 4, 4, [n4](const Stochastic& s) {
        return TrailingMean(s.j, n4, n4 - 1, MeanRule::CurrentMember);
    });
}

TM_BUILTIN(FnVolkP)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period, Param::Period, Param::Period, Param::Period}))
        return X;
    const int64_t n4 = k.N(3);
    return StochasticFamily(k, 4, 4, [n4](const Stochastic& s) { return SeededEMA(s.j, n4); });
}

TM_BUILTIN(FnVolkM)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period}))
        return X;
    Series c, l;
    if (!k.Fetch(kFieldClose, c) || !k.Fetch(kFieldLow, l))
        return X;
    // The highest is taken over the close, not the high.
    const Series hh = TrailingMax(c, k.N(0));
    const Series ll = TrailingMin(l, k.N(0));
    Series out = Invalids(c.size());
    for (size_t i = 0; i < c.size(); ++i)
        out[i] = RawStochastic(c[i], hh[i], ll[i]);
    return k.Finish(out);
}

TM_BUILTIN(FnVolkN)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({}))
        return X;
    Series h, l, c;
    if (!k.Fetch(kFieldHigh, h) || !k.Fetch(kFieldLow, l) || !k.Fetch(kFieldClose, c))
        return X;
    const Series hh = TrailingMax(h, 140);
    const Series ll = TrailingMin(l, 26);
    Series r = Invalids(c.size());
    for (size_t i = 0; i < c.size(); ++i) {
        if (V(c[i]) && V(hh[i]) && V(ll[i]) && hh[i] - ll[i] != 0.0)
            r[i] = (c[i] - ll[i]) / (hh[i] - ll[i]) * 0.00625;
    }
    Series s = Smooth(r, [](double state, double v) { return (4.0 * state + 2.0 * v) * 0.16666666666666666; },
                      false);
    for (double& v : s) {
        if (V(v))
            v *= 27600.0;
    }
    return k.Finish(s);
}

TM_BUILTIN(FnVolkA)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period, Param::Period}))
        return X;
    Series c;
    if (!k.Fetch(kFieldClose, c))
        return X;
    const int64_t n1 = k.N(0);
    const int32_t first = FirstValid(c);
    Series t;
    if (n1 > 1) {
        t = TrailingMean(c, n1, first + n1 - 1, MeanRule::AnyMember);
    } else {
        t = Invalids(c.size());
        for (size_t i = static_cast<size_t>(first); i < c.size(); ++i)
            t[i] = c[i];
    }
    // The running average is left in the record's scalar, as it always was.
    double state = k.Result()->scalar.value;
    const Series out = SeededEMA(t, k.N(1), &state);
    k.Result()->scalar.value = state;
    return k.Finish(out);
}

TM_BUILTIN(FnVolkS)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({}))
        return X;
    Series c;
    if (!k.Fetch(kFieldClose, c))
        return X;
    const Series e5 = SeededEMA5(c);
    const Series e13 = SeededEMA13(c);
    Series x = Invalids(c.size());
    for (size_t i = 0; i < c.size(); ++i) {
        if (V(e5[i]) && V(e13[i]))
            x[i] = e5[i] * 1.872 - e13[i];
    }
    return k.Finish(SeededEMA3(x));
}

TM_BUILTIN(FnVolkX)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period, Param::Period}))
        return X;
    if (k.N(0) < 1 || k.N(1) < 1)
        return X;
    Series c;
    if (!k.Fetch(kFieldClose, c))
        return X;
    const Series e = SeededEMA(c, k.N(0));
    const int64_t span = k.N(1) - 1;
    const auto m = static_cast<double>(k.N(1));
    const auto n = static_cast<int64_t>(c.size());
    Series out = Invalids(c.size());
    // The line through the window [i - span, i] (with span 0, through every
    // bar from 0 to i), the bar index as abscissa and m as the point count.
    // A short window whose members are all valid and tame is worked out
    // from its own members with the abscissa counted from its first bar:
    // the line is the same, its sums are a few products of small numbers
    // instead of the large bar indices' exact products. Other windows slide
    // their exact sums with i, so a bar costs the same at any length; a
    // window holding a member too large for them is added up afresh.
    constexpr int64_t kShortWindow = 32;
    const bool shortWindows = span > 0 && span < kShortWindow;
    // Σj and Σj² over j = 0 .. span, and the line's denominator m·Σj² - (Σj)².
    const auto sd = static_cast<double>(span);
    const double sj = sd * (sd + 1.0) / 2.0;
    const double sjj = sd * (sd + 1.0) * (2.0 * sd + 1.0) / 6.0;
    const double spread = m * sjj - sj * sj;
    // The line at the bar is the window's mean plus the slope times the
    // bar's distance from the mean abscissa; no division in the loop.
    const double perSpread = 1.0 / spread;
    const double perPoint = 1.0 / m;
    const double fromCentre = sd - sj / m;
    int64_t unclean = 0;  // members of [i - span, i] not valid or not tame
    const auto clean = [](double v) { return V(v) && window::IsTame(v); };
    window::RegressionSums sums;
    int64_t first = 0;  // members [first, next) are in the sums
    int64_t next = 0;
    const int64_t from = FirstValid(e) + span;
    if (shortWindows)
        for (int64_t k = std::max<int64_t>(from - span, 0); k < from && k < n; ++k)
            unclean += clean(e[static_cast<size_t>(k)]) ? 0 : 1;
    for (int64_t i = from; i < n; ++i) {
        const int64_t start = span == 0 ? 0 : i - span;
        if (shortWindows) {
            unclean += clean(e[static_cast<size_t>(i)]) ? 0 : 1;
            if (i > from)
                unclean -= clean(e[static_cast<size_t>(start - 1)]) ? 0 : 1;
            if (unclean == 0) {
                const double* y = e.data() + start;
                double sy = 0.0;
                double sjy = 0.0;
                double jd = 0.0;
                for (int64_t j = 0; j <= span; ++j, jd += 1.0) {
                    sy += y[j];
                    sjy += jd * y[j];
                }
                const double slope = (m * sjy - sj * sy) * perSpread;
                out[static_cast<size_t>(i)] = sy * perPoint + slope * fromCentre;
                continue;
            }
            // The exact sums of this window afresh.
            sums = window::RegressionSums{};
            first = start;
            next = start;
        }
        for (; next <= i; ++next)
            sums.Add(next, e[static_cast<size_t>(next)], false);
        for (; first < start; ++first)
            sums.Remove(first, e[static_cast<size_t>(first)], false);
        if (!V(e[static_cast<size_t>(i)]))
            continue;
        double slope = 0.0;
        double meanX = 0.0;
        double meanY = 0.0;
        if (sums.wild == 0) {
            window::Exact numerator = window::Product(sums.sky, m);
            numerator.Subtract(window::Product(sums.sk, sums.sy));
            window::Exact denominator = window::Product(sums.skk, m);
            denominator.Subtract(window::Product(sums.sk, sums.sk));
            slope = numerator.Value() / denominator.Value();
            meanX = sums.sk.Value() / m;
            meanY = sums.sy.Value() / m;
        } else {
            double sy = 0.0, sx = 0.0, sxy = 0.0, sxx = 0.0;
            for (int64_t j = start; j <= i; ++j) {
                const double v = e[static_cast<size_t>(j)];
                if (V(v)) {
                    const auto x = static_cast<double>(j);
                    sy += v;
                    sx += x;
                    sxy += x * v;
                    sxx += x * x;
                }
            }
            slope = (m * sxy - sx * sy) / (m * sxx - sx * sx);
            meanX = sx / m;
            meanY = sy / m;
        }
        out[static_cast<size_t>(i)] = static_cast<double>(i) * slope + (meanY - slope * meanX);
    }
    return k.Finish(out);
}

TM_BUILTIN(FnVolkZ)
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
    Series out = Invalids(c.size());
    for (int64_t i = a.first + a.step; i < static_cast<int64_t>(c.size()); ++i) {
        const double now = a.m[static_cast<size_t>(i)];
        if (V(now))
            out[static_cast<size_t>(i)] = std::atan(now - a.m[static_cast<size_t>(i - 1)]) * 31.416;
    }
    return k.Finish(out);
}

TM_BUILTIN(FnVolkAA)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({}))
        return X;
    Series h, l, c;
    if (!k.Fetch(kFieldHigh, h) || !k.Fetch(kFieldLow, l) || !k.Fetch(kFieldClose, c))
        return X;
    Series tp = Invalids(c.size());
    for (size_t i = 0; i < c.size(); ++i) {
        if (V(h[i]) && V(l[i]) && V(c[i]))
            tp[i] = (h[i] + l[i] + c[i]) * 0.3333333333333333;
    }
    const Series e = SeededEMA13(tp);
    Series out = Invalids(c.size());
    for (size_t i = 2; i < c.size(); ++i) {
        if (V(e[i]))
            out[i] = std::atan(e[i] - e[i - 1]) * 31.416;
    }
    return k.Finish(out);
}

TM_BUILTIN(FnVolkAB)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period}))
        return X;
    if (k.N(0) < 1)
        return X;
    Series h, l, c;
    if (!k.Fetch(kFieldHigh, h) || !k.Fetch(kFieldLow, l) || !k.Fetch(kFieldClose, c))
        return X;
    Series w = Invalids(c.size());
    for (size_t i = 0; i < c.size(); ++i) {
        if (V(h[i]) && V(l[i]) && V(c[i]))
            w[i] = (l[i] + h[i] + 2.0 * c[i]) * 0.25;
    }
    return k.Finish(SeededEMA(w, k.N(0)));
}

}  // namespace builtin
