// Extension indicators of the second range that oscillate or smooth: the
// relative strength of the close or low (VOLKAD, VOLKAO), the average cross
// (VOLKAE), the 14-bar average and its derivatives (VOLKAN), the 13/3
// cascade (VOLKAP), the difference of averages (VOLKAR), the stochastic
// lines by selector (VOLKAS), the range position (VOLKAU), the smoothed
// change ratio (VOLKAY), the spread ratio (VOLKAK) and the efficiency ratio
// (VOLKAT).

#include <cmath>

#include "formula/builtins/ExtensionKit.h"
#include "formula/builtins/ExtensionRoutines.h"

namespace builtin {

using namespace ext;

namespace {

// Computes oscillators and smoothed lines from price series. A builtin opens an Indicator on the
// call, lets Begin take the parameters, checks their ranges, fetches its prices, fills a series
// that starts out invalid and hands it to Finish. Begin has to come before a parameter is read,
// and a step that fails ends the call with X. Bars that cannot be computed keep their invalid
// value. VOLKAY alone also carries a running value through the scalar of the result.
size_t At(int64_t i) { return static_cast<size_t>(i); }

// VOLKAD and VOLKAO: smoothed rises over smoothed moves of one series.
CalcValue RelativeStrength(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status,
                           int32_t fieldType)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period}))
        return X;
    const int64_t n = k.N(0);
    if (n < 1)
        return X;
    Series x;
    if (!k.Fetch(fieldType, x))
        return X;
    Series up = Invalids(x.size());
    Series move = Invalids(x.size());
    // Bar 0 has no bar before it, so both series stay invalid there and the smoothing below is
    // told to start at 1.
    for (size_t i = 1; i < x.size(); ++i) {
        if (!V(x[i]))
            continue;
        const double d = x[i] - x[i - 1];
        // A fall counts as a rise of 0 but keeps its full size in move: from 10 to 8 gives up 0
        // and move 2.
        up[i] = d > 0.0 ? d : 0.0;
        move[i] = std::fabs(d);
    }
    const Series su = SeededSmooth(up, n, 1);
    const Series sa = SeededSmooth(move, n, 1);
    Series out = Invalids(x.size());
    for (size_t i = 1; i < x.size(); ++i) {
        // A series that has not moved has a smoothed move of 0; the bar stays invalid instead of
        // dividing by it.
        if (V(su[i]) && V(sa[i]) && sa[i] != 0.0)
            out[i] = su[i] / sa[i] * 100.0;
    }
    return k.Finish(out);
}

}  // namespace

TM_BUILTIN(FnVolkAD) { return RelativeStrength(formula, args, result, status, kFieldClose); }
TM_BUILTIN(FnVolkAO) { return RelativeStrength(formula, args, result, status, kFieldLow); }

TM_BUILTIN(FnVolkAE)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({}))
        return X;
    Series c;
    if (!k.Fetch(kFieldClose, c))
        return X;
    const Series a3 = SeededEMA3(c);
    const Series a21 = SeededEMA21(c);
    Series out = Invalids(c.size());
    // Gives 1 only on the bar where the 3-bar average reaches or passes the 21-bar one from
    // strictly below. With a slow average of 10, fast values 9, 10, 11 give 1 at the 10 and 0 at
    // the 11, because the bar before was no longer below.
    for (size_t i = 1; i < c.size(); ++i) {
        if (V(a3[i]) && V(a21[i]))
            out[i] = (a3[i] >= a21[i] && a3[i - 1] < a21[i - 1]) ? 1.0 : 0.0;
    }
    return k.Finish(out);
}

TM_BUILTIN(FnVolkAN)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Selector, Param::Selector}))
        return X;
    const int64_t s = k.N(0);
    const int64_t f = k.N(1);
    // Negative selectors are refused here; 0 or a first selector above 4 falls to the default case
    // and gives a full-length invalid series.
    if (s < 0 || f < 0)
        return X;
    Series c;
    if (!k.Fetch(kFieldClose, c))
        return X;
    const Series e = QuietSeedEMA14(c);
    Series out = Invalids(c.size());
    switch (s) {
    case 1:
        out = e;
        break;
    case 2: {
        // The second selector picks the unit of the change: an average going from 50 to 51 gives 2
        // when it is 1, otherwise 0.02.
        const double scale = f == 1 ? 100.0 : 1.0;
        for (size_t i = 1; i < c.size(); ++i) {
            if (V(e[i]) && V(e[i - 1]))
                out[i] = (e[i] - e[i - 1]) / e[i - 1] * scale;
        }
        break;
    }
    case 3:
        // The average delayed by one bar; an invalid value moves along unchanged, so it needs no
        // test.
        for (size_t i = 1; i < c.size(); ++i)
            out[i] = e[i - 1];
        break;
    case 4:
        for (size_t i = 1; i < c.size(); ++i) {
            // Percentage distance of the close from the average of the bar before. With a close of
            // 51 and an average of 50, the result is 2 when the second selector is 1, otherwise
            // 53, since the close is added.
            if (V(c[i]) && V(e[i - 1]))
                out[i] = (f == 1 ? 0.0 : c[i]) + (c[i] - e[i - 1]) / e[i - 1] * 100.0;
        }
        break;
    default:
        break;
    }
    return k.Finish(out);
}

TM_BUILTIN(FnVolkAP)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Selector}))
        return X;
    const int64_t s = k.N(0);
    Series c;
    if (!k.Fetch(kFieldClose, c))
        return X;
    Series stage = QuietSeedEMA13(c);
    // This test must stay ahead of the loop, since the selector sets how many passes run.
    if (s < 1 || s > 5)
        return k.Finish(Invalids(c.size()));
    // Selector 1 returns the 13-bar stage untouched and each higher one smooths the previous stage
    // once more over 3 bars, so 3 means two extra passes.
    for (int64_t level = 2; level <= s; ++level)
        stage = QuietSeedEMA3(stage);
    return k.Finish(stage);
}

TM_BUILTIN(FnVolkAR)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period, Param::Period, Param::Period, Param::Selector}))
        return X;
    const int64_t s = k.N(3);
    // All three periods must be at least 1 whichever line is asked for, even though selector 1
    // never uses the third.
    if (k.N(0) < 1 || k.N(1) < 1 || k.N(2) < 1 || s < 1)
        return X;
    Series c;
    if (!k.Fetch(kFieldClose, c))
        return X;
    const Series a = QuietSeedEMA(c, k.N(0));
    const Series b = QuietSeedEMA(c, k.N(1));
    Series dif = Invalids(c.size());
    for (size_t i = 0; i < c.size(); ++i) {
        if (V(a[i]) && V(b[i]))
            dif[i] = a[i] - b[i];
    }
    // The lines build on each other, so each selector returns as soon as its own is ready: the
    // difference, its average, then the gap between the two.
    if (s == 1)
        return k.Finish(dif);
    if (s > 3)
        return k.Finish(Invalids(c.size()));
    const Series dea = QuietSeedEMA(dif, k.N(2));
    if (s == 2)
        return k.Finish(dea);
    Series g = Invalids(c.size());
    for (size_t i = 0; i < c.size(); ++i) {
        if (V(dif[i]) && V(dea[i]))
            g[i] = dif[i] - dea[i];
    }
    return k.Finish(g);
}

TM_BUILTIN(FnVolkAS)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period, Param::Period, Param::Period, Param::Selector}))
        return X;
    const int64_t s = k.N(3);
    // The first period may be 0 here, while the two others must be at least 1.
    if (k.N(0) < 0 || k.N(1) < 1 || k.N(2) < 1 || s < 1)
        return X;
    Series h, l, c;
    if (!k.Fetch(kFieldHigh, h) || !k.Fetch(kFieldLow, l) || !k.Fetch(kFieldClose, c))
        return X;
    // With larger selectors gone before the run, the default case of the switch can only mean 4.
    if (s > 4)
        return k.Finish(Invalids(c.size()));
    const Stochastic st = RunStochastic(h, l, c, k.N(0), k.N(1), k.N(2), static_cast<int>(s));
    switch (s) {
    case 1: return k.Finish(st.rsv);
    case 2: return k.Finish(st.k);
    case 3: return k.Finish(st.d);
    default: return k.Finish(st.j);
    }
}

TM_BUILTIN(FnVolkAU)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period}))
        return X;
    Series h, l, c;
    if (!k.Fetch(kFieldHigh, h) || !k.Fetch(kFieldLow, l) || !k.Fetch(kFieldClose, c))
        return X;
    const Series hh = TrailingMax(h, k.N(0));
    const Series ll = TrailingMin(l, k.N(0));
    Series out = Invalids(c.size());
    for (size_t i = 0; i < c.size(); ++i) {
        // Measured down from the top of the range: 0 at the highest high, 100 at the lowest low.
        // With a range of 10 to 20, a close of 18 gives 20. A range of no height stays invalid.
        if (V(c[i]) && V(hh[i]) && V(ll[i]) && hh[i] - ll[i] != 0.0)
            out[i] = (hh[i] - c[i]) / (hh[i] - ll[i]) * 100.0;
    }
    return k.Finish(out);
}

TM_BUILTIN(FnVolkAY)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period, Param::Period, Param::Period}))
        return X;
    const int64_t n3 = k.N(2);
    if (k.N(0) < 0 || k.N(1) < 1 || n3 < 1)
        return X;
    Series c;
    if (!k.Fetch(kFieldClose, c))
        return X;
    const CloseAverage a = AverageOfClose(c, k.N(0));
    // Relative change of the close average, so 50 to 51 is 0.02; it becomes a percentage only
    // after the smoothing below.
    const Series r = CloseAverageChanges(a, [](double now, double before) { return (now - before) / before; });
    Series e = QuietSeedEMA(r, k.N(1));
    for (double& v : e) {
        // Invalid bars are skipped because scaling would change the marker that identifies them.
        if (V(v))
            v *= 100.0;
    }
    const auto dn = static_cast<double>(n3);
    // The running value is left in the record's scalar, as it always was.
    double state = k.Result()->scalar.value;
    // Each value enters with weight 1 / N3: with N3 of 3, a state of 6 and a value of 9 give (2 *
    // 6 + 9) / 3 = 7. The state starts from the scalar read above and is stored back before
    // Finish.
    const Series out = Smooth(e, [dn](double st, double v) { return ((dn - 1.0) * st + v) / dn; }, false, &state);
    k.Result()->scalar.value = state;
    return k.Finish(out);
}

TM_BUILTIN(FnVolkAK)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period}))
        return X;
    Series c;
    if (!k.Fetch(kFieldClose, c))
        return X;
    const int64_t n = k.N(0);
    const Series highest = TrailingMax(c, n);
    const Series lowest = TrailingMin(c, n);
    Series g = Invalids(c.size());
    for (size_t i = 0; i < c.size(); ++i) {
        // The spread of the closes in the window: a highest of 12 over a lowest of 10 gives 0.2.
        if (V(c[i]) && V(highest[i]) && V(lowest[i]) && lowest[i] != 0.0)
            g[i] = std::fabs(highest[i] / lowest[i] - 1.0);
    }
    // The output is the widest recent spread, so the same period is applied twice and a bar
    // depends on closes from further back than N.
    return k.Finish(TrailingMax(g, n));
}

TM_BUILTIN(FnVolkAT)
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
    Series move = Invalids(c.size());
    for (size_t i = 1; i < c.size(); ++i) {
        if (V(c[i]))
            move[i] = std::fabs(c[i] - c[i - 1]);
    }
    // Only the bars the output reads need the window sum.
    WindowSum window(move);
    Series out = Invalids(c.size());
    // Net change over N bars divided by the path walked. For N = 3, closes 10, 12, 11, 13 move 2,
    // 1, 2, so the ratio is 3 / 5 = 0.6. Bar N is the first with a close N bars back.
    for (int64_t i = n; i < static_cast<int64_t>(c.size()); ++i) {
        if (!V(move[At(i)]))
            continue;
        // The N moves in this window lead exactly from the close at i - N to the close at i.
        const double sum = window.Sum(i - n + 1, i);
        if (sum != 0.0)
            out[At(i)] = std::fabs(c[At(i)] - c[At(i - n)]) / sum;
    }
    return k.Finish(out);
}

}  // namespace builtin
