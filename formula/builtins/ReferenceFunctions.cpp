// Reference and moving-window functions: earlier bars, bar counts, window
// sums and extremes, and the recursive averages. They always compute a whole
// series. Windows are summed afresh at every bar, so an invalid member only
// ever affects the windows that hold it.

#include <algorithm>
#include <vector>

#include "formula/builtins/BuiltinRoutines.h"
#include "formula/builtins/RoutineKit.h"

namespace builtin {

namespace {

// The frame of the two-argument window functions: the argument guard, a
// data source with bars, then X and N as a window pair.
bool BeginWindow(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, int32_t minimum,
                 Operand& x, Operand& n, int32_t& count)
{
    if (!GuardArguments(args, minimum, status))
        return false;
    ExprNode* xNode = args->GetAt(0);
    ExprNode* nNode = args->GetAt(1);
    CQKDataSource* source = ResolveDataSource(result, formula);
    if (!source || source->GetBarCount() <= 0 || !formula || !xNode || !nNode || !result)
        return false;
    return EvaluateWindowPair(formula, xNode, nNode, result, x, n, count);
}

// The frame of the bar counters: one argument that must be a series.
bool BeginCounter(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, Operand& x)
{
    if (!GuardArguments(args, 1, status))
        return false;
    ExprNode* node = args->GetAt(0);
    CQKDataSource* source = ResolveDataSource(result, formula);
    if (!source || source->GetBarCount() <= 0 || !formula || !node || !result)
        return false;
    x.Evaluate(formula, node);
    if (!x.IsSeries() || !Valid(x.Value()))
        return false;
    return MakeSeries(result, x.Count());
}

// Sum of the valid members of the window [a, b]; false when none is valid.
inline bool SumValid(const Operand& x, int64_t a, int64_t b, double& sum)
{
    const CalcValue* s = x.Series();
    const int64_t last = std::min<int64_t>(b, x.Count() - 1);
    sum = 0.0;
    bool any = false;
    for (int64_t k = std::max<int64_t>(a, 0); k <= last; ++k) {
        const double v = s[k].value;
        if (v != kInvalidValue) {
            sum += v;
            any = true;
        }
    }
    return any;
}

// Sums of the windows that start at bar 0, made in one pass. Summing [0, i]
// afresh adds the same members in the same order, so the values are the same
// while the cost stays linear (SUM(X,0) is a common running total).
class SumsFromStart {
public:
    explicit SumsFromStart(const Operand& x) : m_x(x) {}

    bool At(int64_t i, double& sum)
    {
        const int64_t last = std::min<int64_t>(i, m_x.Count() - 1);
        while (static_cast<int64_t>(m_sum.size()) <= last) {
            const size_t k = m_sum.size();
            const double v = m_x.Series()[k].value;
            const double before = k ? m_sum[k - 1] : 0.0;
            const bool anyBefore = k ? m_any[k - 1] != 0 : false;
            m_sum.push_back(v != kInvalidValue ? before + v : before);
            m_any.push_back((anyBefore || v != kInvalidValue) ? 1 : 0);
        }
        if (last < 0 || !m_any[static_cast<size_t>(last)])
            return false;
        sum = m_sum[static_cast<size_t>(last)];
        return true;
    }

private:
    const Operand& m_x;
    std::vector<double> m_sum;
    std::vector<char> m_any;
};

// The window length of HHV and LLV at bar i: a length of 0 or less, or one
// longer than the bars so far, reaches back to bar 0.
inline int64_t ExtremeWindowStart(double length, int64_t i)
{
    if (length <= 0.0 || length > static_cast<double>(i))
        return 0;
    return TruncSat(static_cast<double>(i) - length + 1.0);
}

// HHV (highest) or LLV (lowest) over [a, i]. HHV compares members as they
// are, so an invalid member (larger than any price) makes the bar invalid.
inline double Extreme(const Operand& x, int64_t a, int64_t i, bool highest)
{
    const CalcValue* s = x.Series();
    const int64_t last = std::min<int64_t>(i, x.Count() - 1);
    if (highest) {
        double best = -2147483648.0;
        for (int64_t k = std::max<int64_t>(a, 0); k <= last; ++k)
            best = s[k].value > best ? s[k].value : best;
        return best != -2147483648.0 ? best : X;
    }
    double best = X;
    for (int64_t k = std::max<int64_t>(a, 0); k <= last; ++k) {
        const double v = s[k].value;
        if (v != kInvalidValue && v < best)
            best = v;
    }
    return best;
}

// The extreme of [0, i] for rising i, one member at a time: the same
// comparisons in the same order as a fresh scan of the window.
class ExtremesFromStart {
public:
    ExtremesFromStart(const Operand& x, bool highest) : m_x(x), m_highest(highest), m_best(highest ? -2147483648.0 : X)
    {
    }
    double At(int64_t i)
    {
        const int64_t last = std::min<int64_t>(i, m_x.Count() - 1);
        for (; m_next <= last; ++m_next) {
            const double v = m_x.Series()[m_next].value;
            if (m_highest)
                m_best = v > m_best ? v : m_best;
            else if (v != kInvalidValue && v < m_best)
                m_best = v;
        }
        return (m_highest && m_best == -2147483648.0) ? X : m_best;
    }

private:
    const Operand& m_x;
    bool m_highest;
    double m_best;
    int64_t m_next = 0;
};

// The extreme of windows whose start never moves back (a constant length),
// kept in a queue of candidates: the extreme is one of the members, so it is
// the same value a fresh scan finds, at a cost independent of the length.
// Members a scan would never take (NaN, and for HHV values not above its
// starting -2147483648, for LLV invalid and larger values) never enter.
class SlidingExtreme {
public:
    SlidingExtreme(const Operand& x, bool highest) : m_x(x), m_highest(highest) {}

    double Window(int64_t a, int64_t i)
    {
        const int64_t last = std::min<int64_t>(i, m_x.Count() - 1);
        for (; m_next <= last; ++m_next) {
            const double v = m_x.Series()[m_next].value;
            if (!Takes(v))
                continue;
            while (m_queue.size() > m_head && !Beats(Value(m_queue.back()), v))
                m_queue.pop_back();
            m_queue.push_back(m_next);
        }
        while (m_head < m_queue.size() && m_queue[m_head] < a)
            ++m_head;
        if (m_head >= m_queue.size())
            return X;
        return Value(m_queue[m_head]);
    }

private:
    double Value(int64_t k) const { return m_x.Series()[k].value; }
    bool Takes(double v) const { return m_highest ? v > -2147483648.0 : v < kInvalidValue; }
    // The earlier member stays ahead only while it is strictly better.
    bool Beats(double earlier, double later) const { return m_highest ? earlier > later : earlier < later; }

    const Operand& m_x;
    bool m_highest;
    std::vector<int64_t> m_queue;  // indexes, from m_head on, best first
    size_t m_head = 0;
    int64_t m_next = 0;
};

CalcValue ExtremeRoutine(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status, bool highest)
{
    Operand x(result);
    Operand n(result);
    int32_t count = 0;
    if (!BeginWindow(formula, args, result, status, 1, x, n, count))
        return X;
    CalcValue* out = result->series;
    ExtremesFromStart fromStart(x, highest);
    auto extreme = [&](double length, int64_t i) {
        const int64_t a = ExtremeWindowStart(length, i);
        return a == 0 ? fromStart.At(i) : Extreme(x, a, i, highest);
    };
    if (n.IsSeries()) {
        for (int64_t i = 0; i < count; ++i) {
            const double length = n.At(i);
            if (Valid(length))
                out[i].value = extreme(length, i);
        }
    } else {
        SlidingExtreme sliding(x, highest);
        for (int64_t i = x.FirstValid(); i < count; ++i)
            out[i].value = sliding.Window(ExtremeWindowStart(n.Value(), i), i);
    }
    return kSeriesMarker;
}

// Bars from the window's highest (lowest) member to bar i; equal values
// count from their earliest occurrence. No partial windows.
inline double ExtremeDistance(const Operand& x, double length, int64_t i, bool highest)
{
    const int64_t a = length <= 0.0 ? 0 : TruncSat(static_cast<double>(i) - length + 1.0);
    if (a < 0)
        return X;
    double extreme = highest ? -2147483648.0 : X;
    bool found = false;
    int64_t d = 0;
    for (int64_t k = a; k <= i; ++k) {
        const double v = x.At(k);
        if (Valid(v) && (highest ? v > extreme : v < extreme)) {
            extreme = v;
            d = 0;
            found = true;
        } else if (found) {
            ++d;
        }
    }
    return found ? static_cast<double>(d) : X;
}

// ExtremeDistance over [0, i] for rising i, carried from bar to bar.
class DistancesFromStart {
public:
    DistancesFromStart(const Operand& x, bool highest)
        : m_x(x), m_highest(highest), m_extreme(highest ? -2147483648.0 : X)
    {
    }
    double At(int64_t i)
    {
        for (; m_next <= i; ++m_next) {
            const double v = m_x.At(m_next);
            if (Valid(v) && (m_highest ? v > m_extreme : v < m_extreme)) {
                m_extreme = v;
                m_distance = 0;
                m_found = true;
            } else if (m_found) {
                ++m_distance;
            }
        }
        return m_found ? static_cast<double>(m_distance) : X;
    }

private:
    const Operand& m_x;
    bool m_highest;
    double m_extreme;
    bool m_found = false;
    int64_t m_distance = 0;
    int64_t m_next = 0;
};

CalcValue ExtremeBarsRoutine(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status,
                             bool highest)
{
    Operand x(result);
    Operand n(result);
    int32_t count = 0;
    if (!BeginWindow(formula, args, result, status, 1, x, n, count))
        return X;
    CalcValue* out = result->series;
    DistancesFromStart fromStart(x, highest);
    auto distance = [&](double length, int64_t i) {
        return length <= 0.0 ? fromStart.At(i) : ExtremeDistance(x, length, i, highest);
    };
    if (n.IsSeries()) {
        for (int64_t i = 0; i < count; ++i) {
            if (Valid(n.At(i)))
                out[i].value = distance(n.At(i), i);
        }
    } else {
        for (int64_t i = x.FirstValid(); i < count; ++i)
            out[i].value = distance(n.Value(), i);
    }
    return kSeriesMarker;
}

// The series the recursive averages run over: X must be a valid series; the
// result is sized to it.
bool BeginAverage(CExpression* formula, ExprNode* xNode, ExprResult* result, Operand& x)
{
    x.Evaluate(formula, xNode);
    if (!Valid(x.Value()) || !x.IsSeries())
        return false;
    return MakeSeries(result, x.Count());
}

}  // namespace

TM_BUILTIN(FnSum)
{
    Operand x(result);
    Operand n(result);
    int32_t count = 0;
    if (!BeginWindow(formula, args, result, status, 1, x, n, count))
        return X;
    CalcValue* out = result->series;
    double sum = 0.0;
    SumsFromStart fromStart(x);
    auto windowSum = [&](int64_t a, int64_t i) { return a == 0 ? fromStart.At(i, sum) : SumValid(x, a, i, sum); };
    if (n.IsSeries()) {
        for (int64_t i = n.FirstValid(); i < count; ++i) {
            const double length = n.At(i);
            const int64_t m = TruncSat(length);
            int64_t a = 0;
            if (Valid(length) && m >= 1) {
                a = i - m + 1;
                if (a < 0)
                    continue;
            }
            if (windowSum(a, i))
                out[i].value = sum;
        }
        return kSeriesMarker;
    }
    const double length = n.Value();
    const int64_t f = x.FirstValid();
    if (length == 1.0) {
        for (int64_t i = f; i < count; ++i) {
            if (Valid(x.At(i)))
                out[i].value = x.At(i);
        }
        return kSeriesMarker;
    }
    // Any length below 1 sums from bar 0; no window starts before the first valid bar.
    const double back = (length > 1.0 ? length : 1.0) - 1.0;
    for (int64_t i = TruncSat(static_cast<double>(f) + back); i < count; ++i) {
        const int64_t a = back > 0.0 ? TruncSat(static_cast<double>(i) - back) : 0;
        if (windowSum(a, i))
            out[i].value = sum;
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnMa)
{
    Operand x(result);
    Operand n(result);
    int32_t count = 0;
    if (!BeginWindow(formula, args, result, status, 2, x, n, count))
        return X;
    CalcValue* out = result->series;
    double sum = 0.0;
    // The sum of the valid members over the full window length.
    if (n.IsSeries()) {
        for (int64_t i = n.FirstValid(); i < count; ++i) {
            const double length = n.At(i);
            int64_t m = TruncSat(length);
            if (!Valid(length) || m <= 1)
                m = 1;
            if (m == 1) {
                out[i].value = x.At(i);
                continue;
            }
            const int64_t a = i - m + 1;
            if (a >= 0 && SumValid(x, a, i, sum))
                out[i].value = sum / static_cast<double>(m);
        }
        return kSeriesMarker;
    }
    const int64_t w = std::max<int64_t>(TruncSat(n.Value()), 1);
    const int64_t f = x.FirstValid();
    for (int64_t i = f + w - 1; i < count; ++i) {
        if (w == 1) {
            if (Valid(x.At(i)))
                out[i].value = x.At(i);
        } else if (SumValid(x, i - w + 1, i, sum)) {
            out[i].value = sum / static_cast<double>(w);
        }
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnCount)
{
    Operand x(result);
    Operand n(result);
    int32_t count = 0;
    if (!BeginWindow(formula, args, result, status, 1, x, n, count))
        return X;
    CalcValue* out = result->series;
    const TrueCounts trues(x);
    if (n.IsSeries()) {
        for (int64_t i = n.FirstValid(); i < count; ++i) {
            const double length = n.At(i);
            const int64_t m = TruncSat(length);
            int64_t a = 0;
            if (Valid(length) && m > 0) {
                // m + 1 bars: the bar itself and m before it.
                a = i - m;
                if (a < 0) {
                    out[i].value = 0.0;
                    continue;
                }
            }
            out[i].value = static_cast<double>(trues.In(a, i));
        }
        return kSeriesMarker;
    }
    const double t = n.Value() > 1.0 ? n.Value() : 1.0;
    for (int64_t i = TruncSat(static_cast<double>(x.FirstValid()) + t - 1.0); i < count; ++i) {
        const int64_t a = t > 1.0 ? TruncSat(static_cast<double>(i) - (t - 1.0)) : 0;
        out[i].value = static_cast<double>(trues.In(a, i));
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnHhv) { return ExtremeRoutine(formula, args, result, status, true); }
TM_BUILTIN(FnLlv) { return ExtremeRoutine(formula, args, result, status, false); }
TM_BUILTIN(FnHhvBars) { return ExtremeBarsRoutine(formula, args, result, status, true); }
TM_BUILTIN(FnLlvBars) { return ExtremeBarsRoutine(formula, args, result, status, false); }

TM_BUILTIN(FnRef)
{
    Operand x(result);
    Operand n(result);
    int32_t count = 0;
    if (!BeginWindow(formula, args, result, status, 1, x, n, count))
        return X;
    CalcValue* out = result->series;
    if (n.IsSeries()) {
        for (int64_t j = 0; j < count; ++j) {
            const double back = n.At(j);
            if (!Valid(back))
                continue;
            const int64_t k = j - TruncSat(back);
            if (k >= 0 && k < count)
                out[j].value = x.At(k);
        }
        return kSeriesMarker;
    }
    const int64_t m = TruncSat(n.Value());
    for (int64_t t = 0; t < count; ++t) {
        const int64_t k = t - m;
        if (k >= 0 && k < count)
            out[t].value = x.At(k);
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnSumBars)
{
    Operand x(result);
    Operand a(result);
    int32_t count = 0;
    if (!BeginWindow(formula, args, result, status, 1, x, a, count))
        return X;
    CalcValue* out = result->series;
    const int64_t first = a.IsSeries() ? 0 : x.FirstValid();
    for (int64_t i = first; i < count; ++i) {
        const double threshold = a.ValueAt(i);
        if (!Valid(threshold))
            continue;
        double sum = 0.0;
        int64_t bars = 0;
        for (int64_t k = i; k >= 0; --k) {
            const double v = x.At(k);
            if (Valid(v)) {
                sum += v;
                ++bars;
            }
            if (sum >= threshold) {
                out[i].value = static_cast<double>(bars);
                break;
            }
        }
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnBackSet)
{
    Operand x(result);
    Operand n(result);
    int32_t count = 0;
    if (!BeginWindow(formula, args, result, status, 1, x, n, count))
        return X;
    CalcValue* out = result->series;
    for (int64_t i = 0; i < count; ++i) {
        const double xi = x.At(i);
        const double length = n.ValueAt(i);
        if (!Valid(xi) || !Valid(length))
            continue;
        if (xi == 0.0) {
            out[i].value = 0.0;
            continue;
        }
        const int64_t start = i - TruncSat(length) + 1;
        if (start < 0)
            continue;
        for (int64_t k = start; k <= i; ++k) {
            if (Valid(x.At(k)))
                out[k].value = 1.0;
        }
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnBarsCount)
{
    Operand x(result);
    if (!BeginCounter(formula, args, result, status, x))
        return X;
    CalcValue* out = result->series;
    int64_t seen = 0;
    for (int32_t i = 0; i < x.Count(); ++i) {
        if (Valid(x.At(i)))
            out[i].value = static_cast<double>(++seen);
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnBarsLast)
{
    Operand x(result);
    if (!BeginCounter(formula, args, result, status, x))
        return X;
    CalcValue* out = result->series;
    int64_t d = 0;
    bool seen = false;
    for (int32_t i = 0; i < x.Count(); ++i) {
        const double v = x.At(i);
        if (!Valid(v))
            continue;
        if (v != 0.0) {
            d = 0;
            seen = true;
        } else if (seen) {
            ++d;
        }
        out[i].value = static_cast<double>(d);
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnBarsSince)
{
    Operand x(result);
    if (!BeginCounter(formula, args, result, status, x))
        return X;
    CalcValue* out = result->series;
    int64_t number = -1;
    for (int32_t i = 0; i < x.Count(); ++i) {
        const double v = x.At(i);
        if (!Valid(v))
            continue;
        if (number < 0 && v != 0.0)
            number = 0;
        if (number >= 0)
            out[i].value = static_cast<double>(number++);
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnDma)
{
    Operand x(result);
    Operand a(result);
    int32_t count = 0;
    if (!BeginWindow(formula, args, result, status, 1, x, a, count))
        return X;
    // An invalid constant weight would turn the average into huge numbers;
    // it gives no value instead.
    if (!a.IsSeries() && !Valid(a.Value()))
        return kSeriesMarker;
    CalcValue* out = result->series;
    double y = 0.0;
    bool started = false;
    for (int64_t i = 0; i < count; ++i) {
        const double xi = x.At(i);
        const double weight = a.ValueAt(i);
        if (!Valid(xi) || (a.IsSeries() && !Valid(weight)))
            continue;
        if (!started) {
            y = xi;
            started = true;
        }
        y = y * (1.0 - weight) + xi * weight;
        out[i].value = y;
    }
    if (started)
        result->scalar.value = y;
    return kSeriesMarker;
}

TM_BUILTIN(FnEma)
{
    if (!GuardArguments(args, 1, status))
        return X;
    ExprNode* xNode = args->GetAt(0);
    ExprNode* nNode = args->GetAt(1);
    if (!xNode || !nNode || !formula || !result)
        return X;
    Operand n(result);
    n.Evaluate(formula, nNode);
    CQKDataSource* source = ResolveDataSource(result, formula);
    // A series N passes: its value is the series marker.
    if (!source || source->GetBarCount() <= 0 || TruncSat(n.Value()) <= 0)
        return X;
    Operand x(result);
    if (!BeginAverage(formula, xNode, result, x))
        return X;
    CalcValue* out = result->series;
    const CalcValue* in = x.Series();
    const int32_t count = x.Count();
    const double fixed = static_cast<double>(TruncSat(n.Value()));
    double y = 0.0;
    bool started = false;
    for (int32_t i = 0; i < count; ++i) {
        const double xi = in[i].value;
        if (xi == kInvalidValue)
            continue;
        double t = fixed;
        if (n.IsSeries()) {
            // A bar whose period is invalid or -1 (a division by 0) is passed over.
            t = n.At(i);
            if (!Valid(t) || t + 1.0 == 0.0)
                continue;
        }
        if (!started) {
            y = (xi * (t - 1.0) + 2.0 * xi) / (t + 1.0);
            started = true;
            continue;
        }
        y = ((t - 1.0) * y + 2.0 * xi) / (t + 1.0);
        out[i].value = y;
    }
    if (started)
        result->scalar.value = y;
    return kSeriesMarker;
}

TM_BUILTIN(FnSma)
{
    if (!GuardArguments(args, 1, status))
        return X;
    ExprNode* xNode = args->GetAt(0);
    ExprNode* nNode = args->GetAt(1);
    ExprNode* mNode = args->GetAt(2);
    if (!xNode || !nNode || !mNode || !formula || !result)
        return X;
    const double nValue = formula->Evaluate(nNode, result);
    const double mValue = formula->Evaluate(mNode, result);
    // N and M are whole numbers of bars; a series there has no one value.
    if (result->series) {
        result->FreeSeries();
        return X;
    }
    const int32_t n = Trunc32(nValue);
    const int32_t m = Trunc32(mValue);
    CQKDataSource* source = ResolveDataSource(result, formula);
    if (!source || source->GetBarCount() <= 0 || !(n > 0 && n >= m && m > 0))
        return X;
    Operand x(result);
    if (!BeginAverage(formula, xNode, result, x))
        return X;
    CalcValue* out = result->series;
    const CalcValue* in = x.Series();
    double y = 0.0;
    bool started = false;
    for (int32_t i = 0; i < x.Count(); ++i) {
        const double xi = in[i].value;
        if (xi == kInvalidValue)
            continue;
        y = started ? (xi * m + y * (n - m)) / n : xi;
        started = true;
        out[i].value = y;
    }
    if (started)
        result->scalar.value = y;
    return kSeriesMarker;
}

}  // namespace builtin
