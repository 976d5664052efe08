// Moving-window statistics (STD, STDP, VAR, VARP, DEVSQ, AVEDEV) and the
// linear regression over a window (SLOPE, FORCAST). Window sums skip invalid
// members but divide by the nominal window length. The sums of each window
// come from sliding or prefix sums kept exactly (WindowKit.h), so a window
// costs the same whatever its length; a window holding a wild member is
// computed afresh from its members, as the definitions read.

#include <algorithm>
#include <cmath>
#include <limits>

#include "formula/builtins/BuiltinRoutines.h"
#include "formula/builtins/QuickLines.h"
#include "formula/builtins/RoutineKit.h"
#include "formula/builtins/SlideWindow.h"
#include "formula/builtins/WindowKit.h"

namespace builtin {

namespace {

using window::DeviationWindow;
using window::Exact;
using window::ForwardWindow;
using window::MomentSums;
using window::PrefixWindows;
using window::RegressionSums;

enum class Statistic { Std, StdP, Var, VarP, DevSq, AveDev };

// Up to this many members, a window's mean deviation is worked out from its
// members directly.
constexpr int64_t kShortDeviationWindow = 16;
// Bars of a longer window's run (below).
constexpr int64_t kDeviationRun = 256;

// N * S2 - S1^2 of a window; rounding can take it a hair below 0 for a
// window of equal values, which would make the root not a number.
inline double Spread(double n, double s1, double s2) { return std::max(n * s2 - s1 * s1, 0.0); }

// One bar of a statistic from the members of [a, i] as the definitions
// read: the sums made afresh, the deviations from the window's mean.
void DirectStatistic(const CalcValue* in, int64_t a, int64_t i, double nd, Statistic kind, CalcValue& out)
{
    const double inverse = 1.0 / nd;
    double s1 = 0.0;
    double s2 = 0.0;
    for (int64_t k = a; k <= i; ++k) {
        const double v = in[k].value;
        if (v != kInvalidValue) {
            s1 += v;
            s2 += v * v;
        }
    }
    switch (kind) {
    case Statistic::Std:
    case Statistic::StdP:
    case Statistic::Var:
    case Statistic::VarP:
        if (s1 != 0.0 && s2 != 0.0) {
            const bool sample = kind == Statistic::Std || kind == Statistic::Var;
            const double variance = Spread(nd, s1, s2) / (sample ? nd * (nd - 1.0) : nd * nd);
            out.value = kind == Statistic::Std || kind == Statistic::StdP ? std::sqrt(variance) : variance;
        }
        break;
    case Statistic::DevSq: {
        const double mean = s1 * inverse;
        if (mean == 0.0)
            break;
        double sum = 0.0;
        for (int64_t k = a; k <= i; ++k) {
            if (in[k].value != kInvalidValue)
                sum += (in[k].value - mean) * (in[k].value - mean);
        }
        out.value = sum;
        break;
    }
    case Statistic::AveDev: {
        if (in[i].value == kInvalidValue || s1 == 0.0)
            break;
        const double mean = s1 * inverse;
        double d = 0.0;
        for (int64_t k = a; k <= i; ++k) {
            if (in[k].value != kInvalidValue)
                d += std::fabs(in[k].value - mean);
        }
        if (d != 0.0)
            out.value = d * inverse;
        break;
    }
    }
}

// Σ(x - mean)² over the valid members from their count, sum and sum of
// squares: S2 - 2·mean·S1 + count·mean², worked out exactly and rounded once.
double SquaredDeviations(const MomentSums& w, double mean)
{
    Exact sum = w.s2;
    sum.Add(window::Product(w.s1, -2.0 * mean));
    Exact square;
    square.AddProduct(mean, mean);
    sum.Add(window::Product(square, static_cast<double>(w.valid)));
    return std::max(sum.Value(), 0.0);
}

// Writes the variance (or its root) of each bar of a block from the running
// sums, noting any attachment the elements held. Held by value in the
// running loop, so no store of a value can change its constants.
struct BarWriter {
    CalcValue* block;
    uintptr_t attached;
    double nd;
    double inverseScale;
    bool root;

    // The bar's spread n·Σd² - (Σd)², its measure for the acceptance.
    double operator()(int64_t j, double s1, double s2)
    {
        const double spread = nd * s2 - s1 * s1;
        const double v = spread * inverseScale;
        attached |= reinterpret_cast<uintptr_t>(block[j].extra);
        block[j].value = root ? std::sqrt(v) : v;
        return spread;
    }
};

// STD, STDP, VAR and VARP of the windows [i - n + 1, i] for i in
// [start, count), every bar written: the variance from the window's
// moments, its root for the deviations. Over clean stretches the moments
// are plain running sums of the deviations from a centre, taken where their
// error bounds keep every variance within 1e-10 relative of the one from
// exact sums (and the window's own sums clear of 0, which leaves a bar
// without a value); elsewhere exact sums.
// Run out of line (MomentStatistic below): on its own, the running loop's
// state stays in registers.
void MomentStatisticBody(const CalcValue* in, int64_t n, int64_t start, int64_t count, Statistic kind, CalcValue* out,
                         MomentMarks* marks)
{
    using Quick = window::QuickWindowSums<true>;
    constexpr int64_t kBlock = Quick::kBlock;
    constexpr double kUnit = Quick::kUnit;
    constexpr double kTolerance = 1e-9;
    const double nd = static_cast<double>(n);
    const bool sample = kind == Statistic::Std || kind == Statistic::Var;
    const bool root = kind == Statistic::Std || kind == Statistic::StdP;
    const double scale = sample ? nd * (nd - 1.0) : nd * nd;
    auto variance = [nd, scale](double s1, double s2) {
        return (s1 != 0.0 && s2 != 0.0) ? Spread(nd, s1, s2) / scale : X;
    };
    // Windows are whole here, so the spread is the same from any centre.
    Quick quick(in, n, kBlock);
    ForwardWindow<MomentSums> exact(in, count, true);
    // Each bar's value is worked out in the running loop and goes straight
    // into its element; the spread is the bar's measure, the block's least
    // one going to the acceptance (the extremes of the sums come from the
    // quick sums). An accepted block's least spread is above its error, so
    // every spread of it is above 0 and each value is the spread over the
    // scale (its root for the deviations) with nothing to clamp; a block not
    // accepted is written again from the exact sums. Values are stored
    // plainly, so the loop keeps no call in its way; attachments the
    // elements still held are noted as the loop goes and released after.
    BarWriter visit{out, 0, nd, 1.0 / scale, root};
    // Every bar's spread within the tolerance of the exact sums' one: the
    // largest error against the least spread, so no bar is taken that a
    // bar-by-bar test would refuse. The error has three parts: the running
    // sums' own bounds; the deviations' roundings (each d and d² off by a
    // few units in its last place, Σ|d| at most √(n·Σd²)); and what the
    // exact sums' spread itself rounds off from the members' squares and
    // sums, a few units of n·Σx². The window's own sums (Σx = Σd + n·c,
    // Σx² = Σd² + 2c·Σd + n·c²) must be clear of 0 with their errors.
    auto accept = [&](int64_t, double bound, double squaresBound) {
        // From the centre 0 the members are the deviations: nothing rounds
        // apart from the exact sums but the running sums themselves.
        const double centre = quick.Centre();
        const double rounding = centre != 0.0 ? kUnit : 0.0;
        const auto& extremes = quick.BlockExtremes();
        const double lowSum = extremes.lowSum;
        const double highSum = extremes.highSum;
        const double lowSquares = extremes.lowSquares;
        const double highSquares = std::max(extremes.highSquares, 0.0);
        const double largestSum = std::max(std::fabs(lowSum), std::fabs(highSum));
        const double absoluteSum = std::sqrt(nd * highSquares);
        const double spreadOfSums = nd * squaresBound + (2.0 * largestSum + bound) * bound;
        const double spreadOfDeviations =
            rounding * (4.01 * nd * highSquares + 2.01 * (largestSum + bound) * absoluteSum);
        const double centreSquares = nd * centre * centre;
        const double centreTerms = 2.0 * std::fabs(centre) * largestSum;
        const double highOwnSquares = highSquares + centreTerms + centreSquares;
        const double spreadOfExact = 8.0 * rounding * nd * highOwnSquares;
        const double error = spreadOfSums + spreadOfDeviations + spreadOfExact;

        const double centreSum = nd * centre;
        const double ownLow = lowSum + centreSum;
        const double ownHigh = highSum + centreSum;
        const double leastOwnSum = ownLow > 0.0 ? ownLow : (ownHigh < 0.0 ? -ownHigh : 0.0);
        const double ownSumError = bound + rounding * (absoluteSum + 2.0 * std::fabs(centreSum) + largestSum);
        const double leastOwnSquares = lowSquares + centreSquares - centreTerms;
        const double ownSquaresError =
            squaresBound + 2.0 * std::fabs(centre) * (bound + rounding * absoluteSum) + 4.0 * rounding * highOwnSquares;
        // Finite sums whose products stay finite give a finite spread every bar.
        const bool finite = nd * highSquares <= std::numeric_limits<double>::max() &&
                            largestSum * largestSum <= std::numeric_limits<double>::max();
        // Σx² ≥ (Σx)²/n: a window whose sum is clear of 0 holds a member of
        // at least |Σx|/n, whose square is clear of 0 unless that is tiny,
        // so its sum of squares is too. That holds where the bound from the
        // centre is too coarse (prices a few times their block's deviations).
        const bool ownSumClear = leastOwnSum > 2.0 * ownSumError;
        const bool ownSquaresClear =
            leastOwnSquares > 2.0 * ownSquaresError || (ownSumClear && leastOwnSum - ownSumError > nd * 1e-100);
        return finite && ownSumClear && ownSquaresClear && error <= kTolerance * quick.Least();
    };
    int64_t b0 = start;
    if (marks != nullptr) {
        // The last block at or before the changed bar starts with the state
        // the whole pass had there; the blocks after it are run again.
        auto& list = marks->marks;
        auto at = std::upper_bound(list.begin(), list.end(), marks->resumeAt,
                                   [](int64_t bar, const MomentMark& m) { return bar < m.b0; });
        if (marks->resumeAt >= 0 && at != list.begin() && std::prev(at)->b0 >= start) {
            --at;
            b0 = at->b0;
            quick = at->quick;
            exact = at->exact;
            quick.Rebind(in);
            exact.Rebind(in, count);
        } else {
            at = list.begin();
        }
        list.erase(at, list.end());
        marks->wroteFrom = b0;
    }
    while (b0 < count) {
        if (marks != nullptr)
            marks->marks.push_back({b0, quick, exact});
        const int64_t b1 = std::min(b0 + kBlock, count);
        visit.block = out + b0;
        if (quick.Block(b0, b1, visit, accept)) {
            b0 = b1;
            continue;
        }
        // A window's length at least, so that starting the quick sums
        // again costs a constant per bar.
        const int64_t e1 = std::min(b0 + std::max(n, kBlock), count);
        for (int64_t i = b0; i < e1; ++i) {
            const int64_t a = i - n + 1;
            const MomentSums& w = exact.MoveTo(a, i);
            WriteValue(out[i], X);
            if (w.wild > 0) {
                DirectStatistic(in, a, i, nd, kind, out[i]);
                continue;
            }
            const double v = variance(w.s1.Value(), w.s2.Value());
            out[i].value = (root && v != X) ? std::sqrt(v) : v;
        }
        b0 = e1;
    }
    if (visit.attached != 0)
        ReleaseAttachments(out + start, count - start);
}

[[gnu::noinline]] void MomentStatisticPlain(const CalcValue* in, int64_t n, int64_t start, int64_t count,
                                           Statistic kind, CalcValue* out, MomentMarks* marks)
{
    MomentStatisticBody(in, n, start, count, kind, out, marks);
}

#if defined(__GNUC__) && defined(__x86_64__)
// The same for processors with AVX2, whose three-operand instructions spare
// the running loop a register copy at nearly every step. The values are the
// same: the same operations in the same order, each rounded once.
[[gnu::noinline, gnu::target("avx2"), gnu::flatten]] void MomentStatisticWide(const CalcValue* in, int64_t n,
                                                                              int64_t start, int64_t count,
                                                                              Statistic kind, CalcValue* out,
                                                                              MomentMarks* marks)
{
    MomentStatisticBody(in, n, start, count, kind, out, marks);
}
#endif

void MomentStatistic(const CalcValue* in, int64_t n, int64_t start, int64_t count, Statistic kind, CalcValue* out,
                     MomentMarks* marks = nullptr)
{
#if defined(__GNUC__) && defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        MomentStatisticWide(in, n, start, count, kind, out, marks);
        return;
    }
#endif
    MomentStatisticPlain(in, n, start, count, kind, out, marks);
}

}  // namespace

void SlideDeviation(const CalcValue* in, int64_t n, int64_t start, int64_t count, CalcValue* out,
                    MomentMarks* marks)
{
    MomentStatistic(in, n, start, count, Statistic::Std, out, marks);
}

int64_t AverageDeviations(const CalcValue* in, int64_t n, int64_t from, int64_t count, CalcValue* out)
{
    const double nd = static_cast<double>(n);
    const double inverse = 1.0 / nd;
    const int64_t start = n - 1;
    if (n <= kShortDeviationWindow) {
        // A few members a bar: going over them costs less than keeping
        // them ranked, and the deviations are as the definition reads.
        // Each bar is worked out from its own window alone.
        WriteValues(out + from, count - from, X);
        for (int64_t i = std::max(start, from); i < count; ++i) {
            const CalcValue* w = in + i - n + 1;
            double s1 = 0.0;
            for (int64_t k = 0; k < n; ++k)
                s1 += w[k].value != kInvalidValue ? w[k].value : 0.0;
            if (in[i].value == kInvalidValue || s1 == 0.0)
                continue;
            const double mean = s1 * inverse;
            double d = 0.0;
            for (int64_t k = 0; k < n; ++k)
                d += w[k].value != kInvalidValue ? std::fabs(w[k].value - mean) : 0.0;
            if (d != 0.0)
                out[i].value = d * inverse;
        }
        return from;
    }
    // A long window's bars go a run at a time, each run ranking and summing
    // only the members its own windows hold: a run's values come from those
    // members alone, so a pass can start again at the run holding the first
    // changed bar and gives the values a whole pass gives. A run is at least
    // a window long, so ranking its members costs a constant per bar.
    const int64_t run = std::max(kDeviationRun, n);
    const int64_t first = from <= start ? start : start + (from - start) / run * run;
    const int64_t wrote = std::min(from, first);
    WriteValues(out + wrote, count - wrote, X);
    DeviationWindow ranked;
    for (int64_t r0 = first; r0 < count; r0 += run) {
        const int64_t r1 = std::min(r0 + run, count);
        const int64_t lo = r0 - n + 1;
        const CalcValue* members = in + lo;
        ForwardWindow<MomentSums> sums(members, r1 - lo, false);
        ranked.Rank(members, r1 - lo);
        for (int64_t i = r0; i < r1; ++i) {
            const int64_t a = i - n + 1;
            const MomentSums& w = sums.MoveTo(a - lo, i - lo);
            if (w.wild > 0) {
                DirectStatistic(in, a, i, nd, Statistic::AveDev, out[i]);
                continue;
            }
            const double s1 = w.s1.Value();
            if (in[i].value == kInvalidValue || s1 == 0.0)
                continue;
            ranked.MoveTo(a - lo, i - lo);
            const double d = ranked.AbsoluteDeviation(s1 * inverse);
            if (d != 0.0)
                out[i].value = d * inverse;
        }
    }
    return wrote;
}

namespace {

CalcValue WindowStatistic(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status,
                          Statistic kind)
{
    if (!GuardArguments(args, 1, status))
        return X;
    CQKDataSource* source = ResolveDataSource(result, formula);
    ExprNode* xNode = args->GetAt(0);
    ExprNode* nNode = args->GetAt(1);
    if (!source || !xNode || !nNode || !formula || !result)
        return X;
    // The length is evaluated into the call's own record.
    const int64_t n = TruncSat(formula->Evaluate(nNode, result));
    if (n <= 0 || source->GetBarCount() <= 0) {
        result->FreeSeries();
        return X;
    }
    Operand x(result);
    const double xv = x.Evaluate(formula, xNode);
    if (!Valid(xv) || !x.IsSeries() || !MakeSeriesToWrite(result, x.Count())) {
        result->FreeSeries();
        return X;
    }
    const CalcValue* in = x.Series();
    const int32_t count = x.Count();
    CalcValue* out = result->series;
    const double nd = static_cast<double>(n);
    const double inverse = 1.0 / nd;
    const int64_t start = (kind == Statistic::Std ? x.FirstValid() : 0) + n - 1;
    if (start >= count) {
        WriteValues(out, count, X);
        return kSeriesMarker;
    }
    if (kind != Statistic::DevSq && kind != Statistic::AveDev) {
        // The moments write every bar of their windows.
        WriteValues(out, start, X);
        MomentStatistic(in, n, start, count, kind, out);
        return kSeriesMarker;
    }
    if (kind == Statistic::AveDev) {
        AverageDeviations(in, n, 0, count, out);
        return kSeriesMarker;
    }
    WriteValues(out, count, X);
    ForwardWindow<MomentSums> sums(in, count, true);
    for (int64_t i = start; i < count; ++i) {
        const int64_t a = i - n + 1;
        const MomentSums& w = sums.MoveTo(a, i);
        if (w.wild > 0) {
            DirectStatistic(in, a, i, nd, kind, out[i]);
            continue;
        }
        const double mean = w.s1.Value() * inverse;
        if (mean != 0.0)
            out[i].value = SquaredDeviations(w, mean);
    }
    return kSeriesMarker;
}

// Least squares over the valid members of [j, i] with the bar index as
// abscissa and m as the point count; false when no member is valid.
bool Regression(const Operand& y, int64_t j, int64_t i, double m, bool forecast, double& value)
{
    double sx = 0.0, sy = 0.0, sxy = 0.0, sxx = 0.0;
    bool any = false;
    for (int64_t k = std::max<int64_t>(j, 0); k <= i; ++k) {
        const double v = y.At(k);
        if (!Valid(v))
            continue;
        const double kd = static_cast<double>(k);
        sx += kd;
        sy += v;
        sxy += kd * v;
        sxx += kd * kd;
        any = true;
    }
    if (!any)
        return false;
    const double b = (m * sxy - sx * sy) / (m * sxx - sx * sx);
    value = forecast ? sy / m - b * (sx / m) + b * static_cast<double>(i) : b;
    return true;
}

// The least-squares line of a window from its sums, m being the point
// count: false when no member is valid.
bool RegressionFromSums(const RegressionSums& w, int64_t i, double m, bool forecast, double& value)
{
    if (w.valid == 0)
        return false;
    Exact numerator = window::Product(w.sky, m);
    numerator.Subtract(window::Product(w.sk, w.sy));
    Exact denominator = window::Product(w.skk, m);
    denominator.Subtract(window::Product(w.sk, w.sk));
    const double b = numerator.Value() / denominator.Value();
    value = forecast ? w.sy.Value() / m - b * (w.sk.Value() / m) + b * static_cast<double>(i) : b;
    return true;
}

// One window's line from its sums, or afresh from its members when one of
// them is wild.
bool WindowRegression(const RegressionSums& w, const Operand& y, int64_t j, int64_t i, double m, bool forecast,
                      double& value)
{
    return w.wild > 0 ? Regression(y, j, i, m, forecast, value) : RegressionFromSums(w, i, m, forecast, value);
}

CalcValue LinearRegression(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status,
                           bool forecast)
{
    if (!GuardArguments(args, 1, status))
        return X;
    CQKDataSource* source = ResolveDataSource(result, formula);
    ExprNode* xNode = args->GetAt(0);
    ExprNode* nNode = args->GetAt(1);
    if (!source || !xNode || !nNode || !formula || !result || source->GetBarCount() <= 0)
        return X;
    Operand x(result);
    Operand n(result);
    const double xv = x.Evaluate(formula, xNode);
    const double nv = n.Evaluate(formula, nNode);
    if (!x.IsSeries() && !n.IsSeries())
        return X;
    // Sized to write: a whole window's lines are written once, with no
    // fill of their own first; the other paths fill first.
    if (!MakeSeriesToWrite(result, std::max(x.Count(), n.Count())))
        return X;
    CalcValue* out = result->series;
    const int64_t count = result->count;
    double value = 0.0;
    if (x.IsSeries() && n.IsSeries()) {
        WriteValues(out, count, X);
        const PrefixWindows<RegressionSums> sums(count, [&x](int64_t k) { return x.At(k); });
        for (int64_t i = n.FirstValid(); i < count; ++i) {
            const double length = n.At(i);
            const int64_t s = TruncSat(length);
            if (!Valid(length) || s <= 1)
                continue;
            const int64_t j = i - s + 1;
            if (j >= 0 && WindowRegression(sums.Window(j, i), x, j, i, static_cast<double>(s), forecast, value))
                out[i].value = value;
        }
        return kSeriesMarker;
    }
    const Operand& y = x.IsSeries() ? x : n;
    double period = nv;
    if (nv == kSeriesMarker) {
        if (xv == kSeriesMarker) {
            WriteValues(out, count, X);
            return kSeriesMarker;
        }
        period = xv;
    }
    // A period of 1 or less has no line through one point: no value, as
    // with a series period.
    if (!(period > 1.0)) {
        WriteValues(out, count, X);
        return kSeriesMarker;
    }
    const double back = period - 1.0;
    ForwardWindow<RegressionSums> sums(y.Series(), y.Count());
    auto exact = [&](int64_t from, int64_t to) {
        for (int64_t i = from; i < to; ++i) {
            const int64_t j = TruncSat(static_cast<double>(i) - back);
            // A block the quick sums refused may have written here.
            out[i].value = WindowRegression(sums.MoveTo(j, i), y, j, i, back + 1.0, forecast, value) ? value
                                                                                                       : kInvalidValue;
        }
    };
    const int64_t start = TruncSat(static_cast<double>(y.FirstValid()) + back);
    const int64_t w = static_cast<int64_t>(period);
    if (static_cast<double>(w) != period || w > window::QuickLines::kLongest) {
        WriteValues(out, count, X);
        exact(start, count);
        return kSeriesMarker;
    }
    // The bars before the first window invalid; every bar from it on is
    // written below, by the quick sums or the exact ones, as plain values,
    // and the attachments they held go back after the pass that wrote them.
    const int64_t lead = std::clamp<int64_t>(start, 0, count);
    WriteValues(out, lead, X);
    // A whole window: the quick sums where they hold, the exact ones for a
    // stretch of at least a window's length where they do not.
    window::QuickLines quick(y.Series(), w, forecast ? window::Line::Forecast : window::Line::Slope);
    const int64_t end = std::min<int64_t>(count, y.Count());
    int64_t b0 = start;
    while (b0 < end) {
        const int64_t b1 = std::min(b0 + window::QuickLines::kBlock, end);
        if (quick.Block(b0, b1, out)) {
            b0 = b1;
            continue;
        }
        const int64_t e1 = std::min(b0 + std::max(w, window::QuickLines::kBlock), end);
        exact(b0, e1);
        ReleaseAttachments(out + b0, e1 - b0);
        b0 = e1;
    }
    exact(std::max(b0, start), count);
    if (quick.MetAttachments())
        ReleaseAttachments(out + lead, count - lead);
    else if (const int64_t tail = std::max(b0, lead); tail < count)
        ReleaseAttachments(out + tail, count - tail);
    return kSeriesMarker;
}

}  // namespace

TM_BUILTIN(FnStd) { return WindowStatistic(formula, args, result, status, Statistic::Std); }
TM_BUILTIN(FnStdP) { return WindowStatistic(formula, args, result, status, Statistic::StdP); }
TM_BUILTIN(FnVar) { return WindowStatistic(formula, args, result, status, Statistic::Var); }
TM_BUILTIN(FnVarP) { return WindowStatistic(formula, args, result, status, Statistic::VarP); }
TM_BUILTIN(FnDevSq) { return WindowStatistic(formula, args, result, status, Statistic::DevSq); }
TM_BUILTIN(FnAveDev) { return WindowStatistic(formula, args, result, status, Statistic::AveDev); }

TM_BUILTIN(FnForcast) { return LinearRegression(formula, args, result, status, true); }
TM_BUILTIN(FnSlope) { return LinearRegression(formula, args, result, status, false); }

}  // namespace builtin
