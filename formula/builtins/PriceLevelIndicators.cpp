// Extension indicators of price levels and signals: lagged close
// differences (VOLKC, VOLKD), the five-bar change family (VOLKE .. VOLKI),
// the rising-close share (VOLKO), extremes of the average price (VOLKQ,
// VOLKR), pivots (VOLKT .. VOLKW), the spread per elapsed bar (VOLKY) and
// the four-condition signal (VOLKAC).

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "formula/builtins/ExtensionKit.h"
#include "formula/builtins/ExtensionRoutines.h"

namespace builtin {

using namespace ext;

namespace {

size_t At(int64_t i) { return static_cast<size_t>(i); }

// The five-bar change family: f(r, q) at bars 5 .. n - 1 with
// r = (C[i] - C[i-5]) / C[i] and q = (C[i-5] - C[i]) / C[i], bars past the
// source's closes taken as invalid. One pass from the closes as the source
// keeps them straight into the result.
template <class F>
CalcValue FiveBarChange(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, F f)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({}))
        return X;
    int32_t stored = 0;
    const CalcValue* c = k.Field(kFieldClose, stored);
    if (!c)
        return X;
    CalcValue* out = k.Output();
    if (!out)
        return X;
    const int32_t bars = k.Bars();
    // Values are stored plainly, so the divisions run side by side; any
    // attachment the record's elements still held is released after.
    uintptr_t attached = 0;
    auto write = [f, out, &attached](int32_t i, double now, double before) {
        attached |= reinterpret_cast<uintptr_t>(out[i].extra);
        out[i].value = f((now - before) / now, (before - now) / now);
    };
    for (int32_t i = 0; i < std::min(bars, 5); ++i)
        WriteValue(out[i], X);
    for (int32_t i = 5; i < stored; ++i)
        write(i, c[i].value, c[i - 5].value);
    for (int32_t i = std::max(stored, 5); i < bars; ++i)
        write(i, X, i - 5 < stored ? c[i - 5].value : X);
    if (attached != 0)
        ReleaseAttachments(out, bars);
    return kSeriesMarker;
}

// VOLKQ and VOLKR: the extreme over `span` bars (never before bar `first`)
// of the mean of the average price over the `first` + 1 bars up to each bar.
CalcValue AveragePriceExtreme(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status,
                              int64_t first, double factor, int64_t span, bool highest)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({}))
        return X;
    Series o, h, l, c;
    if (!k.Fetch(kFieldOpen, o) || !k.Fetch(kFieldHigh, h) || !k.Fetch(kFieldLow, l) || !k.Fetch(kFieldClose, c))
        return X;
    const auto n = static_cast<int64_t>(c.size());
    Series a = Invalids(c.size());
    for (size_t i = 0; i < c.size(); ++i) {
        // The close is not tested.
        if (V(o[i]) && V(h[i]) && V(l[i]))
            a[i] = (o[i] + h[i] + l[i] + c[i]) * 0.25;
    }
    Series b = Invalids(c.size());
    for (int64_t i = first; i < n; ++i) {
        if (!V(a[At(i)]))
            continue;
        double sum = 0.0;
        for (int64_t j = i - first; j <= i; ++j) {
            if (V(a[At(j)]))
                sum += a[At(j)];
        }
        b[At(i)] = sum * factor;
    }
    return k.Finish(highest ? TrailingMax(b, span, first) : TrailingMin(b, span, first));
}

// The pivot family: P = (H + L + C) / 3 and out(P, i) from bar `first` on.
template <class F>
CalcValue Pivot(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, size_t first, F f)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({}))
        return X;
    Series h, l, c;
    if (!k.Fetch(kFieldHigh, h) || !k.Fetch(kFieldLow, l) || !k.Fetch(kFieldClose, c))
        return X;
    Series out = Invalids(c.size());
    for (size_t i = first; i < c.size(); ++i) {
        if (!V(h[i]) || !V(l[i]) || !V(c[i]))
            continue;
        const double p = (h[i] + l[i] + c[i]) * 0.3333333333333333;
        out[i] = f(p, h, l, i);
    }
    return k.Finish(out);
}

}  // namespace

TM_BUILTIN(FnVolkC)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period, Param::Period}))
        return X;
    Series c;
    if (!k.Fetch(kFieldClose, c))
        return X;
    const int64_t n1 = k.N(0);
    const int64_t n2 = k.N(1);
    const auto n = static_cast<int64_t>(c.size());
    // A negative half period would lag into the future; only bars whose two
    // lagged closes both lie inside the series are computed.
    const int64_t from = std::max<int64_t>({n1, n2, 0});
    const int64_t to = n - 1 + std::min<int64_t>({n1, n2, 0});
    Series out = Invalids(c.size());
    for (int64_t i = from; i <= to; ++i)
        out[At(i)] = c[At(i - n1)] - c[At(i - n2)];
    return k.Finish(out);
}

TM_BUILTIN(FnVolkD)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period, Param::Period}))
        return X;
    const int64_t n1 = k.N(0);
    const int64_t n2 = k.N(1);
    if (n1 < 0 || n2 < 0)
        return X;
    Series o, c;
    if (!k.Fetch(kFieldOpen, o) || !k.Fetch(kFieldClose, c))
        return X;
    Series out = Invalids(c.size());
    for (int64_t i = std::max(n1, n2); i < static_cast<int64_t>(c.size()); ++i) {
        const double a = o[At(i - n1)];
        const double b = c[At(i - n1)];
        const double d = c[At(i - n2)];
        out[At(i)] = std::max({a, b, d}) - std::min({a, b, d});
    }
    return k.Finish(out);
}

TM_BUILTIN(FnVolkE)
{
    return FiveBarChange(formula, args, result, status, [](double r, double) { return r * 10.0; });
}

TM_BUILTIN(FnVolkF)
{
    return FiveBarChange(formula, args, result, status, [](double r, double) { return std::sin(r * 10.0); });
}

TM_BUILTIN(FnVolkG)
{
    return FiveBarChange(formula, args, result, status,
                         [](double r, double) { return r * 10.0 > 0.0 ? std::atan(r * 10.0) : X; });
}

TM_BUILTIN(FnVolkH)
{
    return FiveBarChange(formula, args, result, status, [](double, double q) { return -std::sin(q); });
}

TM_BUILTIN(FnVolkI)
{
    return FiveBarChange(formula, args, result, status, [](double, double q) { return -std::atan(q); });
}

TM_BUILTIN(FnVolkO)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({}))
        return X;
    Series c;
    if (!k.Fetch(kFieldClose, c))
        return X;
    Series up = Invalids(c.size());
    for (size_t i = 3; i < c.size(); ++i)
        up[i] = c[i] > c[i - 3] ? 1.0 : 0.0;
    Series out = Invalids(c.size());
    for (size_t i = 14; i < c.size(); ++i) {
        int count = 0;
        for (size_t j = i - 11; j <= i; ++j)
            count += up[j] == 1.0 ? 1 : 0;
        out[i] = count * 0.08333333333333333 * 100.0;
    }
    return k.Finish(out);
}

TM_BUILTIN(FnVolkQ)
{
    return AveragePriceExtreme(formula, args, result, status, 4, 0.2, 58, true);
}

TM_BUILTIN(FnVolkR)
{
    return AveragePriceExtreme(formula, args, result, status, 5, 0.16666666666666666, 88, false);
}

TM_BUILTIN(FnVolkT)
{
    return Pivot(formula, args, result, status, 0,
                 [](double p, const Series&, const Series& l, size_t i) { return p * 2.0 - l[i]; });
}

TM_BUILTIN(FnVolkU)
{
    return Pivot(formula, args, result, status, 1, [](double p, const Series& h, const Series& l, size_t i) {
        return p + (h[i - 1] - l[i - 1]);
    });
}

TM_BUILTIN(FnVolkV)
{
    return Pivot(formula, args, result, status, 0,
                 [](double p, const Series& h, const Series&, size_t i) { return p * 2.0 - h[i]; });
}

TM_BUILTIN(FnVolkW)
{
    return Pivot(formula, args, result, status, 1, [](double p, const Series& h, const Series& l, size_t i) {
        return p - (h[i - 1] - l[i - 1]);
    });
}

TM_BUILTIN(FnVolkY)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({Param::Period, Param::Period}))
        return X;
    if (k.N(0) < 0 || k.N(1) < 0)
        return X;
    Series h, c;
    if (!k.Fetch(kFieldHigh, h) || !k.Fetch(kFieldClose, c))
        return X;
    const auto n = static_cast<int64_t>(c.size());
    // Here a half period of 0 means every bar from the first.
    auto window = [n](int64_t half) { return half == 0 ? n : half; };
    const Series lowest = TrailingMin(c, window(k.N(0)));
    const Series q = TrailingMin(c, window(k.N(1)));
    Series count = Invalids(c.size());
    int64_t counter = 0;
    bool started = false;
    for (size_t i = 0; i < c.size(); ++i) {
        if (!V(q[i]))
            continue;
        if (started || TruncSat(q[i]) != 0) {
            count[i] = static_cast<double>(counter++);
            started = true;
        }
    }
    Series out = Invalids(c.size());
    for (size_t i = static_cast<size_t>(FirstValid(count)); i < c.size(); ++i) {
        if (!V(count[i]) || TruncSat(count[i]) == 0)
            continue;
        out[i] = (h[i] - lowest[i]) / count[i];
    }
    return k.Finish(out);
}

TM_BUILTIN(FnVolkAC)
{
    Indicator k(formula, args, result, status);
    if (!k.Begin({}))
        return X;
    Series amount, volume, l, c;
    if (!k.Fetch(kFieldAmount, amount) || !k.Fetch(kFieldVolume, volume) || !k.Fetch(kFieldLow, l) ||
        !k.Fetch(kFieldClose, c))
        return X;
    const size_t n = c.size();
    auto flag = [](bool b) { return b ? 1.0 : 0.0; };
    Series a = Invalids(n);
    for (size_t i = 0; i < n; ++i) {
        if (V(amount[i]) && V(volume[i]) && V(l[i]))
            a[i] = flag(amount[i] / volume[i] * 10.0 * 0.9 > l[i]);
    }
    Series b = Invalids(n);
    for (size_t i = 1; i < n; ++i) {
        if (V(c[i]))
            b[i] = flag(c[i - 1] * 1.012 < c[i]);
    }
    Series mc = Invalids(n);
    Series mv = Invalids(n);
    for (size_t i = 4; i < n; ++i) {
        double sumC = 0.0, sumV = 0.0;
        for (size_t j = i - 4; j <= i; ++j) {
            if (V(c[j]))
                sumC += c[j];
            if (V(volume[j]))
                sumV += volume[j];
        }
        if (V(c[i]))
            mc[i] = flag(sumC * 0.2 * 0.921 > l[i]);
        if (V(volume[i]))
            mv[i] = flag(sumV * 0.2 * 1.5 > volume[i]);
    }
    Series out = Invalids(n);
    for (size_t i = 4; i < n; ++i) {
        if (!V(a[i]) || !V(b[i]) || !V(mc[i]) || !V(mv[i]))
            continue;
        out[i] = flag(a[i] == 1.0 && b[i] == 1.0 && mc[i] == 1.0 && mv[i] == 1.0);
    }
    return k.Finish(out);
}

}  // namespace builtin
