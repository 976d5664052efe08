// Window, logic and number utilities: TMA, WMA, CONST, ALL/EVERY, ANY/EXIST,
// FILTER, LONGCROSS, BETWEEN, RANGE, ISLASTBAR, INTPART, ROUND, POW, REFX
// and SYSPARAM.

#include <algorithm>
#include <cmath>
#include <vector>

#include "formula/builtins/BuiltinRoutines.h"
#include "formula/builtins/RoutineKit.h"
#include "formula/builtins/QuickLines.h"
#include "formula/builtins/WindowKit.h"

namespace builtin {

namespace {

// The frame of this family: the argument guard, the argument nodes, the
// formula and a data source with bars.
CQKDataSource* BeginUtility(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status,
                            int32_t minimum, int32_t nodes)
{
    if (!GuardArguments(args, minimum, status))
        return nullptr;
    for (int32_t i = 0; i < nodes; ++i) {
        if (!args->GetAt(i))
            return nullptr;
    }
    CQKDataSource* source = ResolveDataSource(result, formula);
    if (!formula || !result || !source || source->GetBarCount() <= 0)
        return nullptr;
    return source;
}

// A number evaluated into the call's own record; a series left there by it
// is dropped, so that it is never taken for the call's result.
double OwnRecordNumber(CExpression* formula, ExprNode* node, ExprResult* result)
{
    const double v = formula->Evaluate(node, result);
    if (result->series)
        result->FreeSeries();
    return v;
}

CalcValue WindowTest(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, bool every)
{
    if (!BeginUtility(formula, args, result, status, 1, 2))
        return X;
    Operand x(result);
    Operand n(result);
    int32_t count = 0;
    // A number as X holds (or not) at every bar.
    if (!EvaluateWindowPair(formula, args->GetAt(0), args->GetAt(1), result, x, n, count))
        return X;
    const TrueCounts trues(x);
    auto test = [&](int64_t s, int64_t i) {
        const int64_t hits = trues.In(s, i);
        return every ? (hits == i - s + 1 ? 1.0 : 0.0) : (hits > 0 ? 1.0 : 0.0);
    };
    CalcValue* out = result->series;
    if (n.IsSeries()) {
        for (int64_t i = n.FirstValid(); i < count; ++i) {
            const double length = n.At(i);
            const int64_t w = Valid(length) ? TruncSat(length) : 0;
            int64_t s = 0;
            if (w > 0) {
                // w + 1 bars; a window reaching before bar 0 holds for ALL, not for ANY.
                s = i - w;
                if (s < 0) {
                    out[i].value = every ? 1.0 : 0.0;
                    continue;
                }
            }
            out[i].value = test(s, i);
        }
        return kSeriesMarker;
    }
    const double back = n.Value() > 1.0 ? n.Value() - 1.0 : 0.0;
    for (int64_t i = TruncSat(static_cast<double>(x.FirstValid()) + back); i < count; ++i)
        out[i].value = test(back > 0.0 ? TruncSat(static_cast<double>(i) - back) : 0, i);
    return kSeriesMarker;
}

CalcValue InRange(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, bool eitherWay)
{
    if (!BeginUtility(formula, args, result, status, 3, 3))
        return X;
    Operand a(result);
    Operand b(result);
    Operand c(result);
    a.Evaluate(formula, args->GetAt(0));
    b.Evaluate(formula, args->GetAt(1));
    c.Evaluate(formula, args->GetAt(2));
    if (!a.IsSeries() && !b.IsSeries() && !c.IsSeries())
        return X;
    // Computed only over three series; with a number among them every
    // element stays invalid.
    if (!a.IsSeries() || !MakeSeries(result, a.Count()))
        return X;
    if (!b.IsSeries() || !c.IsSeries())
        return kSeriesMarker;
    CalcValue* out = result->series;
    for (int64_t i = a.FirstValid(); i < a.Count(); ++i) {
        const double va = a.At(i);
        const double vb = b.At(i);
        const double vc = c.At(i);
        if (!Valid(va) || !Valid(vb) || !Valid(vc))
            continue;
        const bool inside = (va > vb && va < vc) || (eitherWay && va < vb && va > vc);
        out[i].value = inside ? 1.0 : 0.0;
    }
    return kSeriesMarker;
}

template <class Rule>
CalcValue RoundRoutine(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, Rule rule)
{
    if (!BeginUtility(formula, args, result, status, 1, 1))
        return X;
    Operand x(result);
    x.Evaluate(formula, args->GetAt(0));
    if (!x.IsSeries() || !MakeSeries(result, x.Count()))
        return X;
    CalcValue* out = result->series;
    for (int32_t i = 0; i < x.Count(); ++i) {
        const double v = x.At(i);
        if (!Valid(v))
            continue;
        // The whole part in full (not cut to 32 bits, so volumes stay whole).
        const double whole = std::trunc(std::fabs(v));
        out[i].value = (v < 0.0 ? -1.0 : 1.0) * rule(whole, std::fabs(v) - whole);
    }
    return kSeriesMarker;
}

}  // namespace

TM_BUILTIN(FnTma)
{
    if (!BeginUtility(formula, args, result, status, 1, 3))
        return X;
    const double a = OwnRecordNumber(formula, args->GetAt(1), result);
    const double b = OwnRecordNumber(formula, args->GetAt(2), result);
    Operand x(result);
    x.Evaluate(formula, args->GetAt(0));
    if (!x.IsSeries() || !Valid(x.Value()) || !MakeSeries(result, x.Count()))
        return X;
    CalcValue* out = result->series;
    double y = 0.0;
    bool started = false;
    for (int32_t i = 0; i < x.Count(); ++i) {
        const double v = x.At(i);
        if (!Valid(v))
            continue;
        y = started ? y * a + v * b : v * b;
        started = true;
        out[i].value = y;
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnWma)
{
    if (!BeginUtility(formula, args, result, status, 1, 2))
        return X;
    Operand x(result);
    Operand n(result);
    x.Evaluate(formula, args->GetAt(0));
    n.Evaluate(formula, args->GetAt(1));
    const int64_t length = TruncSat(n.LastValue());
    if (length <= 0 || x.Count() < length || !MakeSeriesToWrite(result, x.Count()))
        return X;
    CalcValue* out = result->series;
    const CalcValue* in = x.Series();
    const int64_t count = x.Count();
    const int64_t first = x.FirstValid() + length - 1;
    // Sized to write: the bars before the first window invalid, and every
    // bar from it on written below as a plain value.
    const int64_t lead = std::min(first, count);
    WriteValues(out, lead, X);
    if (length == 1) {
        ReleaseAttachments(out + lead, count - lead);
        for (int64_t i = first; i < count; ++i)
            out[i].value = in[i].value;
        return kSeriesMarker;
    }
    // Weights 1 .. length from the oldest bar to the newest; invalid
    // members and their weights are left out.
    auto direct = [&](int64_t i) {
        double sum = 0.0;
        double weights = 0.0;
        for (int64_t k = i - length + 1, weight = 1; k <= i; ++k, ++weight) {
            if (in[k].value != kInvalidValue) {
                sum += in[k].value * static_cast<double>(weight);
                weights += static_cast<double>(weight);
            }
        }
        out[i].value = weights >= 1.0 ? sum / weights : kInvalidValue;
    };
    // Moving on by one bar, every member's weight drops by one and the new
    // member comes in at full weight: weighted += L·x[i] - (sum of the
    // previous window), and likewise for the weights. Bars before 0 count
    // as absent members, and a window with a wild member is weighed afresh.
    const auto weight = static_cast<double>(length);
    window::Exact weighted;
    window::Exact plain;
    int64_t weights = 0;
    int64_t members = 0;
    int64_t wild = 0;
    auto member = [&](int64_t k, double& v) {
        v = k >= 0 ? in[k].value : kInvalidValue;
        if (v == kInvalidValue)
            return 0;
        if (!window::IsTame(v))
            return -1;
        return 1;
    };
    auto step = [&](int64_t i) {
        double vin = 0.0;
        double vout = 0.0;
        const int kin = member(i, vin);
        const int kout = member(i - length, vout);
        const double yin = kin == 1 ? vin : 0.0;
        const double yout = kout == 1 ? vout : 0.0;
        weighted.AddProduct(weight, yin);
        weighted.Subtract(plain);
        weights += (kin == 1 ? length : 0) - members;
        plain.Slide(yin, yout);
        members += (kin == 1 ? 1 : 0) - (kout == 1 ? 1 : 0);
        wild += (kin < 0 ? 1 : 0) - (kout < 0 ? 1 : 0);
        if (i < first)
            return;
        if (wild > 0)
            direct(i);
        else
            out[i].value = weights >= 1 ? weighted.Value() / static_cast<double>(weights) : kInvalidValue;
    };
    // The exact sums of the window before bar e afresh, so that a stretch
    // goes on from there.
    auto seed = [&](int64_t e) {
        weighted = plain = window::Exact{};
        weights = members = wild = 0;
        for (int64_t k = std::max<int64_t>(e - length, 0); k < e; ++k) {
            double v = 0.0;
            const int kind = member(k, v);
            const int64_t w = k - (e - length) + 1;
            if (kind == 1) {
                weighted.AddProduct(static_cast<double>(w), v);
                plain.Add(v);
                weights += w;
                ++members;
            } else if (kind < 0) {
                ++wild;
            }
        }
    };
    if (length > window::QuickLines::kLongest || first >= count) {
        ReleaseAttachments(out + lead, count - lead);
        for (int64_t i = 0; i < count; ++i)
            step(i);
        return kSeriesMarker;
    }
    // The quick sums where they hold, the exact ones for a stretch of at
    // least a window's length where they do not. The attachments of the
    // elements written go back after the pass that wrote them.
    window::QuickLines quick(in, length, window::Line::Weighted);
    for (int64_t b0 = first; b0 < count;) {
        const int64_t b1 = std::min(b0 + window::QuickLines::kBlock, count);
        if (quick.Block(b0, b1, out)) {
            b0 = b1;
            continue;
        }
        const int64_t e1 = std::min(b0 + std::max(length, window::QuickLines::kBlock), count);
        seed(b0);
        for (int64_t i = b0; i < e1; ++i)
            step(i);
        ReleaseAttachments(out + b0, e1 - b0);
        b0 = e1;
    }
    if (quick.MetAttachments())
        ReleaseAttachments(out + lead, count - lead);
    return kSeriesMarker;
}

TM_BUILTIN(FnConst)
{
    CQKDataSource* source = BeginUtility(formula, args, result, status, 1, 1);
    if (!source)
        return X;
    Operand x(result);
    x.Evaluate(formula, args->GetAt(0));
    if (!MakeSeries(result, source->GetBarCount()))
        return X;
    const double last = x.LastValue();
    for (int32_t i = 0; i < result->count; ++i)
        result->series[i].value = last;
    return kSeriesMarker;
}

TM_BUILTIN(FnAll) { return WindowTest(formula, args, result, status, true); }
TM_BUILTIN(FnAny) { return WindowTest(formula, args, result, status, false); }

TM_BUILTIN(FnFilter)
{
    if (!BeginUtility(formula, args, result, status, 1, 2))
        return X;
    Operand x(result);
    Operand n(result);
    int32_t count = 0;
    if (!EvaluateWindowPair(formula, args->GetAt(0), args->GetAt(1), result, x, n, count))
        return X;
    CalcValue* out = result->series;
    if (n.IsSeries()) {
        // A signal is followed by N - 1 zeros.
        for (int64_t i = n.FirstValid(); i < count;) {
            const double length = n.At(i);
            int64_t w = Valid(length) ? TruncSat(length) : 1;
            w = std::max<int64_t>(w, 1);
            if (w == 1) {
                out[i].value = x.At(i);
                ++i;
                continue;
            }
            if (!IsTrue(x.At(i))) {
                out[i].value = 0.0;
                ++i;
                continue;
            }
            out[i].value = 1.0;
            const int64_t end = std::min<int64_t>(i + w, count);
            for (int64_t j = i + 1; j < end; ++j)
                out[j].value = 0.0;
            i = end;
        }
        return kSeriesMarker;
    }
    // A signal is followed by N zeros.
    const double u = n.Value() > 1.0 ? n.Value() : 1.0;
    for (int64_t i = 0; i < count;) {
        const double v = x.At(i);
        if (u == 1.0) {
            if (Valid(v))
                out[i].value = v;
            ++i;
            continue;
        }
        if (!IsTrue(v)) {
            out[i].value = 0.0;
            ++i;
            continue;
        }
        out[i].value = 1.0;
        int64_t j = i + 1;
        for (double zeros = 0.0; zeros < u && j < count; zeros += 1.0, ++j)
            out[j].value = 0.0;
        i = j;
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnLongCross)
{
    if (!BeginUtility(formula, args, result, status, 2, 3))
        return X;
    Operand a(result);
    Operand b(result);
    Operand n(result);
    const double av = a.Evaluate(formula, args->GetAt(0));
    const double bv = b.Evaluate(formula, args->GetAt(1));
    n.Evaluate(formula, args->GetAt(2));
    if (!a.IsSeries() && !b.IsSeries())
        return X;
    int64_t length = std::max<int64_t>(TruncSat(n.LastValue()), 1);
    if (!MakeSeries(result, std::max(a.Count(), b.Count())))
        return X;
    CalcValue* out = result->series;
    const int64_t count = result->count;
    // No bar has more bars before it than the series holds.
    length = std::min<int64_t>(length, count + 1);
    // A below B on every one of the length bars before i, above it at i: the
    // run of bars below that ends at i - 1 is counted as i goes, so each bar
    // is looked at once whatever the length.
    auto scan = [&](int64_t from, auto valid, auto below, auto above) {
        int64_t run = 0;  // bars below in a row, ending at the bar before i
        for (int64_t i = std::max<int64_t>(from - length, 0); i < count; ++i) {
            if (i >= from && valid(i))
                out[i].value = run >= length && above(i) ? 1.0 : 0.0;
            run = below(i) ? run + 1 : 0;
        }
    };
    if (a.IsSeries() && b.IsSeries()) {
        scan(
            std::max(a.FirstValid(), b.FirstValid()) + length,
            [&](int64_t i) { return Valid(a.At(i - 1)) && Valid(b.At(i - 1)) && Valid(a.At(i)) && Valid(b.At(i)); },
            [&](int64_t k) { return Valid(a.At(k)) && Valid(b.At(k)) && a.At(k) < b.At(k); },
            [&](int64_t k) { return a.At(k) > b.At(k); });
    } else if (a.IsSeries()) {
        scan(
            a.FirstValid() + length, [&](int64_t i) { return Valid(a.At(i - 1)) && Valid(a.At(i)); },
            [&](int64_t k) { return a.At(k) < bv; }, [&](int64_t k) { return a.At(k) > bv; });
    } else {
        scan(
            b.FirstValid() + length, [&](int64_t i) { return Valid(b.At(i - 1)) && Valid(b.At(i)); },
            [&](int64_t k) { return av < b.At(k); }, [&](int64_t k) { return av > b.At(k); });
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnBetween) { return InRange(formula, args, result, status, true); }
TM_BUILTIN(FnRange) { return InRange(formula, args, result, status, false); }

TM_BUILTIN(FnIsLastBar)
{
    CQKDataSource* source = ResolveDataSource(result, formula);
    if (!source || source->GetBarCount() <= 0 || !MakeSeries(result, source->GetBarCount()))
        return X;
    for (int32_t i = 0; i < result->count; ++i)
        result->series[i].value = i == result->count - 1 ? 1.0 : 0.0;
    return kSeriesMarker;
}

TM_BUILTIN(FnIntPart)
{
    return RoundRoutine(formula, args, result, status, [](double whole, double) { return whole; });
}

// Half away from zero: the sign is applied to the rounded magnitude.
TM_BUILTIN(FnRound)
{
    return RoundRoutine(formula, args, result, status,
                        [](double whole, double fraction) { return fraction * 10.0 >= 5.0 ? whole + 1.0 : whole; });
}

TM_BUILTIN(FnPow)
{
    if (!BeginUtility(formula, args, result, status, 1, 2))
        return X;
    const int64_t e = TruncSat(OwnRecordNumber(formula, args->GetAt(1), result));
    Operand x(result);
    const double base = x.Evaluate(formula, args->GetAt(0));
    if (!x.IsSeries()) {
        if (!Valid(base))
            return X;
        // Repeated squaring; a negative exponent gives the reciprocal.
        double power = 1.0;
        double factor = base;
        for (uint64_t m = static_cast<uint64_t>(e < 0 ? -e : e); m != 0; m >>= 1) {
            if (m & 1u)
                power *= factor;
            factor *= factor;
        }
        return e < 0 ? 1.0 / power : power;
    }
    if (!MakeSeries(result, x.Count()))
        return X;
    for (int32_t i = 0; i < x.Count(); ++i) {
        if (Valid(x.At(i)))
            result->series[i].value = std::pow(x.At(i), static_cast<double>(e));
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnRefX)
{
    if (!BeginUtility(formula, args, result, status, 1, 2))
        return X;
    Operand x(result);
    Operand n(result);
    x.Evaluate(formula, args->GetAt(0));
    n.Evaluate(formula, args->GetAt(1));
    const int32_t count = std::max(x.Count(), n.Count());
    if (!x.IsSeries() || !MakeSeries(result, count))
        return X;
    for (int64_t j = 0; j < count; ++j) {
        const double ahead = n.ValueAt(j);
        if (!Valid(ahead))
            continue;
        const int64_t t = TruncSat(ahead + static_cast<double>(j));
        if (t >= 0 && t < count)
            result->series[j].value = x.At(t);
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnSysParam)
{
    // The argument is not evaluated.
    CQKDataSource* source = BeginUtility(formula, args, result, status, 1, 1);
    if (!source)
        return X;
    const CalcValue* open = source->GetSeries(kFieldOpen);
    const CalcValue* close = source->GetSeries(kFieldClose);
    const int32_t bars = source->GetBarCount();
    if (!open || !close)
        return X;
    auto tradedAt = [&](int32_t i) { return Valid(open[i].value) && Valid(close[i].value); };
    if (IsSingleBar(result)) {
        const int32_t i = result->barIndex;
        return (i >= 0 && i < bars && tradedAt(i)) ? CalcValue(1.0) : CalcValue(X);
    }
    if (!MakeSeries(result, bars))
        return X;
    for (int32_t i = 0; i < bars; ++i) {
        if (tradedAt(i))
            result->series[i].value = i;
    }
    return kSeriesMarker;
}

}  // namespace builtin
