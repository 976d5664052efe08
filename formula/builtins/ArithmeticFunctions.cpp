// Element-wise functions of one and two arguments: NOT, REVERSE, SGN, ABS,
// LN, LOG, MAX, MIN and MOD.

#include <algorithm>
#include <cmath>
#include <optional>

#include "formula/builtins/BuiltinRoutines.h"
#include "formula/builtins/RoutineKit.h"

namespace builtin {

namespace {

// The frame of these functions: the argument guard, a data source, the
// argument nodes and the formula, and (where asked) at least one bar.
bool BeginCall(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, int32_t nodes,
               bool needBars)
{
    if (!GuardArguments(args, 1, status))
        return false;
    CQKDataSource* source = ResolveDataSource(result, formula);
    if (!source || !formula)
        return false;
    for (int32_t i = 0; i < nodes; ++i) {
        if (!args->GetAt(i))
            return false;
    }
    return !needBars || source->GetBarCount() > 0;
}

template <class Rule>
CalcValue UnarySeries(CExpression* formula, CalcArgList* args, ExprResult* result, Operand& x, Rule rule)
{
    if (!x.IsSeries() || !MakeSeries(result, x.Count()))
        return X;
    const CalcValue* in = x.Series();
    CalcValue* out = result->series;
    for (int32_t i = 0; i < x.Count(); ++i) {
        const double v = in[i].value;
        if (v != kInvalidValue)
            out[i].value = rule(v);
    }
    return kSeriesMarker;
}

// NOT, REVERSE and SGN: a number as argument gives invalid.
template <class Rule>
CalcValue SeriesOnly(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, Rule rule)
{
    if (!BeginCall(formula, args, result, status, 1, true))
        return X;
    Operand x(result);
    x.Evaluate(formula, args->GetAt(0));
    return UnarySeries(formula, args, result, x, rule);
}

// LN and LOG: the logarithm to the base given, defined for x > 0 only.
CalcValue Logarithm(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, double base)
{
    if (!BeginCall(formula, args, result, status, 1, true))
        return X;
    const double divisor = std::log(base);
    Operand x(result);
    const double v = x.Evaluate(formula, args->GetAt(0));
    if (!x.IsSeries())
        return (Valid(v) && v > 0.0) ? std::log(v) / divisor : X;
    return UnarySeries(formula, args, result, x, [divisor](double e) { return e > 0.0 ? std::log(e) / divisor : X; });
}

// A rule of two elements; nullopt leaves the element invalid.
using PairRule = std::optional<double> (*)(double a, double b);

std::optional<double> Larger(double a, double b) { return a > b ? a : b; }
std::optional<double> Smaller(double a, double b) { return a < b ? a : b; }

// The remainder of the two values truncated to 32-bit integers, with the
// sign of a. A divisor that truncates to 0, or a value outside the 32-bit
// range, has no remainder.
std::optional<double> Remainder(double a, double b)
{
    constexpr double kLow = -2147483649.0;
    constexpr double kHigh = 2147483648.0;
    if (!(a > kLow && a < kHigh) || !(b > kLow && b < kHigh))
        return std::nullopt;
    const int64_t ia = static_cast<int32_t>(a);
    const int64_t ib = static_cast<int32_t>(b);
    if (ib == 0)
        return std::nullopt;
    return static_cast<double>(ia % ib);
}

CalcValue Pairwise(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, PairRule rule,
                   bool divides)
{
    if (!BeginCall(formula, args, result, status, 2, false))
        return X;
    ExprNode* aNode = args->GetAt(0);
    ExprNode* bNode = args->GetAt(1);
    Operand a(result);
    Operand b(result);
    const double av = a.Evaluate(formula, aNode);
    const double bv = b.Evaluate(formula, bNode);
    auto apply = [&](double x, double y) -> double {
        if (divides && y == 0.0)
            return X;
        const std::optional<double> r = rule(x, y);
        return r ? *r : X;
    };
    if (IsSingleBar(result)) {
        const double x = SingleBarValue(formula, aNode, result);
        const double y = SingleBarValue(formula, bNode, result);
        return (Valid(x) && Valid(y)) ? apply(x, y) : X;
    }
    if (!a.IsSeries() && !b.IsSeries())
        return (Valid(av) && Valid(bv)) ? apply(av, bv) : X;
    if (!MakeSeries(result, std::max(a.Count(), b.Count())))
        return X;
    CalcValue* out = result->series;
    const int32_t count = result->count;
    if (a.IsSeries() && b.IsSeries()) {
        for (int32_t i = 0; i < count; ++i) {
            const double x = a.At(i);
            const double y = b.At(i);
            if (Valid(x) && Valid(y))
                out[i].value = apply(x, y);
        }
    } else if (bv != kSeriesMarker) {
        // The number takes part as it is, even the invalid value.
        for (int32_t i = 0; i < count; ++i) {
            if (Valid(a.At(i)))
                out[i].value = apply(a.At(i), bv);
        }
    } else if (av != kSeriesMarker) {
        for (int32_t i = 0; i < count; ++i) {
            if (Valid(b.At(i)))
                out[i].value = apply(av, b.At(i));
        }
    }
    return kSeriesMarker;
}

}  // namespace

TM_BUILTIN(FnNot)
{
    return SeriesOnly(formula, args, result, status, [](double v) { return v == 0.0 ? 1.0 : 0.0; });
}

TM_BUILTIN(FnReverse)
{
    return SeriesOnly(formula, args, result, status, [](double v) { return -v; });
}

TM_BUILTIN(FnSgn)
{
    return SeriesOnly(formula, args, result, status, [](double v) { return v > 0.0 ? 1.0 : v < 0.0 ? -1.0 : 0.0; });
}

TM_BUILTIN(FnAbs)
{
    if (!BeginCall(formula, args, result, status, 1, false))
        return X;
    if (IsSingleBar(result)) {
        const double v = SingleBarValue(formula, args->GetAt(0), result);
        return Valid(v) ? std::fabs(v) : X;
    }
    Operand x(result);
    x.Evaluate(formula, args->GetAt(0));
    return UnarySeries(formula, args, result, x, [](double v) { return std::fabs(v); });
}

// The base of LN is 2.71828, not e: its results are larger than the natural
// logarithm by about 1.00000067, as formulas have always had them.
TM_BUILTIN(FnLn) { return Logarithm(formula, args, result, status, 2.71828); }
TM_BUILTIN(FnLog) { return Logarithm(formula, args, result, status, 10.0); }

TM_BUILTIN(FnMax) { return Pairwise(formula, args, result, status, Larger, false); }
TM_BUILTIN(FnMin) { return Pairwise(formula, args, result, status, Smaller, false); }
TM_BUILTIN(FnMod) { return Pairwise(formula, args, result, status, Remainder, true); }

}  // namespace builtin
