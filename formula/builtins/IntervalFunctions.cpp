// Interval statistics: figures over the bars that the calling formula's own
// data source holds (a chart's bars, or the period the host's interval
// report loaded for a stock), with an optional length counted back from the
// last bar; and the registered names that have no computation behind them.

#include <algorithm>
#include <cmath>
#include <optional>

#include "formula/builtins/ExtensionRoutines.h"
#include "formula/builtins/RoutineKit.h"

namespace builtin {

namespace {

constexpr int32_t kStatusDateCode = -30000;

// The data source of the formula itself (never the host's default).
CQKDataSource* OwnSource(CExpression* formula)
{
    return formula ? formula->GetDataSource() : nullptr;
}

// The length written as the first argument, read from its node without
// evaluating it: a number node's value truncated toward zero. Any other
// node holds no number and reads as 0. Absent: nullopt.
std::optional<int64_t> LengthArgument(CalcArgList* args)
{
    const ExprNode* node = ArgumentAt(args, 0);
    if (!node)
        return std::nullopt;
    return node->type == kNodeNumber ? TruncSat(node->number) : 0;
}

int64_t LengthOrAll(CalcArgList* args, int32_t bars)
{
    return LengthArgument(args).value_or(bars);
}

// The element of a field series at bar i, or invalid.
double FieldAt(CQKDataSource* source, int32_t fieldType, int64_t i)
{
    const CalcValue* series = source->GetSeries(fieldType);
    if (!series || i < 0 || i >= Readable(series, source->GetBarCount()))
        return X;
    return series[i].value;
}

// The highest (or lowest) valid element of the last k bars, scanned from
// the last bar backward.
double IntervalExtreme(CExpression* formula, CalcArgList* args, int32_t fieldType, bool highest)
{
    CQKDataSource* source = OwnSource(formula);
    if (!source)
        return X;
    const int32_t n = source->GetBarCount();
    const int64_t k = std::min<int64_t>(LengthOrAll(args, n), n);
    const CalcValue* series = source->GetSeries(fieldType);
    if (!series || k <= 0)
        return X;
    double best = X;
    for (int64_t i = Readable(series, n) - 1; i >= n - k; --i) {
        const double v = series[i].value;
        if (!Valid(v))
            continue;
        if (!Valid(best) || (highest ? v > best : v < best))
            best = v;
    }
    return best;
}

// The sum of the elements of bars max(0, n - length) .. n - 1, invalid ones
// skipped; 0 when nothing is taken.
double IntervalSum(CExpression* formula, CalcArgList* args, int32_t fieldType)
{
    CQKDataSource* source = OwnSource(formula);
    if (!source)
        return X;
    const int32_t n = source->GetBarCount();
    const CalcValue* series = source->GetSeries(fieldType);
    if (!series)
        return 0.0;
    double sum = 0.0;
    const int64_t readable = Readable(series, n);
    for (int64_t i = std::max<int64_t>(0, n - LengthOrAll(args, n)); i < readable; ++i) {
        if (Valid(series[i].value))
            sum += series[i].value;
    }
    return sum;
}

double OpenOfInterval(CExpression* formula, CalcArgList* args)
{
    CQKDataSource* source = OwnSource(formula);
    if (!source)
        return X;
    const int32_t n = source->GetBarCount();
    const int64_t k = LengthOrAll(args, n);
    if (k <= 0 || k > n)
        return X;
    return FieldAt(source, kFieldOpen, n - k);
}

double CloseOfInterval(CExpression* formula)
{
    CQKDataSource* source = OwnSource(formula);
    if (!source || source->GetBarCount() < 1)
        return X;
    return FieldAt(source, kFieldClose, source->GetBarCount() - 1);
}

// The tradable capital of the formula's stock, or nullopt when it is
// missing or (nearly) 0.
std::optional<double> Capital(CQKDataSource* source)
{
    const double c = source->GetTradableCapital().value;
    if (c == kNoValue || !Valid(c) || std::fabs(c) <= 0.0001)
        return std::nullopt;
    return c;
}

}  // namespace

TM_BUILTIN(FnBetweenOpen) { return OpenOfInterval(formula, args); }
TM_BUILTIN(FnBetweenClose) { return CloseOfInterval(formula); }
TM_BUILTIN(FnBetweenHigh) { return IntervalExtreme(formula, args, kFieldHigh, true); }
TM_BUILTIN(FnBetweenLow) { return IntervalExtreme(formula, args, kFieldLow, false); }
TM_BUILTIN(FnBetweenVol) { return IntervalSum(formula, args, kFieldVolume); }
TM_BUILTIN(FnBetweenAmount) { return IntervalSum(formula, args, kFieldAmount); }

TM_BUILTIN(FnBetweenBeginDate)
{
    if (status)
        *status = kStatusDateCode;
    CQKDataSource* source = OwnSource(formula);
    if (!source)
        return X;
    const int32_t n = source->GetBarCount();
    const int64_t k = LengthOrAll(args, n);
    if (k <= 0)
        return X;
    return FieldAt(source, kFieldDate, k > n ? 0 : n - k);
}

TM_BUILTIN(FnBetweenEndDate)
{
    if (status)
        *status = kStatusDateCode;
    CQKDataSource* source = OwnSource(formula);
    if (!source || source->GetBarCount() < 1)
        return X;
    return FieldAt(source, kFieldDate, source->GetBarCount() - 1);
}

TM_BUILTIN(FnCenterPrice)
{
    (void)OwnSource(formula);
    return X;
}

TM_BUILTIN(FnZhangDieFuDu)
{
    if (!OwnSource(formula))
        return X;
    const double o = OpenOfInterval(formula, args);
    const double c = CloseOfInterval(formula);
    if (!Valid(o) || !Valid(c) || std::fabs(o) <= 0.0001)
        return X;
    return (c - o) / o * 100.0;
}

TM_BUILTIN(FnZhengDangFuDu)
{
    if (!OwnSource(formula))
        return X;
    const double h = IntervalExtreme(formula, args, kFieldHigh, true);
    const double l = IntervalExtreme(formula, args, kFieldLow, false);
    if (!Valid(h) || !Valid(l) || std::fabs(l) <= 0.0001)
        return X;
    return (h - l) / l * 100.0;
}

TM_BUILTIN(FnHuanShouLv)
{
    CQKDataSource* source = OwnSource(formula);
    if (!source)
        return X;
    const double c = source->GetTradableCapital().value;
    if (c == kNoValue || std::fabs(c) <= 0.0001)
        return X;
    const double v = IntervalSum(formula, args, kFieldVolume);
    if (v == kNoValue)
        return X;
    return v / c * 100.0;
}

TM_BUILTIN(FnBetweenShiChangBiLi)
{
    CQKDataSource* source = OwnSource(formula);
    if (!source)
        return X;
    const std::optional<double> c = Capital(source);
    // The whole interval, whatever arguments were written.
    const double v = IntervalSum(formula, nullptr, kFieldVolume);
    if (!c || !Valid(v))
        return X;
    return v / *c * 100.0;
}

TM_BUILTIN(FnQiangDu)
{
    CQKDataSource* source = OwnSource(formula);
    if (!source)
        return X;
    const int32_t n = source->GetBarCount();
    const int64_t k = LengthArgument(args).value_or(5);
    const int64_t start = k < n ? n - k : 0;
    const CalcValue* close = source->GetSeries(kFieldClose);
    double up = 0.0;
    double down = 0.0;
    // -1 stands for "no previous close", so a close of exactly -1 restarts the chain.
    double previous = -1.0;
    for (int64_t i = start; i < Readable(close, n); ++i) {
        const double c = close[i].value;
        if (!Valid(c))
            continue;
        if (previous != -1.0) {
            const double d = c - previous;
            (d > 0.0 ? up : down) += d;
        }
        previous = c;
    }
    if (std::fabs(up - down) < 0.0001)
        return X;
    return (up + down) / (up - down) * 100.0;
}

TM_BUILTIN(FnLiangBiFuDu)
{
    CQKDataSource* source = OwnSource(formula);
    if (!source)
        return X;
    const int32_t n = source->GetBarCount();
    const int64_t k = std::min<int64_t>(LengthOrAll(args, n), n);
    if (k <= 0)
        return X;
    double sum = 0.0;
    int32_t counted = 0;
    for (int64_t i = n - 1; i >= n - k; --i) {
        const double r = VolumeRatio(source, static_cast<int32_t>(i)).value;
        if (r != 0.0) {
            sum += r;
            ++counted;
        }
    }
    return counted ? sum / counted : X;
}

TM_BUILTIN(FnProfFin)
{
    if (status)
        *status = 0;
    return X;
}

TM_BUILTIN(FnBuySell) { return X; }

// DLLINPUT, DRAWSL, CM, ANGLELINE and PKLINE: the number 1610612735 with no
// series behind it, so callers take it as a plain number.
TM_BUILTIN(FnMarkerNumber) { return kSeriesMarker; }

}  // namespace builtin
