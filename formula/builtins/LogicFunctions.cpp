// Conditional selection, candle tests, the cross test, two data-source
// queries and the routine of the names that have none of their own.

#include <algorithm>

#include "formula/builtins/BuiltinRoutines.h"
#include "formula/builtins/RoutineKit.h"

namespace builtin {

namespace {

// IF and IFX. With a series condition an invalid element selects B; with a
// number as condition only 0 selects B when a branch is a series.
CalcValue Select(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status)
{
    // Checked before any node is fetched, since the three GetAt calls below rely on an argument
    // list being there.
    if (!GuardArguments(args, 1, status))
        return X;
    if (!ResolveDataSource(result, formula))
        return X;
    ExprNode* cNode = args->GetAt(0);
    ExprNode* aNode = args->GetAt(1);
    ExprNode* bNode = args->GetAt(2);
    if (!cNode || !aNode || !bNode || !formula)
        return X;
    // All three operands are evaluated whatever the condition turns out to be, because which of
    // them are series decides the shape of the answer.
    Operand c(result);
    Operand a(result);
    Operand b(result);
    const double cv = c.Evaluate(formula, cNode);
    const double av = a.Evaluate(formula, aNode);
    const double bv = b.Evaluate(formula, bNode);

    // For a single bar the answer is one number: each node is asked for its value at that bar, and
    // no result series is made.
    if (IsSingleBar(result)) {
        const double cBar = SingleBarValue(formula, cNode, result);
        const double aBar = SingleBarValue(formula, aNode, result);
        const double bBar = SingleBarValue(formula, bNode, result);
        return IsTrue(cBar) ? aBar : bBar;
    }
    // Three plain numbers give a plain number, so this case comes before the check that a result
    // is there to hold a series.
    if (!c.IsSeries() && !a.IsSeries() && !b.IsSeries())
        return IsTrue(cv) ? av : bv;
    if (!result)
        return X;

    if (!c.IsSeries()) {
        // The condition is one number here, so one branch fills the entire series; its length is
        // the larger of the two branches' counts.
        if (!MakeSeries(result, std::max(a.Count(), b.Count())))
            return X;
        CalcValue* out = result->series;
        const int32_t count = result->count;
        // The test is against exactly 0, so a condition of 0.5 or -1 copies A.
        if (a.IsSeries() && b.IsSeries()) {
            for (int32_t i = 0; i < count; ++i)
                out[i].value = cv == 0.0 ? b.At(i) : a.At(i);
        } else if (cv != kSeriesMarker) {
            // Just one branch is a series. A value other than the marker shows which one is the
            // plain number, and the other is then read bar by bar.
            if (bv != kSeriesMarker) {
                for (int32_t i = 0; i < count; ++i)
                    out[i].value = cv == 0.0 ? bv : a.At(i);
            } else if (av != kSeriesMarker) {
                for (int32_t i = 0; i < count; ++i)
                    out[i].value = cv == 0.0 ? b.At(i) : av;
            }
        }
        return kSeriesMarker;
    }

    // With a series condition the choice is made anew at each bar, over the longest of the three
    // operands.
    if (!MakeSeries(result, std::max({c.Count(), a.Count(), b.Count()})))
        return X;
    CalcValue* out = result->series;
    const int32_t count = result->count;
    if (a.IsSeries() && b.IsSeries()) {
        for (int32_t i = 0; i < count; ++i)
            out[i].value = IsTrue(c.At(i)) ? a.At(i) : b.At(i);
    } else if (a.IsSeries() || b.IsSeries()) {
        if (bv != kSeriesMarker) {
            for (int32_t i = 0; i < count; ++i)
                out[i].value = IsTrue(c.At(i)) ? a.At(i) : bv;
        } else if (av != kSeriesMarker) {
            for (int32_t i = 0; i < count; ++i)
                out[i].value = IsTrue(c.At(i)) ? av : b.At(i);
        }
    } else if (av != kSeriesMarker && bv != kSeriesMarker) {
        // Two numbers still give a series, because the condition varies: with A 1 and B -1, bars
        // where it holds get 1 and the rest get -1.
        for (int32_t i = 0; i < count; ++i)
            out[i].value = IsTrue(c.At(i)) ? av : bv;
    }
    return kSeriesMarker;
}

enum class Candle { Down, Equal, Up };

// Compares close with open at each bar, giving 1 or 0, or invalid when either price is. It answers
// with one number for a single bar and with a series otherwise.
CalcValue CandleTest(CExpression* formula, ExprResult* result, Candle test)
{
    CQKDataSource* source = ResolveDataSource(result, formula);
    if (!source)
        return X;
    const int32_t n = source->GetBarCount();
    const CalcValue* open = source->GetSeries(kFieldOpen);
    const CalcValue* close = source->GetSeries(kFieldClose);
    if (n <= 0 || !open || !close || !formula || !result)
        return X;
    // Does no range check of its own, so k must lie in 0 to n - 1. The comparisons are exact, with
    // no tolerance: a close a hair above the open counts as up, not equal.
    auto at = [&](int32_t k) -> double {
        const double o = open[k].value;
        const double c = close[k].value;
        if (!Valid(o) || !Valid(c))
            return X;
        const bool hit = test == Candle::Down ? c < o : test == Candle::Equal ? c == o : c > o;
        return hit ? 1.0 : 0.0;
    };
    if (IsSingleBar(result)) {
        const int32_t k = result->barIndex;
        return (k >= 0 && k < n) ? at(k) : X;
    }
    if (!MakeSeries(result, n))
        return X;
    for (int32_t i = 0; i < n; ++i)
        result->series[i].value = at(i);
    return kSeriesMarker;
}

}  // namespace

TM_BUILTIN(FnIf) { return Select(formula, args, result, status); }

// IFX selects bar by bar with a series condition, as IF does.
TM_BUILTIN(FnIfx) { return Select(formula, args, result, status); }

TM_BUILTIN(FnIsDown) { return CandleTest(formula, result, Candle::Down); }
TM_BUILTIN(FnIsEqual) { return CandleTest(formula, result, Candle::Equal); }
TM_BUILTIN(FnIsUp) { return CandleTest(formula, result, Candle::Up); }

// Gives 1 where A was strictly below B at the bar before and is strictly above it now. Touching
// breaks the cross: A of 9, 10, 11 against a constant 10 gives 0 at both later bars, since 10 is
// neither above nor below 10.
TM_BUILTIN(FnCross)
{
    if (!GuardArguments(args, 1, status))
        return X;
    CQKDataSource* source = ResolveDataSource(result, formula);
    if (!source)
        return X;
    ExprNode* aNode = args->GetAt(0);
    ExprNode* bNode = args->GetAt(1);
    if (!aNode || !bNode || !formula || !result || source->GetBarCount() <= 0)
        return X;
    Operand a(result);
    Operand b(result);
    const double av = a.Evaluate(formula, aNode);
    const double bv = b.Evaluate(formula, bNode);
    // Two constants have no earlier bar to compare with, so there is nothing to test.
    if (!a.IsSeries() && !b.IsSeries())
        return X;
    // Two series of the same length, the common case: read straight from
    // the arrays, every element written in the one pass.
    const bool even = a.IsSeries() && b.IsSeries() && a.Count() == b.Count();
    if (even) {
        if (!MakeSeriesToWrite(result, a.Count()))
            return X;
        CalcValue* out = result->series;
        const int32_t count = result->count;
        // One past the later first valid element, as each test also reads the bar before. With
        // first valid elements 4 and 9, testing starts at 10; the cap at count keeps the lengths
        // passed below from going negative.
        const int32_t from = std::min(std::max(a.FirstValid(), b.FirstValid()) + 1, count);
        WriteValues(out, from, X);
        // The loop below assigns only the value of each element, so attachments are released
        // separately here.
        ReleaseAttachments(out + from, count - from);
        const CalcValue* sa = a.Series();
        const CalcValue* sb = b.Series();
        for (int32_t i = from; i < count; ++i) {
            const double a0 = sa[i - 1].value, b0 = sb[i - 1].value, a1 = sa[i].value, b1 = sb[i].value;
            // The single & evaluates all four tests without short-circuiting, which is harmless
            // because the values are already read, and keeps jumps out of the loop.
            const bool valid = (a0 != kInvalidValue) & (b0 != kInvalidValue) & (a1 != kInvalidValue) & (b1 != kInvalidValue);
            const double crossed = ((a0 < b0) & (a1 > b1)) ? 1.0 : 0.0;
            out[i].value = valid ? crossed : X;
        }
        return kSeriesMarker;
    }
    // Reached when the lengths differ or one side is a number; elements are then read through At
    // instead of straight from the arrays.
    if (!MakeSeries(result, std::max(a.Count(), b.Count())))
        return X;
    CalcValue* out = result->series;
    const int32_t count = result->count;
    if (a.IsSeries() && b.IsSeries()) {
        // No cap is needed here: when the start reaches count, the loop simply does not run.
        const int32_t from = std::max(a.FirstValid(), b.FirstValid()) + 1;
        for (int32_t i = from; i < count; ++i) {
            const double a0 = a.At(i - 1), b0 = b.At(i - 1), a1 = a.At(i), b1 = b.At(i);
            if (Valid(a0) && Valid(b0) && Valid(a1) && Valid(b1))
                out[i].value = (a0 < b0 && a1 > b1) ? 1.0 : 0.0;
        }
        return kSeriesMarker;
    }
    // Exactly one operand is a series at this point, and the other is a constant level.
    const Operand& s = a.IsSeries() ? a : b;
    for (int32_t i = s.FirstValid() + 1; i < count; ++i) {
        const double s0 = s.At(i - 1);
        const double s1 = s.At(i);
        if (!Valid(s0) || !Valid(s1))
            continue;
        // When B is the series, A rising above it means the series falling through A: with A at
        // 10, a series going from 11 to 9 gives 1. Otherwise A is the series and must rise through
        // B, as from 9 to 11 with B at 10.
        if (bv == kSeriesMarker && av != kSeriesMarker)
            out[i].value = (s0 > av && s1 < av) ? 1.0 : 0.0;  // the number crosses the series from below
        else
            out[i].value = (s0 < bv && s1 > bv) ? 1.0 : 0.0;
    }
    return kSeriesMarker;
}

// Gives one number for the entire source, its bar count, rather than a value per bar. Open and
// close must both be present, or the answer is invalid.
TM_BUILTIN(FnBarPos)
{
    CQKDataSource* source = ResolveDataSource(result, formula);
    if (!source || !source->GetSeries(kFieldOpen) || !source->GetSeries(kFieldClose) || source->GetBarCount() <= 0)
        return X;
    return static_cast<double>(source->GetBarCount());
}

TM_BUILTIN(FnDataType)
{
    CQKDataSource* source = ResolveDataSource(result, formula);
    return source ? CalcValue(static_cast<double>(source->GetPeriodCode())) : CalcValue(X);
}

// A valid 0, not the invalid value, so arithmetic on it goes on and an IF with it as condition
// takes B.
TM_BUILTIN(FnEmpty) { return 0.0; }

}  // namespace builtin
