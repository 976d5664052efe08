// Functions whose elements carry texts: STROUT and NUMTOSTR; and PEAKBARS,
// the bars since the troughs of a zigzag of turning points.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "formula/builtins/BuiltinRoutines.h"
#include "formula/builtins/RoutineKit.h"

namespace builtin {

namespace {

// Fraction digits of NUMTOSTR, at most what a double carries.
constexpr int64_t kMaxFractionDigits = 15;

// "-", the whole part, ".", then the fraction cut (not rounded) to d digits,
// or nothing after the point when N is 0: 2.999 with 2 digits gives 2.99.
CString NumberText(double v, int64_t digits, bool fraction)
{
    int64_t scale = 1;
    for (int64_t i = 0; i < digits; ++i)
        scale *= 10;
    const double magnitude = std::fabs(v);
    double whole = std::trunc(magnitude);
    const double scaled = (magnitude - whole) * static_cast<double>(scale);
    double cut = std::floor(scaled);
    // A fraction that only misses the next digit by the rounding of its
    // binary form (0.29 is stored as 0.28999...) takes that digit; where the
    // digits asked for go past what the double holds, they are cut as they are.
    const double slack = 8.0 * DBL_EPSILON * std::max(magnitude, 1.0) * static_cast<double>(scale);
    if (slack < 0.5 && cut + 1.0 - scaled <= slack)
        cut += 1.0;
    if (cut >= static_cast<double>(scale)) {
        cut = 0.0;
        whole += 1.0;
    }
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%s%.0f.", v < 0.0 ? "-" : "", whole);
    CString text(buffer);
    if (fraction) {
        std::snprintf(buffer, sizeof buffer, "%0*lld", static_cast<int>(std::max<int64_t>(digits, 0)),
                      static_cast<long long>(cut));
        text += buffer;
    }
    return text;
}

struct TurningPoint {
    int32_t bar;
    float value;
};

// The zigzag of a price series: a point is added when the price has moved
// by more than threshold percent, measured against the current price, away
// from the last high (or low); the last bar closes the list.
std::vector<TurningPoint> TurningPoints(const CalcValue* prices, int32_t n, float thresholdPercent)
{
    std::vector<TurningPoint> points;
    if (n <= 0)
        return points;
    const float t = thresholdPercent * 0.01f;
    const float first = static_cast<float>(prices[0].value);
    points.push_back({0, first});
    float high = first;
    float low = first;
    int32_t highBar = 0;
    int32_t lowBar = 0;
    int state = 0;
    if (first != 0.0f) {
        for (int32_t i = 1; i < n; ++i) {
            const float x = static_cast<float>(prices[i].value);
            if ((high - x) / x > t && high > x && (state == 0 || state == 2)) {
                points.push_back({highBar, high});
                high = low = x;
                highBar = lowBar = i;
                state = 1;
            }
            if ((x - low) / x > t && low < x && (state == 0 || state == 1)) {
                points.push_back({lowBar, low});
                high = low = x;
                highBar = lowBar = i;
                state = 2;
            }
            if (high < x) {
                high = x;
                highBar = i;
            }
            if (low > x) {
                low = x;
                lowBar = i;
            }
        }
    }
    if (points.back().bar < n - 1)
        points.push_back({n - 1, static_cast<float>(prices[n - 1].value)});
    return points;
}

}  // namespace

TM_BUILTIN(FnStrOut)
{
    if (!GuardArguments(args, 1, status))
        return X;
    if (!MakeSeries(result, args->GetSize()))
        return X;
    for (int32_t i = 0; i < args->GetSize(); ++i) {
        if (const CString* text = LiteralText(args->GetAt(i))) {
            if (CalcExtra* record = AttachRecord(result->series[i], 0))
                record->SetText(text);
        }
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnNumToStr)
{
    if (!GuardArguments(args, 1, status))
        return X;
    ExprNode* xNode = args->GetAt(0);
    ExprNode* nNode = args->GetAt(1);
    CQKDataSource* source = ResolveDataSource(result, formula);
    if (!xNode || !nNode || !formula || !result || !source || source->GetBarCount() <= 0)
        return X;
    Operand x(result);
    Operand n(result);
    x.Evaluate(formula, xNode);
    const double nValue = n.Evaluate(formula, nNode);
    // A number stands for itself at every bar.
    if (!x.IsSeries() && !x.Broadcast(source->GetBarCount()))
        return X;
    if (!MakeSeries(result, x.Count()))
        return X;
    const int64_t digits = std::min(TruncSat(nValue), kMaxFractionDigits);
    CalcValue* out = result->series;
    for (int32_t i = x.FirstValid(); i < x.Count(); ++i) {
        const double v = x.At(i);
        out[i].value = v;
        const CString text = NumberText(v, std::max<int64_t>(digits, 0), nValue != 0.0);
        if (CalcExtra* record = AttachRecord(out[i], 0))
            record->SetText(&text);
    }
    return kSeriesMarker;
}

TM_BUILTIN(FnPeakBars)
{
    if (!GuardArguments(args, 3, status))
        return X;
    ExprNode* kNode = args->GetAt(0);
    ExprNode* nNode = args->GetAt(1);
    ExprNode* mNode = args->GetAt(2);
    CQKDataSource* source = ResolveDataSource(result, formula);
    if (!kNode || !nNode || !mNode || !formula || !result || !source || source->GetBarCount() <= 0)
        return X;
    const int32_t bars = source->GetBarCount();
    Operand k(result);
    Operand n(result);
    Operand m(result);
    k.Evaluate(formula, kNode);
    n.Evaluate(formula, nNode);
    m.Evaluate(formula, mNode);
    // Numbers stand for themselves at every bar; the first bar decides.
    k.Broadcast(bars);
    n.Broadcast(bars);
    m.Broadcast(bars);
    const int32_t kind = Trunc32(k.At(0));
    const float threshold = static_cast<float>(n.At(0));
    const float nth = static_cast<float>(m.At(0));
    if (kind < 0 || kind > 3)
        return X;
    const CalcValue* prices = source->GetSeries(kFieldOpen + kind);
    if (!prices)
        return X;
    const std::vector<TurningPoint> points = TurningPoints(prices, bars, threshold);
    if (nth < 1.0f || !MakeSeries(result, bars))
        return X;

    // The troughs: points followed by a higher one; then the last point when
    // it comes after the last trough.
    std::vector<TurningPoint> troughs;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        if (points[i + 1].value > points[i].value)
            troughs.push_back(points[i]);
    }
    if (!troughs.empty() && points.back().bar > troughs.back().bar)
        troughs.push_back(points.back());
    if (troughs.empty() || static_cast<float>(troughs.size()) < nth)
        return X;

    const int64_t back = TruncSat(nth) - 1;
    CalcValue* out = result->series;
    for (int64_t r = back; r + 1 < static_cast<int64_t>(troughs.size()); ++r) {
        const int32_t from = troughs[static_cast<size_t>(r - back)].bar;
        const int32_t end = std::min(troughs[static_cast<size_t>(r) + 1].bar, bars - 1);
        for (int32_t j = troughs[static_cast<size_t>(r)].bar + 1; j <= end; ++j)
            out[j].value = j - from;
    }
    return kSeriesMarker;
}

}  // namespace builtin
